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
  fs::create_symlink(regular, link);
  const std::string fifo = folder + "/pipe.mp4";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string socketName = folder + "/socket.mp4";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketName.c_str(), sizeof address.sun_path - 1);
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
  for (const auto& c : cases) {
    EXPECT_EQ(platform::NonRegularKind(c.name), c.kind) << c.name;
    EXPECT_EQ(platform::NotRegularFileText(c.name),
              c.kind.empty() ? "" : c.name + ": not a regular file (" + c.kind + ")")
        << c.name;
  }
  close(fd);
}

}  // namespace
