// std::atomic_ref for WebAssembly builds, whose C++ library does not have it yet: the few
// operations the shared tables use, on the compiler's __atomic builtins.
#pragma once

#include <atomic>
#include <type_traits>

#if !defined(__cpp_lib_atomic_ref)
namespace std {

template <typename T> struct atomic_ref {
  static_assert(is_trivially_copyable_v<T>);
  static constexpr bool is_always_lock_free = __atomic_always_lock_free(sizeof(T), 0);

  explicit atomic_ref(T& object) : Object(&object) {}

  T load(memory_order order = memory_order_seq_cst) const {
    return __atomic_load_n(Object, int(order));
  }
  void store(T value, memory_order order = memory_order_seq_cst) const {
    __atomic_store_n(Object, value, int(order));
  }
  bool compare_exchange_strong(T& expected, T desired, memory_order order = memory_order_seq_cst) const {
    // A failed exchange only reads: its ordering may not be a release one.
    const int failure = order == memory_order_acq_rel ? int(memory_order_acquire)
                        : order == memory_order_release ? int(memory_order_relaxed)
                                                        : int(order);
    return __atomic_compare_exchange_n(Object, &expected, desired, false, int(order), failure);
  }

 private:
  T* Object;
};

}  // namespace std
#endif
