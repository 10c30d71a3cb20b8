// tbacq: list Talbrix cameras, grab frames to PNG, get and set parameters and
// read the parameter catalogue, through the interface module and the host's
// driver API, exactly as HALCON drives the module.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "tbacq/Commands.h"
#include "tbacq/Grabber.h"
#include "tbacq/InfoQueries.h"
#include "tbacq/OpenOptions.h"
#include "tbacq/Platform.h"
#include "tbacq/Recorder.h"
#include "tbacq/Script.h"
#include "tbacq/Session.h"
#include "tbacq/ToolError.h"
#include "tbacq/Values.h"
#include "tbacq/view/ViewCommand.h"

namespace {

using tbacq::kExitFailure;
using tbacq::kExitOk;
using tbacq::kExitUsage;

// Global options that take a value (for telling the command word apart).
const std::set<std::string> kValueOptions = {"--module", "--registry", "--language"};

// The open parameters as typed, one slot for each key of the open table that
// has an option; applied through OpenOptions so that every malformed value
// gets the same message wherever it comes from.
struct OpenArgs {
  struct Slot {
    const tbacq::OpenKey *key;
    std::string text;                // kText, kInteger, kReal
    bool flag = false;               // kBoolean
    std::vector<std::string> texts;  // kTextList
  };
  std::deque<Slot> slots;  // bound to the options, so never moved
  std::vector<std::string> open;
  // The pointers belong to the CLI::App, so they are valid only as long as it lives.
  std::vector<const CLI::Option *> given;  // the options, to tell whether any was given

  // Counts appearances on the command line, not changed values, so "--device default" counts as
  // given although it repeats the default.
  bool AnyGiven() const {
    return std::any_of(given.begin(), given.end(), [](const CLI::Option *option) { return option->count() > 0; });
  }

  tbacq::OpenOptions Options() const {
    tbacq::OpenOptions options;
    for (const Slot &slot : slots) {
      switch (slot.key->kind) {
        case tbacq::OpenValueKind::kBoolean:
          if (slot.flag) options.Set(slot.key->key, "true");
          break;
        case tbacq::OpenValueKind::kTextList:
          for (const std::string &text : slot.texts) options.Set(slot.key->key, text);
          break;
        default:
          if (!slot.text.empty()) options.Set(slot.key->key, slot.text);
      }
    }
    for (const std::string &assignment : open) {
      auto [key, text] = tbacq::SplitAssignment(assignment, "open");
      options.Set(key, text);
    }
    return options;
  }
};

void AddOpenOptions(CLI::App *command, OpenArgs &args) {
  const char *group = "Open parameters";
  const size_t before = command->get_options().size();
  const tbacq::OpenOptions defaults;
  for (const tbacq::OpenKey &key : tbacq::OpenKeys()) {
    if (!key.option) continue;
    OpenArgs::Slot &slot = args.slots.emplace_back(OpenArgs::Slot{&key, {}, false, {}});
    switch (key.kind) {
      case tbacq::OpenValueKind::kBoolean:
        command->add_flag(key.option, slot.flag, key.help)->group(group);
        break;
      case tbacq::OpenValueKind::kTextList:
        command->add_option(key.option, slot.texts, key.help)->allow_extra_args(false)->group(group);
        break;
      default: {
        CLI::Option *option = command->add_option(key.option, slot.text, key.help)->group(group);
        // The device has a default of its own: the first camera.
        if (std::string(key.key) == "device") {
          slot.text = defaults.Device();
          option->capture_default_str();
        }
      }
    }
  }
  command->add_option("--open", args.open, "Any open parameter as KEY=VALUE; repeatable")
      ->allow_extra_args(false)
      ->group(group);
  const auto options = command->get_options();
  args.given.assign(options.begin() + static_cast<std::ptrdiff_t>(before), options.end());
}

// The command word of the command line, skipping global options.
std::string CommandWord(int argc, char **argv) {
  // In "tbacq --registry r.reg list" both --registry and r.reg are skipped and list is returned.
  // The form --registry=r.reg is one word starting with '-', so it needs no extra step.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A global option that takes a value must be in kValueOptions as well as in AddGlobalOptions,
    // or its value is mistaken for the command.
    if (kValueOptions.count(arg)) {
      ++i;
      continue;
    }
    if (!arg.empty() && arg[0] == '-') continue;
    return arg;
  }
  return {};
}

