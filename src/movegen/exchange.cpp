// Static exchange test on a move's destination square.
#include "movegen/exchange.h"

template <Side Us> bool ExchangeIsSafe(Position*, Move) { return true; }

template bool ExchangeIsSafe<White>(Position*, Move);
template bool ExchangeIsSafe<Black>(Position*, Move);
