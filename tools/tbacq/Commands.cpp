#include "tbacq/Commands.h"

#include <ostream>

#include "halcon/HostErrors.h"
#include "tbacq/CameraHandle.h"
#include "tbacq/Catalogue.h"
#include "tbacq/InfoQueries.h"
#include "tbacq/Platform.h"
#include "tbacq/Session.h"
#include "tbacq/ToolError.h"

namespace tbacq {
namespace {

// Strings go through the session's text conversion and other types through FormatValue; an empty
// list gives an empty text.
std::string Joined(Session &session, const std::vector<halcon::Value> &values) {
  std::string text;
  for (const halcon::Value &value : values)
    text +=
        (text.empty() ? "" : ", ") + (value.type == STRING_PAR ? session.CatalogueText(value.s) : FormatValue(value));
  return text;
}

}  // namespace

size_t CommandList(Session &session, std::ostream &out) {
  return PrintCameraList(session, out);
}

void PrintLoadedFiles(Session &session, std::ostream &out) {
  const std::string host = platform::HostLibraryPath();
  out << "module: " << session.module_path() << "\n"
      << "host library: " << (host.empty() ? "(unknown)" : host) << "\n";
}

void CommandInfo(Session &session, const std::vector<std::string> &queries, std::ostream &out) {
  std::vector<int32_t> codes;
  // All names are resolved before the first query runs, so an unknown name at the end of the list
  // throws before anything is printed.
  for (const std::string &query : queries) codes.push_back(InfoQueryCode(query));
  if (codes.empty())
    for (const InfoQuery &query : InfoQueries()) codes.push_back(query.code);
  for (int32_t code : codes) PrintInfo(session, code, out);
}

void CommandParams(Session &session, CameraHandle *handle, bool markdown, std::ostream &out) {
  const std::vector<CatalogueEntry> entries = ReadCatalogue(session, handle);
  if (markdown)
    PrintCatalogueMarkdown(entries, out);
  else
    PrintCatalogueText(entries, out);
}

void CommandGet(Session &session, CameraHandle &handle, const std::vector<std::string> &names, std::ostream &out) {
  for (const std::string &name : names) {
    std::vector<halcon::Value> values;
    Check("get " + name, handle.GetParam(name, &values));
    out << name << " = " << Joined(session, values) << "\n";
  }
}

void CommandSet(Session &session, CameraHandle &handle,
                const std::vector<std::pair<std::string, halcon::Value>> &assignments, std::ostream &out) {
  for (const auto &[name, value] : assignments) {
    SetParameter(handle, name, value);
    // Show what the camera made of it: cameras clamp and align values.
    std::vector<halcon::Value> values;
    if (handle.GetParam(name, &values) == tb::kOk)
      out << name << " = " << Joined(session, values) << "\n";
    else
      out << name << ": set to " << FormatValue(value) << "\n";
  }
}

void SetParameter(CameraHandle &handle, const std::string &name, const halcon::Value &value) {
  const Herror status = handle.SetParam(name, value);
  if (status == tb::kErrWrongType)
    throw ToolError("set " + name, status,
                    std::string("the value was passed as ") + TypeName(value.type) +
                        "; --int, --real or --string (or \"quotes\" for a text) choose another type");
  Check("set " + name, status);
}

std::vector<std::pair<std::string, halcon::Value>> ParseAssignments(const std::vector<std::string> &texts,
                                                                    ValueType type, const std::string &step) {
  std::vector<std::pair<std::string, halcon::Value>> assignments;
  for (const std::string &text : texts) {
    auto [name, value] = SplitAssignment(text, step);
    // Step and name together label a parse error, for instance "set" and "Gain" as "set Gain".
    assignments.emplace_back(name, ParseValue(value, type, step + " " + name));
  }
  return assignments;
}

}  // namespace tbacq
