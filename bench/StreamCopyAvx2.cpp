/*
 * Copies in three parts: a memcpy head up to a 64-byte boundary of dst, 128-byte blocks of
 * streaming stores, and a memcpy tail.
 */
#include <immintrin.h>

#include <cstring>

#include "StreamCopy.h"

namespace tbbench {

bool StreamCopyAvailable() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

void StreamCopy(const uint8_t *src, uint8_t *dst, size_t count) {
  // A dst 16 bytes past a boundary gives 48; an aligned one gives 64, masked to 0.
  size_t head = (64 - (reinterpret_cast<uintptr_t>(dst) & 63)) & 63;
  if (head > count) head = count;
  std::memcpy(dst, src, head);
  size_t i = head;
  for (; i + 128 <= count; i += 128) {
    // Near the end these addresses pass the source; prefetch hints do not fault.
    _mm_prefetch(reinterpret_cast<const char *>(src + i + 1024), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char *>(src + i + 1024 + 64), _MM_HINT_T0);
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i + 32));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i + 64));
    const __m256i v3 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i + 96));
    // Faults unless dst + i is 32-byte aligned, which the head ensures.
    _mm256_stream_si256(reinterpret_cast<__m256i *>(dst + i), v0);
    _mm256_stream_si256(reinterpret_cast<__m256i *>(dst + i + 32), v1);
    _mm256_stream_si256(reinterpret_cast<__m256i *>(dst + i + 64), v2);
    _mm256_stream_si256(reinterpret_cast<__m256i *>(dst + i + 96), v3);
  }
  // Streaming stores are weakly ordered; the fence makes them visible before later stores.
  _mm_sfence();
  std::memcpy(dst + i, src + i, count - i);
}

}  // namespace tbbench
