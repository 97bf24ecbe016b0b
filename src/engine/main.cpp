#include <cstring>

#include "engine/engine.h"
#include "engine/perft.h"

void Main() {
  for (;;) ReadCommand(&MainPosition);
}

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "perft") == 0) return PerftMain(argc, argv);
  Main();
}
