// The game line: a new game and the "position" command with its move list.
#pragma once

#include "board/position.h"

// The "position" command on the text after "position ": "startpos" or "fen FEN", then an
// optional "moves" list, each move checked before it is made. Malformed text is fatal.
void ParsePositionCommand(Position* pos, char* text);
void ApplyMoveList(Position* pos, char* text);
// The legal move of the side to move that the coordinate text names ("e2e4", "e7e8q"), or 0.
// The position is left as it was.
Move RootLegalMove(Position* pos, const char* text);
// The start position, with every table a game fills (hash, evaluation cache, history,
// positional gain, pawn hash) cleared and nothing of an earlier game to replay.
void NewGame(Position* pos);
// The tables a game fills, cleared as a new game clears them (the "Clear Hash" button too).
void ClearGameTables();
