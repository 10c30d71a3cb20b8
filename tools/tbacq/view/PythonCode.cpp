#include "tbacq/view/PythonCode.h"

#include <cmath>

#include "tbacq/view/CodeLiteral.h"
#include "tbacq/view/OpenCall.h"

namespace tbacq {
namespace {

std::string PythonValue(const halcon::Value &value) {
  if (value.type == STRING_PAR) return PythonString(value.s);
  const std::string number = CodeNumber(value);
  if (value.type == DOUBLE_PAR && !std::isfinite(value.d)) return "float('" + number + "')";
  return number;
}

std::string PythonArgument(const CodeArgument &argument) {
  if (!argument.tuple) return PythonValue(argument.values.at(0));
  std::string list;
  for (const halcon::Value &value : argument.values) list += (list.empty() ? "" : ", ") + PythonValue(value);
  return "[" + list + "]";
}

}  // namespace

std::string PythonCode(const SessionRecord &record) {
  std::string arguments;
  for (const CodeArgument &argument : OpenFramegrabberArguments(record.camera))
    arguments += (arguments.empty() ? "" : ", ") + PythonArgument(argument);
  std::string code = "# the session of tbacq view, for HALCON's Python binding\n";
  code += "import halcon as ha\n\n";
  code += "acq_handle = ha.open_framegrabber(" + arguments + ")\n";
  for (const auto &[name, value] : record.changes)
    code += "ha.set_framegrabber_param(acq_handle, " + PythonString(name) + ", " + PythonValue(value) + ")\n";
  code += "image = ha.grab_image(acq_handle)\n";
  code += "ha.close_framegrabber(acq_handle)\n";
  return code;
}

}  // namespace tbacq
