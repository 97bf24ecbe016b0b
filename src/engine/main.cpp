#include "board/board.h"
#include "engine/engine.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "smp/smp.h"

int main() { return 0; }
