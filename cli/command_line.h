// The command line of vvc-cli on CLI11: each command is a subcommand with
// its own usage line and options, an option that takes a value checks it
// as it is met (so a bad value names its option), and a usage error prints
// "vvc-cli: COMMAND: problem" with the command's usage on stderr and gives
// exit code 2.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

namespace cli {

// A command as main() runs it once the command line has been parsed.
struct Command {
  CLI::App* Options = nullptr;  // the command's subcommand, holding its options
  // Receives the arguments after "--" (file names even when they start with
  // a dash); null when the command takes no file names.
  std::vector<std::string>* Files = nullptr;
  // What an argument the command does not know is called in the error:
  // "unknown option 'X'".
  std::string Unknown = "option";
  // Converting and playing: Ctrl-C and SIGTERM stop it, and a batch keeps a
  // file open per task.
  bool RunsTasks = false;
  // Checks what needs all the arguments (a file given, pairs complete),
  // then runs the command; returns the exit code.
  std::function<int()> Run;
};

// Makes the help of `app` (the program or a command) start with
// "usage: NAME SYNOPSIS" and the app's description.
void SetUsage(CLI::App& app, const std::string& synopsis);

// Declares command `name` on the program's `app` with its usage line, a
// one-line description (the program's list of commands shows it too) and
// details that end its help.
CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& synopsis,
                     const std::string& description, const std::string& details = "");

// Declares an option that takes one value, shown as `valueName` in the
// help. `store` receives each value where it stands among the arguments
// (so an option given twice keeps the last, and options that belong
// together see each other in order); it throws CLI::ValidationError with
// a text that names the option when the value is unusable.
CLI::Option* AddValueOption(CLI::App& command, const std::string& name,
                            const std::string& valueName, const std::string& description,
                            std::function<void(const std::string&)> store);

// The problem of a parse error as the user reads it: a value's own text,
// "--format needs a value" for a missing one.
std::string ParseProblem(const CLI::ParseError& error);

// Prints "vvc-cli: COMMAND: problem" (no COMMAND when `app` is the
// program) and the usage of `app` to stderr; returns 2.
int UsageError(const CLI::App& app, const std::string& problem);

}  // namespace cli
