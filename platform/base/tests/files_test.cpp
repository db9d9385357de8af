// Files from outside are opened only when they are plain files: a named pipe or a device
// in their place is refused at once (never waited for, never read without end), and a
// size limit holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fd.h"
#include "testkit/home.h"

namespace fs = std::filesystem;

TEST(RegularFiles, OnlyAPlainFileWithinItsLimitIsOpenedAndRead) {
  const fs::path dir = testkit::make_temp_dir("files");
  std::ofstream(dir / "plain") << "twelve bytes";
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero");
  fs::create_symlink(dir / "plain", dir / "link");
  fs::create_directory(dir / "folder");

  struct Case {
    const char* name;
    uint64_t limit;
    int error;  // 0: read whole
  } const cases[] = {
      {"plain", 12, 0},         {"link", 100, 0},      {"plain", 11, EFBIG},
      {"pipe", 100, ENODEV},    {"zero", 100, ENODEV}, {"folder", 100, EISDIR},
      {"missing", 100, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int error = -1;
    const auto data = platform::read_regular_file(dir / c.name, c.limit, &error);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(data.has_value(), c.error == 0);
    if (data) {
      EXPECT_EQ(*data, "twelve bytes");
    }
    uint64_t size = 0;
    EXPECT_EQ(platform::open_regular_file(dir / c.name, c.limit, &error, &size).valid(),
              c.error == 0);
    if (c.error == 0) {
      EXPECT_EQ(size, 12u);
    }
  }
  // An empty file is read as empty.
  std::ofstream(dir / "empty").flush();
  EXPECT_EQ(platform::read_regular_file(dir / "empty", 0), std::string());
  fs::remove_all(dir);
}
