// Pawn-structure evaluation and the shared pawn hash table.
#include "eval/pawns.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "board/tables.h"
#include "eval/evalterms.h"
#include "platform/platform.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Masks and weights. All of them are compile-time constants.

constexpr int Abs(int x) { return x < 0 ? -x : x; }

struct StructureMaskTables {
  Bitboard Adjacent[8];          // the neighbouring files
  Bitboard LeftOf[8];            // every file towards a
  Bitboard RightOf[8];           // every file towards h
  Bitboard RankWindow[8];        // ranks r - 2 .. r + 2
  Bitboard AtOrAhead[2][8];      // [side][rank]: that rank and every rank in front of it
  Bitboard AtOrBehind[2][8];     // [side][rank]: that rank and every rank behind it
  Bitboard CentreDiagonal[2][64];  // forward diagonal from a king square towards the centre files
};

constexpr StructureMaskTables BuildStructureMasks() {
  StructureMaskTables m{};
  for (int f = 0; f < 8; ++f) {
    if (f > 0) m.Adjacent[f] |= FileBits(f - 1);
    if (f < 7) m.Adjacent[f] |= FileBits(f + 1);
    for (int g = 0; g < f; ++g) m.LeftOf[f] |= FileBits(g);
    for (int g = f + 1; g < 8; ++g) m.RightOf[f] |= FileBits(g);
  }
  for (int r = 0; r < 8; ++r) {
    for (int q = 0; q < 8; ++q) {
      if (Abs(q - r) <= 2) m.RankWindow[r] |= RankBits(q);
      if (q >= r) m.AtOrAhead[White][r] |= RankBits(q), m.AtOrBehind[Black][r] |= RankBits(q);
      if (q <= r) m.AtOrBehind[White][r] |= RankBits(q), m.AtOrAhead[Black][r] |= RankBits(q);
    }
  }
  for (int s = 0; s < 64; ++s) {
    const int f = FileOf(s), r = RankOf(s);
    const int df = f <= 3 ? 1 : -1;
    for (int side = 0; side < 2; ++side) {
      const int dr = side == White ? 1 : -1;
      for (int g = f + df, q = r + dr; g >= 0 && g < 8 && q >= 0 && q < 8; g += df, q += dr)
        m.CentreDiagonal[side][s] |= Bitboard{1} << MakeSquare(g, q);
    }
  }
  return m;
}
constexpr StructureMaskTables StructureMasks = BuildStructureMasks();

// Rank-indexed terms, by rank counted from the pawn's own side.
constexpr int32_t PassedBase[8] = {0, 0, 0, Pack(10, 10), Pack(20, 25), Pack(40, 50), Pack(60, 75), 0};
constexpr int32_t PassedOutside[8] = {0, 0, 0, 0, Pack(2, 5), Pack(5, 10), Pack(10, 20), 0};
constexpr int32_t PassedProtected[8] = {0, 0, 0, 0, Pack(5, 10), Pack(10, 15), Pack(15, 25), 0};
constexpr int32_t PassedConnected[8] = {0, 0, 0, 0, Pack(5, 10), Pack(10, 15), Pack(20, 30), 0};
constexpr int32_t HalfOpenBonus[8] = {0, 0, 0, Pack(5, 5), Pack(10, 12), Pack(20, 25), 0, 0};
constexpr int KingDistanceOwn[8] = {0, 0, 0, 1, 2, 3, 5, 0};    // endgame only
constexpr int KingDistanceEnemy[8] = {0, 0, 0, 2, 4, 6, 10, 0};  // endgame only

// Weight of a pawn for the bishop-colour terms; the same for both colours.
constexpr uint8_t ColourWeight[64] = {
    0, 0, 0, 0, 0, 0, 0, 0,
    1, 1, 2, 2, 2, 2, 1, 1,
    1, 2, 3, 3, 3, 3, 2, 1,
    1, 2, 3, 5, 5, 3, 2, 1,
    1, 2, 3, 5, 5, 3, 2, 1,
    1, 2, 3, 3, 3, 3, 2, 1,
    1, 1, 2, 2, 2, 2, 1, 1,
    0, 0, 0, 0, 0, 0, 0, 0,
};

