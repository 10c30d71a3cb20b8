// A recording: frames of one camera as the host received them, written into
// a folder as PNG files (frame-000001.png, ... in recording order; 8-bit gray,
// 16-bit gray with the values as delivered, or RGB), and at the end a camera
// file, camera.json, that makes the simulated SDK replay them as a virtual
// camera of the same name, size, colour or mono sensor and bit depths
// (TBCAMSIM_CONFIG=folder/camera.json; see docs/simulator.md, "A camera from
// a recording"). `tbacq record` and the view's Record button both use it.
//
// The folder must be new or empty, so that no other PNG file joins the
// replay. Every file is written under a temporary name and renamed when
// complete; the camera file comes last, so a folder with a camera file holds
// a whole recording. Not thread-safe: one recorder is fed by one thread (or
// under its owner's lock).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HalconStandin.h"
#include "tbacq/PngWriter.h"

namespace tbacq {

class CameraHandle;
class Session;

// What the camera file says about the camera the frames came from.
struct RecordedCamera {
  std::string display_name;  // as the module lists it (UTF-8); "NAME@ETHADDR" for a network camera
  bool colour_sensor = false;
  int bits_per_channel = 8;  // the depth the camera was opened with
};

// The camera of an open handle: its display name from the host record, its
// depth, and whether its sensor is a colour one. A colour handle has a colour
// sensor; for a gray one the red gain tells, which only a colour sensor
// takes: it is set to another value, read back and set back before the
// recording's first grab. Throws ToolError when the module refuses.
RecordedCamera DescribeCamera(const Session &session, CameraHandle &handle);

constexpr uint64_t kMostRecordedFrames = 999999;  // six digits keep the names in frame order
constexpr double kMostRecordedSeconds = 86400;    // a day
constexpr const char *kCameraFileName = "camera.json";

class Recorder {
 public:
  // Creates the folder when missing and checks that it is empty and
  // writable; throws ToolError("record folder ...") otherwise.
  explicit Recorder(std::string folder);

  // The camera the frames come from, before the first frame; throws
  // ToolError when the simulator could not replay a camera of that name.
  void Begin(const RecordedCamera &camera);

  // Writes the next frame. A frame of another size, channel count or depth
  // than the first, or one past kMostRecordedFrames, is refused with
  // ToolError and nothing is written. `bits` are the significant bits of a
  // 16-bit frame.
  void Add(const PngImage &frame, int bits);
  // The images of one grab (one gray or three colour planes).
  void Add(const std::vector<halcon::Image> &images);

  // Writes the camera file for the frames so far; returns its path. A colour
  // sensor's camera file gives the even size at or below the frames' (the
  // simulator's colour sensors have whole 2 x 2 cells), so colour frames of an
  // odd size replay without their last column or row; the files keep them. `fps`:
  // the rate the frames came at (left out when unknown or below 0.01).
  // Throws ToolError when no frame was recorded or the file cannot be written.
  std::string Finish(std::optional<double> fps);

  uint64_t frames() const { return frames_; }
  const std::string &folder() const { return folder_; }

 private:
  std::string folder_;
  std::optional<RecordedCamera> camera_;
  uint64_t frames_ = 0;
  uint32_t width_ = 0, height_ = 0;
  int channels_ = 0, bit_depth_ = 0;
  int bits_ = 0;             // the most significant bits of any 16-bit frame
  uint32_t max_sample_ = 0;  // the largest 16-bit value recorded
};

// The camera file's text for a recording (exposed for the tests).
std::string CameraFileText(const RecordedCamera &camera, uint32_t width, uint32_t height, std::optional<int> image_bits,
                           std::optional<double> fps);

}  // namespace tbacq
