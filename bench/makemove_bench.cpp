// Cost of one make + undo pair over a mix of moves of a busy middlegame position:
// quiet moves, captures, both castlings, a double step that sets an en-passant square.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"

namespace {

// Only the piece placement of a FEN; Fixture sets the side to move, the castling rights and the
// keys itself.
const char Placement[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R";

// Each move is played from the same placement. a2a4 lands beside the black pawn on b4, so make
// sets the en-passant square to (8 + 24) >> 1 = 16, a3.
const char* const WhiteMoves[] = {"e1g1", "e1c1", "e5d7", "e5f7", "e5g6", "d5e6", "f3f6",
                                  "f3h3", "g2h3", "e2a6", "a2a4", "a2a3", "g2g4", "d5d6",
                                  "c3b5", "c3a4", "d2h6", "e1d1", "a1b1", "h1f1"};
const char* const BlackMoves[] = {"e8g8", "e8c8", "e7d6", "e7c5", "b4c3", "h3g2", "a6e2",
                                  "e6d5", "f6e4", "f6d5", "b6d5", "c7c5", "g7h6", "a8b8",
                                  "h8h4", "e8d8", "b4b3", "g6g5", "a6b5", "b6c4"};

// Builds the position by hand from the board tables. The ply pointers point into the stack vector,
// so it must not be resized while the position is in use.
struct Fixture {
  std::unique_ptr<Position> pos{new Position()};
  std::vector<PlyState> stack = std::vector<PlyState>(PlyStackSize);

  explicit Fixture(bool whiteToMove) {
    static bool initialised = false;
    if (!initialised) {
      InitBoardTables();
      InitPieceSquare();
      initialised = true;
    }
    pos->PlyStack = pos->Current = stack.data();
    int file = 0, rank = 7;
    for (const char* c = Placement; *c; ++c) {
      if (*c == '/') {
        --rank;
        file = 0;
      } else if (*c >= '1' && *c <= '8') {
        file += *c - '0';
      } else {
        const int kinds[] = {Pawn, Knight, King, LightBishop, Rook, Queen};
        const bool black = *c >= 'a';
        const int kind = kinds[std::string("PNKBRQ").find(char(black ? *c - 32 : *c))];
        const Square s = MakeSquare(file++, rank);
        // The colour adds 8 and a bishop on a dark square adds 1: the black bishop on g7 becomes 4
        // + 8 + 1 = 13.
        pos->Board[s] = uint8_t(kind + (black ? 8 : 0) + (kind == LightBishop && IsDarkSquare(s)));
      }
    }
    for (Square s = 0; s < 64; ++s) {
      const int c = pos->Board[s];
      if (!c) continue;
      pos->PieceBoards[c] |= Bit(s);
      // c & 8 is 0 for White and 8 for Black, the slots that hold all pieces of one side.
      pos->PieceBoards[c & 8] |= Bit(s);
      SetOccupied(pos.get(), s);
      if (c == WhiteKing) pos->WhiteKingSquare = uint8_t(s);
      if (c == BlackKing) pos->BlackKingSquare = uint8_t(s);
    }
    pos->WhiteToMove = whiteToMove;
    pos->Current->Castling = 15;
    // The sums read the side to move and the castling rights, so both must be set first. Make then
    // updates these four fields incrementally.
    const PositionSums sums = ComputePositionSums(pos.get());
    pos->Current->Key = sums.Key;
    pos->Current->PawnKey = sums.PawnKey;
    pos->Current->MaterialCode = sums.MaterialCode;
    pos->Current->PstScore = sums.PstScore;
  }

  // Reads the moving piece from the board, so it must run before moves are made. A king going two
  // files, such as e1g1 (4 to 6), becomes castling; everything else is coded as ordinary, so the
  // lists cannot hold promotions or en-passant captures.
  Move Parse(const char* text) const {
    const Square from = (text[0] - 'a') + 8 * (text[1] - '1');
    const Square to = (text[2] - 'a') + 8 * (text[3] - '1');
    const bool castling = KindOf(pos->Board[from]) == King && (from - to == 2 || to - from == 2);
    return MakeMoveCode(from, to, castling ? KindCastling : KindOrdinary);
  }
};

template <Side Us> void MakeUndoPair(benchmark::State& state) {
  Fixture f(Us == White);
  std::vector<Move> moves;
  if constexpr (Us == White) {
    for (const char* text : WhiteMoves) moves.push_back(f.Parse(text));
  } else {
    for (const char* text : BlackMoves) moves.push_back(f.Parse(text));
  }
  Position* pos = f.pos.get();
  size_t i = 0;
  for (auto _ : state) {
    const Move m = moves[i];
    i = i + 1 == moves.size() ? 0 : i + 1;
    // ThreadIndex is 0 here, so White's run also pays for the time-check counter and, at the
    // default mask, for its hook on every 4096th make. Black's run does neither.
    MakeMove<Us>(pos, m);
    benchmark::DoNotOptimize(pos->Current->Key);
    UndoMove<Us>(pos, m);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// No en-passant square is set in this position, so the branch that clears one is not part of the
// measured cost.
void NullMovePair(benchmark::State& state) {
  Fixture f(true);
  Position* pos = f.pos.get();
  for (auto _ : state) {
    MakeNullMove(pos);
    benchmark::DoNotOptimize(pos->Current->Key);
    UndoNullMove(pos);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(MakeUndoPair<White>)->Name("MakeUndoPairWhite");
BENCHMARK(MakeUndoPair<Black>)->Name("MakeUndoPairBlack");
BENCHMARK(NullMovePair);

}  // namespace


