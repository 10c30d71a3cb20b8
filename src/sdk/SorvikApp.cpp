// The module's one application object. Loading the module starts it: the SDK
// is found, loaded and initialised, and the module becomes ready. Unloading
// stops it and releases the SDK.
#include "sdk/SorvikApp.h"

#include "platform/DynamicLibrary.h"
#include "platform/ModuleLifetime.h"
#include "sdk/SdkEntryTable.h"
#include "sdk/SdkLoader.h"

namespace {

constexpr size_t kModulePathSize = 260;

}  // namespace

// The framework's object is made with no application name.
CSorvikApp::CSorvikApp() : tb::platform::CWinApp() {
  gbSdkReady = 0;
}

CSorvikApp::~CSorvikApp() = default;

bool CSorvikApp::InitInstance() {
  if (!gbSdkReady) {
    if (LoadCameraSdk() != kSdkLoadOk) return false;
    giLanguage = ReadLanguageIndex();
    tb::sdk::g_Sdk.CameraSdkInit(giLanguage);  // its result is not examined
    gbSdkReady = 1;
    // A second reference to the module's own file that is never released:
    // the host unloading the interface must not unload the module itself
    // while the process lives.
    char path[kModulePathSize] = {};
    if (tb::platform::GetOwnModulePath(path, sizeof path)) tb::platform::PinOwnModule(path);
  }
  return CWinApp::InitInstance();
}

int CSorvikApp::ExitInstance() {
  if (gbSdkReady) {
    gbSdkReady = 0;
    FreeCameraSdk();
  }
  return CWinApp::ExitInstance();
}

CSorvikApp theApp;
// Defined after theApp: started once theApp exists, stopped before it goes.
static tb::platform::ModuleLifetime g_ModuleLifetime;
