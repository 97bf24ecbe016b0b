// Start-up of everything the engine needs before its first new game.
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "engine/engine.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "movegen/history.h"
#include "movegen/movelist.h"
#include "search/nodes.h"
#include "search/tt.h"
#include "smp/smp.h"

Position MainPosition;

void InitEngineTables(TableFill hashFill) {
  // The pawn hash starts without a table (65536 entries nominal) until it is sized below.

  // The main Position and its ply stack, which lives until exit. A second start-up in the same
  // process (the test binaries make one per suite) clears the stack it already has.
  PlyState* stack = MainPosition.PlyStack;
  if (stack) std::memset(static_cast<void*>(stack), 0, PlyStackSize * sizeof(PlyState));
  else stack = static_cast<PlyState*>(std::calloc(PlyStackSize, sizeof(PlyState)));
  if (!stack) FatalResourceError("pila delle posizioni");
  ZeroFill(stack, SearchPlyRecords * sizeof(PlyState));  // the search's records, resident
  std::memset(static_cast<void*>(&MainPosition), 0, sizeof(MainPosition));
  MainPosition.PlyStack = stack;
  MainPosition.Current = stack;
  // The main thread searches: its stack must hold a deep line (the limit may be set small).
  if (StackRoom() < MinimumSearchStack) FatalResourceError("pila della macchina (ulimit -s)");
  TouchStack(SearchStackBytes);

  DuzidozMode = false;
  CpuCount = DefaultCpuCount;

  InitSmp();  // worker positions, locks and events

  ResizePawnHash(DefaultPawnHashMb);
  ResizeHash(DefaultHashMb, hashFill);

  ResetHistory();

  InitCaptureKeys();
  InitBoardTables();  // ends with the Zobrist keys
  InitPawnTables();
  InitMaterialTable();
  InitPieceSquare();
  InitEvalTables();
}
