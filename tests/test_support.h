// Helpers shared by the in-process test suites: the two ways they set up a position (from a
// "position" command or FEN record, and from a board), the snapshot of what make/undo and a
// search must give back, and the colour mirror of FEN records and move texts.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "board/makemove.h"      // ComputePositionSums
#include "board/setup.h"         // SetupPosition
#include "board/tables.h"        // SetOccupied
#include "engine/engine.h"       // InitEngineTables, MainPosition
#include "engine/game.h"         // NewGame, ParsePositionCommand
#include "engine/report.h"       // QuietSearches
#include "engine/timecontrol.h"  // QuietSearches

// The build runs under a sanitizer: its shadow memory does not mix with address-space limits,
// and its timings measure the instrumentation.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUENTAR_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUENTAR_SANITIZED 1
#endif
#endif
#ifndef QUENTAR_SANITIZED
#define QUENTAR_SANITIZED 0
#endif

// While alive, in-process searches are quiet and deaf (the test binary's own standard input is
// not the engine's) and run on one thread; afterwards the engine is as it starts.
struct QuietSearches {
  QuietSearches() {
    SearchReports = false;
    InputPolling = false;
    DuzidozMode = false;
    CpuCount = 1;
  }
  ~QuietSearches() {
    SearchReports = true;
    InputPolling = true;
    DuzidozMode = false;
    CpuCount = 1;
  }
};

// The engine's tables, built once per test process.
inline void EnsureEngineTables() {
  if (MainPosition.PlyStack == nullptr) InitEngineTables();
}

// The main Position as a new game (the engine's tables built once per binary), set up from the
// text of a "position" command ("startpos ...", "fen FEN [moves ...]") or from a bare FEN record.
inline Position* LoadPosition(const std::string& text) {
  EnsureEngineTables();
  const bool command = text.rfind("startpos", 0) == 0 || text.rfind("fen ", 0) == 0;
  std::string line = command ? text : "fen " + text;
  line.append(2, '\0');
  NewGame(&MainPosition);
  ParsePositionCommand(&MainPosition, line.data());
  return &MainPosition;
}

// A Position of a test's own beside the main one, with as many ply records as a search uses.
struct LocalPosition {
  std::unique_ptr<Position> Pos{new Position()};  // value-initialised: padding included, all 0
  std::unique_ptr<PlyState[]> Stack{new PlyState[SearchPlyRecords]()};

  LocalPosition() { Pos->PlyStack = Pos->Current = Stack.get(); }
  Position* get() const { return Pos.get(); }
  Position* operator->() const { return Pos.get(); }
};

struct BoardLoad {
  // Through the engine's SetupPosition, which refuses (and ends the process on) what no game
  // reaches and evaluates the result. Unchecked boards (random ones, a king en prise, rights
  // without their rook) get the same fields derived from the board, unvalidated and unevaluated.
  bool Checked = true;
  // The position sits on the second ply record, above a zeroed one, as a search root does:
  // an evaluation after a move reads its parent.
  bool Parent = false;
};

