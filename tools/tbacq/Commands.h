// The tool's commands, shared by the command line and by scripts. Each prints
// to `out` and throws ToolError on failure.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "HalconStandin.h"
#include "tbacq/Values.h"

namespace tbacq {

class CameraHandle;
class Session;

// "list": returns the number of cameras found.
size_t CommandList(Session &session, std::ostream &out);
// After "list": the module file and the host library this run loaded, one line each.
void PrintLoadedFiles(Session &session, std::ostream &out);
// "info": every query when `queries` is empty.
void CommandInfo(Session &session, const std::vector<std::string> &queries, std::ostream &out);
// "params": the catalogue, as a table or as Markdown.
void CommandParams(Session &session, CameraHandle *handle, bool markdown, std::ostream &out);
// "get": one line "NAME = VALUE" per name (values of a list joined by ", ").
void CommandGet(Session &session, CameraHandle &handle, const std::vector<std::string> &names, std::ostream &out);
// "set": sets each value in order, then shows what the camera reads back.
void CommandSet(Session &session, CameraHandle &handle,
                const std::vector<std::pair<std::string, halcon::Value>> &assignments, std::ostream &out);

// Sets one parameter; throws ToolError("set NAME", status) with a hint about
// the value's type when the module refuses the type.
void SetParameter(CameraHandle &handle, const std::string &name, const halcon::Value &value);

// NAME=VALUE texts typed as the user wrote them (or as forced).
std::vector<std::pair<std::string, halcon::Value>> ParseAssignments(const std::vector<std::string> &texts,
                                                                    ValueType type, const std::string &step);

}  // namespace tbacq