// Structure terms of a pawn, by whether it is open (no pawn in front of it on its file).
constexpr int32_t SplitPair = Pack(-1, -2);  // an own pawn two files towards a, none level or ahead between
constexpr int32_t DoubledOpen = Pack(-4, -8);
constexpr int32_t DoubledIsolatedOpen = Pack(-10, -18);
constexpr int32_t IsolatedOpen = Pack(-15, -20);
constexpr int32_t BackwardOpen = Pack(-10, -15);
constexpr int32_t DoubledClosed = Pack(-2, -4);
constexpr int32_t DoubledIsolatedClosed = Pack(-4, -8);
constexpr int32_t IsolatedClosed = Pack(-5, -8);
constexpr int32_t BackwardClosed = Pack(-5, -5);
constexpr int32_t PawnIsland = 3;        // endgame, each run of adjacent files holding own pawns
constexpr int32_t LoosePawnAtKing = 5;   // endgame, an enemy pawn beside the king no enemy pawn defends
constexpr int32_t CastlingRightBonus = Pack(5, 0);  // each one still held
constexpr int CastlingShelter = 5;       // added to the shelter of a castling square not yet reached
constexpr int NoLuftShelter = 10;        // the shelter instead when all three pawns are unmoved

// How much of an advantage survives with few pawn files: indexed by a count of files.
constexpr uint8_t DampingStep[9] = {6, 5, 4, 3, 2, 1, 0, 0, 0};

// King shelter: per king file, the three files of its neighbourhood (edge side first) with
// their shelter and storm values, indexed by rank counted from the king's side.
struct ShelterRecord {
  uint8_t Files[3];
  uint8_t Shelter[3][8];
  uint8_t Storm[3][8];
  uint8_t Diagonal[8];
  int HomeSum;  // shelter with all three pawns unmoved
  int NoLuft;   // what that costs instead: the king has no escape square
};

