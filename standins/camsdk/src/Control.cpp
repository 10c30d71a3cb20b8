// The control and inspection API (TbSim...). These calls are not SDK
// operations and are not recorded in the call log.
#include <cstring>
#include <string>

#include "SimStatus.h"
#include "Simulator.h"
#include "TbSimControl.h"
#include "tbcamsdk/TbSdkOperations.h"

using tbsim::SimCamera;
using tbsim::Simulator;

namespace {

// Shared failure result of the calls that report a status, where 0 means success. Calls that
// return a count or an index fall back to 0 or -1 instead.
constexpr int32_t kControlFailed = 1;

// Expanded from the SDK's own operation list, so the table follows that list without being edited
// here. The macro keeps only the name as a string and drops the parameters and arguments.
const char *const kOperationNames[] = {
#define TBSIM_OPERATION_NAME(name, params, args) #name,
    TB_SDK_OPERATIONS(TBSIM_OPERATION_NAME)
#undef TBSIM_OPERATION_NAME
};

// Exact, case-sensitive match.
bool IsOperationName(const char *name) {
  for (const char *op : kOperationNames)
    if (std::strcmp(op, name) == 0) return true;
  return false;
}

// Fault switches of one camera, by name.
struct FaultSwitch {
  const char *name;
  // Captureless lambdas convert to plain function pointers, which keeps the table a simple
  // constant array. TbSimSetFault calls this with the camera's mutex held.
  void (*apply)(tbsim::CameraFaults &faults, int64_t value);
};

// On/off switches take any nonzero value as on. Negative numbers are normalised where they would
// have no meaning: -5 becomes -1 for disconnect_after and 0 for late_ms. The head sizes are stored
// exactly as given.
const FaultSwitch kFaultSwitches[] = {
    {"init_fails", [](tbsim::CameraFaults &f, int64_t v) { f.init_fails = v != 0; }},
    {"busy", [](tbsim::CameraFaults &f, int64_t v) { f.busy = v != 0; }},
    {"no_frames", [](tbsim::CameraFaults &f, int64_t v) { f.no_frames = v != 0; }},
    {"disconnect_after", [](tbsim::CameraFaults &f, int64_t v) { f.disconnect_after = v < 0 ? -1 : v; }},
    {"late_ms", [](tbsim::CameraFaults &f, int64_t v) { f.late_ms = v < 0 ? 0 : v; }},
    {"head_width", [](tbsim::CameraFaults &f, int64_t v) { f.head_width = v; }},
    {"head_height", [](tbsim::CameraFaults &f, int64_t v) { f.head_height = v; }},
    {"empty_frames", [](tbsim::CameraFaults &f, int64_t v) { f.empty_frames = v != 0; }},
    {"zero_delay", [](tbsim::CameraFaults &f, int64_t v) { f.zero_delay = v != 0; }},
};

// Runs `body` on the simulator and turns a missing simulator or an exception into kControlFailed.
// Exceptions have to stop here because the callers are C functions; since this is noexcept, one
// that got past the catch would end the process. Locks taken inside `body` are released by
// unwinding before the catch runs.
template <class F>
int32_t Control(F &&body) noexcept {
  try {
    Simulator *sim = tbsim::Sim();
    if (!sim) return kControlFailed;
    return body(*sim);
  } catch (...) {
    return kControlFailed;
  }
}

}  // namespace

