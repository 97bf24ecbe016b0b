#include "movegen/movelist.h"

uint32_t CaptureKeyWhite[128];
uint32_t CaptureKeyBlack[128];

void InitCaptureKeys() {}