constexpr uint8_t ShelterValues[3][8] = {
    {30, 0, 5, 15, 20, 25, 25, 25},
    {55, 0, 15, 40, 50, 55, 55, 55},
    {30, 0, 10, 20, 25, 30, 30, 30},
};
constexpr uint8_t StormValues[3][8] = {
    {5, 0, 35, 15, 5, 0, 0, 0},
    {10, 0, 50, 20, 10, 0, 0, 0},
    {10, 0, 50, 20, 10, 0, 0, 0},
};
constexpr uint8_t DiagonalValues[4][8] = {
    {10, 0, 2, 4, 6, 8, 10, 10},  // a and h
    {8, 0, 2, 4, 6, 7, 8, 8},     // b and g
    {6, 0, 2, 3, 4, 5, 6, 6},     // c and f
    {4, 0, 1, 2, 3, 4, 4, 4},     // d and e
};
constexpr uint8_t ShelterFiles[8][3] = {
    {0, 1, 2}, {0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {5, 4, 3}, {6, 5, 4}, {7, 6, 5}, {7, 6, 5},
};

constexpr std::array<ShelterRecord, 8> BuildShelterTable() {
  std::array<ShelterRecord, 8> table{};
  for (int f = 0; f < 8; ++f) {
    ShelterRecord& rec = table[f];
    rec.HomeSum = 0;
    for (int i = 0; i < 3; ++i) {
      rec.Files[i] = ShelterFiles[f][i];
      for (int j = 0; j < 8; ++j) {
        rec.Shelter[i][j] = ShelterValues[i][j];
        rec.Storm[i][j] = StormValues[i][j];
      }
      rec.HomeSum += ShelterValues[i][1];
    }
    for (int j = 0; j < 8; ++j) rec.Diagonal[j] = DiagonalValues[f <= 3 ? f : 7 - f][j];
    rec.NoLuft = NoLuftShelter;
  }
  return table;
}
constexpr std::array<ShelterRecord, 8> ShelterTable = BuildShelterTable();

// ---------------------------------------------------------------------------------------------
// Side helpers.

// Files (bit f = file f) holding at least one of the given squares.
inline unsigned FilesOf(Bitboard b) {
  b |= b >> 32;
  b |= b >> 16;
  b |= b >> 8;
  return unsigned(b & 0xff);
}

// Maximal runs of adjacent files in a file set.
inline int Islands(unsigned files) { return std::popcount(files & ~(files << 1)); }

// Rank index, counted from side S, of the square of b nearest S's first rank; 0 when b is empty.
template <Side S> inline int NearestRankIndex(Bitboard b) {
  if (!b) return 0;
  if constexpr (S == White) return RankOf(std::countr_zero(b));
  else return 7 - RankOf(63 - std::countl_zero(b));
}

// King-to-pawn measure: files weigh 6, ranks 6 when the king is behind or level with the pawn
// in the direction of the pawn's travel, 3 when it is in front (it need not walk back).
template <Side PawnSide> constexpr int KingPawnDistance(Square pawn, Square king) {
  const bool behind = PawnSide == White ? king <= pawn : pawn <= king;
  const int m = behind ? 6 : 3;
  return std::max(6 * Abs(FileOf(pawn) - FileOf(king)), m * Abs(RankOf(pawn) - RankOf(king)));
}

// True when the square the pawn on s must reach to stand beside a neighbour is attacked by an
// enemy pawn.
template <Side Us> inline bool StopSquareAttacked(Square s, Bitboard own, Bitboard enemy) {
  constexpr int Up = Forward(Us);
  const Bitboard* diagonalAhead = PawnAttacks<Us>();
  auto onBoard = [](int t) { return t >= 0 && t < 64; };
  int t;
  if (diagonalAhead[s] & own) t = s + Up;
  else if (onBoard(s + Up) && (diagonalAhead[s + Up] & own)) t = s + 2 * Up;
  else t = s + 3 * Up;
  // An enemy pawn attacks t exactly from the squares an own pawn on t would attack.
  return onBoard(t) && (diagonalAhead[t] & enemy);
}

template <Side S> inline uint8_t& LightPawnsRef(PawnEntry* e) {
  if constexpr (S == White) return e->WhiteLightPawns; else return e->BlackLightPawns;
}
template <Side S> inline uint8_t& DarkPawnsRef(PawnEntry* e) {
  if constexpr (S == White) return e->WhiteDarkPawns; else return e->BlackDarkPawns;
}
template <Side S> inline uint8_t& PassedFilesRef(PawnEntry* e) {
  if constexpr (S == White) return e->WhitePassedFiles; else return e->BlackPassedFiles;
}

// Per-pawn terms of side Us (structure, passed and candidate pawns), good for Us when positive.
// Fills Us's square-colour counts and passed files.
template <Side Us> int32_t ScorePawnsOf(const Position* pos, PawnEntry* e) {
  constexpr Side Them = Opponent(Us);
  constexpr int Up = Forward(Us);
  const Bitboard own = Pieces<Us>(pos, Pawn);
  const Bitboard enemy = Pieces<Them>(pos, Pawn);
  const Bitboard all = own | enemy;
  const Square ownKing = KingSquare<Us>(pos);
  const Square enemyKing = KingSquare<Them>(pos);
  const Bitboard* diagonalAhead = PawnAttacks<Us>();
  const Bitboard* diagonalBehind = PawnAttacks<Them>();

  int32_t score = 0;
  unsigned light = 0, dark = 0, passedFiles = 0;
  Bitboard passedSoFar = 0;

  for (Bitboard b = own; b;) {
    const Square s = PopLowest(&b);
    const int f = FileOf(s), rank = RankOf(s), r = RelativeRank(Us, rank);
    const Bitboard fileBits = FileBits(f);

    // A pawn blocked by an enemy pawn stays on its colour: it counts twice.
    const Bitboard stepAhead = Up > 0 ? Bit(s) << 8 : Bit(s) >> 8;
    const unsigned weight = ColourWeight[s] * ((enemy & stepAhead) ? 2u : 1u);
    if (IsDarkSquare(s)) dark += weight; else light += weight;

    if (f >= 2 && (own & Bit(s - 2)) && !(own & FileBits(f - 1) & StructureMasks.AtOrAhead[Us][rank]))
      score += SplitPair;

    const bool open = !(all & evalterms::Masks.FrontFile[Us][s]);
    const bool isolated = !(own & StructureMasks.Adjacent[f]);
    const bool doubled = (own & fileBits & ~Bit(s)) != 0;
    // With no neighbour level or behind, the pawn can only be backward.
    const bool mayBeBackward = !isolated && !(own & StructureMasks.Adjacent[f] & StructureMasks.AtOrBehind[Us][rank]);

    if (!open) {
      if (doubled) score += isolated ? DoubledIsolatedClosed : DoubledClosed;
      if (isolated) score += IsolatedClosed;
      else if (mayBeBackward && StopSquareAttacked<Us>(s, own, enemy)) score += BackwardClosed;
      continue;
    }

    if (doubled) score += isolated ? DoubledIsolatedOpen : DoubledOpen;
    if (isolated) score += IsolatedOpen;
    else if (mayBeBackward && StopSquareAttacked<Us>(s, own, enemy)) score += BackwardOpen;

    // Passed, or a candidate whose only stoppers stand diagonally in front and are outnumbered
    // by its defenders.
    const Bitboard stoppers = PassedSpan<Us>()[s] & enemy;
    const Bitboard defenders = diagonalBehind[s] & own;
    const bool passed = !stoppers || (!(stoppers & ~diagonalAhead[s]) &&
                                      PopCount(stoppers) <= PopCount(defenders));
    if (!passed) {
      score += HalfOpenBonus[r];
      continue;
    }

    int32_t bonus = PassedBase[r];
    if (defenders) bonus += PassedProtected[r];
    if (!(enemy & StructureMasks.LeftOf[f]) || !(enemy & StructureMasks.RightOf[f])) bonus += PassedOutside[r];
    Bitboard partners = passedSoFar & StructureMasks.Adjacent[f] & StructureMasks.RankWindow[rank];
    for (int n = 0; n < 2 && partners; ++n) {
      const Square q = PopLowest(&partners);
      bonus += PassedConnected[RelativeRank(Us, RankOf(q))] + PassedConnected[r];
    }
    score += bonus;
    passedFiles |= 1u << f;
    passedSoFar |= Bit(s);
    if (r >= 3) {
      const Square ahead = s + Up;
      score += KingDistanceEnemy[r] * KingPawnDistance<Us>(ahead, enemyKing) -
               KingDistanceOwn[r] * KingPawnDistance<Us>(ahead, ownKing);
    }
  }

  LightPawnsRef<Us>(e) = uint8_t(light);
  DarkPawnsRef<Us>(e) = uint8_t(dark);
  PassedFilesRef<Us>(e) = uint8_t(passedFiles);
  return score;
}

// An enemy pawn next to Us's king that no enemy pawn defends (the king can take it).
template <Side Us> inline bool LooseEnemyPawnAtKing(const Position* pos) {
  constexpr Side Them = Opponent(Us);
  const Bitboard enemy = Pieces<Them>(pos, Pawn);
  return (enemy & ~PawnAttackSet<Them>(enemy) & KingAttacks[KingSquare<Us>(pos)]) != 0;
}

// Shelter of Us's king where it stands, or on a castling square it may still reach.
template <Side Us> int ShelterWithCastling(const Position* pos) {
  constexpr uint8_t ShortRight = Us == White ? WhiteKingSide : BlackKingSide;
  constexpr uint8_t LongRight = Us == White ? WhiteQueenSide : BlackQueenSide;
  const uint8_t rights = pos->Current->Castling;
  int best = KingShelter<Us>(pos, KingSquare<Us>(pos));
  if (rights & ShortRight)
    best = std::min(best, KingShelter<Us>(pos, RelativeSquare(Us, G1)) + CastlingShelter);
  if (rights & LongRight)
    best = std::min(best, KingShelter<Us>(pos, RelativeSquare(Us, C1)) + CastlingShelter);
  return best;
}

template <Side Us> inline int CastlingRightsHeld(uint8_t rights) {
  constexpr uint8_t Mine = Us == White ? (WhiteKingSide | WhiteQueenSide) : (BlackKingSide | BlackQueenSide);
  return std::popcount(unsigned(rights & Mine));
}

// ---------------------------------------------------------------------------------------------
// The table: entries of four 64-bit words, each read and written as one relaxed atomic unit.
// Whole 64-bit units matter: the lock is an XOR of 64-bit words, and with 32-bit units a copy
// taking every low half from one store and every high half from another would still pass the
// check whenever the two keys share their low 32 bits, as keys of one slot often do.

constexpr int WordsPerEntry = sizeof(PawnEntry) / sizeof(uint64_t);
constexpr uint64_t EntriesPerMegabyte = (uint64_t{1} << 20) / sizeof(PawnEntry);
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free);

