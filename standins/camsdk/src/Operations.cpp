// The exported SDK operations. Each one records itself in the call log,
// honours an injected failure, finds its camera and applies the camera's
// rules; nothing is thrown out of the library.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "SimStatus.h"
#include "Simulator.h"
#include "TbSimControl.h"
#include "tbcamsdk/TbSdkOperations.h"

// Declarations generated from the operation list: a definition below with a
// different signature does not compile.
#define TBSIM_DECLARE_OPERATION(name, params, args) extern "C" TBSIM_API TbStatus name params;
// Two functions with C linkage cannot differ in their parameters alone, which is why a definition
// that departs from these prototypes is an error and not an overload.
TB_SDK_OPERATIONS(TBSIM_DECLARE_OPERATION)
#undef TBSIM_DECLARE_OPERATION

using tbsim::CallText;
using tbsim::SimCamera;
using tbsim::Simulator;

namespace {

using Lock = std::unique_lock<std::mutex>;

// Log entry, injected failure and the simulator itself, for every operation;
// `text` names the operation.
template <class F>
TbStatus Global(const CallText &text, F &&body) noexcept {
  // Nothing may escape a noexcept function that C callers use: an exception here, be it from an
  // allocation or from a lock, becomes kSimErrFailed instead of ending the process.
  try {
    Simulator *sim = tbsim::Sim();
    if (!sim) return tbsim::kSimErrFailed;
    if (sim->Log().Enabled()) sim->Log().Add(CallText(text).Finish());
    // Comes after the log entry, so a call that is made to fail is still recorded. The body is
    // skipped, so an injected failure leaves the camera and the caller's output places untouched.
    if (const TbStatus injected = sim->InjectedFailure(text.Name())) return injected;
    return body(*sim);
  } catch (...) {
    return tbsim::kSimErrFailed;
  }
}

// Whether a per-camera operation may act on the camera (its lock held): open
// and still connected.
TbStatus UsableLocked(const SimCamera &cam) {
  // The order decides the error: a closed camera reports a bad handle even if it also counts as
  // disconnected.
  if (!cam.IsOpen()) return tbsim::kSimErrHandle;
  if (cam.Disconnected()) return tbsim::kSimErrDisconnected;
  return kTbOk;
}

// Runs `body` on the camera of handle `h` with the camera's lock held, once
// the camera is found open and still connected.
template <class F>
TbStatus WithUsableCamera(Simulator &sim, TbCameraHandle h, F &&body) {
  // The shared pointer is declared before the lock and so outlives it: the mutex is released
  // before this reference to the camera is dropped, even if the handle is removed meanwhile by
  // another thread.
  const std::shared_ptr<SimCamera> cam = sim.CameraOfHandle(h);
  if (!cam) return tbsim::kSimErrHandle;
  Lock lock(cam->mu);
  if (const TbStatus usable = UsableLocked(*cam); usable != kTbOk) return usable;
  // The lock object is passed on so that a body can give the mutex up, as the wait in
  // GetImageBuffer and PerCameraUnlocked do.
  return body(cam, lock);
}

// A per-camera operation run with the camera's lock held.
template <class F>
TbStatus PerCamera(TbCameraHandle h, const CallText &text, F &&body) noexcept {
  return Global(text, [&](Simulator &sim) -> TbStatus {
    return WithUsableCamera(sim, h,
                            [&](const std::shared_ptr<SimCamera> &cam, Lock &lock) { return body(*cam, lock); });
  });
}

// A per-camera operation that takes the camera's lock itself.
template <class F>
TbStatus PerCameraUnlocked(TbCameraHandle h, const CallText &text, F &&body) noexcept {
  // Play and Pause take control_mu_ first and mu second. Calling them with mu held would lock the
  // same mutex twice, so the lock is dropped after the checks. The camera may be closed in that
  // gap, which is why both methods test open_ again.
  return Global(text, [&](Simulator &sim) -> TbStatus {
    return WithUsableCamera(sim, h, [&](const std::shared_ptr<SimCamera> &cam, Lock &lock) {
      lock.unlock();
      return body(sim, cam);
    });
  });
}

CallText Call(const char *name, TbCameraHandle h) {
  return CallText(name).Int(h);
}

// An operation that reads one setting of the camera into the caller's place.
template <class T, class M>
TbStatus ReadSetting(const char *name, TbCameraHandle h, T *place, M tbsim::CameraSettings::*setting) noexcept {
  // The handle is judged before the pointer: a null place on a closed camera gives kSimErrHandle,
  // not kSimErrParam. The copy is made under the camera's lock, so a structure such as the
  // resolution is read whole.
  return PerCamera(h, Call(name, h), [&](SimCamera &c, Lock &) {
    if (!place) return tbsim::kSimErrParam;
    *place = c.settings.*setting;
    return kTbOk;
  });
}

// Guards the per-line arrays in the settings, which are indexed directly with the caller's number;
// negative numbers have to be refused as well, since the parameter is signed.
bool ValidLine(int32_t line) {
  return line >= 0 && line < tbsim::kIoLines;
}

}  // namespace

