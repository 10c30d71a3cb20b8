// tbacq: list Talbrix cameras, grab frames to PNG, get and set parameters and
// read the parameter catalogue, through the interface module and the host's
// driver API, exactly as HALCON drives the module.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <set>

#include "tbacq/Commands.h"
#include "tbacq/Grabber.h"
#include "tbacq/InfoQueries.h"
#include "tbacq/OpenSpec.h"
#include "tbacq/Script.h"
#include "tbacq/Session.h"
#include "tbacq/ToolError.h"
#include "tbacq/Values.h"

namespace {

using tbacq::kExitFailure;
using tbacq::kExitOk;
using tbacq::kExitUsage;

const std::set<std::string> kCommands = {"list", "info", "params", "get", "set", "grab", "script"};
// Global options that take a value (for telling the command word apart).
const std::set<std::string> kValueOptions = {"--module", "--registry", "--language"};

// The open parameters as typed; applied through OpenSpec so that every
// malformed value gets the same message wherever it comes from.
struct OpenArgs {
  std::string device = "default", color_space, bits, port, line, start_row, start_column, width, height;
  bool external_trigger = false;
  std::vector<std::string> generic, open;

  tbacq::OpenSpec Spec() const {
    tbacq::OpenSpec spec;
    spec.Set("device", device);
    const std::pair<const char *, const std::string *> fields[] = {{"color_space", &color_space},
                                                                   {"bits_per_channel", &bits},
                                                                   {"port", &port},
                                                                   {"line_in", &line},
                                                                   {"start_row", &start_row},
                                                                   {"start_column", &start_column},
                                                                   {"image_width", &width},
                                                                   {"image_height", &height}};
    for (const auto &[key, text] : fields)
      if (!text->empty()) spec.Set(key, *text);
    if (external_trigger) spec.Set("external_trigger", "true");
    for (const std::string &text : generic) spec.AddGeneric(text);
    for (const std::string &assignment : open) {
      auto [key, text] = tbacq::SplitAssignment(assignment, "open");
      spec.Set(key, text);
    }
    return spec;
  }
};

void AddOpenOptions(CLI::App *command, OpenArgs &args) {
  const char *group = "Open parameters";
  command->add_option("-d,--device", args.device, "Camera display name, or 'default' for the first camera")
      ->capture_default_str()
      ->group(group);
  command->add_option("--color-space", args.color_space, "Gray, RAW or BGR24 (default Gray)")->group(group);
  command->add_option("--bits", args.bits, "Bits per channel: 8, 10 or 12 (default 8)")->group(group);
  command->add_option("--port", args.port, "Port, 0 to 3")->group(group);
  command->add_option("--line", args.line, "Line in (0)")->group(group);
  command->add_flag("--external-trigger", args.external_trigger, "Ask for external triggering")->group(group);
  command->add_option("--start-row", args.start_row, "Start row of the image part")->group(group);
  command->add_option("--start-column", args.start_column, "Start column of the image part")->group(group);
  command->add_option("--width", args.width, "Image width (0: the sensor's, less twice the start column)")
      ->group(group);
  command->add_option("--height", args.height, "Image height (0: the sensor's, less twice the start row)")
      ->group(group);
  command->add_option("--generic", args.generic, "A generic open parameter (a string); repeatable")
      ->allow_extra_args(false)
      ->group(group);
  command->add_option("--open", args.open, "Any open parameter as KEY=VALUE; repeatable")
      ->allow_extra_args(false)
      ->group(group);
}

// The command word of the command line, skipping global options.
std::string CommandWord(int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (kValueOptions.count(arg)) {
      ++i;
      continue;
    }
    if (!arg.empty() && arg[0] == '-') continue;
    return arg;
  }
  return {};
}

uint64_t WholeNumber(const std::string &what, const std::string &text, uint64_t least, uint64_t most) {
  const halcon::Value value = tbacq::ParseValue(text, tbacq::ValueType::kAuto, what);
  if (value.type != LONG_PAR || value.l < static_cast<int64_t>(least) || static_cast<uint64_t>(value.l) > most)
    throw tbacq::ToolError(what,
                           "expected a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                               ", got '" + text + "'",
                           kExitUsage);
  return static_cast<uint64_t>(value.l);
}

