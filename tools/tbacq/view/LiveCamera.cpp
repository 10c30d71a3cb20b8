#include "tbacq/view/LiveCamera.h"

#include <cstring>
#include <iostream>

#include "halcon/HostErrors.h"
#include "tbacq/FrameFiles.h"
#include "tbacq/Session.h"
#include "tbacq/ToolError.h"
#include "tbacq/view/LiveRecording.h"

namespace tbacq {
namespace {

using Clock = std::chrono::steady_clock;

// The frame rate is measured over this window, so that it follows changes of
// the camera's settings within a few seconds.
constexpr auto kRateWindow = std::chrono::seconds(2);
// After a grab that failed other than by timing out, the next attempt waits
// this long, so that an unplugged camera does not spin the thread.
constexpr auto kFailurePause = std::chrono::milliseconds(100);
constexpr double kNoMaxDelay = -1.0;  // the asynchronous grab's "no limit"

// Runs a callback of a client; what it throws ends neither the camera thread
// nor the caller.
template <typename Callback, typename... Args>
void Safely(Callback &callback, Args &&...args) noexcept {
  try {
    if (callback) callback(std::forward<Args>(args)...);
  } catch (const std::exception &failure) {
    std::cerr << ("tbacq: view: failure in a camera callback: " + std::string(failure.what()) + "\n");
  } catch (...) {
    std::cerr << "tbacq: view: failure in a camera callback\n";
  }
}

// Judges by the first image alone. A reported depth wins, so 12 bits in a 16-bit image gives 12;
// without one, the pixel type decides between 16 and 8.
int SignificantBits(const std::vector<halcon::Image> &images) {
  if (images.empty()) return 8;
  const halcon::Image &first = images[0];
  if (first.num_bits > 0) return first.num_bits;
  return first.kind == UINT2_IMAGE ? 16 : 8;
}

}  // namespace

const std::vector<uint8_t> &Frame::Png() const {
  // Concurrent callers wait for the one encoding. If it throws, the flag stays unset and the next
  // call tries again.
  std::call_once(png_once_, [this] { png_ = EncodePng(image_); });
  return png_;
}

std::shared_ptr<const std::vector<uint8_t>> Frame::MakeLive(const ImageRegion &region, ImageSize size) const {
  return std::make_shared<const std::vector<uint8_t>>(ReduceAndEncode(image_, bits_, region, size));
}

std::shared_ptr<const std::vector<uint8_t>> Frame::Live(const ImageRegion &region, ImageSize size) const {
  std::shared_ptr<LiveEntry> entry;
  {
    const std::lock_guard<std::mutex> lock(live_mutex_);
    for (const std::shared_ptr<LiveEntry> &kept : live_) {
      const ImageRegion &r = kept->region;
      if (r.x == region.x && r.y == region.y && r.width == region.width && r.height == region.height &&
          kept->size.width == size.width && kept->size.height == size.height)
        entry = kept;
    }
    if (!entry && live_.size() < kLiveImagesKept) {
      entry = std::make_shared<LiveEntry>();
      entry->region = region;
      entry->size = size;
      live_.push_back(entry);
    }
  }
  if (!entry) return MakeLive(region, size);
  // Made once; a second request for it waits for the first one's work.
  std::call_once(entry->once, [&] { entry->bytes = MakeLive(region, size); });
  return entry->bytes;
}

// The caller must keep x and y inside the image, as nothing is checked here. Samples are
// interleaved by channel: in an 8-bit RGB image 640 wide, pixel (2, 1) starts at (1 * 640 + 2) * 3
// = 1926.
std::vector<int> Frame::Pixel(uint32_t x, uint32_t y) const {
  const size_t bytes = static_cast<size_t>(image_.bit_depth / 8);
  const size_t channels = static_cast<size_t>(image_.channels);
  const size_t at = (static_cast<size_t>(y) * image_.width + x) * channels * bytes;
  std::vector<int> values;
  for (size_t c = 0; c < channels; ++c) {
    const uint8_t *sample = image_.samples.data() + at + c * bytes;
    // Two-byte samples are stored high byte first: 12 and 53 give 12 * 256 + 53 = 3125.
    values.push_back(bytes == 2 ? (sample[0] << 8) | sample[1] : sample[0]);
  }
  return values;
}

LiveCamera::LiveCamera(std::unique_ptr<CameraHandle> handle) : handle_(std::move(handle)) {}

std::shared_ptr<LiveCamera> LiveCamera::Open(Session &session, const OpenOptions &options) {
  std::shared_ptr<LiveCamera> camera(new LiveCamera(session.Open(options)));
  const AcqInstance &instance = camera->handle_->Instance();
  camera->opened_.open = instance.open;
  for (int32_t i = 0; i < instance.num_generic && instance.generic; ++i) {
    const Hcpar &par = instance.generic[i];
    if (par.type == STRING_PAR && par.par.s)
      camera->opened_.generic.push_back(halcon::Value::Str(par.par.s));
    else if (par.type == LONG_PAR)
      camera->opened_.generic.push_back(halcon::Value::Int(par.par.l));
  }
  camera->opened_.width = instance.delivered_width;
  camera->opened_.height = instance.delivered_height;
  camera->opened_.channels = instance.num_channels;
  try {
    camera->catalogue_ = ReadCatalogue(session, camera->handle_.get());
    // Asynchronous grabs leave the camera streaming at its own frame rate; a
    // synchronous grab would trigger every frame itself.
    Check("grab start", camera->handle_->GrabStart(kNoMaxDelay));
  } catch (...) {
    camera->handle_->Close();
    camera->closed_ = true;
    throw;
  }
  // The thread holds the camera until its loop ends, so that the camera
  // outlives everything the thread does.
  camera->thread_ = std::thread([self = camera]() mutable {
    self->Loop();
    self.reset();
  });
  return camera;
}

LiveCamera::~LiveCamera() {
  // Reached when the camera thread has let go of the camera, or when open
  // failed before the thread started.
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();  // the thread's last act: it touches nothing after this
    else
      thread_.join();
  }
}