// Sets up `pos` (a ply stack of at least SearchPlyRecords records) from 64 piece codes, the side
// to move, the castling rights, the en-passant square (0 for none, taken as given) and Rule50,
// as a FEN record leaves it: the search records cleared, the key history holding the position
// alone, Height 0. The x-ray source scratch starts cleared.
inline Position* LoadBoard(Position* pos, const uint8_t* board, bool whiteToMove, uint8_t castling = 0,
                           uint8_t ep = 0, uint8_t rule50 = 0, BoardLoad how = {}) {
  if (how.Checked) EnsureEngineTables();
  std::memcpy(pos->Board, board, sizeof pos->Board);
  std::memset(pos->WhiteXraySource, 0, sizeof pos->WhiteXraySource);
  std::memset(pos->BlackXraySource, 0, sizeof pos->BlackXraySource);
  std::memset(static_cast<void*>(pos->PlyStack), 0, SearchPlyRecords * sizeof(PlyState));
  pos->Current = pos->PlyStack + (how.Parent ? 1 : 0);
  pos->WhiteToMove = whiteToMove ? 1 : 0;
  PlyState* ply = pos->Current;
  ply->Castling = castling;
  ply->EpSquare = ep;
  ply->Rule50 = rule50;
  if (how.Checked) {
    SetupPosition(pos);
  } else {
    for (Bitboard& b : pos->PieceBoards) b = 0;
    pos->Occupied = pos->OccupiedFileMajor = pos->OccupiedAntiDiagonal = pos->OccupiedDiagonal = 0;
    for (Square s = 0; s < 64; ++s) {
      const int code = board[s];
      if (code == Empty) continue;
      pos->PieceBoards[code] |= Bit(s);
      pos->PieceBoards[IsBlackPiece(code) ? BlackAll : WhiteAll] |= Bit(s);
      SetOccupied(pos, s);
    }
    const Bitboard white = pos->PieceBoards[WhiteKing], black = pos->PieceBoards[BlackKing];
    pos->WhiteKingSquare = uint8_t(white ? LowestSquare(white) : 0);
    pos->BlackKingSquare = uint8_t(black ? LowestSquare(black) : 0);
    const PositionSums sums = ComputePositionSums(pos);
    ply->Key = sums.Key;
    ply->PawnKey = sums.PawnKey;
    ply->MaterialCode = sums.MaterialCode;
    ply->PstScore = sums.PstScore;
  }
  pos->KeyCount = 0;
  pos->KeyHistory[0] = ply->Key;
  pos->Height = 0;
  return pos;
}

// Parts a PositionSnapshot comparison may leave out; a caller that does says why.
enum SnapshotLeave : unsigned {
  LeaveNothing = 0,
  LeaveXraySources = 1u << 0,  // WhiteXraySource, BlackXraySource: the evaluation's scratch
  LeaveKillers = 1u << 1,      // Killer1, Killer2 of the current record: learned at the node
  LeaveSavedFlags = 1u << 2,   // SavedMaterialFlags of the current record: a null move writes it
  LeaveMoveMade = 1u << 3,     // MoveMade of the current record
  LeaveStackPlace = 1u << 4,   // Current, the record below it, the key history below KeyCount
};

