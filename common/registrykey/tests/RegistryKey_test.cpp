/*
 * Checks the settings key against the registry behind it. Where the stored form matters, values
 * are planted or read back through platform::registry::Key, which gives a view of the bytes that
 * does not depend on the class under test. The two tables run each case in a fresh temporary home
 * and compare the result with an expected text or byte string. The later tests cover key creation,
 * reported sizes, a large value, a damaged registry file and access from several processes. For
 * the last of these a helper program is started, through RunProgram when one run must finish
 * before the next step, and directly when eight have to overlap.
 */
#include "common/RegistryKey.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/home.h"
#include "testkit/home.h"

extern char** environ;

namespace fs = std::filesystem;
using platform::registry::Key;

namespace {

const char* const kGeneral = "Software\\Kova Corporation\\Zentaro\\general";

// Builds data byte by byte from numbers, so that zero bytes stay inside it, which a plain literal
// converted to std::string would lose.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

struct Seed {
  HKEY hive;
  const char* path;
  const char* name;  // nullptr: only make the key
  DWORD type;
  // The exact bytes to store. A text carries its terminating zero only when the given length
  // counts it: std::string("user", 5) is four letters and the zero.
  std::string data;
};

// Creates each seed's key and sets its value without going through the class under test. A failed
// ASSERT leaves only this function, so the calling test records the failure and runs on.
void Plant(const std::vector<Seed>& seeds) {
  for (const Seed& s : seeds) {
    auto key = Key::create(s.hive, s.path);
    ASSERT_TRUE(key) << s.path;
    if (s.name) {
      ASSERT_EQ(key.set(s.name, s.type, s.data), ERROR_SUCCESS);
    }
  }
}

std::string Hex(const BYTE* b, size_t n) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", b[i]);
    s += buf;
  }
  return s;
}

