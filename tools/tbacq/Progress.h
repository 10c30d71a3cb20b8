// Progress of a grab run on standard error: a bar with frames per second that
// redraws itself on a terminal, plain lines otherwise (logs, pipes).
#pragma once

#include <cstdint>
#include <cstdio>

namespace tbacq {

class Progress {
 public:
  // total 0: a run of unknown length (until a time is up), shown without a
  // bar, in plain lines after 1, 2, 5, 10, 20, 50, ... grabs.
  Progress(uint64_t total, bool terminal, std::FILE *stream = stderr);
  // After each grab attempt: attempts done so far, frames per second so far.
  void Update(uint64_t done, double fps);
  // Ends the bar's line (terminal) so that the summary starts on a fresh line.
  void Finish();

 private:
  uint64_t total_;
  bool terminal_;
  std::FILE *stream_;
  uint64_t line_step_;
  bool drawn_ = false;
};

}  // namespace tbacq
