// "view": serves the page and the JSON API for one camera at a time until
// Ctrl+C or SIGTERM, then closes the camera and checks that the module left no
// host allocation.
#pragma once

#include <optional>
#include <string>

#include "tbacq/OpenOptions.h"
#include "tbacq/Session.h"

namespace tbacq {

struct ViewOptions {
  std::string listen = "127.0.0.1:8080";
  std::string token;                // "": a random one
  std::optional<OpenOptions> open;  // a camera to open at the start
  int threads = 16;                 // serving threads (a waiting client holds one)
};

// Returns the exit code; throws ToolError for what fails before serving.
int RunView(const GlobalOptions &global, const ViewOptions &options);

}  // namespace tbacq
