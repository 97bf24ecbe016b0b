// Open-window nodes on the principal variation.
#include "search/nodes.h"

bool NoClockMode = false;

template <Side Us> int PvNode(Position*, int, int, int, bool) { return 0; }

template int PvNode<White>(Position*, int, int, int, bool);
template int PvNode<Black>(Position*, int, int, int, bool);
