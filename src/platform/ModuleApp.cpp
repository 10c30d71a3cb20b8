// The small application framework shared by both platforms: one application
// object per module, its start and stop hooks run at attach and detach.
#include "platform/ModuleApp.h"

#include "platform/ModuleLifetime.h"

namespace tb::platform {
namespace {

CWinApp *g_CurrentApp = nullptr;

}  // namespace

CWinApp::CWinApp() {
  g_CurrentApp = this;
}

CWinApp::~CWinApp() {
  if (g_CurrentApp == this) g_CurrentApp = nullptr;
}

bool CWinApp::InitInstance() {
  return true;
}

int CWinApp::ExitInstance() {
  return 0;
}

CWinApp *CWinApp::Current() {
  return g_CurrentApp;
}

bool RunModuleAttach() {
  CWinApp *app = CWinApp::Current();
  if (!app) return false;
  try {
    return app->InitInstance();
  } catch (...) {
    return false;
  }
}

void RunModuleDetach() {
  CWinApp *app = CWinApp::Current();
  if (!app) return;
  try {
    app->ExitInstance();
  } catch (...) {
  }
}

#if defined(_WIN32)
ModuleLifetime::ModuleLifetime() = default;
ModuleLifetime::~ModuleLifetime() = default;
#else
// A failed start cannot refuse the load here: the module stays loaded and not ready.
ModuleLifetime::ModuleLifetime() {
  RunModuleAttach();
}
ModuleLifetime::~ModuleLifetime() {
  RunModuleDetach();
}
#endif

}  // namespace tb::platform
