#include "tbacq/Values.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "tbacq/ToolError.h"

namespace tbacq {
namespace {

// The digits are checked first because strtoll would also accept leading blanks. Out-of-range
// numbers fail too, so 9223372036854775808 is malformed as a forced integer but becomes a real
// under kAuto.
bool ParseInteger(const std::string &text, int64_t *value) {
  if (text.empty()) return false;
  size_t at = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (at == text.size()) return false;
  for (size_t i = at; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  errno = 0;
  char *end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (errno == ERANGE || *end != '\0') return false;
  *value = parsed;
  return true;
}

// Decimal notation only (no hex floats, inf or nan): digits, an optional point
// and an optional exponent.
bool ParseReal(const std::string &text, double *value) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent_digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  if (i != text.size()) return false;
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double parsed = 0;
  in >> parsed;
  // Catches numbers that are well formed but too large for a double, such as 1e400.
  if (in.fail() || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// The length test keeps a single quote character from counting as both the opening and the closing
// one.
bool IsQuoted(const std::string &text) {
  return text.size() >= 2 && text.front() == '"' && text.back() == '"';
}

}  // namespace

halcon::Value ParseValue(const std::string &text, ValueType type, const std::string &what) {
  int64_t integer = 0;
  double real = 0;
  switch (type) {
    case ValueType::kString:
      return halcon::Value::Str(IsQuoted(text) ? text.substr(1, text.size() - 2) : text);
    case ValueType::kInteger:
      if (!ParseInteger(text, &integer)) throw ToolError(what, "malformed integer value '" + text + "'", kExitUsage);
      return halcon::Value::Int(integer);
    case ValueType::kReal:
      if (!ParseReal(text, &real)) throw ToolError(what, "malformed real value '" + text + "'", kExitUsage);
      return halcon::Value::Real(real);
    case ValueType::kAuto:
      break;
  }
  if (IsQuoted(text)) return halcon::Value::Str(text.substr(1, text.size() - 2));
  // Integer comes before real because ParseReal accepts plain digits too, and 123 would otherwise
  // become a real.
  if (ParseInteger(text, &integer)) return halcon::Value::Int(integer);
  if (ParseReal(text, &real)) return halcon::Value::Real(real);
  return halcon::Value::Str(text);
}

std::pair<std::string, std::string> SplitAssignment(const std::string &text, const std::string &step) {
  const size_t equals = text.find('=');
  // Later '=' signs belong to the value: a=b=c gives "a" and "b=c". An empty value, as in a=, is
  // allowed.
  if (equals == std::string::npos || equals == 0)
    throw ToolError(step, "expected NAME=VALUE, got '" + text + "'", kExitUsage);
  return {text.substr(0, equals), text.substr(equals + 1)};
}

std::string FormatValue(const halcon::Value &value) {
  if (value.type == LONG_PAR) return std::to_string(value.l);
  if (value.type == DOUBLE_PAR) return FormatReal(value.d, 10);
  return value.s;
}

std::string FormatReal(double value, int digits) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << std::setprecision(digits) << value;
  std::string text = out.str();
  if (text.find_first_of(".eE") == std::string::npos && text.find_first_of("0123456789") != std::string::npos)
    text += ".0";
  return text;
}

bool HasControlCharacter(const std::string &text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

const char *TypeName(int32_t type_tag) {
  switch (type_tag) {
    case LONG_PAR:
      return "integer";
    case DOUBLE_PAR:
      return "real";
    case STRING_PAR:
      return "string";
    default:
      return "unknown";
  }
}

}  // namespace tbacq
