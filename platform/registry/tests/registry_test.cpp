/*
 * Exercises the registry through its Win32-style Reg calls and through the Key and Value wrappers,
 * which work on the same store and can share handles. Tests build keys under a hive, read them
 * back by another handle, spelling or path, and compare contents, order and error codes. They
 * count on an empty store at the start: creating kApp must report a new key, and listings are
 * compared whole. The later tests turn to state around the store: the read-only switch for the
 * machine hive, damaged files on disk, threads sharing a handle and a process that forks.
 */
#include "platform/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/home.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using platform::registry::Key;
using platform::registry::Value;
using ::testing::ElementsAre;

namespace {

// Relative to a hive, so the same path can be tried under both the user's and the machine's hive
// to show that they don't share keys.
const char* const kApp = "Software\\Kova Corporation\\Zentaro\\general";

// Builds the string one byte at a time so that zeros inside it count: bytes({0, 1, 0, 255, 0}) has
// size 5, where a plain literal read as a C string would end at its first zero.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

// Keeps the order of the enumeration, so a comparison with ElementsAre checks the order as well as
// the names.
std::vector<std::string> names(const std::vector<Value>& vs) {
  std::vector<std::string> out;
  for (auto& v : vs) out.push_back(v.name);
  return out;
}

}  // namespace

TEST(Registry, CreateReportsNewOrExistingAndKeyNamesIgnoreCase) {
  HKEY k = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kApp, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &k, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // The handle is closed here because the next create stores a new one in the same variable, and
  // the first would then be lost.
  RegCloseKey(k);
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\kova corporation\\ZENTARO\\General", 0, nullptr,
                      REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k, &disposition),
      ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(k);

  // The spelling of the first creation is kept.
  auto zentaro = Key::open(HKEY_CURRENT_USER, "software\\KOVA CORPORATION\\zentaro");
  ASSERT_TRUE(zentaro);
  EXPECT_THAT(zentaro.subkeys(), ElementsAre("general"));
  // The temporary Key lives to the end of the full expression, so its handle is still open while
  // subkeys() runs.
  EXPECT_THAT(Key::open(HKEY_CURRENT_USER, "Software").subkeys(), ElementsAre("Kova Corporation"));

  // Hives are separate; a missing key is ERROR_FILE_NOT_FOUND (2).
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApp, 0, KEY_READ, &k), 2);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &k),
            ERROR_FILE_NOT_FOUND);
  // Separators at the ends or doubled are ignored.
  EXPECT_TRUE(Key::open(HKEY_CURRENT_USER, "Software\\\\Kova Corporation\\Zentaro\\"));
}

// Writes all cases through one handle and reads them through a second, first by name and then by
// enumeration, so both ways of reading must return the same bytes.
TEST(Registry, EveryTypeRoundTripsByteExact) {
  auto key = Key::create(HKEY_CURRENT_USER, kApp);
  ASSERT_TRUE(key);
  std::string mib(1 << 20, '\0');
  // A varying pattern makes a cut or shifted block show up, which a constant fill would hide. Byte
  // 0 is 0, byte 1 is 7919 >> 3 = 989, kept as 0xDD, and byte 2 is 1979, kept as 0xBB.
  for (size_t i = 0; i < mib.size(); ++i) mib[i] = static_cast<char>((i * 7919) >> 3);
  struct Case {
    const char* name;
    DWORD type;
    // A std::string with an explicit length, since the data holds zeros that belong to it. The
    // list case is 6 bytes: "a", zero, "bc", zero and the closing zero. The number case is
    // 0x12345678 with its lowest byte first.
    std::string data;
  } cases[] = {
      {"text", REG_SZ, std::string("Zentaro \xE6\x97\xA5\xE6\x9C\xAC", 14) + '\0'},
      {"expand", REG_EXPAND_SZ, std::string("%HOME%\\x", 8) + '\0'},
      {"binary", REG_BINARY, bytes({0, 1, 0, 255, 0})},
      {"number", REG_DWORD, bytes({0x78, 0x56, 0x34, 0x12})},
      {"list", REG_MULTI_SZ, std::string("a\0bc\0\0", 6)},
      {"empty", REG_BINARY, ""},
      {"odd type", 0x1234, bytes({9, 8, 7})},
      {"", REG_SZ, std::string("default\0", 8)},
      {"back\\slash\\name", REG_SZ, std::string("x\0", 2)},
      {"big", REG_BINARY, mib},
  };
  for (auto& c : cases) ASSERT_EQ(key.set(c.name, c.type, c.data), ERROR_SUCCESS) << c.name;

  auto fresh = Key::open(HKEY_CURRENT_USER, kApp);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = fresh.get(c.name);
    // Has to be an ASSERT: the lines below dereference the optional result.
    ASSERT_TRUE(v);
    EXPECT_EQ(v->type, c.type);
    // Compared inside EXPECT_TRUE so that a mismatch in the 1 MiB case doesn't print both blocks.
    EXPECT_TRUE(v->data == c.data);
  }
  // Enumeration gives the values in the order they were made, with their exact names.
  auto all = fresh.values();
  // Stops the test on a wrong count, because the loop below uses the index of the listing to read
  // the case table.
  ASSERT_EQ(all.size(), std::size(cases));
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].name, cases[i].name);
    EXPECT_TRUE(all[i].data == cases[i].data);
  }
}

