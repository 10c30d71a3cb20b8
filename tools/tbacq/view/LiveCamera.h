// One camera opened for viewing: a grab thread that grabs continuously and
// keeps only the newest frame, parameter calls that slip in between grabs, and
// the statistics the page shows. A frame replaced before any client fetched it
// counts as dropped: the viewer always sees the newest frame and nothing queues.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HalconStandin.h"
#include "tbacq/CameraHandle.h"
#include "tbacq/Catalogue.h"
#include "tbacq/OpenOptions.h"
#include "tbacq/PngWriter.h"

namespace tbacq {

class Session;

// One grabbed frame, as the PNG writer takes it. Encoded once, on the first
// request that needs it, never on the grab thread.
class Frame {
 public:
  Frame(uint64_t number, PngImage image, int bits) : number_(number), image_(std::move(image)), bits_(bits) {}

  uint64_t number() const { return number_; }
  const PngImage &image() const { return image_; }
  int bits() const { return bits_; }  // significant bits of a sample: 8, 10, 12 or 16
  // The PNG file of the frame; thread-safe, encodes on first use.
  const std::vector<uint8_t> &Png() const;
  // The values of one pixel: one gray value, or red, green and blue.
  std::vector<int> Pixel(uint32_t x, uint32_t y) const;

 private:
  friend class LiveCamera;
  uint64_t number_;
  PngImage image_;
  int bits_;
  mutable std::once_flag png_once_;
  mutable std::vector<uint8_t> png_;
  mutable std::atomic<bool> fetched_{false};
};

struct ViewStats {
  uint64_t frames = 0;  // grabbed since open
  double fps = 0;       // over the last seconds
  double mean_grab_ms = 0;
  double worst_grab_ms = 0;
  uint64_t timeouts = 0;
  uint64_t dropped = 0;     // grabbed, replaced before any client fetched them
  uint64_t shown = 0;       // fetched by a client
  uint64_t failures = 0;    // grabs that failed otherwise
  Herror last_failure = 0;  // the module's status of the last of them
};

// What the camera was opened with, as the host record holds it after open.
struct OpenedCamera {
  AcqOpenParams open{};
  std::vector<halcon::Value> generic;  // the generic parameters passed
  int width = 0, height = 0, channels = 0;
};

class LiveCamera {
 public:
  // Opens the camera, reads its catalogue and starts grabbing; throws ToolError.
  static std::unique_ptr<LiveCamera> Open(Session &session, const OpenOptions &options);
  ~LiveCamera();
  LiveCamera(const LiveCamera &) = delete;
  LiveCamera &operator=(const LiveCamera &) = delete;

  // Stops grabbing and closes the handle; returns the module's status of the
  // close (the first close only; later calls answer success).
  Herror Close();

  const OpenedCamera &opened() const { return opened_; }
  const std::vector<CatalogueEntry> &catalogue() const { return catalogue_; }

  // Parameter calls, made between two grabs. kHandleNotOpen once closed.
  Herror GetParam(const std::string &name, std::vector<halcon::Value> *values);
  Herror SetParam(const std::string &name, const halcon::Value &value);

  // The newest frame whose number is above `after`, waiting up to `wait` for
  // it; null when none came in time or the camera closed. Counts it as shown.
  std::shared_ptr<const Frame> NewestAfter(uint64_t after, std::chrono::milliseconds wait);
  // The newest frame without waiting and without counting it as shown.
  std::shared_ptr<const Frame> Newest() const;

  ViewStats Stats() const;
  bool closed() const { return closed_; }

 private:
  explicit LiveCamera(std::unique_ptr<CameraHandle> handle);
  void GrabLoop();
  void Publish(std::shared_ptr<Frame> frame, double grab_ms);
  // Holds the handle for a parameter call; the grab thread lets it in after
  // the grab in progress.
  std::unique_lock<std::mutex> LockForCall();

  std::unique_ptr<CameraHandle> handle_;
  OpenedCamera opened_;
  std::vector<CatalogueEntry> catalogue_;

  std::mutex handle_mutex_;  // one call on the handle at a time
  std::atomic<int> callers_waiting_{0};
  std::mutex gate_mutex_;
  std::condition_variable gate_;

  mutable std::mutex frame_mutex_;
  std::condition_variable frame_ready_;
  std::shared_ptr<Frame> newest_;
  ViewStats stats_;
  double total_grab_ms_ = 0;
  std::deque<std::chrono::steady_clock::time_point> recent_;  // frame times of the last seconds

  std::atomic<bool> stop_{false};
  std::atomic<bool> closed_{false};
  Herror close_status_ = 2;
  std::thread grab_thread_;
};

}  // namespace tbacq
