/*
 * Lists every catalogue entry by category, reading each entry's section from the format presets
 * file that the global object names. When the converter libraries loaded, it also checks whether
 * those defaults can be produced. An entry is marked unavailable when its section is absent or
 * when the check reports missing pieces, and the marked entries are counted for the closing
 * summary. If the libraries failed to load, the listing still prints, but only missing sections
 * are marked and the summary gives way to an error and exit code 1.
 */
#include "cli/command_formats.h"

#include <cstdio>
#include <iostream>

#include "app/entry_availability.h"
#include "app/format_catalogue.h"
#include "app/format_sections.h"
#include "app/global_object.h"
#include "cli/media_libraries.h"
#include "platform/ini_file.h"

namespace cli {
namespace {

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  // Puts a comma and space between parts, so {"a", "b"} gives "a, b" and an empty vector gives an
  // empty string.
  for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

int RunFormats(const std::string& folder) {
  const bool loaded = LoadMediaLibraries(media::ConverterLibraries, folder);
  auto global = app::TGlobalObject::CreateAtStart();
  const platform::IniFile presets(global->FormatFileName());
  platform::IniFile::ReadScope scope(presets);  // one parse for the whole listing

  std::printf("format presets: %s\n", presets.Path().c_str());
  int unavailable = 0;
  for (const app::TFormatCategory& category : app::FormatCategories()) {
    std::printf("\n%2d  %s\n", category.Number, category.Caption);
    for (const app::TFormatEntry& entry : app::CategoryEntries(category.Number)) {
      std::string mark;
      const app::TPresetDefaults preset = app::ReadEntryDefaults(presets, entry.Code);
      if (!preset.Present) {
        mark = "unavailable: no section " + app::FormatSectionName(entry.Code);
      } else if (loaded) {
        const auto availability = app::CheckEntryAvailability(preset.Defaults);
        if (!availability.Available) mark = "unavailable: missing " + Joined(availability.Missing);
      }
      if (!mark.empty()) ++unavailable;
      // The bracketed mark is added only when there is one; the temporary from mark + "]" lives
      // until printf returns.
      std::printf("  %6d  %s%s%s\n", entry.Code, entry.Name, mark.empty() ? "" : "  [",
                  mark.empty() ? "" : (mark + "]").c_str());
    }
  }
  // Flushes the listing before the error goes to stderr, so on a shared terminal the error follows
  // it.
  std::fflush(stdout);
  if (!loaded) {
    std::cerr << "vvc-cli: formats: media libraries not loaded, availability not checked\n";
    return 1;
  }
  std::cout << "\n"
            << app::FormatEntries().size() << " formats, " << unavailable << " unavailable\n";
  return 0;
}

}  // namespace

// The shared helper supplies the library folder option and passes its value to RunFormats.
Command AddFormatsCommand(CLI::App& app) {
  return AddLibraryFolderCommand(app, "formats",
                                 "list the output formats, marking unavailable ones", RunFormats);
}

}  // namespace cli
