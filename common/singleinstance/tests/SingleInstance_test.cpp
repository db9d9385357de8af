// The once-at-a-time start: the named mutex as copies of a program find it, and the
// greeting as the UI library's stand-in records it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "common/SingleInstance.h"
#include "platform/com/com.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/shell/system.h"
#include "testkit/home.h"
#include "uilibrary/calls.h"

namespace {

constexpr const char* kName = "ZEVUVEZ_MUTEX";

TEST(SingleInstance, OneCopyHoldsTheMutexUntilItGoes) {
  std::optional<CSingleInstance> first(std::in_place, kName);
  EXPECT_EQ(first->Result(), CSingleInstance::kFirst);
  {
    CSingleInstance second(kName);
    EXPECT_EQ(second.Result(), CSingleInstance::kAnotherRuns);
    EXPECT_FALSE(second.First());
  }
  // the second copy closed nothing of the first's
  HANDLE seen = OpenMutexA(SYNCHRONIZE, FALSE, kName);
  EXPECT_NE(seen, nullptr);
  if (seen) CloseHandle(seen);

  // gone with the first copy: the next start is the first again
  first.reset();
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, kName), nullptr) << "closed with its last handle";
  CSingleInstance again(kName);
  EXPECT_TRUE(again.First());
}

TEST(SingleInstance, AMutexOfAnotherNameDoesNotCount) {
  HANDLE other = CreateMutexA(nullptr, TRUE, "ZEVUVEZUTIL_MUTEX");
  ASSERT_NE(other, nullptr);
  CSingleInstance instance(kName);
  EXPECT_TRUE(instance.First());
  ReleaseMutex(other);
  CloseHandle(other);
}

TEST(UILibraryGreeting, PassesTheProgramsHandleThreadAndProductWordAndItsAnswer) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  // without the library: -1, and the program goes on
  EXPECT_EQ(GreetUILibrary("Orvex"), -1);

  const std::string lib = (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string();
  ASSERT_EQ(platform::com::register_server_library(lib), S_OK);
  EXPECT_EQ(GreetUILibrary("Orvex"), 0);
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, outside::uilibrary::kSwitchesKey, 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const DWORD refused = 5;
  RegSetValueExA(key, "StartupResult", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&refused),
                 sizeof refused);
  RegCloseKey(key);
  EXPECT_EQ(GreetUILibrary("Orvex"), 5);
  CoUninitialize();

  const std::string call =
      "UILibrary 1(" +
      std::to_string(static_cast<LONG>(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)))) +
      ", " + std::to_string(GetCurrentThreadId()) + ", \"Orvex\")";
  EXPECT_THAT(outside::uilibrary::read_calls(), testing::ElementsAre(call + " = 0", call + " = 5"));
}

}  // namespace
