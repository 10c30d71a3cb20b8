#include "tbacq/view/CSharpCode.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "tbacq/view/CodeLiteral.h"
#include "tbacq/view/OpenCall.h"

namespace tbacq {
namespace {

std::string CSharpValue(const halcon::Value &value) {
  if (value.type == STRING_PAR) return CSharpString(value.s);
  if (value.type == DOUBLE_PAR) {
    if (std::isnan(value.d)) return "double.NaN";
    if (std::isinf(value.d)) return value.d > 0 ? "double.PositiveInfinity" : "double.NegativeInfinity";
    return CodeNumber(value);
  }
  // The literal 9223372036854775808 is a ulong, which C# cannot negate into
  // a long in every context: the constant's name says it plainly.
  if (value.l == std::numeric_limits<int64_t>::min()) return "long.MinValue";
  return CodeNumber(value);
}

bool AllOfType(const std::vector<halcon::Value> &values, int32_t type) {
  for (const halcon::Value &value : values)
    if (value.type != type) return false;
  return true;
}

// A tuple of one type through HTuple's params constructors; a mixed one
// concatenated value by value.
std::string CSharpArgument(const CodeArgument &argument) {
  if (!argument.tuple) return CSharpValue(argument.values.at(0));
  const std::vector<halcon::Value> &values = argument.values;
  if (AllOfType(values, STRING_PAR) || AllOfType(values, DOUBLE_PAR) || AllOfType(values, LONG_PAR)) {
    std::string list;
    for (const halcon::Value &value : values) list += (list.empty() ? "" : ", ") + CSharpValue(value);
    return "new HTuple(" + list + ")";
  }
  std::string tuple = "new HTuple(" + CSharpValue(values.at(0)) + ")";
  for (size_t i = 1; i < values.size(); ++i) tuple += ".TupleConcat(" + CSharpValue(values[i]) + ")";
  return tuple;
}

}  // namespace

std::string CSharpCode(const SessionRecord &record) {
  std::string arguments;
  for (const CodeArgument &argument : OpenFramegrabberArguments(record.camera))
    arguments += CSharpArgument(argument) + ", ";
  std::string code = "// the session of tbacq view, for HALCON/.NET (using HalconDotNet;)\n";
  code += "HOperatorSet.OpenFramegrabber(" + arguments + "out HTuple acqHandle);\n";
  for (const auto &[name, value] : record.changes)
    code += "HOperatorSet.SetFramegrabberParam(acqHandle, " + CSharpString(name) + ", " + CSharpValue(value) + ");\n";
  code += "HOperatorSet.GrabImage(out HObject image, acqHandle);\n";
  code += "HOperatorSet.CloseFramegrabber(acqHandle);\n";
  return code;
}

}  // namespace tbacq
