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

struct FillPart {
  char* Start;
  size_t Length;
};

void FillOne(void* part) {
  const FillPart* p = static_cast<const FillPart*>(part);
  std::memset(p->Start, 0, p->Length);
}

}  // namespace

void ZeroFill(void* memory, size_t bytes) {
  unsigned threads = std::min<unsigned>(MaxFillThreads, unsigned(UsableProcessors()));
  threads = unsigned(std::min<size_t>(threads, std::max<size_t>(1, bytes / BytesPerFillThread)));
  char* const begin = static_cast<char*>(memory);
  if (threads <= 1) {
    std::memset(begin, 0, bytes);
    return;
  }
  // Shares start on huge-page boundaries, so that no two threads fault in the same page.
  const size_t share = RoundUp(bytes / threads, HugePageBytes);
  JoinableThread helpers[MaxFillThreads];
  FillPart parts[MaxFillThreads];
  unsigned started = 0;
  size_t offset = share;
  for (; started + 1 < threads && offset < bytes; offset += share) {
    parts[started] = {begin + offset, std::min(share, bytes - offset)};
    // A helper the system cannot give leaves its part to this thread.
    if (StartJoinableThread(&helpers[started], FillOne, &parts[started])) ++started;
    else std::memset(begin + offset, 0, std::min(share, bytes - offset));
  }
  std::memset(begin, 0, std::min(share, bytes));
  for (unsigned i = 0; i < started; ++i) JoinThread(&helpers[i]);
}

void* AllocateLarge(size_t bytes) {
  if (bytes == 0 || bytes > PhysicalMemory() / 2 || bytes > SIZE_MAX / 2) return nullptr;
  void* block = MapLarge(RoundUp(bytes, HugePageBytes));
  // A table that leaves no room for the threads' stacks is one too large for this process.
  if (block && !AddressSpaceLeft(ThreadStackReserve)) {
    FreeLarge(block, bytes);
    return nullptr;
  }
  return block;
}

void* AllocateResident(size_t bytes) {
  void* block = AllocateLarge(bytes);
  if (block) ZeroFill(block, bytes);
  return block;
}

void* StaticTableMemory(size_t bytes, size_t resident) {
  void* block = AllocateLarge(bytes);
  if (!block) block = std::calloc(1, bytes);
  if (!block) FatalResourceError("tabelle della valutazione");
  ZeroFill(block, std::min(bytes, resident));
  return block;
}

// On Windows the allocation itself probes every page down to the end of the area (the stack
// grows through a guard page only in that order); the writes then make each one resident.
__attribute__((noinline)) void TouchStack(size_t bytes) {
  bytes = std::min(bytes, StackRoom());
  if (bytes == 0) return;
  volatile char* area = static_cast<volatile char*>(__builtin_alloca(bytes));
  for (size_t i = 0; i < bytes; i += 4096) area[i] = 0;
  area[bytes - 1] = 0;
}
