// Large-table memory in WebAssembly: blocks of the heap. Its munmap cannot give back part of a
// mapping, so the trimmed mappings of other systems would leak whole tables on every resize.
// The heap grows on demand up to its maximum, which stands in for the machine's memory.
#include <emscripten/heap.h>

#include <cstdlib>

#include "platform/platform.h"

size_t PhysicalMemory() { return emscripten_get_heap_max(); }

// Reused heap memory need not read zero: every caller fills the block (ZeroFill) before use.
void* MapLarge(size_t bytes) { return std::aligned_alloc(HugePageBytes, bytes); }

void FreeLarge(void* block, size_t) { std::free(block); }

// The heap grows only as far as tables ask; thread stacks are set apart when a thread is made.
bool AddressSpaceLeft(size_t) { return true; }