// The text is parsed with automatic typing, so 1.5, 5e3 and words all reach the one message that
// states the range. The lower bound is compared as signed first; a negative number cast to
// unsigned would look huge. least must therefore fit in an int64_t.
uint64_t WholeNumber(const std::string &what, const std::string &text, uint64_t least, uint64_t most) {
  const halcon::Value value = tbacq::ParseValue(text, tbacq::ValueType::kAuto, what);
  if (value.type != LONG_PAR || value.l < static_cast<int64_t>(least) || static_cast<uint64_t>(value.l) > most)
    throw tbacq::ToolError(what,
                           "expected a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                               ", got '" + text + "'",
                           kExitUsage);
  return static_cast<uint64_t>(value.l);
}

// A positive number of seconds, at most `most`.
double Seconds(const std::string &what, const std::string &text, double most) {
  const halcon::Value value = tbacq::ParseValue(text, tbacq::ValueType::kAuto, what);
  const double seconds = value.type == LONG_PAR ? static_cast<double>(value.l) : value.d;
  if (value.type == STRING_PAR || !(seconds > 0) || seconds > most)
    throw tbacq::ToolError(what,
                           "expected a number of seconds above 0 and at most " +
                               tbacq::FormatValue(halcon::Value::Real(most)) + ", got '" + text + "'",
                           kExitUsage);
  return seconds;
}

int Fail(const tbacq::ToolError &error) {
  std::cerr << "tbacq: " << error.what() << "\n";
  return error.exit_code();
}

// What each command reads from the command line. Only the command given is
// filled in.
struct InfoArgs {
  std::vector<std::string> queries;
};

struct ParamsArgs {
  bool markdown = false;
  OpenArgs open;
};

struct GetArgs {
  std::vector<std::string> names;
  OpenArgs open;
};

struct SetArgs {
  std::vector<std::string> assignments;
  bool as_int = false, as_real = false, as_string = false;
  OpenArgs open;

  // The order of the tests does not matter in practice, because AddSetCommand makes the three
  // flags exclude one another.
  tbacq::ValueType Type() const {
    return as_int      ? tbacq::ValueType::kInteger
           : as_real   ? tbacq::ValueType::kReal
           : as_string ? tbacq::ValueType::kString
                       : tbacq::ValueType::kAuto;
  }
};

struct GrabArgs {
  OpenArgs open;
  tbacq::GrabPlan plan;  // --async and --out; the rest is checked text
  std::vector<std::string> settings;
  std::string count, every, timeout;
};

struct RecordArgs {
  OpenArgs open;
  std::vector<std::string> settings;
  std::string out, count, seconds, timeout;
};

struct ViewArgs {
  std::string listen = "127.0.0.1:8080";
  std::string token;
  const CLI::Option *token_option = nullptr;  // to tell --token "" from no --token
  std::string recordings;
  OpenArgs open;
};

struct ScriptArgs {
  std::string file;  // "-": standard input
};

struct CommandLine {
  tbacq::GlobalOptions global;
  InfoArgs info;
  ParamsArgs params;
  GetArgs get;
  SetArgs set;
  GrabArgs grab;
  ScriptArgs script;
  RecordArgs record;
  ViewArgs view;
};

void AddGlobalOptions(CLI::App &app, tbacq::GlobalOptions &global) {
  app.add_option("--module", global.module_path,
                 "Interface module (default: the one beside tbacq, else the one of the HALCON folder tbacq is "
                 "installed in, else the one in $HALCONROOT)");
  // Where the module reads the system's registry (Windows), there is no file
  // to name and no copy to change the language in: 'reg import' sets both.
  if (tbacq::platform::kRegistryIsFile) {
    app.add_option("--registry", global.registry,
                   "Registry file the module reads (default: $TALBRIX_REGISTRY, else talbrix-sim.reg beside tbacq)");
    app.add_option("--language", global.language, "Message language: english, chinese or tradchinese");
  }
  app.add_flag("-v,--verbose", global.verbose, "Show the host trace of the module's checked calls");
}

