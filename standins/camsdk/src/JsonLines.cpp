/*
 * Walks a JSON text once, keeping a stack of the open objects and arrays, and records the line on
 * which each value starts under a path such as cameras[1].width. PathOf spells the stack as a
 * path, ScanJsonPaths moves the stack along as it reads, without rejecting malformed text, and
 * LineOfPath looks a field up in the finished scan.
 */
#include "JsonLines.h"

#include <vector>

namespace tbsim {
namespace {

struct Level {
  bool array = false;
  int index = -1;        // arrays: index of the current element
  std::string key;       // objects: key of the current member
  bool want_key = true;  // objects: a key comes next
};

std::string PathOf(const std::vector<Level> &stack) {
  std::string path;
  for (const Level &level : stack) {
    if (level.array) {
      // The index is still -1 when the text ends before the first element, which then reads as
      // [0].
      path += "[" + std::to_string(level.index < 0 ? 0 : level.index) + "]";
    } else if (!level.key.empty()) {
      if (!path.empty()) path += ".";
      path += level.key;
    }
  }
  return path;
}

}  // namespace

JsonPathLines ScanJsonPaths(const std::string &text, size_t limit) {
  JsonPathLines result;
  if (limit > text.size()) limit = text.size();
  std::vector<Level> stack;
  int line = 1;
  size_t i = 0;
  auto value_starts = [&]() {
    if (!stack.empty() && stack.back().array) ++stack.back().index;
    // emplace keeps an existing entry, so a repeated key keeps the line of its first value.
    result.lines.emplace(PathOf(stack), line);
  };
  while (i < limit) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ':') {
      if (c == ',' && !stack.empty() && !stack.back().array) stack.back().want_key = true;
      ++i;
      continue;
    }
    if (c == '"') {
      // A string: a key when an object waits for one, else a value.
      std::string s;
      ++i;
      while (i < limit && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < limit) ++i;
        if (text[i] == '\n') ++line;
        s += text[i];
        ++i;
      }
      ++i;
      if (!stack.empty() && !stack.back().array && stack.back().want_key) {
        stack.back().key = s;
        stack.back().want_key = false;
      } else {
        value_starts();
      }
      continue;
    }
    if (c == '{' || c == '[') {
      // Recorded before the push, so the container is listed under its own path; the root gets the
      // empty path.
      value_starts();
      Level level;
      level.array = (c == '[');
      stack.push_back(level);
      ++i;
      continue;
    }
    if (c == '}' || c == ']') {
      if (!stack.empty()) stack.pop_back();
      ++i;
      continue;
    }
    // A number or a literal.
    value_starts();
    while (i < limit && text[i] != ',' && text[i] != '}' && text[i] != ']' && text[i] != '\n' && text[i] != ' ' &&
           text[i] != '\t' && text[i] != '\r')
      ++i;
  }
  result.path_at_end = PathOf(stack);
  result.line_at_end = line;
  return result;
}

int LineOfPath(const JsonPathLines &scan, const std::string &path) {
  std::string p = path;
  for (;;) {
    auto it = scan.lines.find(p);
    if (it != scan.lines.end()) return it->second;
    // cameras[1].width is tried as such, then as cameras[1], cameras and finally the empty path of
    // the root.
    const size_t cut = p.find_last_of(".[");
    if (cut == std::string::npos) return p.empty() ? 0 : LineOfPath(scan, "");
    p.erase(cut);
  }
}

}  // namespace tbsim
