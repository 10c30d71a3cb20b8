// The row loops of the SIMD kernels, written once over a small traits type
// that each instruction-set source supplies:
//
//   Vec                    the vector type; kBytes its size in bytes, which is
//                          also the number of pixels one split step takes
//   Load, Store, Stream    unaligned load, unaligned store, non-temporal store
//                          (destination aligned to kBytes)
//   Min, Splat             unsigned byte minimum, a byte in every lane
//   SplitConstants, Constants()
//                          the constants of the split's shuffle, made once
//   Pixels, LoadPixels     kBytes BGR24 pixels (3 kBytes bytes) in registers
//   Shuffle(p, k, byte)    the bytes at position byte of every pixel, in order
//   kBlockInRegisters      whether a streaming block's source fits the
//                          registers beside the constants
//
// Private to the kernels and included only by the SIMD sources: everything
// here has internal linkage, so each source gets its own instances compiled
// for its own instruction set.
//
// Two loop shapes, chosen by the store kind, which the grab picks from the
// frame's bytes against the cache (ChooseStoreKind):
//
// - ordinary stores (frames that stay in cache): one step loads 3 kBytes
//   source bytes and stores one vector to each plane, interleaved. The source
//   is read once and the loop is bound by the load, shuffle and store ports.
// - non-temporal stores (frames from memory): blocks of kBlockPixels write the
//   planes one after the other (two whole cache lines per plane in a burst),
//   with a source prefetch ahead. The block's source is loaded once where the
//   registers hold it (AVX-512); otherwise it stays in L1 for the second and
//   third reading. Reading it three times costs the AVX-512 form about 40 %
//   in memory. Bursts keep the memory system on one write
//   stream at a time. The row's lead destination (red, or the single plane)
//   is brought to a 64-byte boundary with ordinary (overlapping) stores; a
//   plane aligned differently from the lead (modulo the vector size) is
//   written with ordinary stores.
//
// Widths below one vector take the scalar row; a row's last vector overlaps
// the one before it. Any source and destination alignment is handled.
#pragma once

#include <xmmintrin.h>

#include <cstddef>
#include <cstdint>

#include "acquisition/kernels/KernelSets.h"

namespace tb::kernels {
namespace {

constexpr size_t kCacheLine = 64;
// Source prefetch distance for frames that come from memory.
constexpr size_t kPrefetchBytes = 1024;
// Pixels of one block of the streaming split (a multiple of every vector size).
constexpr size_t kBlockPixels = 128;
// Rows wide enough for the aligned streaming body.
constexpr size_t kMinStreamingWidth = kBlockPixels + kCacheLine;
// Bytes of one streaming step of the copies: two whole cache lines.
constexpr size_t kCopyStepBytes = 2 * kCacheLine;
// Counts from which a streaming copy aligns its destination.
constexpr size_t kMinStreamingCount = 2 * kCopyStepBytes;

inline size_t BytesToLineBoundary(const uint8_t *p) {
  return (kCacheLine - (reinterpret_cast<uintptr_t>(p) & (kCacheLine - 1))) & (kCacheLine - 1);
}

inline void Prefetch(const uint8_t *p) {
  _mm_prefetch(reinterpret_cast<const char *>(p), _MM_HINT_T0);
}

template <typename T>
struct SimdRows {
  using Vec = typename T::Vec;
  using Constants = typename T::SplitConstants;
  static constexpr size_t kStep = T::kBytes;
  static_assert(kBlockPixels % kStep == 0 && kCopyStepBytes % kStep == 0, "blocks hold whole vectors");

  static bool SameAlignment(const uint8_t *p, const uint8_t *lead) {
    return ((reinterpret_cast<uintptr_t>(p) ^ reinterpret_cast<uintptr_t>(lead)) & (kStep - 1)) == 0;
  }

  static void Put(uint8_t *dst, Vec v, bool streaming) {
    if (streaming)
      T::Stream(dst, v);
    else
      T::Store(dst, v);
  }

  static void PrefetchBlockSource(const uint8_t *block) {
    for (size_t line = 0; line < 3 * kBlockPixels / kCacheLine; ++line)
      Prefetch(block + kPrefetchBytes + line * kCacheLine);
  }

  // One plane of a block of kBlockPixels pixels.
  static void ExtractBlock(const uint8_t *src, uint8_t *dst, int byte, bool streaming, const Constants &k) {
    for (size_t s = 0; s < kBlockPixels; s += kStep)
      Put(dst + s, T::Shuffle(T::LoadPixels(src + 3 * s), k, byte), streaming);
  }

  // The three planes of a block of kBlockPixels pixels, one plane after the
  // other. Where the block's source fits the registers (T::kBlockInRegisters)
  // it is loaded once; otherwise each plane reads it again from L1.
  static void SplitBlock(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, bool nt_green, bool nt_blue,
                         const Constants &k) {
    if constexpr (T::kBlockInRegisters) {
      constexpr size_t kGroups = kBlockPixels / kStep;
      typename T::Pixels p[kGroups];
      for (size_t g = 0; g < kGroups; ++g) p[g] = T::LoadPixels(src + 3 * g * kStep);
      for (size_t g = 0; g < kGroups; ++g) T::Stream(red + g * kStep, T::Shuffle(p[g], k, kRedByte));
      for (size_t g = 0; g < kGroups; ++g) Put(green + g * kStep, T::Shuffle(p[g], k, kGreenByte), nt_green);
      for (size_t g = 0; g < kGroups; ++g) Put(blue + g * kStep, T::Shuffle(p[g], k, kBlueByte), nt_blue);
    } else {
      ExtractBlock(src, red, kRedByte, true, k);
      ExtractBlock(src, green, kGreenByte, nt_green, k);
      ExtractBlock(src, blue, kBlueByte, nt_blue, k);
    }
  }

