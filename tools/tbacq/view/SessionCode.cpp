#include "tbacq/view/SessionCode.h"

#include "tbacq/OpenOptions.h"
#include "tbacq/Quoted.h"
#include "tbacq/Values.h"
#include "tbacq/view/OpenCall.h"

namespace tbacq {
namespace {

bool Writable(const halcon::Value &value) {
  return value.type != STRING_PAR || !HasControlCharacter(value.s);
}

std::string HDevelopValue(const halcon::Value &value) {
  return value.type == STRING_PAR ? HDevelopString(value.s) : CodeNumber(value);
}

// An argument as HDevelop writes it: a value, or a tuple as [a, b].
std::string HDevelopArgument(const CodeArgument &argument) {
  if (!argument.tuple) return HDevelopValue(argument.values.at(0));
  std::string list;
  for (const halcon::Value &value : argument.values) list += (list.empty() ? "" : ", ") + HDevelopValue(value);
  return "[" + list + "]";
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
    // A raw line break would split the literal over two lines of code, so it is written as a
    // backslash and the letter n.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "'";
}

std::string HDevelopCode(const SessionRecord &record) {
  std::string arguments;
  bool writable = true;
  for (const CodeArgument &argument : OpenFramegrabberArguments(record.camera)) {
    for (const halcon::Value &value : argument.values) writable = writable && Writable(value);
    arguments += HDevelopArgument(argument) + ", ";
  }
  std::string code = writable
                         ? "open_framegrabber (" + arguments + "AcqHandle)\n"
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
