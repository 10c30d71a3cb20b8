#include "tbacq/view/SessionCode.h"

#include <cstring>

#include "tbacq/OpenOptions.h"
#include "tbacq/Quoted.h"
#include "tbacq/Values.h"

namespace tbacq {
namespace {

std::string FieldText(const char *field, size_t size) {
  return std::string(field, strnlen(field, size));
}

std::string HDevelopValue(const halcon::Value &value) {
  return value.type == STRING_PAR ? HDevelopString(value.s) : FormatValue(value);
}

std::string ScriptValue(const halcon::Value &value) {
  return value.type == STRING_PAR ? Quoted(value.s) : FormatValue(value);
}

}  // namespace

std::string HDevelopString(const std::string &text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "'";
}

std::string HDevelopCode(const SessionRecord &record) {
  const AcqOpenParams &open = record.camera.open;
  std::string generic = "-1";
  if (!record.camera.generic.empty() &&
      !(record.camera.generic.size() == 1 && record.camera.generic[0].type == LONG_PAR &&
        record.camera.generic[0].l == -1)) {
    generic.clear();
    for (const halcon::Value &value : record.camera.generic)
      generic += (generic.empty() ? "" : ", ") + HDevelopValue(value);
    generic = "[" + generic + "]";
  }
  std::string code = "open_framegrabber ('Talbrix', " + std::to_string(open.horizontal_resolution) + ", " +
                     std::to_string(open.vertical_resolution) + ", " + std::to_string(open.image_width) + ", " +
                     std::to_string(open.image_height) + ", " + std::to_string(open.start_row) + ", " +
                     std::to_string(open.start_col) + ", 'default', " + std::to_string(open.bits_per_channel) + ", " +
                     HDevelopString(FieldText(open.color_space, sizeof open.color_space)) + ", " + generic + ", " +
                     (open.external_trigger ? "'true'" : "'false'") + ", " +
                     HDevelopString(FieldText(open.camera_type, sizeof open.camera_type)) + ", " +
                     HDevelopString(FieldText(open.device, sizeof open.device)) + ", " + std::to_string(open.port) +
                     ", " + std::to_string(open.line_in) + ", AcqHandle)\n";
  for (const auto &[name, value] : record.changes)
    code += "set_framegrabber_param (AcqHandle, " + HDevelopString(name) + ", " + HDevelopValue(value) + ")\n";
  return code;
}

std::string TbacqScript(const SessionRecord &record) {
  std::string script = "# the session of tbacq view; run it with: tbacq script FILE\nopen";
  for (const OpenKey &key : OpenKeys()) {
    for (const halcon::Value &value : key.opened(record.camera.open, record.camera.generic)) {
      if (key.kind == OpenValueKind::kTextList && value.type != STRING_PAR) continue;  // the "none given" marker
      script += std::string(" ") + key.key + "=" + (key.kind == OpenValueKind::kBoolean ? value.s : ScriptValue(value));
    }
  }
  script += "\n";
  for (const auto &[name, value] : record.changes) script += "set " + name + " " + ScriptValue(value) + "\n";
  script += "close\n";
  return script;
}

}  // namespace tbacq
