// A fixture for engine tests that run whole tasks: the installed media
// libraries loaded, a fresh folder of the test's own, and the engine log's
// messages captured in order while the test runs (the log calls its handler
// on the engine's own threads; the handler is removed when the test ends).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

class LoggedEngineTest : public ::testing::Test {
 protected:
  // `folderTag` names the test's folder (see TempFolder).
  explicit LoggedEngineTest(std::string folderTag);

  void SetUp() override;
  void TearDown() override;

  // An error message containing `text` was logged.
  bool ErrorLogged(const std::string& text) const;

  std::string folder;               // the test's own folder
  std::vector<std::string> log;     // every message, in order
  std::vector<std::string> errors;  // the messages of level error, in order

 private:
  std::string folderTag_;
};

}  // namespace testsupport
