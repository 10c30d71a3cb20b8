// HTraceMemory and IOGetSpyProcCallSwitch, laid out so that a module reading
// them wider than HALCON declares them gets a wrong answer.
//
// HTraceMemory is a one-byte bool: the byte behind it and the six after that
// carry non-zero guard bytes, so reading the switch as a 32-bit integer sees
// "on" whatever the switch says. The variable is defined here as 8 bytes (the
// switch in the lowest, little-endian) so that a copy the dynamic linker makes
// of it keeps the guard bytes too.
//
// IOGetSpyProcCallSwitch returns a bool, of which only the low byte of the
// result register is defined: the stand-in sets non-zero bits above it, so a
// caller that tests the whole register always sees the spy on.
//
// This file deliberately does not include the services header: the symbols
// are defined with the wider types that carry the guard bits.
#include "Switches.h"

#include <atomic>
#include <cstdint>

#if defined(_WIN32)
#define HALCON_SWITCH_API __declspec(dllexport)
#else
#define HALCON_SWITCH_API __attribute__((visibility("default")))
#endif

namespace {

constexpr uint64_t kTraceGuardBytes = 0xA5A5A5A5A5A5A500ull;
constexpr uint64_t kSwitchByte = 0xFFull;
constexpr uint32_t kSpyGuardBits = 0x5A5A5A00u;

std::atomic<bool> g_spy{false};

}  // namespace

extern "C" {

HALCON_SWITCH_API uint64_t HTraceMemory = kTraceGuardBytes;

HALCON_SWITCH_API uint32_t IOGetSpyProcCallSwitch(void) {
  return kSpyGuardBits | (g_spy.load() ? 1u : 0u);
}

}  // extern "C"

namespace halcon::detail {

void SetTraceMemorySwitch(bool on) {
  HTraceMemory = (HTraceMemory & ~kSwitchByte) | (on ? 1u : 0u);
}

void SetSpySwitchValue(bool on) {
  g_spy.store(on);
}

}  // namespace halcon::detail
