// PNG files for the replay tests, written sample for sample with libpng's
// low-level writer: 8- or 16-bit, gray or RGB, and no chunk that describes
// the samples unless a test asks for one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace simtest {

struct PngPicture {
  PngPicture(int32_t w, int32_t h, int bits, int samples_per_pixel)
      : width(w),
        height(h),
        depth(bits),
        channels(samples_per_pixel),
        samples(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(samples_per_pixel)) {}

  uint16_t &At(int32_t x, int32_t y, int channel = 0) {
    return samples[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) *
                       static_cast<size_t>(channels) +
                   static_cast<size_t>(channel)];
  }
  uint16_t At(int32_t x, int32_t y, int channel = 0) const { return const_cast<PngPicture *>(this)->At(x, y, channel); }

  int32_t width, height;
  int depth;                      // 8 or 16 bits a sample
  int channels;                   // 1 gray, 3 RGB
  std::vector<uint16_t> samples;  // rows top first, the channels of a pixel side by side
};

// Chunks a file may carry beside the pixels.
struct PngChunks {
  bool gamma_linear = false;  // gAMA 1.0, which a converting reader would apply
  int significant_bits = 0;   // > 0: an sBIT chunk with this many bits
};

// Writes the picture; false (and a test failure) when libpng refuses.
bool WritePng(const std::string &path, const PngPicture &picture, const PngChunks &chunks = {});

}  // namespace simtest
