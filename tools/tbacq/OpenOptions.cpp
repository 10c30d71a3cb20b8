#include "tbacq/OpenOptions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "AsciiCase.h"
#include "tbacq/ToolError.h"
#include "tbacq/Values.h"

namespace tbacq {
namespace {

using Params = halcon::OpenOptions;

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

// Setters of the host's open parameters, one form per kind of field.
template <std::optional<int32_t> Params::*Field>
void SetInteger(OpenOptions &options, const std::string &key, const std::string &text) {
  options.params.*Field = ToInt32(key, text);
}

template <std::optional<std::string> Params::*Field>
void SetText(OpenOptions &options, const std::string &, const std::string &text) {
  options.params.*Field = text;
}

void SetExternalTrigger(OpenOptions &options, const std::string &key, const std::string &text) {
  options.params.external_trigger = ToBool(key, text);
}

// The host keeps the gain as a float: a value beyond its range is refused
// rather than made infinite.
void SetGain(OpenOptions &options, const std::string &key, const std::string &text) {
  const double gain = ParseValue(text, ValueType::kReal, "open " + key).d;
  if (std::fabs(gain) > std::numeric_limits<float>::max())
    throw ToolError("open " + key, "value '" + text + "' is out of range", kExitUsage);
  options.params.gain = static_cast<float>(gain);
}

void AddGenericText(OpenOptions &options, const std::string &, const std::string &text) {
  options.AddGeneric(text);
}

// Readers of the host record after open, one form per kind of field.
using Opened = std::vector<halcon::Value>;

template <int32_t AcqOpenParams::*Field>
Opened OpenedInteger(const AcqOpenParams &open, const Opened &) {
  return {halcon::Value::Int(open.*Field)};
}

template <char (AcqOpenParams::*Field)[kTextFieldSize]>
Opened OpenedText(const AcqOpenParams &open, const Opened &) {
  const char *text = open.*Field;
  return {halcon::Value::Str(std::string(text, strnlen(text, kTextFieldSize)))};
}

Opened OpenedExternalTrigger(const AcqOpenParams &open, const Opened &) {
  return {halcon::Value::Str(open.external_trigger ? "true" : "false")};
}

Opened OpenedGain(const AcqOpenParams &open, const Opened &) {
  return {halcon::Value::Real(open.gain)};
}

Opened OpenedGeneric(const AcqOpenParams &, const Opened &generic) {
  return generic;
}

}  // namespace

const std::vector<OpenKey> &OpenKeys() {
  using Kind = OpenValueKind;
  static const std::vector<OpenKey> keys = {
      {"device", "", Kind::kText, "-d,--device", "Camera display name, or 'default' for the first camera", 12, "device",
       SetText<&Params::device>, OpenedText<&AcqOpenParams::device>},
      {"color_space", "colorspace", Kind::kText, "--color-space", "Gray, RAW or BGR24 (default Gray)", 8, "color_space",
       SetText<&Params::color_space>, OpenedText<&AcqOpenParams::color_space>},
      {"bits_per_channel", "bits", Kind::kInteger, "--bits", "Bits per channel: 8, 10 or 12 (default 8)", 7, "bits",
       SetInteger<&Params::bits_per_channel>, OpenedInteger<&AcqOpenParams::bits_per_channel>},
      {"port", "", Kind::kInteger, "--port", "Port, 0 to 3", 13, "port", SetInteger<&Params::port>,
       OpenedInteger<&AcqOpenParams::port>},
      {"line_in", "line", Kind::kInteger, "--line", "Line in (0)", 14, "line", SetInteger<&Params::line_in>,
       OpenedInteger<&AcqOpenParams::line_in>},
      {"external_trigger", "trigger", Kind::kBoolean, "--external-trigger", "Ask for external triggering", 10,
       "external_trigger", SetExternalTrigger, OpenedExternalTrigger},
      {"start_row", "", Kind::kInteger, "--start-row", "Start row of the image part", 4, "start_row",
       SetInteger<&Params::start_row>, OpenedInteger<&AcqOpenParams::start_row>},
      {"start_column", "start_col", Kind::kInteger, "--start-column", "Start column of the image part", 5,
       "start_column", SetInteger<&Params::start_col>, OpenedInteger<&AcqOpenParams::start_col>},
      {"image_width", "width", Kind::kInteger, "--width", "Image width (0: the sensor's, less twice the start column)",
       2, "image_width", SetInteger<&Params::image_width>, OpenedInteger<&AcqOpenParams::image_width>},
      {"image_height", "height", Kind::kInteger, "--height", "Image height (0: the sensor's, less twice the start row)",
       3, "image_height", SetInteger<&Params::image_height>, OpenedInteger<&AcqOpenParams::image_height>},
      {"horizontal_resolution", "", Kind::kInteger, nullptr, "", 0, nullptr, SetInteger<&Params::horizontal_resolution>,
       OpenedInteger<&AcqOpenParams::horizontal_resolution>},
      {"vertical_resolution", "", Kind::kInteger, nullptr, "", 1, nullptr, SetInteger<&Params::vertical_resolution>,
       OpenedInteger<&AcqOpenParams::vertical_resolution>},
      {"field", "", Kind::kInteger, nullptr, "", 6, nullptr, SetInteger<&Params::field>,
       OpenedInteger<&AcqOpenParams::field>},
      {"camera_type", "", Kind::kText, nullptr, "", 11, "camera_type", SetText<&Params::camera_type>,
       OpenedText<&AcqOpenParams::camera_type>},
      {"gain", "", Kind::kReal, nullptr, "", 9, nullptr, SetGain, OpenedGain},
      {"generic", "", Kind::kTextList, "--generic", "A generic open parameter (a string); repeatable", -1, "generic",
       AddGenericText, OpenedGeneric},
  };
  return keys;
}

const OpenKey *FindOpenKey(const std::string &name) {
  const std::string lower = tb::text::AsciiLower(name);
  for (const OpenKey &entry : OpenKeys())
    if (lower == entry.key || (*entry.alias && lower == entry.alias)) return &entry;
  return nullptr;
}

OpenOptions::OpenOptions() {
  params.device = "default";
}

void OpenOptions::Set(const std::string &key, const std::string &text) {
  if (const OpenKey *entry = FindOpenKey(key)) return entry->set(*this, entry->key, text);
  std::string known;
  for (const OpenKey &entry : OpenKeys()) known += std::string(known.empty() ? "" : ", ") + entry.key;
  throw ToolError("open", "unknown open parameter '" + key + "' (known: " + known + ")", kExitUsage);
}

bool NoGenericGiven(const std::vector<halcon::Value> &generic) {
  return generic.empty() || (generic.size() == 1 && generic[0].type == LONG_PAR && generic[0].l == -1);
}

void OpenOptions::AddGeneric(const std::string &text) {
  // The first real generic parameter replaces the "none given" marker.
  if (NoGenericGiven(params.generic)) params.generic.clear();
  params.generic.push_back(halcon::Value::Str(text));
}

std::string OpenOptions::Device() const {
  return params.device ? *params.device : "default";
}

}  // namespace tbacq
