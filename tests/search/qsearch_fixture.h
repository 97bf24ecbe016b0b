// Positions for driving the quiescence and low-depth searches directly, in either colour.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>
#include <string>

#include "board/board.h"
#include "engine/engine.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "test_support.h"

namespace qsearch_fixture {


inline Square SquareOf(const char* text) { return (text[0] - 'a') + 8 * (text[1] - '1'); }
inline Move MoveOfText(const char* text) { return MakeMoveCode(SquareOf(text), SquareOf(text + 2)); }

// A case's position and moves as written, or with the colours mirrored.
inline std::string Oriented(const std::string& fen, bool mirrored) { return mirrored ? MirrorFen(fen) : fen; }
inline Move OrientedMove(const char* move, bool mirrored) {
  return mirrored ? MoveOfText(MirrorMoves(move).c_str()) : MoveOfText(move);
}

// Sets up "fen [moves ...]" on the main position as a new game and evaluates the result with the
// widest window; the hash, history, gain and evaluation tables start empty.
inline Position* Load(const std::string& fen, const std::string& moves = "") {
  if (MainPosition.PlyStack == nullptr) InitEngineTables();
  ResizeHash(4);
  Position* pos = LoadPosition("fen " + fen + (moves.empty() ? "" : " moves " + moves));
  Session = SessionState::Idle;
  Evaluate(pos, -WidestWindow, WidestWindow, 0);
  pos->Nodes.store(0);
  return pos;
}

// Runs search(white, inCheck) for the side to move and checks that it leaves the position as it
// found it; the in-check forms are chosen from the position, as a caller would.
// Left out: the x-ray sources (the evaluation's scratch), the killers the node learns and the
// SavedMaterialFlags every null move made from it writes.
template <typename Search> inline int Unchanged(Position* pos, const char* what, Search search) {
  const PositionSnapshot before(pos);
  const bool white = pos->WhiteToMove != 0;
  const int v = search(white, white ? InCheck<White>(pos) : InCheck<Black>(pos));
  EXPECT_TRUE(GivesBack(before, pos, LeaveXraySources | LeaveKillers | LeaveSavedFlags)) << "after " << what;
  return v;
}

inline int QSearchFor(Position* pos, int beta, int qdepth) {
  return Unchanged(pos, "the zero-window quiescence", [&](bool white, bool check) {
    if (white) return check ? QSearchCheckWhite(pos, beta, qdepth) : QSearchWhite(pos, beta, qdepth);
    return check ? QSearchCheckBlack(pos, beta, qdepth) : QSearchBlack(pos, beta, qdepth);
  });
}

inline int PvQSearchFor(Position* pos, int alpha, int beta, int qdepth) {
  return Unchanged(pos, "the PV quiescence", [&](bool white, bool check) {
    if (white) return check ? PvQSearchCheckWhite(pos, alpha, beta, qdepth) : PvQSearchWhite(pos, alpha, beta, qdepth);
    return check ? PvQSearchCheckBlack(pos, alpha, beta, qdepth) : PvQSearchBlack(pos, alpha, beta, qdepth);
  });
}

inline int LowDepthFor(Position* pos, int beta, int depth) {
  return Unchanged(pos, "the low-depth search", [&](bool white, bool check) {
    if (white) return check ? LowDepthCheckWhite(pos, beta, depth) : LowDepthWhite(pos, beta, depth);
    return check ? LowDepthCheckBlack(pos, beta, depth) : LowDepthBlack(pos, beta, depth);
  });
}

inline int CutNodeFor(Position* pos, int beta, int depth) {
  return Unchanged(pos, "the cut node", [&](bool white, bool check) {
    if (white) return check ? CutNodeCheckWhite(pos, beta, depth) : CutNodeWhite(pos, beta, depth);
    return check ? CutNodeCheckBlack(pos, beta, depth) : CutNodeBlack(pos, beta, depth);
  });
}

inline int AllNodeFor(Position* pos, int beta, int depth) {
  return Unchanged(pos, "the all node", [&](bool white, bool check) {
    if (white) return check ? AllNodeCheckWhite(pos, beta, depth) : AllNodeWhite(pos, beta, depth);
    return check ? AllNodeCheckBlack(pos, beta, depth) : AllNodeBlack(pos, beta, depth);
  });
}

// The slot of the bucket that holds the position's key, if any.
inline bool FindSlot(HashKey key, HashEntry* out) {
  for (int i = 0; i < 4; ++i) {
    const HashEntry e = ReadHashSlot(HashBucketOf(key) + i);
    if (e.Lock == uint32_t(key >> 32) && (e.LowerDepth || e.UpperDepth)) {
      *out = e;
      return true;
    }
  }
  return false;
}

// The deepest bound stored for the key (0 when nothing is stored).
inline int StoredDepth(HashKey key) {
  int depth = 0;
  for (int i = 0; i < 4; ++i) {
    const HashEntry e = ReadHashSlot(HashBucketOf(key) + i);
    if (e.Lock == uint32_t(key >> 32)) depth = std::max({depth, int(e.LowerDepth), int(e.UpperDepth)});
  }
  return depth;
}

// Key of the position after a move (nothing evaluated).
inline HashKey KeyAfter(Position* pos, Move move) {
  HashKey key;
  if (pos->WhiteToMove) {
    MakeMoveWhite(pos, move);
    key = pos->Current->Key;
    UndoMoveWhite(pos, move);
  } else {
    MakeMoveBlack(pos, move);
    key = pos->Current->Key;
    UndoMoveBlack(pos, move);
  }
  return key;
}

// Static evaluation of the side to move after a move, with the widest window.
inline int EvalAfter(Position* pos, Move move) {
  if (pos->WhiteToMove) MakeMoveWhite(pos, move); else MakeMoveBlack(pos, move);
  Evaluate(pos, -WidestWindow, WidestWindow, move);
  const int v = pos->Current->StaticEval;
  if (pos->WhiteToMove) UndoMoveBlack(pos, move); else UndoMoveWhite(pos, move);
  return v;
}

}  // namespace qsearch_fixture
