// Portable forms of the kernels: the reference every SIMD form is tested
// against. They write with ordinary stores whatever store kind is asked for.
#include <cstring>

#include "acquisition/kernels/KernelSets.h"

namespace tb::kernels {
namespace {

struct ScalarRows {
  static void SplitRow(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width, StoreKind) {
    SplitRowScalar(src, red, green, blue, width);
  }
  static void ExtractRow(const uint8_t *src, uint8_t *dst, size_t width, int byte, StoreKind) {
    ExtractRowScalar(src, dst, width, byte);
  }
  static void Finish(StoreKind) {}
};

void SplitScalar(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width, size_t height,
                 LoopOrder order, StoreKind store) {
  SplitFrame<ScalarRows>(src, red, green, blue, width, height, order, store);
}

void GrayClampScalar(const uint8_t *src, uint8_t *dst, size_t count, StoreKind) {
  for (size_t i = 0; i < count; ++i) dst[i] = src[i] == 255 ? 254 : src[i];
}

void CopyScalar(const uint8_t *src, uint8_t *dst, size_t count, StoreKind) {
  if (count != 0) std::memcpy(dst, src, count);
}

}  // namespace

const KernelSet kScalarKernels = {Isa::kScalar, "scalar", &SplitScalar, &GrayClampScalar, &CopyScalar};

}  // namespace tb::kernels
