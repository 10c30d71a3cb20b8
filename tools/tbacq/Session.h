// One run of the tool against the interface module: finds the registry and the
// module, loads and registers the module, opens handles, shows the host trace
// of the module's checked calls (--verbose) and turns module texts into UTF-8.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HalconStandin.h"
#include "tbacq/CameraHandle.h"
#include "tbacq/OpenOptions.h"

namespace tbacq {

struct GlobalOptions {
  std::string module_path;  // "": the first of DefaultModuleCandidates() that exists
  std::string registry;     // "": TALBRIX_REGISTRY, else the simulator's file beside the tool
  std::string language;     // "": as the registry says
  bool verbose = false;
};

class Session {
 public:
  // Sets up the registry, loads and registers the module; throws ToolError.
  explicit Session(const GlobalOptions &options);
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  // Opens a camera; throws ToolError("open <device>", status).
  std::unique_ptr<CameraHandle> Open(const OpenOptions &options);
  // An information query of the module; returns its status.
  Herror Info(int32_t query, std::string *text, std::vector<halcon::Value> *values);

  // A text the module answered, as UTF-8 (its texts are in the code page of
  // the module's language; the catalogue's own few non-ASCII bytes are GBK).
  std::string Text(const std::string &module_text) const;
  std::string CatalogueText(const std::string &module_text) const;

  const std::string &registry_path() const { return registry_path_; }
  const std::string &module_path() const { return module_path_; }

 private:
  friend class CameraHandle;
  void SetUpRegistry(const GlobalOptions &options);
  // Every host call returns through here: with --verbose, the host trace
  // recorded since the last call is printed. Thread-safe: the viewer calls
  // the module from several threads.
  Herror Returned(Herror status);

  std::unique_ptr<halcon::Module> module_;
  std::string module_path_;
  std::string registry_path_;
  std::string temp_registry_;  // the --language copy, removed at the end
  int code_page_ = 0;          // of the module's texts; 0 for ASCII
  bool verbose_ = false;
  size_t trace_shown_ = 0;
  std::mutex trace_mutex_;
};

// Where the module is looked for without --module, in this order: beside the
// tool (the build tree), in the HALCON folder the tool is installed in
// (<folder>/simulator/<arch>/tbacq), in the folder HALCONROOT names.
std::vector<std::string> DefaultModuleCandidates();

// Non-ASCII bytes of `text` as UTF-8 from the code page, or as \xNN escapes
// when the system cannot convert them.
std::string ToUtf8(const std::string &text, int code_page);

}  // namespace tbacq
