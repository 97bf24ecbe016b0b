#include "search/root.h"

MoveListEntry RootMoveList[FullMoveListSize];
Move RootBestMove = 0;
int RootBestScore = 0;
int RootBestDepth = 0;
int PreviousDepth = 1000;
int PreviousScore = -30000;
bool InstantMoveAllowed = false;
bool ScoreDropped = false;
bool RootChanged = false;
bool EasyMove = false;

template <Side Us> void RootSearch(Position*) {}
template <Side Us> int RootMoves(Position*, int, int, int) { return 0; }

template void RootSearch<White>(Position*);
template void RootSearch<Black>(Position*);
template int RootMoves<White>(Position*, int, int, int);
template int RootMoves<Black>(Position*, int, int, int);