// Runs a program from an argument vector (no shell); gives its exit status and output.
int RunProgram(const std::vector<std::string>& args, std::string* out = nullptr) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, standard output becomes the pipe's write end, and the read end, which it has no
  // use for, is closed.
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to close its own write end before reading, or the read loop would never see the
  // end of the output. The output is then drained before waitpid, since a child blocked on a full
  // pipe could not exit.
  close(pipefd[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  // After a failed spawn there is no child to wait for; with the write end closed, the loop above
  // has simply read nothing.
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (out) *out = text;
  // A child ended by a signal gives -1, which no exit status can equal, as those run from 0 to
  // 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Helper() { return (testkit::bin_dir() / "registrykey_helper").string(); }

}  // namespace

// The reads, case by case: which hive answers, how names match, how data is taken.
TEST(RegistryKey, Reads) {
  enum Kind { String, Dword, Binary6, List, System, MachineString, MachineDword };
  struct Case {
    const char* what;
    std::vector<Seed> seeds;
    const char* section;
    Kind kind;
    const char* name;
    bool found;
    std::string expected;  // text, number in hex, bytes in hex, or texts joined by '|'
  } cases[] = {
      {"names match exactly: another letter case is not found",
       {{HKEY_CURRENT_USER, kGeneral, "Path", REG_SZ, Bytes({'x', 0})}},
       "general",
       String,
       "path",
       false,
       ""},
      {"a value spelled otherwise under the current user leaves the machine's to answer",
       {{HKEY_CURRENT_USER, kGeneral, "Path", REG_SZ, std::string("user", 5)},
        {HKEY_LOCAL_MACHINE, kGeneral, "path", REG_SZ, std::string("machine", 8)}},
       "general",
       String,
       "path",
       true,
       "machine"},
      {"the current user hides the local machine",
       {{HKEY_CURRENT_USER, kGeneral, "path", REG_SZ, std::string("user", 5)},
        {HKEY_LOCAL_MACHINE, kGeneral, "path", REG_SZ, std::string("machine", 8)}},
       "general",
       String,
       "path",
       true,
       "user"},
      {"no current-user key: the local machine answers",
       {{HKEY_LOCAL_MACHINE, kGeneral, "path", REG_SZ, std::string("machine", 8)}},
       "general",
       String,
       "path",
       true,
       "machine"},
      {"a current-user key without the value falls through",
       {{HKEY_CURRENT_USER, kGeneral, "other", REG_SZ, std::string("o", 2)},
        {HKEY_LOCAL_MACHINE, kGeneral, "path", REG_SZ, std::string("machine", 8)}},
       "general",
       String,
       "path",
       true,
       "machine"},
      {"a current-user key with no values falls through",
       {{HKEY_CURRENT_USER, kGeneral, nullptr, 0, ""},
        {HKEY_LOCAL_MACHINE, kGeneral, "path", REG_SZ, std::string("machine", 8)}},
       "general",
       String,
       "path",
       true,
       "machine"},
      {"an empty section names the family key",
       {{HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro", "v", REG_SZ,
         std::string("family", 7)}},
       "",
       String,
       "v",
       true,
       "family"},
      {"a number read as text gives its bytes up to the first zero",
       {{HKEY_CURRENT_USER, kGeneral, "n", REG_DWORD, Bytes({0x41, 0x31, 0, 0x42})}},
       "general",
       String,
       "n",
       true,
       "A1"},
      {"text without a terminating zero is taken whole",
       {{HKEY_CURRENT_USER, kGeneral, "t", REG_SZ, "abc"}},
       "general",
       String,
       "t",
       true,
       "abc"},
      {"a text read as a number gives its first four bytes",
       {{HKEY_CURRENT_USER, kGeneral, "t", REG_SZ, std::string("abcdef", 7)}},
       "general",
       Dword,
       "t",
       true,
       "64636261"},
      {"a number of fewer than four bytes is filled with zeros",
       {{HKEY_CURRENT_USER, kGeneral, "n", REG_BINARY, Bytes({0x34, 0x12})}},
       "general",
       Dword,
       "n",
       true,
       "1234"},
      {"binary data shorter than asked is filled with zeros",
       {{HKEY_CURRENT_USER, kGeneral, "b", REG_BINARY, Bytes({1, 2, 3})}},
       "general",
       Binary6,
       "b",
       true,
       "010203000000"},
      {"binary data longer than asked is cut",
       {{HKEY_CURRENT_USER, kGeneral, "b", REG_BINARY, Bytes({1, 2, 3, 4, 5, 6, 7, 8})}},
       "general",
       Binary6,
       "b",
       true,
       "010203040506"},
      {"a list of two texts is appended in stored order",
       {{HKEY_CURRENT_USER, kGeneral, "l", REG_MULTI_SZ, std::string("one\0two\0\0", 9)}},
       "general",
       List,
       "l",
       true,
       "old|one|two"},
      {"a list stops at an empty text",
       {{HKEY_CURRENT_USER, kGeneral, "l", REG_MULTI_SZ, std::string("a\0\0b\0\0", 6)}},
       "general",
       List,
       "l",
       true,
       "old|a"},
      {"the system string is read from the local machine's System branch only",
       {{HKEY_CURRENT_USER, "System\\CurrentControlSet\\Services\\cdrom", "Start", REG_SZ,
         std::string("user", 5)},
        {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\cdrom", "Start", REG_SZ,
         std::string("machine", 8)}},
       "cdrom",
       System,
       "Start",
       true,
       "machine"},
      {"the machine reader ignores the current user",
       {{HKEY_CURRENT_USER, kGeneral, "path", REG_SZ, std::string("user", 5)},
        {HKEY_LOCAL_MACHINE, kGeneral, "path", REG_SZ, std::string("machine", 8)}},
       "general",
       MachineString,
       "path",
       true,
       "machine"},
      {"the machine reader finds nothing when only the user has it",
       {{HKEY_CURRENT_USER, kGeneral, "n", REG_DWORD, Bytes({1, 0, 0, 0})}},
       "general",
       MachineDword,
       "n",
       false,
       ""},
      {"names with backslashes and Japanese text match exactly",
       {{HKEY_CURRENT_USER, kGeneral, "a\\b", REG_SZ, "1"},
        {HKEY_CURRENT_USER, kGeneral, "\xE8\xA8\xAD\xE5\xAE\x9A", REG_SZ, "2"}},
       "general",
       String,
       "\xE8\xA8\xAD\xE5\xAE\x9A",
       true,
       "2"},
      {"nothing anywhere", {}, "general", String, "path", false, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made inside the loop so that values planted for one case cannot answer in the next; it has
    // to exist before Plant writes.
    testkit::TempHome home;
    Plant(c.seeds);
    CRegistryKey key;
    // ReadSystemString joins the same three names under System, so maker and family stand for the
    // first two parts of that path.
    if (c.kind == System)
      key.SetKey("CurrentControlSet", "Services", c.section);
    else
      key.SetKey("Kova Corporation", "Zentaro", c.section);
    BOOL ok = FALSE;
    std::string got;
    switch (c.kind) {
      case String:
      case System:
      case MachineString: {
        // A text no seed contains, so a failed read that wrote to its output would show.
        CString v = "untouched";
        ok = c.kind == String   ? key.ReadString(c.name, v)
             : c.kind == System ? key.ReadSystemString(c.name, v)
                                : key.ReadMachineString(c.name, v);
        got = v;
        if (!ok) {
          EXPECT_EQ(got, "untouched");
        }
        break;
      }
      case Dword:
      case MachineDword: {
        DWORD v = 0xDEADBEEF;
        ok = c.kind == Dword ? key.ReadDword(c.name, v) : key.ReadMachineDword(c.name, v);
        got = CString::Formatted("%x", v);
        if (!ok) {
          EXPECT_EQ(v, 0xDEADBEEFu);
        }
        break;
      }
      case Binary6: {
        // Filled with nines so that the zeros expected after short data must come from ReadBinary:
        // 01 02 03 gives 010203000000.
        BYTE b[6] = {9, 9, 9, 9, 9, 9};
        ok = key.ReadBinary(c.name, b, 6);
        got = Hex(b, 6);
        break;
      }
      case List: {
        CStringList list;
        // An entry that is there beforehand shows that the read appends and does not replace,
        // which is why the expected texts start with old.
        list.AddTail("old");
        ok = key.ReadStringList(c.name, list);
        for (auto& s : list) got += (got.empty() ? "" : "|") + s;
        break;
      }
    }
    // Compared as truth values, because the methods promise nonzero and not a certain number.
    EXPECT_EQ(ok != FALSE, c.found);
    if (c.found) {
      EXPECT_EQ(got, c.expected);
    }
  }
}

// The writes, case by case: always under the current user, with the stored encodings.
TEST(RegistryKey, Writes) {
  struct Case {
    const char* what;
    const char* section;
    void (*write)(CRegistryKey&);
    const char* path;
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"a text with its zero", "general",
       [](CRegistryKey& k) { EXPECT_TRUE(k.WriteString("path", "C:\\Zentaro")); }, kGeneral, "path",
       REG_SZ, std::string("C:\\Zentaro", 11)},
      {"a number in four bytes", "general",
       [](CRegistryKey& k) { EXPECT_TRUE(k.WriteDword("n", 0x01020304)); }, kGeneral, "n",
       REG_DWORD, Bytes({4, 3, 2, 1})},
      {"binary bytes as given", "general",
       [](CRegistryKey& k) {
         // Zeros at both ends show that binary data is not treated as text, which would stop at
         // the first byte.
         const BYTE b[3] = {0, 0xFF, 0};
         EXPECT_TRUE(k.WriteBinary("b", b, 3));
       },
       kGeneral, "b", REG_BINARY, Bytes({0, 0xFF, 0})},
      {"a list of texts, each with its zero, then one more", "general",
       [](CRegistryKey& k) {
         CStringList l;
         l.AddTail("one");
         l.AddTail("two");
         EXPECT_TRUE(k.WriteStringList("l", l));
       },
       kGeneral, "l", REG_MULTI_SZ, std::string("one\0two\0\0", 9)},
      {"an empty list is a single zero byte", "general",
       [](CRegistryKey& k) { EXPECT_TRUE(k.WriteStringList("l", CStringList())); }, kGeneral, "l",
       REG_MULTI_SZ, std::string(1, '\0')},
      {"an empty section writes the family key itself", "",
       [](CRegistryKey& k) { EXPECT_TRUE(k.WriteDword("n", 1)); },
       "Software\\Kova Corporation\\Zentaro", "n", REG_DWORD, Bytes({1, 0, 0, 0})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::TempHome home;
    CRegistryKey key(TRUE);  // flush mode changes nothing that can be read back
    key.SetKey("Kova Corporation", "Zentaro", c.section);
    c.write(key);
    // Reading through Key avoids the class's own decoding, so a mistake mirrored in writing and
    // reading would still be noticed.
    auto stored = Key::open(HKEY_CURRENT_USER, c.path).get(c.name);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, c.type);
    EXPECT_TRUE(stored->data == c.data)
        << Hex(reinterpret_cast<const BYTE*>(stored->data.data()), stored->data.size());
    // The write went to the current user alone: not even the maker's key appears under the local
    // machine.
    EXPECT_FALSE(Key::open(HKEY_LOCAL_MACHINE, "Software\\Kova Corporation"));
  }
}

// Reads a machine value while the user has no key, then writes: the write creates the user's
// chain, and the machine's value stays as it was.
TEST(RegistryKey, FirstWriteCreatesTheChainUnderTheUsersSoftwareKey) {
  Key::create(HKEY_LOCAL_MACHINE, kGeneral).set_string("path", "machine");
  CSectionSettings general("general");
  CString path;
  ASSERT_TRUE(general.ReadString("path", path));
  EXPECT_EQ(path, "machine");
  ASSERT_TRUE(general.WriteString("path", "user"));
  EXPECT_EQ(Key::open(HKEY_LOCAL_MACHINE, kGeneral).get_string("path"), "machine");
  EXPECT_EQ(Key::open(HKEY_CURRENT_USER, kGeneral).get_string("path"), "user");
  EXPECT_THAT(Key::open(HKEY_CURRENT_USER, "Software").subkeys(),
              testing::ElementsAre("Kova Corporation"));
  EXPECT_THAT(Key::open(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro").subkeys(),
              testing::ElementsAre("general"));
  // The settings classes name the suite's keys.
  CDatabaseSettings database;
  EXPECT_EQ(database.KeyPath(), "Software\\Kova Corporation\\Zentaro\\database");
  // A family may hold a backslash: with an empty section the path gets two levels below the maker,
  // and the write creates those that are missing.
  CRegistryKey visualizer("Kova Corporation", "Zentaro\\Auralight", "");
  EXPECT_TRUE(visualizer.WriteDword("x", 1));
  EXPECT_TRUE(Key::open(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\Auralight"));
}

TEST(RegistryKey, OpenForReadAndWriteReportSizes) {
  auto k = Key::create(HKEY_CURRENT_USER, kGeneral);
  k.set("name7", REG_BINARY, "0123456789");
  k.set("n", REG_SZ, "x");
  HKEY h = nullptr;
  DWORD count = 0, nameSize = 0, dataSize = 0;
  ASSERT_TRUE(CRegistryKey::OpenForRead(HKEY_CURRENT_USER, kGeneral, h, count, nameSize, dataSize));
  EXPECT_EQ(count, 2u);
  // The longest name, name7, has 5 characters and the largest data 10 bytes; each size is one
  // more.
  EXPECT_EQ(nameSize, 6u);
  EXPECT_EQ(dataSize, 11u);
  EXPECT_TRUE(CRegistryKey::Close(h));
  // The handle is spent after the first close, and closing it again has to report failure.
  EXPECT_FALSE(CRegistryKey::Close(h));
  EXPECT_FALSE(
      CRegistryKey::OpenForRead(HKEY_CURRENT_USER, "Software\\None", h, count, nameSize, dataSize));

  CSectionSettings general("general");
  // Cleared so that the count checked next must come from OpenForWrite and not from the earlier
  // open.
  count = nameSize = dataSize = 0;
  ASSERT_TRUE(general.OpenForWrite(kGeneral, h, &count, &nameSize, &dataSize));
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(general.FlushAndClose(h));
}

TEST(RegistryKey, MebibyteValueRoundTrips) {
  std::vector<BYTE> data(1 << 20);
  // The low byte of i * 31 alone repeats every 256 positions; the shifted part adds 1 for each
  // further 512, so neighbouring stretches differ: byte 0 is 0 and byte 512 is 1.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 31 + (i >> 9));
  CSectionSettings s("general");
  ASSERT_TRUE(s.WriteBinary("big", data.data(), static_cast<DWORD>(data.size())));
  std::vector<BYTE> back(data.size());
  ASSERT_TRUE(s.ReadBinary("big", back.data(), static_cast<DWORD>(back.size())));
  EXPECT_TRUE(back == data);
}

TEST(RegistryKey, ACorruptRegistryFileGivesFalseAndTheProgramGoesOn) {
  {
    // The inner scope ends the stream's life, so the bytes are written out before the registry is
    // first read.
    std::ofstream f(platform::registry::default_file());
    f << std::string(4096, '\x5a');
  }
  // Capturing has to start before the first access, or the message sought below could already have
  // gone out.
  testing::internal::CaptureStderr();
  CSectionSettings s("general");
  CString text = "default";
  DWORD number = 7;
  EXPECT_FALSE(s.ReadString("path", text));
  EXPECT_FALSE(s.ReadDword("n", number));
  EXPECT_FALSE(s.WriteString("path", "x"));
  EXPECT_EQ(text, "default");
  EXPECT_EQ(number, 7u);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, testing::HasSubstr("registry file"));
  // A second program meets the same file and goes on as well.
  EXPECT_EQ(RunProgram({Helper(), "read", "general", "path"}), 1);
}

// One settings object stays in use while another process writes, so a value remembered from an
// earlier read would fail the last check.
TEST(RegistryKey, TwoProcessesSeeEachOthersWritesAtOnce) {
  CSectionSettings s("general");
  ASSERT_TRUE(s.WriteString("from parent", "hello"));
  std::string out;
  ASSERT_EQ(RunProgram({Helper(), "read", "general", "from parent"}, &out), 0);
  EXPECT_EQ(out, "hello");
  ASSERT_EQ(RunProgram({Helper(), "write", "general", "from child", "\xE3\x81\x93\xE3\x82\x93"}),
            0);
  CString back;
  ASSERT_TRUE(s.ReadString("from child", back));
  EXPECT_EQ(back, "\xE3\x81\x93\xE3\x82\x93");
  // A change is seen as well, not only a new value.
  ASSERT_EQ(RunProgram({Helper(), "write", "general", "from parent", "changed"}), 0);
  ASSERT_TRUE(s.ReadString("from parent", back));
  EXPECT_EQ(back, "changed");
}

// Starts eight writers of forty values each in one section and then reads all of them back, so a
// write lost to another process shows as a missing name or a wrong number.
TEST(RegistryKey, EightProcessesWritingOneKeyLoseNothing) {
  constexpr int kProcesses = 8, kWrites = 40;
  std::vector<pid_t> pids;
  for (int p = 0; p < kProcesses; ++p) {
    std::vector<std::string> args = {Helper(), "hammer", "p" + std::to_string(p),
                                     std::to_string(kWrites)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // Waiting begins only after the last start, so the writers can overlap.
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // The names run from p0-0 to p7-39, 320 in all, and the total expected at the end is one higher.
  CSectionSettings shared("shared");
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kWrites; ++i) {
      // Outside the expected range 0 to 39, so it cannot pass for a stored number.
      DWORD v = 0xFFFFFFFF;
      ASSERT_TRUE(shared.ReadDword(CString::Formatted("p%d-%d", p, i), v)) << p << " " << i;
      EXPECT_EQ(v, static_cast<DWORD>(i));
    }
  }
  EXPECT_EQ(
      Key::open(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\shared").values().size(),
      static_cast<size_t>(kProcesses * kWrites + 1));
}
