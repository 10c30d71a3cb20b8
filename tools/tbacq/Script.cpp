#include "tbacq/Script.h"

#include <cctype>
#include <istream>
#include <map>
#include <memory>
#include <ostream>

#include "AsciiCase.h"
#include "HalconStandin.h"
#include "tbacq/Commands.h"
#include "tbacq/Grabber.h"
#include "tbacq/OpenOptions.h"
#include "tbacq/Session.h"
#include "tbacq/ToolError.h"
#include "tbacq/Values.h"

namespace tbacq {
namespace {

struct ScriptState {
  Session &session;
  std::ostream &out;
  std::unique_ptr<CameraHandle> handle;
  std::string device;
};

CameraHandle &Opened(ScriptState &state, const std::string &command) {
  if (!state.handle) throw ToolError(command, "no camera is open (an 'open' line comes first)", kExitUsage);
  return *state.handle;
}

void CloseHandle(ScriptState &state) {
  if (!state.handle) return;
  const Herror status = state.handle->Close();
  state.handle.reset();
  Check("close " + state.device, status);
}

// Zero and negative numbers are refused before the cast to unsigned, where -1 would become a huge
// count.
uint64_t ToCount(const ScriptToken &token, const std::string &what) {
  const halcon::Value value = ParseValue(token.text, ValueType::kInteger, what);
  if (value.l < 1) throw ToolError(what, "must be at least 1, got " + token.text, kExitUsage);
  return static_cast<uint64_t>(value.l);
}

// Quotes settle the type only when none is forced: "90" is a string, but after --int it is the
// integer 90.
halcon::Value TokenValue(const ScriptToken &token, ValueType type, const std::string &what) {
  if (token.quoted && type == ValueType::kAuto) return halcon::Value::Str(token.text);
  return ParseValue(token.text, type, what);
}

void ScriptSet(ScriptState &state, const std::vector<ScriptToken> &args) {
  ValueType type = ValueType::kAuto;
  size_t at = 0;
  // Leading flags are consumed up to the first other word, and the last one wins. A quoted "--int"
  // is not a flag.
  static const std::map<std::string, ValueType> kFlags = {
      {"--int", ValueType::kInteger}, {"--real", ValueType::kReal}, {"--string", ValueType::kString}};
  while (at < args.size() && kFlags.count(args[at].text) && !args[at].quoted) type = kFlags.at(args[at++].text);
  std::vector<std::pair<std::string, halcon::Value>> assignments;
  // Exactly two words without '=' in the first are NAME VALUE, so the value itself may contain
  // '='. Otherwise each word must be NAME=VALUE, and a lone name fails in SplitAssignment.
  if (args.size() - at == 2 && args[at].text.find('=') == std::string::npos) {
    assignments.emplace_back(args[at].text, TokenValue(args[at + 1], type, "set " + args[at].text));
  } else {
    for (; at < args.size(); ++at) {
      auto [name, text] = SplitAssignment(args[at].text, "set");
      // The quoted mark covers the whole word, so gain="2.0" and "gain=2.0" both give a string.
      assignments.emplace_back(name, TokenValue({text, args[at].quoted}, type, "set " + name));
    }
  }
  if (assignments.empty()) throw ToolError("set", "expected NAME VALUE or NAME=VALUE...", kExitUsage);
  CommandSet(state.session, Opened(state, "set"), assignments, state.out);
}

void ScriptGrab(ScriptState &state, const std::vector<ScriptToken> &args) {
  GrabPlan plan;
  bool have_count = false;
  for (const ScriptToken &arg : args) {
    const size_t equals = arg.text.find('=');
    const std::string key = equals == std::string::npos ? "" : tb::text::AsciiLower(arg.text.substr(0, equals));
    const ScriptToken value{equals == std::string::npos ? "" : arg.text.substr(equals + 1), arg.quoted};
    if (key == "every") {
      plan.every = ToCount(value, "grab every");
    } else if (key == "timeout") {
      plan.timeout_ms = static_cast<int64_t>(ToCount(value, "grab timeout"));
    } else if (key == "count") {
      plan.count = ToCount(value, "grab count");
    } else if (!key.empty()) {
      throw ToolError("grab", "unknown option '" + arg.text + "' (every=K, timeout=MS, count=N, async)", kExitUsage);
    } else if (!arg.quoted && tb::text::AsciiLower(arg.text) == "async") {
      plan.async = true;
    } else if (!have_count && !arg.quoted && !arg.text.empty() &&
               arg.text.find_first_not_of("0123456789") == std::string::npos) {
      plan.count = ToCount(arg, "grab count");
      have_count = true;
    } else if (plan.out_dir.empty()) {
      plan.out_dir = arg.text;
    } else {
      throw ToolError("grab", "unexpected '" + arg.text + "'", kExitUsage);
    }
  }
  CameraHandle &handle = Opened(state, "grab");
  PrepareGrab(plan);
  const GrabSummary summary = tbacq::GrabFrames(handle, plan);
  PrintSummary(summary, plan, state.out);
  CheckGrabRun(summary);
}

void RunLine(ScriptState &state, const std::vector<ScriptToken> &tokens) {
  const std::string command = tb::text::AsciiLower(tokens[0].text);
  const std::vector<ScriptToken> args(tokens.begin() + 1, tokens.end());
  auto texts = [&args] {
    std::vector<std::string> list;
    for (const ScriptToken &arg : args) list.push_back(arg.text);
    return list;
  };
  if (command == "open") {
    OpenOptions options;
    for (const ScriptToken &arg : args) {
      auto [key, text] = SplitAssignment(arg.text, "open");
      options.Set(key, text);
    }
    CloseHandle(state);
    state.handle = state.session.Open(options);
    state.device = state.handle->Instance().open.device;
    state.out << "opened " << state.device << "\n";
  } else if (command == "close") {
    if (!args.empty()) throw ToolError("close", "takes no arguments", kExitUsage);
    Opened(state, "close");
    const std::string device = state.device;
    CloseHandle(state);
    state.out << "closed " << device << "\n";
  } else if (command == "set") {
    ScriptSet(state, args);
  } else if (command == "get") {
    if (args.empty()) throw ToolError("get", "expected one or more parameter names", kExitUsage);
    CommandGet(state.session, Opened(state, "get"), texts(), state.out);
  } else if (command == "grab") {
    ScriptGrab(state, args);
  } else if (command == "info") {
    CommandInfo(state.session, texts(), state.out);
  } else if (command == "list") {
    CommandList(state.session, state.out);
  } else if (command == "params") {
    CommandParams(state.session, &Opened(state, "params"), false, state.out);
  } else if (command == "echo") {
    std::string text;
    for (const std::string &word : texts()) text += (text.empty() ? "" : " ") + word;
    state.out << text << "\n";
  } else {
    throw ToolError(tokens[0].text, "unknown script command (open, close, set, get, grab, info, list, params, echo)",
                    kExitUsage);
  }
}

}  // namespace

std::vector<ScriptToken> TokenizeScriptLine(const std::string &line) {
  std::vector<ScriptToken> tokens;
  ScriptToken current;
  bool in_token = false, in_quotes = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (in_quotes) {
      // Other backslashes stay as written, so "a\b" keeps its own, while in "a\" the last quote is
      // escaped and the line fails as unterminated.
      if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        current.text += line[++i];
      } else if (c == '"') {
        in_quotes = false;
      } else {
        current.text += c;
      }
    } else if (c == '"') {
      // An opening quote starts a token by itself, so "" yields an empty token. Adjoining text
      // joins it: a" b"c is the single token "a bc".
      in_quotes = in_token = current.quoted = true;
    } else if (c == '#') {
      // Ends the line even inside a word: a#b gives the token a, pushed after the loop.
      break;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (in_token) tokens.push_back(current);
      current = {};
      in_token = false;
    } else {
      current.text += c;
      in_token = true;
    }
  }
  if (in_quotes) throw ToolError("script", "unterminated quote", kExitUsage);
  if (in_token) tokens.push_back(current);
  return tokens;
}

size_t RunScriptLines(Session &session, std::istream &in, const std::string &source, std::ostream &out) {
  ScriptState state{session, out, nullptr, {}};
  std::string line;
  size_t number = 0, commands = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = "script " + source + ":" + std::to_string(number);
    try {
      const std::vector<ScriptToken> tokens = TokenizeScriptLine(line);
      if (tokens.empty()) continue;
      RunLine(state, tokens);
      ++commands;
    } catch (const ToolError &error) {
      // Dropped without CloseHandle, whose own failure would replace the error being reported.
      state.handle.reset();
      // An error with a status is rebuilt from its parts to keep the code and hint; the other form
      // keeps the message and exit code.
      if (error.has_code()) throw ToolError(where + ": " + error.step(), error.code(), error.hint());
      throw ToolError(where, error.what(), error.exit_code());
    }
  }
  // A script need not end with close. A failure here carries no line number, because it happens
  // outside the try.
  CloseHandle(state);
  return commands;
}

}  // namespace tbacq
