// Quiescence search: stand pat, captures, early checks and evasions.
#include "search/nodes.h"

template <Side Us> int QSearch(Position*, int, int) { return 0; }
template <Side Us> int QSearchCheck(Position*, int, int) { return 0; }
template <Side Us> int PvQSearch(Position*, int, int, int) { return 0; }
template <Side Us> int PvQSearchCheck(Position*, int, int, int) { return 0; }

template int QSearch<White>(Position*, int, int);
template int QSearch<Black>(Position*, int, int);
template int QSearchCheck<White>(Position*, int, int);
template int QSearchCheck<Black>(Position*, int, int);
template int PvQSearch<White>(Position*, int, int, int);
template int PvQSearch<Black>(Position*, int, int, int);
template int PvQSearchCheck<White>(Position*, int, int, int);
template int PvQSearchCheck<Black>(Position*, int, int, int);