LiveCamera::Queued LiveCamera::Post(Call call) {
  {
    const std::lock_guard<std::mutex> lock(call_mutex_);
    if (stopping_) return Queued::kClosing;
    if (calls_.size() >= kCallLimit) return Queued::kFull;
    calls_.push_back(std::move(call));
  }
  call_ready_.notify_all();
  return Queued::kQueued;
}

std::optional<std::chrono::milliseconds> LiveCamera::GrabRunning() const {
  const Clock::rep started = grab_started_;
  if (!started) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                               Clock::time_point(Clock::duration(started)));
}

void LiveCamera::RunCalls(CameraHandle *handle) {
  for (;;) {
    std::deque<Call> calls;
    {
      const std::lock_guard<std::mutex> lock(call_mutex_);
      calls.swap(calls_);
    }
    if (calls.empty()) return;
    for (Call &call : calls) Safely(call, handle);
  }
}

void LiveCamera::Loop() {
  uint64_t number = 0;
  for (;;) {
    // Calls that are waiting go first: they need the handle for a moment, a
    // grab holds it for up to the grab timeout.
    RunCalls(handle_.get());
    if (stopping_) break;
    std::vector<halcon::Image> images;
    const Clock::time_point before = Clock::now();
    grab_started_ = before.time_since_epoch().count();
    const Herror status = handle_->GrabAsync(kNoMaxDelay, &images);
    grab_started_ = 0;
    const Clock::time_point grabbed = Clock::now();
    const double grab_ms = std::chrono::duration<double, std::milli>(grabbed - before).count();
    if (status == tb::kErrGrabTimeout) {
      std::lock_guard<std::mutex> lock(frame_mutex_);
      ++stats_.timeouts;
      continue;
    }
    if (status != tb::kOk) {
      {
        std::lock_guard<std::mutex> lock(frame_mutex_);
        ++stats_.failures;
        stats_.last_failure = status;
      }
      std::unique_lock<std::mutex> lock(call_mutex_);
      call_ready_.wait_for(lock, kFailurePause, [this] { return stopping_ || !calls_.empty(); });
      continue;
    }
    std::shared_ptr<Frame> frame;
    try {
      const int bits = SignificantBits(images);
      frame = std::make_shared<Frame>(++number, FrameToPng(images), bits, grabbed);
    } catch (const std::exception &) {
      std::lock_guard<std::mutex> lock(frame_mutex_);
      ++stats_.failures;
      continue;
    }
    Publish(frame, grab_ms);
    if (recording_ && !recording_->Offer(frame)) recording_.reset();
  }
  if (recording_) {
    recording_->Stop();
    recording_.reset();
  }
  RunCalls(nullptr);
  Closed(handle_->Close());
}

void LiveCamera::Record(std::shared_ptr<LiveRecording> recording) {
  if (recording_) recording_->Stop();
  recording_ = std::move(recording);
}

