// SSSE3 forms of the kernels (this source is compiled with -mssse3 and only
// called after the processor was found to offer SSSE3).
//
// The split takes 16 pixels (48 bytes, three 16-byte blocks) a step. Byte j of
// block r belongs to colour (16 r + j) mod 3, so the bytes of one colour never
// collide across the blocks: masking and or-ing the three blocks gathers all
// 16 bytes of a colour into one register, and one shuffle with control
// (3 i + colour) mod 16 puts them in pixel order.
//
// Blocks and streaming stores as in the AVX2 form: the planes are written one
// after the other per block of 128 pixels; the lead destination is brought to
// a 64-byte boundary with ordinary stores, then whole cache lines are written
// with non-temporal stores; a plane aligned differently from the lead's gets
// ordinary stores.
#include "acquisition/kernels/KernelSets.h"

#if TB_KERNELS_X86

#include <tmmintrin.h>

namespace tb::kernels {
namespace {

constexpr size_t kPixelsPerStep = 16;
constexpr size_t kCacheLine = 64;
constexpr size_t kPrefetchBytes = 1024;

// Per colour byte: masks of blocks a, b, c, and the pixel-order shuffle.
struct SplitConstants {
  __m128i mask_a[3];
  __m128i mask_b[3];
  __m128i mask_c[3];
  __m128i order[3];
};

SplitConstants MakeSplitConstants() {
  SplitConstants k;
  for (int colour = 0; colour < 3; ++colour) {
    alignas(16) uint8_t ma[16], mb[16], mc[16], order[16];
    for (int j = 0; j < 16; ++j) {
      ma[j] = j % 3 == colour ? 0xff : 0;
      mb[j] = (j + 16) % 3 == colour ? 0xff : 0;
      mc[j] = (j + 32) % 3 == colour ? 0xff : 0;
      order[j] = static_cast<uint8_t>((3 * j + colour) & 15);
    }
    k.mask_a[colour] = _mm_load_si128(reinterpret_cast<const __m128i *>(ma));
    k.mask_b[colour] = _mm_load_si128(reinterpret_cast<const __m128i *>(mb));
    k.mask_c[colour] = _mm_load_si128(reinterpret_cast<const __m128i *>(mc));
    k.order[colour] = _mm_load_si128(reinterpret_cast<const __m128i *>(order));
  }
  return k;
}

const SplitConstants &Constants() {
  static const SplitConstants constants = MakeSplitConstants();
  return constants;
}

inline __m128i LoadU(const uint8_t *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

struct Pixels16 {
  __m128i a, b, c;
};

inline Pixels16 Load16Pixels(const uint8_t *src) {
  return {LoadU(src), LoadU(src + 16), LoadU(src + 32)};
}

inline __m128i Colour(const Pixels16 &p, const SplitConstants &k, int colour) {
  const __m128i mixed =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(p.a, k.mask_a[colour]), _mm_and_si128(p.b, k.mask_b[colour])),
                   _mm_and_si128(p.c, k.mask_c[colour]));
  return _mm_shuffle_epi8(mixed, k.order[colour]);
}

inline void StoreU(uint8_t *dst, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), v);
}
inline void StoreNt(uint8_t *dst, __m128i v) {
  _mm_stream_si128(reinterpret_cast<__m128i *>(dst), v);
}
inline void Store(uint8_t *dst, __m128i v, bool streaming) {
  if (streaming)
    StoreNt(dst, v);
  else
    StoreU(dst, v);
}

inline size_t BytesToLineBoundary(const uint8_t *p) {
  return (kCacheLine - (reinterpret_cast<uintptr_t>(p) & (kCacheLine - 1))) & (kCacheLine - 1);
}
inline bool SameAlignment16(const uint8_t *p, const uint8_t *lead) {
  return ((reinterpret_cast<uintptr_t>(p) ^ reinterpret_cast<uintptr_t>(lead)) & 15) == 0;
}

inline void PrefetchLines(const uint8_t *p, int lines) {
  for (int l = 0; l < lines; ++l) _mm_prefetch(reinterpret_cast<const char *>(p + 64 * l), _MM_HINT_T0);
}

// Pixels of one block of the split: each plane receives two whole cache lines
// in a burst, one plane after the other, while the block's source stays in L1
// for the second and third reading (see the AVX2 form).
constexpr size_t kBlockPixels = 8 * kPixelsPerStep;
constexpr size_t kMinStreamingWidth = kBlockPixels + kCacheLine;

