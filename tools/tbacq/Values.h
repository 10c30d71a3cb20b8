// Parameter values as the user writes them. A value is typed the way it is
// written (123 an integer, 1.5 or 1e3 a real, anything else a string; a value
// in double quotes is always a string), unless a type is forced.
#pragma once

#include <string>
#include <utility>

#include "HalconStandin.h"

namespace tbacq {

enum class ValueType { kAuto, kInteger, kReal, kString };

// Throws ToolError (usage) naming `what` when the text is not of the forced type.
halcon::Value ParseValue(const std::string &text, ValueType type, const std::string &what);

// "NAME=VALUE" split at the first '='; throws ToolError (usage) when there is
// no '=' or no name.
std::pair<std::string, std::string> SplitAssignment(const std::string &text, const std::string &step);

// A value for display: 1000, 0.5, Gray.
std::string FormatValue(const halcon::Value &value);
// A real with `digits` significant digits, always with a point or an
// exponent, so that it reads back as a real: 1 is 1.0.
std::string FormatReal(double value, int digits);
// A text with a control character (below 0x20, or 0x7F).
bool HasControlCharacter(const std::string &text);
// "integer", "real" or "string".
const char *TypeName(int32_t type_tag);

}  // namespace tbacq
