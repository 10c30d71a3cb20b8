#include "PngFixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace simtest {
namespace {

// The libpng part, free of C++ objects with destructors, so that libpng's
// error exit (a longjmp back here) skips none.
bool WriteRows(FILE *file, const PngPicture &picture, const PngChunks &chunks, png_bytep *rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
               picture.depth, picture.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (chunks.gamma_linear) png_set_gAMA_fixed(png, info, PNG_FP_1);
  if (chunks.significant_bits > 0) {
    png_color_8 bits{};
    const auto b = static_cast<png_byte>(chunks.significant_bits);
    bits.red = bits.green = bits.blue = bits.gray = b;
    png_set_sBIT(png, info, &bits);
  }
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string &path, const PngPicture &picture, const PngChunks &chunks) {
  // Rows as PNG stores them: 16-bit samples most significant byte first.
  const size_t bytes_per_sample = picture.depth == 16 ? 2 : 1;
  const size_t row_bytes =
      static_cast<size_t>(picture.width) * static_cast<size_t>(picture.channels) * bytes_per_sample;
  std::vector<png_byte> data(row_bytes * static_cast<size_t>(picture.height));
  for (size_t i = 0; i < picture.samples.size(); ++i) {
    const uint16_t v = picture.samples[i];
    if (bytes_per_sample == 2) {
      data[2 * i] = static_cast<png_byte>(v >> 8);
      data[2 * i + 1] = static_cast<png_byte>(v & 0xFF);
    } else {
      data[i] = static_cast<png_byte>(v);
    }
  }
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = data.data() + y * row_bytes;
  FILE *file = std::fopen(path.c_str(), "wb");
  bool written = file != nullptr && WriteRows(file, picture, chunks, rows.data());
  if (file) written = std::fclose(file) == 0 && written;
  EXPECT_TRUE(written) << "cannot write " << path;
  return written;
}

}  // namespace simtest
