// Large-table memory common to every system: the zero fill that makes a block resident, and
// the stack touch.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/platform.h"

namespace {

// Below this a single thread fills faster than threads can be started.
constexpr size_t BytesPerFillThread = size_t(64) << 20;
constexpr unsigned MaxFillThreads = 4;

}  // namespace

void ZeroFill(void* memory, size_t bytes) {
  unsigned threads = std::min<unsigned>(MaxFillThreads, std::max(1u, std::thread::hardware_concurrency()));
  threads = unsigned(std::min<size_t>(threads, std::max<size_t>(1, bytes / BytesPerFillThread)));
  char* const begin = static_cast<char*>(memory);
  if (threads <= 1) {
    std::memset(begin, 0, bytes);
    return;
  }
  // Shares start on huge-page boundaries, so that no two threads fault in the same page.
  const size_t share = RoundUp(bytes / threads, HugePageBytes);
  std::thread helpers[MaxFillThreads];
  unsigned started = 0;
  size_t offset = share;
  for (; started + 1 < threads && offset < bytes; ++started, offset += share) {
    char* const part = begin + offset;
    const size_t length = std::min(share, bytes - offset);
    helpers[started] = std::thread([part, length] { std::memset(part, 0, length); });
  }
  std::memset(begin, 0, std::min(share, bytes));
  for (unsigned i = 0; i < started; ++i) helpers[i].join();
}

void* AllocateLarge(size_t bytes) {
  if (bytes == 0 || bytes > PhysicalMemory() / 2 || bytes > SIZE_MAX / 2) return nullptr;
  return MapLarge(RoundUp(bytes, HugePageBytes));
}

void* AllocateResident(size_t bytes) {
  void* block = AllocateLarge(bytes);
  if (block) ZeroFill(block, bytes);
  return block;
}

void* StaticTableMemory(size_t bytes) {
  if (void* block = AllocateResident(bytes)) return block;
  void* block = std::calloc(1, bytes);
  if (!block) {
    std::fputs("memoria insufficiente\n", stdout);
    ExitProcessNow(1);
  }
  return block;
}

// On Windows the allocation itself probes every page down to the end of the area (the stack
// grows through a guard page only in that order); the writes then make each one resident.
__attribute__((noinline)) void TouchStack(size_t bytes) {
  volatile char* area = static_cast<volatile char*>(__builtin_alloca(bytes));
  for (size_t i = 0; i < bytes; i += 4096) area[i] = 0;
  area[bytes - 1] = 0;
}
