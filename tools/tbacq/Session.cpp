#include "tbacq/Session.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "AsciiCase.h"
#include "Languages.h"
#include "RegistryNames.h"
#include "halcon/HostErrors.h"
#include "tbacq/Platform.h"
#include "tbacq/RegistryText.h"
#include "tbacq/ToolError.h"

namespace fs = std::filesystem;

namespace tbacq {
namespace {

bool EndsWith(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

constexpr const char *kHalconRootVariable = "HALCONROOT";
constexpr const char *kSimulatorRegistry = "talbrix-sim.reg";

bool ReadFile(const std::string &path, std::string *text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream content;
  content << in.rdbuf();
  *text = content.str();
  return true;
}

// The code page of the module's texts in the language a "Language" text
// selects; 0 for English, whose texts are ASCII.
int CodePageOfLanguage(const std::string &language) {
  const tb::platform::Language &selected = tb::platform::LanguageOfRegistryText(language.c_str());
  return selected.iconv_name != nullptr ? selected.code_page : 0;
}

// Each byte from 0x80 up becomes four characters, so the byte 0xE9 is written as \xE9. The loop
// variable is unsigned because a signed char would be negative there and pass the ASCII test.
std::string Escaped(const std::string &text) {
  std::string out;
  char hex[8];
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> DefaultModuleCandidates() {
  std::vector<std::string> candidates;
  const fs::path module_in_halcon = fs::path(platform::kHalconModuleDir) / platform::kModuleFileName;
  const std::string dir = platform::ExecutableDir();
  if (!dir.empty()) {
    const fs::path tool_dir = fs::path(dir).lexically_normal();
    candidates.push_back((tool_dir / platform::kModuleFileName).string());
    // An installed tool lies in <HALCON folder>/simulator/<arch>: the module of
    // that installation lies in the same HALCON folder.
    const fs::path installed_dir = fs::path(platform::kInstalledToolDir);
    const std::vector<fs::path> parts(installed_dir.begin(), installed_dir.end());
    fs::path root = tool_dir;
    bool installed = true;
    for (auto part = parts.rbegin(); part != parts.rend() && installed; ++part) {
      installed = tb::text::EqualsNoCase(root.filename().string(), part->string());
      root = root.parent_path();
    }
    if (installed) candidates.push_back((root / module_in_halcon).string());
  }
  const std::string halcon_root = platform::GetEnvironment(kHalconRootVariable);
  if (!halcon_root.empty()) candidates.push_back((fs::path(halcon_root) / module_in_halcon).string());
  return candidates;
}

std::string ToUtf8(const std::string &text, int code_page) {
  bool ascii = true;
  for (unsigned char c : text) ascii = ascii && c < 0x80;
  if (ascii) return text;
  std::string utf8;
  if (code_page && platform::CodePageToUtf8(text, code_page, &utf8)) return utf8;
  return Escaped(text);
}

Session::Session(const GlobalOptions &options) : verbose_(options.verbose) {
  SetUpRegistry(options);

  module_path_ = options.module_path;
  if (module_path_.empty()) {
    const std::vector<std::string> candidates = DefaultModuleCandidates();
    for (const std::string &candidate : candidates) {
      std::error_code ignored;
      if (fs::is_regular_file(candidate, ignored)) {
        module_path_ = candidate;
        break;
      }
    }
    if (module_path_.empty()) {
      std::string tried;
      for (const std::string &candidate : candidates) tried += (tried.empty() ? "" : ", ") + candidate;
      throw ToolError("load module", "no module file found (looked for " + tried +
                                         "); give one with --module, or set HALCONROOT to HALCON's folder");
    }
  }
  if (!fs::exists(module_path_))
    throw ToolError("load module", "no module file " + module_path_ + " (give one with --module)");
  std::error_code ignored;
  const fs::path absolute = fs::absolute(module_path_, ignored);
  if (!absolute.empty()) module_path_ = absolute.lexically_normal().string();
  // The HALCON XL module (hAcqTalbrixxl) links the XL host library; the tool
  // drives modules through its own host, so say when the two do not match.
  const bool xl_module = EndsWith(fs::path(module_path_).stem().string(), "xl");
  const bool xl_host = EndsWith(fs::path(platform::HostLibraryPath()).stem().string(), "xl");
  if (xl_module != xl_host)
    std::cerr << "tbacq: warning: " << fs::path(module_path_).filename().string() << " is the module for HALCON"
              << (xl_module ? " XL" : "") << ", but this tool runs on the host library of HALCON"
              << (xl_host ? " XL" : "") << "\n";

  halcon::ResetHostState();
  halcon::SetSpySwitch(verbose_);
  std::string error;
  module_ = halcon::Module::Load(module_path_, &error);
  if (!module_) {
    std::string detail = error.empty() ? "it does not load" : error;
    // On Windows a module whose start fails (no camera SDK found through the
    // registry) refuses to load at all.
    if (!platform::kRegistryIsFile)
      detail += "; check Company under HKLM\\Software\\Industry Camera and SdkPath under the maker's Settings_X64 key";
    throw ToolError("load module " + module_path_, detail);
  }
  const Herror status = Returned(module_->Init());
  if (status != tb::kOk) {
    std::string hint = "the camera SDK did not load or is not ready";
    if (!registry_path_.empty()) hint += "; check Company and SdkPath in " + registry_path_;
    throw ToolError("register interface", status, hint);
  }
}

// The module goes before the registry copy it was pointed at. The removal uses an error code
// because an exception leaving a destructor would end the program.
Session::~Session() {
  module_.reset();
  if (!temp_registry_.empty()) {
    std::error_code ignored;
    fs::remove(temp_registry_, ignored);
  }
}

void Session::SetUpRegistry(const GlobalOptions &options) {
  if (!platform::kRegistryIsFile) {
    if (!options.registry.empty() || !options.language.empty())
      throw ToolError("registry",
                      "--registry and --language need a registry file; on Windows import the file with "
                      "'reg import' instead",
                      kExitUsage);
    // The module reads the machine's registry: its texts are in the code page
    // of the language set there.
    code_page_ = CodePageOfLanguage(platform::MachineRegistryLanguage());
    return;
  }
  registry_path_ = options.registry;
  if (registry_path_.empty()) registry_path_ = platform::GetEnvironment(tb::platform::kRegistryFileVariable);
  if (registry_path_.empty()) {
    const std::string dir = platform::ExecutableDir();
    const fs::path beside = fs::path(dir) / kSimulatorRegistry;
    if (!dir.empty() && fs::exists(beside)) registry_path_ = beside.string();
  }
  std::string text;
  if (!registry_path_.empty() && !ReadFile(registry_path_, &text))
    throw ToolError("registry", "cannot read registry file " + registry_path_);

  std::string language = LanguageOf(text);
  if (!options.language.empty()) {
    language = CanonicalLanguage(options.language);
    if (language.empty())
      throw ToolError("language", "unknown language '" + options.language + "' (english, chinese, tradchinese)",
                      kExitUsage);
    const fs::path copy =
        fs::temp_directory_path() / ("tbacq-registry-" + std::to_string(platform::ProcessId()) + ".reg");
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out << WithLanguage(text, language);
    out.close();
    if (!out) throw ToolError("language", "cannot write the registry copy " + copy.string());
    temp_registry_ = copy.string();
    registry_path_ = temp_registry_;
  }
  code_page_ = CodePageOfLanguage(language);
  if (!registry_path_.empty()) platform::SetEnvironment(tb::platform::kRegistryFileVariable, registry_path_);
}

std::unique_ptr<CameraHandle> Session::Open(const OpenOptions &options) {
  Herror status = 0;
  std::unique_ptr<halcon::Handle> handle = module_->Open(options.params, &status);
  Returned(status);
  if (!handle) {
    const std::string step = "open " + options.Device();
    if (status == halcon::kOpenRequestRefused) throw ToolError(step, "the interface has no free handle");
    if (status == tb::kErrNoDevice && options.Device() != "default")
      throw ToolError(step, status, "'tbacq list' shows the cameras that are connected");
    throw ToolError(step, status);
  }
  return std::make_unique<CameraHandle>(*this, std::move(handle));
}

Herror Session::Info(int32_t query, std::string *text, std::vector<halcon::Value> *values) {
  return Returned(module_->Info(query, text, values));
}

Herror Session::Returned(Herror status) {
  if (!verbose_) return status;
  const std::lock_guard<std::mutex> lock(trace_mutex_);
  const std::vector<halcon::SpyRecord> log = halcon::SpyLog();
  if (log.size() < trace_shown_) trace_shown_ = 0;
  for (size_t i = trace_shown_; i < log.size(); ++i)
    std::fprintf(stderr, "trace: %s  [%s:%lld]\n", log[i].text.c_str(), log[i].file.c_str(),
                 static_cast<long long>(log[i].line));
  trace_shown_ = log.size();
  std::fflush(stderr);
  return status;
}

std::string Session::Text(const std::string &module_text) const {
  return ToUtf8(module_text, code_page_);
}

std::string Session::CatalogueText(const std::string &module_text) const {
  return ToUtf8(module_text, tb::platform::kCodePageSimplifiedChinese);
}

}  // namespace tbacq
