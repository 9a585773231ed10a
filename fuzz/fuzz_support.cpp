#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <atomic>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORCTL_FUZZ_HEAP_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUORCTL_FUZZ_HEAP_HOOKS 1
#endif

#ifdef QUORCTL_FUZZ_HEAP_HOOKS
// Declared here: GCC ships the runtime but not this header of it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace fuzz {
namespace {

// Signed: blocks allocated before the hooks went in are freed through them too.
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

#ifdef QUORCTL_FUZZ_HEAP_HOOKS
void OnMalloc(const volatile void*, std::size_t size) {
  const long long live = g_live.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) +
                         static_cast<long long>(size);
  long long peak = g_peak.load(std::memory_order_relaxed);
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

void OnFree(const volatile void* ptr) {
  // The runtime calls this before the block is released, so its size is known.
  const auto size = __sanitizer_get_allocated_size(ptr);
  g_live.fetch_sub(static_cast<long long>(size), std::memory_order_relaxed);
}

const bool g_hooked = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
#else
const bool g_hooked = false;
#endif

}  // namespace

HeapMeter::HeapMeter() : base_(g_live.load(std::memory_order_relaxed)) {
  g_peak.store(base_, std::memory_order_relaxed);
}

bool HeapMeter::Available() { return g_hooked; }

std::size_t HeapMeter::Peak() const {
  return static_cast<std::size_t>(std::max(0LL, g_peak.load(std::memory_order_relaxed) - base_));
}

}  // namespace fuzz