namespace snapshot_detail {

struct Field {
  const char* Name;
  size_t Offset, Size, Element;
  unsigned Part;  // the SnapshotLeave bits that leave the field out
};
template <typename T> constexpr size_t ElementSize = sizeof(std::remove_all_extents_t<T>);
#define QUENTAR_SNAPSHOT_FIELD(Record, name, part) \
  Field { #name, offsetof(Record, name), sizeof(Record::name), ElementSize<decltype(Record::name)>, part }

// Board .. Height: the board part of the Position, one run of bytes.
constexpr size_t BoardPartBytes = offsetof(Position, Height) + 1;
constexpr Field BoardFields[] = {
    QUENTAR_SNAPSHOT_FIELD(Position, Board, 0),
    QUENTAR_SNAPSHOT_FIELD(Position, PieceBoards, 0),
    QUENTAR_SNAPSHOT_FIELD(Position, Occupied, 0),
    QUENTAR_SNAPSHOT_FIELD(Position, OccupiedFileMajor, 0),
    QUENTAR_SNAPSHOT_FIELD(Position, OccupiedAntiDiagonal, 0),
    QUENTAR_SNAPSHOT_FIELD(Position, OccupiedDiagonal, 0),
    QUENTAR_SNAPSHOT_FIELD(Position, WhiteXraySource, LeaveXraySources),
    QUENTAR_SNAPSHOT_FIELD(Position, BlackXraySource, LeaveXraySources),
    QUENTAR_SNAPSHOT_FIELD(Position, WhiteToMove, 0),
    QUENTAR_SNAPSHOT_FIELD(Position, WhiteKingSquare, 0),
    QUENTAR_SNAPSHOT_FIELD(Position, BlackKingSquare, 0),
    QUENTAR_SNAPSHOT_FIELD(Position, Height, 0),
};
constexpr Field PlyFields[] = {
    QUENTAR_SNAPSHOT_FIELD(PlyState, Key, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, PawnKey, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, MaterialCode, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, PstScore, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, Castling, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, Rule50, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, EpSquare, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, Captured, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, WhiteAttacks, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, BlackAttacks, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, WhiteXrayBlockers, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, BlackXrayBlockers, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, StaticEval, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, PositionalEval, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, Killer1, LeaveKillers),
    QUENTAR_SNAPSHOT_FIELD(PlyState, Killer2, LeaveKillers),
    QUENTAR_SNAPSHOT_FIELD(PlyState, MoveMade, LeaveMoveMade),
    QUENTAR_SNAPSHOT_FIELD(PlyState, LazyCount, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, SavedMaterialFlags, LeaveSavedFlags),
    QUENTAR_SNAPSHOT_FIELD(PlyState, MaterialFlags, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, BlackCheckers, 0),
    QUENTAR_SNAPSHOT_FIELD(PlyState, WhiteCheckers, 0),
};
#undef QUENTAR_SNAPSHOT_FIELD

// The differences found so far, for the failure message.
struct DiffList {
  std::ostringstream Text;
  bool Any = false;
  std::ostream& Next() {
    if (Any) Text << "; ";
    Any = true;
    return Text;
  }
};

// Little-endian value of one element.
inline void PrintValue(std::ostream& out, const uint8_t* p, size_t size) {
  uint64_t v = 0;
  std::memcpy(&v, p, size < 8 ? size : 8);
  if (size > 2) out << "0x" << std::hex << v << std::dec;
  else out << v;
}

// Byte arrays are indexed by square (Board, the x-ray sources), PieceBoards by piece code.
inline std::string IndexName(const Field& field, size_t i) {
  static const char* const Codes[16] = {
      "WhiteAll", "WhitePawn", "WhiteKnight", "WhiteKing", "WhiteLightBishop", "WhiteDarkBishop", "WhiteRook", "WhiteQueen",
      "BlackAll", "BlackPawn", "BlackKnight", "BlackKing", "BlackLightBishop", "BlackDarkBishop", "BlackRook", "BlackQueen"};
  if (field.Element == 1) return {char('a' + i % 8), char('1' + i / 8)};
  if (field.Size == sizeof(Position::PieceBoards)) return Codes[i];
  return std::to_string(i);
}

// Names each element of `fields` (and each byte outside them, padding) where `was` and `now`
// differ, skipping the fields the `leave` bits leave out.
inline void CompareBytes(const char* prefix, const Field* fields, size_t count, const uint8_t* was,
                         const uint8_t* now, size_t bytes, unsigned leave, DiffList* diff) {
  std::vector<bool> named(bytes, false);
  for (size_t f = 0; f < count; ++f) {
    const Field& field = fields[f];
    for (size_t b = 0; b < field.Size; ++b) named[field.Offset + b] = true;
    if (field.Part & leave) continue;
    for (size_t i = 0; i < field.Size / field.Element; ++i) {
      const size_t at = field.Offset + i * field.Element;
      if (std::memcmp(was + at, now + at, field.Element) == 0) continue;
      std::ostream& out = diff->Next() << prefix << field.Name;
      if (field.Size != field.Element) out << '[' << IndexName(field, i) << ']';
      out << " was ";
      PrintValue(out, was + at, field.Element);
      out << ", now ";
      PrintValue(out, now + at, field.Element);
    }
  }
  for (size_t b = 0; b < bytes; ++b)
    if (!named[b] && was[b] != now[b]) diff->Next() << prefix << "padding byte " << b;
}

}  // namespace snapshot_detail

// The full state a make/undo round trip or a search must give back: the board part of the
// Position (Board .. Height: board, bitboards, occupancy copies, x-ray sources, side to move,
// king squares, Height), Current, KeyCount, the key history up to it, and every byte of the
// current ply record and of the record below it.
struct PositionSnapshot {
  uint8_t BoardPart[snapshot_detail::BoardPartBytes];
  const PlyState* Current;
  uint64_t KeyCount;
  std::vector<HashKey> Keys;  // KeyHistory[0 .. KeyCount]
  PlyState Ply;
  bool HasBelow;  // Current is above the stack's first record
  PlyState Below;

