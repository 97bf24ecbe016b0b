// Zobrist keys from a fixed linear congruential generator, so keys are the same on every run.
#include "board/zobrist.h"

HashKey ZobristSide;
HashKey ZobristCastling[16];
HashKey ZobristPiece[16][64];
HashKey ZobristEp[8];

namespace {
uint64_t RandomState = 1;
}

uint64_t NextRandom64() {
  uint64_t result = 0;
  for (int i = 0; i < 4; ++i) {
    RandomState = RandomState * 0x79a51220a173d66dULL + 1234567891ULL;
    result = (result << 16) | ((RandomState >> 32) & 0xffff);
  }
  return result;
}

void InitZobrist() {
  RandomState = 1;  // a second call rebuilds the same keys
  ZobristSide = NextRandom64();
  ZobristCastling[0] = 0;
  for (int bit = 1; bit < 16; bit <<= 1) ZobristCastling[bit] = NextRandom64();
  // Combined rights XOR their single rights, so a rights change is one XOR of the difference.
  for (int rights = 1; rights < 16; ++rights) {
    if ((rights & (rights - 1)) == 0) continue;
    HashKey key = 0;
    for (int bit = 1; bit < 16; bit <<= 1)
      if (rights & bit) key ^= ZobristCastling[bit];
    ZobristCastling[rights] = key;
  }
  for (int code = 0; code < 16; ++code)
    for (int s = 0; s < 64; ++s) ZobristPiece[code][s] = NextRandom64();
  for (int file = 0; file < 8; ++file) ZobristEp[file] = NextRandom64();
}
