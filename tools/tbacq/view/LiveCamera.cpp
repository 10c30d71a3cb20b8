#include "tbacq/view/LiveCamera.h"

#include <cstring>

#include "halcon/HostErrors.h"
#include "tbacq/FrameFiles.h"
#include "tbacq/Session.h"
#include "tbacq/ToolError.h"

namespace tbacq {
namespace {

using Clock = std::chrono::steady_clock;

// The frame rate is measured over this window, so that it follows changes of
// the camera's settings within a few seconds.
constexpr auto kRateWindow = std::chrono::seconds(2);
// After a grab that failed other than by timing out, the next attempt waits
// this long, so that an unplugged camera does not spin the thread.
constexpr auto kFailurePause = std::chrono::milliseconds(100);
// The grab thread lets waiting parameter calls in first, but never waits for
// them longer than this.
constexpr auto kGateWait = std::chrono::milliseconds(200);
constexpr double kNoMaxDelay = -1.0;  // the asynchronous grab's "no limit"

int SignificantBits(const std::vector<halcon::Image> &images) {
  if (images.empty()) return 8;
  const halcon::Image &first = images[0];
  if (first.num_bits > 0) return first.num_bits;
  return first.kind == UINT2_IMAGE ? 16 : 8;
}

}  // namespace

const std::vector<uint8_t> &Frame::Png() const {
  std::call_once(png_once_, [this] { png_ = EncodePng(image_); });
  return png_;
}

std::vector<int> Frame::Pixel(uint32_t x, uint32_t y) const {
  const size_t bytes = static_cast<size_t>(image_.bit_depth / 8);
  const size_t channels = static_cast<size_t>(image_.channels);
  const size_t at = (static_cast<size_t>(y) * image_.width + x) * channels * bytes;
  std::vector<int> values;
  for (size_t c = 0; c < channels; ++c) {
    const uint8_t *sample = image_.samples.data() + at + c * bytes;
    values.push_back(bytes == 2 ? (sample[0] << 8) | sample[1] : sample[0]);
  }
  return values;
}

LiveCamera::LiveCamera(std::unique_ptr<CameraHandle> handle) : handle_(std::move(handle)) {}

std::unique_ptr<LiveCamera> LiveCamera::Open(Session &session, const OpenOptions &options) {
  std::unique_ptr<LiveCamera> camera(new LiveCamera(session.Open(options)));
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
  } catch (...) {
    camera->Close();
    throw;
  }
  // Asynchronous grabs leave the camera streaming at its own frame rate; a
  // synchronous grab would trigger every frame itself.
  const Herror started = camera->handle_->GrabStart(kNoMaxDelay);
  if (started != tb::kOk) {
    camera->Close();
    throw ToolError("grab start", started);
  }
  camera->grab_thread_ = std::thread([raw = camera.get()] { raw->GrabLoop(); });
  return camera;
}

LiveCamera::~LiveCamera() {
  Close();
}

Herror LiveCamera::Close() {
  stop_ = true;
  {
    std::lock_guard<std::mutex> lock(gate_mutex_);
    gate_.notify_all();
  }
  if (grab_thread_.joinable()) grab_thread_.join();
  std::lock_guard<std::mutex> lock(handle_mutex_);
  if (!closed_.exchange(true)) {
    close_status_ = handle_->Close();
    {
      std::lock_guard<std::mutex> frames(frame_mutex_);
      newest_.reset();
    }
    frame_ready_.notify_all();
    return close_status_;
  }
  return tb::kOk;
}

std::unique_lock<std::mutex> LiveCamera::LockForCall() {
  ++callers_waiting_;
  std::unique_lock<std::mutex> lock(handle_mutex_);
  {
    std::lock_guard<std::mutex> gate(gate_mutex_);
    --callers_waiting_;
  }
  gate_.notify_all();
  return lock;
}

Herror LiveCamera::GetParam(const std::string &name, std::vector<halcon::Value> *values) {
  const std::unique_lock<std::mutex> lock = LockForCall();
  if (closed_) return halcon::kHandleNotOpen;
  return handle_->GetParam(name, values);
}

Herror LiveCamera::SetParam(const std::string &name, const halcon::Value &value) {
  const std::unique_lock<std::mutex> lock = LockForCall();
  if (closed_) return halcon::kHandleNotOpen;
  return handle_->SetParam(name, value);
}

void LiveCamera::GrabLoop() {
  uint64_t number = 0;
  while (!stop_) {
    {
      // Parameter calls that are waiting go first: they need the handle for
      // a moment, a grab holds it for up to a frame period.
      std::unique_lock<std::mutex> gate(gate_mutex_);
      gate_.wait_for(gate, kGateWait, [this] { return callers_waiting_ == 0 || stop_; });
    }
    if (stop_) break;
    std::vector<halcon::Image> images;
    Herror status;
    const Clock::time_point before = Clock::now();
    {
      std::lock_guard<std::mutex> lock(handle_mutex_);
      status = handle_->GrabAsync(kNoMaxDelay, &images);
    }
    const double grab_ms = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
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
      std::unique_lock<std::mutex> gate(gate_mutex_);
      gate_.wait_for(gate, kFailurePause, [this] { return stop_.load(); });
      continue;
    }
    try {
      const int bits = SignificantBits(images);
      Publish(std::make_shared<Frame>(++number, FrameToPng(images), bits), grab_ms);
    } catch (const std::exception &) {
      std::lock_guard<std::mutex> lock(frame_mutex_);
      ++stats_.failures;
    }
  }
}

void LiveCamera::Publish(std::shared_ptr<Frame> frame, double grab_ms) {
  const Clock::time_point now = Clock::now();
  {
    std::lock_guard<std::mutex> lock(frame_mutex_);
    if (newest_ && !newest_->fetched_) ++stats_.dropped;
    newest_ = std::move(frame);
    ++stats_.frames;
    total_grab_ms_ += grab_ms;
    if (grab_ms > stats_.worst_grab_ms) stats_.worst_grab_ms = grab_ms;
    recent_.push_back(now);
    while (!recent_.empty() && now - recent_.front() > kRateWindow) recent_.pop_front();
  }
  frame_ready_.notify_all();
}

std::shared_ptr<const Frame> LiveCamera::NewestAfter(uint64_t after, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(frame_mutex_);
  const bool ready =
      frame_ready_.wait_for(lock, wait, [&] { return closed_ || stop_ || (newest_ && newest_->number() > after); });
  if (!ready || !newest_ || newest_->number() <= after) return nullptr;
  if (!newest_->fetched_.exchange(true)) ++stats_.shown;
  return newest_;
}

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
    if (seconds > 0) stats.fps = static_cast<double>(recent_.size() - 1) / seconds;
  }
  return stats;
}

}  // namespace tbacq
