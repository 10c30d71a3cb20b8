#include "SimCamera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ImageFiles.h"
#include "SimStatus.h"
#include "TbSimFrameStamp.h"

namespace tbsim {
namespace {

// Cuts the text to size - 1 bytes and zeroes the rest, so the field is always terminated: ten
// characters into an 8-byte field leave seven and a zero. The size must not be 0, or size - 1
// wraps round.
void CopyText(char *dst, size_t size, const std::string &src) {
  const size_t n = std::min(src.size(), size - 1);
  std::memcpy(dst, src.data(), n);
  std::memset(dst + n, 0, size - n);
}

uint32_t MediaFormat(bool mono, int32_t depth) {
  switch (depth) {
    case 8:
      return mono ? 0x01080001u : 0x01080009u;  // Mono8 / BayerRG8
    case 10:
      return mono ? 0x01100003u : 0x0110000Du;  // Mono10 / BayerRG10
    case 12:
      return mono ? 0x01100005u : 0x01100011u;  // Mono12 / BayerRG12
    case 14:
      return mono ? 0x01100025u : 0x01100011u;  // Mono14 / BayerRG12 (no RG14 code)
    default:
      return mono ? 0x01100007u : 0x0110002Fu;  // Mono16 / BayerRG16
  }
}

// Binning divisor of a resolution record: the first non-zero mask of
// resample, sum, average and skip; its highest set bit i gives (i mod 16) + 2.
int32_t Divisor(const TbImageResolution &r, BinKind *kind) {
  const uint32_t masks[4] = {r.uResampleMask, r.uBinSumMode, r.uBinAverageMode, r.uSkipMode};
  const BinKind kinds[4] = {BinKind::kSkip, BinKind::kSum, BinKind::kAverage, BinKind::kSkip};
  for (int m = 0; m < 4; ++m) {
    if (masks[m] == 0) continue;
    // Bits are tried upwards and a later one overwrites the result: mask 5 has bits 0 and 2, so d
    // becomes 2 and then 4. Bit 16 counts like bit 0.
    int32_t d = 1;
    for (int i = 0; i < 32; ++i)
      if (masks[m] & (1u << i)) d = (i % 16) + 2;
    *kind = kinds[m];
    return d;
  }
  *kind = BinKind::kSkip;
  return 1;
}

}  // namespace

SimCamera::SimCamera(const CameraDescription &description, int32_t index) : description_(description), index_(index) {
  faults = description.faults;
}

SimCamera::~SimCamera() {
  // The producer must be joined here, since destroying a joinable std::thread ends the process.
  Close();
}

void SimCamera::FillDeviceInfo(TbDeviceInfo *info) const {
  std::memset(info, 0, sizeof *info);
  CopyText(info->acProductSeries, sizeof info->acProductSeries, description_.product_series);
  CopyText(info->acProductName, sizeof info->acProductName, description_.product_name);
  CopyText(info->acFriendlyName, sizeof info->acFriendlyName, description_.friendly_name);
  CopyText(info->acSensorType, sizeof info->acSensorType, description_.sensor_type);
  CopyText(info->acSn, sizeof info->acSn, description_.serial);
  CopyText(info->acPortType, sizeof info->acPortType, description_.connection);
  info->uInstance = static_cast<uint32_t>(index_);
}

void SimCamera::FillCapability(TbCapability *cap) const {
  std::memset(cap, 0, sizeof *cap);
  cap->iTriggerModeCount = description_.trigger_modes;
  cap->iMediaTypeCount = static_cast<int32_t>(std::min<size_t>(description_.bit_depths.size(), kTbMaxMediaTypes));
  for (int32_t i = 0; i < cap->iMediaTypeCount; ++i) {
    cap->tMediaTypes[i].iBitDepth = description_.bit_depths[static_cast<size_t>(i)];
    cap->tMediaTypes[i].uPixelFormat = MediaFormat(description_.mono, description_.bit_depths[static_cast<size_t>(i)]);
  }
  cap->iResolutionPresetCount = kPresetCount;
  cap->iMaxWidth = description_.width;
  cap->iMaxHeight = description_.height;
  cap->iAnalogGainMin = description_.gain_min;
  cap->iAnalogGainMax = description_.gain_max;
  cap->fAnalogGainStep = description_.gain_step;
  cap->dExposureMin = description_.exposure_min;
  cap->dExposureMax = description_.exposure_max;
  cap->dExposureStep = description_.exposure_step;
  cap->bMonoSensor = description_.mono ? 1 : 0;
}

int32_t SimCamera::DefaultGainCode() const {
  const int64_t code = std::llround(1.0 / static_cast<double>(description_.gain_step));
  return static_cast<int32_t>(std::clamp<int64_t>(code, description_.gain_min, description_.gain_max));
}

bool SimCamera::Disconnected() const {
  // Worked out anew on each call from the delivered count; a negative disconnect_after turns it
  // off. With a base of 5 and a limit of 3 the camera is gone once 8 frames are delivered.
  return faults.disconnect_after >= 0 &&
         stats_.delivered >= disconnect_base + static_cast<uint64_t>(faults.disconnect_after);
}

void SimCamera::OpenLocked() {
  settings = CameraSettings{};
  settings.isp_format = description_.mono ? kTbPixelMono8 : kTbPixelBgr8;
  settings.exposure_us =
      std::clamp(description_.exposure_default, description_.exposure_min, description_.exposure_max);
  settings.analog_gain = DefaultGainCode();
  TbImageResolution preset{};
  SetResolutionLocked(preset);
  open_ = true;
  playing_ = false;
  stop_ = false;
  ready_.clear();
  triggers_.clear();
  for (Slot &slot : ring_) slot.state = SlotState::kFree;
  next_frame_number_ = 1;
  last_processed_ = LastProcessed{};
  opened_at_ = Clock::now();
}

void SimCamera::StopProducer(std::unique_lock<std::mutex> &lock) {
  if (!producer_.joinable()) return;
  stop_ = true;
  cv_producer_.notify_all();
  // Moved out while the lock is held, so producer_ is empty before the lock is released. The join
  // needs mu free, because the producer must take it to see stop_ and leave its loop.
  std::thread t = std::move(producer_);
  lock.unlock();
  t.join();
  lock.lock();
  // Reset after the join, or the producer of the next Play would end at once.
  stop_ = false;
}

void SimCamera::Close() {
  std::lock_guard<std::mutex> control(control_mu_);
  std::unique_lock<std::mutex> lock(mu);
  StopProducer(lock);
  // A frame made on demand by a caller may still be drawn; wait for it.
  cv_frames_.wait(lock, [&] { return filling_ == 0; });
  open_ = false;
  playing_ = false;
  ready_.clear();
  triggers_.clear();
  for (Slot &slot : ring_) {
    slot.state = SlotState::kFree;
    // Gives the pixel memory back, so raw pointers handed out earlier end their life here.
    slot.frame = RawFrame{};
  }
  bases_.clear();
  images_.clear();
  images_loaded_ = false;
  last_processed_ = LastProcessed{};
  scratch_.clear();
  scratch_.shrink_to_fit();
  // Callers still waiting in GetImageBuffer wake, find open_ false and return kSimErrHandle.
  cv_frames_.notify_all();
}

TbStatus SimCamera::Play() {
  std::lock_guard<std::mutex> control(control_mu_);
  std::lock_guard<std::mutex> lock(mu);
  if (!open_) return kSimErrHandle;
  if (playing_) return kTbOk;
  playing_ = true;
  const Clock::time_point now = Clock::now();
  next_stream_ =
      now + std::chrono::microseconds(static_cast<int64_t>(PeriodUs())) + std::chrono::milliseconds(faults.late_ms);
  next_pulse_ = now + std::chrono::milliseconds(description_.hardware_pulse_ms);
  producer_ = std::thread([this] { ProducerLoop(); });
  return kTbOk;
}

TbStatus SimCamera::Pause() {
  std::lock_guard<std::mutex> control(control_mu_);
  std::unique_lock<std::mutex> lock(mu);
  if (!open_) return kSimErrHandle;
  // Cleared before StopProducer, which releases mu for a while: triggers are refused and no frame
  // is made on demand in that gap. Frames already in the ring can still be fetched after the
  // pause.
  playing_ = false;
  triggers_.clear();
  StopProducer(lock);
  return kTbOk;
}

double SimCamera::PeriodUs() const {
  return std::max(1e6 / description_.fps, settings.exposure_us);
}

void SimCamera::ScheduleChangedLocked() {
  // The minimum can bring the next frame forward but not put it off: a shorter exposure takes
  // effect now, a longer one after the frame already scheduled.
  next_stream_ = std::min(next_stream_, Clock::now() + std::chrono::microseconds(static_cast<int64_t>(PeriodUs())));
  cv_producer_.notify_all();
}

void SimCamera::FaultsChangedLocked() {
  // Both sides sleep on conditions that depend on the faults: the producer perhaps without a
  // deadline, and a caller awaiting a frame who may now have to be told of a disconnection.
  cv_producer_.notify_all();
  cv_frames_.notify_all();
}

TbStatus SimCamera::SetTriggerModeLocked(int32_t mode) {
  if (mode < 0 || mode >= description_.trigger_modes) return kSimErrNotSupported;
  if (mode != settings.trigger_mode) {
    settings.trigger_mode = mode;
    triggers_.clear();
    next_stream_ = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(PeriodUs())) +
                   std::chrono::milliseconds(faults.late_ms);
    cv_producer_.notify_all();
  }
  return kTbOk;
}

