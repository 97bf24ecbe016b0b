// Make and undo of moves and the null move.
// The bodies live here so the search inlines them; each one is written once for both sides.
#pragma once

#include <cstdint>
#include <cstring>

#include "board/position.h"
#include "board/tables.h"
#include "board/zobrist.h"

extern uint64_t TimeCheckCounter;  // moves made on the main thread; paces the time check
// The time check's pace: make calls the hook when the counter's bits under this mask are all
// zero. Every 4096 White moves (the full check's own pace) unless a search with a node limit or a
// tight clock asks for a finer one.
constexpr uint64_t FullTimeCheckMask = 4095;
constexpr uint64_t FineTimeCheckMask = 7;
extern uint64_t TimeCheckMask;
// The hook through which make paces the engine's time check: called on the main thread at that
// pace, before anything is changed. It may abandon the search by a jump out of make.
void MakeMoveTimeCheck(Position* pos);

// Castling rights kept when a piece leaves or arrives on a square.
inline constexpr uint8_t CastlingMask[64] = {
    13, 15, 15, 15, 12, 15, 15, 14,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    15, 15, 15, 15, 15, 15, 15, 15,  //
    7,  15, 15, 15, 3,  15, 15, 11,  //
};

namespace makemove_detail {
// Squares on the files beside `file` on the rank a double-stepping pawn of side `s` lands on.
constexpr Bitboard EpNeighbourSquares(Side s, int file) {
  int rank = s == White ? 3 : 4;
  Bitboard b = 0;
  if (file > 0) b |= Bit(MakeSquare(file - 1, rank));
  if (file < 7) b |= Bit(MakeSquare(file + 1, rank));
  return b;
}
}  // namespace makemove_detail

// [side][file of the double step's destination]: where an enemy pawn must stand to capture en passant.
inline constexpr Bitboard EpNeighbours[2][8] = {
#define QUENTAR_EP_ROW(s)                                                                         \
  {makemove_detail::EpNeighbourSquares(s, 0), makemove_detail::EpNeighbourSquares(s, 1),          \
   makemove_detail::EpNeighbourSquares(s, 2), makemove_detail::EpNeighbourSquares(s, 3),          \
   makemove_detail::EpNeighbourSquares(s, 4), makemove_detail::EpNeighbourSquares(s, 5),          \
   makemove_detail::EpNeighbourSquares(s, 6), makemove_detail::EpNeighbourSquares(s, 7)}
    QUENTAR_EP_ROW(White),
    QUENTAR_EP_ROW(Black),
#undef QUENTAR_EP_ROW
};

// Promoted piece by move kind, [side][kind]; a bishop on a dark square adds one (code 5 / 13).
inline constexpr uint8_t PromotionPiece[2][8] = {
    {0, 0, 0, 0, 2, 4, 6, 7},
    {0, 0, 0, 0, 10, 12, 14, 15},
};

namespace makemove_detail {
// Moves a castling rook between two squares: bitboards toggled, board bytes written.
template <Side Us> inline void ShiftRook(Position* pos, Square origin, Square destination) {
  constexpr int rook = PieceOf(Us, Rook);
  const Bitboard both = SquareBit[origin] | SquareBit[destination];
  pos->PieceBoards[AllOf(Us)] ^= both;
  pos->PieceBoards[rook] ^= both;
  pos->Occupied ^= both;
  if constexpr (RotatedCopiesKept) {
    pos->OccupiedFileMajor ^= FileMajorBit[origin] | FileMajorBit[destination];
    pos->OccupiedAntiDiagonal ^= AntiDiagonalBit[origin] | AntiDiagonalBit[destination];
    pos->OccupiedDiagonal ^= DiagonalBit[origin] | DiagonalBit[destination];
  }
  pos->Board[origin] = Empty;
  pos->Board[destination] = uint8_t(rook);
}
}  // namespace makemove_detail

// Where the rook of a castling starts and ends; the king's destination picks the wing. False
// for a destination that is no castling square.
template <Side Us> inline bool CastlingRookSquares(Square kingTo, Square* origin, Square* destination) {
  if (kingTo == RelativeSquare(Us, G1)) {
    *origin = RelativeSquare(Us, H1);
    *destination = RelativeSquare(Us, F1);
  } else if (kingTo == RelativeSquare(Us, C1)) {
    *origin = RelativeSquare(Us, A1);
    *destination = RelativeSquare(Us, D1);
  } else {
    return false;
  }
  return true;
}

// The rook half of castling.
template <Side Us> inline void CastleRook(Position* pos, Square kingTo) {
  constexpr int rook = PieceOf(Us, Rook);
  Square origin, destination;
  if (!CastlingRookSquares<Us>(kingTo, &origin, &destination)) return;
  makemove_detail::ShiftRook<Us>(pos, origin, destination);
  PlyState* ply = pos->Current;
  ply->PstScore += PieceSquare[rook][destination] - PieceSquare[rook][origin];
  ply->Key ^= ZobristPiece[rook][origin] ^ ZobristPiece[rook][destination];
}

