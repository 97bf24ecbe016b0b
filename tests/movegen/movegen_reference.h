// A slow, obviously-right move enumerator on a plain square array, and a loader that builds
// an engine Position from it, for checking the generators against.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "test_support.h"

namespace ref {

struct Board {
  uint8_t Sq[64] = {};
  bool WhiteToMove = true;
  int Castling = 0;
  int Ep = 0;  // 0 = none
};

inline bool IsWhitePiece(int code) { return code >= 1 && code <= 7; }
inline bool IsBlack(int code) { return code >= 9; }
inline bool Own(const Board& b, int code) { return code && (IsWhitePiece(code) == b.WhiteToMove); }
inline bool Enemy(const Board& b, int code) { return code && (IsWhitePiece(code) != b.WhiteToMove); }

// Bishops take their code from the colour of their square.
inline int CodeFor(int kind, bool white, int sq) {
  if (kind == LightBishop || kind == DarkBishop) kind = IsDarkSquare(sq) ? DarkBishop : LightBishop;
  return kind + (white ? 0 : 8);
}

inline Board FromFen(const std::string& fen) {
  Board b;
  std::istringstream in(fen);
  std::string placement, side, castling, ep;
  in >> placement >> side >> castling >> ep;
  int file = 0, rank = 7;
  for (char c : placement) {
    if (c == '/') { --rank; file = 0; continue; }
    if (c >= '1' && c <= '8') { file += c - '0'; continue; }
    bool white = c >= 'A' && c <= 'Z';
    int kind = 0;
    switch (c | 0x20) {
      case 'p': kind = Pawn; break;
      case 'n': kind = Knight; break;
      case 'k': kind = King; break;
      case 'b': kind = LightBishop; break;
      case 'r': kind = Rook; break;
      case 'q': kind = Queen; break;
    }
    int sq = rank * 8 + file;
    b.Sq[sq] = uint8_t(CodeFor(kind, white, sq));
    ++file;
  }
  b.WhiteToMove = side == "w";
  for (char c : castling) {
    if (c == 'K') b.Castling |= 1;
    if (c == 'Q') b.Castling |= 2;
    if (c == 'k') b.Castling |= 4;
    if (c == 'q') b.Castling |= 8;
  }
  if (ep.size() == 2) b.Ep = (ep[1] - '1') * 8 + (ep[0] - 'a');
  return b;
}

// Colours swapped and ranks mirrored: the same position for the other side.
inline Board Flipped(const Board& b) {
  Board f;
  for (int s = 0; s < 64; ++s) {
    int code = b.Sq[s];
    if (code) f.Sq[s ^ 56] = uint8_t(CodeFor(code & 7, IsBlack(code), s ^ 56));
  }
  f.WhiteToMove = !b.WhiteToMove;
  f.Castling = ((b.Castling & 3) << 2) | ((b.Castling >> 2) & 3);
  f.Ep = b.Ep ? b.Ep ^ 56 : 0;
  return f;
}

inline bool OnBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

constexpr int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int RookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int BishopDirs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Squares the piece on s attacks (sliders stop at and include the first piece).
inline Bitboard PieceAttacks(const Board& b, int s) {
  int code = b.Sq[s], kind = code & 7, f = s & 7, r = s >> 3;
  Bitboard out = 0;
  auto step = [&](int df, int dr) {
    if (OnBoard(f + df, r + dr)) out |= Bit((r + dr) * 8 + f + df);
  };
  auto ray = [&](int df, int dr) {
    for (int nf = f + df, nr = r + dr; OnBoard(nf, nr); nf += df, nr += dr) {
      out |= Bit(nr * 8 + nf);
      if (b.Sq[nr * 8 + nf]) break;
    }
  };
  switch (kind) {
    case Pawn: {
      int dr = IsWhitePiece(code) ? 1 : -1;
      step(-1, dr);
      step(1, dr);
      break;
    }
    case Knight: for (auto& d : KnightSteps) step(d[0], d[1]); break;
    case King: for (auto& d : KingSteps) step(d[0], d[1]); break;
    case LightBishop: case DarkBishop: for (auto& d : BishopDirs) ray(d[0], d[1]); break;
    case Rook: for (auto& d : RookDirs) ray(d[0], d[1]); break;
    case Queen:
      for (auto& d : BishopDirs) ray(d[0], d[1]);
      for (auto& d : RookDirs) ray(d[0], d[1]);
      break;
  }
  return out;
}

inline Bitboard AttackSet(const Board& b, bool white) {
  Bitboard out = 0;
  for (int s = 0; s < 64; ++s)
    if (b.Sq[s] && IsWhitePiece(b.Sq[s]) == white) out |= PieceAttacks(b, s);
  return out;
}

inline int KingOf(const Board& b, bool white) {
  for (int s = 0; s < 64; ++s)
    if (b.Sq[s] == (white ? WhiteKing : BlackKing)) return s;
  return -1;
}

// Pieces of the given colour that attack the other king.
inline Bitboard CheckersBy(const Board& b, bool white) {
  Bitboard out = 0;
  int k = KingOf(b, !white);
  for (int s = 0; s < 64; ++s)
    if (b.Sq[s] && IsWhitePiece(b.Sq[s]) == white && (PieceAttacks(b, s) & Bit(k))) out |= Bit(s);
  return out;
}

inline bool InCheck(const Board& b) { return CheckersBy(b, !b.WhiteToMove) != 0; }

// Every pseudo-legal move of the side to move (captures of the king aside), without flags.
inline std::vector<Move> PseudoMoves(const Board& b) {
  std::vector<Move> out;
  bool white = b.WhiteToMove;
  int dr = white ? 1 : -1;
  auto addPawn = [&](int from, int to, bool capture) {
    if ((to >> 3) == (white ? 7 : 0)) {
      for (int kind = KindPromoteKnight; kind <= KindPromoteQueen; ++kind) out.push_back(MakeMoveCode(from, to, kind));
    } else {
      out.push_back(MakeMoveCode(from, to));
    }
    (void)capture;
  };
  for (int s = 0; s < 64; ++s) {
    int code = b.Sq[s];
    if (!Own(b, code)) continue;
    int kind = code & 7, f = s & 7, r = s >> 3;
    if (kind == Pawn) {
      int one = s + 8 * dr;
      if (!b.Sq[one]) {
        addPawn(s, one, false);
        int two = one + 8 * dr;
        if (r == (white ? 1 : 6) && !b.Sq[two]) out.push_back(MakeMoveCode(s, two));
      }
      for (int df : {-1, 1}) {
        if (!OnBoard(f + df, r + dr)) continue;
        int to = (r + dr) * 8 + f + df;
        if (Enemy(b, b.Sq[to]) && (b.Sq[to] & 7) != King) addPawn(s, to, true);
        if (b.Ep && to == b.Ep) out.push_back(MakeMoveCode(s, to, KindEnPassant));
      }
      continue;
    }
    Bitboard targets = PieceAttacks(b, s);
    while (targets) {
      int to = PopLowest(&targets);
      int victim = b.Sq[to];
      if (Own(b, victim) || (victim & 7) == King) continue;
      out.push_back(MakeMoveCode(s, to));
    }
  }
  // Castling: rights, empty path, king not in check and not crossing or landing on attacked squares.
  Bitboard enemy = AttackSet(b, !white);
  int base = white ? 0 : 56;
  int shortRight = white ? 1 : 4, longRight = white ? 2 : 8;
  auto empty = [&](int sq) { return b.Sq[base + sq] == 0; };
  auto safe = [&](int sq) { return !(enemy & Bit(base + sq)); };
  if (b.Sq[base + E1] == (white ? WhiteKing : BlackKing) && safe(E1)) {
    if ((b.Castling & shortRight) && empty(F1) && empty(G1) && safe(F1) && safe(G1))
      out.push_back(MakeMoveCode(base + E1, base + G1, KindCastling));
    if ((b.Castling & longRight) && empty(D1) && empty(C1) && empty(B1) && safe(D1) && safe(C1))
      out.push_back(MakeMoveCode(base + E1, base + C1, KindCastling));
  }
  return out;
}

inline Board Make(const Board& b, Move m) {
  Board n = b;
  int from = MoveFrom(m), to = MoveTo(m), kind = MoveKindOf(m);
  int code = n.Sq[from];
  bool white = IsWhitePiece(code);
  n.Sq[from] = 0;
  n.Sq[to] = uint8_t(code);
  if (kind == KindEnPassant) n.Sq[to + (white ? -8 : 8)] = 0;
  if (kind >= KindPromoteKnight) {
    static const int promoted[8] = {0, 0, 0, 0, Knight, LightBishop, Rook, Queen};
    n.Sq[to] = uint8_t(CodeFor(promoted[kind], white, to));
  }
  if (kind == KindCastling) {
    int rookFrom = to > from ? to + 1 : to - 2, rookTo = to > from ? to - 1 : to + 1;
    n.Sq[rookTo] = n.Sq[rookFrom];
    n.Sq[rookFrom] = 0;
  }
  n.WhiteToMove = !b.WhiteToMove;
  n.Ep = 0;
  return n;
}

// The mover's king is not attacked after the move.
inline bool IsLegal(const Board& b, Move m) {
  Board n = Make(b, m);
  return !(AttackSet(n, !b.WhiteToMove) & Bit(KingOf(n, b.WhiteToMove)));
}

// An ordinary non-king move whose piece attacks the enemy king from its new square.
inline bool GivesDirectCheck(const Board& b, Move m) {
  if (MoveKindOf(m) != KindOrdinary || (b.Sq[MoveFrom(m)] & 7) == King) return false;
  Board n = Make(b, m);
  return (PieceAttacks(n, MoveTo(m)) & Bit(KingOf(n, !b.WhiteToMove))) != 0;
}

// The capture-ordering keys as a table of mover kind x victim kind (pawn, knight, king,
// bishop, rook, queen / empty, pawn, knight, bishop, rook, queen); empty cells carry CheckFlag
// but for the king.
inline uint32_t TableKey(int moverKind, int victimKind) {
  static const uint32_t table[6][6] = {
      {0x0600, 0xB010, 0xB820, 0xC020, 0xC820, 0xD020},
      {0x0500, 0xAF00, 0xB710, 0xBF10, 0xC720, 0xCF20},
      {0x0700, 0xAB00, 0xB300, 0xBB00, 0xC300, 0xCB00},
      {0x0400, 0xAE00, 0xB610, 0xBE10, 0xC620, 0xCE20},
      {0x0300, 0xAD00, 0xB500, 0xBD00, 0xC510, 0xCD20},
      {0x0200, 0xAC00, 0xB400, 0xBC00, 0xC400, 0xCC10},
  };
  static const int row[8] = {-1, 0, 1, 2, 3, 3, 4, 5};
  static const int column[8] = {0, 1, 2, -1, 3, 3, 4, 5};
  if (victimKind == King) return 0;
  uint32_t key = table[row[moverKind]][column[victimKind]] << 16;
  if (victimKind == NoPiece && moverKind != King) key |= CheckFlag;
  return key;
}

inline std::string SquareText(int s) { return std::string{char('a' + (s & 7)), char('1' + (s >> 3))}; }
inline std::string MoveText(uint32_t m) {
  static const char promo[8] = {0, 0, 0, 0, 'n', 'b', 'r', 'q'};
  std::string t = SquareText(MoveFrom(m)) + SquareText(MoveTo(m));
  if (IsPromotion(m)) t += promo[MoveKindOf(m)];
  return t;
}

}  // namespace ref

