// FEN records, the words of position text, move text, and rebuilding a position from its board.
#include "board/setup.h"

#include <cstring>

#include "board/makemove.h"
#include "board/tables.h"
#include "board/zobrist.h"
#include "platform/platform.h"


namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char MoveText[6];

}  // namespace

bool IsSquareText(const char* t) { return t[0] >= 'a' && t[0] <= 'h' && t[1] >= '1' && t[1] <= '8'; }

void ReadWord(char* text, Word* word) {
  while (IsBlank(*text)) ++text;
  word->Start = text;
  size_t length = 0;
  while (*text != 0 && !IsBlank(*text)) {
    if (length < WordBufferSize - 1) word->Text[length] = *text;
    ++length;
    ++text;
  }
  word->TooLong = length >= WordBufferSize;
  word->Text[word->TooLong ? WordBufferSize - 1 : length] = 0;
  if (*text != 0) ++text;
  word->Next = text;
}

char* Advance(char* start, size_t offset) {
  while (offset > 0 && *start != 0) {
    ++start;
    --offset;
  }
  return start;
}

namespace {

// A move counter field: absent when the record ends or the move list starts instead.
bool CounterAbsent(const Word& word) {
  return word.Text[0] == 0 || std::strcmp(word.Text, "moves") == 0;
}

// Leading decimal digits of a counter field (0 when none), saturated well inside int.
int CounterValue(const char* text) {
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value < 100000000 ? value * 10 + (*text - '0') : value;
  return value;
}

constexpr const char* CastlingTexts[16] = {
    "-",  "K",  "Q",  "KQ",  "k",  "Kk",  "Qk",  "KQk",
    "q",  "Kq", "Qq", "KQq", "kq", "Kkq", "Qkq", "KQkq",
};

uint8_t PieceCodeOfLetter(char c, Square s) {
  const bool dark = IsDarkSquare(s);
  switch (c) {
    case 'P': return WhitePawn;
    case 'N': return WhiteKnight;
    case 'K': return WhiteKing;
    case 'B': return dark ? WhiteDarkBishop : WhiteLightBishop;
    case 'R': return WhiteRook;
    case 'Q': return WhiteQueen;
    case 'p': return BlackPawn;
    case 'n': return BlackKnight;
    case 'k': return BlackKing;
    case 'b': return dark ? BlackDarkBishop : BlackLightBishop;
    case 'r': return BlackRook;
    case 'q': return BlackQueen;
    default: return Empty;
  }
}

// An en-passant target is kept only when side Us has a pawn that can capture onto it and the
// square really lies behind an enemy pawn that may just have stepped two squares: an absurd
// field would make the en-passant capture remove a piece that is not there.
template <Side Us> bool EpCapturePossible(const Position* pos, Square ep) {
  constexpr Side Them = Opponent(Us);
  const Square victim = ep - Forward(Us);
  if (RankOf(ep) != RelativeRank(Us, 5) || pos->Board[ep] != Empty ||
      pos->Board[victim] != PieceOf(Them, Pawn))
    return false;
  const int ownPawn = PieceOf(Us, Pawn);
  if constexpr (Us == White) {
    return (FileOf(ep) != 0 && pos->Board[ep - 9] == ownPawn) ||
           (FileOf(ep) != 7 && pos->Board[ep - 7] == ownPawn);
  } else {
    return (FileOf(ep) != 0 && pos->Board[ep + 7] == ownPawn) ||
           (FileOf(ep) != 7 && pos->Board[ep + 9] == ownPawn);
  }
}

[[noreturn]] void PositionError(const char* text) { FatalError("errore posizionale: %s\n", text); }

}  // namespace

