// The eval mode: the static evaluation of one position, term by term.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "eval/evaluate.h"

// Everything the table shows. Packed values hold middlegame and endgame halves; by-side values
// are from that side's own view, the rest from White's.
struct EvalExplanation {
  EvalBreakdown Breakdown;  // the piece, king and passed-pawn terms (from White's view)
  int32_t PieceSquare[2];   // each side's piece-square sum
  int32_t PawnStructure;    // the pawn-hash score
  int Shelter[2];           // shelter and storm penalty of each king (a part of its king danger)
  int32_t Packed;           // everything the blend takes
  int Phase;                // 0 (no pieces) .. 32
  bool PawnEnding;          // no pieces: the pawn-ending evaluation applies, not the piece terms
  int Blend;                // Packed blended by the phase (pawn endings: its endgame half)
  bool InMaterialTable;     // false: counts outside the table, a plain material sum is used
  int MaterialBalance;      // the table's balance before its draw scale
  int DrawScale;            // tenths, for the stronger side
  int Material;             // the material value added to the blend
  int Multiplier;           // 128ths applied to blend + material
  int Scaled;               // (Blend + Material) * Multiplier / 128
  int Final;                // the static evaluation, from White's view
  int FinalToMove;          // the same from the side to move's view, as the search sees it
};

// Evaluates pos (set up, with its records filled) as the search does and explains the value.
void ExplainEvaluation(Position* pos, EvalExplanation* out);
void PrintEvalExplanation(const Position* pos, const EvalExplanation* e);
// `quentar eval [FEN]`: the start position without a FEN; a malformed one is fatal as in
// "position".
int EvalMain(int argc, char** argv);
