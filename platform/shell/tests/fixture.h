// What the shell layer's tests share: a drive D: over a fresh folder, files made in it,
// a search collected into names, and the user's XDG folders inside the test's home.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/home.h"
#include "platform/paths.h"
#include "platform/shell/files.h"
#include "platform/text.h"

namespace shelltest {

namespace fs = std::filesystem;

// Drive D: is a fresh folder of the test's home; HOME and XDG_CONFIG_HOME point into the
// home too, so the autostart and desktop folders are the test's own.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Folders of this test's own, also when every test runs in one process.
    const fs::path mine =
        platform::home_dir() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root = mine / "d";
    fs::create_directories(root);
    ASSERT_TRUE(platform::path::set_drive('D', root));
    user = mine / "user";
    fs::create_directories(user / ".config");
    setenv("HOME", user.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (user / ".config").c_str(), 1);
  }

  // Makes a file (and its folders) under D:, holding `text`.
  fs::path make(const std::string& relative, const std::string& text = "x") {
    fs::path p = root / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  fs::path root, user;
};

// The names a search finds, in its order.
inline std::vector<std::string> find_all(const std::string& pattern) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return out;
  do out.emplace_back(data.cFileName);
  while (FindNextFileA(h, &data));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  FindClose(h);
  return out;
}

// The names in a native folder, sorted.
inline std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace shelltest
