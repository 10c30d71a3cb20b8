// The simulated SDK as a whole: the camera set, the open handles, the call log
// and the SDK-wide faults. One instance lives as long as the library; its
// destructor stops and joins every producer thread, so that no thread
// outlives an unload.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "CallLog.h"
#include "ConfigLoader.h"
#include "SimCamera.h"

namespace tbsim {

class Simulator {
 public:
  Simulator();
  ~Simulator();

  // Replaces the camera set (every open camera is closed first).
  int32_t Reset();
  int32_t LoadText(const std::string &json);
  int32_t LoadFile(const std::string &path);
  std::string LastError() const;

  int32_t CameraCount() const;
  std::shared_ptr<SimCamera> CameraAt(int32_t index) const;
  std::vector<std::shared_ptr<SimCamera>> Cameras() const;
  std::shared_ptr<SimCamera> CameraOfHandle(TbCameraHandle handle) const;
  int32_t IndexOfHandle(TbCameraHandle handle) const;

  // Ties a camera to the lowest free handle; 0 when none is free.
  TbCameraHandle AddHandle(int32_t camera_index);
  void RemoveHandle(TbCameraHandle handle);
  bool IsCameraOpen(int32_t camera_index) const;

  bool EnumerateFails() const;
  void SetEnumerateFails(bool fails);

  // Status an operation was told to return (0: none).
  TbStatus InjectedFailure(const char *operation) const;
  void SetInjectedFailure(const std::string &operation, TbStatus status);

  CallLog &Log() { return log_; }

 private:
  void Install(SimConfig config);
  // Installs the camera set `parse` reads from `source`; a malformed one
  // leaves no cameras and its message as the last error.
  using ConfigParser = bool (*)(const std::string &, SimConfig *, std::string *);
  int32_t Load(ConfigParser parse, const std::string &source);

  // Every per-camera operation looks its handle up: lookups share the lock,
  // so that cameras used on different threads do not wait for one another.
  mutable std::shared_mutex mu_;
  std::vector<std::shared_ptr<SimCamera>> cameras_;
  std::vector<int32_t> handles_;  // handle - 1 -> camera index, -1 free
  bool enumerate_fails_ = false;
  std::string last_error_;
  std::map<std::string, TbStatus> failures_;
  std::atomic<bool> any_failure_{false};
  CallLog log_;
};

// The library's simulator; null once the library is being unloaded.
Simulator *Sim();

}  // namespace tbsim
