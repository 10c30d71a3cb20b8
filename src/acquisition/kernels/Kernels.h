// Frame conversion kernels of the grab: the colour split of a BGR24 frame into
// three planes with the rows reversed, the 8-bit gray copy that turns 255 into
// 254, and a plain byte copy (16-bit gray frames).
//
// Every kernel has a portable scalar form and, on x86-64, SSSE3, AVX2 and
// AVX-512 VBMI forms that produce byte-identical output; the dispatching functions pick the best
// form the processor offers, once. Sources and destinations may have any
// alignment and any size (the host's pixel pointers are not promised to be
// aligned); sources and destinations must not overlap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tb::kernels {

// Order of the colour split. Both give identical planes.
enum class LoopOrder {
  kOnePass,    // one pass over the source writing three planes at once
  kThreePass,  // one pass per plane (red, green, blue), each reading the whole source
};

// How destinations are written.
enum class StoreKind {
  kNormal,     // ordinary stores: the result stays in cache for the host's next operator
  kStreaming,  // non-temporal stores of whole cache lines: frames larger than the cache
};

enum class Isa { kScalar, kSsse3, kAvx2, kAvx512Vbmi };

using SplitFn = void (*)(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width, size_t height,
                         LoopOrder order, StoreKind store);
using GrayClampFn = void (*)(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store);
using CopyFn = void (*)(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store);

// One implementation of every kernel.
struct KernelSet {
  Isa isa;
  const char *name;  // "scalar", "ssse3", "avx2", "avx512vbmi"
  SplitFn split;
  GrayClampFn gray_clamp;
  CopyFn copy;
};

// The implementation for an instruction set, or null when this build or this
// processor does not offer it.
const KernelSet *KernelsFor(Isa isa);
// The best implementation this processor runs (chosen once).
const KernelSet &ActiveKernels();

// Splits a packed BGR24 frame (width x height pixels, bytes blue, green, red)
// into red, green and blue planes of width x height bytes. Source row r goes to
// plane row height - 1 - r; values are unchanged.
void SplitBgrRowsReversed(const uint8_t *src, uint8_t *red, uint8_t *green, uint8_t *blue, size_t width, size_t height,
                          LoopOrder order, StoreKind store);
// Copies count bytes and writes 254 for every 255.
void CopyGray8Clamp254(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store);
// Copies count bytes unchanged.
void CopyBytes(const uint8_t *src, uint8_t *dst, size_t count, StoreKind store);

// Size in bytes of the last-level cache one thread can use (queried once;
// 8 MiB when the machine does not tell).
size_t LastLevelCacheBytes();
// Store kind for a conversion that reads and writes bytes_touched bytes in all:
// non-temporal once source and destination together need more than half the
// cache. The last-level cache is shared by a core complex and holds more than
// the frame (the host's other images, code, the neighbours' data): a frame
// that fills most of it is evicted before the host reads the planes anyway,
// and ordinary stores then cost a read for ownership of every line on top.
StoreKind ChooseStoreKind(size_t bytes_touched, size_t cache_bytes);
StoreKind ChooseStoreKind(size_t bytes_touched);

}  // namespace tb::kernels
