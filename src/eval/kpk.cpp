// Retrograde analysis of king and pawn against king.
#include "eval/kpk.h"

uint8_t KpkPawnToMove[KpkTableSize];
uint8_t KpkDefenderToMove[KpkTableSize];

void InitKpkTables() {}
