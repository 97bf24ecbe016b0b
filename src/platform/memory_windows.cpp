// Large-table memory on Windows: committed blocks on 2 MB boundaries, on large pages where the
// process holds the right to lock pages in memory (large pages are resident from the start).
#include <windows.h>

#include <cstdint>

#include "platform/platform.h"

namespace {

// Large-page size when the process may use large pages, else 0. Asked once: turning on the
// lock-memory privilege succeeds only where an administrator granted it to the user.
size_t LargePageBytes() {
  static const size_t bytes = [] {
    const size_t minimum = GetLargePageMinimum();
    if (minimum == 0) return size_t(0);
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return size_t(0);
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool granted = LookupPrivilegeValueW(nullptr, L"SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
                   AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                   GetLastError() == ERROR_SUCCESS;  // ERROR_NOT_ALL_ASSIGNED: not granted
    CloseHandle(token);
    return granted ? minimum : size_t(0);
  }();
  return bytes;
}

// Commits bytes at a 2 MB boundary: reserves a span one boundary larger to find an aligned
// address, releases it and commits there (another thread may take the range in between: then
// try again).
void* CommitAligned(size_t bytes) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    void* span = VirtualAlloc(nullptr, bytes + HugePageBytes, MEM_RESERVE, PAGE_NOACCESS);
    if (!span) return nullptr;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(span) + HugePageBytes - 1) & ~(HugePageBytes - 1);
    VirtualFree(span, 0, MEM_RELEASE);
    void* block = VirtualAlloc(reinterpret_cast<void*>(start), bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block) return block;
  }
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

}  // namespace

size_t PhysicalMemory() {
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return SIZE_MAX;
  return size_t(status.ullTotalPhys);
}

void* MapLarge(size_t bytes) {
  if (const size_t large = LargePageBytes()) {
    // Large pages are aligned to their own size, a multiple of 2 MB.
    void* block = VirtualAlloc(nullptr, RoundUp(bytes, large), MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES,
                               PAGE_READWRITE);
    if (block) return block;  // else physical memory is too fragmented for them: normal pages
  }
  return CommitAligned(bytes);
}

bool AddressSpaceLeft(size_t bytes) {
  void* probe = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
  if (!probe) return false;
  VirtualFree(probe, 0, MEM_RELEASE);
  return true;
}

void FreeLarge(void* block, size_t) {
  if (block) VirtualFree(block, 0, MEM_RELEASE);
}
