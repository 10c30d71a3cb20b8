// AVX2 forms of the kernels (this source is compiled with -mavx2 and only
// called after the processor was found to offer AVX2).
//
// The split takes 32 pixels (96 bytes) a step: each 128-bit lane holds 16
// pixels, spread over three registers a, b, c. For 16 pixels in 48 bytes the
// bytes of one colour sit at positions that do not collide across the three
// 16-byte blocks: byte j of block r belongs to colour (16 r + j) mod 3. So one
// blend of the three blocks gathers all 16 bytes of a colour into a register,
// and one shuffle with control (3 i + colour) mod 16 puts them in pixel order.
//
// Streaming stores: the row's lead destination (red, or the single plane) is
// brought to a 64-byte boundary with ordinary (overlapping) stores, then whole
// cache lines are written with non-temporal stores; a plane whose alignment
// differs from the lead's is written with ordinary stores.
#include "acquisition/kernels/KernelSets.h"

#if TB_KERNELS_X86

#include <immintrin.h>

namespace tb::kernels {
namespace {

constexpr size_t kPixelsPerStep = 32;
constexpr size_t kCacheLine = 64;
// Source prefetch distance for frames that come from memory.
constexpr size_t kPrefetchBytes = 1024;

// Per colour byte: blend selectors for blocks b and c, and the pixel-order shuffle.
struct SplitConstants {
  __m256i select_b[3];
  __m256i select_c[3];
  __m256i order[3];
};

SplitConstants MakeSplitConstants() {
  SplitConstants k;
  for (int colour = 0; colour < 3; ++colour) {
    alignas(16) uint8_t sel_b[16], sel_c[16], order[16];
    for (int j = 0; j < 16; ++j) {
      sel_b[j] = (j + 16) % 3 == colour ? 0x80 : 0;
      sel_c[j] = (j + 32) % 3 == colour ? 0x80 : 0;
      order[j] = static_cast<uint8_t>((3 * j + colour) & 15);
    }
    k.select_b[colour] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(sel_b)));
    k.select_c[colour] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(sel_c)));
    k.order[colour] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(order)));
  }
  return k;
}

const SplitConstants &Constants() {
  static const SplitConstants constants = MakeSplitConstants();
  return constants;
}

inline __m256i Load2x128(const uint8_t *low, const uint8_t *high) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(low));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(high));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

struct Pixels32 {
  __m256i a, b, c;
};

inline Pixels32 Load32Pixels(const uint8_t *src) {
  return {Load2x128(src, src + 48), Load2x128(src + 16, src + 64), Load2x128(src + 32, src + 80)};
}

inline __m256i Colour(const Pixels32 &p, const SplitConstants &k, int colour) {
  const __m256i mixed = _mm256_blendv_epi8(_mm256_blendv_epi8(p.a, p.b, k.select_b[colour]), p.c, k.select_c[colour]);
  return _mm256_shuffle_epi8(mixed, k.order[colour]);
}

inline void StoreU(uint8_t *dst, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), v); }
inline void StoreNt(uint8_t *dst, __m256i v) { _mm256_stream_si256(reinterpret_cast<__m256i *>(dst), v); }
inline void Store(uint8_t *dst, __m256i v, bool streaming) {
  if (streaming)
    StoreNt(dst, v);
  else
    StoreU(dst, v);
}

inline size_t PixelsToLineBoundary(const uint8_t *p) {
  return (kCacheLine - (reinterpret_cast<uintptr_t>(p) & (kCacheLine - 1))) & (kCacheLine - 1);
}
inline bool SameAlignment32(const uint8_t *p, const uint8_t *lead) {
  return ((reinterpret_cast<uintptr_t>(p) ^ reinterpret_cast<uintptr_t>(lead)) & 31) == 0;
}

// Rows wide enough for the aligned streaming body.
constexpr size_t kMinStreamingWidth = 4 * kPixelsPerStep;

struct Avx2Rows {
  static void SplitRow(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width,
                       StoreKind store) {
    if (width < kPixelsPerStep) return SplitRowScalar(src, red, green, blue, width);
    const SplitConstants &k = Constants();
    auto step = [&](size_t x, bool nt_red, bool nt_green, bool nt_blue) {
      const Pixels32 p = Load32Pixels(src + 3 * x);
      Store(red + x, Colour(p, k, kRedByte), nt_red);
      Store(green + x, Colour(p, k, kGreenByte), nt_green);
      Store(blue + x, Colour(p, k, kBlueByte), nt_blue);
    };
    size_t x = 0;
    if (store == StoreKind::kStreaming && width >= kMinStreamingWidth) {
      const size_t start = PixelsToLineBoundary(red);
      for (; x < start; x += kPixelsPerStep) step(x, false, false, false);
      x = start;
      const bool nt_green = SameAlignment32(green + x, red + x);
      const bool nt_blue = SameAlignment32(blue + x, red + x);
      for (; x + 2 * kPixelsPerStep <= width; x += 2 * kPixelsPerStep) {
        _mm_prefetch(reinterpret_cast<const char *>(src + 3 * x + kPrefetchBytes), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(src + 3 * x + kPrefetchBytes + 64), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(src + 3 * x + kPrefetchBytes + 128), _MM_HINT_T0);
        // Both halves first, then each plane's cache line in two adjacent stores.
        const Pixels32 p0 = Load32Pixels(src + 3 * x);
        const Pixels32 p1 = Load32Pixels(src + 3 * x + 3 * kPixelsPerStep);
        const __m256i r0 = Colour(p0, k, kRedByte), r1 = Colour(p1, k, kRedByte);
        const __m256i g0 = Colour(p0, k, kGreenByte), g1 = Colour(p1, k, kGreenByte);
        const __m256i b0 = Colour(p0, k, kBlueByte), b1 = Colour(p1, k, kBlueByte);
        StoreNt(red + x, r0);
        StoreNt(red + x + kPixelsPerStep, r1);
        Store(green + x, g0, nt_green);
        Store(green + x + kPixelsPerStep, g1, nt_green);
        Store(blue + x, b0, nt_blue);
        Store(blue + x + kPixelsPerStep, b1, nt_blue);
      }
    }
    for (; x + kPixelsPerStep <= width; x += kPixelsPerStep) step(x, false, false, false);
    if (x < width) step(width - kPixelsPerStep, false, false, false);
  }

