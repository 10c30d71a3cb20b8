#include "acquisition/ExtractChannels.h"

#include <cstddef>

#include "acquisition/kernels/Kernels.h"
#include "halcon/HalconServices.h"
#include "halcon/HostErrors.h"

namespace {

// Cache level whose figure picks the loop order, and the figure above which
// one pass writing three planes at once is taken.
constexpr int32_t kCacheLevelForLoopOrder = 1;
constexpr int64_t kOnePassAboveCache = 8;

}  // namespace

Herror ExtractChannelsFromRGB24(const AcqInstance *fginst, const uint8_t *pRGBuffer, uint8_t *red, uint8_t *green,
                                uint8_t *blue) noexcept {
  if (fginst->open.image_width <= 0 || fginst->open.image_height <= 0) return tb::kOk;
  const size_t width = static_cast<size_t>(fginst->open.image_width);
  const size_t height = static_cast<size_t>(fginst->open.image_height);
  const tb::kernels::LoopOrder order = HGVGet_CPUCache(kCacheLevelForLoopOrder) > kOnePassAboveCache
                                           ? tb::kernels::LoopOrder::kOnePass
                                           : tb::kernels::LoopOrder::kThreePass;
  // The frame is read once and three planes of the same size are written.
  const size_t bytes_touched = 2 * 3 * width * height;
  tb::kernels::SplitBgrRowsReversed(pRGBuffer, red, green, blue, width, height, order,
                                    tb::kernels::ChooseStoreKind(bytes_touched));
  return tb::kOk;
}
