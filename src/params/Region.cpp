/*
 * Works out output sizes and mode names purely from the resolution record passed in; callers
 * exchange that record with the camera themselves.
 */
#include "params/Region.h"

#include "params/Choices.h"
#include "params/TextCompare.h"

namespace tb::params {

int32_t OutputSizeDivisor(const TbImageResolution &resolution) {
  const uint32_t masks[] = {resolution.uResampleMask, resolution.uBinSumMode, resolution.uBinAverageMode,
                            resolution.uSkipMode};
  for (const uint32_t mask : masks) {
    if (mask == 0) continue;
    int32_t divisor = 1;
    // Mask 0x5 gives 2 at bit 0, then 4 at bit 2, so 4 is returned; bit 16 starts over at 2.
    for (int32_t bit = 0; bit < 32; ++bit)
      if ((mask >> bit) & 1u) divisor = (bit % 16) + 2;
    return divisor;
  }
  return 1;
}

void ApplyOutputSizeRule(TbImageResolution &resolution) {
  const int32_t divisor = OutputSizeDivisor(resolution);
  // The divisor lies between 1 and 17, so it is never zero; a region width of 1281 with divisor 2
  // gives 640.
  resolution.iWidth = resolution.iWidthFOV / divisor;
  resolution.iHeight = resolution.iHeightFOV / divisor;
}

void SetResolutionMode(TbImageResolution &resolution, const char *mode_name) {
  const bool sum = EqualsIgnoreCase(mode_name, kResolutionModeBinSum2x);
  const bool average = !sum && EqualsIgnoreCase(mode_name, kResolutionModeBinAverage2x);
  // The value 1 is bit 0 alone, which OutputSizeDivisor reads as a divisor of 2.
  resolution.uBinSumMode = sum ? 1u : 0u;
  resolution.uBinAverageMode = average ? 1u : 0u;
  resolution.uSkipMode = 0;
  resolution.uResampleMask = 0;
}

const char *ResolutionModeName(const TbImageResolution &resolution) {
  if (resolution.uResampleMask != 0 || resolution.uSkipMode != 0) return kResolutionModeUnknown;
  if (resolution.uBinSumMode == 0 && resolution.uBinAverageMode == 0) return kResolutionModeNormal;
  // Only a mask of exactly 1 has a name, so 2, or both binnings together, ends as unknown.
  if (resolution.uBinSumMode == 1 && resolution.uBinAverageMode == 0) return kResolutionModeBinSum2x;
  if (resolution.uBinSumMode == 0 && resolution.uBinAverageMode == 1) return kResolutionModeBinAverage2x;
  return kResolutionModeUnknown;
}

TbImageResolution PresetResolution(int32_t index) {
  TbImageResolution preset{};
  preset.iIndex = index;
  return preset;
}

}  // namespace tb::params
