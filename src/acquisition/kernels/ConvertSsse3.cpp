// SSSE3 forms of the kernels (this source is compiled with -mssse3 and only
// called after the processor was found to offer SSSE3). The row loops are
// SimdRows; this file supplies the vector operations.
//
// The split takes 16 pixels (48 bytes, three 16-byte blocks) a step. Byte j of
// block r belongs to colour (16 r + j) mod 3, so the bytes of one colour never
// collide across the blocks: masking and or-ing the three blocks gathers all
// 16 bytes of a colour into one register, and one shuffle with control
// (3 i + colour) mod 16 puts them in pixel order. The mask of block r for
// colour c is the pattern "j mod 3 = (c - 16 r) mod 3", so three patterns
// serve all nine masks.
#include "acquisition/kernels/KernelSets.h"

#if TB_KERNELS_X86

#include <tmmintrin.h>

#include "acquisition/kernels/SimdRows.h"

namespace tb::kernels {
namespace {

struct Ssse3 {
  using Vec = __m128i;
  static constexpr size_t kBytes = 16;
  static constexpr bool kBlockInRegisters = false;  // 16 registers: the block is read again per plane

  static Vec Load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
  static void Store(uint8_t *p, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
  static void Stream(uint8_t *p, Vec v) { _mm_stream_si128(reinterpret_cast<__m128i *>(p), v); }
  static Vec Min(Vec a, Vec b) { return _mm_min_epu8(a, b); }
  static Vec Splat(uint8_t v) { return _mm_set1_epi8(static_cast<char>(v)); }

  struct SplitConstants {
    Vec pattern[3];  // 0xff where j mod 3 = m
    Vec order[3];    // per colour: (3 i + colour) mod 16
  };
  static const SplitConstants &Constants() {
    static const SplitConstants constants = [] {
      SplitConstants k;
      for (int m = 0; m < 3; ++m) {
        alignas(16) uint8_t pattern[16], order[16];
        for (int j = 0; j < 16; ++j) {
          pattern[j] = j % 3 == m ? 0xff : 0;
          order[j] = static_cast<uint8_t>((3 * j + m) & 15);
        }
        k.pattern[m] = Load(pattern);
        k.order[m] = Load(order);
      }
      return k;
    }();
    return constants;
  }

  struct Pixels {
    Vec a, b, c;
  };
  static Pixels LoadPixels(const uint8_t *src) { return {Load(src), Load(src + 16), Load(src + 32)}; }

  static Vec Shuffle(const Pixels &p, const SplitConstants &k, int byte) {
    const Vec mixed =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(p.a, k.pattern[byte]), _mm_and_si128(p.b, k.pattern[(byte + 2) % 3])),
                     _mm_and_si128(p.c, k.pattern[(byte + 1) % 3]));
    return _mm_shuffle_epi8(mixed, k.order[byte]);
  }
};

using Rows = SimdRows<Ssse3>;

}  // namespace

const KernelSet kSsse3Kernels = {Isa::kSsse3, "ssse3", &Rows::Split, &Rows::GrayClamp, &Rows::Copy};

}  // namespace tb::kernels

#endif  // TB_KERNELS_X86
