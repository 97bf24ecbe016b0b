// The game line: a new game, the "position" command and its move list, each listed move checked
// against the generators before it is made.
#include "engine/game.h"

#include <cstring>

#include "board/makemove.h"
#include "board/setup.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "movegen/generators.h"
#include "movegen/history.h"
#include "search/limits.h"
#include "search/root.h"
#include "search/tt.h"

namespace {

// The move of side Us that the text names, if the generators produce it (0 otherwise). Needs
// the attack records of pos->Current.
template <Side Us> Move GeneratedMoveOfText(Position* pos, const char* t) {
  const size_t length = std::strlen(t);
  // Letters off the board would otherwise alias other squares ("i1" would read as a2).
  if (length < 4 || !IsSquareText(t) || !IsSquareText(t + 2)) return 0;
  const int from = (t[0] - 'a') + 8 * (t[1] - '1');
  const int to = (t[2] - 'a') + 8 * (t[3] - '1');
  uint32_t move = uint32_t(from * 64 + to);
  if (move != 0) {
    const int piece = pos->Board[from];
    if (KindOf(piece) == King && (from - to == 2 || to - from == 2)) move |= KindCastling << 12;
    if (KindOf(piece) == Pawn && pos->Current->EpSquare != 0 && to == pos->Current->EpSquare)
      move |= KindEnPassant << 12;
  }
  if (length == 5) {
    switch (t[4]) {
      case 'n': move |= KindPromoteKnight << 12; break;
      case 'b': move |= KindPromoteBishop << 12; break;
      case 'r': move |= KindPromoteRook << 12; break;
      case 'q': move |= KindPromoteQueen << 12; break;
      default: break;
    }
  }

  MoveListEntry list[FullMoveListSize];
  MoveListEntry* end = GenerateAllMoves<Us>(pos, list);
  for (MoveListEntry* e = list; e < end; ++e)
    if ((*e & MoveMask) == move) return Move(move);
  return 0;
}

// Makes one listed move for side Us; the move must be one the generators produce and must not
// leave the mover's king attacked. Nodes and the time-check pacing are left as they were.
template <Side Us> void ApplyListedMove(Position* pos, const Word& word) {
  const Move move = word.TooLong ? Move(0) : GeneratedMoveOfText<Us>(pos, word.Text);
  if (move == 0) FatalError("moves? %s\n", word.Text);
  MakeMoveUncounted<Us>(pos, move);
  AttackPrepass(pos);
  if (KingAttacked<Us>(pos)) FatalError("moves? %s\n", word.Text);
}

template <Side Us> Move LegalMoveOfText(Position* pos, const char* text) {
  AttackPrepass(pos);
  const Move move = GeneratedMoveOfText<Us>(pos, text);
  if (move == 0) return 0;
  MakeMoveUncounted<Us>(pos, move);
  AttackPrepass(pos);
  const bool legal = !KingAttacked<Us>(pos);
  UndoMove<Us>(pos, move);
  return legal ? move : 0;
}

}  // namespace

Move RootLegalMove(Position* pos, const char* text) {
  return pos->WhiteToMove ? LegalMoveOfText<White>(pos, text) : LegalMoveOfText<Black>(pos, text);
}

void ApplyMoveList(Position* pos, char* text) {
  AttackPrepass(pos);
  Word word;
  for (;;) {
    ReadWord(text, &word);
    if (word.Text[0] == 0) break;
    // The game line and the deepest search line must both fit the ply stack and key history.
    if (pos->Current - pos->PlyStack >= MaxGamePlies || pos->KeyCount >= uint64_t(MaxGamePlies))
      FatalError("partita troppo lunga\n");
    if (pos->WhiteToMove)
      ApplyListedMove<White>(pos, word);
    else
      ApplyListedMove<Black>(pos, word);
    text = word.Next;
  }
}

void ParsePositionCommand(Position* pos, char* text) {
  TimeCheckCounter = 0;
  Word word;
  ReadWord(text, &word);
  if (!word.TooLong && std::strcmp(word.Text, "startpos") == 0) {
    char fen[sizeof(InitialFen) + 1] = {};
    std::memcpy(fen, InitialFen, sizeof(InitialFen));
    ParseFen(pos, fen);
    text = Advance(word.Start, 9);
  } else if (!word.TooLong && std::strcmp(word.Text, "fen") == 0) {
    text = ParseFen(pos, Advance(word.Start, 4));
  }
  if (*text != 0) {
    ReadWord(text, &word);
    if (!word.TooLong && std::strcmp(word.Text, "moves") == 0) ApplyMoveList(pos, Advance(word.Start, 6));
  }
  pos->Height = 0;
  if (Session == SessionState::FreshGame) ClearPositionalGain();
  if (Session == SessionState::NoPosition) Session = SessionState::Idle;
}

void NewGame(Position* pos) {
  std::memset(pos->Board, 0, sizeof(pos->Board));
  std::memset(static_cast<void*>(pos->PlyStack), 0, SearchPlyRecords * sizeof(PlyState));
  pos->Current = pos->PlyStack;
  pos->Height = 0;
  pos->WhiteToMove = 1;
  PlyState* ply = pos->Current;
  ply->Castling = 15;
  ply->Rule50 = 0;
  ply->EpSquare = 0;

  static constexpr uint8_t BackRankWhite[8] = {WhiteRook, WhiteKnight, WhiteDarkBishop, WhiteQueen,
                                               WhiteKing, WhiteLightBishop, WhiteKnight, WhiteRook};
  static constexpr uint8_t BackRankBlack[8] = {BlackRook, BlackKnight, BlackLightBishop, BlackQueen,
                                               BlackKing, BlackDarkBishop, BlackKnight, BlackRook};
  for (int file = 0; file < 8; ++file) {
    pos->Board[MakeSquare(file, 0)] = BackRankWhite[file];
    pos->Board[MakeSquare(file, 1)] = WhitePawn;
    pos->Board[MakeSquare(file, 6)] = BlackPawn;
    pos->Board[MakeSquare(file, 7)] = BackRankBlack[file];
  }

  // Nothing of an earlier game may be replayed at once.
  PreviousDepth = NoPreviousDepth;
  InstantMoveAllowed = false;

  Session = SessionState::FreshGame;
  pos->KeyCount = 0;

  SetupPosition(pos);
  pos->KeyHistory[0] = ply->Key;

  ClearGameTables();
}

void ClearGameTables() {
  ClearHash();  // transposition and PV tables, SearchAge = 0
  ClearEvalCache();
  ResetHistory();
  ClearPositionalGain();
  ClearPawnHash();
}
