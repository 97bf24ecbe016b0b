// Small platform layer: a spin lock for short critical sections and an
// auto-reset event on a condition variable.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

// Non-recursive lock held for a few instructions at a time.
struct SpinLock {
  std::atomic<bool> Locked{false};

  void Lock() {
    for (;;) {
      if (!Locked.exchange(true, std::memory_order_acquire)) return;
      while (Locked.load(std::memory_order_relaxed)) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      }
    }
  }
  void Unlock() { Locked.store(false, std::memory_order_release); }
};

// Auto-reset event: Signal wakes one waiter (or the next one to wait), then resets.
struct AutoResetEvent {
  std::mutex Mutex;
  std::condition_variable Condition;
  bool Signalled = false;

  void Signal() {
    {
      std::lock_guard<std::mutex> guard(Mutex);
      Signalled = true;
    }
    Condition.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> guard(Mutex);
    Condition.wait(guard, [this] { return Signalled; });
    Signalled = false;
  }
};
