// Record of every SDK operation call, in order: "Name(arg,arg,...)" with the
// inputs only (see TbSimControl.h for the format).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "TbSimControl.h"
#include "tbcamsdk/TbSdkTypes.h"

namespace tbsim {

// Formats one call: the operation's name, then its arguments.
class CallText {
 public:
  explicit CallText(const char *name) : name_(name), text_(name) { text_ += '('; }
  const char *Name() const { return name_; }
  CallText &Int(int64_t v);
  CallText &Real(double v);
  CallText &Text(const char *s);
  CallText &Ptr(const void *p);
  CallText &Resolution(const TbImageResolution *r);
  std::string Finish() { return text_ + ")"; }

 private:
  void Sep();
  const char *name_;
  std::string text_;
  bool first_ = true;
};

// The newest kTbSimCallLogCapacity calls, oldest first: a host that runs for
// hours keeps a log of bounded size, and the entries it let go are counted.
class CallLog {
 public:
  void Add(std::string entry);
  void Clear();  // the entries and the count of dropped ones
  void SetEnabled(bool enabled);
  bool Enabled() const;
  int32_t Count() const;
  int64_t Dropped() const;
  // Copies entry `index` (0 the oldest kept); returns its full length or -1.
  int32_t Entry(int32_t index, char *buffer, int32_t size) const;

 private:
  mutable std::mutex mutex_;
  // A ring once full: entries_[oldest_] is the oldest entry kept.
  std::vector<std::string> entries_;
  size_t oldest_ = 0;
  int64_t dropped_ = 0;
  // Read without the lock first, so that a switched-off log costs the
  // cameras' threads no shared lock.
  std::atomic<bool> enabled_{true};
};

}  // namespace tbsim