CLI::App *AddListCommand(CLI::App &app) {
  return app.add_subcommand("list", "List the connected cameras, one display name a line");
}

// The query is not required. An empty list reaches CommandInfo and stands for all queries.
CLI::App *AddInfoCommand(CLI::App &app, InfoArgs &args) {
  CLI::App *info = app.add_subcommand("info", "Answer information queries (all of them without QUERY)");
  info->add_option("query", args.queries, "Query name (device, revision, parameters, ...) or code");
  return info;
}

CLI::App *AddParamsCommand(CLI::App &app, ParamsArgs &args) {
  CLI::App *params = app.add_subcommand("params", "The parameter catalogue, read from the module");
  params->add_flag("--markdown", args.markdown, "Write a Markdown table (docs/parameters.md)");
  AddOpenOptions(params, args.open);
  return params;
}

CLI::App *AddGetCommand(CLI::App &app, GetArgs &args) {
  CLI::App *get = app.add_subcommand("get", "Read parameters of an opened camera");
  get->add_option("name", args.names, "Parameter names (also NAME_values, NAME_range, NAME_description)")->required();
  AddOpenOptions(get, args.open);
  return get;
}

CLI::App *AddSetCommand(CLI::App &app, SetArgs &args) {
  CLI::App *set = app.add_subcommand("set", "Set parameters of an opened camera and show what it reads back");
  set->add_option("assignment", args.assignments, "NAME=VALUE (123 is an integer, 1.5 a real, other text a string)")
      ->required();
  CLI::Option *int_flag = set->add_flag("--int", args.as_int, "Pass every value as an integer");
  CLI::Option *real_flag = set->add_flag("--real", args.as_real, "Pass every value as a real");
  CLI::Option *string_flag = set->add_flag("--string", args.as_string, "Pass every value as a string");
  // An exclusion works in both directions, so these calls cover the three pairs, and giving two of
  // the flags is a usage error.
  int_flag->excludes(real_flag)->excludes(string_flag);
  real_flag->excludes(string_flag);
  AddOpenOptions(set, args.open);
  return set;
}

CLI::App *AddGrabCommand(CLI::App &app, GrabArgs &args) {
  CLI::App *grab = app.add_subcommand("grab", "Grab frames, optionally saving them as PNG files");
  AddOpenOptions(grab, args.open);
  grab->add_option("--set", args.settings, "NAME=VALUE set before grabbing; repeatable (\"quotes\" make a string)")
      ->allow_extra_args(false);
  // Count, every and timeout are taken as text, so that RunGrabCommand can check their ranges and
  // report errors in the tool's own form.
  grab->add_option("-n,--count", args.count, "Number of grabs (default 1)");
  grab->add_flag("--async", args.plan.async, "Grab start, then asynchronous grabs");
  grab->add_option("--timeout", args.timeout, "Grab timeout in milliseconds (default: the module's, 1000)");
  grab->add_option("-o,--out", args.plan.out_dir, "Folder for the PNG files (created when missing)");
  grab->add_option("--every", args.every, "Save every K-th frame (default 1)");
  return grab;
}

CLI::App *AddScriptCommand(CLI::App &app, ScriptArgs &args) {
  CLI::App *script = app.add_subcommand("script", "Run a session from a file ('-' reads standard input)");
  script->add_option("file", args.file, "Script file, or - for standard input")->required();
  return script;
}

CLI::App *AddRecordCommand(CLI::App &app, RecordArgs &args) {
  CLI::App *record =
      app.add_subcommand("record", "Record N frames (or T seconds) into a folder that replays as a simulated camera");
  AddOpenOptions(record, args.open);
  record->add_option("-o,--out", args.out, "A new or empty folder for the PNG files and camera.json")->required();
  record->add_option("-n,--count", args.count, "Record N frames");
  record->add_option("--seconds", args.seconds, "Record for T seconds");
  record->add_option("--set", args.settings, "NAME=VALUE set before recording; repeatable (\"quotes\" make a string)")
      ->allow_extra_args(false);
  record->add_option("--timeout", args.timeout, "Grab timeout in milliseconds (default: the module's, 1000)");
  return record;
}

