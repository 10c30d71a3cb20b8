// The host's one-byte switches, set by the stand-in's own API. They live in
// Switches.cpp, which lays them out as HALCON's readers must cope with.
#pragma once

namespace halcon::detail {

void SetTraceMemorySwitch(bool on);
void SetSpySwitchValue(bool on);

}  // namespace halcon::detail
