#include "tbacq/OpenSpec.h"

#include <cstdlib>
#include <functional>

#include "AsciiCase.h"
#include "tbacq/ToolError.h"
#include "tbacq/Values.h"

namespace tbacq {
namespace {

// The range is checked on the parsed value before the cast, so 2147483648 raises a usage error
// instead of wrapping to a negative number.
int32_t ToInt32(const std::string &key, const std::string &text) {
  const halcon::Value value = ParseValue(text, ValueType::kInteger, "open " + key);
  if (value.l < INT32_MIN || value.l > INT32_MAX)
    throw ToolError("open " + key, "value '" + text + "' is out of range", kExitUsage);
  return static_cast<int32_t>(value.l);
}

bool ToBool(const std::string &key, const std::string &text) {
  const std::string lower = tb::text::AsciiLower(text);
  if (lower == "true" || lower == "1" || lower == "yes" || lower == "on") return true;
  if (lower == "false" || lower == "0" || lower == "no" || lower == "off") return false;
  throw ToolError("open " + key, "expected true or false, got '" + text + "'", kExitUsage);
}

using Setter = std::function<void(OpenSpec &, const std::string &key, const std::string &text)>;

struct OpenKey {
  const char *key;
  const char *alias;  // "" when none
  Setter set;
};

// The member pointer is captured by value, so one factory serves every integer field and the
// returned setter can outlive this call.
Setter IntField(std::optional<int32_t> halcon::OpenOptions::*field) {
  return [field](OpenSpec &spec, const std::string &key, const std::string &text) {
    spec.options.*field = ToInt32(key, text);
  };
}

Setter TextField(std::optional<std::string> halcon::OpenOptions::*field) {
  return [field](OpenSpec &spec, const std::string &, const std::string &text) { spec.options.*field = text; };
}

// Built once, on the first call. The order here is the order in which users see the keys in the
// error text and in OpenKeys.
const std::vector<OpenKey> &Keys() {
  static const std::vector<OpenKey> keys = {
      {"device", "", TextField(&halcon::OpenOptions::device)},
      {"color_space", "colorspace", TextField(&halcon::OpenOptions::color_space)},
      {"bits_per_channel", "bits", IntField(&halcon::OpenOptions::bits_per_channel)},
      {"port", "", IntField(&halcon::OpenOptions::port)},
      {"line_in", "line", IntField(&halcon::OpenOptions::line_in)},
      {"external_trigger", "trigger",
       [](OpenSpec &spec, const std::string &key, const std::string &text) {
         spec.options.external_trigger = ToBool(key, text);
       }},
      {"start_row", "", IntField(&halcon::OpenOptions::start_row)},
      {"start_column", "start_col", IntField(&halcon::OpenOptions::start_col)},
      {"image_width", "width", IntField(&halcon::OpenOptions::image_width)},
      {"image_height", "height", IntField(&halcon::OpenOptions::image_height)},
      {"horizontal_resolution", "", IntField(&halcon::OpenOptions::horizontal_resolution)},
      {"vertical_resolution", "", IntField(&halcon::OpenOptions::vertical_resolution)},
      {"field", "", IntField(&halcon::OpenOptions::field)},
      {"camera_type", "", TextField(&halcon::OpenOptions::camera_type)},
      {"gain", "",
       [](OpenSpec &spec, const std::string &key, const std::string &text) {
         spec.options.gain = static_cast<float>(ParseValue(text, ValueType::kReal, "open " + key).d);
       }},
      {"generic", "", [](OpenSpec &spec, const std::string &, const std::string &text) { spec.AddGeneric(text); }},
  };
  return keys;
}

}  // namespace

OpenSpec::OpenSpec() {
  // Set before any option is read, so a spec that names no device still carries one.
  options.device = "default";
}

void OpenSpec::Set(const std::string &key, const std::string &text) {
  const std::string lower = tb::text::AsciiLower(key);
  for (const OpenKey &entry : Keys()) {
    if (lower == entry.key || (*entry.alias && lower == entry.alias)) {
      entry.set(*this, entry.key, text);
      return;
    }
  }
  std::string known;
  for (const OpenKey &entry : Keys()) known += std::string(known.empty() ? "" : ", ") + entry.key;
  throw ToolError("open", "unknown open parameter '" + key + "' (known: " + known + ")", kExitUsage);
}

void OpenSpec::AddGeneric(const std::string &text) {
  // The single integer -1 stands for "no generic parameters"; the first real
  // one replaces it.
  if (options.generic.size() == 1 && options.generic[0].type == LONG_PAR && options.generic[0].l == -1)
    options.generic.clear();
  // With a list of just -1, adding "a" and then "b" gives "a", "b"; order and duplicates are kept.
  options.generic.push_back(halcon::Value::Str(text));
}

std::string OpenSpec::Device() const {
  // The options are public, so a caller may have reset the device; the fallback matches the
  // constructor's default.
  return options.device ? *options.device : "default";
}

std::vector<std::string> OpenKeys() {
  std::vector<std::string> names;
  for (const OpenKey &entry : Keys()) names.push_back(entry.key);
  return names;
}

}  // namespace tbacq