void SimCamera::ClearBufferLocked() {
  // Touches waiting frames alone; slots handed out or being drawn keep their state.
  for (int idx : ready_) {
    ring_[static_cast<size_t>(idx)].state = SlotState::kFree;
    ++stats_.dropped;
  }
  ready_.clear();
}

TbStatus SimCamera::SoftTriggerLocked() {
  if (settings.trigger_mode != kTbTriggerSoftware) return kSimErrNotSupported;
  if (!playing_) return kSimErrNotPlaying;
  // A trigger is stored as the time its frame is due, so late_ms applies as it stood when the
  // trigger came.
  triggers_.push_back(Clock::now() + std::chrono::milliseconds(faults.late_ms));
  // Frames made on demand are made by the caller who takes them: the
  // producer is not woken for nothing on every trigger.
  if (!faults.zero_delay) cv_producer_.notify_all();
  cv_frames_.notify_all();
  return kTbOk;
}

TbStatus SimCamera::HardwareTriggerLocked() {
  if (!open_ || !playing_ || settings.trigger_mode != kTbTriggerHardware) return kSimErrNotPlaying;
  triggers_.push_back(Clock::now() + std::chrono::milliseconds(faults.late_ms));
  cv_producer_.notify_all();
  cv_frames_.notify_all();
  return kTbOk;
}

