// FEN parsing, the "position" command, position setup and a new game.
#pragma once

#include "board/position.h"

extern const char InitialFen[];
extern bool FreshGame;

// Longest word (FEN field or move) the parsers accept, terminator included; longer is malformed.
constexpr int WordBufferSize = 1024;

void ParsePositionCommand(Position* pos, char* text);
char* ParseFen(Position* pos, char* text);
void ParseFenBoard(uint8_t* board, const char* word);
void ApplyMoveList(Position* pos, char* text);
void SetupPosition(Position* pos);
void NewGame(Position* pos);

