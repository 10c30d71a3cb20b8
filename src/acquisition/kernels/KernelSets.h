// The per-instruction-set kernel tables and the frame loop they share.
// Private to the kernels: each SIMD source is compiled for its own instruction
// set, so everything defined here has internal linkage (one copy per source,
// never an instance compiled for AVX2 that a scalar caller could pick up).
#pragma once

#include <cstddef>
#include <cstdint>

#include "acquisition/kernels/Kernels.h"

// TB_KERNELS_X86 is 1 where the build compiles the instruction-set sources
// (an x86-64 target), else 0; the build alone decides it.
#if !defined(TB_KERNELS_X86)
#error "TB_KERNELS_X86 is defined by the build of the kernels"
#endif

namespace tb::kernels {

extern const KernelSet kScalarKernels;
#if TB_KERNELS_X86
extern const KernelSet kSsse3Kernels;
extern const KernelSet kAvx2Kernels;
extern const KernelSet kAvx512VbmiKernels;
// The AVX2 copies, also the AVX-512 form's: 64-byte vectors measured no
// faster for a plain copy, in cache or in memory.
void GrayClampAvx2(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store);
void CopyAvx2(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store);
#endif

namespace {

// Byte order of a BGR24 pixel.
constexpr int kBlueByte = 0;
constexpr int kGreenByte = 1;
constexpr int kRedByte = 2;

// Scalar row forms, also used by the SIMD rows for widths below one vector.
inline void SplitRowScalar(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width) {
  for (size_t x = 0; x < width; ++x) {
    blue[x] = src[3 * x + kBlueByte];
    green[x] = src[3 * x + kGreenByte];
    red[x] = src[3 * x + kRedByte];
  }
}

inline void ExtractRowScalar(const uint8_t *src, uint8_t *dst, size_t width, int byte) {
  for (size_t x = 0; x < width; ++x) dst[x] = src[3 * x + static_cast<size_t>(byte)];
}

// The frame loop of the split: rows reversed, in either order. Rows supplies
// SplitRow (three planes at once), ExtractRow (one plane) and Finish (orders
// non-temporal stores before the caller goes on).
template <typename Rows>
void SplitFrame(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width, size_t height,
                LoopOrder order, StoreKind store) {
  if (width == 0 || height == 0) return;
  const size_t src_stride = width * 3;
  if (order == LoopOrder::kOnePass) {
    for (size_t r = 0; r < height; ++r) {
      const size_t dst_offset = (height - 1 - r) * width;
      Rows::SplitRow(src + r * src_stride, red + dst_offset, green + dst_offset, blue + dst_offset, width, store);
    }
  } else {
    uint8_t *const planes[3] = {red, green, blue};
    const int bytes[3] = {kRedByte, kGreenByte, kBlueByte};
    for (int p = 0; p < 3; ++p) {
      for (size_t r = 0; r < height; ++r) {
        const size_t dst_offset = (height - 1 - r) * width;
        Rows::ExtractRow(src + r * src_stride, planes[p] + dst_offset, width, bytes[p], store);
      }
    }
  }
  Rows::Finish(store);
}

}  // namespace
}  // namespace tb::kernels
