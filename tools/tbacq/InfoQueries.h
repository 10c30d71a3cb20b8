// The interface's information queries, by code and by name.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "HalconStandin.h"

namespace tbacq {

class Session;

struct InfoQuery {
  int32_t code;
  const char *name;
};

// The queries the interface answers, in code order.
const std::vector<InfoQuery> &InfoQueries();

// A query code from a name of the table or a decimal code; throws ToolError
// (usage) for anything else.
int32_t InfoQueryCode(const std::string &name_or_code);

struct InfoAnswer {
  std::string text;
  std::vector<halcon::Value> values;
};

// Asks the module; throws ToolError when it answers with an error.
InfoAnswer AskInfo(Session &session, int32_t code);

// Prints one query and its answer.
void PrintInfo(Session &session, int32_t code, std::ostream &out);

// The camera list: the module's text, then one display name a line. Returns
// the number of cameras.
size_t PrintCameraList(Session &session, std::ostream &out);

}  // namespace tbacq