uint32_t SimCamera::RawFormatLocked(const ReplayImage *image) const {
  const bool deep_out = settings.isp_format == kTbPixelMono16;
  if (description_.mono) return deep_out ? kRawMono16 : kRawMono8;
  // A recording keeps every pixel's colour, at 16 bits while the output is.
  if (image && description_.recorded) return deep_out && image->Deep() ? kRawRgb16 : kRawRgb8;
  return kRawBayerRG8;
}

const std::vector<uint8_t> &SimCamera::BaseLocked(uint32_t format) {
  auto it = bases_.find(format);
  if (it == bases_.end()) {
    it = bases_.emplace(format, std::vector<uint8_t>()).first;
    FillPattern(&it->second, format, description_.width, description_.height);
  }
  return it->second;
}

void SimCamera::LoadImagesLocked() {
  if (images_loaded_) return;
  images_loaded_ = true;
  if (!description_.images.empty())
    images_ = LoadImageFolder(description_.images, description_.width, description_.height, description_.image_bits);
}

void SimCamera::RenderImage(RawFrame *frame, uint32_t format, const ReplayImage &image) const {
  const size_t pixels = static_cast<size_t>(description_.width) * static_cast<size_t>(description_.height);
  frame->format = format;
  frame->width = description_.width;
  frame->height = description_.height;
  frame->pattern = false;
  frame->bar_at = -1;
  const bool deep_raw = IsDeepRaw(format);
  frame->bits = deep_raw ? (image.Deep() ? image.bits : 16) : 8;
  // A pixel's gray value at the image's own depth.
  const auto gray = [&](size_t i) {
    if (image.channels == 1) return image.Value(i, 0);
    return Luma(image.Value(i, 0), image.Value(i, 1), image.Value(i, 2));
  };
  // To the raw frame's depth: 16-bit raw frames keep a 16-bit file's values
  // (8-bit files times 257), 8-bit ones take 16-bit values' top 8 bits.
  const int down = image.Deep() ? image.bits - 8 : 0;
  const auto raw = [&](int v) { return deep_raw ? (image.Deep() ? v : v * 257) : v >> down; };
  frame->data.resize(pixels * static_cast<size_t>(BytesPerRawPixel(format)));
  uint8_t *d = frame->data.data();
  const auto put16 = [&](size_t at, int v) {
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(d + at * 2, &w, 2);
  };
  for (int32_t y = 0; y < description_.height; ++y) {
    for (int32_t x = 0; x < description_.width; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(description_.width) + static_cast<size_t>(x);
      switch (format) {
        case kRawBayerRG8:
          d[i] =
              static_cast<uint8_t>(raw(image.Value(i, (y & 1) == 0 ? ((x & 1) == 0 ? 0 : 1) : ((x & 1) == 0 ? 1 : 2))));
          break;
        case kRawRgb8:
          for (int c = 0; c < 3; ++c) d[i * 3 + static_cast<size_t>(c)] = static_cast<uint8_t>(raw(image.Value(i, c)));
          break;
        case kRawRgb16:
          for (int c = 0; c < 3; ++c) put16(i * 3 + static_cast<size_t>(c), raw(image.Value(i, c)));
          break;
        case kRawMono16:
          put16(i, raw(gray(i)));
          break;
        default:
          d[i] = static_cast<uint8_t>(raw(gray(i)));
          break;
      }
    }
  }
}

