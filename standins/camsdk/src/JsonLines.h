// Maps the members of a JSON text to the lines they start on, so that errors
// found after parsing (a wrong type, a value out of range) can name the line
// as well as the field. Tolerant: it also scans a text cut short by a syntax
// error and then tells the field that was being read at the cut.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace tbsim {

struct JsonPathLines {
  std::map<std::string, int> lines;  // "cameras[1].width" -> 1-based line of its value
  std::string path_at_end;           // field being read where the scan stopped
  int line_at_end = 1;               // line where the scan stopped
};

// Scans text[0, limit).
JsonPathLines ScanJsonPaths(const std::string &text, size_t limit);

// Line of a field, or of its nearest listed parent; 0 when nothing is known.
int LineOfPath(const JsonPathLines &scan, const std::string &path);

}  // namespace tbsim
