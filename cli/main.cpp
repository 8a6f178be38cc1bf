// vvc-cli: the command-line front end of the converter engine.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <clocale>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/global_object.h"
#include "cli/command_convert.h"
#include "cli/command_formats.h"
#include "cli/command_info.h"
#include "cli/command_libraries.h"
#include "cli/command_line.h"
#include "cli/command_play.h"
#include "cli/command_transcode.h"
#include "cli/interrupt.h"
#include "platform/open_file_limit.h"

int main(int argc, char** argv) {
  // File names are handed on in the locale's character set.
  std::setlocale(LC_ALL, "");
  CLI::App program("Vey Video Converter's engine on the command line.", "vvc-cli");
  cli::SetUsage(program, "COMMAND [OPTIONS]");
  // Arguments nobody knows are reported below in the program's own words.
  program.allow_extras();
  // One command; an argument spelled like a command after it stays a file
  // name.
  program.require_subcommand(0, 1);
  bool version = false;
  program.add_flag("--version", version, "print the program name and version");
  std::vector<cli::Command> commands = {
      cli::AddLibrariesCommand(program), cli::AddFormatsCommand(program),
      cli::AddInfoCommand(program),      cli::AddTranscodeCommand(program),
      cli::AddConvertCommand(program),   cli::AddPlayCommand(program)};
  program.footer("vvc-cli COMMAND --help describes a command and its options.");

  // Every argument after "--" names a file. They are split off before
  // parsing: CLI11 ends a command at "--" once its file list has a name and
  // hands the rest to the program.
  const int dashes = static_cast<int>(
      std::find(argv + std::min(argc, 1), argv + argc, std::string_view("--")) - argv);
  const std::vector<std::string> names(argv + std::min(dashes + 1, argc), argv + argc);
  try {
    program.parse(dashes, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << program.help();  // the chosen command's
    return 0;
  } catch (const CLI::ParseError& error) {
    const auto& chosen = program.get_subcommands();
    return cli::UsageError(chosen.empty() ? program : *chosen.front(), cli::ParseProblem(error));
  }

  const std::vector<std::string> unknown = program.remaining();
  if (!unknown.empty())
    return cli::UsageError(program, "unknown command '" + unknown.front() + "'");
  const auto chosen = std::find_if(commands.begin(), commands.end(),
                                   [](const cli::Command& c) { return c.Options->parsed(); });
  if (version) {
    if (chosen != commands.end() || dashes < argc)
      return cli::UsageError(program, "--version takes nothing more");
    std::cout << app::kProductTitle << app::GetVersionText() << "\n";
    return 0;
  }
  if (chosen == commands.end())
    return cli::UsageError(program, dashes < argc ? "unknown command '--'" : "no command given");

  cli::Command& command = *chosen;
  const std::vector<std::string> unknownOptions = command.Options->remaining();
  if (!unknownOptions.empty())
    return cli::UsageError(*command.Options,
                           "unknown " + command.Unknown + " '" + unknownOptions.front() + "'");
  if (dashes < argc) {
    if (!command.Files)
      return cli::UsageError(*command.Options, "unknown " + command.Unknown + " '--'");
    command.Files->insert(command.Files->end(), names.begin(), names.end());
  }
  if (command.RunsTasks) {
    cli::InstallInterruptHandlers();
    // Each task of a transcode batch keeps its input open until it has run.
    platform::RaiseOpenFileLimit();
  }
  return command.Run();
}
