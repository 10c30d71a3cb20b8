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
// Blocks of 128 pixels write the planes one after the other (see
// kBlockPixels). Streaming stores: the row's lead destination (red, or the
// single plane) is brought to a 64-byte boundary with ordinary (overlapping)
// stores, then whole cache lines are written with non-temporal stores; a plane
// whose alignment differs from the lead's is written with ordinary stores.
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

inline void StoreU(uint8_t *dst, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), v);
}
inline void StoreNt(uint8_t *dst, __m256i v) {
  _mm256_stream_si256(reinterpret_cast<__m256i *>(dst), v);
}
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

// Pixels of one block of the split: each plane receives two whole cache lines
// in a burst, one plane after the other, while the block's 384 source bytes
// stay in L1 for the second and third reading. Writing the three planes in
// bursts rather than interleaved store by store keeps the memory system on
// one stream at a time.
constexpr size_t kBlockPixels = 4 * kPixelsPerStep;
// Rows wide enough for the aligned streaming body.
constexpr size_t kMinStreamingWidth = kBlockPixels + kCacheLine;

inline void PrefetchBlockSource(const uint8_t *block) {
  for (size_t line = 0; line < 3 * kBlockPixels / kCacheLine; ++line)
    _mm_prefetch(reinterpret_cast<const char *>(block + kPrefetchBytes + line * kCacheLine), _MM_HINT_T0);
}

inline void ExtractBlock(const uint8_t *src, uint8_t *dst, int byte, bool streaming, const SplitConstants &k) {
  for (size_t s = 0; s < kBlockPixels; s += kPixelsPerStep)
    Store(dst + s, Colour(Load32Pixels(src + 3 * s), k, byte), streaming);
}

struct Avx2Rows {
  static void SplitRow(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width, StoreKind store) {
    if (width < kPixelsPerStep) return SplitRowScalar(src, red, green, blue, width);
    const SplitConstants &k = Constants();
    auto step = [&](size_t x) {
      const Pixels32 p = Load32Pixels(src + 3 * x);
      StoreU(red + x, Colour(p, k, kRedByte));
      StoreU(green + x, Colour(p, k, kGreenByte));
      StoreU(blue + x, Colour(p, k, kBlueByte));
    };
    size_t x = 0;
    const bool streaming = store == StoreKind::kStreaming && width >= kMinStreamingWidth;
    bool nt_red = false, nt_green = false, nt_blue = false;
    if (streaming) {
      const size_t start = PixelsToLineBoundary(red);
      for (; x < start; x += kPixelsPerStep) step(x);
      x = start;
      nt_red = true;
      nt_green = SameAlignment32(green + x, red + x);
      nt_blue = SameAlignment32(blue + x, red + x);
    }
    for (; x + kBlockPixels <= width; x += kBlockPixels) {
      if (streaming) PrefetchBlockSource(src + 3 * x);
      ExtractBlock(src + 3 * x, red + x, kRedByte, nt_red, k);
      ExtractBlock(src + 3 * x, green + x, kGreenByte, nt_green, k);
      ExtractBlock(src + 3 * x, blue + x, kBlueByte, nt_blue, k);
    }
    for (; x + kPixelsPerStep <= width; x += kPixelsPerStep) step(x);
    if (x < width) step(width - kPixelsPerStep);
  }

  static void ExtractRow(const uint8_t *src, uint8_t *dst, size_t width, int byte, StoreKind store) {
    if (width < kPixelsPerStep) return ExtractRowScalar(src, dst, width, byte);
    const SplitConstants &k = Constants();
    auto step = [&](size_t x) { StoreU(dst + x, Colour(Load32Pixels(src + 3 * x), k, byte)); };
    size_t x = 0;
    const bool streaming = store == StoreKind::kStreaming && width >= kMinStreamingWidth;
    if (streaming) {
      const size_t start = PixelsToLineBoundary(dst);
      for (; x < start; x += kPixelsPerStep) step(x);
      x = start;
    }
    for (; x + kBlockPixels <= width; x += kBlockPixels) {
      if (streaming) PrefetchBlockSource(src + 3 * x);
      ExtractBlock(src + 3 * x, dst + x, byte, streaming, k);
    }
    for (; x + kPixelsPerStep <= width; x += kPixelsPerStep) step(x);
    if (x < width) step(width - kPixelsPerStep);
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
