// Decodes PNG files with libpng (an independent reader) for the tool tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tooltest {

struct DecodedPng {
  uint32_t width = 0, height = 0;
  int bit_depth = 0;
  int color_type = 0;            // 0 gray, 2 RGB
  std::vector<uint8_t> samples;  // rows packed, 16-bit samples big-endian
};

// False (with *error) when the data is not a valid PNG. Uses libpng where the
// build has it; elsewhere a reader of stored (uncompressed) zlib streams only.
bool DecodePng(const std::vector<uint8_t> &png, DecodedPng *out, std::string *error);
// The stored-stream reader alone (also checks every CRC and the Adler-32).
bool DecodeStoredPngForTest(const std::vector<uint8_t> &png, DecodedPng *out, std::string *error);
bool DecodePngFile(const std::string &path, DecodedPng *out, std::string *error);
bool HaveLibpng();
// Whether DecodePng reads what the tool writes in this build.
bool CanDecodeToolPngs();

}  // namespace tooltest
