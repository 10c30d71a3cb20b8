// AVX-512 VBMI form of the colour split (this source is compiled with
// AVX-512 F, BW and VBMI and only called after the processor was found to
// offer them). The row loops are SimdRows; this file supplies the vector
// operations. The copies of this form are the AVX2 ones.
//
// The split takes 64 pixels (192 bytes, three 64-byte registers a, b, c) a
// step. VBMI permutes bytes across the whole register from two sources, so a
// colour needs two permutes: the first gathers the colour's bytes that lie in
// a and b (source bytes below 128) into pixel order, the second keeps those
// and fills in the rest from c.
#include "acquisition/kernels/KernelSets.h"

#if TB_KERNELS_X86

#include <immintrin.h>

#include "acquisition/kernels/SimdRows.h"

namespace tb::kernels {
namespace {

struct Avx512Vbmi {
  using Vec = __m512i;
  static constexpr size_t kBytes = 64;
  static constexpr bool kBlockInRegisters = true;  // 32 registers hold a block and the constants

  static Vec Load(const uint8_t *p) { return _mm512_loadu_si512(p); }
  static void Store(uint8_t *p, Vec v) { _mm512_storeu_si512(p, v); }
  static void Stream(uint8_t *p, Vec v) { _mm512_stream_si512(reinterpret_cast<__m512i *>(p), v); }
  static Vec Min(Vec a, Vec b) { return _mm512_min_epu8(a, b); }
  static Vec Splat(uint8_t v) { return _mm512_set1_epi8(static_cast<char>(v)); }

  struct SplitConstants {
    Vec from_ab[3];  // per colour: source byte 3 i + colour, where it lies in a or b
    Vec with_c[3];   // per colour: lane i of the first result, or byte 3 i + colour - 128 of c
  };
  static const SplitConstants &Constants() {
    static const SplitConstants constants = [] {
      SplitConstants k;
      for (int colour = 0; colour < 3; ++colour) {
        alignas(64) uint8_t from_ab[64], with_c[64];
        for (int i = 0; i < 64; ++i) {
          const int source = 3 * i + colour;
          from_ab[i] = static_cast<uint8_t>(source < 128 ? source : 0);
          with_c[i] = static_cast<uint8_t>(source < 128 ? i : 64 + source - 128);
        }
        k.from_ab[colour] = Load(from_ab);
        k.with_c[colour] = Load(with_c);
      }
      return k;
    }();
    return constants;
  }

  struct Pixels {
    Vec a, b, c;
  };
  static Pixels LoadPixels(const uint8_t *src) { return {Load(src), Load(src + 64), Load(src + 128)}; }

  static Vec Shuffle(const Pixels &p, const SplitConstants &k, int byte) {
    const Vec ab = _mm512_permutex2var_epi8(p.a, k.from_ab[byte], p.b);
    return _mm512_permutex2var_epi8(ab, k.with_c[byte], p.c);
  }
};

using Rows = SimdRows<Avx512Vbmi>;

}  // namespace

// The copies are the AVX2 form's (see KernelSets.h).
const KernelSet kAvx512VbmiKernels = {Isa::kAvx512Vbmi, "avx512vbmi", &Rows::Split, &GrayClampAvx2, &CopyAvx2};

}  // namespace tb::kernels

#endif  // TB_KERNELS_X86