void SimCamera::MakeFrame(std::unique_lock<std::mutex> &lock) {
  // A frame counts as made once it is in the ring (or lost), so that a
  // caller who awaited the count finds it there.
  const uint32_t number = next_frame_number_++;
  int idx = -1;
  for (int i = 0; i < kRingSize; ++i)
    if (ring_[static_cast<size_t>(i)].state == SlotState::kFree) {
      idx = i;
      break;
    }
  if (idx < 0 && !ready_.empty()) {
    // Ring full: the oldest waiting frame makes room.
    idx = ready_.front();
    ready_.pop_front();
    ++stats_.dropped;
  }
  if (idx < 0) {
    // Every buffer is handed out or being drawn: this frame is lost.
    ++stats_.made;
    ++stats_.dropped;
    cv_frames_.notify_all();
    return;
  }
  Slot &slot = ring_[static_cast<size_t>(idx)];
  slot.state = SlotState::kFilling;
  LoadImagesLocked();
  // Frame n shows file (n - 1) mod count, whatever frames were lost.
  const ReplayImage *image = images_.empty() ? nullptr : &images_[(number - 1) % images_.size()];
  const uint32_t format = RawFormatLocked(image);
  const std::vector<uint8_t> *base = image ? nullptr : &BaseLocked(format);
  TbFrameHead head{};
  head.uiMediaType = format;
  head.uiFrameNumber = number;
  const uint64_t stamp =
      static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - opened_at_).count());
  head.uiTimeStampLow = static_cast<uint32_t>(stamp);
  head.uiTimeStampHigh = static_cast<uint32_t>(stamp >> 32);
  head.uiExposure = static_cast<uint32_t>(std::llround(settings.exposure_us));
  head.uiAnalogGain = static_cast<uint32_t>(settings.analog_gain);
  ++filling_;
  lock.unlock();
  if (base)
    RenderPatternFrame(&slot.frame, *base, format, description_.width, description_.height, number);
  else
    RenderImage(&slot.frame, format, *image);
  lock.lock();
  --filling_;
  head.uBytes = static_cast<uint32_t>(slot.frame.data.size());
  slot.head = head;
  slot.state = SlotState::kReady;
  ready_.push_back(idx);
  ++stats_.made;
  cv_frames_.notify_all();
}

void SimCamera::ProducerLoop() {
  std::unique_lock<std::mutex> lock(mu);
  while (!stop_) {
    const Clock::time_point now = Clock::now();
    if (description_.hardware_pulse_ms > 0 && settings.trigger_mode == kTbTriggerHardware && now >= next_pulse_) {
      triggers_.push_back(now + std::chrono::milliseconds(faults.late_ms));
      next_pulse_ = now + std::chrono::milliseconds(description_.hardware_pulse_ms);
    }
    Clock::time_point due = Clock::time_point::max();
    const bool on_demand = faults.zero_delay;
    if (!on_demand && !Disconnected()) {
      if (settings.trigger_mode == kTbTriggerContinuous)
        due = next_stream_;
      else if (!triggers_.empty())
        due = triggers_.front();
    }
    if (description_.hardware_pulse_ms > 0 && settings.trigger_mode == kTbTriggerHardware)
      due = std::min(due, next_pulse_);
    if (due > now) {
      if (due == Clock::time_point::max())
        cv_producer_.wait(lock);
      else
        cv_producer_.wait_until(lock, due);
      continue;
    }
    if (settings.trigger_mode == kTbTriggerContinuous && due == next_stream_) {
      next_stream_ += std::chrono::microseconds(static_cast<int64_t>(PeriodUs()));
      // After a long stall, go on at the frame rate instead of catching up.
      if (next_stream_ < now) next_stream_ = now + std::chrono::microseconds(static_cast<int64_t>(PeriodUs()));
    } else if (!triggers_.empty() && due == triggers_.front()) {
      triggers_.pop_front();
    } else {
      continue;
    }
    if (!faults.no_frames) MakeFrame(lock);
  }
}

