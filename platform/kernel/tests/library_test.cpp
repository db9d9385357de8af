/*
 * Exercises loading a plugin library in two ways: through the Library wrapper and through the
 * Win32-style LoadLibraryA, GetProcAddress and FreeLibrary. Both tests load the same plugin by its
 * full path, call the functions they looked up to prove the pointers usable, then check how a
 * missing symbol or library is reported. The wrapper reports through ok() and an error text, the
 * Win32 calls through a null result and GetLastError().
 */
#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "testkit/home.h"

namespace pk = platform::kernel;

namespace {
std::string plugin() {
  return (testkit::bin_dir().parent_path() / "lib" / "libkernel_test_plugin.so").string();
}
}  // namespace

TEST(Library, LoadsLooksUpAndUnloads) {
  pk::Library lib(plugin());
  ASSERT_TRUE(lib.ok()) << lib.error();
  auto answer = reinterpret_cast<int (*)()>(lib.symbol("plugin_answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(lib.symbol("no_such_symbol"), nullptr);

  void* both[2] = {};
  EXPECT_TRUE(lib.symbols({"plugin_answer", "plugin_twice"}, both));
  EXPECT_NE(both[0], nullptr);
  EXPECT_NE(both[1], nullptr);
  // The slots start non-null, so the null checks below pass only if the failed lookup cleared
  // them, even slot 0, whose name does exist.
  void* some[3] = {reinterpret_cast<void*>(1), reinterpret_cast<void*>(1),
                   reinterpret_cast<void*>(1)};
  EXPECT_FALSE(lib.symbols({"plugin_answer", "missing_one", "plugin_twice"}, some));
  EXPECT_EQ(some[0], nullptr);  // all or none
  EXPECT_EQ(some[2], nullptr);
  EXPECT_NE(lib.error().find("missing_one"), std::string::npos);
  lib.unload();
  EXPECT_FALSE(lib.ok());
  EXPECT_EQ(lib.symbol("plugin_answer"), nullptr);

  pk::Library missing("/no/such/library.so");
  EXPECT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().empty());
}

TEST(Library, Win32Calls) {
  HMODULE m = LoadLibraryA(plugin().c_str());
  ASSERT_NE(m, nullptr);
  auto twice = reinterpret_cast<int (*)(int)>(GetProcAddress(m, "plugin_twice"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice(21), 42);
  EXPECT_EQ(GetProcAddress(m, "nope"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // By ordinal: a "name" below 0x10000 is never read as text.
  auto seventh =
      reinterpret_cast<int (*)()>(GetProcAddress(m, reinterpret_cast<LPCSTR>(uintptr_t{7})));
  ASSERT_NE(seventh, nullptr);
  EXPECT_EQ(seventh(), 7);
  // An ordinal with no function behind it fails like an unknown name, with the same error code.
  EXPECT_EQ(GetProcAddress(m, reinterpret_cast<LPCSTR>(uintptr_t{8})), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(m));
  // A bare name is found among the suite's libraries, whoever's search the loader uses.
  HMODULE bare = LoadLibraryA("libkernel_test_plugin.so");
  ASSERT_NE(bare, nullptr);
  EXPECT_NE(GetProcAddress(bare, "plugin_answer"), nullptr);
  EXPECT_TRUE(FreeLibrary(bare));
  EXPECT_EQ(LoadLibraryA("/no/such.so"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}
