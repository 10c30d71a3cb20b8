#include "sdk/SdkEntryTable.h"

namespace tb::sdk {
namespace {

template <typename... Args>
void IgnoreArguments(const Args &...) {}

// One refusing stand-in per operation.
#define TB_SDK_REFUSER(name, params, args) \
  TbStatus Refuse_##name params {          \
    IgnoreArguments args;                  \
    return kTbErrNotBound;                 \
  }
TB_SDK_OPERATIONS(TB_SDK_REFUSER)
#undef TB_SDK_REFUSER

// constexpr so that g_Sdk is initialised statically: the module's start hook
// runs during dynamic initialisation and binds the table, which a later
// dynamic initialiser of g_Sdk would overwrite again.
constexpr SdkEntryTable RefusingTable() {
  SdkEntryTable table{};
#define TB_SDK_REFUSE_ENTRY(name, params, args) table.name = &Refuse_##name;
  TB_SDK_OPERATIONS(TB_SDK_REFUSE_ENTRY)
#undef TB_SDK_REFUSE_ENTRY
  return table;
}

}  // namespace

SdkEntryTable g_Sdk = RefusingTable();

size_t BindSdkEntries(void *library, SymbolLookup lookup) {
  g_Sdk = RefusingTable();
  size_t bound = 0;
#define TB_SDK_BIND(name, params, args)                  \
  if (void *address = lookup(library, #name)) {          \
    g_Sdk.name = reinterpret_cast<TbFn_##name>(address); \
    ++bound;                                             \
  }
  TB_SDK_OPERATIONS(TB_SDK_BIND)
#undef TB_SDK_BIND
  return bound;
}

void UnbindSdkEntries() {
  g_Sdk = RefusingTable();
}

}  // namespace tb::sdk
