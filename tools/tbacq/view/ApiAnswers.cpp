#include "tbacq/view/ApiAnswers.h"

#include <algorithm>
#include <chrono>

#include "halcon/HostErrors.h"
#include "tbacq/Session.h"

namespace tbacq {
namespace {

namespace http = boost::beast::http;
using json = nlohmann::json;

std::string Dump(const json &value) {
  // Texts the module answers are converted to UTF-8 already; anything left
  // over is replaced rather than failing the answer.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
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

}  // namespace

void SetCommonHeaders(HttpResponse &response) {
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("X-Frame-Options", "DENY");
  response.set("Referrer-Policy", "no-referrer");
  response.set("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'; form-action 'none'");
}

HttpResponse JsonResponse(const json &body, http::status status) {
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
  HttpResponse response = JsonResponse(body, error.status);
  if (error.status == http::status::service_unavailable) response.set(http::field::retry_after, "1");
  return response;
}

HttpResponse AssetResponse(const WebAsset &asset, const std::string &token) {
  HttpResponse response{http::status::ok, 11};
  response.set(http::field::content_type, asset.content_type);
  SetCommonHeaders(response);
  std::string body(reinterpret_cast<const char *>(asset.data), asset.size);
  static const std::string placeholder = "__TBACQ_TOKEN__";
  for (size_t at = body.find(placeholder); at != std::string::npos; at = body.find(placeholder, at))
    body.replace(at, placeholder.size(), token);
  response.body() = std::move(body);
  return response;
}

HttpResponse TokenRedirect(const std::string &set_cookie) {
  HttpResponse response{http::status::see_other, 11};
  SetCommonHeaders(response);
  response.set(http::field::location, "/");
  response.set(http::field::set_cookie, set_cookie);
  return response;
}

HttpResponse TokenRefusalPage() {
  HttpResponse response{http::status::forbidden, 11};
  response.set(http::field::content_type, "text/html; charset=utf-8");
  SetCommonHeaders(response);
  response.body() =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>tbacq view</title></head>\n"
      "<body><p id=\"token-needed\">This page needs the token of the tbacq run: open the address tbacq printed when "
      "it started (it ends in ?token=...).</p></body>\n</html>\n";
  return response;
}

HttpResponse NoContent() {
  HttpResponse response{http::status::no_content, 11};
  SetCommonHeaders(response);
  return response;
}

namespace {

// The frame's number and format, and how long ago it was grabbed, as the
// answer is made.
HttpResponse FrameAnswer(const Frame &frame, const char *content_type, const std::vector<uint8_t> &body) {
  HttpResponse response{http::status::ok, 11};
  response.set(http::field::content_type, content_type);
  SetCommonHeaders(response);
  response.set("X-Frame-Number", std::to_string(frame.number()));
  response.set("X-Frame-Width", std::to_string(frame.image().width));
  response.set("X-Frame-Height", std::to_string(frame.image().height));
  response.set("X-Frame-Channels", std::to_string(frame.image().channels));
  response.set("X-Frame-Bits", std::to_string(frame.bits()));
  const auto age = std::chrono::duration_cast<std::chrono::microseconds>(Frame::Clock::now() - frame.grabbed());
  response.set("X-Frame-Age-Us", std::to_string(std::max<int64_t>(0, age.count())));
  response.body().assign(reinterpret_cast<const char *>(body.data()), body.size());
  return response;
}

}  // namespace

HttpResponse FrameResponse(const Frame &frame) {
  return FrameAnswer(frame, "image/png", frame.Png());
}

HttpResponse LiveResponse(const Frame &frame, const ImageRegion &region, const std::vector<uint8_t> &live) {
  HttpResponse response = FrameAnswer(frame, "application/octet-stream", live);
  response.set("X-Live-Region", std::to_string(region.x) + "," + std::to_string(region.y) + "," +
                                    std::to_string(region.width) + "," + std::to_string(region.height));
  return response;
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

json StateJson(int id, const OpenedCamera &camera, const Frame *newest) {
  json state = {{"open", true}, {"id", id}};
  for (const OpenKey &key : OpenKeys())
    if (key.state_name) state[key.state_name] = OpenedJson(key, key.opened(camera.open, camera.generic));
  // A change of resolution, region or rotation changes what is delivered:
  // the newest frame tells.
  state["width"] = newest ? static_cast<int>(newest->image().width) : camera.width;
  state["height"] = newest ? static_cast<int>(newest->image().height) : camera.height;
  state["channels"] = newest ? newest->image().channels : camera.channels;
  return state;
}

json CatalogueJson(Session &session, const std::vector<CatalogueEntry> &catalogue) {
  json parameters = json::array();
  for (const CatalogueEntry &entry : catalogue) {
    json values = nullptr, range = nullptr;
    if (!entry.values.empty()) {
      values = json::array();
      for (const halcon::Value &value : entry.values) values.push_back(ValueJson(session, value));
    }
    if (entry.range.size() == 4)
      range = {{"min", ValueJson(session, entry.range[0])},
               {"max", ValueJson(session, entry.range[1])},
               {"step", ValueJson(session, entry.range[2])},
               {"default", ValueJson(session, entry.range[3])}};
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
  return {{"parameters", parameters}};
}

json StatsJson(bool open, const ViewStats &stats) {
  json body = {{"open", open},
               {"frames", stats.frames},
               {"fps", stats.fps},
               {"mean_grab_ms", stats.mean_grab_ms},
               {"worst_grab_ms", stats.worst_grab_ms},
               {"timeouts", stats.timeouts},
               {"dropped", stats.dropped},
               {"shown", stats.shown},
               {"failures", stats.failures}};
  body["last_failure"] = stats.failures ? json(stats.last_failure) : json(nullptr);
  return body;
}

json PixelJson(const Frame &frame, uint32_t x, uint32_t y) {
  return {{"frame", frame.number()}, {"x", x}, {"y", y}, {"value", frame.Pixel(x, y)}};
}

json RecordingJson(const RecordingStatus *status) {
  if (!status)
    return {{"state", "idle"},
            {"folder", nullptr},
            {"path", nullptr},
            {"target_frames", nullptr},
            {"target_seconds", nullptr},
            {"taken", 0},
            {"written", 0},
            {"skipped", 0},
            {"seconds", 0.0},
            {"camera_file", nullptr},
            {"error", nullptr}};
  const auto text_or_null = [](const std::string &text) { return text.empty() ? json(nullptr) : json(text); };
  return {{"state", StateName(status->state)},
          {"folder", status->folder},
          {"path", status->path},
          {"target_frames", status->target_frames ? json(*status->target_frames) : json(nullptr)},
          {"target_seconds", status->target_seconds ? json(*status->target_seconds) : json(nullptr)},
          {"taken", status->taken},
          {"written", status->written},
          {"skipped", status->skipped},
          {"seconds", status->seconds},
          {"camera_file", text_or_null(status->camera_file)},
          {"error", text_or_null(status->error)}};
}

json OpenOptionJson(Session &session, const OpenKey &key, const std::vector<halcon::Value> &values,
                    const halcon::Value *default_value) {
  auto typed = [&](const halcon::Value &value) -> json {
    if (key.kind == OpenValueKind::kBoolean && value.type == STRING_PAR) return value.s == "true";
    if (value.type == STRING_PAR) return session.Text(value.s);
    return ValueJson(session, value);
  };
  json list = nullptr;
  if (!values.empty()) {
    list = json::array();
    for (const halcon::Value &value : values) list.push_back(typed(value));
  }
  return {{"key", key.key},
          {"aliases", *key.alias ? json::array({key.alias}) : json::array()},
          {"kind", OpenKindName(key.kind)},
          {"values", list},
          {"default", default_value ? typed(*default_value) : json(nullptr)}};
}

}  // namespace tbacq
