#include "cli/command_line.h"

#include <iostream>
#include <memory>
#include <utility>
#include <vector>

namespace cli {
namespace {

constexpr size_t kLineWidth = 80;
constexpr size_t kOptionColumn = 32;  // where the option descriptions start

// `text` in lines of at most `width` characters where it can, broken at
// spaces outside square brackets (so "[-i IN2 ... -o OUT2 ...]" stays
// whole); the lines after the first start with `indent` spaces.
std::string Wrapped(const std::string& text, size_t width, size_t indent) {
  std::vector<std::string> words(1);
  int depth = 0;
  for (char c : text) {
    if (c == '[') ++depth;
    if (c == ']') --depth;
    if (c == ' ' && depth <= 0) {
      words.emplace_back();
    } else {
      words.back() += c;
    }
  }
  std::string wrapped;
  size_t column = 0;
  for (const std::string& word : words) {
    if (column > indent && column + 1 + word.size() > width) {
      wrapped += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!wrapped.empty()) {
      wrapped += ' ';
      ++column;
    }
    wrapped += word;
    column += word.size();
  }
  return wrapped;
}

// CLI11's help with our usage line first: "usage: vvc-cli convert [--format
// CODE] ... [--] FILE..." (the synopsis shows how options go together,
// which a plain list of options cannot), then the description, the
// argument, option and command lists and the footer, wrapped to the width
// of a terminal.
class UsageFormatter : public CLI::Formatter {
 public:
  explicit UsageFormatter(std::string synopsis) : synopsis_(std::move(synopsis)) {
    label("Positionals", "arguments");
    column_width(kOptionColumn);
  }

  std::string make_description(const CLI::App*) const override { return ""; }

  std::string make_usage(const CLI::App* app, std::string name) const override {
    const std::string start = "usage: " + name + " ";
    std::string text = Wrapped(start + synopsis_, kLineWidth, start.size()) + "\n";
    if (!app->get_description().empty())
      text += "\n" + Wrapped(app->get_description(), kLineWidth, 0) + "\n";
    return text;
  }

  std::string make_option_desc(const CLI::Option* option) const override {
    return Wrapped(option->get_description(), kLineWidth - kOptionColumn, 0);
  }

  std::string make_footer(const CLI::App* app) const override {
    return app->get_footer().empty() ? "" : Wrapped(app->get_footer(), kLineWidth, 0) + "\n";
  }

 private:
  std::string synopsis_;
};

const char* const kHelpFlag = "-h,--help";
const char* const kHelpText = "print this text";

}  // namespace

void SetUsage(CLI::App& app, const std::string& synopsis) {
  app.formatter(std::make_shared<UsageFormatter>(synopsis));
  // Lists headed "options:" and "commands:" like "usage:"; the help flag
  // is made again to join that list.
  app.option_defaults()->group("options");
  app.set_help_flag(kHelpFlag, kHelpText);
}

CLI::App* AddCommand(CLI::App& app, const std::string& name, const std::string& synopsis,
                     const std::string& description, const std::string& details) {
  CLI::App* command = app.add_subcommand(name, description);
  command->group("commands");
  command->footer(details);
  SetUsage(*command, synopsis);
  return command;
}

CLI::Option* AddValueOption(CLI::App& command, const std::string& name,
                            const std::string& valueName, const std::string& description,
                            std::function<void(const std::string&)> store) {
  CLI::Option* option =
      command.add_option_function<std::string>(name, std::move(store), description);
  option->type_name(valueName)->trigger_on_parse();
  return option;
}

std::string ParseProblem(const CLI::ParseError& error) {
  const std::string text = error.what();
  // CLI11 words a missing value "--format: 1 required CODE missing".
  const size_t colon = text.find(':');
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && colon != std::string::npos &&
      text.ends_with(" missing"))
    return text.substr(0, colon) + " needs a value";
  return text;
}

int UsageError(const CLI::App& app, const std::string& problem) {
  const CLI::App* program = app.get_parent();
  // The help of `app` itself (App::help would show the chosen command's).
  const std::string name = program ? program->get_name() + " " + app.get_name() : app.get_name();
  std::cerr << "vvc-cli: " << (program ? app.get_name() + ": " : "") << problem << "\n"
            << app.get_formatter()->make_help(&app, name, CLI::AppFormatMode::Normal);
  return 2;
}

}  // namespace cli
