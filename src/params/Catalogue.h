// The interface's parameter catalogue: the three name lists handed to the host,
// and for every parameter its description, value list and range.
// All of it is constant data; the answers point at these texts (never copied,
// never to be freed by the host).
//
// The catalogue queries are the parameter name followed by "_range",
// "_values" or "_description". The suffix is recognised byte for byte; the
// whole query is then compared with each table key ignoring ASCII case.
#pragma once

#include <cstddef>
#include <cstdint>

#include "halcon/HalconTypes.h"

namespace tb::params {

// The name list a parameter is offered in.
enum class ParamList : uint8_t {
  kGeneral,      // only g_ParamsList
  kWriteOnly,    // g_ParamsList and g_WriteOnlyParamsList
  kReadOnly,     // g_ParamsList and g_ReadOnlyParamsList
  kHostGeneric,  // one of the host's own generic parameters; in no list
};

// Allowed values of a parameter, answered by its "_values" query.
struct ValueList {
  int32_t count;             // 0: no value query
  const char *const *texts;  // a list of strings, or
  const int64_t *numbers;    // a list of integers
};

// Numeric range, answered by the "_range" query as minimum, maximum, step, default.
struct Range {
  enum Kind : uint8_t { kNone, kInteger, kReal } kind;
  double minimum, maximum, step, fallback;  // integer ranges hold whole numbers
};

struct CatalogueEntry {
  const char *name;
  ParamList list;
  const char *description;  // null: no "_description" query
  ValueList values;
  Range range;
};

// The catalogue, in look-up order of the description and range queries:
// "bits_per_channel" first, then the parameters in the order of g_ParamsList.
constexpr size_t kNumParams = 54;
constexpr size_t kCatalogueSize = kNumParams + 1;
extern const CatalogueEntry kCatalogue[kCatalogueSize];
constexpr size_t kNumWriteOnlyParams = 4;
constexpr size_t kNumReadOnlyParams = 2;
extern const char *const g_ParamsList[kNumParams];
extern const char *const g_WriteOnlyParamsList[kNumWriteOnlyParams];
extern const char *const g_ReadOnlyParamsList[kNumReadOnlyParams];

// Shared with the set and get entries. Rotation: index = the camera's rotation
// code 0..3. 3D noise reduction: index = frame count - 1, entry 0 meaning off.
constexpr size_t kNumRotations = 4;
constexpr size_t kNumNoise3DSteps = 8;
extern const char *const kRotationList[kNumRotations];
extern const char *const kNoise3DList[kNumNoise3DSteps];

// The longest answer of any catalogue query.
constexpr int32_t kMaxCatalogueAnswer = 8;

constexpr const char *kRangeSuffix = "_range";
constexpr const char *kValuesSuffix = "_values";
constexpr const char *kDescriptionSuffix = "_description";

// The three look-ups. Each takes the full query, suffix included, writes its
// answer into `values` (at least kMaxCatalogueAnswer records) and returns 2,
// or kErrUnknownParam with nothing written when the query is not in its table.
// The range look-up sets the count to 4 and the value-list look-up to the
// list's length; the description look-up leaves the count as preset (1).
Herror LookUpRange(const char *query, Hcpar *values, int32_t *num_values);
Herror LookUpValues(const char *query, Hcpar *values, int32_t *num_values);
Herror LookUpDescription(const char *query, Hcpar *values, int32_t *num_values);

// Routes a query by its suffix, tried as "_range", "_values", "_description";
// kErrUnknownParam when it carries none of them or its look-up refuses it.
Herror AnswerCatalogueQuery(const char *query, Hcpar *values, int32_t *num_values);

}  // namespace tb::params
