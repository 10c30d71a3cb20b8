// The interface's parameter catalogue: the three name lists handed to the host,
// and for every parameter its description, value list and range, all taken
// from the rows of params/ParamTable.h. All of it is constant data; the
// answers point at these texts (never copied, never to be freed by the host).
//
// The catalogue queries are the parameter name followed by "_range",
// "_values" or "_description". The suffix is recognised byte for byte; the
// whole query is then compared with each parameter's name and that suffix
// ignoring ASCII case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "halcon/HalconTypes.h"
#include "params/ParamTable.h"

namespace tb::params {

namespace catalogue_detail {
constexpr size_t CountListed(Listing::Kind kind) {
  size_t count = 0;
  for (const ParamName &param : kInterfaceParamNames) count += param.list.kind == kind;
  return count;
}
}  // namespace catalogue_detail

constexpr size_t kNumParams = std::size(kInterfaceParamNames);
constexpr size_t kNumWriteOnlyParams = catalogue_detail::CountListed(Listing::kWriteOnly);
constexpr size_t kNumReadOnlyParams = catalogue_detail::CountListed(Listing::kReadOnly);

// The name lists: every interface parameter in row order; the write-only ones
// in their list's own order; the read-only ones in row order.
extern const std::array<const char *, kNumParams> g_ParamsList;
extern const std::array<const char *, kNumWriteOnlyParams> g_WriteOnlyParamsList;
extern const std::array<const char *, kNumReadOnlyParams> g_ReadOnlyParamsList;

// The longest answer of any catalogue query.
constexpr int32_t kMaxCatalogueAnswer = 8;

// Answers a catalogue query: routes it by its suffix, tried as "_range",
// "_values", "_description", and writes the answer into `values` (at least
// kMaxCatalogueAnswer records). Returns kOk; or kErrUnknownParam with nothing
// written when the query carries none of the suffixes or no parameter has
// that answer. A range sets the count to 4 and a value list to the list's
// length; a description leaves the count as preset (1).
Herror AnswerCatalogueQuery(const char *query, Hcpar *values, int32_t *num_values);

}  // namespace tb::params