namespace mgtest {

// Builds the engine's Position from a reference board, runs the attack pre-pass and checks its
// attack and checker sets against the reference (overriding them on a mismatch, so that a fault
// there is reported once here and not as a string of generator faults).
struct TestPosition : LocalPosition {
  Position* Load(const ref::Board& b, uint64_t thread = 0) {
    Position* pos = LoadBoard(get(), b.Sq, b.WhiteToMove, uint8_t(b.Castling), uint8_t(b.Ep), 0);
    pos->ThreadIndex = thread;
    PlyState* ply = pos->Current;
    // Setup's evaluation filled these: the pre-pass is checked on what it writes itself.
    ply->WhiteAttacks = ply->BlackAttacks = ply->WhiteCheckers = ply->BlackCheckers = ~Bitboard{0};
    AttackPrepass(pos);

    Bitboard white = ref::AttackSet(b, true), black = ref::AttackSet(b, false);
    Bitboard whiteCheckers = ref::CheckersBy(b, true), blackCheckers = ref::CheckersBy(b, false);
    EXPECT_EQ(ply->WhiteAttacks, white) << "attack pre-pass, White attacks";
    EXPECT_EQ(ply->BlackAttacks, black) << "attack pre-pass, Black attacks";
    EXPECT_EQ(ply->WhiteCheckers, whiteCheckers) << "attack pre-pass, White checkers";
    EXPECT_EQ(ply->BlackCheckers, blackCheckers) << "attack pre-pass, Black checkers";
    ply->WhiteAttacks = white;
    ply->BlackAttacks = black;
    ply->WhiteCheckers = whiteCheckers;
    ply->BlackCheckers = blackCheckers;
    return pos;
  }
};

// Start-up tables, built once for the whole binary: all of the engine's, as setting up a board
// evaluates it (and before any test fills History, which they reset).
class MovegenEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { EnsureEngineTables(); }
};
inline ::testing::Environment* const MovegenEnvironmentInstance =
    ::testing::AddGlobalTestEnvironment(new MovegenEnvironment);

