/*
 * Loads the real media libraries, then points the engine log's handler at this fixture before each
 * test, so every message lands in `log` and error-level ones also in `errors`.
 */
#include "tests/support/logged_engine_test.h"

#include <utility>

#include "media/binding/engine_log.h"
#include "tests/support/fixtures.h"
#include "tests/support/real_libraries.h"

namespace testsupport {

LoggedEngineTest::LoggedEngineTest(std::string folderTag) : folderTag_(std::move(folderTag)) {}

void LoggedEngineTest::SetUp() {
  LoadRealLibraries();
  media::EngineLog().SetTriggerEventInMainThread(false);
  media::EngineLog().SetOnLog(
      [this](media::TMediaComponent*, uint32_t, media::TLogLevel level, const std::string& text) {
        log.push_back(text);
        if (level == media::llError) errors.push_back(text);
      });
  folder = TempFolder(folderTag_);
}

void LoggedEngineTest::TearDown() {
  // The handler captures `this`, so it has to be cleared before the fixture object goes away.
  media::EngineLog().SetOnLog(nullptr);
}

bool LoggedEngineTest::ErrorLogged(const std::string& text) const {
  for (const auto& line : errors)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace testsupport