// One entry that keeps the table usable even when no memory at all can be had.
alignas(64) uint64_t FallbackTable[WordsPerEntry];

uint64_t* TableWords = FallbackTable;
uint64_t TableEntries = 1;
void* TableBlock = nullptr;  // the large block holding the table, if any

inline uint64_t* SlotOf(uint64_t key) {
  return TableWords + uint64_t(uint32_t(key) & uint32_t(TableEntries - 1)) * WordsPerEntry;
}

// PawnKey XOR words 1..3 of an entry.
inline uint64_t LockFor(uint64_t key, const PawnEntry* e) {
  uint64_t q[4];
  std::memcpy(q, e, sizeof q);
  return key ^ q[1] ^ q[2] ^ q[3];
}

void ReleaseTable() {
  FreeLarge(TableBlock, TableEntries * sizeof(PawnEntry));
  TableBlock = nullptr;
  TableWords = FallbackTable;
  TableEntries = 1;
  std::memset(FallbackTable, 0, sizeof FallbackTable);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

int ResizePawnHash(int64_t megabytes) {
  megabytes = std::clamp<int64_t>(megabytes, MinPawnHashMb, MaxPawnHashMb);
  uint64_t entries = std::bit_floor(uint64_t(megabytes)) * EntriesPerMegabyte;

  // The old contents are lost anyway; freeing first leaves the most room for the new table.
  ReleaseTable();
  for (; entries > 1; entries >>= 1) {
    // Resident and zero before any search: no page is faulted in by the evaluation.
    void* block = AllocateResident(entries * sizeof(PawnEntry));
    if (!block) continue;  // take the largest power of two that can be had
    TableBlock = block;
    TableWords = static_cast<uint64_t*>(block);
    TableEntries = entries;
    break;
  }
  return int(TableEntries * sizeof(PawnEntry) >> 20);
}

uint64_t PawnHashEntries() { return TableEntries; }
const PawnEntry* PawnHashSlots() { return reinterpret_cast<const PawnEntry*>(TableWords); }

void ClearPawnHash() { ZeroFill(TableWords, TableEntries * sizeof(PawnEntry)); }

// Every pawn-structure table is a compile-time constant; nothing is left to build.
void InitPawnTables() {}

bool ProbePawnHash(const Position* pos, PawnEntry* copy) {
  const uint64_t key = pos->Current->PawnKey;
  uint64_t* slot = SlotOf(key);
  uint64_t words[WordsPerEntry];
  for (int i = 0; i < WordsPerEntry; ++i)
    words[i] = std::atomic_ref<uint64_t>(slot[i]).load(std::memory_order_relaxed);
  std::memcpy(copy, words, sizeof words);
  // A torn copy mixes two stores and fails this check.
  return copy->Lock == LockFor(key, copy);
}

void EvaluatePawns(const Position* pos, PawnEntry* copy) {
  const PlyState* ply = pos->Current;
  const uint64_t key = ply->PawnKey;
  const Bitboard white = pos->PieceBoards[WhitePawn];
  const Bitboard black = pos->PieceBoards[BlackPawn];
  const Square whiteKing = pos->WhiteKingSquare;
  const Square blackKing = pos->BlackKingSquare;

  // Bytes 12..25 are accumulated into; the reserved byte is not ours to change.
  copy->WhiteShelter = copy->BlackShelter = 0;
  copy->WhiteLightPawns = copy->WhiteDarkPawns = copy->BlackLightPawns = copy->BlackDarkPawns = 0;
  copy->WhitePassedFiles = copy->BlackPassedFiles = 0;

  const unsigned whiteFiles = FilesOf(white);
  const unsigned blackFiles = FilesOf(black);

  int32_t score = PawnIsland * Islands(blackFiles) - PawnIsland * Islands(whiteFiles);

  // The king nearer to the pawns (its own or the enemy's) is the better placed one.
  if (white | black) {
    int nearestWhite = 30000, nearestBlack = 30000;
    for (Bitboard b = white; b;) {
      const Square s = PopLowest(&b);
      nearestWhite = std::min(nearestWhite, KingPawnDistance<White>(s, whiteKing));
      nearestBlack = std::min(nearestBlack, KingPawnDistance<White>(s, blackKing));
    }
    for (Bitboard b = black; b;) {
      const Square s = PopLowest(&b);
      nearestWhite = std::min(nearestWhite, KingPawnDistance<Black>(s, whiteKing));
      nearestBlack = std::min(nearestBlack, KingPawnDistance<Black>(s, blackKing));
    }
    score += nearestBlack - nearestWhite;
  }

  score += ScorePawnsOf<White>(pos, copy);
  score -= ScorePawnsOf<Black>(pos, copy);

  copy->WhiteFiles = uint8_t(std::popcount(whiteFiles));
  copy->BlackFiles = uint8_t(std::popcount(blackFiles));
  copy->OpenFiles = uint8_t(8 - std::popcount(whiteFiles | blackFiles));
  copy->WhiteDamping = uint8_t(DampingStep[std::popcount(whiteFiles & ~blackFiles)] *
                               DampingStep[copy->WhiteFiles]);
  copy->BlackDamping = uint8_t(DampingStep[std::popcount(blackFiles & ~whiteFiles)] *
                               DampingStep[copy->BlackFiles]);

  if (LooseEnemyPawnAtKing<White>(pos)) score += LoosePawnAtKing;
  if (LooseEnemyPawnAtKing<Black>(pos)) score -= LoosePawnAtKing;

  score += CastlingRightBonus *
           (CastlingRightsHeld<White>(ply->Castling) - CastlingRightsHeld<Black>(ply->Castling));

  copy->WhiteShelter = ShelterWithCastling<White>(pos) * 65536;
  copy->BlackShelter = ShelterWithCastling<Black>(pos) * 65536;
  copy->PawnScore = score;

  copy->Lock = LockFor(key, copy);
  uint64_t words[WordsPerEntry];
  std::memcpy(words, copy, sizeof words);
  uint64_t* slot = SlotOf(key);
  for (int i = 0; i < WordsPerEntry; ++i)
    std::atomic_ref<uint64_t>(slot[i]).store(words[i], std::memory_order_relaxed);
  copy->Lock = key;
}

template <Side Us> int KingShelter(const Position* pos, Square king) {
  constexpr Side Them = Opponent(Us);
  const ShelterRecord& rec = ShelterTable[FileOf(king)];
  // Only pawns level with the king or in front of it shelter it.
  const Bitboard own = Pieces<Us>(pos, Pawn) & StructureMasks.AtOrAhead[Us][RankOf(king)];
  const Bitboard enemy = Pieces<Them>(pos, Pawn);

  int ownIndex[3], enemyIndex[3];
  int penalty = 0;
  for (int i = 0; i < 3; ++i) {
    const Bitboard file = FileBits(rec.Files[i]);
    ownIndex[i] = NearestRankIndex<Us>(own & file);
    enemyIndex[i] = NearestRankIndex<Us>(enemy & file);
    penalty += rec.Shelter[i][ownIndex[i]];
  }
  if (penalty == rec.HomeSum) penalty = rec.NoLuft;
  penalty += rec.Diagonal[NearestRankIndex<Us>(own & StructureMasks.CentreDiagonal[Us][king])];
  for (int i = 0; i < 3; ++i) {
    int storm = rec.Storm[i][enemyIndex[i]];
    // An enemy pawn already rammed against the shelter pawn threatens less.
    if (enemyIndex[i] == ownIndex[i] + 1) storm >>= 1;
    penalty += storm;
  }
  return penalty;
}

template int KingShelter<White>(const Position* pos, Square king);
template int KingShelter<Black>(const Position* pos, Square king);
