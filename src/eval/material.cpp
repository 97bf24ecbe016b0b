#include "eval/material.h"

MaterialEntry MaterialTable[MaterialTableSize];

void InitMaterialTable() {}

int MaterialFallback(const Position* pos, uint8_t* flags) {
  (void)pos;
  *flags = 0;
  return 0;
}
