// What the grab benchmarks share before they measure: the simulated cameras
// they grab from, the call log off, and the built module loaded and registered
// through the stand-in host, as HALCON would load it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "HalconStandin.h"
#include "TbSimControl.h"

namespace tbbench {

// Null, with the reason on standard error under `program`'s name, when the
// simulator refuses the configuration or the module does not load or register.
inline std::unique_ptr<halcon::Module> LoadModule(const char *program, const std::string &camera_config) {
  setenv("TALBRIX_REGISTRY", TB_REGISTRY_PATH, 1);
  if (TbSimLoadConfigText(camera_config.c_str()) != 0) {
    std::fprintf(stderr, "%s: simulator configuration refused: %s\n", program, TbSimLastError());
    return nullptr;
  }
  TbSimSetCallLogEnabled(0);
  std::string error;
  std::unique_ptr<halcon::Module> module = halcon::Module::Load(TB_MODULE_PATH, &error);
  if (!module) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return nullptr;
  }
  if (module->Init() != H_MSG_TRUE) {
    std::fprintf(stderr, "%s: FGInit refused (is the SDK found through %s?)\n", program, TB_REGISTRY_PATH);
    return nullptr;
  }
  return module;
}

}  // namespace tbbench
