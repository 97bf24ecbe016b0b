#include "board/setup.h"

const char InitialFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
bool FreshGame = false;

void ParsePositionCommand(Position*, char*) {}
char* ParseFen(Position*, char* text) { return text; }
void ParseFenBoard(uint8_t*, const char*) {}
void ApplyMoveList(Position*, char*) {}
void SetupPosition(Position*) {}
void NewGame(Position*) {}
