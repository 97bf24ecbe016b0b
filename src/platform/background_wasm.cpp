// The background job in a WebAssembly build without threads: it runs to its end at once, inside
// Start, so Finish never has anything to wait for.
#include "platform/platform.h"

void StartBackgroundJob(void (*body)(void*), void* argument) { body(argument); }

void FinishBackgroundJob() {}
