// The viewer's page and JSON API. Every request is checked by the guard when
// its header arrives, then routed (ApiRoutes) and answered without making a
// serving thread wait: module calls run on a small pool of their own or on
// the camera's thread, frame waits on a timer, PNG encoding and the live
// images' reduction on a pool of encoders, recordings on a thread each.
//
// The cameras are a table of slots by ID, "0" to kMostCameras - 1; each open
// camera grabs on its own thread, in parallel with the others, and closing one
// leaves the others streaming. The routes without an ID mean kFirstCamera.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tbacq/OpenOptions.h"
#include "tbacq/view/ApiRoutes.h"
#include "tbacq/view/HttpServer.h"
#include "tbacq/view/LiveCamera.h"
#include "tbacq/view/LiveRecording.h"
#include "tbacq/view/RequestGuard.h"
#include "tbacq/view/SessionCode.h"
#include "tbacq/view/Workers.h"

namespace tbacq {

class Session;

class ViewApi {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr const char *kFirstCamera = "0";

  // Recordings the page asks for go below `recordings` (absolute).
  ViewApi(Session &session, RequestGuard guard, std::string recordings);
  // Shuts down, waiting as long as the cameras take.
  ~ViewApi();
  ViewApi(const ViewApi &) = delete;
  ViewApi &operator=(const ViewApi &) = delete;

  // The checks of a request once its header is read (HttpServer::HeaderCheck):
  // the Host header, and the token in the cookie or the header (in the
  // header for every change). An answer refuses the request.
  std::optional<HttpResponse> CheckHeader(const HttpRequest &header) const;
  // Answers a request that passed the checks (HttpServer::Handler).
  void Handle(const std::shared_ptr<HttpExchange> &exchange);
  // The error answer for a request refused before it reached the API.
  HttpResponse Refuse(boost::beast::http::status status, const std::string &reason) const;

  // Opens camera `id` as POST /api/camera/ID/open does, on the caller's
  // thread; throws ToolError or ApiError.
  void Open(const OpenOptions &options, const std::string &id = kFirstCamera);

  struct Ending {
    bool done = true;   // every camera closed and every module call over
    Herror status = 2;  // of the first close that failed, else success
  };
  // Takes no more work, closes every camera after its grab in progress and
  // waits for that and for the module calls in progress until `deadline`.
  // When they are not done by then, nothing of the view may be destroyed:
  // the process has to end as it is.
  Ending Shutdown(Clock::time_point deadline);

 private:
  friend const std::vector<ApiRoute> &ApiRoutes();

  struct CameraSlot {
    std::shared_ptr<LiveCamera> camera;
    bool opening = false;
    std::optional<SessionRecord> record;       // of the camera opened last
    std::shared_ptr<LiveRecording> recording;  // the last one started
    bool starting_recording = false;           // a start is on its way, into starting_folder
    std::string starting_folder;
  };

  // The handlers of the route table.
  void Asset(const std::shared_ptr<ApiCall> &call);
  void Favicon(const std::shared_ptr<ApiCall> &call);
  void Cameras(const std::shared_ptr<ApiCall> &call);
  void OpenOptionList(const std::shared_ptr<ApiCall> &call);
  void OpenCameras(const std::shared_ptr<ApiCall> &call);
  void PostOpen(const std::shared_ptr<ApiCall> &call);
  void PostClose(const std::shared_ptr<ApiCall> &call);
  void State(const std::shared_ptr<ApiCall> &call);
  void Catalogue(const std::shared_ptr<ApiCall> &call);
  void GetParam(const std::shared_ptr<ApiCall> &call);
  void PutParam(const std::shared_ptr<ApiCall> &call);
  void FrameImage(const std::shared_ptr<ApiCall> &call);
  void Live(const std::shared_ptr<ApiCall> &call);
  void Pixel(const std::shared_ptr<ApiCall> &call);
  void Stats(const std::shared_ptr<ApiCall> &call);
  void Code(const std::shared_ptr<ApiCall> &call);
  void RecordStatus(const std::shared_ptr<ApiCall> &call);
  void PostRecord(const std::shared_ptr<ApiCall> &call);
  void PostRecordStop(const std::shared_ptr<ApiCall> &call);

  // The printed address (/?token=...): the cookie and on to the page.
  void TokenEntry(const std::shared_ptr<HttpExchange> &exchange, const std::string &query);

  // Runs `work` on the module's pool; 503 when the pool is full.
  void OnModulePool(const std::shared_ptr<ApiCall> &call, std::function<HttpResponse()> work);
  // Queues a call for the camera's thread; 503 when too many wait, 409 when
  // the camera closes.
  void OnCamera(const std::shared_ptr<LiveCamera> &camera, const std::shared_ptr<ApiCall> &call,
                std::function<HttpResponse(CameraHandle &handle)> work);
  // What to answer with a frame that came (null: the camera closed first).
  using FrameSender = std::function<void(const std::shared_ptr<HttpExchange> &, std::shared_ptr<const Frame>)>;
  // Waits for a frame numbered above `after` (without holding a thread) and
  // answers with `send`; 504 after the wait, 409 when the camera closes.
  void AwaitFrame(const std::shared_ptr<ApiCall> &call, const std::shared_ptr<LiveCamera> &camera, uint64_t after,
                  FrameSender send);
  // Answers with the work of `answer` for a frame, on the encoders' pool; 409
  // for no frame, 503 when every encoder is busy.
  void Encode(const std::shared_ptr<HttpExchange> &exchange, std::shared_ptr<const Frame> frame,
              std::function<HttpResponse(const Frame &)> answer);

  std::shared_ptr<LiveCamera> Camera(const std::string &id) const;      // or null
  std::shared_ptr<LiveCamera> OpenCamera(const std::string &id) const;  // or throws 409
  // Opens into a reserved slot; the slot is free again when it fails.
  std::shared_ptr<LiveCamera> OpenInto(const std::string &id, const OpenOptions &options);
  void Reserve(const std::string &id);  // or throws 409
  void Remember(const std::string &id, const std::shared_ptr<LiveCamera> &camera, const std::string &name,
                const halcon::Value &value);
  bool AnyCameraOpen() const;

  Session &session_;
  const RequestGuard guard_;
  const std::string recordings_;
  mutable std::mutex slots_mutex_;
  std::map<std::string, CameraSlot> slots_;
  bool shutting_down_ = false;
  Workers module_calls_;  // opens and information queries
  Workers encoders_;      // PNG encoding and live images of frames
};

}  // namespace tbacq
