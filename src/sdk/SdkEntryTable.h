// The one table of SDK entry points. Every operation is always callable: until
// the SDK is bound, and for every name the SDK does not export, the entry points
// at a stand-in that refuses with kTbErrNotBound, so each caller behaves as when
// the SDK refuses.
#pragma once

#include <cstddef>

#include "tbcamsdk/TbSdkOperations.h"

namespace tb::sdk {

constexpr TbStatus kTbErrNotBound = -99;

struct SdkEntryTable {
#define TB_SDK_TABLE_MEMBER(name, params, args) TbFn_##name name;
  TB_SDK_OPERATIONS(TB_SDK_TABLE_MEMBER)
#undef TB_SDK_TABLE_MEMBER
};

// Bound entry points: module-wide state owned by the module's start and stop
// (state/ModuleState.h), which bind and unbind them. Defined with its constant
// initialiser, the table of refusing stand-ins, in SdkEntryTable.cpp.
extern SdkEntryTable g_Sdk;

// Binds every operation by name through lookup(library, name); a null answer
// leaves that operation on its refusing stand-in. Returns the number bound.
using SymbolLookup = void *(*)(void *library, const char *name);
size_t BindSdkEntries(void *library, SymbolLookup lookup);

// Puts every entry back on its refusing stand-in.
void UnbindSdkEntries();

}  // namespace tb::sdk
