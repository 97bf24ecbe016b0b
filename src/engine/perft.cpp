// Perft: counts the leaves of the legal move tree with the engine's own generators, make/undo
// and attack pre-pass, so that any disagreement with a known count points at one of them.
#include "engine/perft.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/makemove.h"
#include "movegen/generators.h"
#include "board/setup.h"
#include "engine/game.h"
#include "engine/engine.h"
#include "engine/report.h"
#include "engine/usage.h"
#include "eval/evaluate.h"
#include "movegen/movelist.h"

namespace {

#ifndef NDEBUG
// Make keeps the keys, material code and piece-square sum incrementally; they must equal a
// fresh computation from the board (a MaterialOverflow set by a promotion may stay set).
void CheckIncrementalSums(const Position* pos, Move move) {
  const PositionSums sums = ComputePositionSums(pos);
  const PlyState* ply = pos->Current;
  const bool overflowOk = !(sums.MaterialCode & MaterialOverflow) || (ply->MaterialCode & MaterialOverflow);
  if (sums.Key != ply->Key || sums.PawnKey != ply->PawnKey || sums.PstScore != ply->PstScore ||
      (sums.MaterialCode & ~MaterialOverflow) != (ply->MaterialCode & ~MaterialOverflow) || !overflowOk) {
    std::fprintf(stderr, "perft: incremental sums differ from the board after move %04x\n", move);
    std::abort();
  }
}
#endif

template <Side Us> uint64_t PerftSide(Position* pos, int depth) {
  MoveListEntry list[FullMoveListSize];
  MoveListEntry* end = GenerateAllMoves<Us>(pos, list);
  uint64_t leaves = 0;
  for (MoveListEntry* e = list; e < end; ++e) {
    const Move move = MoveOf(*e);
    MakeMoveUncounted<Us>(pos, move);  // keeps the time check out of perft
#ifndef NDEBUG
    CheckIncrementalSums(pos, move);
#endif
    AttackPrepass(pos);
    if (!KingAttacked<Us>(pos)) leaves += depth <= 1 ? 1 : PerftSide<Opponent(Us)>(pos, depth - 1);
    UndoMove<Us>(pos, move);
  }
  return leaves;
}

template <Side Us> uint64_t Divide(Position* pos, int depth) {
  MoveListEntry list[FullMoveListSize];
  MoveListEntry* end = GenerateAllMoves<Us>(pos, list);
  uint64_t total = 0;
  for (MoveListEntry* e = list; e < end; ++e) {
    const Move move = MoveOf(*e);
    MakeMoveUncounted<Us>(pos, move);
    AttackPrepass(pos);
    if (!KingAttacked<Us>(pos)) {
      const uint64_t count = depth <= 1 ? 1 : PerftSide<Opponent(Us)>(pos, depth - 1);
      std::printf("%s: %llu\n", MoveToText(move), static_cast<unsigned long long>(count));
      total += count;
    }
    UndoMove<Us>(pos, move);
  }
  return total;
}

}  // namespace

uint64_t Perft(Position* pos, int depth) {
  if (depth <= 0) return 1;
  AttackPrepass(pos);
  return pos->WhiteToMove ? PerftSide<White>(pos, depth) : PerftSide<Black>(pos, depth);
}

int PerftMain(int argc, char** argv) {
  if (argc < 3) return RefuseArguments(argv[0], "perft needs a DEPTH");
  char* endOfNumber = nullptr;
  const long depth = std::strtol(argv[2], &endOfNumber, 10);
  if (argv[2][0] == 0 || *endOfNumber != 0 || depth < 0 || depth > 64)
    return RefuseArguments(argv[0], "perft DEPTH must be a whole number from 0 to 64, not '%s'", argv[2]);

  // The FEN may come as one argument or as its six words.
  std::string fen;
  for (int i = 3; i < argc; ++i) {
    if (!fen.empty()) fen += ' ';
    fen += argv[i];
  }
  if (fen.empty()) fen = InitialFen;
  fen.append(2, '\0');  // the parsers expect a line ending in two zero bytes

  InitEngineTables();
  Position* pos = &MainPosition;
  NewGame(pos);
  ParseFen(pos, fen.data());
  pos->Height = 0;
  TimeCheckCounter = 0;

  uint64_t nodes = 1;
  if (depth > 0) {
    AttackPrepass(pos);
    nodes = pos->WhiteToMove ? Divide<White>(pos, int(depth)) : Divide<Black>(pos, int(depth));
  }
  std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(nodes));
  std::fflush(stdout);
  return 0;
}
