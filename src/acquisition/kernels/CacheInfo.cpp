// Size of the last-level cache one thread can use, asked of the processor once.
//
// The processor's deterministic cache parameters (cpuid leaf 4 on Intel,
// 0x8000001D on AMD) describe the cache slice a core shares; that is what a
// frame competes for. The C library's figure (sysconf) can report the sum of
// all slices of a multi-die package, which would keep frames far too large for
// the core's cache on ordinary stores, so it is only the fallback.
#include "acquisition/kernels/KernelSets.h"

#if TB_KERNELS_X86
#include <cpuid.h>
#endif
#if defined(__linux__)
#include <unistd.h>
#endif

namespace tb::kernels {
namespace {

constexpr size_t kDefaultCacheBytes = size_t{8} << 20;
constexpr size_t kMinCacheBytes = size_t{256} << 10;
constexpr size_t kMaxCacheBytes = size_t{1} << 30;

#if TB_KERNELS_X86
// Largest data or unified cache listed by a deterministic cache leaf.
size_t LargestCacheOfLeaf(unsigned leaf) {
  size_t largest = 0;
  for (unsigned index = 0; index < 16; ++index) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, index, a, b, c, d);
    const unsigned type = a & 31;
    if (type == 0) break;     // no more caches
    if (type == 2) continue;  // instruction cache
    const size_t ways = ((b >> 22) & 0x3ff) + 1;
    const size_t partitions = ((b >> 12) & 0x3ff) + 1;
    const size_t line = (b & 0xfff) + 1;
    const size_t sets = static_cast<size_t>(c) + 1;
    const size_t size = ways * partitions * line * sets;
    if (size > largest) largest = size;
  }
  return largest;
}

size_t QueryProcessor() {
  unsigned max_leaf = __get_cpuid_max(0, nullptr);
  unsigned max_ext = __get_cpuid_max(0x80000000u, nullptr);
  if (max_leaf >= 4) {
    if (size_t size = LargestCacheOfLeaf(4)) return size;
  }
  if (max_ext >= 0x8000001Du) {
    if (size_t size = LargestCacheOfLeaf(0x8000001Du)) return size;
  }
  if (max_ext >= 0x80000006u) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0x80000006u, a, b, c, d);
    if (size_t l3 = static_cast<size_t>(d >> 18) * (512u << 10)) return l3;
    if (size_t l2 = static_cast<size_t>(c >> 16) << 10) return l2;
  }
  return 0;
}
#endif

size_t QueryCache() {
  size_t size = 0;
#if TB_KERNELS_X86
  size = QueryProcessor();
#endif
#if defined(__linux__) && defined(_SC_LEVEL3_CACHE_SIZE)
  if (size == 0) {
    const long l3 = sysconf(_SC_LEVEL3_CACHE_SIZE);
    const long l2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
    size = l3 > 0 ? static_cast<size_t>(l3) : l2 > 0 ? static_cast<size_t>(l2) : 0;
  }
#endif
  if (size == 0) return kDefaultCacheBytes;
  if (size < kMinCacheBytes) return kMinCacheBytes;
  if (size > kMaxCacheBytes) return kMaxCacheBytes;
  return size;
}

}  // namespace

size_t LastLevelCacheBytes() {
  static const size_t cache_bytes = QueryCache();
  return cache_bytes;
}

}  // namespace tb::kernels
