// The module's application object: its start hook loads the SDK and marks the
// module ready; its stop hook releases the SDK.
#pragma once

#include "platform/ModuleApp.h"

class CSorvikApp : public tb::platform::CWinApp {
 public:
  CSorvikApp();
  ~CSorvikApp() override;
  bool InitInstance() override;
  int ExitInstance() override;
};