int Fail(const tbacq::ToolError &error) {
  std::cerr << "tbacq: " << error.what() << "\n";
  return error.exit_code();
}

}  // namespace

int main(int argc, char **argv) {
  CLI::App app{"tbacq: Talbrix cameras through the HALCON interface module hAcqTalbrix", "tbacq"};
  app.require_subcommand(1);
  app.fallthrough();
  app.set_version_flag("--version", std::string("tbacq ") + TBACQ_VERSION);
  app.footer(
      "Errors name the failing step and the module's code with its meaning; the exit code is 1 when the "
      "module, a camera or a file refused, 2 for wrong input. See docs/tbacq.md.\n");

  tbacq::GlobalOptions global;
  app.add_option("--module", global.module_path, "Interface module (default: the one beside tbacq)");
  app.add_option("--registry", global.registry,
                 "Registry file the module reads (default: $TALBRIX_REGISTRY, else talbrix-sim.reg beside tbacq)");
  app.add_option("--language", global.language, "Message language: english, chinese or tradchinese");
  app.add_flag("-v,--verbose", global.verbose, "Show the host trace of the module's checked calls");

  CLI::App *list = app.add_subcommand("list", "List the connected cameras, one display name a line");

  std::vector<std::string> queries;
  CLI::App *info = app.add_subcommand("info", "Answer information queries (all of them without QUERY)");
  info->add_option("query", queries, "Query name (device, revision, parameters, ...) or code");

  OpenArgs open_args;
  bool markdown = false;
  CLI::App *params = app.add_subcommand("params", "The parameter catalogue, read from the module");
  params->add_flag("--markdown", markdown, "Write a Markdown table (docs/parameters.md)");
  AddOpenOptions(params, open_args);

  std::vector<std::string> names;
  CLI::App *get = app.add_subcommand("get", "Read parameters of an opened camera");
  get->add_option("name", names, "Parameter names (also NAME_values, NAME_range, NAME_description)")->required();
  AddOpenOptions(get, open_args);

  std::vector<std::string> assignments;
  bool as_int = false, as_real = false, as_string = false;
  CLI::App *set = app.add_subcommand("set", "Set parameters of an opened camera and show what it reads back");
  set->add_option("assignment", assignments, "NAME=VALUE (123 is an integer, 1.5 a real, other text a string)")
      ->required();
  CLI::Option *int_flag = set->add_flag("--int", as_int, "Pass every value as an integer");
  CLI::Option *real_flag = set->add_flag("--real", as_real, "Pass every value as a real");
  CLI::Option *string_flag = set->add_flag("--string", as_string, "Pass every value as a string");
  int_flag->excludes(real_flag)->excludes(string_flag);
  real_flag->excludes(string_flag);
  AddOpenOptions(set, open_args);

  tbacq::GrabPlan plan;
  std::vector<std::string> settings;
  std::string count_text, every_text, timeout_text;
  CLI::App *grab = app.add_subcommand("grab", "Grab frames, optionally saving them as PNG files");
  AddOpenOptions(grab, open_args);
  grab->add_option("--set", settings, "NAME=VALUE set before grabbing; repeatable (\"quotes\" make a string)")
      ->allow_extra_args(false);
  grab->add_option("-n,--count", count_text, "Number of grabs (default 1)");
  grab->add_flag("--async", plan.async, "Grab start, then asynchronous grabs");
  grab->add_option("--timeout", timeout_text, "Grab timeout in milliseconds (default: the module's, 1000)");
  grab->add_option("-o,--out", plan.out_dir, "Folder for the PNG files (created when missing)");
  grab->add_option("--every", every_text, "Save every K-th frame (default 1)");

  std::string script_file;
  CLI::App *script = app.add_subcommand("script", "Run a session from a file ('-' reads standard input)");
  script->add_option("file", script_file, "Script file, or - for standard input")->required();

  const std::string word = CommandWord(argc, argv);
  if (!word.empty() && !kCommands.count(word)) {
    std::cerr << "tbacq: unknown command '" << word << "' (list, info, params, get, set, grab, script; see --help)\n";
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &error) {
    if (error.get_exit_code() == 0) return app.exit(error);
    std::cerr << "tbacq: " << error.what() << "\nRun 'tbacq --help' for more information.\n";
    return kExitUsage;
  }

  try {
    if (!count_text.empty()) plan.count = WholeNumber("grab --count", count_text, 1, UINT32_MAX);
    if (!every_text.empty()) plan.every = WholeNumber("grab --every", every_text, 1, UINT32_MAX);
    if (!timeout_text.empty())
      plan.timeout_ms = static_cast<int64_t>(WholeNumber("grab --timeout", timeout_text, 1, INT32_MAX));
    // Check what can be checked before the module is loaded.
    tbacq::OpenSpec spec;
    if (*params || *get || *set || *grab) spec = open_args.Spec();
    const tbacq::ValueType type = as_int      ? tbacq::ValueType::kInteger
                                  : as_real   ? tbacq::ValueType::kReal
                                  : as_string ? tbacq::ValueType::kString
                                              : tbacq::ValueType::kAuto;
    const auto typed = tbacq::ParseAssignments(assignments, type, "set");
    plan.settings = tbacq::ParseAssignments(settings, tbacq::ValueType::kAuto, "set");
    if (*grab) tbacq::PrepareGrab(plan);
    for (const std::string &query : queries) tbacq::InfoQueryCode(query);
    std::ifstream script_stream;
    if (*script && script_file != "-") {
      script_stream.open(script_file);
      if (!script_stream) throw tbacq::ToolError("script", "cannot read " + script_file);
    }

    tbacq::Session session(global);
    if (*list) {
      const size_t cameras = tbacq::CommandList(session, std::cout);
      tbacq::PrintLoadedFiles(session, std::cout);
      return cameras > 0 ? kExitOk : kExitFailure;
    }
    if (*info) {
      tbacq::CommandInfo(session, queries, std::cout);
      return kExitOk;
    }
    if (*script) {
      tbacq::RunScript(session, script_file == "-" ? std::cin : script_stream,
                       script_file == "-" ? "stdin" : script_file, std::cout);
      return kExitOk;
    }

    if (*params) {
      // The catalogue queries need an opened camera; without one, the
      // parameter lists are still shown, and the run fails afterwards.
      std::unique_ptr<halcon::Handle> camera;
      try {
        camera = session.Open(spec);
      } catch (const tbacq::ToolError &error) {
        tbacq::CommandParams(session, nullptr, markdown, std::cout);
        std::cout.flush();
        std::cerr << "tbacq: " << error.what()
                  << "\ntbacq: params: descriptions, values and ranges need an opened camera; only the "
                     "parameter lists are shown\n";
        return error.exit_code();
      }
      tbacq::CommandParams(session, camera.get(), markdown, std::cout);
      const Herror status = camera->Close();
      session.FlushTrace();
      tbacq::Check("close", status);
      return kExitOk;
    }
    std::unique_ptr<halcon::Handle> handle = session.Open(spec);
    if (*get) tbacq::CommandGet(session, *handle, names, std::cout);
    if (*set) tbacq::CommandSet(session, *handle, typed, std::cout);
    if (*grab) {
      std::cout << "grabbing " << plan.count << " frame(s) from " << handle->Instance().open.device
                << (plan.async ? " (asynchronous)" : "") << "\n"
                << std::flush;
      const tbacq::GrabSummary summary = tbacq::RunGrab(session, *handle, plan);
      tbacq::PrintSummary(summary, plan, std::cout);
      tbacq::CheckGrabRun(summary);
    }
    const Herror status = handle->Close();
    session.FlushTrace();
    tbacq::Check("close", status);
    handle.reset();
    // Everything the module allocated through the host for the handle must be
    // freed by its close.
    if (const size_t left = halcon::LiveAllocationCount())
      std::cerr << "tbacq: warning: the module left " << left << " host allocation(s), "
                << halcon::LiveAllocationBytes() << " bytes, after close\n";
    return kExitOk;
  } catch (const tbacq::ToolError &error) {
    std::cout.flush();
    return Fail(error);
  } catch (const std::exception &error) {
    std::cout.flush();
    std::cerr << "tbacq: " << error.what() << "\n";
    return kExitFailure;
  }
}