template <Side Us> inline void MakeMove(Position* pos, Move move) {
  constexpr Side Them = Opponent(Us);
  constexpr int pawn = PieceOf(Us, Pawn);
  constexpr int king = PieceOf(Us, King);
  constexpr int theirPawn = PieceOf(Them, Pawn);

  CountNode(pos);
  if constexpr (Us == White) {
    // TimeCheck may jump out of the search: nothing has been changed yet but the node count.
    if (pos->ThreadIndex == 0 && (++TimeCheckCounter & TimeCheckMask) == 0) MakeMoveTimeCheck(pos);
  }

  std::memcpy(pos->Current + 1, pos->Current, MakeCopyBytes);
  PlyState* ply = ++pos->Current;

  const Square from = MoveFrom(move);
  const Square to = MoveTo(move);
  const int p = pos->Board[from];
  ply->Rule50 += 1;
  ply->MoveMade = move;

  const uint8_t rights = ply->Castling & CastlingMask[from] & CastlingMask[to];
  const HashKey lost = ZobristCastling[ply->Castling ^ rights];
  ply->Key ^= lost;
  ply->PawnKey ^= lost;
  ply->Castling = rights;

  if (ply->EpSquare) {
    ply->Key ^= ZobristEp[FileOf(ply->EpSquare)];
    ply->EpSquare = 0;
  }

  pos->Board[from] = Empty;
  pos->PieceBoards[AllOf(Us)] &= SquareClear[from];
  pos->PieceBoards[p] &= SquareClear[from];
  ClearOccupied(pos, from);

  ply->PstScore += PieceSquare[p][to] - PieceSquare[p][from];

  const HashKey k = ZobristPiece[p][from] ^ ZobristPiece[p][to];
  const int c = pos->Board[to];
  ply->Captured = uint8_t(c);
  ply->Key ^= k;
  if (p == pawn) ply->PawnKey ^= k;

  pos->WhiteToMove ^= 1;
  pos->Height += 1;
  ply->Key ^= ZobristSide;

  if (p == king) {
    ply->PawnKey ^= k;
    KingSquare<Us>(pos) = uint8_t(to);
  }

  if (c) {
    pos->PieceBoards[AllOf(Them)] &= SquareClear[to];
    pos->PieceBoards[c] &= SquareClear[to];
    ply->MaterialCode -= MaterialDelta[c];
    ply->PstScore -= PieceSquare[c][to];
    if (c == theirPawn) ply->PawnKey ^= ZobristPiece[c][to];
    ply->Key ^= ZobristPiece[c][to];
    ply->Rule50 = 0;
  } else {
    SetOccupied(pos, to);
    if (MoveKindOf(move) == KindCastling) {
      ply->Rule50 = 0;
      CastleRook<Us>(pos, to);
    }
  }

  pos->Board[to] = uint8_t(p);
  pos->PieceBoards[AllOf(Us)] |= SquareBit[to];
  pos->PieceBoards[p] |= SquareBit[to];

  if (p == pawn) {
    ply->Rule50 = 0;
    const int kind = MoveKindOf(move);
    if (kind == KindEnPassant) {
      const Square e = to ^ 8;
      pos->PieceBoards[AllOf(Them)] &= SquareClear[e];
      pos->PieceBoards[theirPawn] &= SquareClear[e];
      ClearOccupied(pos, e);
      ply->MaterialCode -= MaterialDelta[theirPawn];
      ply->PstScore -= PieceSquare[theirPawn][e];
      ply->Key ^= ZobristPiece[theirPawn][e];
      ply->PawnKey ^= ZobristPiece[theirPawn][e];
      pos->Board[e] = Empty;
    } else if (kind >= KindPromoteKnight) {
      const int n = PromotionPiece[Us][kind] + ((kind == KindPromoteBishop) & IsDarkSquare(to));
      pos->Board[to] = uint8_t(n);
      if (pos->PieceBoards[n]) ply->MaterialCode |= MaterialOverflow;
      pos->PieceBoards[pawn] &= SquareClear[to];
      pos->PieceBoards[n] |= SquareBit[to];
      ply->MaterialCode += MaterialDelta[n] - MaterialDelta[pawn];
      ply->PstScore += PieceSquare[n][to] - PieceSquare[pawn][to];
      ply->Key ^= ZobristPiece[n][to] ^ ZobristPiece[pawn][to];
      ply->PawnKey ^= ZobristPiece[pawn][to];
    } else if ((from ^ to) == 16) {
      if (EpNeighbours[Us][FileOf(to)] & pos->PieceBoards[theirPawn]) {
        ply->EpSquare = uint8_t((from + to) >> 1);
        ply->Key ^= ZobristEp[FileOf(to)];
      }
    }
  }

  pos->KeyCount += 1;
  pos->KeyHistory[pos->KeyCount] = ply->Key;
}

