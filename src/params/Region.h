// Rules on the camera's image-resolution record: the output size of a custom
// region under binning, skipping or resampling, the resolution mode names,
// and the record of a preset.
#pragma once

#include <cstdint>

#include "tbcamsdk/TbSdkTypes.h"

namespace tb::params {

// Divisor of the output size: the first non-zero of the resample mask, the
// sum-binning, the average-binning and the skip mode, read bit by bit from
// bit 0 up; each set bit i gives (i mod 16) + 2, the highest set bit deciding.
// 1 when all four are 0.
int32_t OutputSizeDivisor(const TbImageResolution &resolution);

// Output width and height = region width and height / divisor (truncating).
void ApplyOutputSizeRule(TbImageResolution &resolution);

// Mode members for a mode name: "BINSUM2X" sum-binning 2x, "BINAVR2X"
// average-binning 2x, any other text the full pixels (all four cleared).
void SetResolutionMode(TbImageResolution &resolution, const char *mode_name);

// Name of the record's mode: "Normal", "BINSUM2X", "BINAVR2X" or "Unknown".
const char *ResolutionModeName(const TbImageResolution &resolution);

// A preset's record: the index, every other member zero.
TbImageResolution PresetResolution(int32_t index);

}  // namespace tb::params
