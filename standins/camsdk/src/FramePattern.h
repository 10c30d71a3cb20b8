// The raw frames a simulated sensor makes: a fixed test pattern with a moving
// bar (documented in docs/simulator.md), or replayed images.
//
// Sensor pattern at sensor pixel (x, y), 8-bit values:
//   mono sensor:   g = (x + y) & 0xFF
//   colour sensor: Bayer RG mosaic of a scene that is constant over each 2 x 2
//                  cell with origin (cx, cy) = (x & ~1, y & ~1):
//                  R = cx & 0xFF, G = cy & 0xFF, B = (cx + cy) & 0xFF
//   moving bar:    columns [b, b + 16) with b = (8 * frame number) % width are
//                  255 in every sample (white).
// 16-bit mono raw frames hold the 8-bit value times 257 (bar 65535).
#pragma once

#include <cstdint>
#include <vector>

namespace tbsim {

// Raw frame formats of the simulated sensors (GigE Vision codes). RGB raw
// frames are the replayed pictures of a camera that replays a recording.
constexpr uint32_t kRawBayerRG8 = 0x01080009u;
constexpr uint32_t kRawMono8 = 0x01080001u;
constexpr uint32_t kRawMono16 = 0x01100007u;
constexpr uint32_t kRawRgb8 = 0x02180014u;
constexpr uint32_t kRawRgb16 = 0x02300033u;

constexpr int32_t kBarWidth = 16;

inline int32_t BarStart(uint32_t frame_number, int32_t width) {
  return static_cast<int32_t>((static_cast<uint64_t>(frame_number) * 8u) % static_cast<uint64_t>(width));
}

inline int BytesPerRawPixel(uint32_t raw_format) {
  switch (raw_format) {
    case kRawMono16:
      return 2;
    case kRawRgb8:
      return 3;
    case kRawRgb16:
      return 6;
    default:
      return 1;
  }
}

inline bool IsDeepRaw(uint32_t raw_format) {
  return raw_format == kRawMono16 || raw_format == kRawRgb16;
}

// One raw buffer of a camera's ring, with what it currently holds so that the
// next frame only redraws what changed.
struct RawFrame {
  std::vector<uint8_t> data;
  uint32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits = 8;      // significant bits of a 16-bit frame's values (16 for the pattern)
  int32_t bar_at = -1;   // column of the bar drawn into `data`, -1 when none
  bool pattern = false;  // `data` holds the test pattern (not a replayed image)
};

// Full-frame pattern without bar.
void FillPattern(std::vector<uint8_t> *data, uint32_t format, int32_t width, int32_t height);

// Makes frame `frame_number` in `frame`. `base` is the full pattern without bar
// in the same format (kept by the camera so that a frame costs only the bar).
void RenderPatternFrame(RawFrame *frame, const std::vector<uint8_t> &base, uint32_t format, int32_t width,
                        int32_t height, uint32_t frame_number);

}  // namespace tbsim