bool SimCamera::WaitFramesMade(uint64_t count, uint32_t timeout_ms) {
  std::unique_lock<std::mutex> lock(mu);
  // The count includes lost frames and runs on across openings, so callers should wait for a total
  // relative to an earlier reading.
  return cv_frames_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return stats_.made >= count; });
}

void SimCamera::HeadSizeLocked(int32_t *width, int32_t *height) const {
  ProcessParams p = ParamsLocked(0);
  OutputSize(p, width, height);
  // The faults alter the reported size alone. ProcessLocked writes the image at the size
  // OutputSize gives, and empty_frames outweighs the other two.
  if (faults.head_width != 0) *width = static_cast<int32_t>(faults.head_width);
  if (faults.head_height != 0) *height = static_cast<int32_t>(faults.head_height);
  if (faults.empty_frames) {
    *width = 0;
    *height = 0;
  }
}

TbStatus SimCamera::GetImageBuffer(std::unique_lock<std::mutex> &lock, TbFrameHead *head, uint8_t **raw,
                                   uint32_t timeout_ms) {
  if (!head || !raw) return kSimErrParam;
  // Fixed once, so wake-ups that bring no frame do not lengthen the wait.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (!open_) return kSimErrHandle;
    if (Disconnected()) return kSimErrDisconnected;
    if (!ready_.empty()) break;
    // While a frame is being drawn, further callers wait for it instead of starting another.
    if (faults.zero_delay && playing_ && !faults.no_frames && filling_ == 0) {
      if (settings.trigger_mode == kTbTriggerContinuous) {
        MakeFrame(lock);
        continue;
      }
      if (!triggers_.empty()) {
        triggers_.pop_front();
        MakeFrame(lock);
        continue;
      }
    }
    // Running out of time is final only if no frame is waiting and none can be made on demand;
    // otherwise the loop goes round once more.
    if (cv_frames_.wait_until(lock, deadline) == std::cv_status::timeout && ready_.empty() &&
        !(faults.zero_delay && playing_ && !faults.no_frames && filling_ == 0 &&
          (settings.trigger_mode == kTbTriggerContinuous || !triggers_.empty())))
      return open_ ? kSimErrTimeout : kSimErrHandle;
  }
  const int idx = ready_.front();
  ready_.pop_front();
  Slot &slot = ring_[static_cast<size_t>(idx)];
  slot.state = SlotState::kOut;
  *head = slot.head;
  // The size follows the settings at delivery, not those in force when the frame was drawn.
  HeadSizeLocked(&head->iWidth, &head->iHeight);
  slot.head.iWidth = head->iWidth;
  slot.head.iHeight = head->iHeight;
  *raw = slot.frame.data.data();
  // Counted after the check above, so the frame that reaches the disconnect limit is still handed
  // over and the next call fails.
  ++stats_.delivered;
  return kTbOk;
}

ProcessParams SimCamera::ParamsLocked(uint32_t frame_number) const {
  ProcessParams p;
  p.out_format = settings.isp_format;
  const TbImageResolution &r = settings.resolution;
  p.hoff = r.iHOffsetFOV;
  p.voff = r.iVOffsetFOV;
  p.wfov = r.iWidthFOV;
  p.hfov = r.iHeightFOV;
  p.divisor = Divisor(r, &p.bin);
  p.mirror_h = settings.mirror[0] != 0;
  p.mirror_v = settings.mirror[1] != 0;
  p.rotate = settings.rotate;
  p.monochrome = settings.monochrome != 0;
  p.inverse = settings.inverse != 0;
  p.mono_sensor = description_.mono;
  p.gain_r = settings.gain_r;
  p.gain_g = settings.gain_g;
  p.gain_b = settings.gain_b;
  p.analog = settings.analog_gain * static_cast<double>(description_.gain_step);
  p.frame_number = frame_number;
  return p;
}

