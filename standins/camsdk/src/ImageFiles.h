// Images replayed as frames: every PNG file of a folder, in name order, at the
// sensor size (cut at the right and bottom, padded with black). 8-bit files
// become 8-bit RGB; 16-bit files keep their values, sample for sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tbsim {

struct ReplayImage {
  // 8 for an 8-bit file; for a 16-bit file the bits of its values (the
  // camera's image_bits), every value at most 2^bits - 1.
  int32_t bits = 8;
  int32_t channels = 3;          // 3 RGB; 16-bit gray files keep 1
  std::vector<uint8_t> rgb8;     // 8-bit files: R, G, B of each pixel
  std::vector<uint16_t> values;  // 16-bit files: the gray value, or R, G, B, of each pixel

  bool Deep() const { return !values.empty(); }
  // Channel c of pixel i at the image's own depth (gray files: any c).
  int Value(size_t pixel, int c) const {
    if (!Deep()) return rgb8[pixel * 3 + static_cast<size_t>(c)];
    return values[pixel * static_cast<size_t>(channels) + static_cast<size_t>(channels == 1 ? 0 : c)];
  }
};

// Whether this build can read PNG files (libpng found at build time).
bool ImageReplaySupported();

// Empty when the folder holds no readable PNG file (or replay is not built
// in). `image_bits` is the depth of the values in 16-bit files.
std::vector<ReplayImage> LoadImageFolder(const std::string &folder, int32_t width, int32_t height, int32_t image_bits);

}  // namespace tbsim
