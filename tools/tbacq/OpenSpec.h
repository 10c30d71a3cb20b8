// What a camera is opened with: the host's open parameters and generic
// parameters, set from command-line options or from "open key=value" lines.
#pragma once

#include <string>
#include <vector>

#include "HalconStandin.h"

namespace tbacq {

struct OpenSpec {
  halcon::OpenOptions options;
  OpenSpec();  // device "default": the first camera found

  // Sets one open parameter by its key (device, color_space, bits_per_channel,
  // port, line_in, external_trigger, start_row, start_column, image_width,
  // image_height, camera_type, gain, generic; a few short aliases). Throws
  // ToolError (usage) for an unknown key or a malformed value.
  void Set(const std::string &key, const std::string &text);
  // Adds one generic parameter (a string), replacing the "none given" marker.
  void AddGeneric(const std::string &text);

  std::string Device() const;
};

// The keys Set accepts, for help texts.
std::vector<std::string> OpenKeys();

}  // namespace tbacq