extern "C" {

TbStatus CameraSdkInit(int32_t language) {
  return Global(CallText("CameraSdkInit").Int(language),
                [&](Simulator &) { return language >= 0 && language <= 2 ? kTbOk : tbsim::kSimErrParam; });
}

TbStatus CameraEnumerateDevice(TbDeviceInfo *list, int32_t *count) {
  // The text is built before the body has checked the pointers, so a null count is logged as a
  // null pointer here instead of being read.
  CallText text("CameraEnumerateDevice");
  text.Ptr(list);
  if (count)
    text.Int(*count);
  else
    text.Ptr(nullptr);
  return Global(text, [&](Simulator &sim) -> TbStatus {
    if (!count) return tbsim::kSimErrParam;
    // On input the count is the room in the list, on output the number of records written. It is
    // read first and then zeroed, so a caller who ignores an error from the checks below finds no
    // records.
    const int32_t capacity = *count;
    *count = 0;
    if (sim.EnumerateFails()) return tbsim::kSimErrFailed;
    if (capacity > 0 && !list) return tbsim::kSimErrParam;
    int32_t found = 0;
    for (const auto &cam : sim.Cameras()) {
      // A list that is too short is no error: with room for 2 and three connected cameras the call
      // returns kTbOk and a count of 2. Room for 0 gives a count of 0, and the list may then be
      // null.
      if (found >= capacity) break;
      {
        Lock lock(cam->mu);
        if (cam->Disconnected()) continue;  // a disconnected camera is gone from the bus
      }
      // Filled without the lock, since FillDeviceInfo reads the camera's specification and index
      // but no changing state. Disconnected cameras were skipped before found moved on, so the
      // records have no gaps.
      cam->FillDeviceInfo(&list[found++]);
    }
    *count = found;
    return kTbOk;
  });
}

TbStatus CameraInit(TbDeviceInfo *device, int32_t param_load_mode, int32_t team, TbCameraHandle *handle) {
  return Global(CallText("CameraInit").Ptr(device).Int(param_load_mode).Int(team), [&](Simulator &sim) -> TbStatus {
    if (!device || !handle) return tbsim::kSimErrParam;
    // The record names the camera by its instance; the serial must agree.
    std::shared_ptr<SimCamera> cam = sim.CameraAt(static_cast<int32_t>(device->uInstance));
    char serial[sizeof device->acSn + 1] = {};
    std::memcpy(serial, device->acSn, sizeof device->acSn);
    if (!cam || cam->Description().serial != serial) {
      cam = nullptr;
      for (const auto &c : sim.Cameras())
        if (c->Description().serial == serial) {
          cam = c;
          break;
        }
    }
    if (!cam) return tbsim::kSimErrNoDevice;
    Lock lock(cam->mu);
    if (cam->Disconnected()) return tbsim::kSimErrDisconnected;
    if (cam->faults.init_fails) return tbsim::kSimErrInitFailed;
    if (cam->faults.busy || cam->IsOpen() || sim.IsCameraOpen(cam->Index())) return tbsim::kSimErrBusy;
    const TbCameraHandle h = sim.AddHandle(cam->Index());
    if (h == 0) return tbsim::kSimErrBusy;
    cam->OpenLocked();
    *handle = h;
    return kTbOk;
  });
}

TbStatus CameraUnInit(TbCameraHandle h) {
  // Does not go through PerCamera, whose check would turn a disconnected camera away and leave its
  // producer thread and handle behind.
  return Global(Call("CameraUnInit", h), [&](Simulator &sim) -> TbStatus {
    const std::shared_ptr<SimCamera> cam = sim.CameraOfHandle(h);
    if (!cam) return tbsim::kSimErrHandle;
    bool disconnected;
    {
      // The lock ends with this block because Close takes control_mu_ and then mu itself; holding
      // mu across that call would deadlock.
      Lock lock(cam->mu);
      if (!cam->IsOpen()) return tbsim::kSimErrHandle;
      disconnected = cam->Disconnected();
    }
    // Even a disconnected camera gives its handle and threads back.
    cam->Close();
    // Removed after the close, so a call that still finds the handle in between meets a closed
    // camera and gets kSimErrHandle.
    sim.RemoveHandle(h);
    // The disconnection is reported although everything has been given back: the handle is gone in
    // both cases, and a second call gets kSimErrHandle.
    return disconnected ? tbsim::kSimErrDisconnected : kTbOk;
  });
}

TbStatus CameraPlay(TbCameraHandle h) {
  // Calling this on a camera that already plays succeeds and changes nothing, as Play returns
  // early then.
  return PerCameraUnlocked(h, Call("CameraPlay", h),
                           [&](Simulator &, const std::shared_ptr<SimCamera> &cam) { return cam->Play(); });
}

TbStatus CameraPause(TbCameraHandle h) {
  return PerCameraUnlocked(h, Call("CameraPause", h),
                           [&](Simulator &, const std::shared_ptr<SimCamera> &cam) { return cam->Pause(); });
}

TbStatus CameraClearBuffer(TbCameraHandle h) {
  return PerCamera(h, Call("CameraClearBuffer", h), [&](SimCamera &c, Lock &) {
    c.ClearBufferLocked();
    return kTbOk;
  });
}

TbStatus CameraSoftTrigger(TbCameraHandle h) {
  // Queues a trigger and returns at once; the frame is fetched with CameraGetImageBuffer. The
  // camera has to be in software trigger mode and playing.
  return PerCamera(h, Call("CameraSoftTrigger", h), [&](SimCamera &c, Lock &) { return c.SoftTriggerLocked(); });
}

TbStatus CameraGetCapability(TbCameraHandle h, TbCapability *capability) {
  return PerCamera(h, Call("CameraGetCapability", h), [&](SimCamera &c, Lock &) {
    if (!capability) return tbsim::kSimErrParam;
    c.FillCapability(capability);
    return kTbOk;
  });
}

TbStatus CameraGetImageResolution(TbCameraHandle h, TbImageResolution *resolution) {
  return ReadSetting("CameraGetImageResolution", h, resolution, &tbsim::CameraSettings::resolution);
}

TbStatus CameraSetImageResolution(TbCameraHandle h, TbImageResolution *resolution) {
  return PerCamera(h, Call("CameraSetImageResolution", h).Resolution(resolution), [&](SimCamera &c, Lock &) {
    if (!resolution) return tbsim::kSimErrParam;
    // The region may be rounded and clamped, and the caller's record is not updated:
    // CameraGetImageResolution tells what was really set. An unknown preset index leaves the
    // former resolution in force.
    return c.SetResolutionLocked(*resolution);
  });
}

TbStatus CameraSetIspOutFormat(TbCameraHandle h, uint32_t pixel_format) {
  return PerCamera(h, Call("CameraSetIspOutFormat", h).Int(pixel_format), [&](SimCamera &c, Lock &) {
    if (pixel_format != kTbPixelMono8 && pixel_format != kTbPixelMono16 && pixel_format != kTbPixelBgr8)
      return tbsim::kSimErrNotSupported;
    // Conversion reads this when a frame is processed, so it also affects frames already waiting.
    // The raw format of a mono camera is fixed when the frame is made, so waiting frames keep
    // theirs.
    c.settings.isp_format = pixel_format;
    return kTbOk;
  });
}

TbStatus CameraGetTriggerMode(TbCameraHandle h, int32_t *mode) {
  return ReadSetting("CameraGetTriggerMode", h, mode, &tbsim::CameraSettings::trigger_mode);
}

TbStatus CameraSetTriggerMode(TbCameraHandle h, int32_t mode) {
  return PerCamera(h, Call("CameraSetTriggerMode", h).Int(mode),
                   [&](SimCamera &c, Lock &) { return c.SetTriggerModeLocked(mode); });
}

TbStatus CameraGetImageBuffer(TbCameraHandle h, TbFrameHead *head, uint8_t **raw, uint32_t timeout_ms) {
  // The lock goes along because the wait for a frame has to release it; otherwise no trigger,
  // setting or close could reach this camera until the timeout.
  return PerCamera(h, Call("CameraGetImageBuffer", h).Int(timeout_ms),
                   [&](SimCamera &c, Lock &lock) { return c.GetImageBuffer(lock, head, raw, timeout_ms); });
}

TbStatus CameraImageProcess(TbCameraHandle h, uint8_t *raw, uint8_t *out, TbFrameHead *head) {
  return PerCamera(h, Call("CameraImageProcess", h).Ptr(raw),
                   [&](SimCamera &c, Lock &) { return c.ProcessLocked(raw, out, head); });
}

TbStatus CameraReleaseImageBuffer(TbCameraHandle h, uint8_t *raw) {
  return PerCamera(h, Call("CameraReleaseImageBuffer", h).Ptr(raw),
                   [&](SimCamera &c, Lock &) { return c.ReleaseLocked(raw); });
}

// Both pointers are required, yet neither is followed: the image and the head stay as they are.
TbStatus CameraImageOverlay(TbCameraHandle h, uint8_t *out, TbFrameHead *head) {
  // No overlay is configured on a simulated camera: nothing is drawn.
  return PerCamera(h, Call("CameraImageOverlay", h).Ptr(out).Ptr(head),
                   [&](SimCamera &, Lock &) { return out && head ? kTbOk : tbsim::kSimErrParam; });
}

TbStatus CameraCreateSettingPage(TbCameraHandle h, void *parent_window, const char *title, void *callback,
                                 void *context, uint32_t reserved) {
  // The arguments serve the log alone: no page is created and the callback is neither kept nor
  // called.
  return PerCamera(
      h, Call("CameraCreateSettingPage", h).Ptr(parent_window).Text(title).Ptr(callback).Ptr(context).Int(reserved),
      [&](SimCamera &, Lock &) { return kTbOk; });
}

TbStatus CameraShowSettingPage(TbCameraHandle h, int32_t show) {
  return PerCamera(h, Call("CameraShowSettingPage", h).Int(show), [&](SimCamera &c, Lock &) {
    // Counts the requests to show the page; a call with show at 0 succeeds without being counted.
    if (show) ++c.setting_page_requests;
    return kTbOk;
  });
}

TbStatus CameraSetExposureTime(TbCameraHandle h, double exposure_us) {
  return PerCamera(h, Call("CameraSetExposureTime", h).Real(exposure_us), [&](SimCamera &c, Lock &) {
    if (!std::isfinite(exposure_us)) return tbsim::kSimErrParam;
    const tbsim::CameraDescription &s = c.Description();
    // Clamped to the range, then to the nearest step from the minimum.
    double v = std::clamp(exposure_us, s.exposure_min, s.exposure_max);
    v = s.exposure_min + std::round((v - s.exposure_min) / s.exposure_step) * s.exposure_step;
    if (v > s.exposure_max) v -= s.exposure_step;
    c.settings.exposure_us = std::max(v, s.exposure_min);
    c.ScheduleChangedLocked();
    return kTbOk;
  });
}

TbStatus CameraGetExposureTime(TbCameraHandle h, double *exposure_us) {
  return ReadSetting("CameraGetExposureTime", h, exposure_us, &tbsim::CameraSettings::exposure_us);
}

TbStatus CameraSetMirror(TbCameraHandle h, int32_t direction, int32_t enable) {
  return PerCamera(h, Call("CameraSetMirror", h).Int(direction).Int(enable), [&](SimCamera &c, Lock &) {
    if (direction != 0 && direction != 1) return tbsim::kSimErrParam;
    // Direction 0 is the horizontal mirror and 1 the vertical one, as ParamsLocked reads them. Any
    // non-zero enable is stored as 1, so the getter returns 0 or 1.
    c.settings.mirror[direction] = enable ? 1 : 0;
    return kTbOk;
  });
}

TbStatus CameraGetMirror(TbCameraHandle h, int32_t direction, int32_t *enable) {
  return PerCamera(h, Call("CameraGetMirror", h).Int(direction), [&](SimCamera &c, Lock &) {
    if ((direction != 0 && direction != 1) || !enable) return tbsim::kSimErrParam;
    *enable = c.settings.mirror[direction];
    return kTbOk;
  });
}

TbStatus CameraSetDenoise3DParams(TbCameraHandle h, int32_t enable, int32_t count, float *weights) {
  return PerCamera(h, Call("CameraSetDenoise3DParams", h).Int(enable).Int(count).Ptr(weights),
                   [&](SimCamera &c, Lock &) {
                     // The count bounds the copy below, so it is refused when out of range and not
                     // clamped: the caller's array may be shorter than a clamped count would
                     // suggest.
                     if (count < 0 || count > 16) return tbsim::kSimErrParam;
                     c.settings.denoise_enable = enable ? 1 : 0;
                     c.settings.denoise_count = count;
                     // Clears what a longer earlier list left behind. Without weights the count is
                     // still stored and the weights read back as zeros.
                     c.settings.denoise_weights.fill(0.0f);
                     if (weights) std::copy_n(weights, count, c.settings.denoise_weights.begin());
                     return kTbOk;
                   });
}

TbStatus CameraGetDenoise3DParams(TbCameraHandle h, int32_t *enable, int32_t *count, int32_t *supported,
                                  float *weights) {
  return PerCamera(h, Call("CameraGetDenoise3DParams", h), [&](SimCamera &c, Lock &) {
    // The enable flag and the count are required, the other two places may be null. The weights
    // need room for the stored count, which the setter limits to 16.
    if (!enable || !count) return tbsim::kSimErrParam;
    *enable = c.settings.denoise_enable;
    *count = c.settings.denoise_count;
    if (supported) *supported = 1;
    if (weights) std::copy_n(c.settings.denoise_weights.begin(), c.settings.denoise_count, weights);
    return kTbOk;
  });
}

TbStatus CameraSetGain(TbCameraHandle h, int32_t r, int32_t g, int32_t b) {
  return PerCamera(h, Call("CameraSetGain", h).Int(r).Int(g).Int(b), [&](SimCamera &c, Lock &) {
    // Values outside 0 to 400 are clamped without an error, so a request of 500 succeeds and reads
    // back as 400.
    c.settings.gain_r = std::clamp(r, 0, 400);
    c.settings.gain_g = std::clamp(g, 0, 400);
    c.settings.gain_b = std::clamp(b, 0, 400);
    return kTbOk;
  });
}

TbStatus CameraGetGain(TbCameraHandle h, int32_t *r, int32_t *g, int32_t *b) {
  return PerCamera(h, Call("CameraGetGain", h), [&](SimCamera &c, Lock &) {
    // All three places are checked before the first is written, so a failing call leaves none of
    // them changed.
    if (!r || !g || !b) return tbsim::kSimErrParam;
    *r = c.settings.gain_r;
    *g = c.settings.gain_g;
    *b = c.settings.gain_b;
    return kTbOk;
  });
}

TbStatus CameraSetInPutIOMode(TbCameraHandle h, int32_t line, int32_t mode) {
  return PerCamera(h, Call("CameraSetInPutIOMode", h).Int(line).Int(mode), [&](SimCamera &c, Lock &) {
    // Inputs are trigger inputs (0) or general-purpose inputs (2).
    if (!ValidLine(line) || (mode != 0 && mode != 2)) return tbsim::kSimErrParam;
    c.settings.input_mode[line] = mode;
    return kTbOk;
  });
}

TbStatus CameraSetOutPutIOMode(TbCameraHandle h, int32_t line, int32_t mode) {
  return PerCamera(h, Call("CameraSetOutPutIOMode", h).Int(line).Int(mode), [&](SimCamera &c, Lock &) {
    // Outputs are strobe (1), general-purpose (3) or PWM (4) outputs.
    if (!ValidLine(line) || (mode != 1 && mode != 3 && mode != 4)) return tbsim::kSimErrParam;
    c.settings.output_mode[line] = mode;
    return kTbOk;
  });
}

TbStatus CameraSetOutPutPWM(TbCameraHandle h, int32_t line, uint32_t cycle, uint32_t duty) {
  return PerCamera(h, Call("CameraSetOutPutPWM", h).Int(line).Int(cycle).Int(duty), [&](SimCamera &c, Lock &) {
    if (!ValidLine(line)) return tbsim::kSimErrParam;
    c.settings.pwm_cycle[line] = cycle;
    c.settings.pwm_duty[line] = duty;
    return kTbOk;
  });
}

// Sets an output line. CameraGetIOState reads the separate input_state, so a value set here is not
// read back there.
TbStatus CameraSetIOState(TbCameraHandle h, int32_t line, uint32_t state) {
  return PerCamera(h, Call("CameraSetIOState", h).Int(line).Int(state), [&](SimCamera &c, Lock &) {
    if (!ValidLine(line)) return tbsim::kSimErrParam;
    c.settings.output_state[line] = state;
    return kTbOk;
  });
}

TbStatus CameraGetIOState(TbCameraHandle h, int32_t line, uint32_t *state) {
  // Reads an input line (set through TbSimSetInputLine).
  return PerCamera(h, Call("CameraGetIOState", h).Int(line), [&](SimCamera &c, Lock &) {
    if (!ValidLine(line) || !state) return tbsim::kSimErrParam;
    *state = c.input_state[line];
    return kTbOk;
  });
}

// Settings in microseconds, stored as given.
#define TBSIM_US_SETTING(Name, member)                                                  \
  TbStatus CameraSet##Name(TbCameraHandle h, uint32_t us) {                             \
    return PerCamera(h, Call("CameraSet" #Name, h).Int(us), [&](SimCamera &c, Lock &) { \
      c.settings.member = us;                                                           \
      return kTbOk;                                                                     \
    });                                                                                 \
  }                                                                                     \
  TbStatus CameraGet##Name(TbCameraHandle h, uint32_t *us) {                            \
    return ReadSetting("CameraGet" #Name, h, us, &tbsim::CameraSettings::member);       \
  }
