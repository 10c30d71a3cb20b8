#include "tbacq/view/ViewApi.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>

#include "halcon/HostErrors.h"
#include "tbacq/InfoQueries.h"
#include "tbacq/Session.h"
#include "tbacq/ToolError.h"
#include "tbacq/Values.h"
#include "tbacq/view/WebAssets.h"

namespace tbacq {
namespace {

namespace http = boost::beast::http;
using json = nlohmann::json;

constexpr const char *kTokenHeader = "X-Tbacq-Token";
constexpr const char *kTokenPlaceholder = "__TBACQ_TOKEN__";
constexpr int32_t kQueryCameraList = 12;
constexpr int32_t kQueryDefaults = 3;
// A client waiting for a newer frame waits at most this long.
constexpr std::chrono::milliseconds kFrameWait{2000};
constexpr size_t kMaxNameLength = 256;

// A refusal of the API: the HTTP status and the error object's fields.
struct ApiError {
  http::status status;
  std::string text;
  std::optional<Herror> code;
};

ApiError FromToolError(const ToolError &error, http::status status = http::status::bad_request) {
  if (error.has_code()) return {status, error.what(), error.code()};
  return {status, error.what(), std::nullopt};
}

std::string Dump(const json &value) {
  // Texts the module answers are converted to UTF-8 already; anything left
  // over is replaced rather than failing the answer.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void SetCommonHeaders(HttpResponse &response) {
  // Nothing of this server is for another origin or another page's frame.
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("X-Frame-Options", "DENY");
  response.set("Content-Security-Policy", "frame-ancestors 'none'");
}

HttpResponse JsonResponse(const json &body, http::status status = http::status::ok) {
  HttpResponse response{status, 11};
  response.set(http::field::content_type, "application/json; charset=utf-8");
  SetCommonHeaders(response);
  response.body() = Dump(body);
  return response;
}

HttpResponse ErrorResponse(const ApiError &error) {
  json body = {{"error", error.text}};
  if (error.code) {
    body["code"] = *error.code;
    body["meaning"] = tb::DescribeError(*error.code);
  } else {
    body["code"] = nullptr;
    body["meaning"] = std::string(http::obsolete_reason(error.status));
  }
  return JsonResponse(body, error.status);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string &text, bool plus_is_space) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
      const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
      if (low < 0) throw ApiError{http::status::bad_request, "malformed percent escape in the request target", {}};
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (plus_is_space && text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// The value of one query parameter; nullopt when absent.
std::optional<std::string> QueryValue(const std::string &query, const std::string &key) {
  size_t at = 0;
  while (at <= query.size()) {
    const size_t end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    const size_t equals = pair.find('=');
    if (PercentDecode(pair.substr(0, equals), true) == key)
      return equals == std::string::npos ? std::string() : PercentDecode(pair.substr(equals + 1), true);
    at = end + 1;
  }
  return std::nullopt;
}

uint64_t WholeQueryNumber(const std::string &query, const std::string &key, uint64_t most) {
  const std::optional<std::string> text = QueryValue(query, key);
  if (!text) throw ApiError{http::status::bad_request, "the query needs " + key + "=N", {}};
  bool digits = !text->empty() && text->size() <= 19;
  for (char c : *text) digits = digits && c >= '0' && c <= '9';
  if (!digits || std::stoull(*text) > most)
    throw ApiError{http::status::bad_request,
                   key + " must be a whole number from 0 to " + std::to_string(most) + ", got '" + *text + "'",
                   {}};
  return std::stoull(*text);
}

json ValueJson(Session &session, const halcon::Value &value) {
  if (value.type == LONG_PAR) return value.l;
  if (value.type == DOUBLE_PAR) return value.d;
  return session.CatalogueText(value.s);
}

json ValuesJson(Session &session, const std::vector<halcon::Value> &values) {
  if (values.empty()) return nullptr;
  if (values.size() == 1) return ValueJson(session, values[0]);
  json list = json::array();
  for (const halcon::Value &value : values) list.push_back(ValueJson(session, value));
  return list;
}

// The request body as a JSON object ({} for an empty body).
json BodyObject(const HttpRequest &request) {
  if (request.body().empty()) return json::object();
  json body;
  try {
    body = json::parse(request.body());
  } catch (const json::exception &error) {
    throw ApiError{http::status::bad_request, std::string("malformed JSON: ") + error.what(), {}};
  }
  if (!body.is_object()) throw ApiError{http::status::bad_request, "the request body must be a JSON object", {}};
  return body;
}

std::string JsonTypeName(const json &value) {
  return value.type_name();
}

const char *OpenKindName(OpenValueKind kind) {
  switch (kind) {
    case OpenValueKind::kText:
      return "text";
    case OpenValueKind::kInteger:
      return "integer";
    case OpenValueKind::kBoolean:
      return "boolean";
    case OpenValueKind::kReal:
      return "real";
    case OpenValueKind::kTextList:
      return "texts";
  }
  return "text";
}

// The open options of POST /api/open as OpenOptions takes them, each checked
// for the JSON type of its key's kind.
OpenOptions OpenOptionsFromJson(const json &body) {
  OpenOptions options;
  for (const auto &item : body.items()) {
    const std::string &name = item.key();
    const json &value = item.value();
    const OpenKey *key = FindOpenKey(name);
    if (!key) {
      std::string known;
      for (const OpenKey &entry : OpenKeys())
        known +=
            std::string(known.empty() ? "" : ", ") + entry.key + (*entry.alias ? std::string(", ") + entry.alias : "");
      throw ApiError{http::status::bad_request, "unknown open option '" + name + "' (known: " + known + ")", {}};
    }
    auto refuse = [&](const char *expected, const json &seen) {
      return ApiError{
          http::status::bad_request, "open " + name + ": expected " + expected + ", got " + JsonTypeName(seen), {}};
    };
    std::vector<std::string> texts;
    switch (key->kind) {
      case OpenValueKind::kText:
        if (!value.is_string()) throw refuse("a string", value);
        texts.push_back(value.get<std::string>());
        break;
      case OpenValueKind::kInteger:
        if (!value.is_number_integer()) throw refuse("a whole number", value);
        texts.push_back(std::to_string(value.get<int64_t>()));
        break;
      case OpenValueKind::kBoolean:
        if (!value.is_boolean()) throw refuse("true or false", value);
        texts.push_back(value.get<bool>() ? "true" : "false");
        break;
      case OpenValueKind::kReal:
        if (!value.is_number()) throw refuse("a number", value);
        texts.push_back(Dump(value));
        break;
      case OpenValueKind::kTextList:
        for (const json &text : value.is_array() ? value : json::array({value})) {
          if (!text.is_string()) throw refuse("a string or a list of strings", text);
          texts.push_back(text.get<std::string>());
        }
        break;
    }
    try {
      for (const std::string &text : texts) options.Set(key->key, text);
    } catch (const ToolError &error) {
      throw FromToolError(error);
    }
  }
  return options;
}

// One open parameter of the host record as the state answers it.
json OpenedJson(const OpenKey &key, const std::vector<halcon::Value> &values) {
  auto plain = [](const halcon::Value &value) -> json {
    if (value.type == LONG_PAR) return value.l;
    if (value.type == DOUBLE_PAR) return value.d;
    return value.s;
  };
  if (key.kind == OpenValueKind::kTextList) {
    json list = json::array();
    for (const halcon::Value &value : values) list.push_back(plain(value));
    return list;
  }
  if (values.empty()) return nullptr;
  if (key.kind == OpenValueKind::kBoolean) return values[0].s == "true";
  return plain(values[0]);
}

json StateJson(const OpenedCamera &camera) {
  json state = {{"open", true}};
  for (const OpenKey &key : OpenKeys())
    if (key.state_name) state[key.state_name] = OpenedJson(key, key.opened(camera.open, camera.generic));
  state["width"] = camera.width;
  state["height"] = camera.height;
  state["channels"] = camera.channels;
  return state;
}

const CatalogueEntry *FindEntry(const LiveCamera &camera, const std::string &name) {
  for (const CatalogueEntry &entry : camera.catalogue())
    if (entry.name == name) return &entry;
  return nullptr;
}

// The value of PUT /api/param/NAME as the module takes it: a text as a text,
// a whole number as an integer unless the parameter is a real (a page cannot
// tell 2 from 2.0), other numbers as reals. The module itself judges whether
// the value fits, so that its own code and meaning reach the page.
halcon::Value ParamValue(const json &value, const CatalogueEntry *entry, const std::string &name) {
  if (value.is_string()) return halcon::Value::Str(value.get<std::string>());
  const bool fits = value.is_number_integer() && !(value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX);
  if (fits && !(entry && entry->type == "real")) return halcon::Value::Int(value.get<int64_t>());
  if (value.is_number()) return halcon::Value::Real(value.get<double>());
  throw ApiError{http::status::bad_request,
                 "set " + name + ": expected a number or a text as the value, got " + JsonTypeName(value),
                 {}};
}

void CheckName(const std::string &name) {
  bool ok = !name.empty() && name.size() <= kMaxNameLength;
  for (char c : name) ok = ok && std::isprint(static_cast<unsigned char>(c));
  if (!ok)
    throw ApiError{http::status::bad_request,
                   "a parameter name is 1 to " + std::to_string(kMaxNameLength) + " printable characters",
                   {}};
}

void WarnAboutAllocations() {
  if (const size_t left = halcon::LiveAllocationCount())
    std::cerr << "tbacq: warning: the module left " << left << " host allocation(s), " << halcon::LiveAllocationBytes()
              << " bytes, after close\n";
}

}  // namespace

ViewApi::ViewApi(Session &session, RequestGuard guard) : session_(session), guard_(std::move(guard)) {}

ViewApi::~ViewApi() {
  Close();
}

HttpResponse ViewApi::Refuse(http::status status, const std::string &reason) const {
  return ErrorResponse({status, reason, std::nullopt});
}

HttpResponse ViewApi::Handle(const HttpRequest &request) {
  try {
    const auto host = request.find(http::field::host);
    if (host == request.end() || !guard_.HostAllowed(std::string(host->value())))
      throw ApiError{http::status::forbidden, "the Host header does not name this server", {}};
    const bool changes = request.method() != http::verb::get;
    if (changes) {
      const auto token = request.find(kTokenHeader);
      if (token == request.end() || !guard_.TokenValid(std::string(token->value())))
        throw ApiError{http::status::forbidden, "this request needs the run's token in the header X-Tbacq-Token", {}};
    }
    const std::string target(request.target());
    const size_t question = target.find('?');
    const std::string path = target.substr(0, question);
    const std::string query = question == std::string::npos ? "" : target.substr(question + 1);
    return Route(request, path, query);
  } catch (const ApiError &error) {
    return ErrorResponse(error);
  } catch (const ToolError &error) {
    return ErrorResponse(FromToolError(error));
  }
}

HttpResponse ViewApi::Route(const HttpRequest &request, const std::string &path, const std::string &query) {
  const http::verb method = request.method();
  auto only = [&](http::verb allowed) {
    if (method != allowed)
      throw ApiError{http::status::method_not_allowed,
                     std::string(http::to_string(method)) + " is not allowed on " + path + " (" +
                         std::string(http::to_string(allowed)) + " is)",
                     {}};
  };
  if (FindWebAsset(path)) return only(http::verb::get), Page(request, path);
  if (path == "/api/cameras") return only(http::verb::get), Cameras(request);
  if (path == "/api/open_options") return only(http::verb::get), OpenOptionList(request);
  if (path == "/api/open") return only(http::verb::post), PostOpen(request);
  if (path == "/api/close") return only(http::verb::post), PostClose(request);
  if (path == "/api/state") return only(http::verb::get), State(request);
  if (path == "/api/catalogue") return only(http::verb::get), Catalogue(request);
  if (path == "/api/frame") return only(http::verb::get), FrameImage(request, query);
  if (path == "/api/pixel") return only(http::verb::get), Pixel(request, query);
  if (path == "/api/stats") return only(http::verb::get), Stats(request);
  if (path == "/api/code") return only(http::verb::get), Code(request);
  const std::string param_prefix = "/api/param/";
  if (path.rfind(param_prefix, 0) == 0) {
    const std::string name = PercentDecode(path.substr(param_prefix.size()), false);
    CheckName(name);
    if (method == http::verb::put) return PutParam(request, name);
    only(http::verb::get);
    return GetParam(request, name);
  }
  throw ApiError{http::status::not_found, "no such page or API: " + path, {}};
}

std::shared_ptr<LiveCamera> ViewApi::Camera() const {
  std::lock_guard<std::mutex> lock(camera_mutex_);
  return camera_;
}

std::shared_ptr<LiveCamera> ViewApi::OpenCamera() const {
  std::shared_ptr<LiveCamera> camera = Camera();
  if (!camera || camera->closed()) throw ApiError{http::status::conflict, "no camera is open", {}};
  return camera;
}

HttpResponse ViewApi::Page(const HttpRequest &, const std::string &path) const {
  const WebAsset *asset = FindWebAsset(path);
  HttpResponse response{http::status::ok, 11};
  response.set(http::field::content_type, asset->content_type);
  SetCommonHeaders(response);
  std::string body(reinterpret_cast<const char *>(asset->data), asset->size);
  if (path == "/") {
    const std::string placeholder = kTokenPlaceholder;
    for (size_t at = body.find(placeholder); at != std::string::npos; at = body.find(placeholder, at))
      body.replace(at, placeholder.size(), guard_.token());
  }
  response.body() = std::move(body);
  return response;
}

HttpResponse ViewApi::Cameras(const HttpRequest &) {
  const InfoAnswer answer = AskInfo(session_, kQueryCameraList);
  json names = json::array();
  for (const halcon::Value &value : answer.values) names.push_back(session_.Text(FormatValue(value)));
  return JsonResponse({{"cameras", names}});
}

HttpResponse ViewApi::OpenOptionList(const HttpRequest &) {
  // The module's own answers: the information query named like a key lists
  // its values, the defaults query holds its default.
  const InfoAnswer defaults = AskInfo(session_, kQueryDefaults);
  json options = json::array();
  for (const OpenKey &key : OpenKeys()) {
    auto typed = [&](const halcon::Value &value) -> json {
      if (key.kind == OpenValueKind::kBoolean && value.type == STRING_PAR) return value.s == "true";
      if (value.type == STRING_PAR) return session_.Text(value.s);
      return ValueJson(session_, value);
    };
    json values = nullptr;
    const auto query = std::find_if(InfoQueries().begin(), InfoQueries().end(),
                                    [&](const InfoQuery &info) { return std::string(info.name) == key.key; });
    if (query != InfoQueries().end()) {
      const InfoAnswer answer = AskInfo(session_, query->code);
      if (!answer.values.empty()) {
        values = json::array();
        for (const halcon::Value &value : answer.values) values.push_back(typed(value));
      }
    }
    const bool has_default = key.default_at >= 0 && static_cast<size_t>(key.default_at) < defaults.values.size();
    options.push_back({{"key", key.key},
                       {"aliases", *key.alias ? json::array({key.alias}) : json::array()},
                       {"kind", OpenKindName(key.kind)},
                       {"values", values},
                       {"default", has_default ? typed(defaults.values[key.default_at]) : json(nullptr)}});
  }
  return JsonResponse({{"options", options}});
}

void ViewApi::Open(const OpenOptions &options) {
  std::lock_guard<std::mutex> open_lock(open_mutex_);
  if (Camera()) throw ApiError{http::status::conflict, "a camera is open already; close it first", {}};
  std::shared_ptr<LiveCamera> camera = LiveCamera::Open(session_, options);
  std::lock_guard<std::mutex> lock(camera_mutex_);
  record_ = SessionRecord{camera->opened(), {}};
  camera_ = std::move(camera);
}

Herror ViewApi::Close() {
  std::lock_guard<std::mutex> open_lock(open_mutex_);
  std::shared_ptr<LiveCamera> camera;
  {
    std::lock_guard<std::mutex> lock(camera_mutex_);
    camera.swap(camera_);
  }
  if (!camera) return tb::kOk;
  const Herror status = camera->Close();
  camera.reset();
  WarnAboutAllocations();
  return status;
}

HttpResponse ViewApi::PostOpen(const HttpRequest &request) {
  const OpenOptions options = OpenOptionsFromJson(BodyObject(request));
  try {
    Open(options);
  } catch (const ToolError &error) {
    throw FromToolError(error);
  }
  return State(request);
}

HttpResponse ViewApi::PostClose(const HttpRequest &request) {
  BodyObject(request);  // an empty body or an object
  const Herror status = Close();
  if (status != tb::kOk)
    throw ApiError{http::status::internal_server_error, "close: " + DescribeStatus(status), status};
  return JsonResponse({{"open", false}});
}

HttpResponse ViewApi::State(const HttpRequest &) const {
  const std::shared_ptr<LiveCamera> camera = Camera();
  if (!camera) return JsonResponse({{"open", false}});
  return JsonResponse(StateJson(camera->opened()));
}

HttpResponse ViewApi::Catalogue(const HttpRequest &) const {
  const std::shared_ptr<LiveCamera> camera = OpenCamera();
  json parameters = json::array();
  for (const CatalogueEntry &entry : camera->catalogue()) {
    json values = nullptr, range = nullptr;
    if (!entry.values.empty()) {
      values = json::array();
      for (const halcon::Value &value : entry.values) values.push_back(ValueJson(session_, value));
    }
    if (entry.range.size() == 4)
      range = {{"min", ValueJson(session_, entry.range[0])},
               {"max", ValueJson(session_, entry.range[1])},
               {"step", ValueJson(session_, entry.range[2])},
               {"default", ValueJson(session_, entry.range[3])}};
    const std::string access = entry.access == "read-only" ? "ro" : entry.access == "write-only" ? "wo" : "rw";
    const bool number = entry.type == "integer" || entry.type == "real";
    parameters.push_back({{"name", entry.name},
                          {"description", entry.description},
                          {"values", values},
                          {"range", range},
                          {"access", access},
                          {"type", number ? "number" : "text"},
                          {"value_type", entry.type.empty() ? json(nullptr) : json(entry.type)}});
  }
  return JsonResponse({{"parameters", parameters}});
}

HttpResponse ViewApi::GetParam(const HttpRequest &, const std::string &name) const {
  const std::shared_ptr<LiveCamera> camera = OpenCamera();
  std::vector<halcon::Value> values;
  const Herror status = camera->GetParam(name, &values);
  if (status == halcon::kHandleNotOpen) throw ApiError{http::status::conflict, "the camera was closed", {}};
  if (status != tb::kOk)
    throw ApiError{http::status::bad_request, "get " + name + ": " + DescribeStatus(status), status};
  return JsonResponse({{"name", name}, {"value", ValuesJson(session_, values)}});
}

HttpResponse ViewApi::PutParam(const HttpRequest &request, const std::string &name) {
  const json body = BodyObject(request);
  if (!body.contains("value")) throw ApiError{http::status::bad_request, "the body needs {\"value\": V}", {}};
  const std::shared_ptr<LiveCamera> camera = OpenCamera();
  const CatalogueEntry *entry = FindEntry(*camera, name);
  const halcon::Value value = ParamValue(body["value"], entry, name);
  const Herror status = camera->SetParam(name, value);
  if (status == halcon::kHandleNotOpen) throw ApiError{http::status::conflict, "the camera was closed", {}};
  if (status != tb::kOk)
    throw ApiError{http::status::bad_request, "set " + name + ": " + DescribeStatus(status), status};
  {
    std::lock_guard<std::mutex> lock(camera_mutex_);
    if (record_ && camera_ == camera) record_->changes.emplace_back(name, value);
  }
  // Cameras clamp and align values: answer what the camera made of it.
  json read_back = nullptr;
  if (!entry || entry->access != "write-only") {
    std::vector<halcon::Value> values;
    if (camera->GetParam(name, &values) == tb::kOk) read_back = ValuesJson(session_, values);
  }
  return JsonResponse({{"name", name}, {"value", read_back}});
}

HttpResponse ViewApi::FrameImage(const HttpRequest &, const std::string &query) const {
  const std::shared_ptr<LiveCamera> camera = OpenCamera();
  const uint64_t after = QueryValue(query, "after") ? WholeQueryNumber(query, "after", UINT64_MAX / 2) : 0;
  const std::shared_ptr<const Frame> frame = camera->NewestAfter(after, kFrameWait);
  if (!frame) {
    if (camera->closed()) throw ApiError{http::status::conflict, "the camera was closed", {}};
    throw ApiError{
        http::status::gateway_timeout,
        "no frame newer than " + std::to_string(after) + " within " + std::to_string(kFrameWait.count()) + " ms",
        {}};
  }
  const std::vector<uint8_t> &png = frame->Png();
  HttpResponse response{http::status::ok, 11};
  response.set(http::field::content_type, "image/png");
  SetCommonHeaders(response);
  response.set("X-Frame-Number", std::to_string(frame->number()));
  response.set("X-Frame-Width", std::to_string(frame->image().width));
  response.set("X-Frame-Height", std::to_string(frame->image().height));
  response.set("X-Frame-Channels", std::to_string(frame->image().channels));
  response.set("X-Frame-Bits", std::to_string(frame->bits()));
  response.body().assign(reinterpret_cast<const char *>(png.data()), png.size());
  return response;
}

HttpResponse ViewApi::Pixel(const HttpRequest &, const std::string &query) const {
  const std::shared_ptr<LiveCamera> camera = OpenCamera();
  const uint64_t x = WholeQueryNumber(query, "x", UINT32_MAX), y = WholeQueryNumber(query, "y", UINT32_MAX);
  const std::shared_ptr<const Frame> frame = camera->Newest();
  if (!frame) throw ApiError{http::status::conflict, "no frame has been grabbed yet", {}};
  if (x >= frame->image().width || y >= frame->image().height)
    throw ApiError{http::status::bad_request,
                   "pixel " + std::to_string(x) + ", " + std::to_string(y) + " lies outside the frame of " +
                       std::to_string(frame->image().width) + " x " + std::to_string(frame->image().height),
                   {}};
  return JsonResponse({{"frame", frame->number()},
                       {"x", x},
                       {"y", y},
                       {"value", frame->Pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y))}});
}

HttpResponse ViewApi::Stats(const HttpRequest &) const {
  const std::shared_ptr<LiveCamera> camera = Camera();
  const ViewStats stats = camera ? camera->Stats() : ViewStats{};
  json body = {{"open", camera != nullptr},
               {"frames", stats.frames},
               {"fps", stats.fps},
               {"mean_grab_ms", stats.mean_grab_ms},
               {"worst_grab_ms", stats.worst_grab_ms},
               {"timeouts", stats.timeouts},
               {"dropped", stats.dropped},
               {"shown", stats.shown},
               {"failures", stats.failures}};
  body["last_failure"] = stats.failures ? json(stats.last_failure) : json(nullptr);
  return JsonResponse(body);
}

HttpResponse ViewApi::Code(const HttpRequest &) const {
  std::optional<SessionRecord> record;
  {
    std::lock_guard<std::mutex> lock(camera_mutex_);
    record = record_;
  }
  if (!record) throw ApiError{http::status::conflict, "no camera has been opened yet", {}};
  return JsonResponse({{"hdevelop", HDevelopCode(*record)}, {"tbacq", TbacqScript(*record)}});
}

}  // namespace tbacq
