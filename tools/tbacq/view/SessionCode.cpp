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

bool Writable(const halcon::Value &value) {
  return value.type != STRING_PAR || !HasControlCharacter(value.s);
}

std::string HDevelopValue(const halcon::Value &value) {
  return value.type == STRING_PAR ? HDevelopString(value.s) : CodeNumber(value);
}

std::string ScriptValue(const halcon::Value &value) {
  return value.type == STRING_PAR ? Quoted(value.s) : CodeNumber(value);
}

// A comment in place of a change that cannot be written.
std::string LeftOut(const char *comment, const std::string &name) {
  return std::string(comment) + " left out: the change of " + (HasControlCharacter(name) ? "a parameter" : name) +
         ", its value holds a control character\n";
}

}  // namespace

std::string CodeNumber(const halcon::Value &value) {
  if (value.type == LONG_PAR) return std::to_string(value.l);
  return FormatReal(value.d, 17);
}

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
  const std::string color_space = FieldText(open.color_space, sizeof open.color_space);
  const std::string camera_type = FieldText(open.camera_type, sizeof open.camera_type);
  const std::string device = FieldText(open.device, sizeof open.device);
  bool writable =
      !HasControlCharacter(color_space) && !HasControlCharacter(camera_type) && !HasControlCharacter(device);
  std::string generic = "-1";
  if (!record.camera.generic.empty() &&
      !(record.camera.generic.size() == 1 && record.camera.generic[0].type == LONG_PAR &&
        record.camera.generic[0].l == -1)) {
    generic.clear();
    for (const halcon::Value &value : record.camera.generic) {
      writable = writable && Writable(value);
      generic += (generic.empty() ? "" : ", ") + HDevelopValue(value);
    }
    generic = "[" + generic + "]";
  }
  std::string code = writable
                         ? "open_framegrabber ('Talbrix', " + std::to_string(open.horizontal_resolution) + ", " +
                               std::to_string(open.vertical_resolution) + ", " + std::to_string(open.image_width) +
                               ", " + std::to_string(open.image_height) + ", " + std::to_string(open.start_row) + ", " +
                               std::to_string(open.start_col) + ", 'default', " +
                               std::to_string(open.bits_per_channel) + ", " + HDevelopString(color_space) + ", " +
                               generic + ", " + (open.external_trigger ? "'true'" : "'false'") + ", " +
                               HDevelopString(camera_type) + ", " + HDevelopString(device) + ", " +
                               std::to_string(open.port) + ", " + std::to_string(open.line_in) + ", AcqHandle)\n"
                         : "* left out: open_framegrabber, a text of the open parameters holds a control character\n";
  for (const auto &[name, value] : record.changes) {
    if (HasControlCharacter(name) || !Writable(value)) {
      code += LeftOut("*", name);
      continue;
    }
    code += "set_framegrabber_param (AcqHandle, " + HDevelopString(name) + ", " + HDevelopValue(value) + ")\n";
  }
  return code;
}

std::string TbacqScript(const SessionRecord &record) {
  std::string open = "open";
  bool writable = true;
  for (const OpenKey &key : OpenKeys()) {
    for (const halcon::Value &value : key.opened(record.camera.open, record.camera.generic)) {
      if (key.kind == OpenValueKind::kTextList && value.type != STRING_PAR) continue;  // the "none given" marker
      writable = writable && Writable(value);
      open += std::string(" ") + key.key + "=" + (key.kind == OpenValueKind::kBoolean ? value.s : ScriptValue(value));
    }
  }
  std::string script = "# the session of tbacq view; run it with: tbacq script FILE\n";
  script +=
      writable ? open + "\n" : "# left out: the open line, a text of the open parameters holds a control character\n";
  for (const auto &[name, value] : record.changes) {
    if (HasControlCharacter(name) || !Writable(value)) {
      script += LeftOut("#", name);
      continue;
    }
    script += "set " + name + " " + ScriptValue(value) + "\n";
  }
  script += "close\n";
  return script;
}

}  // namespace tbacq
