// The staged move picker and the plausibility test for stored moves.
#include "movegen/picker.h"

#include <cstring>

#include "board/tables.h"
#include "movegen/checks.h"
#include "movegen/exchange.h"
#include "movegen/generators.h"

namespace {

// Hands out the largest entry left in the list, or 0 when the list is used up.
inline MoveListEntry SelectBest(MovePicker* picker) {
  const MoveListEntry best = ::SelectBest(picker->Moves + picker->ListIndex);
  if (best != 0) picker->ListIndex += 1;
  return best;
}

// Next entry of a list handed out in order. The terminator is never stepped over, so a picker
// asked again after its end keeps answering 0 instead of reading past the list.
inline MoveListEntry NextInOrder(MoveListEntry* list, int32_t* index) {
  MoveListEntry e = list[*index];
  if (e) *index += 1;
  return e;
}

// Killers are quiet moves or castlings. Any other kind (a push promotion, en passant) would come
// again from the capture list, and kind 2 again from the quiet list in its plain form.
inline bool IsQuietKiller(uint32_t killer) { return killer != 0 && (killer & SpecialKindBits) == 0; }

}  // namespace

template <Side Us> MoveListEntry NextMove(Position* pos, MovePicker* picker) {
  constexpr Side Them = Opponent(Us);
  uint32_t hashMove = uint32_t(picker->HashMove) & MoveMask;
  // Kind 2 is an ordinary move: in its plain form it is recognised again in the lists.
  if ((hashMove & MoveKindBits) == UnusedKindBits) hashMove &= MoveSquareBits;
  MoveListEntry e;

  switch (picker->PickerStage) {
    // Mode 0: hash move, good captures, killers, quiet moves, bad captures.
    case PickerFull:
      picker->PickerStage = StageFullCaptures;
      if (hashMove && MoveIsPlausible<Us>(pos, Move(hashMove))) return hashMove;
      [[fallthrough]];
    case StageFullCaptures:
      picker->PickerStage = StageGoodCaptures;
      picker->ListIndex = 0;
      GenerateCaptures<Us>(pos, picker->Moves, AllPieces<Them>(pos));
      [[fallthrough]];
    case StageGoodCaptures:
      while ((e = SelectBest(picker)) != 0) {
        if ((e & MoveMask) == hashMove) continue;
        if ((e & CaptureClassBits) || ExchangeIsSafe<Us>(pos, Move(e))) return e;
        // With no room left to set it aside, a losing capture is simply tried now.
        if (picker->BadCount >= MaxBadCaptures) return e;
        picker->BadCaptures[picker->BadCount++] = e;
      }
      [[fallthrough]];
    case StageKiller1: {
      picker->PickerStage = StageKiller2;
      const uint32_t killer = pos->Current->Killer1 & MoveMask;
      if (IsQuietKiller(killer) && killer != hashMove && pos->Board[MoveTo(killer)] == Empty &&
          MoveIsPlausible<Us>(pos, Move(killer)))
        return killer;
    }
      [[fallthrough]];
    case StageKiller2: {
      picker->PickerStage = StageQuiet;
      PlyState* ply = pos->Current;
      const uint32_t killer1 = ply->Killer1 & MoveMask;
      const uint32_t killer2 = ply->Killer2 & MoveMask;
      // Killer2 equal to Killer1 would be handed out twice.
      bool returnKiller = IsQuietKiller(killer2) && killer2 != hashMove && killer2 != killer1 &&
                          pos->Board[MoveTo(killer2)] == Empty && MoveIsPlausible<Us>(pos, Move(killer2));
      // Only killers that could have been handed out leave the list: one that now captures, or
      // a promotion, stays wherever the generator put it.
      const uint32_t drop1 = IsQuietKiller(killer1) && pos->Board[MoveTo(killer1)] == Empty ? killer1 : 0;
      const uint32_t drop2 = IsQuietKiller(killer2) && pos->Board[MoveTo(killer2)] == Empty ? killer2 : 0;
      picker->ListIndex = 0;
      MoveListEntry* end = GenerateQuiet<Us>(pos, picker->Moves);
      SortQuietList(picker->Moves, end, Move(hashMove), Move(drop1), Move(drop2));
      if (returnKiller) return killer2;
    }
      [[fallthrough]];
    case StageQuiet:
      if ((e = picker->Moves[picker->ListIndex]) != 0) {
        picker->ListIndex += 1;
        return e;
      }
      picker->PickerStage = StageBadCaptures;
      picker->BadCaptures[picker->BadCount] = 0;
      picker->ListIndex = 0;
      [[fallthrough]];
    case StageBadCaptures:
      return NextInOrder(picker->BadCaptures, &picker->ListIndex);

    // Mode 7: hash move, captures of TargetMask pieces, checking moves.
    case PickerCapturesChecks:
      picker->PickerStage = StageTargetCaptures;
      if (hashMove && MoveIsPlausible<Us>(pos, Move(hashMove))) return hashMove;
      [[fallthrough]];
    case StageTargetCaptures:
      picker->PickerStage = StageTargetSelect;
      picker->ListIndex = 0;
      GenerateCaptures<Us>(pos, picker->Moves, picker->TargetMask);
      [[fallthrough]];
    case StageTargetSelect:
      while ((e = SelectBest(picker)) != 0)
        if ((e & MoveMask) != hashMove) return e;
      picker->ListIndex = 0;
      picker->PickerStage = StageChecks;
      GenerateChecks<Us>(pos, picker->Moves, picker->TargetMask);
      [[fallthrough]];
    case StageChecks:
    case StageChecksAgain:
      return NextInOrder(picker->Moves, &picker->ListIndex);

    // Mode 12: hash move, all captures, checking moves, positional-gain moves.
    case PickerGain:
      picker->PickerStage = StageGainCaptures;
      if (hashMove && MoveIsPlausible<Us>(pos, Move(hashMove))) return hashMove;
      [[fallthrough]];
    case StageGainCaptures:
      picker->PickerStage = StageGainSelect;
      picker->ListIndex = 0;
      GenerateCaptures<Us>(pos, picker->Moves, AllPieces<Them>(pos));
      [[fallthrough]];
    case StageGainSelect:
      while ((e = SelectBest(picker)) != 0)
        if ((e & MoveMask) != hashMove) return e;
      picker->ListIndex = 0;
      picker->PickerStage = StageGainChecks;
      GenerateChecks<Us>(pos, picker->Moves, AllPieces<Them>(pos));
      [[fallthrough]];
    case StageGainChecks:
      if ((e = picker->Moves[picker->ListIndex]) != 0) {
        picker->ListIndex += 1;
        return e;
      }
      picker->ListIndex = 0;
      picker->PickerStage = StageGainMoves;
      GenerateGainMoves<Us>(pos, picker->Moves, picker->GainThreshold);
      [[fallthrough]];
    case StageGainMoves:
      return NextInOrder(picker->Moves, &picker->ListIndex);

    default:
      return 0;
  }
}

