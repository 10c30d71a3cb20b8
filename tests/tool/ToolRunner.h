// Runs the built tbacq as a user would: arguments, optional standard input,
// captured standard output and error, and the exit code.
#pragma once

#include <string>
#include <vector>

namespace tooltest {

struct RunResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

std::string TbacqPath();

// Runs tbacq with the arguments (no shell interpretation of them) and the
// given text on standard input (empty input when none).
RunResult RunTbacq(const std::vector<std::string> &args, const std::string &input = {});

}  // namespace tooltest
