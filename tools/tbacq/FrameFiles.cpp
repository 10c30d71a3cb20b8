#include "tbacq/FrameFiles.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "tbacq/Platform.h"
#include "tbacq/ToolError.h"

namespace fs = std::filesystem;

namespace tbacq {
namespace {

std::string TempNameFor(const fs::path &path) {
  // Several writers at once (the view's recordings, each on a thread of its
  // own) each get a name of their own.
  static std::atomic<unsigned> counter{0};
  return (path.parent_path() / ("." + path.filename().string() + ".tmp-" + std::to_string(platform::ProcessId()) + "-" +
                                std::to_string(++counter)))
      .string();
}

}  // namespace

PngImage FrameToPng(const std::vector<halcon::Image> &images) {
  if (images.empty()) throw ToolError("write frame", "the grab delivered no image");
  const halcon::Image &first = images[0];
  PngImage png;
  png.width = static_cast<uint32_t>(first.width);
  png.height = static_cast<uint32_t>(first.height);
  if (first.width <= 0 || first.height <= 0)
    throw ToolError("write frame", "the grab delivered an empty image (" + std::to_string(first.width) + " x " +
                                       std::to_string(first.height) + ")");
  // Both sides are known to be positive here; a negative one would have become a huge size_t. 1280
  // x 1024 gives 1310720 pixels.
  const size_t pixels = static_cast<size_t>(first.width) * static_cast<size_t>(first.height);

  if (images.size() == 1 && first.kind == BYTE_IMAGE && first.bytes.size() == pixels) {
    png.samples = first.bytes;
    return png;
  }
  if (images.size() == 1 && first.kind == UINT2_IMAGE && first.bytes.size() == pixels * 2) {
    // Host pixels are in the machine's order (little-endian); PNG stores big-endian.
    png.bit_depth = 16;
    png.samples.resize(pixels * 2);
    for (size_t i = 0; i < pixels; ++i) {
      // Swaps the two bytes of each pixel: 0x1234 arrives as 34 12 and is stored as 12 34.
      png.samples[2 * i] = first.bytes[2 * i + 1];
      png.samples[2 * i + 1] = first.bytes[2 * i];
    }
    return png;
  }
  if (images.size() == 3) {
    // The loop below reads all planes through raw pointers up to the same pixel count, so every
    // plane, the first included, must have that many bytes.
    for (const halcon::Image &plane : images)
      if (plane.kind != BYTE_IMAGE || plane.width != first.width || plane.height != first.height ||
          plane.bytes.size() != pixels)
        throw ToolError("write frame", "the three colour planes differ in type or size");
    png.channels = 3;
    png.samples.resize(pixels * 3);
    const uint8_t *red = images[0].bytes.data(), *green = images[1].bytes.data(), *blue = images[2].bytes.data();
    for (size_t i = 0; i < pixels; ++i) {
      png.samples[3 * i] = red[i];
      png.samples[3 * i + 1] = green[i];
      png.samples[3 * i + 2] = blue[i];
    }
    return png;
  }
  throw ToolError("write frame", "cannot write " + std::to_string(images.size()) + " image(s) of type " +
                                     std::to_string(first.kind) + " as PNG");
}

void PrepareOutputFolder(const std::string &folder) {
  const std::string step = "output folder " + folder;
  std::error_code error;
  if (fs::exists(folder, error) && !fs::is_directory(folder, error))
    throw ToolError(step, "exists and is not a folder");
  // An existing folder is not an error here, so only the error code is tested and not the return
  // value.
  fs::create_directories(folder, error);
  if (error) throw ToolError(step, "cannot be created: " + error.message());
  const std::string probe = TempNameFor(fs::path(folder) / "probe");
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    out << "probe";
    // Buffered bytes may reach the disk only on closing, so the stream is tested after it.
    out.close();
    if (!out) {
      fs::remove(probe, error);
      throw ToolError(step, "is not writable");
    }
  }
  fs::remove(probe, error);
}

void WriteFileAtomically(const std::string &path, const std::vector<uint8_t> &bytes) {
  const std::string temp = TempNameFor(fs::path(path));
  std::error_code error;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw ToolError("write " + path, "cannot create a file in that folder");
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      fs::remove(temp, error);
      throw ToolError("write " + path, "writing failed (disk full?)");
    }
  }
  fs::rename(temp, path, error);
  if (error) {
    // A second error code keeps the rename's message for the exception.
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw ToolError("write " + path, error.message());
  }
}

std::string FrameFileName(uint64_t number) {
  char name[32];
  // Six digits are a minimum: 1000000 gives frame-1000000.png. The longest number has 20 digits,
  // which makes 31 bytes with the terminator.
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(number));
  return name;
}

}  // namespace tbacq
