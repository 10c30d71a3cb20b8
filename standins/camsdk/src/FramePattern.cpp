#include "FramePattern.h"

#include <algorithm>
#include <cstring>

namespace tbsim {

void FillPattern(std::vector<uint8_t> *data, uint32_t format, int32_t width, int32_t height) {
  const size_t bpp = static_cast<size_t>(BytesPerRawPixel(format));
  data->assign(static_cast<size_t>(width) * static_cast<size_t>(height) * bpp, 0);
  uint8_t *p = data->data();
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t v;
      if (format == kRawBayerRG8) {
        // Pixel (5, 3) lies in the cell with origin (4, 2); both its coordinates are odd, so it is
        // a blue sample of value 6.
        const int32_t cx = x & ~1, cy = y & ~1;
        const bool odd_x = (x & 1) != 0, odd_y = (y & 1) != 0;
        if (!odd_y && !odd_x)
          v = static_cast<uint8_t>(cx & 0xFF);
        else if (odd_y && odd_x)
          v = static_cast<uint8_t>((cx + cy) & 0xFF);
        else
          v = static_cast<uint8_t>(cy & 0xFF);
      } else {
        v = static_cast<uint8_t>((x + y) & 0xFF);
      }
      if (bpp == 2) {
        // Times 257 repeats the byte in both halves, which makes byte order irrelevant.
        const uint16_t w = static_cast<uint16_t>(v * 257u);
        std::memcpy(p, &w, 2);
        p += 2;
      } else {
        *p++ = v;
      }
    }
  }
}

namespace {

// Copies columns [x0, x1) of every row from `from` (or writes the bar value
// when `from` is null).
void PaintColumns(RawFrame *frame, const uint8_t *from, int32_t x0, int32_t x1) {
  // The bar is cut at the right edge and does not wrap: at width 100, frame 12 paints columns 96
  // to 99.
  x1 = std::min(x1, frame->width);
  if (x0 >= x1) return;
  const size_t bpp = static_cast<size_t>(BytesPerRawPixel(frame->format));
  const size_t stride = static_cast<size_t>(frame->width) * bpp;
  const size_t offset = static_cast<size_t>(x0) * bpp;
  const size_t count = static_cast<size_t>(x1 - x0) * bpp;
  for (int32_t y = 0; y < frame->height; ++y) {
    uint8_t *row = frame->data.data() + static_cast<size_t>(y) * stride + offset;
    if (from)
      std::memcpy(row, from + static_cast<size_t>(y) * stride + offset, count);
    else
      std::memset(row, 0xFF, count);
  }
}

}  // namespace

void RenderPatternFrame(RawFrame *frame, const std::vector<uint8_t> &base, uint32_t format, int32_t width,
                        int32_t height, uint32_t frame_number) {
  if (!frame->pattern || frame->format != format || frame->width != width || frame->height != height ||
      frame->data.size() != base.size()) {
    frame->data = base;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    frame->bits = IsDeepRaw(format) ? 16 : 8;
    frame->pattern = true;
    frame->bar_at = -1;
  }
  if (frame->bar_at >= 0) PaintColumns(frame, base.data(), frame->bar_at, frame->bar_at + kBarWidth);
  const int32_t bar = BarStart(frame_number, width);
  PaintColumns(frame, nullptr, bar, bar + kBarWidth);
  frame->bar_at = bar;
}

}  // namespace tbsim
