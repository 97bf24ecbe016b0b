// Make and undo live inline in makemove.h; here are the time-check counter and the
// from-scratch sums that the incremental updates must always agree with.
#include "board/makemove.h"

uint64_t TimeCheckCounter = 0;
uint64_t TimeCheckMask = FullTimeCheckMask;

PositionSums ComputePositionSums(const Position* pos) {
  PositionSums sums{};
  int count[16] = {};
  for (Square s = 0; s < 64; ++s) {
    const int c = pos->Board[s];
    if (c == Empty) continue;
    count[c] += 1;
    sums.Key ^= ZobristPiece[c][s];
    if (KindOf(c) == Pawn || KindOf(c) == King) sums.PawnKey ^= ZobristPiece[c][s];
    sums.MaterialCode += MaterialDelta[c];
    sums.PstScore += PieceSquare[c][s];
  }

  for (int colour : {0, 8}) {
    if (CountsOutsideTable(count[colour + Queen], count[colour + Rook], count[colour + Knight],
                           count[colour + LightBishop], count[colour + DarkBishop]))
      sums.MaterialCode |= MaterialOverflow;
  }

  const PlyState* ply = pos->Current;
  sums.Key ^= ZobristCastling[ply->Castling];
  if (ply->EpSquare) sums.Key ^= ZobristEp[FileOf(ply->EpSquare)];
  if (pos->WhiteToMove) sums.Key ^= ZobristSide;
  sums.PawnKey ^= ZobristCastling[ply->Castling] ^ PawnKeyConstant;
  return sums;
}
