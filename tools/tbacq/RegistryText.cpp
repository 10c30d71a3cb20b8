#include "tbacq/RegistryText.h"

#include <cctype>
#include <vector>

namespace tbacq {
namespace {

std::string Lower(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool EndsWith(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Trim(const std::string &text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

struct Line {
  std::string text;  // without the line end
};

std::vector<Line> SplitLines(const std::string &text, std::string *line_end) {
  std::vector<Line> lines;
  *line_end = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back({line});
    at = end + 1;
  }
  return lines;
}

// Key path of a "[...]" line, lower case, without "HKEY_LOCAL_MACHINE\"; "" otherwise.
std::string KeyOf(const std::string &line) {
  const std::string trimmed = Trim(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return {};
  std::string key = Lower(trimmed.substr(1, trimmed.size() - 2));
  const std::string root = "hkey_local_machine\\";
  if (key.compare(0, root.size(), root) == 0) key = key.substr(root.size());
  return key;
}

// Value name of a "\"Name\"=..." line, lower case; "" otherwise.
std::string ValueNameOf(const std::string &line) {
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed[0] != '"') return {};
  const size_t close = trimmed.find('"', 1);
  if (close == std::string::npos || trimmed.find('=', close) != close + 1) return {};
  return Lower(trimmed.substr(1, close - 1));
}

// The unescaped text of a string value line.
std::string ValueTextOf(const std::string &line) {
  const std::string trimmed = Trim(line);
  const size_t equals = trimmed.find("\"=\"");
  if (equals == std::string::npos) return {};
  std::string out;
  for (size_t i = equals + 3; i < trimmed.size(); ++i) {
    if (trimmed[i] == '\\' && i + 1 < trimmed.size()) {
      out += trimmed[++i];
    } else if (trimmed[i] == '"') {
      break;
    } else {
      out += trimmed[i];
    }
  }
  return out;
}

std::string FindValue(const std::vector<Line> &lines, const std::string &key, const std::string &name) {
  std::string current;
  for (const Line &line : lines) {
    const std::string k = KeyOf(line.text);
    if (!k.empty()) {
      current = k;
      continue;
    }
    if (current == key && ValueNameOf(line.text) == name) return ValueTextOf(line.text);
  }
  return {};
}

bool IsSettingsKey(const std::string &key) {
  return key.compare(0, 9, "software\\") == 0 && (EndsWith(key, "\\settings") || EndsWith(key, "\\settings_x64"));
}

}  // namespace

std::string CanonicalLanguage(const std::string &name) {
  const std::string lower = Lower(name);
  if (lower == "english" || lower == "en") return "English";
  if (lower == "chinese" || lower == "zh" || lower == "zh-cn" || lower == "simplified") return "Chinese";
  if (lower == "tradchinese" || lower == "zh-tw" || lower == "traditional") return "TradChinese";
  return {};
}

std::string WithLanguage(const std::string &registry_text, const std::string &language) {
  std::string line_end;
  const std::vector<Line> lines = SplitLines(registry_text, &line_end);
  const std::string value_line = "\"Language\"=\"" + language + "\"";
  const std::string company = Lower(FindValue(lines, "software\\industry camera", "company"));
  bool seen_settings = false, seen_settings_x64 = false;

  std::vector<std::string> out;
  std::string current;
  bool current_has_language = false;
  auto close_section = [&] {
    if (IsSettingsKey(current) && !current_has_language) {
      // Insert before the blank lines that end the section.
      size_t at = out.size();
      while (at > 0 && Trim(out[at - 1]).empty()) --at;
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), value_line);
    }
  };
  if (lines.empty()) out.push_back("Windows Registry Editor Version 5.00");
  for (const Line &line : lines) {
    const std::string key = KeyOf(line.text);
    if (!key.empty()) {
      close_section();
      current = key;
      current_has_language = false;
      if (!company.empty() && key == "software\\" + company + "\\settings") seen_settings = true;
      if (!company.empty() && key == "software\\" + company + "\\settings_x64") seen_settings_x64 = true;
      out.push_back(line.text);
      continue;
    }
    if (IsSettingsKey(current) && ValueNameOf(line.text) == "language") {
      out.push_back(value_line);
      current_has_language = true;
      continue;
    }
    out.push_back(line.text);
  }
  close_section();
  if (!company.empty()) {
    const std::string maker = FindValue(lines, "software\\industry camera", "company");
    for (const auto &[seen, suffix] :
         {std::pair{seen_settings_x64, "Settings_X64"}, std::pair{seen_settings, "Settings"}}) {
      if (seen) continue;
      if (!out.empty() && !Trim(out.back()).empty()) out.push_back("");
      out.push_back("[HKEY_LOCAL_MACHINE\\Software\\" + maker + "\\" + suffix + "]");
      out.push_back(value_line);
      out.push_back("");
    }
  }
  std::string text;
  for (const std::string &line : out) text += line + line_end;
  return text;
}

std::string LanguageOf(const std::string &registry_text) {
  std::string line_end;
  const std::vector<Line> lines = SplitLines(registry_text, &line_end);
  const std::string company = Lower(FindValue(lines, "software\\industry camera", "company"));
  if (company.empty()) return {};
  return FindValue(lines, "software\\" + company + "\\settings", "language");
}

}  // namespace tbacq
