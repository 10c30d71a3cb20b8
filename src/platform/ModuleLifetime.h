// Runs the application's start hook when the module is loaded and its stop
// hook when it is unloaded, on platforms where nothing like DllMain does it.
// One object is defined right after the application object, in the same
// translation unit, so it is constructed after the application object and
// destroyed before it. On Windows DllMain runs the hooks and this does nothing.
#pragma once

namespace tb::platform {

class ModuleLifetime {
 public:
  ModuleLifetime();
  ~ModuleLifetime();
  ModuleLifetime(const ModuleLifetime &) = delete;
  ModuleLifetime &operator=(const ModuleLifetime &) = delete;
};

}  // namespace tb::platform
