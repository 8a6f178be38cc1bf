/*
 * Checks the platform helpers that say why a name cannot be opened as an input file. The first
 * test builds one entry of each kind in a temporary folder: a file, a symlink to it, a named pipe
 * and a bound Unix socket. It adds /dev/null and the folder itself, then expects NonRegularKind to
 * name the kind and NotRegularFileText to wrap it as "name: not a regular file (kind)", or to give
 * "" for the rest. The second test expects UnreadableFileText to give "name: " plus the system
 * error text for missing, dangling or unreadable names, and "" otherwise.
 */
#include "platform/file_kind.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/fixtures.h"

namespace {
namespace fs = std::filesystem;

TEST(FileKindTest, NamesEveryKindThatIsNotARegularFile) {
  const std::string folder = testsupport::TempFolder("file-kind");
  const std::string regular = folder + "/clip.mp4";
  std::ofstream(regular) << "data";
  const std::string link = folder + "/link.mp4";
  // The link points at a regular file and expects "", so a link is judged by what it points to.
  fs::create_symlink(regular, link);
  const std::string fifo = folder + "/pipe.mp4";
  // The pipe is only created and never opened, so asking for its kind must not wait for a writer.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketName = folder + "/socket.mp4";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed by {}, and at most one byte less than sun_path is copied, so the path
  // always stays terminated.
  std::strncpy(address.sun_path, socketName.c_str(), sizeof address.sun_path - 1);
  // bind is what makes the socket appear as a name in the folder.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const struct {
    std::string name;
    std::string kind;
  } cases[] = {
      {regular, ""},
      {link, ""},
      {folder + "/missing.mp4", ""},
      {fifo, "a named pipe"},
      {"/dev/null", "a character device"},
      {socketName, "a socket"},
      {folder, "a folder"},
  };
  // A missing name gives "" from both helpers; UnreadableFileText in the next test is the one that
  // reports it.
  for (const auto& c : cases) {
    EXPECT_EQ(platform::NonRegularKind(c.name), c.kind) << c.name;
    EXPECT_EQ(platform::NotRegularFileText(c.name),
              c.kind.empty() ? "" : c.name + ": not a regular file (" + c.kind + ")")
        << c.name;
  }
  close(fd);
}

TEST(FileKindTest, SaysWhyANameCannotBeReadAsTheOpenWould) {
  const std::string folder = testsupport::TempFolder("file-readable");
  const std::string regular = folder + "/clip.mp4";
  std::ofstream(regular) << "data";
  const std::string locked = folder + "/locked.mp4";
  std::ofstream(locked) << "data";
  // With no permission bits, reading fails for any user but root; the bits are given back after
  // the checks.
  fs::permissions(locked, fs::perms::none);
  // As root every file can be read: the locked case then reads too.
  const bool lockedReads = access(locked.c_str(), R_OK) == 0;
  // The link's target never exists, so following it fails as a missing name does.
  fs::create_symlink(folder + "/gone.mp4", folder + "/dangling.mp4");
  const struct {
    std::string name, text;
  } cases[] = {
      {regular, ""},
      {folder, ""},  // a folder is NotRegularFileText's to refuse
      {folder + "/missing.mp4", folder + "/missing.mp4: No such file or directory"},
      {folder + "/dangling.mp4", folder + "/dangling.mp4: No such file or directory"},
      {locked, lockedReads ? "" : locked + ": Permission denied"},
  };
  // A failing case reads like "<folder>/missing.mp4: No such file or directory".
  for (const auto& c : cases) EXPECT_EQ(platform::UnreadableFileText(c.name), c.text) << c.name;
  fs::permissions(locked, fs::perms::owner_all);
}

}  // namespace