inline std::vector<MoveListEntry> ToVector(const MoveListEntry* begin, const MoveListEntry* end) {
  std::vector<MoveListEntry> out(begin, end);
  for (MoveListEntry e : out) EXPECT_NE(e, 0u) << "zero entry inside a list";
  EXPECT_EQ(*end, 0u) << "list not terminated";
  return out;
}

inline std::vector<MoveListEntry> Captures(Position* pos, Bitboard targets) {
  static MoveListEntry list[MaxMoves];
  MoveListEntry* end = pos->WhiteToMove ? GenerateCapturesWhite(pos, list, targets)
                                        : GenerateCapturesBlack(pos, list, targets);
  return ToVector(list, end);
}
inline std::vector<MoveListEntry> Quiet(Position* pos) {
  static MoveListEntry list[MaxMoves];
  MoveListEntry* end = pos->WhiteToMove ? GenerateQuietWhite(pos, list) : GenerateQuietBlack(pos, list);
  return ToVector(list, end);
}
inline std::vector<MoveListEntry> Evasions(Position* pos, Bitboard targets) {
  static MoveListEntry list[MaxMoves];
  MoveListEntry* end = pos->WhiteToMove ? GenerateEvasionsWhite(pos, list, targets)
                                        : GenerateEvasionsBlack(pos, list, targets);
  return ToVector(list, end);
}

inline Bitboard EnemyPieces(const Position* pos) {
  return pos->PieceBoards[pos->WhiteToMove ? BlackAll : WhiteAll];
}

}  // namespace mgtest