TEST(Registry, ValueNamesKeepCaseAndPlace) {
  auto key = Key::create(HKEY_CURRENT_USER, kApp);
  ASSERT_EQ(key.set_string("Path", "one"), ERROR_SUCCESS);
  ASSERT_EQ(key.set_dword("Count", 1), ERROR_SUCCESS);
  ASSERT_EQ(key.set_string("Last", "z"), ERROR_SUCCESS);
  // A by-name lookup ignores case; a write under another case replaces the value in place
  // and keeps the first spelling.
  EXPECT_EQ(key.get_string("PATH"), "one");
  ASSERT_EQ(key.set_string("path", "two"), ERROR_SUCCESS);
  EXPECT_THAT(names(key.values()), ElementsAre("Path", "Count", "Last"));
  EXPECT_EQ(key.get_string("Path"), "two");
  // Deleted and made again: it moves to the end.
  EXPECT_EQ(key.remove("count"), ERROR_SUCCESS);
  // The second removal tells a missing value apart from a successful delete, and proves that the
  // first one, spelled in another case, took effect.
  EXPECT_EQ(key.remove("count"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(key.set_dword("Count", 2), ERROR_SUCCESS);
  EXPECT_THAT(names(key.values()), ElementsAre("Path", "Last", "Count"));
  // Subkeys, too, come in the order they were made.
  for (const char* n : {"zeta", "Alpha", "mid"}) ASSERT_TRUE(Key::create(key.handle(), n));
  // The creation order differs from alphabetical order with or without regard to case, so a sorted
  // listing would fail here.
  EXPECT_THAT(key.subkeys(), ElementsAre("zeta", "Alpha", "mid"));
}

// One value by the path of its key, in one call: names match without regard to case and
// the value comes back with its stored spelling, type and data.
TEST(Registry, ReadValueFindsAValueByItsKeysPath) {
  auto key = Key::create(HKEY_CURRENT_USER, kApp);
  ASSERT_EQ(key.set_string("Path", "one"), ERROR_SUCCESS);
  // The empty name is a value of its own, and its data has a zero in the middle that read_value
  // must not stop at.
  ASSERT_EQ(key.set("", REG_BINARY, bytes({1, 0, 2})), ERROR_SUCCESS);
  // One path component is a single character over REG_MAX_KEY_NAME. The table expects
  // ERROR_INVALID_PARAMETER for it, unlike a path that merely doesn't exist, which gives
  // ERROR_FILE_NOT_FOUND.
  const std::string too_long = "Software\\" + std::string(REG_MAX_KEY_NAME + 1, 'x');
  struct Case {
    HKEY root;
    std::string path;
    const char* name;
    LONG result;
    const char* stored_name;
    DWORD type;
    // The text rows expect 4 bytes for "one": set_string stores the terminating zero as part of
    // the data. In the rows with an empty path, the root handle itself is the key to read.
    std::string data;
  } cases[] = {
      {HKEY_CURRENT_USER, kApp, "Path", ERROR_SUCCESS, "Path", REG_SZ, std::string("one", 4)},
      {HKEY_CURRENT_USER, "software\\KOVA CORPORATION\\zentaro\\General\\", "PATH", ERROR_SUCCESS,
       "Path", REG_SZ, std::string("one", 4)},
      {key.handle(), "", "path", ERROR_SUCCESS, "Path", REG_SZ, std::string("one", 4)},
      {key.handle(), "", "", ERROR_SUCCESS, "", REG_BINARY, bytes({1, 0, 2})},
      {HKEY_CURRENT_USER, kApp, "missing", ERROR_FILE_NOT_FOUND, "", 0, ""},
      {HKEY_CURRENT_USER, "Software\\nowhere", "Path", ERROR_FILE_NOT_FOUND, "", 0, ""},
      {HKEY_LOCAL_MACHINE, kApp, "Path", ERROR_FILE_NOT_FOUND, "", 0, ""},
      {HKEY_CURRENT_USER, too_long, "Path", ERROR_INVALID_PARAMETER, "", 0, ""},
      {reinterpret_cast<HKEY>(uintptr_t{0x7ff0}), "", "Path", ERROR_INVALID_HANDLE, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " / " + c.name);
    Value v;
    EXPECT_EQ(platform::registry::read_value(c.root, c.path, c.name, v), c.result);
    // The stored name, type and data columns have a meaning only for successful reads.
    if (c.result != ERROR_SUCCESS) continue;
    EXPECT_EQ(v.name, c.stored_name);
    EXPECT_EQ(v.type, c.type);
    EXPECT_TRUE(v.data == c.data);
  }
}

TEST(Registry, QueryInfoAndEnumerationSizes) {
  auto key = Key::create(HKEY_CURRENT_USER, kApp);
  // Five bytes without a terminator; this is the larger of the two values and sets the maximum
  // data size expected below.
  ASSERT_EQ(key.set("ab", REG_BINARY, "12345"), ERROR_SUCCESS);
  ASSERT_EQ(key.set("\xE6\x97\xA5", REG_SZ, std::string("x\0", 2)), ERROR_SUCCESS);  // 3 bytes
  ASSERT_TRUE(Key::create(key.handle(), "sub"));
  ASSERT_TRUE(Key::create(key.handle(), "longer sub"));
  DWORD subkeys = 0, max_sub = 0, values = 0, max_name = 0, max_data = 0;
  ASSERT_EQ(RegQueryInfoKeyA(key.handle(), nullptr, nullptr, nullptr, &subkeys, &max_sub, nullptr,
                             &values, &max_name, &max_data, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 2u);
  // The length of "longer sub" without its terminator. The longest value name is likewise counted
  // without one, and in bytes: the single character of the second name counts as 3.
  EXPECT_EQ(max_sub, 10u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(max_name, 3u);
  EXPECT_EQ(max_data, 5u);

  struct Case {
    // Room for a name includes its zero, but the length returned does not: "ab" needs room for 3
    // and reports 2. A data_out of 0 means that the returned data size is not checked.
    DWORD index, name_room, data_room;
    bool with_data;
    LONG result;
    DWORD name_out, data_out;
  } cases[] = {
      {0, 3, 5, true, ERROR_SUCCESS, 2, 5},    // exact fit
      {0, 2, 5, true, ERROR_MORE_DATA, 0, 0},  // name has no room for its zero
      {0, 3, 4, true, ERROR_MORE_DATA, 2, 5},  // data too small: size needed comes back
      {0, 3, 0, false, ERROR_SUCCESS, 2, 5},   // size only
      {1, 4, 5, true, ERROR_SUCCESS, 3, 2},   {2, 4, 5, true, ERROR_NO_MORE_ITEMS, 0, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "index " << c.index << " rooms " << c.name_room << "/" << c.data_room);
    char name[16] = {};
    BYTE data[16] = {};
    // Both lengths go in as the room available and come back as the size used or needed, so they
    // are set afresh for each case.
    DWORD nl = c.name_room, dl = c.data_room, type = 0;
    LONG r = RegEnumValueA(key.handle(), c.index, name, &nl, nullptr, &type,
                           c.with_data ? data : nullptr, &dl);
    EXPECT_EQ(r, c.result);
    if (r == ERROR_SUCCESS) {
      EXPECT_EQ(nl, c.name_out);
    }
    // Checked on failure too: with room for 4 bytes the call gives ERROR_MORE_DATA and must still
    // report 5.
    if (c.data_out) {
      EXPECT_EQ(dl, c.data_out);
    }
  }
  char name[32];
  DWORD nl = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(key.handle(), 1, name, &nl, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "longer sub");
  // The call before replaced the room with the length of the name it found, so it is reset before
  // the variable is used again.
  nl = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(key.handle(), 2, name, &nl, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  // By name: too small a buffer gives the size needed; a missing value is 2.
  BYTE small[2];
  // Goes in as 2, the size of the buffer, and comes back as 5, the size of the value "ab", which
  // is found here as "AB".
  DWORD dl = sizeof small, type = 0;
  EXPECT_EQ(RegQueryValueExA(key.handle(), "AB", nullptr, &type, small, &dl), ERROR_MORE_DATA);
  EXPECT_EQ(dl, 5u);
  EXPECT_EQ(RegQueryValueExA(key.handle(), "missing", nullptr, &type, small, &dl),
            ERROR_FILE_NOT_FOUND);
}

TEST(Registry, DeletingKeysAndTrees) {
  auto app = Key::create(HKEY_CURRENT_USER, kApp);
  // Creating a nested path also makes the keys on the way, so a and a\b exist from here on.
  ASSERT_TRUE(Key::create(app.handle(), "a\\b\\c"));
  Key::create(app.handle(), "a\\b").set_dword("v", 1);
  // Opened with full access so that the later write through this handle fails because the key is
  // gone and not for lack of rights.
  auto c = Key::open(app.handle(), "A\\B\\C", KEY_ALL_ACCESS);
  ASSERT_TRUE(c);

  EXPECT_EQ(RegDeleteKeyA(app.handle(), "a\\b"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyA(app.handle(), "a\\b\\c"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(app.handle(), "a\\b\\c"), ERROR_FILE_NOT_FOUND);
  // A handle to a deleted key fails cleanly.
  EXPECT_EQ(c.set_dword("x", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryInfoKeyA(c.handle(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr),
            ERROR_KEY_DELETED);

  // Deleting a\b\c left a and a\b in place; this adds a deeper branch below them, which the tree
  // delete must remove along with the key A itself.
  ASSERT_TRUE(Key::create(app.handle(), "a\\b\\c\\d"));
  EXPECT_EQ(RegDeleteTreeA(app.handle(), "A"), ERROR_SUCCESS);
  EXPECT_FALSE(Key::open(app.handle(), "a"));
  EXPECT_TRUE(app.subkeys().empty());

  // An empty subkey empties the key and keeps it.
  app.set_dword("kept?", 1);
  ASSERT_TRUE(Key::create(app.handle(), "x\\y"));
  EXPECT_EQ(app.remove_tree(""), ERROR_SUCCESS);
  EXPECT_TRUE(app.values().empty());
  EXPECT_TRUE(app.subkeys().empty());
  EXPECT_TRUE(Key::open(HKEY_CURRENT_USER, kApp));
}

TEST(Registry, HandlesAndRights) {
  HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234));
  HKEY out = nullptr;
  EXPECT_EQ(RegOpenKeyExA(bogus, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
  ASSERT_TRUE(Key::create(HKEY_CURRENT_USER, kApp));
  auto ro = Key::open(HKEY_CURRENT_USER, kApp, KEY_READ);
  EXPECT_EQ(ro.set_dword("x", 1), ERROR_ACCESS_DENIED);
  // The raw handle is noted before the move, to show that moving a Key passes on the same handle
  // and doesn't open another.
  HKEY h = ro.handle();
  auto moved = std::move(ro);
  EXPECT_EQ(moved.handle(), h);
  // The temporary Key closes its handle at the end of this statement, so only the stale number is
  // kept for the checks below.
  HKEY closed = Key::open(HKEY_CURRENT_USER, kApp).handle();
  EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE) << "a closed handle is no longer valid";
  EXPECT_EQ(RegQueryValueExA(closed, "x", nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_HANDLE);
}

TEST(Registry, MachineHiveWritesAreASettingOfTheStore) {
  // Written while the hive is still writable, so that there is a value to read once writes are
  // refused.
  ASSERT_TRUE(Key::create(HKEY_LOCAL_MACHINE, kApp).set_string("path", "C:\\Zentaro") ==
              ERROR_SUCCESS);
  platform::registry::set_machine_writable(false);
  EXPECT_FALSE(platform::registry::machine_writable());
  HKEY h = nullptr;
  // Asking for write access is refused at the open itself, while the open with default access
  // below succeeds and can read.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApp, 0, KEY_ALL_ACCESS, &h), ERROR_ACCESS_DENIED);
  auto ro = Key::open(HKEY_LOCAL_MACHINE, kApp);
  EXPECT_EQ(ro.get_string("path"), "C:\\Zentaro");
  BYTE b = 0;
  EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "v", 0, REG_BINARY, &b, 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software"), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(Key::create(HKEY_LOCAL_MACHINE, "Software\\New"));
  // HKEY_CLASSES_ROOT follows the same switch as the machine hive; it is refused here and works
  // again once the switch is set back.
  EXPECT_FALSE(Key::create(HKEY_CLASSES_ROOT, "Zentaro.Thing"));
  // The user's hive stays writable.
  EXPECT_EQ(Key::create(HKEY_CURRENT_USER, kApp).set_dword("x", 1), ERROR_SUCCESS);
  platform::registry::set_machine_writable(true);
  EXPECT_TRUE(Key::create(HKEY_CLASSES_ROOT, "Zentaro.Thing\\CLSID"));
}

TEST(Registry, MachineHiveReadOnlyByEnvironment) {
  // Must come before the new home is made and used, since the setting is read when its store
  // opens.
  setenv("ZENTARO_REGISTRY_MACHINE", "readonly", 1);
  testkit::TempHome home;  // a new store, which reads the setting when it opens
  EXPECT_FALSE(platform::registry::machine_writable());
  EXPECT_FALSE(Key::create(HKEY_LOCAL_MACHINE, kApp));
  EXPECT_TRUE(Key::create(HKEY_CURRENT_USER, kApp));
  // Removed again so that stores opened later in this process don't become read-only.
  unsetenv("ZENTARO_REGISTRY_MACHINE");
}

TEST(Registry, ABadFileFailsEveryCallWithoutACrash) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the path
    // of the registry file and leaves something unusable there.
    void (*make)(const fs::path&);
  } cases[] = {
      {"garbage",
       [](const fs::path& f) { std::ofstream(f) << std::string(8192, 'x') << "not a database"; }},
      {"a folder in its place", [](const fs::path& f) { fs::create_directories(f); }},
      {"a damaged header",
       [](const fs::path& f) {
         {
           auto k = Key::create(HKEY_CURRENT_USER, kApp);
           k.set_string("x", "y");
           // Flushed while the key is open, so that there is real content on disk to damage
           // afterwards.
           RegFlushKey(k.handle());
         }
         testkit::TempHome other;  // let go of the file
         // Using a key in the other home is what makes the store switch files; constructing the
         // home alone is not enough.
         Key::open(HKEY_CURRENT_USER, "Software");
         // The side files go too, so that intact content left in the write-ahead log can't stand
         // in for the damaged part of the main file.
         fs::remove(fs::path(f).concat("-wal"));
         fs::remove(fs::path(f).concat("-shm"));
         // Opened for both reading and writing because an output-only open would empty the file;
         // here just the first 32 bytes are replaced.
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         io.seekp(0);
         io << "garbage garbage garbage garbage!";
       }},
      {"damaged pages after an intact header",
       [](const fs::path& f) {
         {
           auto k = Key::create(HKEY_CURRENT_USER, kApp);
           // Enough values to make the file grow past its first 4096 bytes, which the subtraction
           // below depends on.
           for (int i = 0; i < 300; ++i) k.set_string("value " + std::to_string(i), "text");
           RegFlushKey(k.handle());
         }
         testkit::TempHome other;
         Key::open(HKEY_CURRENT_USER, "Software");
         fs::remove(fs::path(f).concat("-wal"));
         fs::remove(fs::path(f).concat("-shm"));
         const auto size = fs::file_size(f);
         std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
         // The first 4096 bytes stay as they were and the rest is overwritten at the same total
         // size: a file of 20480 bytes would get 16384 bytes of 0xA5.
         io.seekp(4096);
         io << std::string(size - 4096, '\xA5');
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempHome home;
    // Asked for while this home is the current one, since the answer depends on the home in use.
    fs::path file = platform::registry::default_file();
    c.make(file);
    testkit::TempHome elsewhere;  // the store of `home` is closed once another home is used
    Key::open(HKEY_CURRENT_USER, "Software");
    // Points back to the first home after its store was let go, so the next call has to open the
    // damaged file anew.
    setenv("ZENTARO_HOME", home.path().c_str(), 1);

    // Capturing starts before the first call on the bad file, because the message is expected once
    // and not with each failure.
    testing::internal::CaptureStderr();
    HKEY h = nullptr;
    LONG open = RegOpenKeyExA(HKEY_CURRENT_USER, kApp, 0, KEY_READ, &h);
    LONG create = RegCreateKeyExA(HKEY_CURRENT_USER, kApp, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &h, nullptr);
    BYTE b = 1;
    // Writes straight to the hive's root, as neither call above is expected to yield a usable key
    // handle.
    LONG set = RegSetValueExA(HKEY_CURRENT_USER, "v", 0, REG_BINARY, &b, 1);
    std::string err = testing::internal::GetCapturedStderr();
    for (LONG r : {open, create, set})
      EXPECT_TRUE(r == ERROR_BADDB || r == ERROR_REGISTRY_CORRUPT) << r;
    EXPECT_THAT(err, testing::HasSubstr("registry file"));
    // The first and last occurrence coincide only if the text appears once. The check above is
    // needed as well, since both searches would also agree if it were absent.
    EXPECT_EQ(err.find("registry file"), err.rfind("registry file")) << "reported once: " << err;
  }
}

TEST(Registry, ThreadsShareHandlesAndLoseNothing) {
  auto key = Key::create(HKEY_CURRENT_USER, kApp);
  ASSERT_TRUE(key);
  constexpr int kThreads = 8, kWrites = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t; the key is
    // captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWrites; ++i) {
        // Names such as "t3-17" are unique across threads, so no write replaces another and the
        // final count must be 8 * 50 = 400.
        std::string name = "t" + std::to_string(t) + "-" + std::to_string(i);
        // Half through the shared handle, half through handles of their own.
        if (i % 2)
          EXPECT_EQ(key.set_dword(name, static_cast<DWORD>(i)), ERROR_SUCCESS);
        else
          EXPECT_EQ(Key::open(HKEY_CURRENT_USER, kApp, KEY_ALL_ACCESS).set_dword(name, i),
                    ERROR_SUCCESS);
        // Reads through the shared handle even when the write used another one, so a write must be
        // visible to other handles as soon as it returns.
        EXPECT_EQ(key.get_dword(name), static_cast<DWORD>(i));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(key.values().size(), static_cast<size_t>(kThreads * kWrites));
}

// A child made by fork() (without exec) uses the registry through its own connection and
// leaves the parent's alone.
TEST(Registry, AForkedChildUsesItsOwnConnection) {
  auto key = Key::create(HKEY_CURRENT_USER, kApp);
  ASSERT_EQ(key.set_string("parent", "p"), ERROR_SUCCESS);
  // The parent has already used the store, so the child starts with a copy of an open connection
  // and of the key's handle.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child folds its checks into one flag for the exit code, since a failed expectation in
    // its copy of the test framework would not reach the parent.
    bool ok = key.get_string("parent") == "p" && key.set_string("child", "c") == ERROR_SUCCESS &&
              Key::create(HKEY_CURRENT_USER, kApp).set_dword("child2", 2) == ERROR_SUCCESS;
    std::exit(ok ? 0 : 1);  // runs the static destructors, as a normal end would
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A child ended by a signal has no exit code, so WIFEXITED is tested first and a crash counts as
  // a failure.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(key.get_string("child"), "c");
  EXPECT_EQ(key.get_dword("child2"), 2u);
  EXPECT_EQ(key.set_string("after", "a"), ERROR_SUCCESS);
  // The parent's connection is still open, so the child's exit must not have removed the
  // write-ahead log from under it.
  EXPECT_TRUE(fs::exists(fs::path(platform::registry::default_file()).concat("-wal")));
}
