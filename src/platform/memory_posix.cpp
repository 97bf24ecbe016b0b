// Large-table memory on POSIX systems: anonymous mappings on huge-page boundaries.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/platform.h"

size_t PhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return SIZE_MAX;
  return size_t(pages) * size_t(page);
}

void* MapLarge(size_t mapped) {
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

bool AddressSpaceLeft(size_t bytes) {
  void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, bytes);
  return true;
}

void FreeLarge(void* block, size_t bytes) {
  if (block) munmap(block, RoundUp(bytes, HugePageBytes));
}
