#include "tbacq/InfoQueries.h"

#include <cstdlib>
#include <ostream>

#include "AsciiCase.h"
#include "halcon/HostErrors.h"
#include "tbacq/Session.h"
#include "tbacq/ToolError.h"
#include "tbacq/Values.h"

namespace tbacq {
namespace {

// Returns null for a code outside the table, such as 7; callers then show the bare number.
const char *NameOf(int32_t code) {
  for (const InfoQuery &query : InfoQueries())
    if (query.code == code) return query.name;
  return nullptr;
}

}  // namespace

const std::vector<InfoQuery> &InfoQueries() {
  // The names are those of HALCON's info_framegrabber queries.
  static const std::vector<InfoQuery> queries = {
      {kQueryPort, "port"},
      {kQueryCameraType, "camera_type"},
      {kQueryGeneral, "general"},
      {kQueryDefaults, "defaults"},
      {kQueryParameters, "parameters"},
      {kQueryInfoBoards, "info_boards"},
      {kQueryRevision, "revision"},
      {kQueryField, "field"},
      {kQueryBitsPerChannel, "bits_per_channel"},
      {kQueryColorSpace, "color_space"},
      {kQueryExternalTrigger, "external_trigger"},
      {kQueryCameraList, "device"},
      {kQueryParametersReadOnly, "parameters_readonly"},
      {kQueryParametersWriteOnly, "parameters_writeonly"},
      {kQueryStartRow, "start_row"},
      {kQueryStartColumn, "start_column"},
      {kQueryGeneric, "generic"},
  };
  return queries;
}

int32_t InfoQueryCode(const std::string &name_or_code) {
  const std::string lower = tb::text::AsciiLower(name_or_code);
  for (const InfoQuery &query : InfoQueries())
    if (lower == query.name) return query.code;
  const halcon::Value value = ParseValue(name_or_code, ValueType::kAuto, "info");
  if (value.type == LONG_PAR && value.l >= INT32_MIN && value.l <= INT32_MAX) return static_cast<int32_t>(value.l);
  std::string known;
  for (const InfoQuery &query : InfoQueries()) known += std::string(known.empty() ? "" : ", ") + query.name;
  throw ToolError("info", "unknown query '" + name_or_code + "' (a code, or one of: " + known + ")", kExitUsage);
}

InfoAnswer AskInfo(Session &session, int32_t code) {
  InfoAnswer answer;
  const Herror status = session.Info(code, &answer.text, &answer.values);
  const char *name = NameOf(code);
  Check("info " + (name ? std::string(name) : std::to_string(code)), status);
  return answer;
}

void PrintInfo(Session &session, int32_t code, std::ostream &out) {
  const InfoAnswer answer = AskInfo(session, code);
  const char *name = NameOf(code);
  out << code << (name ? std::string(" ") + name : std::string()) << ": " << session.Text(answer.text) << "\n";
  for (const halcon::Value &value : answer.values) {
    // Quotes make empty texts and outer spaces visible.
    if (value.type == STRING_PAR)
      out << "  \"" << session.Text(value.s) << "\"\n";
    else
      out << "  " << FormatValue(value) << "\n";
  }
}

size_t PrintCameraList(Session &session, std::ostream &out) {
  const InfoAnswer answer = AskInfo(session, kQueryCameraList);
  out << session.Text(answer.text) << "\n";
  for (const halcon::Value &value : answer.values) out << session.Text(FormatValue(value)) << "\n";
  // Counts the listed values, so an answer without any gives 0.
  return answer.values.size();
}

}  // namespace tbacq
