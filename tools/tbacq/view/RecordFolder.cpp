#include "tbacq/view/RecordFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <vector>

#include "AsciiCase.h"
#include "tbacq/view/ApiRequest.h"

namespace fs = std::filesystem;

namespace tbacq {
namespace {

constexpr size_t kMostNameBytes = 200;
constexpr size_t kMostParts = 8;
constexpr size_t kMostPartBytes = 64;

// Names Windows gives to devices in every folder, with any extension.
constexpr const char *kDeviceNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
constexpr const char *kNumberedDevices[] = {"COM", "LPT"};

ApiError Refused(const std::string &name, const std::string &why) {
  return {boost::beast::http::status::bad_request, "record folder '" + name + "': " + why, std::nullopt};
}

bool Allowed(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ' ';
}

bool IsDeviceName(const std::string &part) {
  std::string_view base = std::string_view(part).substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const char *device : kDeviceNames)
    if (tb::text::EqualsNoCase(base, device)) return true;
  for (const char *device : kNumberedDevices)
    if (base.size() == 4 && tb::text::EqualsNoCase(base.substr(0, 3), device) &&
        std::isdigit(static_cast<unsigned char>(base[3])))
      return true;
  return false;
}

std::vector<std::string> Parts(const std::string &name) {
  if (name.empty()) throw Refused(name, "the name is empty");
  if (name.size() > kMostNameBytes)
    throw Refused(name.substr(0, 40) + "...", "a name is at most " + std::to_string(kMostNameBytes) + " bytes");
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    const size_t slash = name.find('/', at);
    parts.push_back(name.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  if (parts.size() > kMostParts)
    throw Refused(name, "at most " + std::to_string(kMostParts) + " folders, one inside the other");
  for (const std::string &part : parts) {
    if (part.empty())
      throw Refused(name,
                    "a name starts with a folder name, not with '/', and has no empty part ('//', a '/' at "
                    "the end)");
    if (part.size() > kMostPartBytes)
      throw Refused(name, "a folder name is at most " + std::to_string(kMostPartBytes) + " bytes");
    if (!std::all_of(part.begin(), part.end(), Allowed))
      throw Refused(name,
                    "a folder name holds only letters, digits, '_', '-', '.' and blanks (no '\\', ':' or "
                    "control character)");
    const char first = part.front(), last = part.back();
    if (!(std::isalnum(static_cast<unsigned char>(first)) || first == '_'))
      throw Refused(name,
                    "a folder name starts with a letter, a digit or '_' (so '.', '..' and hidden names are "
                    "not taken)");
    if (last == '.' || last == ' ') throw Refused(name, "a folder name ends with neither '.' nor a blank");
    if (IsDeviceName(part)) throw Refused(name, "'" + part + "' names a device on Windows");
  }
  return parts;
}

// Whether `inner` lies in `outer` or is it (both canonical).
bool Inside(const fs::path &inner, const fs::path &outer) {
  auto in = inner.begin();
  for (auto out = outer.begin(); out != outer.end(); ++out, ++in) {
    if (out->empty() && std::next(out) == outer.end()) break;  // a trailing separator
    if (in == inner.end() || *in != *out) return false;
  }
  return true;
}

}  // namespace

RecordFolder ResolveRecordFolder(const std::string &root, const std::string &name) {
  const std::vector<std::string> parts = Parts(name);
  fs::path path = fs::path(root);
  std::error_code error;
  for (const std::string &part : parts) {
    path /= part;
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status)) {
      error.clear();
      continue;
    }
    if (fs::is_symlink(status)) throw Refused(name, path.string() + " is a link; a recording goes into a folder");
    if (!fs::is_directory(status)) throw Refused(name, path.string() + " exists and is not a folder");
  }
  // What the system makes of the path (a junction, a link above the root):
  // it must stay inside the recordings folder.
  const fs::path real_root = fs::weakly_canonical(root, error);
  const fs::path real_path = error ? fs::path() : fs::weakly_canonical(path, error);
  if (error || !Inside(real_path, real_root))
    throw Refused(name, "the folder would not lie inside the recordings folder " + root);
  return {name, path.string()};
}

}  // namespace tbacq
