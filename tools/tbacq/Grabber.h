// A grab run on an open handle: parameters set first, then N synchronous or
// asynchronous grabs, every K-th frame saved as PNG, progress and a summary.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HalconStandin.h"

namespace tbacq {

class CameraHandle;

struct GrabPlan {
  uint64_t count = 1;
  bool async = false;
  std::optional<int64_t> timeout_ms;                            // sets grab_timeout before grabbing
  std::string out_dir;                                          // "": frames are not saved
  uint64_t every = 1;                                           // save every K-th frame
  std::vector<std::pair<std::string, halcon::Value>> settings;  // set before grabbing
  std::optional<bool> progress_terminal;                        // default: whether stderr is a terminal
  std::optional<double> seconds;  // stop once this long has passed (count is then the most grabs)
  // Every grabbed frame, in order (a recording); a ToolError it throws ends the run.
  std::function<void(const std::vector<halcon::Image> &)> on_frame;
};

struct GrabSummary {
  uint64_t attempts = 0;
  uint64_t frames = 0;
  uint64_t timeouts = 0;
  uint64_t saved = 0;
  double mean_ms = 0;
  double worst_ms = 0;
  double fps = 0;
  int width = 0, height = 0, channels = 0, bits = 0;
  bool stopped = false;      // ended early by timeouts in a row
  bool interrupted = false;  // ended early by Ctrl-C
};

// Checks the output folder (before anything is grabbed).
void PrepareGrab(const GrabPlan &plan);

// Runs the plan; a grab timeout is counted and grabbing goes on, except after
// three timeouts in a row (summary.stopped). Other failures throw ToolError.
GrabSummary GrabFrames(CameraHandle &handle, const GrabPlan &plan);

void PrintSummary(const GrabSummary &summary, const GrabPlan &plan, std::ostream &out);

// Throws ToolError when the run was interrupted, or (5322) when any of its
// grabs timed out.
void CheckGrabRun(const GrabSummary &summary);

}  // namespace tbacq