TbStatus SimCamera::ProcessLocked(uint8_t *raw, uint8_t *out, TbFrameHead *head) {
  if (!raw || !out || !head) return kSimErrParam;
  Slot *slot = nullptr;
  for (Slot &s : ring_)
    if (s.state == SlotState::kOut && s.frame.data.data() == raw) slot = &s;
  if (!slot) return kSimErrNoBuffer;
  ProcessParams p = ParamsLocked(slot->head.uiFrameNumber);
  // A recording's frames keep the pixels they were recorded with.
  p.frame_number_pixels = !(description_.recorded && !slot->frame.pattern);
  ProcessFrame(slot->frame, p, out, &scratch_);
  int32_t w, h;
  OutputSize(p, &w, &h);
  const size_t row_bytes = static_cast<size_t>(w) * static_cast<size_t>(BytesPerOutputPixel(p.out_format));
  last_processed_.out = out;
  last_processed_.size = row_bytes * static_cast<size_t>(h);
  if (description_.stamp)
    WriteStamp(out, row_bytes, static_cast<size_t>(h), OutputBottomUp(p.out_format), static_cast<uint32_t>(index_),
               slot->head.uiFrameNumber);
  HeadSizeLocked(&head->iWidth, &head->iHeight);
  last_processed_.head = *head;
  return kTbOk;
}

TbStatus SimCamera::ReleaseLocked(uint8_t *raw) {
  if (!raw) return kSimErrParam;
  for (Slot &s : ring_)
    if (s.state == SlotState::kOut && s.frame.data.data() == raw) {
      // The memory stays with the slot for the next frame, so its contents may change from here
      // on.
      s.state = SlotState::kFree;
      return kTbOk;
    }
  return kSimErrNoBuffer;
}

TbStatus SimCamera::SetResolutionLocked(const TbImageResolution &wanted) {
  TbImageResolution r{};
  const int32_t w = description_.width, h = description_.height;
  if (wanted.iIndex == kTbResolutionCustom) {
    r = wanted;
    // Sizes even and at least 8, offsets multiples of 4, all on the sensor.
    r.iWidthFOV = std::clamp(r.iWidthFOV & ~1, 8, w);
    r.iHeightFOV = std::clamp(r.iHeightFOV & ~1, 8, h);
    r.iHOffsetFOV = std::clamp(r.iHOffsetFOV, 0, w - r.iWidthFOV) & ~3;
    r.iVOffsetFOV = std::clamp(r.iVOffsetFOV, 0, h - r.iHeightFOV) & ~3;
    std::snprintf(r.acDescription, sizeof r.acDescription, "Custom");
  } else {
    r.iIndex = wanted.iIndex;
    switch (wanted.iIndex) {
      case 0:  // full sensor
        r.iWidthFOV = w;
        r.iHeightFOV = h;
        break;
      case 1:  // full sensor, 2x average binning
        r.iWidthFOV = w;
        r.iHeightFOV = h;
        r.uBinAverageMode = 1;
        break;
      case 2:  // centred half-size region
        r.iWidthFOV = (w / 2) & ~1;
        r.iHeightFOV = (h / 2) & ~1;
        break;
      case 3:  // centred quarter-size region
        r.iWidthFOV = (w / 4) & ~1;
        r.iHeightFOV = (h / 4) & ~1;
        break;
      default:
        return kSimErrParam;
    }
    r.iHOffsetFOV = ((w - r.iWidthFOV) / 2) & ~3;
    r.iVOffsetFOV = ((h - r.iHeightFOV) / 2) & ~3;
  }
  BinKind kind;
  const int32_t d = Divisor(r, &kind);
  r.iWidth = std::max(1, r.iWidthFOV / d);
  r.iHeight = std::max(1, r.iHeightFOV / d);
  r.iWidthZoomSw = 0;  // no software zoom on these cameras
  r.iHeightZoomSw = 0;
  r.iReserved[0] = r.iReserved[1] = 0;
  if (wanted.iIndex != kTbResolutionCustom)
    std::snprintf(r.acDescription, sizeof r.acDescription, "%dX%d%s", r.iWidth, r.iHeight,
                  r.uBinAverageMode ? " BIN" : "");
  settings.resolution = r;
  return kTbOk;
}

}  // namespace tbsim
