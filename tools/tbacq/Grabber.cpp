#include "tbacq/Grabber.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "halcon/HostErrors.h"
#include "tbacq/CameraHandle.h"
#include "tbacq/Commands.h"
#include "tbacq/FrameFiles.h"
#include "tbacq/Platform.h"
#include "tbacq/Progress.h"
#include "tbacq/ToolError.h"
#include "tbacq/Values.h"

namespace tbacq {
namespace {

constexpr uint64_t kTimeoutsInARow = 3;
constexpr double kNoMaxDelay = -1.0;  // the asynchronous entries' "no limit"

using Clock = std::chrono::steady_clock;

// Ctrl-C during a run ends it after the grab in progress, so that the summary
// is printed and no frame file is left half-written; a second Ctrl-C ends the
// tool at once.
volatile std::sig_atomic_t g_stop_requested = 0;

// Does only what a signal handler may do: it sets a sig_atomic_t flag and resets its own signal.
// The default action is then in place for the second Ctrl-C.
extern "C" void OnInterrupt(int) {
  g_stop_requested = 1;
  std::signal(SIGINT, SIG_DFL);
}

class InterruptGuard {
 public:
  InterruptGuard() {
    // Cleared before the handler is installed: a stop left from an earlier run must not end this
    // one, and a Ctrl-C arriving after the installation must not be erased.
    g_stop_requested = 0;
    previous_ = std::signal(SIGINT, OnInterrupt);
  }
  // SIG_ERR is the mark of a failed installation and not a handler, so it cannot be put back.
  ~InterruptGuard() { std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_); }
  InterruptGuard(const InterruptGuard &) = delete;
  InterruptGuard &operator=(const InterruptGuard &) = delete;

 private:
  void (*previous_)(int) = SIG_DFL;
};

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

void PrepareGrab(const GrabPlan &plan) {
  // Contradictions in the plan are reported as usage errors before the folder is touched.
  // GrabFrames calls this again, so calling it earlier as well only repeats the checks.
  if (plan.count == 0) throw ToolError("grab", "--count must be at least 1", kExitUsage);
  if (plan.every == 0) throw ToolError("grab", "--every must be at least 1", kExitUsage);
  if (plan.every > 1 && plan.out_dir.empty())
    throw ToolError("grab", "--every chooses the frames to save and needs an output folder (--out)", kExitUsage);
  if (!plan.out_dir.empty()) PrepareOutputFolder(plan.out_dir);
}

GrabSummary GrabFrames(CameraHandle &handle, const GrabPlan &plan) {
  PrepareGrab(plan);
  for (const auto &[name, value] : plan.settings) SetParameter(handle, name, value);
  if (plan.timeout_ms) SetParameter(handle, "grab_timeout", halcon::Value::Int(*plan.timeout_ms));
  if (plan.async) {
    Check("grab start", handle.GrabStart(kNoMaxDelay));
  }

  GrabSummary summary;
  const InterruptGuard interrupt_guard;
  Progress progress(plan.seconds ? 0 : plan.count, plan.progress_terminal.value_or(platform::IsTerminal(stderr)));
  double total_ms = 0;
  uint64_t timeouts_in_a_row = 0;
  const Clock::time_point started = Clock::now();
  auto fps_now = [&] {
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return seconds > 0 ? static_cast<double>(summary.frames) / seconds : 0.0;
  };

  for (uint64_t attempt = 1; attempt <= plan.count; ++attempt) {
    if (g_stop_requested) {
      summary.interrupted = true;
      break;
    }
    if (plan.seconds && std::chrono::duration<double>(Clock::now() - started).count() >= *plan.seconds) break;
    std::vector<halcon::Image> images;
    const Clock::time_point before = Clock::now();
    const Herror status = plan.async ? handle.GrabAsync(kNoMaxDelay, &images) : handle.Grab(&images);
    const double grab_ms = Milliseconds(Clock::now() - before);
    summary.attempts = attempt;

    if (status == tb::kErrGrabTimeout) {
      ++summary.timeouts;
      progress.Update(attempt, fps_now());
      if (++timeouts_in_a_row >= kTimeoutsInARow) {
        summary.stopped = true;
        break;
      }
      continue;
    }
    if (status != tb::kOk) {
      progress.Finish();
      throw ToolError("grab " + std::to_string(attempt), status);
    }
    timeouts_in_a_row = 0;
    ++summary.frames;
    total_ms += grab_ms;
    if (grab_ms > summary.worst_ms) summary.worst_ms = grab_ms;
    if (!images.empty()) {
      summary.width = images[0].width;
      summary.height = images[0].height;
      summary.channels = static_cast<int>(images.size());
      summary.bits = images[0].kind == UINT2_IMAGE ? 16 : 8;
    }
    if (!plan.out_dir.empty() && (summary.frames - 1) % plan.every == 0) {
      const std::string path = (std::filesystem::path(plan.out_dir) / FrameFileName(summary.frames)).string();
      try {
        WriteFileAtomically(path, EncodePng(FrameToPng(images)));
      } catch (...) {
        progress.Finish();
        throw;
      }
      ++summary.saved;
    }
    if (plan.on_frame) {
      try {
        plan.on_frame(images);
      } catch (...) {
        progress.Finish();
        throw;
      }
    }
    progress.Update(attempt, fps_now());
  }
  progress.Finish();
  summary.mean_ms = summary.frames ? total_ms / static_cast<double>(summary.frames) : 0;
  summary.fps = fps_now();
  return summary;
}

void PrintSummary(const GrabSummary &summary, const GrabPlan &plan, std::ostream &out) {
  char line[256];
  std::snprintf(line, sizeof line, "frames: %llu, timeouts: %llu, mean grab: %.2f ms, worst grab: %.2f ms, %.1f fps",
                static_cast<unsigned long long>(summary.frames), static_cast<unsigned long long>(summary.timeouts),
                summary.mean_ms, summary.worst_ms, summary.fps);
  out << line << "\n";
  // Without a frame the size fields are still zero and describe no image.
  if (summary.frames)
    out << "image: " << summary.width << " x " << summary.height << ", "
        << (summary.channels == 3 ? "RGB"
            : summary.bits == 16  ? "16-bit gray"
                                  : "8-bit gray")
        << "\n";
  if (!plan.out_dir.empty()) out << "saved: " << summary.saved << " PNG file(s) in " << plan.out_dir << "\n";
}

void CheckGrabRun(const GrabSummary &summary) {
  if (summary.interrupted)
    throw ToolError("grab", "interrupted after " + std::to_string(summary.attempts) + " grab(s)", kExitInterrupted);
  // A stopped run also has timeouts, so this test must come before the general one.
  if (summary.stopped)
    throw ToolError("grab " + std::to_string(summary.attempts), tb::kErrGrabTimeout,
                    "stopped after " + std::to_string(kTimeoutsInARow) + " timeouts in a row");
  if (summary.timeouts)
    throw ToolError("grab", tb::kErrGrabTimeout,
                    std::to_string(summary.timeouts) + " of " + std::to_string(summary.attempts) + " grabs timed out");
}

}  // namespace tbacq
