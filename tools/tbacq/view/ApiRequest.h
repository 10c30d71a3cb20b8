// What the viewer's API reads from a request, each part checked before
// anything of it reaches the module: the target's path and query, the body
// as a JSON object, open options and parameter values. A refusal is an
// ApiError, answered as {"error", "code", "meaning"}.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "halcon/HalconTypes.h"
#include "tbacq/Catalogue.h"
#include "tbacq/OpenOptions.h"
#include "tbacq/view/HttpServer.h"
#include "tbacq/view/LiveImage.h"

namespace tbacq {

class ToolError;

// A refusal of the API: the HTTP status, the reason, and the module's status
// when the module refused.
struct ApiError {
  boost::beast::http::status status;
  std::string text;
  std::optional<Herror> code;
};

ApiError FromToolError(const ToolError &error,
                       boost::beast::http::status status = boost::beast::http::status::bad_request);

struct ApiTarget {
  std::string path;   // percent escapes kept
  std::string query;  // after '?', "" when none
};
ApiTarget SplitTarget(const std::string &target);

// Throws ApiError (400) for a malformed escape.
std::string PercentDecode(const std::string &text, bool plus_is_space);
// The value of one query parameter; nullopt when absent.
std::optional<std::string> QueryValue(const std::string &query, const std::string &key);
// A query parameter that must be a whole number from 0 to `most`.
uint64_t WholeQueryNumber(const std::string &query, const std::string &key, uint64_t most);

// The request body as a JSON object ({} for an empty body).
nlohmann::json BodyObject(const HttpRequest &request);

// Refuses (400) a text holding a control character (below 0x20, or 0x7F):
// the module would take a NUL as the text's end, and line ends would break
// the session's code.
void CheckText(const std::string &what, const std::string &text);
// A parameter name: 1 to 256 printable ASCII characters.
void CheckParameterName(const std::string &name);

// The open options of POST /api/open, each checked for the JSON type of its
// key's kind, every text for control characters.
OpenOptions OpenOptionsFromJson(const nlohmann::json &body);

// The value of PUT /api/param/NAME as the module takes it: a text as a text,
// a whole number as an integer unless the parameter is a real (a page cannot
// tell 2 from 2.0), other numbers as reals. The module itself judges whether
// the value fits, so that its own code and meaning reach the page.
halcon::Value ParamValueFromJson(const nlohmann::json &value, const CatalogueEntry *entry, const std::string &name);

// GET /api/live?after=N&width=W&height=H[&x=X&y=Y&w=RW&h=RH]: the frame after
// N (0: the newest), the box it is shown in (1 to 65536 pixels a side), and
// the region of the frame shown (all four or none: the whole frame).
struct LiveRequest {
  uint64_t after = 0;
  ImageSize box;
  ImageRegion region;  // width 0: the whole frame
};
LiveRequest LiveRequestFromQuery(const std::string &query);

// POST /api/record: {"folder": NAME, "frames": N} or {"folder": NAME,
// "seconds": T}; the folder's name is checked by ResolveRecordFolder, its
// text for control characters here.
struct RecordRequest {
  std::string folder;
  std::optional<uint64_t> frames;  // 1 to kMostRecordedFrames
  std::optional<double> seconds;   // above 0, at most kMostRecordedSeconds
};
RecordRequest RecordRequestFromJson(const nlohmann::json &body);

}  // namespace tbacq
