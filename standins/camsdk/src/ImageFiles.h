// Images replayed as frames: every PNG file of a folder, in name order,
// converted to 8-bit RGB at the sensor size (cut at the right and bottom,
// padded with black).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tbsim {

// Whether this build can read PNG files (libpng found at build time).
bool ImageReplaySupported();

// Empty when the folder holds no readable PNG file (or replay is not built in).
std::vector<std::vector<uint8_t>> LoadImageFolder(const std::string &folder, int32_t width, int32_t height);

}  // namespace tbsim
