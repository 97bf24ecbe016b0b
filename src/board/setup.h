// FEN parsing, the "position" command, position setup and a new game.
#pragma once

#include "board/position.h"
#include "movegen/generators.h"

extern const char InitialFen[];
extern bool FreshGame;

// Longest word (FEN field or move) the parsers accept, terminator included; longer is malformed.
constexpr int WordBufferSize = 1024;

// Room for every pseudo-legal move of a position that passes validation (up to 16 pieces a side,
// nine queens among them), with margin.
constexpr int FullMoveListSize = 1024;

void ParsePositionCommand(Position* pos, char* text);
char* ParseFen(Position* pos, char* text);
void ParseFenBoard(uint8_t* board, const char* word);
void ApplyMoveList(Position* pos, char* text);
void SetupPosition(Position* pos);
void NewGame(Position* pos);

// Every pseudo-legal move of side Us: the evasions when in check, otherwise the captures of all
// enemy pieces followed by the quiet moves. Needs the attack records of pos->Current. Returns the
// end of the list (its terminating zero).
template <Side Us> inline MoveListEntry* GenerateAllMoves(Position* pos, MoveListEntry* list) {
  if (KingAttacked<Us>(pos)) return GenerateEvasions<Us>(pos, list, ~Bitboard{0});
  MoveListEntry* end = GenerateCaptures<Us>(pos, list, AllPieces<Opponent(Us)>(pos));
  return GenerateQuiet<Us>(pos, end);
}
