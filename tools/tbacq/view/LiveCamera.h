// One camera opened for viewing. Its camera thread is the only one that calls
// the handle: it grabs continuously, keeps only the newest frame, and runs the
// module calls queued for it between two grabs, one at a time. Nobody else
// waits for the camera: calls are queued with a callback, frames are waited
// for with one. A frame replaced before any client took it counts as dropped:
// a client always gets the newest frame and nothing queues.
//
// Thread-safety: every public member may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HalconStandin.h"
#include "tbacq/CameraHandle.h"
#include "tbacq/Catalogue.h"
#include "tbacq/OpenOptions.h"
#include "tbacq/PngWriter.h"
#include "tbacq/view/LiveImage.h"

namespace tbacq {

class LiveRecording;
class Session;

// One grabbed frame, as the PNG writer takes it, in full. What is sent of it
// is made once, on the first request that needs it, never on the camera
// thread: the PNG file (snapshots, GET /api/frame) and the live images, one
// per region and size (two tabs showing a camera at one size share it).
class Frame {
 public:
  using Clock = std::chrono::steady_clock;
  // Live images kept per frame; a request for yet another region or size
  // gets one made for it alone.
  static constexpr size_t kLiveImagesKept = 4;

  Frame(uint64_t number, PngImage image, int bits, Clock::time_point grabbed = Clock::now())
      : number_(number), image_(std::move(image)), bits_(bits), grabbed_(grabbed) {}

  uint64_t number() const { return number_; }
  const PngImage &image() const { return image_; }
  int bits() const { return bits_; }                      // significant bits of a sample: 8, 10, 12 or 16
  Clock::time_point grabbed() const { return grabbed_; }  // when the grab returned it
  // The PNG file of the frame; thread-safe, encodes on first use.
  const std::vector<uint8_t> &Png() const;
  // The region, inside the frame, reduced to `size` and encoded
  // (ReduceAndEncode, LiveImage.h); thread-safe, made on first use. Throws
  // std::invalid_argument as ReduceFrame does.
  std::shared_ptr<const std::vector<uint8_t>> Live(const ImageRegion &region, ImageSize size) const;
  // The values of one pixel: one gray value, or red, green and blue.
  std::vector<int> Pixel(uint32_t x, uint32_t y) const;

 private:
  friend class LiveCamera;
  struct LiveEntry {
    ImageRegion region;
    ImageSize size;
    std::once_flag once;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
  };
  std::shared_ptr<const std::vector<uint8_t>> MakeLive(const ImageRegion &region, ImageSize size) const;

  uint64_t number_;
  PngImage image_;
  int bits_;
  Clock::time_point grabbed_;
  mutable std::once_flag png_once_;
  mutable std::vector<uint8_t> png_;
  mutable std::mutex live_mutex_;
  mutable std::vector<std::shared_ptr<LiveEntry>> live_;
  bool taken_ = false;  // by a client; under the camera's frame mutex
};

struct ViewStats {
  uint64_t frames = 0;  // grabbed since open
  double fps = 0;       // over the last seconds
  double mean_grab_ms = 0;
  double worst_grab_ms = 0;
  uint64_t timeouts = 0;
  uint64_t dropped = 0;     // grabbed, replaced before any client took them
  uint64_t shown = 0;       // taken by a client
  uint64_t failures = 0;    // grabs that failed otherwise
  Herror last_failure = 0;  // the module's status of the last of them
};

// What the camera was opened with, as the host record holds it after open.
struct OpenedCamera {
  AcqOpenParams open{};
  std::vector<halcon::Value> generic;  // the generic parameters passed
  int width = 0, height = 0, channels = 0;
};

class LiveCamera : public std::enable_shared_from_this<LiveCamera> {
 public:
  using Clock = std::chrono::steady_clock;
  // A module call for the camera thread; the handle is null when the camera
  // closed before the call's turn came.
  using Call = std::function<void(CameraHandle *handle)>;
  // A frame for a waiting client; null when the camera closed first.
  using FrameDelivery = std::function<void(std::shared_ptr<const Frame>)>;

