// Run-time choice of the kernel implementation and the dispatching functions.
#include "acquisition/kernels/KernelSets.h"

namespace tb::kernels {
namespace {

#if TB_KERNELS_X86
// Gates entry into sources compiled for one instruction set, whose code would fault on a processor
// without it.
bool ProcessorOffers(Isa isa) {
  __builtin_cpu_init();
  switch (isa) {
    case Isa::kScalar:
      return true;
    case Isa::kSsse3:
      return __builtin_cpu_supports("ssse3");
    case Isa::kAvx2:
      return __builtin_cpu_supports("avx2");
    case Isa::kAvx512Vbmi:
      // The split source is compiled with all three extensions, so one missing rules the set out.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
  }
  return false;
}
#endif

// Tests run from widest vectors to narrowest, because a processor with AVX2 also reports SSSE3 and
// would otherwise stop at the slower set.
const KernelSet &ChooseKernels() {
#if TB_KERNELS_X86
  if (ProcessorOffers(Isa::kAvx512Vbmi)) return kAvx512VbmiKernels;
  if (ProcessorOffers(Isa::kAvx2)) return kAvx2Kernels;
  if (ProcessorOffers(Isa::kSsse3)) return kSsse3Kernels;
#endif
  return kScalarKernels;
}

}  // namespace

// Null means this build or processor cannot run the set, so callers must check before using the
// table.
const KernelSet *KernelsFor(Isa isa) {
  switch (isa) {
    case Isa::kScalar:
      return &kScalarKernels;
#if TB_KERNELS_X86
    case Isa::kSsse3:
      return ProcessorOffers(isa) ? &kSsse3Kernels : nullptr;
    case Isa::kAvx2:
      return ProcessorOffers(isa) ? &kAvx2Kernels : nullptr;
    case Isa::kAvx512Vbmi:
      return ProcessorOffers(isa) ? &kAvx512VbmiKernels : nullptr;
#else
    default:
      return nullptr;
#endif
  }
  return nullptr;
}

// The function-local static runs the processor tests on the first call only; C++ makes that
// initialisation thread-safe.
const KernelSet &ActiveKernels() {
  static const KernelSet &active = ChooseKernels();
  return active;
}

void SplitBgrRowsReversed(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width, size_t height,
                          LoopOrder order, StoreKind store) {
  ActiveKernels().split(src, red, green, blue, width, height, order, store);
}

void CopyGray8Clamp254(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store) {
  ActiveKernels().gray_clamp(src, dst, count, store);
}

void CopyBytes(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store) {
  ActiveKernels().copy(src, dst, count, store);
}

// With an 8 MiB cache the limit is 4 MiB: a 1920 x 1080 colour split touches 12,441,600 bytes and
// streams, while exactly 4 MiB keeps ordinary stores.
StoreKind ChooseStoreKind(size_t bytes_touched, size_t cache_bytes) {
  return bytes_touched > cache_bytes / 2 ? StoreKind::kStreaming : StoreKind::kNormal;
}

StoreKind ChooseStoreKind(size_t bytes_touched) {
  return ChooseStoreKind(bytes_touched, LastLevelCacheBytes());
}

}  // namespace tb::kernels
