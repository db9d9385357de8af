// What the stand-in's tests share: the server library registered in a fresh home, the
// switches, the loop, captures and the call log with device contexts left out.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/gdi.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/golden.h"
#include "testkit/home.h"
#include "uilibrary/calls.h"

namespace uilibrary_test {

class StandInTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    const std::string lib = (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string();
    ASSERT_EQ(platform::com::register_server_library(lib), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  // Makes object `name` ("UIFramePainter", ...) absent or present again.
  static void set_absent(const char* name, bool absent) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, outside::uilibrary::kAbsentKey, 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD value = absent ? 1 : 0;
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }

  // Runs the loop until nothing waits (a bounded number of messages).
  static void pump() {
    MSG m;
    for (int n = 0; n < 1000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) DispatchMessage(&m);
  }

  static platform::gdi::Surface capture(HWND h) {
    platform::gdi::Surface shot;
    EXPECT_TRUE(platform::ui::capture_window(h, shot));
    return shot;
  }

  static uint32_t pixel(const platform::gdi::Surface& s, int x, int y) {
    return s.at(x, y) & 0xFFFFFF;
  }

  static std::filesystem::path golden(const char* name) {
    return std::filesystem::path(ZENTARO_UILIBRARY_GOLDENS) / name;
  }

  // The log, with a painter's device context (its first argument, which differs from run
  // to run) written as "dc".
  static std::vector<std::string> calls() {
    std::vector<std::string> lines = outside::uilibrary::read_calls();
    for (std::string& line : lines) {
      const size_t open = line.find(" 3(");
      if (line.rfind("UI", 0) != 0 || open == std::string::npos) continue;
      const size_t comma = line.find(',', open);
      if (comma != std::string::npos) line.replace(open + 3, comma - open - 3, "dc");
    }
    return lines;
  }
};

}  // namespace uilibrary_test
