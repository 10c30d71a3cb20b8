#include "params/Catalogue.h"

#include "halcon/HostErrors.h"
#include "params/Answer.h"
#include "params/Choices.h"
#include "params/ColorSpaces.h"
#include "params/Defaults.h"
#include "params/TextCompare.h"

namespace tb::params {
namespace {

constexpr const char *kRangeSuffix = "_range";
constexpr const char *kValuesSuffix = "_values";
constexpr const char *kDescriptionSuffix = "_description";

// Allowed values of a parameter, answered by its "_values" query.
struct ValueList {
  enum Kind : uint8_t { kNone, kTexts, kNumbers } kind;
  int32_t count;             // 0: no value query
  const char *const *texts;  // kTexts: a list of strings
  const int64_t *numbers;    // kNumbers: a list of integers
};

// Numeric range, answered by the "_range" query as minimum, maximum, step, default.
struct Range {
  enum Kind : uint8_t { kNone, kInteger, kReal } kind;
  double minimum, maximum, step, fallback;  // integer ranges hold whole numbers
};

struct CatalogueRow {
  const char *name;
  ParamType type;
  const char *description;  // null: no "_description" query
  ValueList values;
  Range range;
};

template <size_t N>
constexpr ValueList Texts(const char *const (&texts)[N]) {
  return ValueList{ValueList::kTexts, static_cast<int32_t>(N), texts, nullptr};
}
template <size_t N>
constexpr ValueList Numbers(const int64_t (&numbers)[N]) {
  return ValueList{ValueList::kNumbers, static_cast<int32_t>(N), nullptr, numbers};
}
constexpr ValueList kNoValues{ValueList::kNone, 0, nullptr, nullptr};

// Integer limits are stored as doubles so that both kinds of range share one record. Whole numbers
// up to 2^53 survive this exactly, and the largest limit in the table is 10000000, so
// PutRangeValue gets the same integers back.
constexpr Range IntRange(int64_t minimum, int64_t maximum, int64_t step, int64_t fallback) {
  return Range{Range::kInteger, static_cast<double>(minimum), static_cast<double>(maximum), static_cast<double>(step),
               static_cast<double>(fallback)};
}
// The kind makes all four answers go out as reals, even whole ones: the minimum 1.0 of "gain" is
// answered as a DOUBLE_PAR.
constexpr Range RealRange(double minimum, double maximum, double step, double fallback) {
  return Range{Range::kReal, minimum, maximum, step, fallback};
}
// The kind kNone, not the zeros, says there is no range. LookUpRange skips these rows, so the
// zeros are never answered.
constexpr Range kNoRange{Range::kNone, 0.0, 0.0, 0.0, 0.0};

// A write-only parameter's one value: the value written to trigger it.
constexpr int64_t kTriggerValue[] = {1};

namespace D = defaults;

#define TB_CATALOGUE_ROW(name, type, list, description, values, range, set, get) \
  CatalogueRow{name, type, description, values, range},
constexpr CatalogueRow kCatalogue[] = {TB_INTERFACE_PARAMS(TB_CATALOGUE_ROW) TB_HOST_PARAMS(TB_CATALOGUE_ROW)};
#undef TB_CATALOGUE_ROW

// A row's answers are of its parameter's type, and no value list is longer
// than an answer may be.
constexpr bool AnswersFitTheirTypes() {
  for (const CatalogueRow &row : kCatalogue) {
    if (row.values.count > kMaxCatalogueAnswer) return false;
    if (row.values.kind == ValueList::kTexts && row.type != kText) return false;
    if (row.values.kind == ValueList::kNumbers && row.type != kInteger) return false;
    if (row.range.kind == Range::kInteger && row.type != kInteger) return false;
    if (row.range.kind == Range::kReal && row.type != kReal) return false;
  }
  return true;
}
static_assert(AnswersFitTheirTypes(), "a catalogue answer is not of its parameter's type");

// --- the name lists, derived from the rows

constexpr std::array<const char *, kNumParams> ListedNames() {
  std::array<const char *, kNumParams> names{};
  for (size_t i = 0; i < kNumParams; ++i) names[i] = kInterfaceParamNames[i].name;
  return names;
}

constexpr std::array<const char *, kNumWriteOnlyParams> WriteOnlyNames() {
  std::array<const char *, kNumWriteOnlyParams> names{};
  for (const ParamName &param : kInterfaceParamNames)
    if (param.list.kind == Listing::kWriteOnly)
      names[static_cast<size_t>(param.list.write_only_position - 1)] = param.name;
  return names;
}

constexpr std::array<const char *, kNumReadOnlyParams> ReadOnlyNames() {
  std::array<const char *, kNumReadOnlyParams> names{};
  size_t next = 0;
  for (const ParamName &param : kInterfaceParamNames)
    if (param.list.kind == Listing::kReadOnly) names[next++] = param.name;
  return names;
}

// Every place 1..kNumWriteOnlyParams is given to exactly one write-only row.
constexpr bool WriteOnlyPlacesAreAPermutation() {
  for (size_t place = 1; place <= kNumWriteOnlyParams; ++place) {
    size_t holders = 0;
    for (const ParamName &param : kInterfaceParamNames)
      holders +=
          param.list.kind == Listing::kWriteOnly && param.list.write_only_position == static_cast<int32_t>(place);
    if (holders != 1) return false;
  }
  return true;
}
static_assert(WriteOnlyPlacesAreAPermutation(), "each place of the write-only list needs exactly one row");

// --- the three answers

void PutRangeValue(Hcpar &par, const Range &range, double value) {
  if (range.kind == Range::kReal)
    PutReal(par, value);
  else
    PutInteger(par, static_cast<int64_t>(value));
}

// Each look-up takes the full query, suffix included. Names are unique
// ignoring case (params/ParamTable.h), so at most one row matches.
Herror AnswerRange(const char *query, Hcpar *values, int32_t *num_values) {
  for (const CatalogueRow &row : kCatalogue) {
    if (row.range.kind == Range::kNone || !EqualsIgnoreCase(query, row.name, kRangeSuffix)) continue;
    PutRangeValue(values[0], row.range, row.range.minimum);
    PutRangeValue(values[1], row.range, row.range.maximum);
    PutRangeValue(values[2], row.range, row.range.step);
    PutRangeValue(values[3], row.range, row.range.fallback);
    *num_values = 4;
    return kOk;
  }
  return kErrUnknownParam;
}

Herror AnswerValues(const char *query, Hcpar *values, int32_t *num_values) {
  for (const CatalogueRow &row : kCatalogue) {
    if (row.values.count == 0 || !EqualsIgnoreCase(query, row.name, kValuesSuffix)) continue;
    const ValueList &list = row.values;
    for (int32_t i = 0; i < list.count; ++i) {
      if (list.kind == ValueList::kTexts)
        PutText(values[i], list.texts[i]);
      else
        PutInteger(values[i], list.numbers[i]);
    }
    *num_values = list.count;
    return kOk;
  }
  return kErrUnknownParam;
}

Herror AnswerDescription(const char *query, Hcpar *values) {
  for (const CatalogueRow &row : kCatalogue) {
    if (row.description == nullptr || !EqualsIgnoreCase(query, row.name, kDescriptionSuffix)) continue;
    PutText(values[0], row.description);
    return kOk;
  }
  return kErrUnknownParam;
}

}  // namespace

constexpr std::array<const char *, kNumParams> g_ParamsList = ListedNames();
constexpr std::array<const char *, kNumWriteOnlyParams> g_WriteOnlyParamsList = WriteOnlyNames();
constexpr std::array<const char *, kNumReadOnlyParams> g_ReadOnlyParamsList = ReadOnlyNames();

Herror AnswerCatalogueQuery(const char *query, Hcpar *values, int32_t *num_values) {
  if (EndsWith(query, kRangeSuffix)) return AnswerRange(query, values, num_values);
  if (EndsWith(query, kValuesSuffix)) return AnswerValues(query, values, num_values);
  if (EndsWith(query, kDescriptionSuffix)) return AnswerDescription(query, values);
  return kErrUnknownParam;
}

}  // namespace tb::params