void SortQuietList(MoveListEntry* begin, MoveListEntry* end, Move hashMove, Move killer1, Move killer2) {
  const uint32_t h = hashMove & MoveMask, k1 = killer1 & MoveMask, k2 = killer2 & MoveMask;
  auto excluded = [=](MoveListEntry e) {
    const uint32_t m = e & MoveMask;
    return m == h || m == k1 || m == k2;
  };

  int last = int(end - begin);  // one past the last live entry
  while (last > 0 && excluded(begin[last - 1])) begin[--last] = 0;

  // [i + 1, last) is sorted descending; insert begin[i] into it or drop it. With a fresh history
  // every key is equal and the generation order sends most entries to the very end, so that
  // case shifts the tail in one block.
  for (int i = last - 2; i >= 0; --i) {
    const MoveListEntry e = begin[i];
    MoveListEntry* tail = begin + i + 1;
    if (excluded(e)) {
      std::memmove(tail - 1, tail, size_t(last - i - 1) * sizeof(MoveListEntry));
      begin[--last] = 0;
    } else if (begin[last - 1] > e) {
      // Smaller than the whole tail: it goes last.
      std::memmove(tail - 1, tail, size_t(last - i - 1) * sizeof(MoveListEntry));
      begin[last - 1] = e;
    } else {
      // The tail's last entry is not greater than e, so the walk stops inside the list.
      MoveListEntry* p = tail;
      for (; *p > e; ++p) p[-1] = *p;
      p[-1] = e;
    }
  }
}

