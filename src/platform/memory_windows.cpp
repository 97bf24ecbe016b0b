// Large-table memory on Windows: committed blocks on 2 MB boundaries, on large pages where the
// process holds the right to lock pages in memory (large pages are resident from the start).
#include <windows.h>

#include <cstdint>
#include <cstring>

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

// Under Wine on a Linux host a committed block is an ordinary anonymous mapping of the host,
// which gets transparent huge pages only when asked for them, as the POSIX side asks. Without
// them every table probe may cost a page walk, about a fifth of the search's speed. Wine grants
// no large pages and has no call for the hint, so the host's own system call is made, once it
// is certain that the host is Linux; never on Windows itself.
void AskHostForHugePages(void* block, size_t bytes) {
#if defined(__x86_64__)
  static const bool linuxHost = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return false;
    using HostVersion = void (*)(const char** system, const char** release);
    const auto query = reinterpret_cast<HostVersion>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_host_version")));
    if (!query) return false;  // Windows itself
    const char* system = nullptr;
    const char* release = nullptr;
    query(&system, &release);
    return system && std::strcmp(system, "Linux") == 0;
  }();
  if (!linuxHost) return;
  constexpr long long LinuxMadvise = 28, LinuxHugePageAdvice = 14;
  long long result;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(LinuxMadvise), "D"(block), "S"(bytes), "d"(LinuxHugePageAdvice)
               : "rcx", "r11", "memory");
  (void)result;  // a hint: failure is harmless
#else
  (void)block;
  (void)bytes;
#endif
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
  void* block = CommitAligned(bytes);
  if (block) AskHostForHugePages(block, bytes);
  return block;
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