  explicit PositionSnapshot(const Position* pos)
      : Current(pos->Current), KeyCount(pos->KeyCount), Keys(pos->KeyHistory, pos->KeyHistory + pos->KeyCount + 1),
        HasBelow(pos->Current > pos->PlyStack) {
    std::memcpy(BoardPart, pos, sizeof BoardPart);
    std::memcpy(static_cast<void*>(&Ply), pos->Current, sizeof Ply);
    std::memset(static_cast<void*>(&Below), 0, sizeof Below);
    if (HasBelow) std::memcpy(static_cast<void*>(&Below), pos->Current - 1, sizeof Below);
  }
};

// Whether `pos` holds what `before` took, but for the parts in `leave`; a failure names every
// field that differs, with both values.
inline ::testing::AssertionResult GivesBack(const PositionSnapshot& before, const Position* pos,
                                            unsigned leave = LeaveNothing) {
  using namespace snapshot_detail;
  const PositionSnapshot now(pos);
  DiffList diff;
  CompareBytes("", BoardFields, std::size(BoardFields), before.BoardPart, now.BoardPart, BoardPartBytes, leave,
               &diff);
  if (!(leave & LeaveStackPlace) && now.Current != before.Current)
    diff.Next() << "Current moved by " << now.Current - before.Current << " records";
  if (now.KeyCount != before.KeyCount) diff.Next() << "KeyCount was " << before.KeyCount << ", now " << now.KeyCount;
  for (size_t i = (leave & LeaveStackPlace) ? before.KeyCount : 0; i <= before.KeyCount && i <= now.KeyCount; ++i)
    if (now.Keys[i] != before.Keys[i]) diff.Next() << "KeyHistory[" << i << "]";
  const auto bytes = [](const PlyState& ply) { return reinterpret_cast<const uint8_t*>(&ply); };
  CompareBytes("ply record: ", PlyFields, std::size(PlyFields), bytes(before.Ply), bytes(now.Ply), sizeof(PlyState),
               leave, &diff);
  if (!(leave & LeaveStackPlace) && before.HasBelow && now.HasBelow)
    CompareBytes("record below: ", PlyFields, std::size(PlyFields), bytes(before.Below), bytes(now.Below),
                 sizeof(PlyState), LeaveNothing, &diff);
  if (!diff.Any) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "position not given back: " << diff.Text.str();
}

// GCC 12 reports a false -Wrestrict inside std::string concatenation here (GCC bug 105329);
// Clang has no such warning.
#pragma GCC diagnostic push
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

// The colour-flipped FEN record: ranks mirrored, colours swapped, side to move, castling rights
// and the en-passant square mirrored; the move counters are kept.
inline std::string MirrorFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, castling = "-", ep = "-", rest;
  in >> placement >> side >> castling >> ep;
  std::getline(in, rest);
  std::string ranks[8];
  int r = 0;
  for (char c : placement) {
    if (c == '/') ++r;
    else if (r < 8) ranks[r] += char(std::isalpha(static_cast<unsigned char>(c)) ? (c ^ 0x20) : c);
  }
  std::string board;
  for (int i = 7; i >= 0; --i) {
    board += ranks[i];
    if (i) board += '/';
  }
  std::string rights;
  for (const char* c = "KQkq"; *c; ++c)
    if (castling.find(char(*c ^ 0x20)) != std::string::npos) rights += *c;
  if (rights.empty()) rights = "-";
  if (ep.size() == 2) ep[1] = char('1' + '8' - ep[1]);
  board.append(side == "w" ? " b " : " w ").append(rights).append(" ").append(ep).append(rest);
  return board;
}

#pragma GCC diagnostic pop

// Move texts ("e2e4 g8f6") with the ranks mirrored.
inline std::string MirrorMoves(std::string moves) {
  for (char& c : moves)
    if (c >= '1' && c <= '8') c = char('1' + '8' - c);
  return moves;
}