// A stored move (hash or killer) can be played here: the piece on its from-square belongs to the
// side to move, the kind fits that piece, and the piece can reach the to-square. Make trusts the
// kind, so a kind that does not fit (a castling knight, an en-passant bishop) is refused here.
template <Side Us> bool MoveIsPlausible(Position* pos, Move move) {
  constexpr Side Them = Opponent(Us);
  constexpr int Up = Forward(Us);
  const Square from = MoveFrom(move);
  const Square to = MoveTo(move);
  int kind = MoveKindOf(move);
  if (kind == 2) kind = KindOrdinary;  // never produced; make treats it as ordinary
  const uint8_t* board = pos->Board;
  const int piece = board[from];
  const int victim = board[to];
  PlyState* ply = pos->Current;

  if (KindOf(piece) == NoPiece || IsBlackPiece(piece) != (Us == Black)) return false;
  // This also refuses from == to.
  if (victim != Empty && (IsBlackPiece(victim) == (Us == Black) || KindOf(victim) == King)) return false;

  switch (KindOf(piece)) {
    case Pawn: {
      const bool lastRank = RankOf(to) == RelativeRank(Us, 7);
      const bool promotion = kind >= KindPromoteKnight;
      if (lastRank != promotion || kind == KindCastling) return false;
      const bool diagonal = (PawnAttacks<Us>()[from] >> to) & 1;
      if (kind == KindEnPassant)
        return diagonal && ply->EpSquare != 0 && to == ply->EpSquare && victim == Empty &&
               board[to - Up] == PieceOf(Them, Pawn);
      if (diagonal) return victim != Empty;
      if (to == from + Up) return victim == Empty;
      if (to == from + 2 * Up)
        return RankOf(from) == RelativeRank(Us, 1) && board[from + Up] == Empty && victim == Empty;
      return false;
    }
    case Knight:
      return kind == KindOrdinary && ((KnightAttacks[from] >> to) & 1);
    case LightBishop:
    case DarkBishop:
      return kind == KindOrdinary && ((BishopAttacksOf(pos, from) >> to) & 1);
    case Rook:
      return kind == KindOrdinary && ((RookAttacksOf(pos, from) >> to) & 1);
    case Queen:
      return kind == KindOrdinary && ((QueenAttacksOf(pos, from) >> to) & 1);
    case King: {
      const Bitboard enemyAttacks = Attacks<Them>(ply);
      if (kind == KindCastling) {
        constexpr Square Home = RelativeSquare(Us, E1);
        constexpr uint8_t ShortRight = Us == White ? WhiteKingSide : BlackKingSide;
        constexpr uint8_t LongRight = Us == White ? WhiteQueenSide : BlackQueenSide;
        constexpr int OwnRook = PieceOf(Us, Rook);
        // Castling out of check is refused too: stored moves are also tried in check.
        if (from != Home || (enemyAttacks >> Home) & 1) return false;
        if (to == RelativeSquare(Us, G1)) {
          constexpr Bitboard Path = Bit(RelativeSquare(Us, F1)) | Bit(RelativeSquare(Us, G1));
          return (ply->Castling & ShortRight) && board[RelativeSquare(Us, H1)] == OwnRook &&
                 !(pos->Occupied & Path) && !(enemyAttacks & Path);
        }
        if (to == RelativeSquare(Us, C1)) {
          constexpr Bitboard Path = Bit(RelativeSquare(Us, D1)) | Bit(RelativeSquare(Us, C1));
          constexpr Bitboard Clear = Path | Bit(RelativeSquare(Us, B1));
          return (ply->Castling & LongRight) && board[RelativeSquare(Us, A1)] == OwnRook &&
                 !(pos->Occupied & Clear) && !(enemyAttacks & Path);
        }
        return false;
      }
      return kind == KindOrdinary && ((KingAttacks[from] >> to) & 1) && !((enemyAttacks >> to) & 1);
    }
    default:
      return false;
  }
}

template MoveListEntry NextMove<White>(Position*, MovePicker*);
template MoveListEntry NextMove<Black>(Position*, MovePicker*);
template bool MoveIsPlausible<White>(Position*, Move);
template bool MoveIsPlausible<Black>(Position*, Move);