  static void ExtractRow(const uint8_t *src, uint8_t *dst, size_t width, int byte, StoreKind store) {
    if (width < kPixelsPerStep) return ExtractRowScalar(src, dst, width, byte);
    const SplitConstants &k = Constants();
    auto step = [&](size_t x, bool nt) { Store(dst + x, Colour(Load32Pixels(src + 3 * x), k, byte), nt); };
    size_t x = 0;
    if (store == StoreKind::kStreaming && width >= kMinStreamingWidth) {
      const size_t start = PixelsToLineBoundary(dst);
      for (; x < start; x += kPixelsPerStep) step(x, false);
      x = start;
      for (; x + 2 * kPixelsPerStep <= width; x += 2 * kPixelsPerStep) {
        _mm_prefetch(reinterpret_cast<const char *>(src + 3 * x + kPrefetchBytes), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(src + 3 * x + kPrefetchBytes + 64), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char *>(src + 3 * x + kPrefetchBytes + 128), _MM_HINT_T0);
        step(x, true);
        step(x + kPixelsPerStep, true);
      }
    }
    for (; x + kPixelsPerStep <= width; x += kPixelsPerStep) step(x, false);
    if (x < width) step(width - kPixelsPerStep, false);
  }

  static void Finish(StoreKind store) {
    if (store == StoreKind::kStreaming) _mm_sfence();
  }
};

void SplitAvx2(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width, size_t height,
               LoopOrder order, StoreKind store) {
  SplitFrame<Avx2Rows>(src, red, green, blue, width, height, order, store);
}

// Byte-wise copy with a per-vector operation, 128 bytes (two cache lines) a
// step when streaming.
template <typename Op>
void CopyWith(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store, Op op) {
  constexpr size_t kVector = 32;
  if (count < kVector) {
    for (size_t i = 0; i < count; ++i) dst[i] = op.Scalar(src[i]);
    return;
  }
  auto load = [&](size_t i) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + i)); };
  size_t i = 0;
  if (store == StoreKind::kStreaming && count >= 8 * kVector) {
    const size_t start = PixelsToLineBoundary(dst);
    for (; i < start; i += kVector) StoreU(dst + i, op.Vector(load(i)));
    i = start;
    for (; i + 4 * kVector <= count; i += 4 * kVector) {
      _mm_prefetch(reinterpret_cast<const char *>(src + i + kPrefetchBytes), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char *>(src + i + kPrefetchBytes + 64), _MM_HINT_T0);
      const __m256i v0 = op.Vector(load(i));
      const __m256i v1 = op.Vector(load(i + kVector));
      const __m256i v2 = op.Vector(load(i + 2 * kVector));
      const __m256i v3 = op.Vector(load(i + 3 * kVector));
      StoreNt(dst + i, v0);
      StoreNt(dst + i + kVector, v1);
      StoreNt(dst + i + 2 * kVector, v2);
      StoreNt(dst + i + 3 * kVector, v3);
    }
  }
  for (; i + kVector <= count; i += kVector) StoreU(dst + i, op.Vector(load(i)));
  if (i < count) StoreU(dst + count - kVector, op.Vector(load(count - kVector)));
  if (store == StoreKind::kStreaming) _mm_sfence();
}

struct Clamp254 {
  __m256i limit = _mm256_set1_epi8(static_cast<char>(254));
  __m256i Vector(__m256i v) const { return _mm256_min_epu8(v, limit); }
  static uint8_t Scalar(uint8_t v) { return v == 255 ? 254 : v; }
};

struct Identity {
  static __m256i Vector(__m256i v) { return v; }
  static uint8_t Scalar(uint8_t v) { return v; }
};

void GrayClampAvx2(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store) {
  CopyWith(src, dst, count, store, Clamp254{});
}

void CopyAvx2(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store) {
  CopyWith(src, dst, count, store, Identity{});
}

}  // namespace

const KernelSet kAvx2Kernels = {Isa::kAvx2, "avx2", &SplitAvx2, &GrayClampAvx2, &CopyAvx2};

}  // namespace tb::kernels

#endif  // TB_KERNELS_X86
