// Tracing and error services: the spy switch and its log, HProcessErr with a
// configurable answer, and IOPrintErrorMessage captured for tests.
#include "HostState.h"
#include "Switches.h"

using halcon::detail::State;

namespace {
// A null pointer becomes an empty string, since building a std::string from null is undefined; the
// logs therefore cannot tell null from "".
std::string Text(const char *text) {
  return text != nullptr ? std::string(text) : std::string();
}
}  // namespace

extern "C" {

// IOGetSpyProcCallSwitch lives in Switches.cpp.

HALCON_API void IOSpyProcCall(const char *call_text, int64_t line, const char *file) {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The spy switch is not consulted here, so a call is recorded whether it is on or off.
  s.spy_log.push_back(halcon::SpyRecord{Text(call_text), line, Text(file)});
}

HALCON_API Herror HProcessErr(const char *call_text, Herror err, int64_t line, const char *file) {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.process_err_log.push_back(halcon::ProcessErrRecord{Text(call_text), err, line, Text(file)});
  // With no answer set, the caller gets its own code back. With an answer of 2, an err of 5
  // returns 2 while the log keeps 5.
  return s.process_err_answer.value_or(err);
}

HALCON_API Herror IOPrintErrorMessage(char *text) {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.printed_messages.push_back(Text(text));
  return halcon::detail::kHostOk;
}

}  // extern "C"

namespace halcon {

void SetSpySwitch(bool on) {
  detail::SetSpySwitchValue(on);
}

std::vector<SpyRecord> SpyLog() {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The copy is made before the lock is released, so later calls cannot change what the caller
  // holds.
  return s.spy_log;
}

std::vector<ProcessErrRecord> ProcessErrLog() {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.process_err_log;
}

void SetProcessErrAnswer(std::optional<Herror> answer) {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Passing nullopt makes HProcessErr return the caller's code again.
  s.process_err_answer = answer;
}

std::vector<std::string> PrintedErrorMessages() {
  auto &s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.printed_messages;
}

}  // namespace halcon