CLI::App *AddViewCommand(CLI::App &app, ViewArgs &args) {
  CLI::App *view = app.add_subcommand(
      "view", "Serve a page to see and tune cameras in a browser (opens camera 0 when open options are given)");
  view->add_option("--listen", args.listen, "ADDR:PORT to listen on (port 0: any free port)")->capture_default_str();
  args.token_option = view->add_option("--token", args.token, "The token every request needs (default: a random one)");
  view->add_option("--recordings", args.recordings,
                   "Folder the page's recordings go into, each in a folder named on the page (default: "
                   "tbacq-recordings in the current folder)");
  AddOpenOptions(view, args.open);
  return view;
}

// Closes a handle the command opened, then checks that its close freed
// everything the module allocated through the host for it.
void CloseAndCheckAllocations(std::unique_ptr<tbacq::CameraHandle> handle) {
  tbacq::Check("close", handle->Close());
  handle.reset();
  if (const size_t left = halcon::LiveAllocationCount())
    std::cerr << "tbacq: warning: the module left " << left << " host allocation(s), " << halcon::LiveAllocationBytes()
              << " bytes, after close\n";
}

// The commands. Each checks what can be checked before the module is loaded,
// then runs against it and returns the exit code; failures throw ToolError.

int RunListCommand(const tbacq::GlobalOptions &global) {
  tbacq::Session session(global);
  const size_t cameras = tbacq::CommandList(session, std::cout);
  tbacq::PrintLoadedFiles(session, std::cout);
  // Finding no camera gives exit code 1 without an error message, so a shell script can test for a
  // connected camera.
  return cameras > 0 ? kExitOk : kExitFailure;
}

int RunInfoCommand(const tbacq::GlobalOptions &global, const InfoArgs &args) {
  // The returned codes are not used; the call is there so that a query it rejects fails before the
  // module is loaded.
  for (const std::string &query : args.queries) tbacq::InfoQueryCode(query);
  tbacq::Session session(global);
  tbacq::CommandInfo(session, args.queries, std::cout);
  return kExitOk;
}

int RunParamsCommand(const tbacq::GlobalOptions &global, const ParamsArgs &args) {
  const tbacq::OpenOptions open = args.open.Options();
  tbacq::Session session(global);
  // The catalogue queries need an opened camera; without one, the parameter
  // lists are still shown, and the run fails afterwards.
  std::unique_ptr<tbacq::CameraHandle> camera;
  try {
    camera = session.Open(open);
  } catch (const tbacq::ToolError &error) {
    tbacq::CommandParams(session, nullptr, args.markdown, std::cout);
    std::cout.flush();
    std::cerr << "tbacq: " << error.what()
              << "\ntbacq: params: descriptions, values and ranges need an opened camera; only the "
                 "parameter lists are shown\n";
    return error.exit_code();
  }
  tbacq::CommandParams(session, camera.get(), args.markdown, std::cout);
  CloseAndCheckAllocations(std::move(camera));
  return kExitOk;
}

int RunGetCommand(const tbacq::GlobalOptions &global, const GetArgs &args) {
  const tbacq::OpenOptions open = args.open.Options();
  tbacq::Session session(global);
  std::unique_ptr<tbacq::CameraHandle> handle = session.Open(open);
  tbacq::CommandGet(session, *handle, args.names, std::cout);
  CloseAndCheckAllocations(std::move(handle));
  return kExitOk;
}

int RunSetCommand(const tbacq::GlobalOptions &global, const SetArgs &args) {
  const tbacq::OpenOptions open = args.open.Options();
  const auto typed = tbacq::ParseAssignments(args.assignments, args.Type(), "set");
  tbacq::Session session(global);
  std::unique_ptr<tbacq::CameraHandle> handle = session.Open(open);
  tbacq::CommandSet(session, *handle, typed, std::cout);
  CloseAndCheckAllocations(std::move(handle));
  return kExitOk;
}

