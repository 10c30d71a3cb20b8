#include "ProcessExit.h"

#if defined(_WIN32)
#include <windows.h>

#include <atomic>

namespace tbsim {
namespace {
std::atomic<bool> g_process_ending{false};
}  // namespace

bool ProcessIsEnding() {
  return g_process_ending.load();
}

}  // namespace tbsim

// Runs before the C runtime destroys the library's static objects. A detach
// with a non-null reserved argument is the process ending (not FreeLibrary).
extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved != nullptr) tbsim::g_process_ending.store(true);
  return TRUE;
}

#else

namespace tbsim {

bool ProcessIsEnding() {
  return false;
}

}  // namespace tbsim

#endif
