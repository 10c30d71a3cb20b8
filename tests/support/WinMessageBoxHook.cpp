/*
 * Overwrites the start of MessageBoxA with a jump, so later calls in this process land in a
 * recorder that appends to a list under a lock. Taking the boxes empties that list, so each box is
 * handed out once. The hook must be installed before the code under test shows a box. Strings are
 * kept as raw bytes, and turning them into UTF-8 is a separate step that needs the code page.
 */
#include "WinMessageBoxHook.h"

#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <mutex>

namespace tbtest::win {

namespace {

std::mutex g_lock;
std::vector<MessageBoxCall> g_calls;

int WINAPI RecordMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::lock_guard<std::mutex> hold(g_lock);
  // A null text or caption is stored as an empty string, because std::string cannot be built from
  // null.
  g_calls.push_back(MessageBoxCall{reinterpret_cast<void *>(owner), text ? text : "", caption ? caption : "",
                                   static_cast<uint32_t>(type)});
  return IDOK;
}

bool Patch() {
  HMODULE user32 = LoadLibraryA("user32.dll");
  if (!user32) return false;
  auto *target = reinterpret_cast<unsigned char *>(GetProcAddress(user32, "MessageBoxA"));
  if (!target) return false;
  // mov rax, <recorder>; jmp rax
  unsigned char jump[12] = {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xE0};
  const auto address = reinterpret_cast<uintptr_t>(&RecordMessageBoxA);
  std::memcpy(jump + 2, &address, sizeof address);
  DWORD old_protection = 0;
  // Code pages are normally not writable, so the protection is lifted for the copy and then put
  // back.
  if (!VirtualProtect(target, sizeof jump, PAGE_EXECUTE_READWRITE, &old_protection)) return false;
  std::memcpy(target, jump, sizeof jump);
  VirtualProtect(target, sizeof jump, old_protection, &old_protection);
  FlushInstructionCache(GetCurrentProcess(), target, sizeof jump);
  return true;
}

}  // namespace

bool InstallMessageBoxHook() {
  // The static runs Patch once, even with several threads, and a failure is remembered rather than
  // retried.
  static const bool installed = Patch();
  return installed;
}

std::vector<MessageBoxCall> TakeMessageBoxes() {
  std::lock_guard<std::mutex> hold(g_lock);
  std::vector<MessageBoxCall> calls;
  calls.swap(g_calls);
  return calls;
}

std::string ToUtf8(const std::string &text, unsigned code_page) {
  if (text.empty()) return {};
  // The explicit size keeps a terminator out of the count, and an invalid byte makes the call
  // return 0.
  const int wide_length =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide_length <= 0) return {};
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(),
                      wide_length);
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_length, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

}  // namespace tbtest::win

#endif
