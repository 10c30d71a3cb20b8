// Prints the code view's exports of a session record read as JSON from
// standard input, for the tests that check them with each language's own
// parser. Input:
//   {"open": {"device": "...", "color_space": "...", "camera_type": "...", "bits": 8, "port": 0,
//             "line_in": 0, "external_trigger": false, "horizontal_resolution": 1, ...},
//    "generic": [VALUE...], "changes": [{"name": "...", "value": VALUE}, ...]}
// where VALUE is {"int": N}, {"real": "TEXT"} (read by strtod, so "inf",
// "nan" and "-0.0" too) or {"text": "..."} / {"text_hex": "HEX"} (bytes that
// JSON cannot carry). Output: {"python": ..., "csharp": ...}, or
// {"refused": reason} with exit code 3 when a generator refuses the record.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "tbacq/view/CSharpCode.h"
#include "tbacq/view/CodeLiteral.h"
#include "tbacq/view/PythonCode.h"

namespace {

using json = nlohmann::json;

halcon::Value ValueFrom(const json &value) {
  if (value.contains("int")) return halcon::Value::Int(value["int"].get<int64_t>());
  if (value.contains("real"))
    return halcon::Value::Real(std::strtod(value["real"].get<std::string>().c_str(), nullptr));
  if (value.contains("text_hex")) {
    const std::string hex = value["text_hex"].get<std::string>();
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return halcon::Value::Str(bytes);
  }
  return halcon::Value::Str(value.at("text").get<std::string>());
}

void CopyText(const json &open, const char *key, char *field, size_t size) {
  if (!open.contains(key)) return;
  const halcon::Value text = ValueFrom(open[key]);
  std::memset(field, 0, size);
  std::memcpy(field, text.s.data(), std::min(text.s.size(), size - 1));
}

tbacq::SessionRecord RecordFrom(const json &input) {
  tbacq::SessionRecord record;
  AcqOpenParams &params = record.camera.open;
  const json open = input.value("open", json::object());
  const std::pair<const char *, int32_t *> numbers[] = {{"horizontal_resolution", &params.horizontal_resolution},
                                                        {"vertical_resolution", &params.vertical_resolution},
                                                        {"image_width", &params.image_width},
                                                        {"image_height", &params.image_height},
                                                        {"start_row", &params.start_row},
                                                        {"start_column", &params.start_col},
                                                        {"bits", &params.bits_per_channel},
                                                        {"port", &params.port},
                                                        {"line_in", &params.line_in}};
  for (const auto &[key, field] : numbers) *field = open.value(key, 0);
  params.external_trigger = open.value("external_trigger", false);
  CopyText(open, "device", params.device, sizeof params.device);
  CopyText(open, "color_space", params.color_space, sizeof params.color_space);
  CopyText(open, "camera_type", params.camera_type, sizeof params.camera_type);
  for (const json &value : input.value("generic", json::array())) record.camera.generic.push_back(ValueFrom(value));
  for (const json &change : input.value("changes", json::array()))
    record.changes.emplace_back(ValueFrom(change.at("name")).s, ValueFrom(change.at("value")));
  return record;
}

}  // namespace

int main() {
  try {
    const tbacq::SessionRecord record = RecordFrom(json::parse(std::cin));
    std::cout << json{{"python", tbacq::PythonCode(record)}, {"csharp", tbacq::CSharpCode(record)}}.dump() << "\n";
    return 0;
  } catch (const tbacq::NotUtf8Error &error) {
    std::cout << json{{"refused", error.what()}}.dump() << "\n";
    return 3;
  }
}