  // Calls that may wait for the camera thread, and clients that may wait for
  // a frame, at once.
  static constexpr size_t kCallLimit = 16;
  static constexpr size_t kWaiterLimit = 48;

  // Opens the camera, reads its catalogue, starts grabbing and the camera
  // thread; throws ToolError. Blocks for as long as the module takes.
  static std::shared_ptr<LiveCamera> Open(Session &session, const OpenOptions &options);
  ~LiveCamera();
  LiveCamera(const LiveCamera &) = delete;
  LiveCamera &operator=(const LiveCamera &) = delete;

  const OpenedCamera &opened() const { return opened_; }
  const std::vector<CatalogueEntry> &catalogue() const { return catalogue_; }

  enum class Queued { kQueued, kFull, kClosing };
  // Queues a call; the camera thread runs it before its next grab, after the
  // grab in progress.
  Queued Post(Call call);
  // How long the grab in progress has run; nullopt between grabs.
  std::optional<std::chrono::milliseconds> GrabRunning() const;

  enum class Waiting { kDelivered, kWaiting, kFull };
  // Delivers the newest frame numbered above `after`: at once (on this
  // thread) when there is one or the camera is closed, else when it comes
  // (on the camera thread). *id names a waiting client for CancelWait.
  Waiting WaitForFrame(uint64_t after, FrameDelivery deliver, uint64_t *id);
  // Forgets a waiting client (its time ran out); nothing is delivered to it.
  void CancelWait(uint64_t id);
  // The newest frame without taking it.
  std::shared_ptr<const Frame> Newest() const;

  ViewStats Stats() const;

  // Ends grabbing after the grab in progress, gives the calls still queued a
  // null handle, closes the handle and calls `closed` with the close's status,
  // on the camera thread (at once when the camera is closed already).
  void Stop(std::function<void(Herror)> closed = nullptr);
  // Waits until the handle is closed, at most until `deadline`; true when it is.
  bool WaitClosed(Clock::time_point deadline);
  bool stopping() const { return stopping_; }

  // Offers every frame grabbed from now on to `recording` until it takes no
  // more; the camera's close stops it. On the camera thread only (in a
  // posted call).
  void Record(std::shared_ptr<LiveRecording> recording);

 private:
  struct Waiter {
    uint64_t id;
    uint64_t after;
    FrameDelivery deliver;
  };

  explicit LiveCamera(std::unique_ptr<CameraHandle> handle);
  void Loop();
  void RunCalls(CameraHandle *handle);
  void Publish(std::shared_ptr<Frame> frame, double grab_ms);
  void Closed(Herror status);

  std::unique_ptr<CameraHandle> handle_;  // the camera thread's alone once it runs
  OpenedCamera opened_;
  std::vector<CatalogueEntry> catalogue_;

  mutable std::mutex call_mutex_;
  std::condition_variable call_ready_;
  std::deque<Call> calls_;
  std::atomic<bool> stopping_{false};
  std::atomic<Clock::rep> grab_started_{0};  // 0 between grabs
  bool closed_ = false;                      // under call_mutex_
  Herror close_status_ = 2;                  // under call_mutex_
  std::vector<std::function<void(Herror)>> on_closed_;
  std::condition_variable closed_cv_;

  mutable std::mutex frame_mutex_;
  std::shared_ptr<Frame> newest_;
  std::vector<Waiter> waiters_;
  uint64_t next_waiter_ = 1;
  bool frames_closed_ = false;
  ViewStats stats_;
  double total_grab_ms_ = 0;
  std::deque<Clock::time_point> recent_;  // frame times of the last seconds

  std::shared_ptr<LiveRecording> recording_;  // the camera thread's alone
  std::thread thread_;
};

}  // namespace tbacq
