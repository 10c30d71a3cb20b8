// Frame buffers for the benchmarks: a pool of source/destination sets that is
// larger than the last-level cache (frames cold in memory, as a camera stream
// delivers them), or a single set that stays in cache (hot).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "acquisition/kernels/Kernels.h"

namespace tbbench {

struct FrameSize {
  int width;
  int height;
};

inline constexpr FrameSize kFrameSizes[] = {{1280, 1024}, {2448, 2048}, {5472, 3648}};
// Sizes whose colour frames (source and planes) fit the last-level cache.
inline constexpr FrameSize kHotFrameSizes[] = {{1280, 1024}, {2448, 2048}};

enum class Regime { kCold, kHot };

struct FreeDeleter {
  void operator()(uint8_t *p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

// 64-byte aligned, every page touched.
inline Buffer AllocateBuffer(size_t bytes, uint8_t fill) {
  const size_t rounded = (bytes + 63) & ~size_t{63};
  Buffer buffer(static_cast<uint8_t *>(std::aligned_alloc(64, rounded ? rounded : 64)));
  if (buffer) std::memset(buffer.get(), fill, rounded);
  return buffer;
}

// One source of src_bytes and destination planes of plane_bytes each.
struct FrameSet {
  Buffer src;
  std::vector<Buffer> planes;
};

class FramePool {
 public:
  FramePool(size_t src_bytes, size_t plane_bytes, int planes, Regime regime) {
    const size_t set_bytes = src_bytes + plane_bytes * static_cast<size_t>(planes);
    size_t sets = 1;
    if (regime == Regime::kCold) {
      // Three times the cache, and never fewer than two sets.
      const size_t want = 3 * tb::kernels::LastLevelCacheBytes();
      sets = (want + set_bytes - 1) / set_bytes;
      if (sets < 2) sets = 2;
    }
    for (size_t s = 0; s < sets; ++s) {
      FrameSet set;
      set.src = AllocateBuffer(src_bytes, static_cast<uint8_t>(s * 37 + 1));
      for (int p = 0; p < planes; ++p) set.planes.push_back(AllocateBuffer(plane_bytes, 0));
      sets_.push_back(std::move(set));
    }
  }
  // The next set, round robin.
  FrameSet &Next() {
    FrameSet &set = sets_[next_];
    next_ = (next_ + 1) % sets_.size();
    return set;
  }
  size_t Sets() const { return sets_.size(); }

 private:
  std::vector<FrameSet> sets_;
  size_t next_ = 0;
};

}  // namespace tbbench