inline void PrefetchBlockSource(const uint8_t *block) {
  for (size_t line = 0; line < 3 * kBlockPixels / kCacheLine; ++line)
    _mm_prefetch(reinterpret_cast<const char *>(block + kPrefetchBytes + line * kCacheLine), _MM_HINT_T0);
}

inline void ExtractBlock(const uint8_t *src, uint8_t *dst, int byte, bool streaming, const SplitConstants &k) {
  for (size_t s = 0; s < kBlockPixels; s += kPixelsPerStep)
    Store(dst + s, Colour(Load16Pixels(src + 3 * s), k, byte), streaming);
}

struct Ssse3Rows {
  static void SplitRow(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width, StoreKind store) {
    if (width < kPixelsPerStep) return SplitRowScalar(src, red, green, blue, width);
    const SplitConstants &k = Constants();
    auto step = [&](size_t x) {
      const Pixels16 p = Load16Pixels(src + 3 * x);
      StoreU(red + x, Colour(p, k, kRedByte));
      StoreU(green + x, Colour(p, k, kGreenByte));
      StoreU(blue + x, Colour(p, k, kBlueByte));
    };
    size_t x = 0;
    const bool streaming = store == StoreKind::kStreaming && width >= kMinStreamingWidth;
    bool nt_red = false, nt_green = false, nt_blue = false;
    if (streaming) {
      const size_t start = BytesToLineBoundary(red);
      for (; x < start; x += kPixelsPerStep) step(x);
      x = start;
      nt_red = true;
      nt_green = SameAlignment16(green + x, red + x);
      nt_blue = SameAlignment16(blue + x, red + x);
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
    auto step = [&](size_t x) { StoreU(dst + x, Colour(Load16Pixels(src + 3 * x), k, byte)); };
    size_t x = 0;
    const bool streaming = store == StoreKind::kStreaming && width >= kMinStreamingWidth;
    if (streaming) {
      const size_t start = BytesToLineBoundary(dst);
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

void SplitSsse3(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width, size_t height,
                LoopOrder order, StoreKind store) {
  SplitFrame<Ssse3Rows>(src, red, green, blue, width, height, order, store);
}

template <typename Op>
void CopyWith(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store, Op op) {
  constexpr size_t kVector = 16;
  if (count < kVector) {
    for (size_t i = 0; i < count; ++i) dst[i] = op.Scalar(src[i]);
    return;
  }
  size_t i = 0;
  if (store == StoreKind::kStreaming && count >= 16 * kVector) {
    const size_t start = BytesToLineBoundary(dst);
    for (; i < start; i += kVector) StoreU(dst + i, op.Vector(LoadU(src + i)));
    i = start;
    for (; i + 2 * kCacheLine <= count; i += 2 * kCacheLine) {
      PrefetchLines(src + i + kPrefetchBytes, 2);
      __m128i v[8];
      for (int s = 0; s < 8; ++s) v[s] = op.Vector(LoadU(src + i + s * kVector));
      for (int s = 0; s < 8; ++s) StoreNt(dst + i + s * kVector, v[s]);
    }
  }
  for (; i + kVector <= count; i += kVector) StoreU(dst + i, op.Vector(LoadU(src + i)));
  if (i < count) StoreU(dst + count - kVector, op.Vector(LoadU(src + count - kVector)));
  if (store == StoreKind::kStreaming) _mm_sfence();
}

struct Clamp254 {
  __m128i limit = _mm_set1_epi8(static_cast<char>(254));
  __m128i Vector(__m128i v) const { return _mm_min_epu8(v, limit); }
  static uint8_t Scalar(uint8_t v) { return v == 255 ? 254 : v; }
};

struct Identity {
  static __m128i Vector(__m128i v) { return v; }
  static uint8_t Scalar(uint8_t v) { return v; }
};

void GrayClampSsse3(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store) {
  CopyWith(src, dst, count, store, Clamp254{});
}

void CopySsse3(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store) {
  CopyWith(src, dst, count, store, Identity{});
}

}  // namespace

const KernelSet kSsse3Kernels = {Isa::kSsse3, "ssse3", &SplitSsse3, &GrayClampSsse3, &CopySsse3};

}  // namespace tb::kernels

#endif  // TB_KERNELS_X86
