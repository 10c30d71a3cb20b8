// AVX2 forms of the kernels (this source is compiled with -mavx2 and only
// called after the processor was found to offer AVX2). The row loops are
// SimdRows; this file supplies the vector operations.
//
// The split takes 32 pixels (96 bytes) a step: each 128-bit lane holds 16
// pixels, spread over three registers a, b, c. For 16 pixels in 48 bytes the
// bytes of one colour sit at positions that do not collide across the three
// 16-byte blocks: byte j of block r belongs to colour (16 r + j) mod 3. So two
// blends of the three blocks gather all 16 bytes of a colour into a register,
// and one shuffle with control (3 i + colour) mod 16 puts them in pixel order.
// The blend selector of block r for colour c is the pattern
// "j mod 3 = (c - 16 r) mod 3": three patterns serve every blend.
#include "acquisition/kernels/KernelSets.h"

#if TB_KERNELS_X86

#include <immintrin.h>

#include "acquisition/kernels/SimdRows.h"

namespace tb::kernels {
namespace {

struct Avx2 {
  using Vec = __m256i;
  static constexpr size_t kBytes = 32;
  static constexpr bool kBlockInRegisters = false;  // 16 registers: the block is read again per plane

  static Vec Load(const uint8_t *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }
  static void Store(uint8_t *p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v); }
  static void Stream(uint8_t *p, Vec v) { _mm256_stream_si256(reinterpret_cast<__m256i *>(p), v); }
  static Vec Min(Vec a, Vec b) { return _mm256_min_epu8(a, b); }
  static Vec Splat(uint8_t v) { return _mm256_set1_epi8(static_cast<char>(v)); }

  struct SplitConstants {
    Vec pattern[3];  // 0x80 where j mod 3 = m, in both lanes
    Vec order[3];    // per colour: (3 i + colour) mod 16, in both lanes
  };
  static const SplitConstants &Constants() {
    static const SplitConstants constants = [] {
      SplitConstants k;
      for (int m = 0; m < 3; ++m) {
        alignas(32) uint8_t pattern[32], order[32];
        for (int j = 0; j < 32; ++j) {
          pattern[j] = (j & 15) % 3 == m ? 0x80 : 0;
          order[j] = static_cast<uint8_t>((3 * (j & 15) + m) & 15);
        }
        k.pattern[m] = Load(pattern);
        k.order[m] = Load(order);
      }
      return k;
    }();
    return constants;
  }

  // Lane 0 holds pixels 0 to 15, lane 1 pixels 16 to 31.
  struct Pixels {
    Vec a, b, c;
  };
  static Vec Load2x128(const uint8_t *low, const uint8_t *high) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(low));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
  }
  static Pixels LoadPixels(const uint8_t *src) {
    return {Load2x128(src, src + 48), Load2x128(src + 16, src + 64), Load2x128(src + 32, src + 80)};
  }

  static Vec Shuffle(const Pixels &p, const SplitConstants &k, int byte) {
    const Vec mixed =
        _mm256_blendv_epi8(_mm256_blendv_epi8(p.a, p.b, k.pattern[(byte + 2) % 3]), p.c, k.pattern[(byte + 1) % 3]);
    return _mm256_shuffle_epi8(mixed, k.order[byte]);
  }
};

using Rows = SimdRows<Avx2>;

}  // namespace

void GrayClampAvx2(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store) {
  Rows::GrayClamp(src, dst, count, store);
}

void CopyAvx2(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store) {
  Rows::Copy(src, dst, count, store);
}

const KernelSet kAvx2Kernels = {Isa::kAvx2, "avx2", &Rows::Split, &GrayClampAvx2, &CopyAvx2};

}  // namespace tb::kernels

#endif  // TB_KERNELS_X86
