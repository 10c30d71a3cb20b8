#include "tbacq/view/ViewApi.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>

#include "AsciiCase.h"
#include "halcon/HostErrors.h"
#include "tbacq/InfoQueries.h"
#include "tbacq/Session.h"
#include "tbacq/ToolError.h"
#include "tbacq/Values.h"
#include "tbacq/view/ApiAnswers.h"
#include "tbacq/view/ApiRequest.h"
#include "tbacq/view/CSharpCode.h"
#include "tbacq/view/CodeLiteral.h"
#include "tbacq/view/PythonCode.h"
#include "tbacq/view/RecordFolder.h"
#include "tbacq/view/WebAssets.h"

namespace tbacq {
namespace {

namespace http = boost::beast::http;
namespace net = boost::asio;
using json = nlohmann::json;

constexpr const char *kTokenHeader = "X-Tbacq-Token";
// A client waiting for a newer frame waits at most this long.
constexpr std::chrono::milliseconds kFrameWait{2000};
// Threads and waiting jobs of the module's pool and of the encoders.
constexpr int kModuleThreads = 2;
constexpr size_t kModuleQueue = 8;
constexpr int kEncoderThreads = 2;
constexpr size_t kEncoderQueue = 16;

void Log(const std::string &text) {
  std::cerr << ("tbacq: view: " + text + "\n") << std::flush;
}

// Sends an answer that is ready; nothing where the answer is on its way.
void Answer(HttpExchange &exchange, HttpResponse response) {
  exchange.Respond(std::move(response));
}

void Answer(HttpExchange &exchange, std::optional<HttpResponse> response) {
  if (response) exchange.Respond(std::move(*response));
}

// Answers with what `make` gives (nothing: the answer is on its way), or with
// the refusal it throws; nothing escapes.
template <typename Make>
void Reply(HttpExchange &exchange, Make &&make) noexcept {
  try {
    try {
      Answer(exchange, make());
    } catch (const ApiError &error) {
      exchange.Respond(ErrorResponse(error));
    } catch (const ToolError &error) {
      exchange.Respond(ErrorResponse(FromToolError(error)));
    } catch (const std::exception &failure) {
      Log(std::string("failure answering a request: ") + failure.what());
      exchange.Respond(ErrorResponse({http::status::internal_server_error, "internal error", std::nullopt}));
    }
  } catch (...) {
    // Out of memory while answering: the exchange answers 500 when it goes.
  }
}

ApiError Busy(const std::string &what) {
  return {http::status::service_unavailable, what, std::nullopt};
}

// Gives nullptr for a name that is not in the catalogue; that is no error, as PutParam still
// passes such a name to the camera. The pointer refers into the camera's catalogue, so the caller
// must hold on to the camera while using it.
const CatalogueEntry *FindEntry(const LiveCamera &camera, const std::string &name) {
  for (const CatalogueEntry &entry : camera.catalogue())
    if (entry.name == name) return &entry;
  return nullptr;
}

// Meant for the moment after a close, when a count other than zero means that host allocations are
// still alive. It writes to the error stream and changes nothing in the answer.
void WarnAboutAllocations() {
  if (const size_t left = halcon::LiveAllocationCount())
    std::cerr << "tbacq: warning: the module left " << left << " host allocation(s), " << halcon::LiveAllocationBytes()
              << " bytes, after close\n";
}

std::string HeaderText(const HttpRequest &request, const char *name) {
  const auto field = request.find(name);
  return field == request.end() ? std::string() : std::string(field->value());
}

// The code of a language whose literals need UTF-8 texts: a session with a
// text that is not (a module text in a code page) gets a comment instead.
template <typename Generate>
std::string CodeOrComment(Generate &&generate, const SessionRecord &record, const char *comment) {
  try {
    return generate(record);
  } catch (const NotUtf8Error &error) {
    return std::string(comment) + " left out: a text of the session is not UTF-8 (" + error.what() + ")\n";
  }
}

}  // namespace

ViewApi::ViewApi(Session &session, RequestGuard guard, std::string recordings)
    : session_(session),
      guard_(std::move(guard)),
      recordings_(std::move(recordings)),
      module_calls_(kModuleThreads, kModuleQueue),
      encoders_(kEncoderThreads, kEncoderQueue) {
  for (int id = 0; id < kMostCameras; ++id) slots_[std::to_string(id)] = {};
}

ViewApi::~ViewApi() {
  Shutdown(Clock::time_point::max());
}

HttpResponse ViewApi::Refuse(http::status status, const std::string &reason) const {
  return ErrorResponse({status, reason, std::nullopt});
}

std::optional<HttpResponse> ViewApi::CheckHeader(const HttpRequest &header) const {
  try {
    if (!guard_.HostAllowed(HeaderText(header, "Host")))
      throw ApiError{http::status::forbidden, "the Host header does not name this server", {}};
    const bool by_header = guard_.TokenValid(HeaderText(header, kTokenHeader));
    const bool reads = header.method() == http::verb::get || header.method() == http::verb::head;
    if (!reads) {
      // A cookie goes with every request the browser sends, wherever the
      // page that asks comes from: a change needs the header, which only
      // the page's own script can set.
      if (by_header) return std::nullopt;
      throw ApiError{http::status::forbidden, "a change needs the run's token in the header X-Tbacq-Token", {}};
    }
    if (by_header) return std::nullopt;
    const auto cookies = header.equal_range(http::field::cookie);
    for (auto field = cookies.first; field != cookies.second; ++field)
      if (guard_.CookieValid(std::string(field->value()))) return std::nullopt;
    const ApiTarget target = SplitTarget(std::string(header.target()));
    if (target.path == "/" && QueryValue(target.query, "token")) return std::nullopt;  // checked by TokenEntry
    if (target.path.rfind("/api/", 0) != 0) return TokenRefusalPage();
    throw ApiError{http::status::forbidden,
                   "this request needs the run's token: open the address tbacq printed, or send the header "
                   "X-Tbacq-Token",
                   {}};
  } catch (const ApiError &error) {
    return ErrorResponse(error);
  }
}

void ViewApi::Handle(const std::shared_ptr<HttpExchange> &exchange) {
  // A handler answers, or hands the exchange on to work that will, or
  // throws its refusal.
  Reply(*exchange, [&]() -> std::optional<HttpResponse> {
    const HttpRequest &request = exchange->request();
    const ApiTarget target = SplitTarget(std::string(request.target()));
    if (target.path == "/")
      if (const std::optional<std::string> token = QueryValue(target.query, "token")) {
        TokenEntry(exchange, *token);
        return std::nullopt;
      }
    const RouteMatch match = FindRoute(target.path, request.method());
    const ApiRoute &route = *match.route;
    auto call = std::make_shared<ApiCall>(ApiCall{exchange, target.path, target.query, {}, match.camera});
    if (route.match == ApiRoute::Match::kPrefix) {
      call->rest = PercentDecode(match.path.substr(std::string(route.path).size()), false);
      CheckParameterName(call->rest);
    }
    (this->*route.handle)(call);
    return std::nullopt;
  });
}

void ViewApi::TokenEntry(const std::shared_ptr<HttpExchange> &exchange, const std::string &token) {
  exchange->Respond(guard_.TokenValid(token) ? TokenRedirect(guard_.SetCookie()) : TokenRefusalPage());
}

// --- helpers -------------------------------------------------------------

void ViewApi::OnModulePool(const std::shared_ptr<ApiCall> &call, std::function<HttpResponse()> work) {
  const bool queued = module_calls_.TryPost([call, work = std::move(work)] { Reply(*call->exchange, work); });
  if (!queued) throw Busy("the module is busy with " + std::to_string(kModuleQueue) + " requests; try again");
}

void ViewApi::OnCamera(const std::shared_ptr<LiveCamera> &camera, const std::shared_ptr<ApiCall> &call,
                       std::function<HttpResponse(CameraHandle &handle)> work) {
  const LiveCamera::Queued queued = camera->Post([call, work = std::move(work)](CameraHandle *handle) {
    Reply(*call->exchange, [&] {
      if (!handle) throw ApiError{http::status::conflict, "the camera was closed", {}};
      return work(*handle);
    });
  });
  if (queued == LiveCamera::Queued::kClosing) throw ApiError{http::status::conflict, "the camera is closing", {}};
  if (queued == LiveCamera::Queued::kFull) {
    const std::optional<std::chrono::milliseconds> grab = camera->GrabRunning();
    throw Busy(std::to_string(LiveCamera::kCallLimit) + " calls wait for the camera already" +
               (grab ? " (its grab in progress has run " + std::to_string(grab->count()) +
                           " ms; it ends with a frame or after the grab timeout)"
                     : std::string()) +
               "; try again");
  }
}

void ViewApi::Encode(const std::shared_ptr<HttpExchange> &exchange, std::shared_ptr<const Frame> frame,
                     std::function<HttpResponse(const Frame &)> answer) {
  if (!frame) return exchange->Respond(ErrorResponse({http::status::conflict, "the camera was closed", {}}));
  const bool queued = encoders_.TryPost(
      [exchange, frame, answer = std::move(answer)] { Reply(*exchange, [&] { return answer(*frame); }); });
  if (!queued) exchange->Respond(ErrorResponse(Busy("every frame encoder is busy; try again")));
}

void ViewApi::AwaitFrame(const std::shared_ptr<ApiCall> &call, const std::shared_ptr<LiveCamera> &camera,
                         uint64_t after, FrameSender send) {
  // The wait ends with a frame (posted from the camera thread) or with the
  // timer, whichever comes first, both on the connection's strand.
  struct Wait {
    explicit Wait(std::shared_ptr<HttpExchange> waiting) : exchange(std::move(waiting)), timer(exchange->executor()) {}
    std::shared_ptr<HttpExchange> exchange;
    net::steady_timer timer;
    std::atomic<bool> done{false};
    uint64_t id = 0;
  };
  auto wait = std::make_shared<Wait>(call->exchange);
  auto deliver = [wait, send](std::shared_ptr<const Frame> frame) {
    net::post(wait->exchange->executor(), [wait, send, frame] {
      if (wait->done.exchange(true)) return;
      wait->timer.cancel();
      send(wait->exchange, frame);
    });
  };
  switch (camera->WaitForFrame(after, deliver, &wait->id)) {
    case LiveCamera::Waiting::kDelivered:
      return;
    case LiveCamera::Waiting::kFull:
      throw Busy(std::to_string(LiveCamera::kWaiterLimit) + " clients wait for a frame of camera " + call->camera +
                 " already; try again");
    case LiveCamera::Waiting::kWaiting:
      break;
  }
  wait->timer.expires_after(kFrameWait);
  wait->timer.async_wait([wait, camera, after](boost::system::error_code error) {
    if (error || wait->done.exchange(true)) return;
    camera->CancelWait(wait->id);
    if (camera->stopping())
      return wait->exchange->Respond(ErrorResponse({http::status::conflict, "the camera was closed", {}}));
    wait->exchange->Respond(ErrorResponse(
        {http::status::gateway_timeout,
         "no frame newer than " + std::to_string(after) + " within " + std::to_string(kFrameWait.count()) + " ms",
         {}}));
  });
}

std::shared_ptr<LiveCamera> ViewApi::Camera(const std::string &id) const {
  const std::lock_guard<std::mutex> lock(slots_mutex_);
  const auto slot = slots_.find(id);
  return slot == slots_.end() ? nullptr : slot->second.camera;
}

std::shared_ptr<LiveCamera> ViewApi::OpenCamera(const std::string &id) const {
  std::shared_ptr<LiveCamera> camera = Camera(id);
  if (!camera)
    throw ApiError{
        http::status::conflict, id == kFirstCamera ? "no camera is open" : "camera " + id + " is not open", {}};
  if (camera->stopping()) throw ApiError{http::status::conflict, "the camera is closing", {}};
  return camera;
}

void ViewApi::Reserve(const std::string &id) {
  const std::lock_guard<std::mutex> lock(slots_mutex_);
  CameraSlot &slot = slots_[id];
  if (shutting_down_) throw ApiError{http::status::service_unavailable, "tbacq view is stopping", {}};
  if (slot.camera || slot.opening)
    throw ApiError{http::status::conflict,
                   id == kFirstCamera ? "a camera is open already; close it first"
                                      : "camera " + id + " is open already; close it first, or open another ID",
                   {}};
  slot.opening = true;
}

std::shared_ptr<LiveCamera> ViewApi::OpenInto(const std::string &id, const OpenOptions &options) {
  std::shared_ptr<LiveCamera> camera;
  try {
    camera = LiveCamera::Open(session_, options);
  } catch (...) {
    const std::lock_guard<std::mutex> lock(slots_mutex_);
    slots_[id].opening = false;
    throw;
  }
  {
    const std::lock_guard<std::mutex> lock(slots_mutex_);
    CameraSlot &slot = slots_[id];
    slot.opening = false;
    if (!shutting_down_) {
      slot.camera = camera;
      slot.record = SessionRecord{camera->opened(), {}};
      return camera;
    }
  }
  // Opened while the view stops: closed again at once.
  camera->Stop();
  camera->WaitClosed(Clock::time_point::max());
  throw ApiError{http::status::service_unavailable, "tbacq view is stopping", {}};
}

void ViewApi::Remember(const std::string &id, const std::shared_ptr<LiveCamera> &camera, const std::string &name,
                       const halcon::Value &value) {
  const std::lock_guard<std::mutex> lock(slots_mutex_);
  CameraSlot &slot = slots_[id];
  if (slot.record && slot.camera == camera) slot.record->changes.emplace_back(name, value);
}

bool ViewApi::AnyCameraOpen() const {
  const std::lock_guard<std::mutex> lock(slots_mutex_);
  for (const auto &[id, slot] : slots_)
    if (slot.camera) return true;
  return false;
}

void ViewApi::Open(const OpenOptions &options, const std::string &id) {
  Reserve(id);
  OpenInto(id, options);
}

ViewApi::Ending ViewApi::Shutdown(Clock::time_point deadline) {
  std::vector<std::shared_ptr<LiveCamera>> cameras;
  std::vector<std::shared_ptr<LiveRecording>> recordings;
  {
    const std::lock_guard<std::mutex> lock(slots_mutex_);
    shutting_down_ = true;
    for (const auto &[id, slot] : slots_) {
      if (slot.camera) cameras.push_back(slot.camera);
      if (slot.recording) recordings.push_back(slot.recording);
    }
  }
  // A recording ends with the frames written so far and its camera file;
  // frames still waiting for the writer are dropped, so that the stop does
  // not wait for their encoding.
  for (const std::shared_ptr<LiveRecording> &recording : recordings) recording->Stop(true);
  // The cameras' threads report their close, maybe after this returns.
  auto failed_close = std::make_shared<std::atomic<Herror>>(tb::kOk);
  for (const std::shared_ptr<LiveCamera> &camera : cameras)
    camera->Stop([failed_close](Herror status) {
      Herror none = tb::kOk;
      if (status != tb::kOk) failed_close->compare_exchange_strong(none, status);
    });
  Ending ending;
  for (const std::shared_ptr<LiveCamera> &camera : cameras) ending.done = camera->WaitClosed(deadline) && ending.done;
  for (const std::shared_ptr<LiveRecording> &recording : recordings)
    ending.done = recording->WaitDone(deadline) && ending.done;
  ending.done = module_calls_.Stop(deadline) && ending.done;
  ending.done = encoders_.Stop(deadline) && ending.done;
  ending.status = *failed_close;
  if (ending.done && (!cameras.empty() || !recordings.empty())) {
    {
      const std::lock_guard<std::mutex> lock(slots_mutex_);
      for (auto &[id, slot] : slots_) {
        slot.camera.reset();
        slot.recording.reset();
      }
    }
    if (!cameras.empty()) WarnAboutAllocations();
  }
  return ending;
}

// --- the handlers ----------------------------------------------------------

void ViewApi::Asset(const std::shared_ptr<ApiCall> &call) {
  call->exchange->Respond(AssetResponse(*FindWebAsset(call->path), guard_.token()));
}

void ViewApi::Favicon(const std::shared_ptr<ApiCall> &call) {
  call->exchange->Respond(NoContent());
}

void ViewApi::Cameras(const std::shared_ptr<ApiCall> &call) {
  OnModulePool(call, [this] {
    const InfoAnswer answer = AskInfo(session_, kQueryCameraList);
    json names = json::array();
    for (const halcon::Value &value : answer.values) names.push_back(session_.Text(FormatValue(value)));
    return JsonResponse({{"cameras", names}});
  });
}

void ViewApi::OpenOptionList(const std::shared_ptr<ApiCall> &call) {
  OnModulePool(call, [this] {
    // The module's own answers: the information query named like a key
    // lists its values, the defaults query holds its default.
    const InfoAnswer defaults = AskInfo(session_, kQueryDefaults);
    json options = json::array();
    for (const OpenKey &key : OpenKeys()) {
      std::vector<halcon::Value> values;
      for (const InfoQuery &query : InfoQueries())
        if (std::string(query.name) == key.key) values = AskInfo(session_, query.code).values;
      const bool has_default = key.default_at >= 0 && static_cast<size_t>(key.default_at) < defaults.values.size();
      options.push_back(
          OpenOptionJson(session_, key, values, has_default ? &defaults.values[key.default_at] : nullptr));
    }
    return JsonResponse({{"options", options}});
  });
}

void ViewApi::OpenCameras(const std::shared_ptr<ApiCall> &call) {
  std::vector<std::pair<int, std::shared_ptr<LiveCamera>>> open;
  {
    const std::lock_guard<std::mutex> lock(slots_mutex_);
    for (const auto &[id, slot] : slots_)
      if (slot.camera && !slot.camera->stopping()) open.emplace_back(std::stoi(id), slot.camera);
  }
  std::sort(open.begin(), open.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  json cameras = json::array();
  for (const auto &[id, camera] : open) {
    const std::shared_ptr<const Frame> newest = camera->Newest();
    cameras.push_back(StateJson(id, camera->opened(), newest.get()));
  }
  call->exchange->Respond(JsonResponse({{"cameras", cameras}, {"most", kMostCameras}}));
}

void ViewApi::PostOpen(const std::shared_ptr<ApiCall> &call) {
  const OpenOptions options = OpenOptionsFromJson(BodyObject(call->exchange->request()));
  const std::string id = call->camera;
  Reserve(id);
  try {
    OnModulePool(call, [this, options, id] {
      const std::shared_ptr<LiveCamera> camera = OpenInto(id, options);
      return JsonResponse(StateJson(std::stoi(id), camera->opened(), nullptr));
    });
  } catch (...) {
    // Not queued: the slot is free again.
    const std::lock_guard<std::mutex> lock(slots_mutex_);
    slots_[id].opening = false;
    throw;
  }
}

void ViewApi::PostClose(const std::shared_ptr<ApiCall> &call) {
  BodyObject(call->exchange->request());  // an empty body or an object
  const std::string id = call->camera;
  const std::shared_ptr<LiveCamera> camera = Camera(id);
  if (!camera) return call->exchange->Respond(JsonResponse({{"open", false}}));
  // Answered once the camera thread has ended its grab in progress and closed
  // the handle; no thread waits for that.
  camera->Stop([this, call, camera, id](Herror status) {
    {
      const std::lock_guard<std::mutex> lock(slots_mutex_);
      CameraSlot &slot = slots_[id];
      if (slot.camera == camera) slot.camera.reset();
    }
    if (!AnyCameraOpen()) WarnAboutAllocations();
    Reply(*call->exchange, [&] {
      if (status != tb::kOk)
        throw ApiError{http::status::internal_server_error, "close: " + DescribeStatus(status), status};
      return JsonResponse({{"open", false}});
    });
  });
}

void ViewApi::State(const std::shared_ptr<ApiCall> &call) {
  const std::shared_ptr<LiveCamera> camera = Camera(call->camera);
  if (!camera) return call->exchange->Respond(JsonResponse({{"open", false}}));
  const std::shared_ptr<const Frame> newest = camera->Newest();
  call->exchange->Respond(JsonResponse(StateJson(std::stoi(call->camera), camera->opened(), newest.get())));
}

void ViewApi::Catalogue(const std::shared_ptr<ApiCall> &call) {
  const std::shared_ptr<LiveCamera> camera = OpenCamera(call->camera);
  call->exchange->Respond(JsonResponse(CatalogueJson(session_, camera->catalogue())));
}

void ViewApi::GetParam(const std::shared_ptr<ApiCall> &call) {
  const std::shared_ptr<LiveCamera> camera = OpenCamera(call->camera);
  const std::string name = call->rest;
  OnCamera(camera, call, [this, name](CameraHandle &handle) {
    std::vector<halcon::Value> values;
    const Herror status = handle.GetParam(name, &values);
    if (status != tb::kOk)
      throw ApiError{http::status::bad_request, "get " + name + ": " + DescribeStatus(status), status};
    return JsonResponse({{"name", name}, {"value", ValuesJson(session_, values)}});
  });
}

void ViewApi::PutParam(const std::shared_ptr<ApiCall> &call) {
  const json body = BodyObject(call->exchange->request());
  if (!body.contains("value")) throw ApiError{http::status::bad_request, "the body needs {\"value\": V}", {}};
  const std::string id = call->camera;
  const std::shared_ptr<LiveCamera> camera = OpenCamera(id);
  const std::string name = call->rest;
  const CatalogueEntry *entry = FindEntry(*camera, name);
  const halcon::Value value = ParamValueFromJson(body["value"], entry, name);
  const bool write_only = entry && entry->access == "write-only";
  OnCamera(camera, call, [this, camera, id, name, value, write_only](CameraHandle &handle) {
    const Herror status = handle.SetParam(name, value);
    if (status != tb::kOk)
      throw ApiError{http::status::bad_request, "set " + name + ": " + DescribeStatus(status), status};
    // Cameras clamp and align values: answer, and keep for the session's
    // code, what the camera made of it.
    std::vector<halcon::Value> read_back;
    if (!write_only && handle.GetParam(name, &read_back) != tb::kOk) read_back.clear();
    Remember(id, camera, name, read_back.size() == 1 ? read_back[0] : value);
    return JsonResponse({{"name", name}, {"value", ValuesJson(session_, read_back)}});
  });
}

void ViewApi::FrameImage(const std::shared_ptr<ApiCall> &call) {
  const std::shared_ptr<LiveCamera> camera = OpenCamera(call->camera);
  const uint64_t after = QueryValue(call->query, "after") ? WholeQueryNumber(call->query, "after", UINT64_MAX / 2) : 0;
  AwaitFrame(call, camera, after,
             [this](const std::shared_ptr<HttpExchange> &exchange, std::shared_ptr<const Frame> frame) {
               Encode(exchange, std::move(frame), [](const Frame &shown) { return FrameResponse(shown); });
             });
}

void ViewApi::Live(const std::shared_ptr<ApiCall> &call) {
  const std::shared_ptr<LiveCamera> camera = OpenCamera(call->camera);
  const LiveRequest request = LiveRequestFromQuery(call->query);
  AwaitFrame(call, camera, request.after,
             [this, request](const std::shared_ptr<HttpExchange> &exchange, std::shared_ptr<const Frame> frame) {
               Encode(exchange, std::move(frame), [request](const Frame &shown) {
                 const PngImage &image = shown.image();
                 const ImageRegion region = ClipRegion(request.region, image.width, image.height);
                 const ImageSize size = DisplaySize({region.width, region.height}, request.box);
                 return LiveResponse(shown, region, *shown.Live(region, size));
               });
             });
}

void ViewApi::Pixel(const std::shared_ptr<ApiCall> &call) {
  const std::shared_ptr<LiveCamera> camera = OpenCamera(call->camera);
  const uint64_t x = WholeQueryNumber(call->query, "x", UINT32_MAX), y = WholeQueryNumber(call->query, "y", UINT32_MAX);
  const std::shared_ptr<const Frame> frame = camera->Newest();
  if (!frame) throw ApiError{http::status::conflict, "no frame has been grabbed yet", {}};
  if (x >= frame->image().width || y >= frame->image().height)
    throw ApiError{http::status::bad_request,
                   "pixel " + std::to_string(x) + ", " + std::to_string(y) + " lies outside the frame of " +
                       std::to_string(frame->image().width) + " x " + std::to_string(frame->image().height),
                   {}};
  call->exchange->Respond(JsonResponse(PixelJson(*frame, static_cast<uint32_t>(x), static_cast<uint32_t>(y))));
}

void ViewApi::Stats(const std::shared_ptr<ApiCall> &call) {
  const std::shared_ptr<LiveCamera> camera = Camera(call->camera);
  call->exchange->Respond(JsonResponse(StatsJson(camera != nullptr, camera ? camera->Stats() : ViewStats{})));
}

void ViewApi::Code(const std::shared_ptr<ApiCall> &call) {
  std::optional<SessionRecord> record;
  {
    const std::lock_guard<std::mutex> lock(slots_mutex_);
    record = slots_[call->camera].record;
  }
  if (!record)
    throw ApiError{http::status::conflict,
                   call->camera == kFirstCamera ? "no camera has been opened yet"
                                                : "no camera has been opened as camera " + call->camera + " yet",
                   {}};
  call->exchange->Respond(JsonResponse({{"hdevelop", HDevelopCode(*record)},
                                        {"tbacq", TbacqScript(*record)},
                                        {"python", CodeOrComment(PythonCode, *record, "#")},
                                        {"csharp", CodeOrComment(CSharpCode, *record, "//")}}));
}

void ViewApi::RecordStatus(const std::shared_ptr<ApiCall> &call) {
  std::shared_ptr<LiveRecording> recording;
  {
    const std::lock_guard<std::mutex> lock(slots_mutex_);
    recording = slots_[call->camera].recording;
  }
  if (!recording) return call->exchange->Respond(JsonResponse(RecordingJson(nullptr)));
  const RecordingStatus status = recording->Status();
  call->exchange->Respond(JsonResponse(RecordingJson(&status)));
}

void ViewApi::PostRecord(const std::shared_ptr<ApiCall> &call) {
  const RecordRequest request = RecordRequestFromJson(BodyObject(call->exchange->request()));
  const RecordFolder folder = ResolveRecordFolder(recordings_, request.folder);
  const std::string id = call->camera;
  const std::shared_ptr<LiveCamera> camera = OpenCamera(id);
  {
    // One recording a camera at a time (until its writer is done), and one a folder.
    const std::lock_guard<std::mutex> lock(slots_mutex_);
    for (const auto &[other_id, slot] : slots_) {
      const bool busy = slot.recording && !slot.recording->WaitDone(Clock::now());
      if (other_id == id && (busy || slot.starting_recording))
        throw ApiError{http::status::conflict,
                       "camera " + id + " is recording already; stop that recording or wait for its end",
                       {}};
      // Compared without case: on Windows "Line-A" and "line-a" are one folder.
      if ((busy && tb::text::EqualsNoCase(slot.recording->path(), folder.path)) ||
          (slot.starting_recording && tb::text::EqualsNoCase(slot.starting_folder, folder.path)))
        throw ApiError{http::status::conflict, "camera " + other_id + " records into " + folder.name + " already", {}};
    }
    slots_[id].starting_recording = true;
    slots_[id].starting_folder = folder.path;
  }
  // The slot is free for another start when this one ends, however it ends
  // (refused, failed, or never run because the camera closed first).
  struct Starting {
    ViewApi *api;
    std::string id;
    ~Starting() {
      const std::lock_guard<std::mutex> lock(api->slots_mutex_);
      api->slots_[id].starting_recording = false;
    }
  };
  const std::shared_ptr<Starting> starting(new Starting{this, id});
  // The folder is made and the camera described (its sensor probed) on the
  // camera's thread: it owns the handle, and no serving thread waits for the disk.
  OnCamera(camera, call, [this, camera, id, folder, request, starting](CameraHandle &handle) {
    const auto recording = std::make_shared<LiveRecording>(folder, request.frames, request.seconds);
    recording->Begin(DescribeCamera(session_, handle));
    camera->Record(recording);
    std::shared_ptr<LiveRecording> earlier = recording;  // done: its writer has ended
    {
      const std::lock_guard<std::mutex> lock(slots_mutex_);
      slots_[id].recording.swap(earlier);
    }
    const RecordingStatus status = recording->Status();
    return JsonResponse(RecordingJson(&status));
  });
}

void ViewApi::PostRecordStop(const std::shared_ptr<ApiCall> &call) {
  BodyObject(call->exchange->request());  // an empty body or an object
  std::shared_ptr<LiveRecording> recording;
  {
    const std::lock_guard<std::mutex> lock(slots_mutex_);
    recording = slots_[call->camera].recording;
  }
  if (!recording) return call->exchange->Respond(JsonResponse(RecordingJson(nullptr)));
  recording->Stop();
  const RecordingStatus status = recording->Status();
  call->exchange->Respond(JsonResponse(RecordingJson(&status)));
}

}  // namespace tbacq
