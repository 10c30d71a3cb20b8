#include "tbacq/CameraHandle.h"

#include "tbacq/Session.h"

namespace tbacq {

CameraHandle::CameraHandle(Session &session, std::unique_ptr<halcon::Handle> handle)
    : session_(session), handle_(std::move(handle)) {}

CameraHandle::~CameraHandle() = default;

Herror CameraHandle::Close() {
  return session_.Returned(handle_->Close());
}

Herror CameraHandle::Grab(std::vector<halcon::Image> *images) {
  return session_.Returned(handle_->Grab(images));
}

Herror CameraHandle::GrabStart(double max_delay) {
  return session_.Returned(handle_->GrabStart(max_delay));
}

Herror CameraHandle::GrabAsync(double max_delay, std::vector<halcon::Image> *images) {
  return session_.Returned(handle_->GrabAsync(max_delay, images));
}

Herror CameraHandle::SetParam(const std::string &name, const halcon::Value &value) {
  return session_.Returned(handle_->SetParam(name, value));
}

Herror CameraHandle::GetParam(const std::string &name, std::vector<halcon::Value> *values) {
  return session_.Returned(handle_->GetParam(name, values));
}

const AcqInstance &CameraHandle::Instance() const {
  return handle_->Instance();
}

}  // namespace tbacq