int RunGrabCommand(const tbacq::GlobalOptions &global, const GrabArgs &args) {
  tbacq::GrabPlan plan = args.plan;
  if (!args.count.empty()) plan.count = WholeNumber("grab --count", args.count, 1, UINT32_MAX);
  if (!args.every.empty()) plan.every = WholeNumber("grab --every", args.every, 1, UINT32_MAX);
  if (!args.timeout.empty())
    plan.timeout_ms = static_cast<int64_t>(WholeNumber("grab --timeout", args.timeout, 1, INT32_MAX));
  const tbacq::OpenOptions open = args.open.Options();
  plan.settings = tbacq::ParseAssignments(args.settings, tbacq::ValueType::kAuto, "set");
  tbacq::PrepareGrab(plan);

  tbacq::Session session(global);
  std::unique_ptr<tbacq::CameraHandle> handle = session.Open(open);
  std::cout << "grabbing " << plan.count << " frame(s) from " << handle->Instance().open.device
            << (plan.async ? " (asynchronous)" : "") << "\n"
            << std::flush;
  const tbacq::GrabSummary summary = tbacq::GrabFrames(*handle, plan);
  tbacq::PrintSummary(summary, plan, std::cout);
  tbacq::CheckGrabRun(summary);
  CloseAndCheckAllocations(std::move(handle));
  return kExitOk;
}

int RunScriptCommand(const tbacq::GlobalOptions &global, const ScriptArgs &args) {
  const bool from_stdin = args.file == "-";
  std::ifstream file;
  // The file is opened before the session, so an unreadable one is reported without loading the
  // module. It ends with exit code 1, as a refused file and not as wrong usage.
  if (!from_stdin) {
    file.open(args.file);
    if (!file) throw tbacq::ToolError("script", "cannot read " + args.file);
  }
  tbacq::Session session(global);
  // The number of commands is not used: a script with only comments also succeeds. Failures arrive
  // as ToolError with the source name given here, "stdin" or the file.
  tbacq::RunScriptLines(session, from_stdin ? std::cin : file, from_stdin ? "stdin" : args.file, std::cout);
  return kExitOk;
}

// Asynchronous grabs at the camera's own rate, every frame into the
// recording; the camera file is written for the frames recorded, also when the
// run ends early (Ctrl-C, timeouts, a frame that does not fit the recording).
int RunRecordCommand(const tbacq::GlobalOptions &global, const RecordArgs &args) {
  if (args.count.empty() == args.seconds.empty())
    throw tbacq::ToolError("record", "give either --count N or --seconds T", kExitUsage);
  tbacq::GrabPlan plan;
  plan.async = true;
  if (!args.count.empty()) plan.count = WholeNumber("record --count", args.count, 1, tbacq::kMostRecordedFrames);
  if (!args.seconds.empty()) {
    plan.seconds = Seconds("record --seconds", args.seconds, tbacq::kMostRecordedSeconds);
    plan.count = tbacq::kMostRecordedFrames;
  }
  if (!args.timeout.empty())
    plan.timeout_ms = static_cast<int64_t>(WholeNumber("record --timeout", args.timeout, 1, INT32_MAX));
  const tbacq::OpenOptions open = args.open.Options();
  plan.settings = tbacq::ParseAssignments(args.settings, tbacq::ValueType::kAuto, "set");
  tbacq::Recorder recorder(args.out);  // before the camera is opened

  tbacq::Session session(global);
  std::unique_ptr<tbacq::CameraHandle> handle = session.Open(open);
  recorder.Begin(tbacq::DescribeCamera(session, *handle));
  plan.on_frame = [&recorder](const std::vector<halcon::Image> &images) { recorder.Add(images); };
  std::cout << "recording " << (plan.seconds ? args.seconds + " s" : args.count + " frame(s)") << " from "
            << handle->Instance().open.device << " into " << args.out << "\n"
            << std::flush;
  const auto finish = [&](const tbacq::GrabSummary *summary) {
    const std::string camera_file =
        recorder.Finish(summary && summary->fps > 0 ? std::optional<double>(summary->fps) : std::nullopt);
    std::cout << "recorded: " << recorder.frames() << " frame(s) and " << tbacq::kCameraFileName << " in " << args.out
              << "\nreplay: TBCAMSIM_CONFIG=" << camera_file << "\n";
  };
  tbacq::GrabSummary summary;
  try {
    summary = tbacq::GrabFrames(*handle, plan);
  } catch (const tbacq::ToolError &) {
    // What was recorded stays replayable; the run's own failure is the one told.
    try {
      if (recorder.frames()) finish(nullptr);
    } catch (const tbacq::ToolError &) {
    }
    throw;
  }
  tbacq::PrintSummary(summary, plan, std::cout);
  if (recorder.frames()) finish(&summary);
  tbacq::CheckGrabRun(summary);
  if (!recorder.frames()) finish(&summary);  // says that nothing was recorded
  CloseAndCheckAllocations(std::move(handle));
  return kExitOk;
}

