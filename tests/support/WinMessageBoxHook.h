// Windows only: records the module's message boxes instead of showing them.
// MessageBoxA of user32 is patched in this process to jump to a recorder that
// answers OK at once, so a test never waits for a user, on Windows as under
// Wine, and can check the owner window, text, caption and buttons.
#pragma once

#if defined(_WIN32)

#include <cstdint>
#include <string>
#include <vector>

namespace tbtest::win {

struct MessageBoxCall {
  void *owner;
  std::string text;     // the bytes as passed (the text's code page)
  std::string caption;  // likewise
  uint32_t type;        // MB_OK = 0
};

// Patches MessageBoxA once per process; false when it cannot.
bool InstallMessageBoxHook();
// The boxes shown since the last call, oldest first.
std::vector<MessageBoxCall> TakeMessageBoxes();

// Text of one code page as UTF-8 ("" when it does not convert).
std::string ToUtf8(const std::string &text, unsigned code_page);

}  // namespace tbtest::win

#endif
