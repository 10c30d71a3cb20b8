/*
 * Keeps the current set of simulated cameras and a table that maps open handles to camera indexes,
 * both guarded by one shared mutex. A new set, built in or parsed from a configuration, goes
 * through Load or Reset into Install, which swaps it in and closes the old cameras. Lookups hand
 * out shared pointers, so a camera in use outlives its replacement. Injected failures sit in a map
 * of their own, behind an atomic flag.
 */
#include "Simulator.h"

#include <cstdio>
#include <cstdlib>

#include "ProcessExit.h"

namespace tbsim {
namespace {

std::atomic<Simulator *> g_sim{nullptr};

}  // namespace

// The cameras are installed before the pointer is published, so Sim() gives null until the set is
// ready.
Simulator::Simulator() : handles_(kMaxCameras, -1) {
  Reset();
  g_sim.store(this);
}

Simulator::~Simulator() {
  g_sim.store(nullptr);
  if (ProcessIsEnding()) {
    // The producers are gone already; their cameras are left to the system.
    new std::vector<std::shared_ptr<SimCamera>>(std::move(cameras_));
    return;
  }
  std::vector<std::shared_ptr<SimCamera>> cameras;
  {
    // The set is moved out under the lock but closed after it is released: Close joins a producer
    // thread, and lookups should not wait for that.
    std::unique_lock<std::shared_mutex> lock(mu_);
    cameras.swap(cameras_);
  }
  for (auto &camera : cameras) camera->Close();
}

void Simulator::Install(SimConfig config) {
  std::vector<std::shared_ptr<SimCamera>> old;
  {
    std::unique_lock<std::shared_mutex> lock(mu_);
    old.swap(cameras_);
    // Handles store indexes, not cameras, so an old one would otherwise reach whichever new camera
    // has the same index.
    std::fill(handles_.begin(), handles_.end(), -1);
    for (size_t i = 0; i < config.cameras.size(); ++i)
      cameras_.push_back(std::make_shared<SimCamera>(config.cameras[i], static_cast<int32_t>(i)));
    enumerate_fails_ = config.enumerate_fails;
  }
  for (auto &camera : old) camera->Close();
}

int32_t Simulator::Reset() {
  {
    // This lock must end before LoadFile or Install below, since both take mu_ and it is not
    // recursive.
    std::unique_lock<std::shared_mutex> lock(mu_);
    failures_.clear();
    any_failure_ = false;
    last_error_.clear();
  }
  log_.Clear();
  log_.SetEnabled(true);
  const char *path = std::getenv("TBCAMSIM_CONFIG");
  if (path && *path) {
    const int32_t result = LoadFile(path);
    // Nobody may ask for the error of a file named in the environment (a
    // tool, a user's own program): say once why there are no cameras.
    if (result != 0) std::fprintf(stderr, "simulated camera SDK: %s\n", LastError().c_str());
    return result;
  }
  SimConfig config;
  config.cameras = BuiltInCameras();
  Install(config);
  return 0;
}

int32_t Simulator::LoadText(const std::string &json) {
  return Load(ParseConfigText, json);
}

int32_t Simulator::LoadFile(const std::string &path) {
  return Load(ParseConfigFile, path);
}

int32_t Simulator::Load(ConfigParser parse, const std::string &source) {
  SimConfig config;
  std::string error;
  // Parsing runs without the lock, so lookups still see the old set while a file is read.
  const bool ok = parse(source, &config, &error);
  Install(ok ? config : SimConfig{});
  std::unique_lock<std::shared_mutex> lock(mu_);
  last_error_ = ok ? std::string() : error;
  return ok ? 0 : 1;
}

std::string Simulator::LastError() const {
  std::unique_lock<std::shared_mutex> lock(mu_);
  return last_error_;
}

int32_t Simulator::CameraCount() const {
  std::shared_lock<std::shared_mutex> lock(mu_);
  return static_cast<int32_t>(cameras_.size());
}

std::shared_ptr<SimCamera> Simulator::CameraAt(int32_t index) const {
  std::shared_lock<std::shared_mutex> lock(mu_);
  if (index < 0 || static_cast<size_t>(index) >= cameras_.size()) return nullptr;
  return cameras_[static_cast<size_t>(index)];
}

std::vector<std::shared_ptr<SimCamera>> Simulator::Cameras() const {
  std::shared_lock<std::shared_mutex> lock(mu_);
  return cameras_;
}

std::shared_ptr<SimCamera> Simulator::CameraOfHandle(TbCameraHandle handle) const {
  std::shared_lock<std::shared_mutex> lock(mu_);
  if (handle < 1 || handle > kMaxCameras) return nullptr;
  // Handles start at 1, so handle 3 reads slot 2; a free slot holds -1 and gives null below.
  const int32_t index = handles_[static_cast<size_t>(handle - 1)];
  if (index < 0 || static_cast<size_t>(index) >= cameras_.size()) return nullptr;
  return cameras_[static_cast<size_t>(index)];
}

int32_t Simulator::IndexOfHandle(TbCameraHandle handle) const {
  std::shared_lock<std::shared_mutex> lock(mu_);
  if (handle < 1 || handle > kMaxCameras) return -1;
  return handles_[static_cast<size_t>(handle - 1)];
}

// With handles 1 and 3 taken, slot 1 is the first negative one and the result is 2. A removed
// handle's number is therefore soon reused.
TbCameraHandle Simulator::AddHandle(int32_t camera_index) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  for (size_t i = 0; i < handles_.size(); ++i)
    if (handles_[i] < 0) {
      handles_[i] = camera_index;
      return static_cast<TbCameraHandle>(i + 1);
    }
  return 0;
}

void Simulator::RemoveHandle(TbCameraHandle handle) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  if (handle >= 1 && handle <= kMaxCameras) handles_[static_cast<size_t>(handle - 1)] = -1;
}

bool Simulator::IsCameraOpen(int32_t camera_index) const {
  std::shared_lock<std::shared_mutex> lock(mu_);
  for (int32_t index : handles_)
    if (index == camera_index) return true;
  return false;
}

bool Simulator::EnumerateFails() const {
  std::shared_lock<std::shared_mutex> lock(mu_);
  return enumerate_fails_;
}

void Simulator::SetEnumerateFails(bool fails) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  enumerate_fails_ = fails;
}

TbStatus Simulator::InjectedFailure(const char *operation) const {
  // Skips the lock and the map search while no failure is set. Relaxed order is enough because the
  // flag is only a hint; the map itself is read under the lock.
  if (!any_failure_.load(std::memory_order_relaxed)) return kTbOk;
  std::shared_lock<std::shared_mutex> lock(mu_);
  auto it = failures_.find(operation);
  return it == failures_.end() ? kTbOk : it->second;
}

void Simulator::SetInjectedFailure(const std::string &operation, TbStatus status) {
  std::unique_lock<std::shared_mutex> lock(mu_);
  if (status == kTbOk)
    failures_.erase(operation);
  else
    failures_[operation] = status;
  // Recomputed from the map, so clearing one of two failures leaves the flag true.
  any_failure_ = !failures_.empty();
}

// The one instance, destroyed when the library is unloaded.
static Simulator g_instance;

Simulator *Sim() {
  return g_sim.load();
}

}  // namespace tbsim
