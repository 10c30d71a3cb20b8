#include "tbacq/Progress.h"

#include <string>

namespace tbacq {
namespace {
constexpr int kBarWidth = 30;
constexpr uint64_t kPlainLines = 10;  // at most about this many lines for a run

// 1, 2, 5, 10, 20, 50, ...
bool OnOneTwoFive(uint64_t n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1 || n == 2 || n == 5;
}

}  // namespace

// A total of 250 gives a step of 25; a total of 7 would give 0, so 1 is used to keep the modulo in
// Update valid.
Progress::Progress(uint64_t total, bool terminal, std::FILE *stream)
    : total_(total), terminal_(terminal), stream_(stream), line_step_(total / kPlainLines ? total / kPlainLines : 1) {}

void Progress::Update(uint64_t done, double fps) {
  if (total_ == 0) {
    if (terminal_) {
      std::fprintf(stream_, "\r%llu grabbed  %.1f fps", static_cast<unsigned long long>(done), fps);
      drawn_ = true;
    } else if (OnOneTwoFive(done)) {
      std::fprintf(stream_, "grabbed %llu  %.1f fps\n", static_cast<unsigned long long>(done), fps);
    }
  } else if (terminal_) {
    const int filled = static_cast<int>(done * kBarWidth / total_);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), '.');
    std::fprintf(stream_, "\r[%s] %llu/%llu  %.1f fps", bar.c_str(), static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_), fps);
    drawn_ = true;
  } else if (done % line_step_ == 0 || done == total_) {
    std::fprintf(stream_, "grabbed %llu/%llu  %.1f fps\n", static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_), fps);
  }
  std::fflush(stream_);
}

void Progress::Finish() {
  if (terminal_ && drawn_) std::fprintf(stream_, "\n");
  // Cleared so that a second Finish adds no blank line.
  drawn_ = false;
  std::fflush(stream_);
}

}  // namespace tbacq
