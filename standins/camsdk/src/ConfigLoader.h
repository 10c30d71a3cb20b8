// Reads the camera set from a JSON configuration (format in docs/simulator.md).
#pragma once

#include <string>
#include <vector>

#include "CameraDescription.h"

namespace tbsim {

struct SimConfig {
  std::vector<CameraDescription> cameras;
  bool enumerate_fails = false;
};

// Parses JSON text. On a malformed text returns false with one message that
// names the line and the field, and leaves `config` empty.
bool ParseConfigText(const std::string &text, SimConfig *config, std::string *error);
bool ParseConfigFile(const std::string &path, SimConfig *config, std::string *error);

}  // namespace tbsim
