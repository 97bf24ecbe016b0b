// Basic vocabulary: squares, bitboards, piece codes, moves and the side helpers
// through which every White/Black twin is written once as a template.
#pragma once

#include <bit>
#include <cstdint>

using Square = int;          // 0..63, a1 = 0, h8 = 63
using Bitboard = uint64_t;   // bit n = square n
using HashKey = uint64_t;
using Move = uint16_t;       // to 0-5, from 6-11, kind 12-14, CheckFlag 15 (lists only)
using MoveListEntry = uint32_t;  // (SortKey << 16) | move

enum Side : int { White = 0, Black = 1 };

constexpr Side Opponent(Side s) { return s == White ? Black : White; }

// Piece kinds; a colour's code is the kind plus ColourOffset.
enum PieceKind : int {
  NoPiece = 0,
  Pawn = 1,
  Knight = 2,
  King = 3,
  LightBishop = 4,  // bishop on a light square
  DarkBishop = 5,   // bishop on a dark square
  Rook = 6,
  Queen = 7,
};

// Full piece codes. Index 0 / 8 of PieceBoards hold all White / all Black pieces.
enum PieceCode : uint8_t {
  Empty = 0,
  WhitePawn = 1, WhiteKnight = 2, WhiteKing = 3, WhiteLightBishop = 4,
  WhiteDarkBishop = 5, WhiteRook = 6, WhiteQueen = 7,
  BlackPawn = 9, BlackKnight = 10, BlackKing = 11, BlackLightBishop = 12,
  BlackDarkBishop = 13, BlackRook = 14, BlackQueen = 15,
};

constexpr int WhiteAll = 0;  // PieceBoards index of all White pieces
constexpr int BlackAll = 8;  // PieceBoards index of all Black pieces

constexpr int ColourOffset(Side s) { return s == White ? 0 : 8; }
constexpr int PieceOf(Side s, int kind) { return kind + ColourOffset(s); }
constexpr int AllOf(Side s) { return ColourOffset(s); }
constexpr bool IsBlackPiece(int code) { return code >= 8; }
constexpr int KindOf(int code) { return code & 7; }

// Board geometry, mirrored for Black.
constexpr int FileOf(Square s) { return s & 7; }
constexpr int RankOf(Square s) { return s >> 3; }
constexpr Square MakeSquare(int file, int rank) { return rank * 8 + file; }
constexpr int Forward(Side s) { return s == White ? 8 : -8; }
constexpr int RelativeRank(Side s, int rank) { return s == White ? rank : 7 - rank; }
constexpr Square RelativeSquare(Side s, Square sq) { return s == White ? sq : sq ^ 56; }

constexpr Bitboard DarkSquares = 0xaa55aa55aa55aa55ULL;
constexpr Bitboard FileABits = 0x0101010101010101ULL;
constexpr Bitboard FileBits(int file) { return FileABits << file; }
constexpr Bitboard RankBits(int rank) { return Bitboard{0xff} << (8 * rank); }
// King steps between two squares.
constexpr int Distance(Square a, Square b) {
  const int df = FileOf(a) > FileOf(b) ? FileOf(a) - FileOf(b) : FileOf(b) - FileOf(a);
  const int dr = RankOf(a) > RankOf(b) ? RankOf(a) - RankOf(b) : RankOf(b) - RankOf(a);
  return df > dr ? df : dr;
}
// Squares attacked by a set of pawns of side S.
template <Side S> constexpr Bitboard PawnAttackSet(Bitboard pawns) {
  if constexpr (S == White) return ((pawns & ~FileBits(0)) << 7) | ((pawns & ~FileBits(7)) << 9);
  else return ((pawns & ~FileBits(7)) >> 7) | ((pawns & ~FileBits(0)) >> 9);
}
constexpr bool IsDarkSquare(Square s) { return (DarkSquares >> s) & 1; }

// Squares by name, for tables and tests.
enum SquareName : int {
  A1, B1, C1, D1, E1, F1, G1, H1,
  A2, B2, C2, D2, E2, F2, G2, H2,
  A3, B3, C3, D3, E3, F3, G3, H3,
  A4, B4, C4, D4, E4, F4, G4, H4,
  A5, B5, C5, D5, E5, F5, G5, H5,
  A6, B6, C6, D6, E6, F6, G6, H6,
  A7, B7, C7, D7, E7, F7, G7, H7,
  A8, B8, C8, D8, E8, F8, G8, H8,
};

// Castling-right bits.
enum CastlingRight : uint8_t {
  WhiteKingSide = 1,
  WhiteQueenSide = 2,
  BlackKingSide = 4,
  BlackQueenSide = 8,
};

// Move encoding.
enum MoveKind : int {
  KindOrdinary = 0,
  KindCastling = 1,
  KindEnPassant = 3,
  KindPromoteKnight = 4,
  KindPromoteBishop = 5,
  KindPromoteRook = 6,
  KindPromoteQueen = 7,
};

constexpr uint32_t CheckFlag = 0x8000;
constexpr uint32_t MoveMask = 0x7fff;
// Bits 12-14 hold the kind; bits 13-14 are set only for en passant and the promotions.
constexpr uint32_t MoveKindBits = 0x7000;
constexpr uint32_t SpecialKindBits = 0x6000;
constexpr uint32_t UnusedKindBits = 0x2000;  // kind 2: an ordinary move in another form
constexpr uint32_t MoveSquareBits = 0x0FFF;  // from- and to-square

constexpr Square MoveTo(uint32_t m) { return m & 63; }
constexpr Square MoveFrom(uint32_t m) { return (m >> 6) & 63; }
constexpr int MoveKindOf(uint32_t m) { return (m >> 12) & 7; }
constexpr bool IsPromotion(uint32_t m) { return (m & MoveKindBits) >= (KindPromoteKnight << 12); }
constexpr Move MakeMoveCode(Square from, Square to, int kind = KindOrdinary) {
  return Move((kind << 12) | (from << 6) | to);
}

// Bit helpers.
constexpr Bitboard Bit(Square s) { return Bitboard{1} << s; }
inline int PopCount(Bitboard b) { return std::popcount(b); }
inline Square LowestSquare(Bitboard b) { return std::countr_zero(b); }
inline Square PopLowest(Bitboard* b) {
  Square s = std::countr_zero(*b);
  *b &= *b - 1;
  return s;
}

// Packed middlegame/endgame scores: middlegame * 65536 + endgame, endgame half signed.
constexpr int32_t Pack(int mg, int eg) { return int32_t(uint32_t(mg) * 65536u + uint32_t(eg)); }
constexpr int Endgame(int32_t packed) { return int16_t(uint16_t(uint32_t(packed) & 0xffff)); }
constexpr int Middlegame(int32_t packed) { return (packed - Endgame(packed)) / 65536; }

// Score conventions of the search.
constexpr int MateScore = 30000;   // a side mated at height h scores h - MateScore
constexpr int MateBound = 25000;   // beyond it (either sign) a score is a mate score
// Zero-window bounds beyond this are decided before a node starts: no score reaches past them.
constexpr int ZeroWindowLimit = MateScore - 1;
// Scores beyond this are reported as "mate N" (moves to mate), the rest in centipawns.
constexpr int MateReportLimit = MateScore - 1024;
// A window that no score leaves: a report in it carries no bound.
constexpr int FullReportWindow = 32767;
