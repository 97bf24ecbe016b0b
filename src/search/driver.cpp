#include "search/driver.h"

void RunSearch(Position*) {}
