#include "install/install.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/RegistryKey.h"
#include "platform/dao/dao.h"
#include "platform/dao/recordset.h"
#include "platform/home.h"
#include "platform/paths.h"
#include "testkit/home.h"

extern char** environ;

namespace fs = std::filesystem;
namespace pi = install;
using platform::registry::Key;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Every value of the three hives, by path.
std::map<std::string, std::string> Dump() {
  std::map<std::string, std::string> out;
  std::function<void(HKEY, const std::string&)> walk = [&](HKEY root, const std::string& path) {
    auto key = Key::open(root, path);
    for (auto& v : key.values()) out[path + "|" + v.name] = std::to_string(v.type) + ":" + v.data;
    for (auto& sub : key.subkeys()) walk(root, path.empty() ? sub : path + "\\" + sub);
  };
  walk(HKEY_CURRENT_USER, "");
  walk(HKEY_LOCAL_MACHINE, "");
  walk(HKEY_CLASSES_ROOT, "");
  return out;
}

int RunProgram(const std::vector<std::string>& args, std::string* out) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fd[1], 2);
  posix_spawn_file_actions_addclose(&actions, fd[0]);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fd[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(fd[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
  close(fd[0]);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Install, LaysOutTheHomeForTheSettingsReaders) {
  std::ostringstream log;
  ASSERT_TRUE(pi::install(&log)) << log.str();
  const fs::path home = platform::home_dir();
  EXPECT_EQ(platform::path::drive_root('C'), home / "c");
  EXPECT_EQ(platform::path::drive_root('Z'), fs::path("/"));
  auto thumb = platform::path::to_native(std::string(pi::kInstallFolder) + "\\Thumb");
  ASSERT_TRUE(thumb);
  EXPECT_TRUE(fs::is_directory(*thumb));

  struct Case {
    const char* section;
    const char* name;
    bool machine_only;
    std::string expected;
  } cases[] = {
      {"general", "path", false, pi::kInstallFolder},
      {"Orvex", "InstalledPath", true, std::string(pi::kInstallFolder) + "\\Orvex.exe"},
      {"MD", "InstalledPath", true, std::string(pi::kInstallFolder) + "\\DeckPlayer.exe"},
      {"PlaybackPrefs", "InstalledPath", true,
       std::string(pi::kInstallFolder) + "\\PlaybackPrefs.exe"},
      {"CD Changer", "PortHub path", true, std::string(pi::kInstallFolder) + "\\PortHub.exe"},
      // the thumbnail folder made above, which the catalogue and the backup need at once
      {"database", "ThumbFolder", true, std::string(pi::kInstallFolder) + "\\Thumb"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.section);
    CSectionSettings settings(c.section);
    CString value;
    ASSERT_TRUE(c.machine_only ? settings.ReadMachineString(c.name, value)
                               : settings.ReadString(c.name, value));
    EXPECT_EQ(value, c.expected);
  }
  // The user's hive holds the install folder too.
  EXPECT_EQ(Key::open(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\general")
                .get_string("path"),
            pi::kInstallFolder);
  // The browser command of the platform's shell layer.
  EXPECT_EQ(Key::open(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command").get_string(""),
            "xdg-open");
  // The visualizer's main key is the family "Zentaro\Auralight" with no section.
  CString visualizer;
  EXPECT_TRUE(CRegistryKey("Kova Corporation", "Zentaro\\Auralight", "")
                  .ReadMachineString("InstalledPath", visualizer));
  // Its settings as installed, which its settings utility shows and restores: the
  // analyzer's colours are not black.
  DWORD colour = 0, width = 0;
  EXPECT_TRUE(CRegistryKey("Kova Corporation", "Zentaro\\Auralight", "Layer2")
                  .ReadMachineDword("DrawLevelColor", colour));
  EXPECT_EQ(colour, 0x0090FFu);
  EXPECT_TRUE(CRegistryKey("Kova Corporation", "Zentaro\\Auralight", "")
                  .ReadMachineDword("nImageWidth", width));
  EXPECT_EQ(width, 320u);
  EXPECT_THAT(log.str(), HasSubstr("HKLM\\Software\\Kova Corporation\\Zentaro\\Orvex "
                                   "\"InstalledPath\" = C:\\Program Files"));
}

TEST(Install, ASecondRunKeepsWhatIsThere) {
  ASSERT_TRUE(pi::install());
  // The user points the suite elsewhere and maps C: somewhere else.
  ASSERT_TRUE(CSectionSettings("general").WriteString("path", "D:\\Mine"));
  fs::path other = platform::home_dir() / "other-c";
  fs::create_directories(other);
  ASSERT_TRUE(platform::path::set_drive('C', other));
  const auto before = Dump();

  std::ostringstream log;
  ASSERT_TRUE(pi::install(&log)) << log.str();
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(platform::path::drive_root('C'), other);
  CString path;
  ASSERT_TRUE(CSectionSettings("general").ReadString("path", path));
  EXPECT_EQ(path, "D:\\Mine");
  EXPECT_THAT(log.str(), Not(HasSubstr("\" = ")));
}

TEST(Install, BuiltProgramsAreLinkedUnderTheirInstalledNames) {
  const fs::path bin = platform::home_dir() / "fake-build" / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "Orvex") << "#!/bin/true\n";
  auto context = pi::make_context(bin);
  std::ostringstream log;
  ASSERT_TRUE(pi::install(context, &log)) << log.str();
  auto orvex = platform::path::to_native(std::string(pi::kInstallFolder) + "\\Orvex.exe");
  ASSERT_TRUE(orvex);
  EXPECT_TRUE(fs::is_symlink(*orvex));
  EXPECT_EQ(fs::read_symlink(*orvex), bin / "Orvex");
  EXPECT_THAT(log.str(), HasSubstr("1 linked"));
  std::ostringstream again;
  ASSERT_TRUE(pi::install(context, &again));
  EXPECT_THAT(again.str(), HasSubstr("0 linked, 1 already there"));
}

// The tables: every name known, every folder on C:, every value encodable, and every
// installed program path backed by a program entry of some table.
TEST(Install, TablesAreConsistent) {
  const auto c = pi::make_context();
  std::set<std::string> owners, files;
  for (const pi::Table* table : pi::all_tables()) {
    EXPECT_TRUE(owners.insert(table->owner).second) << table->owner;
    for (const auto& p : table->programs) {
      EXPECT_EQ(c.expand(p.built).find("${"), std::string::npos);
      EXPECT_TRUE(files.insert(p.file).second) << p.file;
    }
  }
  EXPECT_TRUE(owners.contains("catalog"));
  for (const pi::Table* table : pi::all_tables()) {
    SCOPED_TRACE(table->owner);
    for (const auto& f : table->folders) {
      const std::string win = c.expand(f.path);
      EXPECT_EQ(win.find("${"), std::string::npos) << f.path;
      EXPECT_TRUE(win.starts_with("C:\\")) << win;
    }
    for (const auto& row : table->registry) {
      const std::string v = c.expand(row.value);
      EXPECT_EQ(v.find("${"), std::string::npos) << row.key << " " << row.name;
      if (v.ends_with(".exe") || v.ends_with(".dll")) {
        EXPECT_TRUE(files.contains(v.substr(v.rfind('\\') + 1))) << v;
      }
    }
    for (const auto& s : table->servers) EXPECT_EQ(c.expand(s.path).find("${"), std::string::npos);
  }
}

namespace {

long Count(const std::string& file, const char* sql) {
  CDaoDatabase db;
  db.Open(file.c_str());
  CDaoRecordset rs(&db);
  rs.Open(dbOpenSnapshot, sql, dbReadOnly);
  long n = 0;
  while (!rs.IsEOF()) ++n, rs.MoveNext();
  return n;
}

}  // namespace

// A database file is made once with its schema and the rows it must hold; a kept file
// gets a required row it lacks, once; a file whose schema fails is not left behind.
TEST(Install, DatabaseFilesAreMadeOnceAndHoldTheirRequiredRows) {
  constexpr const char* schema[] = {"CREATE TABLE [user] ([name] TEXT(255), [user ID] COUNTER)"};
  constexpr pi::RequiredRow rows[] = {{"SELECT [user ID] FROM [user] WHERE [name] IS NULL",
                                       "INSERT INTO [user] ([name]) VALUES (NULL)"}};
  constexpr const char* bad_schema[] = {"CREATE TABLE [t] ([a] LONG)",
                                        "CREATE TABLE [t] ([a] LONG)"};
  const pi::RegistryRow values[] = {
      {HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\database", "TestFile", REG_SZ,
       "${INSTALL}\\test.mdb"},
      {HKEY_LOCAL_MACHINE, "Software\\Kova Corporation\\Zentaro\\database", "BadFile", REG_SZ,
       "${INSTALL}\\bad.mdb"}};
  const pi::DatabaseFile good[] = {{"TestFile", schema, {}, {}, rows}};
  const pi::DatabaseFile bad[] = {{"BadFile", bad_schema}};
  const pi::Folder folders[] = {{"${INSTALL}"}};
  const pi::Table table{"test", folders, values, {}, good};
  const pi::Table failing{"failing", {}, {}, {}, bad};
  const pi::Table* const just_good[] = {&table};
  const pi::Table* const both[] = {&table, &failing};
  const auto c = pi::make_context();
  const std::string file = (c.install_native / "test.mdb").string();

  std::ostringstream log;
  ASSERT_TRUE(pi::install(just_good, c, &log)) << log.str();
  EXPECT_EQ(Count(file, "SELECT * FROM [user] WHERE [name] IS NULL"), 1);
  ASSERT_TRUE(pi::install(just_good, c));
  EXPECT_EQ(Count(file, "SELECT * FROM [user]"), 1);

  // A file made before the row was required gets it on the next run.
  {
    CDaoDatabase db;
    db.Open(file.c_str());
    db.Execute("DELETE FROM [user]");
    db.Execute("INSERT INTO [user] ([name]) VALUES ('Ann')");
  }
  std::ostringstream again;
  ASSERT_TRUE(pi::install(just_good, c, &again)) << again.str();
  EXPECT_THAT(again.str(), HasSubstr("kept (1 rows added)"));
  EXPECT_EQ(Count(file, "SELECT * FROM [user] WHERE [name] IS NULL"), 1);
  EXPECT_EQ(Count(file, "SELECT * FROM [user] WHERE [name] = 'Ann'"), 1);

  std::ostringstream failed;
  EXPECT_FALSE(pi::install(both, c, &failed));
  EXPECT_THAT(failed.str(), HasSubstr("FAILED"));
  EXPECT_FALSE(fs::exists(c.install_native / "bad.mdb"));
  EXPECT_EQ(Count(file, "SELECT * FROM [user]"), 2);
}

TEST(Install, TheProgramPrintsWhatItSetUpAndRunsAgainQuietly) {
  const std::string program = (testkit::bin_dir() / "zentaro-install").string();
  // Even where the programs may not write the machine's hive, the installer does.
  setenv("ZENTARO_REGISTRY_MACHINE", "readonly", 1);
  std::string first, second, bad;
  ASSERT_EQ(RunProgram({program}, &first), 0) << first;
  EXPECT_THAT(first, HasSubstr("HKLM\\Software\\Kova Corporation\\Zentaro\\general \"path\" = "
                               "C:\\Program Files\\Kova\\Zentaro"));
  EXPECT_THAT(first, HasSubstr("drive C: -> "));
  ASSERT_EQ(RunProgram({program}, &second), 0) << second;
  EXPECT_THAT(second, HasSubstr("\"path\" kept"));
  EXPECT_THAT(second, Not(HasSubstr("\" = ")));
  EXPECT_EQ(RunProgram({program, "--bogus"}, &bad), 2);
  unsetenv("ZENTARO_REGISTRY_MACHINE");
}

namespace {

unsigned ModeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

}  // namespace

// The home is its user's alone: a program that writes the registry before anything is
// installed makes it 0700 with a 0600 registry file; the installation keeps it so and
// makes its database files 0600; a home left open to others is tightened, with a message.
TEST(Install, TheHomeAndItsFilesAreTheUsersAlone) {
  ::umask(022);
  const fs::path home = platform::home_dir() / "fresh";
  setenv("ZENTARO_HOME", home.c_str(), 1);
  const std::string regsvr = (testkit::bin_dir() / "zentaro-regsvr").string();
  const std::string server =
      (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string();
  std::string out;
  ASSERT_EQ(RunProgram({regsvr, server}, &out), 0) << out;
  EXPECT_EQ(ModeOf(home), 0700u);
  EXPECT_EQ(ModeOf(home / "registry.db"), 0600u);

  ASSERT_EQ(RunProgram({(testkit::bin_dir() / "zentaro-install").string()}, &out), 0) << out;
  EXPECT_EQ(ModeOf(home), 0700u);
  for (const char* value : {"DatabaseFile", "DatabaseFile2"}) {
    CString file;
    ASSERT_TRUE(CDatabaseSettings().ReadString(value, file)) << value;
    const auto native = platform::path::to_native(file.c_str());
    ASSERT_TRUE(native) << file;
    EXPECT_EQ(ModeOf(*native), 0600u) << *native;
  }
  for (const auto& entry : fs::directory_iterator(home)) {
    if (entry.path().filename().string().starts_with("registry.db")) {
      EXPECT_EQ(ModeOf(entry.path()), 0600u) << entry.path();
    }
  }

  ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
  std::string again;
  ASSERT_EQ(RunProgram({(testkit::bin_dir() / "zentaro-install").string()}, &again), 0) << again;
  EXPECT_EQ(ModeOf(home), 0700u);
  EXPECT_THAT(
      again, HasSubstr(home.string() + " could be read by other users (mode 755); it is now 0700"));
}

// A home that belongs to another user is refused whatever its mode: its owner could put
// a registry or a database of their own in it. Neither the installation nor a program
// writing the registry uses it, and nothing is made in it.
TEST(Install, AHomeOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const fs::path home = platform::home_dir() / "foreign";
  fs::create_directories(home);
  ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
  ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);  // "nobody"
  setenv("ZENTARO_HOME", home.c_str(), 1);

  std::string out;
  EXPECT_NE(RunProgram({(testkit::bin_dir() / "zentaro-install").string()}, &out), 0) << out;
  EXPECT_THAT(out, HasSubstr("belongs to user 65534"));
  const std::string regsvr = (testkit::bin_dir() / "zentaro-regsvr").string();
  const std::string server =
      (testkit::bin_dir().parent_path() / "lib" / "libUILibrary.so").string();
  EXPECT_NE(RunProgram({regsvr, server}, &out), 0) << out;
  EXPECT_TRUE(fs::is_empty(home)) << "something was made in the foreign home";
}