template <Side Us> inline void UndoMove(Position* pos, Move move) {
  constexpr Side Them = Opponent(Us);
  constexpr int pawn = PieceOf(Us, Pawn);
  constexpr int king = PieceOf(Us, King);
  constexpr int theirPawn = PieceOf(Them, Pawn);

  const Square from = MoveFrom(move);
  const Square to = MoveTo(move);
  pos->WhiteToMove ^= 1;
  pos->Height -= 1;
  int p = pos->Board[to];

  if (IsPromotion(move)) {
    pos->PieceBoards[p] &= SquareClear[to];
    p = pawn;
  }

  const int c = pos->Current->Captured;
  pos->Board[from] = uint8_t(p);
  pos->Board[to] = uint8_t(c);
  if (p == king) KingSquare<Us>(pos) = uint8_t(from);

  pos->PieceBoards[AllOf(Us)] |= SquareBit[from];
  pos->PieceBoards[p] |= SquareBit[from];
  SetOccupied(pos, from);
  pos->PieceBoards[AllOf(Us)] &= SquareClear[to];
  pos->PieceBoards[p] &= SquareClear[to];

  if (c) {
    pos->PieceBoards[AllOf(Them)] |= SquareBit[to];
    pos->PieceBoards[c] |= SquareBit[to];
  } else {
    ClearOccupied(pos, to);
    const int kind = MoveKindOf(move);
    if (kind == KindCastling) {
      Square origin, destination;
      if (CastlingRookSquares<Us>(to, &origin, &destination))
        makemove_detail::ShiftRook<Us>(pos, destination, origin);
    } else if (kind == KindEnPassant) {
      const Square e = to ^ 8;
      pos->Board[e] = uint8_t(theirPawn);
      pos->PieceBoards[AllOf(Them)] |= SquareBit[e];
      pos->PieceBoards[theirPawn] |= SquareBit[e];
      SetOccupied(pos, e);
    }
  }

  pos->Current -= 1;
  pos->KeyCount -= 1;
}

// Passes the move. The child starts from the parent's attack records (the board is the same);
// its "has pieces" flags are cleared so that the next ply cannot pass again.
inline void MakeNullMove(Position* pos) {
  CountNode(pos);
  PlyState* parent = pos->Current;
  parent->SavedMaterialFlags = parent->MaterialFlags;
  std::memcpy(parent + 1, parent, NullCopyBytes);
  PlyState* ply = ++pos->Current;

  ply->Key ^= ZobristSide;
  pos->WhiteToMove ^= 1;
  pos->Height += 1;
  ply->Rule50 += 1;
  if (ply->EpSquare) {
    ply->Key ^= ZobristEp[FileOf(ply->EpSquare)];
    ply->EpSquare = 0;
  }

  ply->StaticEval = -5 - parent->StaticEval;
  ply->PositionalEval = parent->PositionalEval;
  ply->LazyCount = parent->LazyCount;
  ply->MaterialFlags = uint8_t(parent->MaterialFlags & ~(WhiteHasPieces | BlackHasPieces));
  ply->MoveMade = 0;
  // A null move is never made in check, so neither king is attacked after it.
  ply->WhiteCheckers = 0;
  ply->BlackCheckers = 0;

  pos->KeyCount += 1;
  pos->KeyHistory[pos->KeyCount] = ply->Key;
}

// Takes a null move back; the popped record carried everything else.
inline void UndoNullMove(Position* pos) {
  pos->Current -= 1;
  pos->KeyCount -= 1;
  pos->Height -= 1;
  pos->WhiteToMove ^= 1;
  pos->Current->MaterialFlags = pos->Current->SavedMaterialFlags;
}

// A move made outside any search (setting up a game line, the PV walk, perft): the node count
// and the time-check pacing stay as they were (the counter is moved back so that make's
// increment cannot reach a multiple of the pace).
template <Side Us> inline void MakeMoveUncounted(Position* pos, Move move) {
  pos->Nodes.store(pos->Nodes.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  if constexpr (Us == White) {
    if (TimeCheckCounter & TimeCheckMask) TimeCheckCounter -= 1;
  }
  MakeMove<Us>(pos, move);
}

// Takes back moves and null moves, newest first, until record is the current one again.
inline void TakeBackTo(Position* pos, const PlyState* record) {
  while (pos->Current > record) {
    const Move move = pos->Current->MoveMade;
    if (move == 0) UndoNullMove(pos);
    else if (pos->WhiteToMove) UndoMove<Black>(pos, move);
    else UndoMove<White>(pos, move);
  }
}

inline void MakeMoveWhite(Position* pos, Move move) { MakeMove<White>(pos, move); }
inline void MakeMoveBlack(Position* pos, Move move) { MakeMove<Black>(pos, move); }
inline void UndoMoveWhite(Position* pos, Move move) { UndoMove<White>(pos, move); }
inline void UndoMoveBlack(Position* pos, Move move) { UndoMove<Black>(pos, move); }
inline void CastleRookWhite(Position* pos, Square kingTo) { CastleRook<White>(pos, kingTo); }
inline void CastleRookBlack(Position* pos, Square kingTo) { CastleRook<Black>(pos, kingTo); }

// Recomputes Key, PawnKey, MaterialCode and PstScore of the current position from the board.
struct PositionSums {
  HashKey Key;
  uint64_t PawnKey;
  uint32_t MaterialCode;
  int32_t PstScore;
};
PositionSums ComputePositionSums(const Position* pos);
