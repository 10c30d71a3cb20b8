// Conversion of a raw frame into the output format, with the camera's image
// settings applied (region, binning, mirror, rotation, gains, monochrome,
// inverse). The order is documented in docs/simulator.md; the tests keep a
// reference implementation of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FramePattern.h"

namespace tbsim {

enum class BinKind { kSkip, kSum, kAverage };

struct ProcessParams {
  uint32_t out_format = 0;                         // kTbPixelMono8, kTbPixelMono16 or kTbPixelBgr8
  int32_t hoff = 0, voff = 0, wfov = 0, hfov = 0;  // region on the sensor
  int32_t divisor = 1;                             // binning factor
  BinKind bin = BinKind::kSkip;
  bool mirror_h = false, mirror_v = false;
  int32_t rotate = 0;  // 0, 1 (90 clockwise), 2 (180), 3 (270 clockwise)
  bool monochrome = false, inverse = false;
  bool mono_sensor = false;
  int32_t gain_r = 100, gain_g = 100, gain_b = 100;  // percent
  double analog = 1.0;                               // brightness factor
  uint32_t frame_number = 0;
  bool frame_number_pixels = true;  // the frame number goes into the first four pixels
};

int BytesPerOutputPixel(uint32_t out_format);

// Gray value of a colour, for gray output and for mono sensors sampling a
// colour image.
constexpr int Luma(int r, int g, int b) {
  return (77 * r + 150 * g + 29 * b + 128) >> 8;
}

// Width and height of the processed frame.
void OutputSize(const ProcessParams &p, int32_t *width, int32_t *height);

// Whether the rows of a processed frame in this format are bottom-up in
// memory (BGR8, as a Windows bitmap) rather than top-down (Mono8, Mono16).
bool OutputBottomUp(uint32_t out_format);

// Writes the processed frame, rows packed in the format's row order, into
// `out` (OutputSize x bytes per pixel bytes). `scratch` is reused between
// calls for rotation.
void ProcessFrame(const RawFrame &raw, const ProcessParams &p, uint8_t *out, std::vector<uint8_t> *scratch);

}  // namespace tbsim
