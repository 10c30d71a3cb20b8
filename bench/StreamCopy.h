// Baseline of the kernel benchmarks: a copy that writes whole cache lines with
// non-temporal stores and prefetches its source, the single-thread memory
// bandwidth limit for moving a frame (memcpy's own store strategy varies
// between C libraries).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tbbench {

// True when the processor runs the AVX2 streaming copy.
bool StreamCopyAvailable();
// Copies count bytes; dst should be 64-byte aligned (a misaligned head is
// copied with memcpy).
void StreamCopy(const uint8_t *src, uint8_t *dst, size_t count);

}  // namespace tbbench
