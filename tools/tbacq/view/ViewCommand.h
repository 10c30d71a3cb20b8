// "view": serves the page and the JSON API for the cameras opened in it until
// Ctrl+C or SIGTERM, then closes them and checks that the module left no host
// allocation.
#pragma once

#include <optional>
#include <string>

#include "tbacq/OpenOptions.h"
#include "tbacq/Session.h"

namespace tbacq {

struct ViewOptions {
  std::string listen = "127.0.0.1:8080";
  std::optional<std::string> token;  // none: a random one
  std::optional<OpenOptions> open;   // a camera to open at the start
  std::string recordings;            // where the page's recordings go; "": kDefaultRecordingsFolder
  int threads = 4;                   // serving threads; none of them waits for a camera
};

// Returns the exit code; throws ToolError for what fails before serving. When
// the camera's grab in progress does not end within the shutdown's time, the
// process ends there, with kExitFailure, without closing the camera.
int RunView(const GlobalOptions &global, const ViewOptions &options);

}  // namespace tbacq