// Each use defines a setter and a getter: TriggerDelayTime yields CameraSetTriggerDelayTime and
// CameraGetTriggerDelayTime, both on trigger_delay_us. The quoted name in the log comes from the
// same token, so the two cannot drift apart.
TBSIM_US_SETTING(ExtTrigJitterTime, jitter_us)
TBSIM_US_SETTING(TriggerDelayTime, trigger_delay_us)
TBSIM_US_SETTING(StrobeDelayTime, strobe_delay_us)
TBSIM_US_SETTING(StrobePulseWidth, strobe_width_us)
#undef TBSIM_US_SETTING

// Integer settings, clamped to the camera's range [lo, hi].
#define TBSIM_INT_SET(Name, member, lo, hi)                                                \
  TbStatus CameraSet##Name(TbCameraHandle h, int32_t value) {                              \
    return PerCamera(h, Call("CameraSet" #Name, h).Int(value), [&](SimCamera &c, Lock &) { \
      c.settings.member = std::clamp<int32_t>(value, lo, hi);                              \
      return kTbOk;                                                                        \
    });                                                                                    \
  }
#define TBSIM_INT_GET(Name, member)                                                  \
  TbStatus CameraGet##Name(TbCameraHandle h, int32_t *value) {                       \
    return ReadSetting("CameraGet" #Name, h, value, &tbsim::CameraSettings::member); \
  }
