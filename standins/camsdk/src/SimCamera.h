// One simulated camera: its settings, its ring of raw buffers and the producer
// thread that fills the ring while the camera plays.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CameraDescription.h"
#include "FramePattern.h"
#include "ImageFiles.h"
#include "ImageProcess.h"
#include "tbcamsdk/TbSdkTypes.h"

namespace tbsim {

constexpr int kRingSize = 3;
constexpr int kIoLines = 4;
constexpr int kPresetCount = 4;

// What the camera's parameters are set to; reset by every CameraInit.
struct CameraSettings {
  uint32_t isp_format = 0;
  int32_t trigger_mode = kTbTriggerContinuous;
  double exposure_us = 10000.0;
  int32_t analog_gain = 8;
  int32_t gain_r = 100, gain_g = 100, gain_b = 100;
  int32_t contrast = 100, gamma = 100, ae_state = 1, ae_target = 120, frame_speed = 0;
  int32_t anti_flick = 0, light_frequency = 0, sharpness = 0, noise_filter = 0;
  int32_t rotate = 0, monochrome = 0, inverse = 0;
  int32_t mirror[2] = {0, 0};
  int32_t denoise_enable = 0, denoise_count = 0;
  std::array<float, 16> denoise_weights{};
  uint32_t jitter_us = 0, trigger_delay_us = 0, strobe_delay_us = 0, strobe_width_us = 0;
  int32_t ext_shutter_type = 0, strobe_mode = 0, strobe_polarity = 0;
  int32_t clr_temp_mode = 0, preset_clr_temp = 0, saturation = 100;
  TbImageResolution resolution{};
  int32_t input_mode[kIoLines] = {0, 2, 2, 2};
  int32_t output_mode[kIoLines] = {1, 3, 3, 3};
  uint32_t pwm_cycle[kIoLines] = {1000, 1000, 1000, 1000};
  uint32_t pwm_duty[kIoLines] = {50, 50, 50, 50};
  uint32_t output_state[kIoLines] = {0, 0, 0, 0};
};

struct SimFrameStats {
  uint64_t made = 0, delivered = 0, dropped = 0;
};

class SimCamera {
 public:
  using Clock = std::chrono::steady_clock;

  SimCamera(const CameraDescription &description, int32_t index);
  ~SimCamera();
  SimCamera(const SimCamera &) = delete;
  SimCamera &operator=(const SimCamera &) = delete;

  const CameraDescription &Description() const { return description_; }
  int32_t Index() const { return index_; }
  void FillDeviceInfo(TbDeviceInfo *info) const;
  void FillCapability(TbCapability *cap) const;

  // Everything below is guarded by mu (taken by the caller), except where a
  // method takes a unique_lock that it may release while waiting.
  std::mutex mu;
  CameraSettings settings;
  CameraFaults faults;
  uint32_t input_state[kIoLines] = {0, 0, 0, 0};
  int32_t setting_page_requests = 0;
  uint64_t disconnect_base = 0;  // frames delivered when disconnect_after was set

  bool IsOpen() const { return open_; }
  bool Disconnected() const;
  // CameraInit / CameraUnInit. Close joins the producer; it takes the lock itself.
  void OpenLocked();
  void Close();

  TbStatus Play();   // takes the lock itself
  TbStatus Pause();  // takes the lock itself
  bool Playing() const { return playing_; }

  void ClearBufferLocked();
  TbStatus SoftTriggerLocked();
  TbStatus HardwareTriggerLocked();
  TbStatus SetTriggerModeLocked(int32_t mode);
  void ScheduleChangedLocked();  // exposure or frame rate changed
  void FaultsChangedLocked();    // wakes producer and waiting callers

  TbStatus GetImageBuffer(std::unique_lock<std::mutex> &lock, TbFrameHead *head, uint8_t **raw, uint32_t timeout_ms);
  TbStatus ProcessLocked(uint8_t *raw, uint8_t *out, TbFrameHead *head);
  TbStatus ReleaseLocked(uint8_t *raw);

  // Custom region or preset; the record is corrected to what the camera does.
  TbStatus SetResolutionLocked(const TbImageResolution &wanted);

  SimFrameStats StatsLocked() const { return stats_; }
  // Waits until at least `count` frames were made (tests await this instead of sleeping).
  bool WaitFramesMade(uint64_t count, uint32_t timeout_ms);

  // Last output of CameraImageProcess.
  struct LastProcessed {
    const uint8_t *out = nullptr;
    size_t size = 0;
    TbFrameHead head{};
  };
  LastProcessed LastProcessedLocked() const { return last_processed_; }

  ProcessParams ParamsLocked(uint32_t frame_number) const;
  void HeadSizeLocked(int32_t *width, int32_t *height) const;
  int32_t DefaultGainCode() const;

 private:
  enum class SlotState { kFree, kFilling, kReady, kOut };
  struct Slot {
    RawFrame frame;
    SlotState state = SlotState::kFree;
    TbFrameHead head{};
  };

  double PeriodUs() const;
  // Raw format of the next frame, which shows `image` (null: the test pattern).
  uint32_t RawFormatLocked(const ReplayImage *image) const;
  const std::vector<uint8_t> &BaseLocked(uint32_t format);
  void MakeFrame(std::unique_lock<std::mutex> &lock);
  void ProducerLoop();
  void StopProducer(std::unique_lock<std::mutex> &lock);
  void LoadImagesLocked();
  void RenderImage(RawFrame *frame, uint32_t format, const ReplayImage &image) const;

  const CameraDescription description_;
  const int32_t index_;
  std::mutex control_mu_;  // serialises open, close, play and pause
  bool open_ = false;
  bool playing_ = false;
  bool stop_ = false;
  std::thread producer_;
  std::condition_variable cv_producer_;  // wakes the producer: trigger, stop, schedule change
  std::condition_variable cv_frames_;    // wakes waiting callers: frame ready, close, frame made
  std::array<Slot, kRingSize> ring_;
  std::deque<int> ready_;                   // slots holding waiting frames, oldest first
  std::deque<Clock::time_point> triggers_;  // trigger pulses waiting to make a frame, by due time
  Clock::time_point next_stream_;
  Clock::time_point next_pulse_;
  Clock::time_point opened_at_;
  uint32_t next_frame_number_ = 1;
  int filling_ = 0;
  SimFrameStats stats_;
  LastProcessed last_processed_;
  std::map<uint32_t, std::vector<uint8_t>> bases_;  // pattern per raw format
  std::vector<ReplayImage> images_;                 // replayed images at sensor size
  bool images_loaded_ = false;
  std::vector<uint8_t> scratch_;
};

}  // namespace tbsim
