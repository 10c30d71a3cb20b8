/*
 * Builds the messages of failures and turns a status other than tb::kOk into a thrown ToolError.
 */
#include "tbacq/ToolError.h"

#include <utility>

#include "halcon/HostErrors.h"

namespace tbacq {

std::string DescribeStatus(Herror code) {
  return std::to_string(code) + " (" + tb::DescribeError(code) + ")";
}

// The base is initialised first, so step and hint are read for the message before they are moved.
// The exit code stays kExitFailure.
ToolError::ToolError(std::string step, Herror code, std::string hint)
    : std::runtime_error(step + ": " + DescribeStatus(code) + (hint.empty() ? "" : "; " + hint)),
      step_(std::move(step)),
      hint_(std::move(hint)),
      has_code_(true),
      code_(code) {}

ToolError::ToolError(std::string step, std::string detail, int exit_code)
    : std::runtime_error(step + ": " + detail), step_(std::move(step)), exit_code_(exit_code) {}

void Check(const std::string &step, Herror status) {
  if (status != tb::kOk) throw ToolError(step, status);
}

}  // namespace tbacq
