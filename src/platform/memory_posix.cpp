// Large-table memory and the background job on POSIX systems.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/platform.h"

namespace {

constexpr size_t HugePageBytes = size_t(2) << 20;
// Below this a single thread fills faster than threads can be started.
constexpr size_t BytesPerFillThread = size_t(64) << 20;
constexpr unsigned MaxFillThreads = 4;

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

size_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return SIZE_MAX;
  return size_t(pages) * size_t(page);
}

// Mapped size of a block: whole huge pages.
size_t MappedBytes(size_t bytes) { return RoundUp(bytes, HugePageBytes); }

}  // namespace

void* AllocateLarge(size_t bytes) {
  if (bytes == 0 || bytes > PhysicalMemory() / 2 || bytes > SIZE_MAX / 2) return nullptr;
  const size_t mapped = MappedBytes(bytes);
  // Map one huge page more than needed and trim both ends to a 2 MB boundary.
  const size_t span = mapped + HugePageBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t start = (base + HugePageBytes - 1) & ~(HugePageBytes - 1);
  if (start > base) munmap(raw, start - base);
  const uintptr_t end = start + mapped;
  if (base + span > end) munmap(reinterpret_cast<void*>(end), base + span - end);
  void* block = reinterpret_cast<void*>(start);
#ifdef MADV_HUGEPAGE
  madvise(block, mapped, MADV_HUGEPAGE);  // a hint: failure is harmless
#endif
  return block;
}

void FreeLarge(void* block, size_t bytes) {
  if (block) munmap(block, MappedBytes(bytes));
}

void ZeroFill(void* memory, size_t bytes) {
  unsigned threads = std::min<unsigned>(MaxFillThreads, std::max(1u, std::thread::hardware_concurrency()));
  threads = unsigned(std::min<size_t>(threads, std::max<size_t>(1, bytes / BytesPerFillThread)));
  char* const begin = static_cast<char*>(memory);
  if (threads <= 1) {
    std::memset(begin, 0, bytes);
    return;
  }
  // Shares on huge-page boundaries, so that no two threads fault in the same page.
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

void* AllocateResident(size_t bytes) {
  void* block = AllocateLarge(bytes);
  if (block) ZeroFill(block, bytes);
  return block;
}

__attribute__((noinline)) void TouchStack(size_t bytes) {
  volatile char* area = static_cast<volatile char*>(__builtin_alloca(bytes));
  for (size_t i = 0; i < bytes; i += 4096) area[i] = 0;
  area[bytes - 1] = 0;
}
