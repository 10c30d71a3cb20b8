#include "ToolRunner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace tooltest {
namespace {

std::string Quote(const std::string &arg) {
#if defined(_WIN32)
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
#else
  std::string out = "'";
  for (char c : arg) {
    // Single quotes cannot be escaped inside a single-quoted shell word, so the word is closed, an
    // escaped quote added and the word reopened: it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
#endif
}

std::string ReadAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string TbacqPath() {
  return TBACQ_PATH;
}

RunResult RunTbacq(const std::vector<std::string> &args, const std::string &input) {
  const fs::path dir = tbtest::MakeTempDir("run");
  const fs::path in = dir / "stdin.txt", out = dir / "stdout.txt", err = dir / "stderr.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // child reads it.
  std::ofstream(in, std::ios::binary) << input;
  std::string command = Quote(TbacqPath());
  for (const std::string &arg : args) command += " " + Quote(arg);
  command += " <" + Quote(in.string()) + " >" + Quote(out.string()) + " 2>" + Quote(err.string());
#if defined(_WIN32)
  command = "\"" + command + "\"";  // cmd.exe strips one pair of outer quotes
#endif
  const int status = std::system(command.c_str());
  RunResult result;
#if defined(_WIN32)
  result.exit_code = status;
#else
  // A normal exit with 3 gives 3; death by signal 9 gives 137, the usual shell convention.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
#endif
  result.out = ReadAll(out);
  result.err = ReadAll(err);
  return result;
}

std::set<std::string> FilesIn(const fs::path &dir) {
  std::set<std::string> names;
  if (fs::is_directory(dir))
    for (const auto &entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace tooltest
