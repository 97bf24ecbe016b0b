#include "engine/engine.h"

bool DuzidozMode = false;
int64_t CpuCount = 1;
bool Searching = false;
bool PositionValid = false;
jmp_buf AbortPoint;

void ReadCommand(Position*) {}
void DispatchCommand(Position*, char*) {}
void SendIdentity() {}