int RunViewCommand(const tbacq::GlobalOptions &global, const ViewArgs &args) {
  tbacq::ViewOptions options;
  options.listen = args.listen;
  if (args.token_option->count() > 0) options.token = args.token;
  options.recordings = args.recordings;
  if (args.open.AnyGiven()) options.open = args.open.Options();
  return tbacq::RunView(global, options);
}

// The commands of the command line, each with the function that runs it.
using CommandTable = std::vector<std::pair<CLI::App *, std::function<int()>>>;

// The command line's commands and options, bound to `line`.
CommandTable DefineCommandLine(CLI::App &app, CommandLine &line) {
  app.require_subcommand(1);
  app.fallthrough();
  app.set_version_flag("--version", std::string("tbacq ") + TBACQ_VERSION);
  app.footer(
      "Errors name the failing step and the module's code with its meaning; the exit code is 1 when the "
      "module, a camera or a file refused, 2 for wrong input. See docs/tbacq.md.\n");
  AddGlobalOptions(app, line.global);
  return {
      {AddListCommand(app), [&line] { return RunListCommand(line.global); }},
      {AddInfoCommand(app, line.info), [&line] { return RunInfoCommand(line.global, line.info); }},
      {AddParamsCommand(app, line.params), [&line] { return RunParamsCommand(line.global, line.params); }},
      {AddGetCommand(app, line.get), [&line] { return RunGetCommand(line.global, line.get); }},
      {AddSetCommand(app, line.set), [&line] { return RunSetCommand(line.global, line.set); }},
      {AddGrabCommand(app, line.grab), [&line] { return RunGrabCommand(line.global, line.grab); }},
      {AddScriptCommand(app, line.script), [&line] { return RunScriptCommand(line.global, line.script); }},
      {AddRecordCommand(app, line.record), [&line] { return RunRecordCommand(line.global, line.record); }},
      {AddViewCommand(app, line.view), [&line] { return RunViewCommand(line.global, line.view); }},
  };
}

// Parses the command line; an exit code when the run ends here (help,
// version, wrong usage).
std::optional<int> ParseCommandLine(CLI::App &app, const CommandTable &commands, int argc, char **argv) {
  const std::string word = CommandWord(argc, argv);
  const auto named = [&word](const CommandTable::value_type &command) { return command.first->get_name() == word; };
  if (!word.empty() && std::none_of(commands.begin(), commands.end(), named)) {
    std::cerr << "tbacq: unknown command '" << word
              << "' (list, info, params, get, set, grab, record, script, view; see --help)\n";
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &error) {
    if (error.get_exit_code() == 0) return app.exit(error);
    std::cerr << "tbacq: " << error.what() << "\nRun 'tbacq --help' for more information.\n";
    return kExitUsage;
  }
  return std::nullopt;
}

// Runs a command; its failures become their message and exit code.
int RunCommand(const std::function<int()> &command) {
  // ToolError is caught first because it is also a std::exception; in the other order its exit
  // code would be lost and wrong usage would end with 1 instead of 2. Standard output is flushed
  // before the message, so results already printed come ahead of it.
  try {
    return command();
  } catch (const tbacq::ToolError &error) {
    std::cout.flush();
    return Fail(error);
  } catch (const std::exception &error) {
    std::cout.flush();
    std::cerr << "tbacq: " << error.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace

int main(int argc, char **argv) {
  tbacq::platform::PrepareConsoleOutput();
  CLI::App app{"tbacq: Talbrix cameras through the HALCON interface module hAcqTalbrix", "tbacq"};
  CommandLine line;
  const CommandTable commands = DefineCommandLine(app, line);
  if (const std::optional<int> exit_code = ParseCommandLine(app, commands, argc, argv)) return *exit_code;
  for (const auto &[command, run] : commands)
    if (*command) return RunCommand(run);
  return kExitUsage;  // not reached: the parser requires one command
}
