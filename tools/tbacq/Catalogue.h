// The parameter catalogue as the module itself answers it: the parameter lists
// of the information queries, and each parameter's description, value list
// and range from its catalogue queries on an open handle.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "HalconStandin.h"

namespace tbacq {

class CameraHandle;
class Session;

struct CatalogueEntry {
  std::string name;
  std::string type;    // "integer", "real", "string", or "" when the module does not tell
  std::string access;  // "read/write", "read-only", "write-only"
  std::string description;
  std::vector<halcon::Value> values;  // allowed values, if listed
  std::vector<halcon::Value> range;   // minimum, maximum, step, default, if given
};

// Without a handle (no camera could be opened) only the names and the access
// of the parameter lists are known.
std::vector<CatalogueEntry> ReadCatalogue(Session &session, CameraHandle *handle);

// "1 .. 32767, step 1, default 1000" or "enable, disable"; "" when neither.
std::string AllowedText(const CatalogueEntry &entry);

void PrintCatalogueText(const std::vector<CatalogueEntry> &entries, std::ostream &out);
void PrintCatalogueMarkdown(const std::vector<CatalogueEntry> &entries, std::ostream &out);

}  // namespace tbacq
