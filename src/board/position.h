// The per-thread Position record and its stack of per-ply records.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "board/types.h"
#include "platform/platform.h"

struct SplitPoint;

// MaterialCode layout.
constexpr uint32_t PhaseMask = 0xff;
constexpr uint32_t MaterialOverflow = 0x80000000u;
constexpr int MaterialIndexOf(uint32_t code) { return (code >> 8) & 0x7ffff; }
constexpr int PhaseOf(uint32_t code) { return code & PhaseMask; }
// Counts of one side beyond what the mixed-radix material index holds: the position's material
// code then carries MaterialOverflow.
constexpr bool CountsOutsideTable(int queens, int rooks, int knights, int lightBishops, int darkBishops) {
  return queens > 1 || rooks > 2 || knights > 2 || lightBishops > 1 || darkBishops > 1;
}

// MaterialFlags bits (the Flags byte of a material-table entry).
constexpr uint8_t BlackHasPieces = 1;     // Black has a piece other than king and pawns
constexpr uint8_t WhiteHasPieces = 2;
constexpr uint8_t EndingClassMask = 0x1c; // bits 2-4: pure-ending class
constexpr int EndingClassShift = 2;
constexpr uint8_t WhiteLoneMinor = 0x20;
constexpr uint8_t BlackLoneMinor = 0x40;
constexpr uint8_t BishopKnightMate = 0x80;
constexpr int EndingClassOf(uint8_t flags) { return (flags & EndingClassMask) >> EndingClassShift; }

struct PlyState {
  HashKey Key;
  uint64_t PawnKey;
  uint32_t MaterialCode;
  int32_t PstScore;
  uint8_t Castling;
  uint8_t Rule50;
  uint8_t EpSquare;
  uint8_t Captured;
  Bitboard WhiteAttacks;
  Bitboard BlackAttacks;
  Bitboard WhiteXrayBlockers;
  Bitboard BlackXrayBlockers;
  int32_t StaticEval;
  int32_t PositionalEval;
  uint16_t Killer1;
  uint16_t Killer2;
  uint16_t MoveMade;
  uint8_t LazyCount;
  uint8_t SavedMaterialFlags;
  uint8_t MaterialFlags;
  Bitboard BlackCheckers;
  Bitboard WhiteCheckers;
};

// Bytes copied forward by make (Key .. Captured) and by the null move (Key .. BlackXrayBlockers).
constexpr size_t MakeCopyBytes = offsetof(PlyState, Captured) + 1;
constexpr size_t NullCopyBytes = offsetof(PlyState, BlackXrayBlockers) + sizeof(Bitboard);

// Search threads at most; a Position's ThreadIndex is below this. A browser gives a page few
// threads and a small heap, so the WebAssembly builds keep four.
#ifdef __EMSCRIPTEN__
constexpr int MaxSearchThreads = 4;
#else
constexpr int MaxSearchThreads = 64;
#endif

// Capacity of a ply stack and key history: a long game line plus the deepest search line.
constexpr int PlyStackSize = 3328;
constexpr int MaxSearchHeight = 250;                       // Height is a byte; search lines stay below this
constexpr int MaxGamePlies = PlyStackSize - MaxSearchHeight - 64;  // longest accepted "position ... moves" line
// Records from the start of a ply stack that a search can use: the root goes to the second one,
// and the deepest search line stays inside them.
constexpr int SearchPlyRecords = 256;
static_assert(SearchPlyRecords >= MaxSearchHeight + 4 && SearchPlyRecords <= PlyStackSize);

struct Position {
  uint8_t Board[64];
  Bitboard PieceBoards[16];
  Bitboard Occupied;
  Bitboard OccupiedFileMajor;
  Bitboard OccupiedAntiDiagonal;
  Bitboard OccupiedDiagonal;
  uint8_t WhiteXraySource[64];
  uint8_t BlackXraySource[64];
  uint8_t WhiteToMove;
  uint8_t WhiteKingSquare;
  uint8_t BlackKingSquare;
  uint8_t Height;
  PlyState* Current;
  PlyState* PlyStack;
  HashKey KeyHistory[PlyStackSize];
  uint64_t KeyCount;
  uint64_t ThreadIndex;
  std::atomic<uint64_t> Nodes;  // written by the owner only; read by the reports
  // Parallel search.
  std::atomic<uint8_t> StopFlag;
  std::atomic<uint8_t> InUse;  // released by its thread without the global lock
  SpinLock PositionLock;
  std::atomic<int32_t> ChildCount;
  Position* Parent;
  Position* Children[MaxSearchThreads];
  SplitPoint* ActiveSplitPoint;
};

inline void CountNode(Position* pos) {
  pos->Nodes.store(pos->Nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Side-indexed access to the White/Black pairs of fields, for the twin templates.
template <Side S> constexpr uint8_t& KingSquare(Position* pos) {
  if constexpr (S == White) return pos->WhiteKingSquare; else return pos->BlackKingSquare;
}
template <Side S> constexpr uint8_t KingSquare(const Position* pos) {
  if constexpr (S == White) return pos->WhiteKingSquare; else return pos->BlackKingSquare;
}
template <Side S> constexpr uint8_t* XraySource(Position* pos) {
  if constexpr (S == White) return pos->WhiteXraySource; else return pos->BlackXraySource;
}
template <Side S> constexpr Bitboard& Attacks(PlyState* ply) {
  if constexpr (S == White) return ply->WhiteAttacks; else return ply->BlackAttacks;
}
template <Side S> constexpr Bitboard& XrayBlockers(PlyState* ply) {
  if constexpr (S == White) return ply->WhiteXrayBlockers; else return ply->BlackXrayBlockers;
}
// Pieces of side S giving check to the other king.
template <Side S> constexpr Bitboard& Checkers(PlyState* ply) {
  if constexpr (S == White) return ply->WhiteCheckers; else return ply->BlackCheckers;
}
template <Side S> constexpr Bitboard Pieces(const Position* pos, int kind) {
  return pos->PieceBoards[PieceOf(S, kind)];
}
template <Side S> constexpr Bitboard AllPieces(const Position* pos) {
  return pos->PieceBoards[AllOf(S)];
}
template <Side S> constexpr Bitboard Bishops(const Position* pos) {
  return pos->PieceBoards[PieceOf(S, LightBishop)] | pos->PieceBoards[PieceOf(S, DarkBishop)];
}
// True when side S's king is attacked in the current ply (after the evaluation filled the attack sets).
template <Side S> inline bool KingAttacked(Position* pos) {
  return (Attacks<Opponent(S)>(pos->Current) >> KingSquare<S>(pos)) & 1;
}
// True when side S is in check in the current ply (the checker sets come from the evaluation).
template <Side S> inline bool InCheck(Position* pos) {
  return Checkers<Opponent(S)>(pos->Current) != 0;
}

// The same test on side S's piece sets.
template <Side S> inline bool CountsOutsideTable(const Position* pos) {
  return CountsOutsideTable(PopCount(Pieces<S>(pos, Queen)), PopCount(Pieces<S>(pos, Rook)),
                            PopCount(Pieces<S>(pos, Knight)), PopCount(Pieces<S>(pos, LightBishop)),
                            PopCount(Pieces<S>(pos, DarkBishop)));
}
