#include "CallLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tbsim {

void CallText::Sep() {
  // No comma goes before the first argument, so a call without arguments reads Name().
  if (!first_) text_ += ',';
  first_ = false;
}

CallText &CallText::Int(int64_t v) {
  Sep();
  text_ += std::to_string(v);
  return *this;
}

CallText &CallText::Real(double v) {
  Sep();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  text_ += buffer;
  return *this;
}

CallText &CallText::Text(const char *s) {
  Sep();
  if (!s) {
    text_ += "null";
  } else {
    text_ += '"';
    text_ += s;
    text_ += '"';
  }
  return *this;
}

CallText &CallText::Ptr(const void *p) {
  Sep();
  text_ += p ? "ptr" : "null";
  return *this;
}

CallText &CallText::Resolution(const TbImageResolution *r) {
  // Called once for the whole record: the commas inside the braces come from the format.
  Sep();
  if (!r) {
    text_ += "null";
    return *this;
  }
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "{%d,%u,%u,%u,%u,%d,%d,%d,%d,%d,%d,%d,%d}", r->iIndex, r->uBinSumMode,
                r->uBinAverageMode, r->uSkipMode, r->uResampleMask, r->iHOffsetFOV, r->iVOffsetFOV, r->iWidthFOV,
                r->iHeightFOV, r->iWidth, r->iHeight, r->iWidthZoomSw, r->iHeightZoomSw);
  text_ += buffer;
  return *this;
}

void CallLog::Add(std::string entry) {
  if (!enabled_.load()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!enabled_.load()) return;
  if (entries_.size() < static_cast<size_t>(kTbSimCallLogCapacity)) {
    entries_.push_back(std::move(entry));
    return;
  }
  entries_[oldest_] = std::move(entry);
  oldest_ = (oldest_ + 1) % entries_.size();
  ++dropped_;
}

void CallLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Released, not only emptied: a cleared log holds no memory.
  std::vector<std::string>().swap(entries_);
  oldest_ = 0;
  dropped_ = 0;
}

void CallLog::SetEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  enabled_.store(enabled);
}

bool CallLog::Enabled() const {
  return enabled_.load();
}

int32_t CallLog::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int32_t>(entries_.size());
}

int64_t CallLog::Dropped() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dropped_;
}

int32_t CallLog::Entry(int32_t index, char *buffer, int32_t size) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return -1;
  const std::string &e = entries_[(oldest_ + static_cast<size_t>(index)) % entries_.size()];
  if (buffer && size > 0) {
    const size_t n = std::min(e.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, e.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int32_t>(e.size());
}

}  // namespace tbsim
