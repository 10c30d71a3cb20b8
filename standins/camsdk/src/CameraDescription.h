// Description of one simulated camera, as read from the configuration file or
// taken from the built-in set, and the fault switches that can be set on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tbsim {

// Fault switches of one camera (all off by default).
struct CameraFaults {
  bool init_fails = false;        // CameraInit fails
  bool busy = false;              // CameraInit reports the camera busy
  bool no_frames = false;         // no frame is ever made: every grab times out
  int64_t disconnect_after = -1;  // disconnects once this many frames were delivered (-1 never)
  int64_t late_ms = 0;            // every frame arrives this much later
  int64_t head_width = 0;         // non-zero: the frame head reports this width (negative too)
  int64_t head_height = 0;        // non-zero: the frame head reports this height (negative too)
  bool empty_frames = false;      // frame heads report 0 x 0: a camera delivering empty frames
  bool zero_delay = false;        // frames are made on demand, as fast as they are taken
};

struct CameraDescription {
  std::string friendly_name;
  std::string product_name;
  std::string product_series = "Talbrix";
  std::string sensor_type;
  std::string serial;
  std::string connection = "USB3";  // "USB3" or "NET-1000M-<camera ip>@<host ip>"
  int32_t width = 1280;
  int32_t height = 1024;
  bool mono = false;
  std::vector<int32_t> bit_depths{8};  // one media type per entry
  int32_t trigger_modes = 3;           // 1 or 3
  double fps = 30.0;
  float gain_step = 0.125f;   // analog gain per code step (gain = code * step)
  int32_t gain_min = 8;       // codes: 1.0x ...
  int32_t gain_max = 128;     // ... 16.0x
  double exposure_min = 1.0;  // microseconds
  double exposure_max = 5000000.0;
  double exposure_step = 1.0;
  double exposure_default = 10000.0;
  std::string images;             // folder of PNG files to replay as frames ("" none)
  int32_t image_bits = 16;        // bits of the values in 16-bit PNG files
  bool recorded = false;          // the files are delivered frames: replayed pixel for pixel
  int64_t hardware_pulse_ms = 0;  // >0: a hardware trigger pulse every so many ms
  bool stamp = false;             // processed frames carry the identity stamp (TbSimFrameStamp.h)
  CameraFaults faults;
};

// The two cameras used when no configuration file is named.
std::vector<CameraDescription> BuiltInCameras();

// Upper bound of the camera set.
constexpr int kMaxCameras = 256;

}  // namespace tbsim
