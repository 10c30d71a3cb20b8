// The viewer's page and JSON API: every request is checked by the guard, then
// answered from the one camera this run has open (or none). Open and close
// are exclusive; everything else runs in parallel with the grab thread.
//
// Every error is a 4xx or 5xx with {"error": text, "code": module status or
// null, "meaning": text}.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tbacq/OpenOptions.h"
#include "tbacq/view/HttpServer.h"
#include "tbacq/view/LiveCamera.h"
#include "tbacq/view/RequestGuard.h"
#include "tbacq/view/SessionCode.h"

namespace tbacq {

class Session;

class ViewApi {
 public:
  ViewApi(Session &session, RequestGuard guard);
  ~ViewApi();

  HttpResponse Handle(const HttpRequest &request);
  // The error answer for a request refused before it reached the API.
  HttpResponse Refuse(boost::beast::http::status status, const std::string &reason) const;

  // Opens a camera as POST /api/open does; throws ToolError.
  void Open(const OpenOptions &options);
  // Closes the open camera, if any; returns the module's status of the close.
  Herror Close();

 private:
  HttpResponse Route(const HttpRequest &request, const std::string &path, const std::string &query);
  std::shared_ptr<LiveCamera> Camera() const;
  std::shared_ptr<LiveCamera> OpenCamera() const;  // or throws 409

  HttpResponse Page(const HttpRequest &request, const std::string &path) const;
  HttpResponse Cameras(const HttpRequest &request);
  HttpResponse OpenOptionList(const HttpRequest &request);
  HttpResponse PostOpen(const HttpRequest &request);
  HttpResponse PostClose(const HttpRequest &request);
  HttpResponse State(const HttpRequest &request) const;
  HttpResponse Catalogue(const HttpRequest &request) const;
  HttpResponse GetParam(const HttpRequest &request, const std::string &name) const;
  HttpResponse PutParam(const HttpRequest &request, const std::string &name);
  HttpResponse FrameImage(const HttpRequest &request, const std::string &query) const;
  HttpResponse Pixel(const HttpRequest &request, const std::string &query) const;
  HttpResponse Stats(const HttpRequest &request) const;
  HttpResponse Code(const HttpRequest &request) const;

  Session &session_;
  const RequestGuard guard_;
  std::mutex open_mutex_;  // held by open and close
  mutable std::mutex camera_mutex_;
  std::shared_ptr<LiveCamera> camera_;
  std::optional<SessionRecord> record_;  // of the camera open last; under camera_mutex_
};

}  // namespace tbacq
