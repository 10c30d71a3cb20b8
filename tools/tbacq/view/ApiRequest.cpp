#include "tbacq/view/ApiRequest.h"

#include <algorithm>

#include "tbacq/Recorder.h"
#include "tbacq/ToolError.h"
#include "tbacq/Values.h"

namespace tbacq {
namespace {

namespace http = boost::beast::http;
using json = nlohmann::json;

constexpr size_t kMaxNameLength = 256;

ApiError BadRequest(std::string text) {
  return {http::status::bad_request, std::move(text), std::nullopt};
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string JsonTypeName(const json &value) {
  return value.type_name();
}

// The text of one open option as OpenOptions takes it.
std::vector<std::string> OpenTexts(const OpenKey &key, const std::string &name, const json &value) {
  auto refuse = [&](const char *expected, const json &seen) {
    return BadRequest("open " + name + ": expected " + expected + ", got " + JsonTypeName(seen));
  };
  std::vector<std::string> texts;
  switch (key.kind) {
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
      texts.push_back(value.dump());
      break;
    case OpenValueKind::kTextList:
      for (const json &text : value.is_array() ? value : json::array({value})) {
        if (!text.is_string()) throw refuse("a string or a list of strings", text);
        texts.push_back(text.get<std::string>());
      }
      break;
  }
  for (const std::string &text : texts) CheckText("open " + name, text);
  return texts;
}

}  // namespace

ApiError FromToolError(const ToolError &error, http::status status) {
  if (error.has_code()) return {status, error.what(), error.code()};
  return {status, error.what(), std::nullopt};
}

ApiTarget SplitTarget(const std::string &target) {
  const size_t question = target.find('?');
  if (question == std::string::npos) return {target, {}};
  return {target.substr(0, question), target.substr(question + 1)};
}

std::string PercentDecode(const std::string &text, bool plus_is_space) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
      const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
      if (low < 0) throw BadRequest("malformed percent escape in the request target");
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
  if (!text) throw BadRequest("the query needs " + key + "=N");
  bool digits = !text->empty() && text->size() <= 19;
  for (char c : *text) digits = digits && c >= '0' && c <= '9';
  if (!digits || std::stoull(*text) > most)
    throw BadRequest(key + " must be a whole number from 0 to " + std::to_string(most) + ", got '" + *text + "'");
  return std::stoull(*text);
}

json BodyObject(const HttpRequest &request) {
  if (request.body().empty()) return json::object();
  json body;
  try {
    body = json::parse(request.body());
  } catch (const json::parse_error &error) {
    throw BadRequest("malformed JSON at byte " + std::to_string(error.byte));
  } catch (const json::exception &) {
    throw BadRequest("malformed JSON");
  }
  if (!body.is_object()) throw BadRequest("the request body must be a JSON object");
  return body;
}

void CheckText(const std::string &what, const std::string &text) {
  if (HasControlCharacter(text)) throw BadRequest(what + ": the text holds a control character");
}

void CheckParameterName(const std::string &name) {
  bool ok = !name.empty() && name.size() <= kMaxNameLength;
  for (unsigned char c : name) ok = ok && c > 0x20 && c < 0x7F;
  if (!ok)
    throw BadRequest("a parameter name is 1 to " + std::to_string(kMaxNameLength) +
                     " printable characters without blanks");
}

OpenOptions OpenOptionsFromJson(const json &body) {
  OpenOptions options;
  for (const auto &item : body.items()) {
    const std::string &name = item.key();
    const OpenKey *key = FindOpenKey(name);
    if (!key) {
      std::string known;
      for (const OpenKey &entry : OpenKeys())
        known +=
            std::string(known.empty() ? "" : ", ") + entry.key + (*entry.alias ? std::string(", ") + entry.alias : "");
      throw BadRequest("unknown open option '" + name + "' (known: " + known + ")");
    }
    try {
      for (const std::string &text : OpenTexts(*key, name, item.value())) options.Set(key->key, text);
    } catch (const ToolError &error) {
      throw FromToolError(error);
    }
  }
  return options;
}

halcon::Value ParamValueFromJson(const json &value, const CatalogueEntry *entry, const std::string &name) {
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    CheckText("set " + name, text);
    return halcon::Value::Str(text);
  }
  const bool fits = value.is_number_integer() && !(value.is_number_unsigned() && value.get<uint64_t>() > INT64_MAX);
  if (fits && !(entry && entry->type == "real")) return halcon::Value::Int(value.get<int64_t>());
  if (value.is_number()) return halcon::Value::Real(value.get<double>());
  throw BadRequest("set " + name + ": expected a number or a text as the value, got " + JsonTypeName(value));
}

LiveRequest LiveRequestFromQuery(const std::string &query) {
  constexpr uint64_t kMostSide = 65536;
  LiveRequest request;
  if (QueryValue(query, "after")) request.after = WholeQueryNumber(query, "after", UINT64_MAX / 2);
  request.box.width = static_cast<uint32_t>(WholeQueryNumber(query, "width", kMostSide));
  request.box.height = static_cast<uint32_t>(WholeQueryNumber(query, "height", kMostSide));
  if (request.box.width == 0 || request.box.height == 0)
    throw BadRequest("width and height are the size the frame is shown at: 1 to " + std::to_string(kMostSide));
  const char *const region[] = {"x", "y", "w", "h"};
  int given = 0;
  for (const char *key : region) given += QueryValue(query, key) ? 1 : 0;
  if (given == 0) return request;
  if (given != 4) throw BadRequest("a region is x, y, w and h together");
  request.region.x = static_cast<uint32_t>(WholeQueryNumber(query, "x", UINT32_MAX));
  request.region.y = static_cast<uint32_t>(WholeQueryNumber(query, "y", UINT32_MAX));
  request.region.width = static_cast<uint32_t>(WholeQueryNumber(query, "w", kMostSide));
  request.region.height = static_cast<uint32_t>(WholeQueryNumber(query, "h", kMostSide));
  if (request.region.width == 0 || request.region.height == 0)
    throw BadRequest("a region is 1 to " + std::to_string(kMostSide) + " pixels a side");
  return request;
}

RecordRequest RecordRequestFromJson(const json &body) {
  RecordRequest request;
  for (const auto &item : body.items()) {
    const std::string &key = item.key();
    const json &value = item.value();
    if (key == "folder") {
      if (!value.is_string()) throw BadRequest("record folder: expected a string, got " + JsonTypeName(value));
      request.folder = value.get<std::string>();
      CheckText("record folder", request.folder);
    } else if (key == "frames") {
      if (!value.is_number_integer() || value.get<int64_t>() < 1 ||
          (value.is_number_unsigned() ? value.get<uint64_t>() : static_cast<uint64_t>(value.get<int64_t>())) >
              kMostRecordedFrames)
        throw BadRequest("record frames: a whole number from 1 to " + std::to_string(kMostRecordedFrames));
      request.frames = value.get<uint64_t>();
    } else if (key == "seconds") {
      if (!value.is_number() || !(value.get<double>() > 0) || value.get<double>() > kMostRecordedSeconds)
        throw BadRequest("record seconds: a number above 0, at most " +
                         std::to_string(static_cast<int>(kMostRecordedSeconds)));
      request.seconds = value.get<double>();
    } else {
      throw BadRequest("unknown record option '" + key + "' (known: folder, frames, seconds)");
    }
  }
  if (!body.contains("folder")) throw BadRequest("a recording needs {\"folder\": NAME}");
  if (request.frames.has_value() == request.seconds.has_value())
    throw BadRequest("a recording needs either \"frames\": N or \"seconds\": T");
  return request;
}

}  // namespace tbacq
