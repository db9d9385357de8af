// Shared set-up of the runtime tests: an initialised thread and the test server
// registered by the registration program, run as its own process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/com/com.h"
#include "platform/kernel/process.h"
#include "testkit/home.h"

inline std::string test_library(const char* name) {
  return (testkit::bin_dir().parent_path() / "lib" / (std::string("lib") + name + ".so")).string();
}

// Runs zentaro-regsvr with `args`; its exit code.
inline DWORD run_regsvr(std::vector<std::string> args) {
  platform::kernel::LaunchRequest request;
  request.program = (testkit::bin_dir() / "zentaro-regsvr").string();
  request.args = {"zentaro-regsvr"};
  request.args.insert(request.args.end(), args.begin(), args.end());
  auto process = platform::kernel::start_process(request);
  if (!process || !process->wait(20000)) return 0xFFFFFFFF;
  return process->exit_code();
}

class ComTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(run_regsvr({test_library("com_test_server")}), 0u);
  }
  void TearDown() override { CoUninitialize(); }
};