extern "C" {

int32_t TbSimReset(void) {
  return Control([](Simulator &sim) { return sim.Reset(); });
}

int32_t TbSimLoadConfigText(const char *json) {
  return Control([&](Simulator &sim) { return json ? sim.LoadText(json) : kControlFailed; });
}

int32_t TbSimLoadConfigFile(const char *path) {
  return Control([&](Simulator &sim) { return path ? sim.LoadFile(path) : kControlFailed; });
}

const char *TbSimLastError(void) {
  // Kept per thread so that the pointer stays valid until this thread asks again.
  static thread_local std::string text;
  try {
    Simulator *sim = tbsim::Sim();
    text = sim ? sim->LastError() : std::string();
  } catch (...) {
    // Even on failure the caller gets a valid pointer, to an empty string.
    text.clear();
  }
  return text.c_str();
}

int32_t TbSimCameraCount(void) {
  Simulator *sim = tbsim::Sim();
  return sim ? sim->CameraCount() : 0;
}

int32_t TbSimCameraIndexOfHandle(int32_t handle) {
  Simulator *sim = tbsim::Sim();
  return sim ? sim->IndexOfHandle(handle) : -1;
}

void TbSimSetCallLogEnabled(int32_t enabled) {
  if (Simulator *sim = tbsim::Sim()) sim->Log().SetEnabled(enabled != 0);
}

void TbSimClearCallLog(void) {
  if (Simulator *sim = tbsim::Sim()) sim->Log().Clear();
}

int32_t TbSimCallLogCount(void) {
  Simulator *sim = tbsim::Sim();
  return sim ? sim->Log().Count() : 0;
}

int64_t TbSimCallLogDropped(void) {
  Simulator *sim = tbsim::Sim();
  return sim ? sim->Log().Dropped() : 0;
}

int32_t TbSimCallLogEntry(int32_t index, char *buffer, int32_t size) {
  Simulator *sim = tbsim::Sim();
  return sim ? sim->Log().Entry(index, buffer, size) : -1;
}

int32_t TbSimHardwareTrigger(int32_t camera_index) {
  return Control([&](Simulator &sim) -> int32_t {
    const auto cam = sim.CameraAt(camera_index);
    if (!cam) return kControlFailed;
    // Methods whose names end in Locked are called with the camera's mutex already held.
    std::lock_guard<std::mutex> lock(cam->mu);
    // A pulse outside hardware-trigger mode, or while paused, is ignored as on a real line.
    cam->HardwareTriggerLocked();
    return 0;
  });
}

int32_t TbSimSetInputLine(int32_t camera_index, int32_t line, uint32_t state) {
  return Control([&](Simulator &sim) -> int32_t {
    const auto cam = sim.CameraAt(camera_index);
    // The line number indexes a per-camera array, so it is checked against kIoLines first;
    // negative values are refused too.
    if (!cam || line < 0 || line >= tbsim::kIoLines) return kControlFailed;
    std::lock_guard<std::mutex> lock(cam->mu);
    cam->input_state[line] = state;
    return 0;
  });
}

int32_t TbSimGetIoLine(int32_t camera_index, int32_t line, TbSimIoLine *state) {
  return Control([&](Simulator &sim) -> int32_t {
    const auto cam = sim.CameraAt(camera_index);
    if (!cam || !state || line < 0 || line >= tbsim::kIoLines) return kControlFailed;
    // All six fields are copied under one lock, so they describe the same moment. Modes, output
    // state and PWM values come from the settings, while the input state is the one
    // TbSimSetInputLine writes.
    std::lock_guard<std::mutex> lock(cam->mu);
    const tbsim::CameraSettings &s = cam->settings;
    state->input_mode = s.input_mode[line];
    state->output_mode = s.output_mode[line];
    state->output_state = s.output_state[line];
    state->pwm_cycle = s.pwm_cycle[line];
    state->pwm_duty = s.pwm_duty[line];
    state->input_state = cam->input_state[line];
    return 0;
  });
}

int32_t TbSimSetFault(int32_t camera_index, const char *fault, int64_t value) {
  return Control([&](Simulator &sim) -> int32_t {
    if (!fault) return kControlFailed;
    // Index -1 addresses the simulator as a whole and accepts just enumerate_fails. That name is
    // not in kFaultSwitches, so giving it with a camera index fails.
    if (camera_index == -1) {
      if (std::strcmp(fault, "enumerate_fails") != 0) return kControlFailed;
      sim.SetEnumerateFails(value != 0);
      return 0;
    }
    const auto cam = sim.CameraAt(camera_index);
    if (!cam) return kControlFailed;
    for (const FaultSwitch &s : kFaultSwitches)
      if (std::strcmp(s.name, fault) == 0) {
        std::lock_guard<std::mutex> lock(cam->mu);
        s.apply(cam->faults, value);
        // A disconnection set now counts the frames from now on.
        if (std::strcmp(fault, "disconnect_after") == 0) cam->disconnect_base = cam->StatsLocked().delivered;
        // Called last, still under the lock, so that it sees both the new switch value and the new
        // disconnect_base.
        cam->FaultsChangedLocked();
        return 0;
      }
    return kControlFailed;
  });
}

int32_t TbSimFailOperation(const char *operation, int32_t status) {
  return Control([&](Simulator &sim) -> int32_t {
    // A misspelled operation is reported to the caller at once instead of being stored as a
    // failure for a name outside the SDK list.
    if (!operation || !IsOperationName(operation)) return kControlFailed;
    sim.SetInjectedFailure(operation, status);
    return 0;
  });
}

int32_t TbSimGetFrameStats(int32_t camera_index, TbSimFrameStats *stats) {
  return Control([&](Simulator &sim) -> int32_t {
    const auto cam = sim.CameraAt(camera_index);
    if (!cam || !stats) return kControlFailed;
    std::lock_guard<std::mutex> lock(cam->mu);
    const tbsim::SimFrameStats s = cam->StatsLocked();
    stats->made = s.made;
    stats->delivered = s.delivered;
    stats->dropped = s.dropped;
    return 0;
  });
}

// Unlike its neighbours, this does not take the camera's mutex before calling into the camera. A
// false result from the wait is reported as kControlFailed, the same as an unknown camera index.
int32_t TbSimWaitFramesMade(int32_t camera_index, uint64_t count, uint32_t timeout_ms) {
  return Control([&](Simulator &sim) -> int32_t {
    const auto cam = sim.CameraAt(camera_index);
    if (!cam) return kControlFailed;
    return cam->WaitFramesMade(count, timeout_ms) ? 0 : kControlFailed;
  });
}

int32_t TbSimGetLastProcessed(int32_t handle, uint8_t *out, size_t capacity, size_t *size, TbFrameHead *head) {
  return Control([&](Simulator &sim) -> int32_t {
    const auto cam = sim.CameraOfHandle(handle);
    if (!cam) return kControlFailed;
    // `last.out` is a pointer and not a copy of the pixels, so the lock is held until the memcpy
    // is done.
    std::lock_guard<std::mutex> lock(cam->mu);
    const SimCamera::LastProcessed last = cam->LastProcessedLocked();
    if (!last.out) return kControlFailed;
    // Size and head are filled in before the capacity check, so a caller can pass a null `out` to
    // ask for the size first. With 300 bytes held and a capacity of 200, the call fails and leaves
    // `out` untouched, but *size is already 300.
    if (size) *size = last.size;
    if (head) *head = last.head;
    if (out) {
      if (capacity < last.size) return kControlFailed;
      std::memcpy(out, last.out, last.size);
    }
    return 0;
  });
}

// A missing simulator or an unknown camera also gives 0, so the result alone does not tell these
// from a camera without requests.
int32_t TbSimSettingPageRequests(int32_t camera_index) {
  Simulator *sim = tbsim::Sim();
  if (!sim) return 0;
  const auto cam = sim->CameraAt(camera_index);
  if (!cam) return 0;
  std::lock_guard<std::mutex> lock(cam->mu);
  return cam->setting_page_requests;
}

}  // extern "C"