void LiveCamera::Closed(Herror status) {
  std::vector<std::function<void(Herror)>> on_closed;
  {
    const std::lock_guard<std::mutex> lock(call_mutex_);
    closed_ = true;
    close_status_ = status;
    on_closed.swap(on_closed_);
  }
  closed_cv_.notify_all();
  std::vector<Waiter> waiters;
  {
    const std::lock_guard<std::mutex> lock(frame_mutex_);
    frames_closed_ = true;
    newest_.reset();
    waiters.swap(waiters_);
  }
  for (Waiter &waiter : waiters) Safely(waiter.deliver, nullptr);
  for (auto &closed : on_closed) Safely(closed, status);
}

void LiveCamera::Stop(std::function<void(Herror)> closed) {
  Herror status;
  {
    const std::lock_guard<std::mutex> lock(call_mutex_);
    stopping_ = true;
    if (!closed_) {
      if (closed) on_closed_.push_back(std::move(closed));
      call_ready_.notify_all();
      return;
    }
    status = close_status_;
  }
  Safely(closed, status);
}

bool LiveCamera::WaitClosed(Clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(call_mutex_);
  return closed_cv_.wait_until(lock, deadline, [this] { return closed_; });
}

void LiveCamera::Publish(std::shared_ptr<Frame> frame, double grab_ms) {
  const Clock::time_point now = Clock::now();
  std::vector<FrameDelivery> deliveries;
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    if (newest_ && !newest_->taken_) ++stats_.dropped;
    newest_ = frame;
    ++stats_.frames;
    total_grab_ms_ += grab_ms;
    if (grab_ms > stats_.worst_grab_ms) stats_.worst_grab_ms = grab_ms;
    recent_.push_back(now);
    while (!recent_.empty() && now - recent_.front() > kRateWindow) recent_.pop_front();
    for (auto waiter = waiters_.begin(); waiter != waiters_.end();) {
      if (waiter->after < frame->number()) {
        deliveries.push_back(std::move(waiter->deliver));
        waiter = waiters_.erase(waiter);
      } else {
        ++waiter;
      }
    }
    if (!deliveries.empty()) {
      frame->taken_ = true;
      ++stats_.shown;
    }
  }
  for (FrameDelivery &deliver : deliveries) Safely(deliver, frame);
}

LiveCamera::Waiting LiveCamera::WaitForFrame(uint64_t after, FrameDelivery deliver, uint64_t *id) {
  std::shared_ptr<const Frame> frame;
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    if (!frames_closed_ && !(newest_ && newest_->number() > after)) {
      if (waiters_.size() >= kWaiterLimit) return Waiting::kFull;
      *id = next_waiter_++;
      waiters_.push_back({*id, after, std::move(deliver)});
      return Waiting::kWaiting;
    }
    if (newest_ && !frames_closed_) {
      if (!newest_->taken_) {
        newest_->taken_ = true;
        ++stats_.shown;
      }
      frame = newest_;
    }
  }
  Safely(deliver, frame);
  return Waiting::kDelivered;
}

void LiveCamera::CancelWait(uint64_t id) {
  std::lock_guard<std::mutex> lock(frame_mutex_);
  for (auto waiter = waiters_.begin(); waiter != waiters_.end(); ++waiter) {
    if (waiter->id == id) {
      waiters_.erase(waiter);
      return;
    }
  }
}

// Leaves fetched_ alone, so a frame seen only this way still counts as dropped when replaced.
std::shared_ptr<const Frame> LiveCamera::Newest() const {
  std::lock_guard<std::mutex> lock(frame_mutex_);
  return newest_;
}

ViewStats LiveCamera::Stats() const {
  std::lock_guard<std::mutex> lock(frame_mutex_);
  ViewStats stats = stats_;
  stats.mean_grab_ms = stats.frames ? total_grab_ms_ / static_cast<double>(stats.frames) : 0;
  // A camera that stopped delivering shows no rate, not the last one it had.
  if (recent_.size() >= 2 && Clock::now() - recent_.back() < kRateWindow) {
    const double seconds = std::chrono::duration<double>(recent_.back() - recent_.front()).count();
    // n frame times span n - 1 intervals: 61 of them over 2 seconds give 30 frames per second.
    if (seconds > 0) stats.fps = static_cast<double>(recent_.size() - 1) / seconds;
  }
  return stats;
}

}  // namespace tbacq