void ParseFenBoard(uint8_t* board, const char* word) {
  std::memset(board, 0, 64);
  int rank = 7;
  int file = 0;
  for (const char* p = word; *p != 0; ++p) {
    const char c = *p;
    const int code = static_cast<unsigned char>(c);
    if (c == '/') {
      rank -= 1;
      file = 0;
    } else if (file == 8) {
      FatalFenError("FEN %s col: %d tra: %d pez: %d\n", word, 8, rank, code);
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else {
      const Square s = MakeSquare(file, rank);
      const uint8_t piece = PieceCodeOfLetter(c, s);
      if (piece == Empty) FatalFenError("FEN %s col:%d tra:%d pez:%d\n", word, file, rank, code);
      board[s] = piece;
      file += 1;
    }
    if (rank != 0) {
      if (file > 8 || rank < 0) FatalFenError("FEN %s col: %d tra: %d\n", word, file, rank);
    } else if (file >= 8) {
      break;  // rank 1 is complete; the rest of the word is ignored
    }
  }
}

char* ParseFen(Position* pos, char* text) {
  Word word;
  ReadWord(text, &word);
  ParseFenBoard(pos->Board, word.Text);
  // Rank 1 complete yet the word goes on past the buffer: a malformed record like any other.
  if (word.TooLong) FatalFenError("FEN %s col: %d tra: %d\n", word.Text, 8, 0);
  text = word.Next;

  std::memset(static_cast<void*>(pos->PlyStack), 0, SearchPlyRecords * sizeof(PlyState));
  pos->Current = pos->PlyStack;
  PlyState* ply = pos->Current;

  ReadWord(text, &word);
  if (word.Text[0] == 'w' && !word.TooLong) {
    pos->WhiteToMove = 1;
  } else if (word.Text[0] == 'b' && !word.TooLong) {
    pos->WhiteToMove = 0;
  } else {
    FatalFenError("FEN wb %s\n", word.Text);
  }
  text = word.Next;

  ReadWord(text, &word);
  int rights = -1;
  for (int r = 0; r < 16 && !word.TooLong; ++r) {
    if (std::strcmp(word.Text, CastlingTexts[r]) == 0) rights = r;
  }
  if (rights < 0) FatalFenError("FEN oo %s\n", word.Text);
  ply->Castling = uint8_t(rights);
  text = word.Next;

  ReadWord(text, &word);
  ply->EpSquare = 0;
  if (word.TooLong) FatalFenError("FEN ep %s\n", word.Text);
  if (std::strcmp(word.Text, "-") != 0) {
    // Only a real square name: other letters would alias squares of another file.
    if (!IsSquareText(word.Text)) FatalFenError("FEN ep %s\n", word.Text);
    const int index = (word.Text[0] - 'a') + 8 * (word.Text[1] - '1');
    const bool keep = pos->WhiteToMove ? EpCapturePossible<White>(pos, index)
                                       : EpCapturePossible<Black>(pos, index);
    if (index != 0 && keep) ply->EpSquare = uint8_t(index);
  }
  text = word.Next;

  // Both move counters may be missing, as in the four-field records some interfaces send.
  ply->Rule50 = 0;
  ReadWord(text, &word);
  if (!CounterAbsent(word)) {
    if (word.TooLong) FatalFenError("FEN semimosse %s\n", word.Text);
    ply->Rule50 = uint8_t(CounterValue(word.Text));
    text = word.Next;
    ReadWord(text, &word);
    if (!CounterAbsent(word)) {
      if (word.TooLong) FatalFenError("FEN mosse %s\n", word.Text);
      text = word.Next;
    }
  }

  SetupPosition(pos);
  // The key history restarts with the game line, so a long run of commands cannot overrun it.
  pos->KeyCount = 0;
  pos->KeyHistory[0] = ply->Key;
  return text;
}

void SetupPosition(Position* pos) {
  PlyState* ply = pos->Current;
  for (Bitboard& b : pos->PieceBoards) b = 0;
  for (Square s = 0; s < 64; ++s)
    if (pos->Board[s] != Empty) pos->PieceBoards[pos->Board[s]] |= Bit(s);

  Bitboard white = 0, black = 0;
  for (int kind = Pawn; kind <= Queen; ++kind) {
    white |= pos->PieceBoards[PieceOf(White, kind)];
    black |= pos->PieceBoards[PieceOf(Black, kind)];
  }
  pos->PieceBoards[WhiteAll] = white;
  pos->PieceBoards[BlackAll] = black;
  pos->Occupied = white | black;
  pos->OccupiedFileMajor = 0;
  pos->OccupiedAntiDiagonal = 0;
  pos->OccupiedDiagonal = 0;

  auto count = [pos](int code) { return PopCount(pos->PieceBoards[code]); };

  if (count(WhiteKing) != 1) PositionError("re bianco != 1");
  if (count(BlackKing) != 1) PositionError("re nero != 1");
  if (count(WhiteQueen) > 9) PositionError("donna bianca > 9");
  if (count(BlackQueen) > 9) PositionError("donna nera > 9");
  if (count(WhiteRook) > 10) PositionError("torre bianco > 10");
  if (count(BlackRook) > 10) PositionError("torre nero > 10");
  if (count(WhiteLightBishop) > 9) PositionError("chiaro bianco > 9");
  if (count(BlackLightBishop) > 9) PositionError("chiaro nero > 9");
  if (count(WhiteDarkBishop) > 9) PositionError("scuro bianco > 9");
  if (count(BlackDarkBishop) > 9) PositionError("scuro nero > 9");
  if (count(WhiteLightBishop) + count(WhiteDarkBishop) > 10) PositionError("alfiere bianco > 10");
  if (count(BlackLightBishop) + count(BlackDarkBishop) > 10) PositionError("alfiere nero > 10");
  if (count(WhiteKnight) > 10) PositionError("cavallo bianco > 10");
  if (count(BlackKnight) > 10) PositionError("cavallo nero > 10");
  if (count(WhitePawn) > 8) PositionError("pedone bianco > 8");
  if (count(BlackPawn) > 8) PositionError("pedone nero > 8");
  if (count(WhiteAll) > 16) PositionError("pezzo bianco > 16");
  if (count(BlackAll) > 16) PositionError("pezzo nero > 16");
  constexpr Bitboard EdgeRanks = 0xff000000000000ffULL;
  if ((pos->PieceBoards[WhitePawn] | pos->PieceBoards[BlackPawn]) & EdgeRanks)
    PositionError("pedone traversa prima o ottava");

  for (Bitboard b = pos->Occupied; b;) SetOccupied(pos, PopLowest(&b));

  pos->WhiteKingSquare = uint8_t(LowestSquare(pos->PieceBoards[WhiteKing]));
  pos->BlackKingSquare = uint8_t(LowestSquare(pos->PieceBoards[BlackKing]));

  const uint8_t rights = ply->Castling;
  const uint8_t* board = pos->Board;
  if (((rights & WhiteKingSide) && (board[E1] != WhiteKing || board[H1] != WhiteRook)) ||
      ((rights & WhiteQueenSide) && (board[E1] != WhiteKing || board[A1] != WhiteRook)) ||
      ((rights & BlackKingSide) && (board[E8] != BlackKing || board[H8] != BlackRook)) ||
      ((rights & BlackQueenSide) && (board[E8] != BlackKing || board[A8] != BlackRook)))
    PositionError("arrocco illegale");

  // Keys, material code and piece-square sum, as make keeps them from here on.
  const PositionSums sums = ComputePositionSums(pos);
  ply->Key = sums.Key;
  ply->PawnKey = sums.PawnKey;
  ply->MaterialCode = sums.MaterialCode;
  ply->PstScore = sums.PstScore;

  EvaluateSetUpPosition(pos);

  if (pos->WhiteToMove && (ply->WhiteAttacks & Bit(pos->BlackKingSquare)))
    PositionError("bianco cattura re");
  if (!pos->WhiteToMove && (ply->BlackAttacks & Bit(pos->WhiteKingSquare)))
    PositionError("nero catture re");
}

const char* MoveToText(Move move) {
  if (move == 0) return "NULL";
  const Square from = MoveFrom(move);
  const Square to = MoveTo(move);
  MoveText[0] = char('a' + FileOf(from));
  MoveText[1] = char('1' + RankOf(from));
  MoveText[2] = char('a' + FileOf(to));
  MoveText[3] = char('1' + RankOf(to));
  // Kinds 4-7 promote to knight, bishop, rook, queen.
  MoveText[4] = IsPromotion(move) ? "0123nbrq"[MoveKindOf(move)] : 0;
  MoveText[5] = 0;
  return MoveText;
}

