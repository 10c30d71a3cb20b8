// Runs the built tbacq as a user would: arguments, optional standard input,
// captured standard output and error, and the exit code; and lists what it
// wrote into a folder.
#pragma once

#include <filesystem>
#include <set>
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

// The names of the entries of a folder; none when it is missing.
std::set<std::string> FilesIn(const std::filesystem::path &dir);

}  // namespace tooltest