  static void SplitStep(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t x, const Constants &k) {
    const typename T::Pixels p = T::LoadPixels(src + 3 * x);
    T::Store(red + x, T::Shuffle(p, k, kRedByte));
    T::Store(green + x, T::Shuffle(p, k, kGreenByte));
    T::Store(blue + x, T::Shuffle(p, k, kBlueByte));
  }

  static void SplitRow(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width, StoreKind store) {
    if (width < kStep) return SplitRowScalar(src, red, green, blue, width);
    // A copy of the constants: the compiler keeps it in registers, since no
    // store to a plane can change it.
    const Constants k = T::Constants();
    size_t x = 0;
    if (store == StoreKind::kStreaming && width >= kMinStreamingWidth) {
      const size_t start = BytesToLineBoundary(red);
      for (; x < start; x += kStep) SplitStep(src, red, green, blue, x, k);
      x = start;
      const bool nt_green = SameAlignment(green + x, red + x);
      const bool nt_blue = SameAlignment(blue + x, red + x);
      for (; x + kBlockPixels <= width; x += kBlockPixels) {
        PrefetchBlockSource(src + 3 * x);
        SplitBlock(src + 3 * x, red + x, green + x, blue + x, nt_green, nt_blue, k);
      }
    }
    for (; x + kStep <= width; x += kStep) SplitStep(src, red, green, blue, x, k);
    if (x < width) SplitStep(src, red, green, blue, width - kStep, k);
  }

  static void ExtractRow(const uint8_t *src, uint8_t *dst, size_t width, int byte, StoreKind store) {
    if (width < kStep) return ExtractRowScalar(src, dst, width, byte);
    const Constants k = T::Constants();
    auto step = [&](size_t x) { T::Store(dst + x, T::Shuffle(T::LoadPixels(src + 3 * x), k, byte)); };
    size_t x = 0;
    if (store == StoreKind::kStreaming && width >= kMinStreamingWidth) {
      const size_t start = BytesToLineBoundary(dst);
      for (; x < start; x += kStep) step(x);
      x = start;
      for (; x + kBlockPixels <= width; x += kBlockPixels) {
        PrefetchBlockSource(src + 3 * x);
        ExtractBlock(src + 3 * x, dst + x, byte, true, k);
      }
    }
    for (; x + kStep <= width; x += kStep) step(x);
    if (x < width) step(width - kStep);
  }

  static void Finish(StoreKind store) {
    if (store == StoreKind::kStreaming) _mm_sfence();
  }

  static void Split(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width, size_t height,
                    LoopOrder order, StoreKind store) {
    SplitFrame<SimdRows>(src, red, green, blue, width, height, order, store);
  }

  // Byte-wise copy through a per-vector operation (Op::Vector, Op::Scalar);
  // streaming copies write two whole cache lines a step.
  template <typename Op>
  static void CopyWith(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store, Op op) {
    if (count < kStep) {
      for (size_t i = 0; i < count; ++i) dst[i] = Op::Scalar(src[i]);
      return;
    }
    size_t i = 0;
    if (store == StoreKind::kStreaming && count >= kMinStreamingCount) {
      const size_t start = BytesToLineBoundary(dst);
      for (; i < start; i += kStep) T::Store(dst + i, op.Vector(T::Load(src + i)));
      i = start;
      constexpr size_t kVectors = kCopyStepBytes / kStep;
      for (; i + kCopyStepBytes <= count; i += kCopyStepBytes) {
        Prefetch(src + i + kPrefetchBytes);
        Prefetch(src + i + kPrefetchBytes + kCacheLine);
        Vec v[kVectors];
        for (size_t s = 0; s < kVectors; ++s) v[s] = op.Vector(T::Load(src + i + s * kStep));
        for (size_t s = 0; s < kVectors; ++s) T::Stream(dst + i + s * kStep, v[s]);
      }
    }
    for (; i + kStep <= count; i += kStep) T::Store(dst + i, op.Vector(T::Load(src + i)));
    if (i < count) T::Store(dst + count - kStep, op.Vector(T::Load(src + count - kStep)));
    Finish(store);
  }

  struct Clamp254 {
    Vec limit = T::Splat(254);
    Vec Vector(Vec v) const { return T::Min(v, limit); }
    static uint8_t Scalar(uint8_t v) { return v == 255 ? 254 : v; }
  };

  struct Identity {
    static Vec Vector(Vec v) { return v; }
    static uint8_t Scalar(uint8_t v) { return v; }
  };

  static void GrayClamp(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store) {
    CopyWith(src, dst, count, store, Clamp254{});
  }

  static void Copy(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store) {
    CopyWith(src, dst, count, store, Identity{});
  }
};

}  // namespace
}  // namespace tb::kernels
