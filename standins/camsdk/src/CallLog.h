// Record of every SDK operation call, in order: "Name(arg,arg,...)" with the
// inputs only (see TbSimControl.h for the format).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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

class CallLog {
 public:
  void Add(std::string entry);
  void Clear();
  void SetEnabled(bool enabled);
  bool Enabled() const;
  int32_t Count() const;
  // Copies entry `index`; returns its full length or -1.
  int32_t Entry(int32_t index, char *buffer, int32_t size) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
  // Read without the lock first, so that a switched-off log costs the
  // cameras' threads no shared lock.
  std::atomic<bool> enabled_{true};
};

}  // namespace tbsim
