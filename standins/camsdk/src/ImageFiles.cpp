#include "ImageFiles.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <filesystem>

#if defined(TBSIM_HAVE_PNG)
#include <png.h>
#endif

namespace tbsim {

#if defined(TBSIM_HAVE_PNG)

bool ImageReplaySupported() {
  return true;
}

namespace {

// Largest side of a file the replay reads.
constexpr png_uint_32 kMaxFileSide = 65536;

// 8-bit files through libpng's simplified reader, which converts any colour
// type to 8-bit RGB (palette expanded, gray to R = G = B, alpha composed).
bool ReadPng8(const std::string &path, int32_t width, int32_t height, ReplayImage *out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  if (image.width == 0 || image.height == 0 || image.width > kMaxFileSide || image.height > kMaxFileSide) {
    png_image_free(&image);
    return false;
  }
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out->bits = 8;
  out->channels = 3;
  out->rgb8.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
  const int32_t cw = std::min<int32_t>(width, static_cast<int32_t>(image.width));
  const int32_t ch = std::min<int32_t>(height, static_cast<int32_t>(image.height));
  for (int32_t y = 0; y < ch; ++y)
    std::copy_n(pixels.data() + static_cast<size_t>(y) * image.width * 3, static_cast<size_t>(cw) * 3,
                out->rgb8.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
  return true;
}

enum class DeepRead { kRead, kNotDeep, kFailed };

// A 16-bit file as stored: big-endian samples, gray or RGB (alpha dropped).
struct DeepFile {
  png_uint_32 width = 0, height = 0;
  int channels = 0;
  std::vector<png_byte> samples;
  std::vector<png_bytep> rows;
};

// The libpng part. libpng reports errors by a longjmp back to the setjmp
// below: every object with a destructor lives in the caller's frame, and
// nothing read after the jump is changed after the setjmp.
DeepRead ReadDeepFrom(FILE *file, DeepFile *deep) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return DeepRead::kFailed;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return DeepRead::kFailed;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  if (png_get_bit_depth(png, info) != 16) {
    png_destroy_read_struct(&png, &info, nullptr);
    return DeepRead::kNotDeep;
  }
  deep->width = png_get_image_width(png, info);
  deep->height = png_get_image_height(png, info);
  if (deep->width == 0 || deep->height == 0 || deep->width > kMaxFileSide || deep->height > kMaxFileSide) {
    png_destroy_read_struct(&png, &info, nullptr);
    return DeepRead::kFailed;
  }
  // The samples as they are: no gamma, no scaling to sBIT, alpha dropped.
  png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  deep->channels = png_get_channels(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  if ((deep->channels != 1 && deep->channels != 3) || row_bytes != size_t{deep->width} * deep->channels * 2) {
    png_destroy_read_struct(&png, &info, nullptr);
    return DeepRead::kFailed;
  }
  deep->samples.resize(row_bytes * deep->height);
  deep->rows.resize(deep->height);
  for (png_uint_32 y = 0; y < deep->height; ++y) deep->rows[y] = deep->samples.data() + row_bytes * y;
  png_read_image(png, deep->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return DeepRead::kRead;
}

DeepRead ReadDeep(const std::string &path, DeepFile *deep) {
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return DeepRead::kFailed;
  const DeepRead result = ReadDeepFrom(file, deep);
  std::fclose(file);
  return result;
}

// A 16-bit file at the sensor size, every value at most 2^bits - 1.
void TakeDeep(const DeepFile &deep, int32_t width, int32_t height, int32_t bits, ReplayImage *out) {
  const uint16_t max = static_cast<uint16_t>((1u << bits) - 1u);
  const size_t channels = static_cast<size_t>(deep.channels);
  out->bits = bits;
  out->channels = deep.channels;
  out->values.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * channels, 0);
  const int32_t cw = std::min<int32_t>(width, static_cast<int32_t>(deep.width));
  const int32_t ch = std::min<int32_t>(height, static_cast<int32_t>(deep.height));
  for (int32_t y = 0; y < ch; ++y) {
    const png_byte *from = deep.rows[static_cast<size_t>(y)];
    uint16_t *to = out->values.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * channels;
    for (size_t i = 0; i < static_cast<size_t>(cw) * channels; ++i)
      to[i] = std::min<uint16_t>(max, static_cast<uint16_t>(from[2 * i] << 8 | from[2 * i + 1]));
  }
}

bool ReadPng(const std::string &path, int32_t width, int32_t height, int32_t image_bits, ReplayImage *out) {
  DeepFile deep;
  switch (ReadDeep(path, &deep)) {
    case DeepRead::kRead:
      TakeDeep(deep, width, height, image_bits, out);
      return true;
    case DeepRead::kNotDeep:
      return ReadPng8(path, width, height, out);
    case DeepRead::kFailed:
      break;
  }
  return false;
}

}  // namespace

std::vector<ReplayImage> LoadImageFolder(const std::string &folder, int32_t width, int32_t height, int32_t image_bits) {
  std::vector<ReplayImage> images;
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  for (const std::string &file : files) {
    ReplayImage image;
    if (ReadPng(file, width, height, image_bits, &image)) images.push_back(std::move(image));
  }
  return images;
}

#else

bool ImageReplaySupported() {
  return false;
}

std::vector<ReplayImage> LoadImageFolder(const std::string &, int32_t, int32_t, int32_t) {
  return {};
}

#endif

}  // namespace tbsim
