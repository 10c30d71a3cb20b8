// The tool's one kind of failure: it names the step that failed and, when the
// module refused, the module's status code. main() prints it as
//   tbacq: <step>: <code> (<meaning>)
// or, for failures of the tool itself (bad input, files),
//   tbacq: <step>: <detail>
#pragma once

#include <stdexcept>
#include <string>

#include "halcon/HalconTypes.h"

namespace tbacq {

// Process exit codes.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;        // the module, a camera or a file refused
constexpr int kExitUsage = 2;          // the command line or a script is wrong
constexpr int kExitInterrupted = 130;  // Ctrl-C ended a grab run (128 + SIGINT, as shells report it)

class ToolError : public std::runtime_error {
 public:
  // A status of the module (or the host).
  ToolError(std::string step, Herror code, std::string hint = {});
  // A failure with a text of its own; usage errors exit with kExitUsage.
  ToolError(std::string step, std::string detail, int exit_code = kExitFailure);

  const std::string &step() const { return step_; }
  bool has_code() const { return has_code_; }
  Herror code() const { return code_; }
  int exit_code() const { return exit_code_; }
  const std::string &hint() const { return hint_; }

 private:
  std::string step_;
  std::string hint_;
  bool has_code_ = false;
  Herror code_ = 0;
  int exit_code_ = kExitFailure;
};

// "<code> (<meaning>)" for a status of the module.
std::string DescribeStatus(Herror code);

// Throws ToolError(step, status) unless status is success (2).
void Check(const std::string &step, Herror status);

}  // namespace tbacq
