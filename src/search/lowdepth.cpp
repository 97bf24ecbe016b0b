// Zero-window nodes of the last plies above quiescence.
#include "search/nodes.h"

template <Side Us> int LowDepth(Position*, int, int) { return 0; }
template <Side Us> int LowDepthCheck(Position*, int, int) { return 0; }

template int LowDepth<White>(Position*, int, int);
template int LowDepth<Black>(Position*, int, int);
template int LowDepthCheck<White>(Position*, int, int);
template int LowDepthCheck<Black>(Position*, int, int);
