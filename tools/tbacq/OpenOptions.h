// What a camera is opened with: the host's open parameters and generic
// parameters, set by key from command-line options, "open key=value" lines of
// scripts and the view's open requests. The keys are one table, which the
// command line, the scripts, the view's API and its session code all use.
#pragma once

#include <string>
#include <vector>

#include "HalconStandin.h"

namespace tbacq {

struct OpenOptions;

// How a key's value is written.
enum class OpenValueKind {
  kText,
  kInteger,   // a 32-bit whole number
  kBoolean,   // true or false (also 1/0, yes/no, on/off on the command line)
  kReal,      // a number the host keeps as a float
  kTextList,  // a text; every further one adds to the list
};

struct OpenKey {
  const char *key;    // the host's name of the parameter, as --open and scripts take it
  const char *alias;  // a short form, "" when none
  OpenValueKind kind;
  const char *option;  // the command-line option that sets it, or null
  const char *help;    // the option's help text
  // The key's place in the module's answer to the defaults query (the host's
  // open_framegrabber order), or -1 when the answer has no place for it.
  int default_at;
  // Its name in the view's state answer, or null when the state leaves it out.
  const char *state_name;
  // Sets the key from its text; throws ToolError (usage) naming "open KEY"
  // for a malformed value.
  void (*set)(OpenOptions &options, const std::string &key, const std::string &text);
  // The key's value in the host record after open (for kTextList the generic
  // parameters as passed, the "none given" marker -1 included).
  std::vector<halcon::Value> (*opened)(const AcqOpenParams &open, const std::vector<halcon::Value> &generic);
};

// Every key, in the order of the command line's options.
const std::vector<OpenKey> &OpenKeys();
// The key named by `name` or its alias, in any case; null when there is none.
const OpenKey *FindOpenKey(const std::string &name);

// Whether a list of generic parameters gives none: it is empty, or it is the
// host's "none given" marker, the single integer -1.
bool NoGenericGiven(const std::vector<halcon::Value> &generic);

struct OpenOptions {
  halcon::OpenOptions params;  // as the host's driver takes them
  OpenOptions();               // device "default": the first camera found

  // Sets one open parameter by its key or alias. Throws ToolError (usage) for
  // an unknown key or a malformed value.
  void Set(const std::string &key, const std::string &text);
  // Adds one generic parameter (a string), replacing the "none given" marker.
  void AddGeneric(const std::string &text);

  std::string Device() const;
};

}  // namespace tbacq
