/*
 * Loads the PNG files of a folder as RGB images of one common size, or, without TBSIM_HAVE_PNG,
 * compiles to stubs that report no support and return nothing. LoadImageFolder gathers and sorts
 * the paths, then has ReadPng decode and fit each one, leaving out files that fail.
 */
#include "ImageFiles.h"

#include <algorithm>
#include <cctype>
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

bool ReadPng(const std::string &path, int32_t width, int32_t height, std::vector<uint8_t> *rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  // Bounds the size before the pixel buffer is allocated. Leaving before the read is finished
  // means the image must be freed by hand.
  if (image.width == 0 || image.height == 0 || image.width > 65536 || image.height > 65536) {
    png_image_free(&image);
    return false;
  }
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  // The zero fill is the black padding: at width 120, a 100-pixel row leaves 20 black pixels.
  rgb->assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 0);
  const int32_t cw = std::min<int32_t>(width, static_cast<int32_t>(image.width));
  const int32_t ch = std::min<int32_t>(height, static_cast<int32_t>(image.height));
  for (int32_t y = 0; y < ch; ++y)
    std::copy_n(pixels.data() + static_cast<size_t>(y) * image.width * 3, static_cast<size_t>(cw) * 3,
                rgb->data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
  return true;
}

}  // namespace

std::vector<std::vector<uint8_t>> LoadImageFolder(const std::string &folder, int32_t width, int32_t height) {
  std::vector<std::vector<uint8_t>> images;
  std::vector<std::string> files;
  std::error_code ec;
  // With `ec`, a folder that cannot be opened gives an empty loop instead of an exception.
  for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") files.push_back(entry.path().string());
  }
  // Directory order is unspecified. The sort compares characters, so "10.png" comes before
  // "2.png".
  std::sort(files.begin(), files.end());
  for (const std::string &file : files) {
    std::vector<uint8_t> rgb;
    if (ReadPng(file, width, height, &rgb)) images.push_back(std::move(rgb));
  }
  return images;
}

#else

bool ImageReplaySupported() {
  return false;
}

std::vector<std::vector<uint8_t>> LoadImageFolder(const std::string &, int32_t, int32_t) {
  return {};
}

#endif

}  // namespace tbsim
