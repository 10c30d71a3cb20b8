// The Windows entry of the module: the application object's start hook runs
// when a process attaches the DLL and its stop hook when the process detaches
// it. A start that fails makes the loading itself fail (LoadLibrary returns
// null), so a module that could not find its SDK never reaches the host.
//
// The C runtime has constructed the module's static objects, the application
// object among them, before this entry sees the attach, and destroys them
// only after it has seen the detach.
#include <windows.h>

#include "platform/ModuleApp.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      try {
        return tb::platform::RunModuleAttach() ? TRUE : FALSE;
      } catch (...) {
        return FALSE;
      }
    case DLL_PROCESS_DETACH:
      try {
        tb::platform::RunModuleDetach();
      } catch (...) {
      }
      return TRUE;
    default:
      return TRUE;
  }
}