#define TBSIM_INT_SETTING(Name, member, lo, hi) TBSIM_INT_SET(Name, member, lo, hi) TBSIM_INT_GET(Name, member)
TBSIM_INT_SETTING(Contrast, contrast, 0, 200)
TBSIM_INT_SETTING(Gamma, gamma, 0, 1000)
TBSIM_INT_SETTING(AeState, ae_state, 0, 1)
TBSIM_INT_SETTING(AeTarget, ae_target, 0, 255)
TBSIM_INT_SETTING(FrameSpeed, frame_speed, 0, 2)
TBSIM_INT_SETTING(AntiFlick, anti_flick, 0, 1)
TBSIM_INT_SETTING(LightFrequency, light_frequency, 0, 1)
TBSIM_INT_SETTING(Sharpness, sharpness, 0, 100)
TBSIM_INT_SET(NoiseFilter, noise_filter, 0, 1)
TBSIM_INT_GET(NoiseFilterState, noise_filter)
TBSIM_INT_SETTING(Rotate, rotate, 0, 3)
TBSIM_INT_SETTING(Monochrome, monochrome, 0, 1)
TBSIM_INT_SETTING(Inverse, inverse, 0, 1)
TBSIM_INT_SETTING(ExtTrigShutterType, ext_shutter_type, 0, 1)
TBSIM_INT_SETTING(StrobeMode, strobe_mode, 0, 1)
TBSIM_INT_SETTING(StrobePolarity, strobe_polarity, 0, 1)
TBSIM_INT_SET(ClrTempMode, clr_temp_mode, 0, 2)
TBSIM_INT_SETTING(PresetClrTemp, preset_clr_temp, 0, 15)
TBSIM_INT_SETTING(Saturation, saturation, 0, 200)
#undef TBSIM_INT_SETTING
#undef TBSIM_INT_SET
#undef TBSIM_INT_GET

TbStatus CameraSetAnalogGain(TbCameraHandle h, int32_t value) {
  return PerCamera(h, Call("CameraSetAnalogGain", h).Int(value), [&](SimCamera &c, Lock &) {
    c.settings.analog_gain = std::clamp(value, c.Description().gain_min, c.Description().gain_max);
    return kTbOk;
  });
}

TbStatus CameraGetAnalogGain(TbCameraHandle h, int32_t *value) {
  return ReadSetting("CameraGetAnalogGain", h, value, &tbsim::CameraSettings::analog_gain);
}

}  // extern "C"
