// An open handle of the module as the tool holds it. Each call goes to the
// host's driver, and as it returns, the host's trace of the module's checked
// calls made meanwhile is shown (with --verbose): every host call of the tool
// returns through this class or through Session.
//
// One handle's calls are not to be made from two threads at once (the host's
// rule); calls of different handles may run in parallel.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HalconStandin.h"

namespace tbacq {

class Session;

class CameraHandle {
 public:
  CameraHandle(Session &session, std::unique_ptr<halcon::Handle> handle);
  // Destroying an open handle closes it without showing that close's trace.
  ~CameraHandle();
  CameraHandle(const CameraHandle &) = delete;
  CameraHandle &operator=(const CameraHandle &) = delete;

  Herror Close();
  Herror Grab(std::vector<halcon::Image> *images);
  Herror GrabStart(double max_delay);
  Herror GrabAsync(double max_delay, std::vector<halcon::Image> *images);
  Herror SetParam(const std::string &name, const halcon::Value &value);
  Herror GetParam(const std::string &name, std::vector<halcon::Value> *values);

  // The host record of the handle: the open parameters after open.
  const AcqInstance &Instance() const;

 private:
  Session &session_;
  std::unique_ptr<halcon::Handle> handle_;
};

}  // namespace tbacq
