#include "tbacq/Recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "halcon/HostErrors.h"
#include "tbacq/CameraHandle.h"
#include "tbacq/FrameFiles.h"
#include "tbacq/Session.h"
#include "tbacq/ToolError.h"
#include "tbacq/Values.h"

namespace fs = std::filesystem;

namespace tbacq {
namespace {

// What the simulator takes in a camera file (docs/simulator.md).
constexpr size_t kMostNameBytes = 63;
constexpr uint32_t kLeastSide = 16;
constexpr uint32_t kMostSide = 65536;
constexpr const char *kNetworkMark = "@ETH";

// A JSON string: quote, backslash and control characters escaped, the rest
// (UTF-8) as it is.
std::string JsonString(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A network camera's display name is its friendly name, "@ETH" and the host
// address of its connection text; the camera file gives both parts.
struct NameParts {
  std::string friendly_name;
  std::string connection;  // "" for a USB camera
};

NameParts SplitDisplayName(const std::string &display_name) {
  const size_t mark = display_name.rfind(kNetworkMark);
  if (mark == std::string::npos || mark == 0 || mark + 4 == display_name.size()) return {display_name, ""};
  return {display_name.substr(0, mark), "NET-1000M-0.0.0.0@" + display_name.substr(mark + 4)};
}

}  // namespace

RecordedCamera DescribeCamera(const Session &session, CameraHandle &handle) {
  const AcqInstance &instance = handle.Instance();
  RecordedCamera camera;
  camera.display_name =
      session.Text(std::string(instance.open.device, strnlen(instance.open.device, sizeof instance.open.device)));
  camera.bits_per_channel = instance.open.bits_per_channel;
  if (instance.num_channels == 3) {
    camera.colour_sensor = true;
    return camera;
  }
  // A module or camera that does not answer the red gain is taken as mono.
  std::vector<halcon::Value> before, after;
  Herror status = handle.GetParam("red_gain", &before);
  if (status != tb::kOk || before.size() != 1 || before[0].type != DOUBLE_PAR) return camera;
  const double probe = before[0].d == 2.0 ? 1.0 : 2.0;
  status = handle.SetParam("red_gain", halcon::Value::Real(probe));
  if (status != tb::kOk) return camera;
  status = handle.GetParam("red_gain", &after);
  const Herror restored = handle.SetParam("red_gain", before[0]);
  Check("record: set red_gain back to " + FormatValue(before[0]), restored);
  camera.colour_sensor =
      status == tb::kOk && after.size() == 1 && after[0].type == DOUBLE_PAR && after[0].d != before[0].d;
  return camera;
}

std::string CameraFileText(const RecordedCamera &camera, uint32_t width, uint32_t height, std::optional<int> image_bits,
                           std::optional<double> fps) {
  const NameParts name = SplitDisplayName(camera.display_name);
  const std::set<int> depths = {8, camera.bits_per_channel};
  std::string bit_depths;
  for (int depth : depths) bit_depths += (bit_depths.empty() ? "" : ", ") + std::to_string(depth);
  std::string text = "{\n  \"cameras\": [\n    {\n";
  text += "      \"friendly_name\": " + JsonString(name.friendly_name) + ",\n";
  if (!name.connection.empty()) text += "      \"connection\": " + JsonString(name.connection) + ",\n";
  text += "      \"width\": " + std::to_string(width) + ",\n";
  text += "      \"height\": " + std::to_string(height) + ",\n";
  text += std::string("      \"mono\": ") + (camera.colour_sensor ? "false" : "true") + ",\n";
  text += "      \"bit_depths\": [" + bit_depths + "],\n";
  if (fps && *fps >= 0.01 && std::isfinite(*fps)) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.2f", std::min(*fps, 10000.0));
    text += std::string("      \"fps\": ") + rate + ",\n";
  }
  text += "      \"images\": \".\",\n";
  if (image_bits) text += "      \"image_bits\": " + std::to_string(*image_bits) + ",\n";
  text += "      \"recorded\": true\n    }\n  ]\n}\n";
  return text;
}

Recorder::Recorder(std::string folder) : folder_(std::move(folder)) {
  const std::string step = "record folder " + folder_;
  std::error_code error;
  if (fs::is_directory(folder_, error) && !fs::is_empty(folder_, error))
    throw ToolError(step, "holds files already; a recording needs a new or empty folder");
  PrepareOutputFolder(folder_);
}

void Recorder::Begin(const RecordedCamera &camera) {
  const NameParts name = SplitDisplayName(camera.display_name);
  if (name.friendly_name.empty() || name.friendly_name.size() > kMostNameBytes)
    throw ToolError("record " + camera.display_name,
                    "a replayed camera's name is 1 to " + std::to_string(kMostNameBytes) + " bytes");
  camera_ = camera;
}

void Recorder::Add(const PngImage &frame, int bits) {
  if (!camera_) throw ToolError("record", "the camera of the recording is not known yet");
  const std::string step = "record frame " + std::to_string(frames_ + 1);
  if (frames_ >= kMostRecordedFrames)
    throw ToolError(step, "a recording holds at most " + std::to_string(kMostRecordedFrames) + " frames");
  if (frames_ == 0) {
    const bool sizes_ok = frame.width >= kLeastSide && frame.height >= kLeastSide && frame.width <= kMostSide &&
                          frame.height <= kMostSide;
    if (!sizes_ok)
      throw ToolError(step, "frames of " + std::to_string(frame.width) + " x " + std::to_string(frame.height) +
                                " cannot be replayed: the simulated cameras have " + std::to_string(kLeastSide) +
                                " to " + std::to_string(kMostSide) + " pixels a side");
    width_ = frame.width;
    height_ = frame.height;
    channels_ = frame.channels;
    bit_depth_ = frame.bit_depth;
  } else if (frame.width != width_ || frame.height != height_ || frame.channels != channels_ ||
             frame.bit_depth != bit_depth_) {
    throw ToolError(step, "the frame is " + std::to_string(frame.width) + " x " + std::to_string(frame.height) + ", " +
                              std::to_string(frame.channels) + " channel(s) of " + std::to_string(frame.bit_depth) +
                              " bits, the recording's frames " + std::to_string(width_) + " x " +
                              std::to_string(height_) + ", " + std::to_string(channels_) + " of " +
                              std::to_string(bit_depth_));
  }
  const std::string path = (fs::path(folder_) / FrameFileName(frames_ + 1)).string();
  WriteFileAtomically(path, EncodePng(frame));
  ++frames_;
  if (frame.bit_depth == 16) {
    bits_ = std::max(bits_, std::clamp(bits, 9, 16));
    for (size_t i = 0; i + 1 < frame.samples.size(); i += 2)
      max_sample_ = std::max<uint32_t>(max_sample_, (uint32_t{frame.samples[i]} << 8) | frame.samples[i + 1]);
  }
}

void Recorder::Add(const std::vector<halcon::Image> &images) {
  int bits = 8;
  if (!images.empty() && images[0].kind == UINT2_IMAGE) bits = images[0].num_bits ? images[0].num_bits : 16;
  Add(FrameToPng(images), bits);
}

std::string Recorder::Finish(std::optional<double> fps) {
  if (!camera_ || frames_ == 0) throw ToolError("record " + folder_, "no frame was recorded; no camera file written");
  // 16-bit values above the depth's maximum (a camera that scales its values
  // to 16 bits) replay only as 16-bit values.
  std::optional<int> image_bits;
  if (bit_depth_ == 16) image_bits = max_sample_ > (uint32_t{1} << bits_) - 1 ? 16 : bits_;
  // A simulated colour sensor has whole 2 x 2 cells: colour frames of an odd
  // size (binning by an odd factor) replay without their last column or row.
  const uint32_t cell = camera_->colour_sensor ? 2 : 1;
  const std::string text = CameraFileText(*camera_, width_ / cell * cell, height_ / cell * cell, image_bits, fps);
  const std::string path = (fs::path(folder_) / kCameraFileName).string();
  WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
  return path;
}

}  // namespace tbacq
