// Test main: every test program runs with its own temporary ZENTARO_HOME, so tests never
// touch each other's state or the user's. Under CTest each test case is its own process
// and so gets its own home. Child processes started by a test inherit it. The machine's CD
// drives are not served as drive letters unless a test asks (ZENTARO_CD_DEVICES). Programs
// show no window on the tester's desktop (ZENTARO_DISPLAY) and speak English whatever the
// tester's locale, unless a test asks otherwise for a program it starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "testkit/home.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testkit::TempHome home;
  setenv("ZENTARO_CD_DEVICES", "", 0);
  setenv("ZENTARO_DISPLAY", "headless", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "C.UTF-8", 1);
  return RUN_ALL_TESTS();
}
