// A minimal application framework: one application object per module whose
// start hook runs when the process attaches the module and whose stop hook
// runs when it detaches it (Windows: DllMain; elsewhere: library load and
// unload). A start hook that fails makes the Windows load fail; elsewhere the
// module stays loaded but not ready.
#pragma once

namespace tb::platform {

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp &) = delete;
  CWinApp &operator=(const CWinApp &) = delete;

  // The framework's own start and stop; overrides call them last.
  virtual bool InitInstance();
  virtual int ExitInstance();

  // The module's one application object (null before it is constructed).
  static CWinApp *Current();
};

// Runs the current application's start hook; called by the platform at attach.
bool RunModuleAttach();
// Runs the stop hook; called at detach.
void RunModuleDetach();

}  // namespace tb::platform
