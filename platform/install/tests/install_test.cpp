/*
 * Runs the installer and reads the outcome back through the registry, path and DAO calls, rather
 * than trusting the log alone. Several tests install twice, because keeping what is already there
 * is as much a part of the contract as making it. One test starts the built program as a child
 * process to check its output and exit codes. The database tests go further and write rows, to see
 * that the unique keys, the updatable query and the cascades really work.
 */
#include "platform/install.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "common/RegistryKey.h"
#include "platform/dao/dao.h"
#include "platform/dao/recordset.h"
#include "platform/home.h"
#include "platform/paths.h"
#include "testkit/home.h"

// Passed on to posix_spawn so that the child sees variables the test has set with setenv.
extern char** environ;

namespace fs = std::filesystem;
namespace pi = platform::install;
using platform::registry::Key;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Every value of the three hives, by path.
std::map<std::string, std::string> Dump() {
  // A sorted map makes two dumps comparable whatever order the registry lists its entries in.
  std::map<std::string, std::string> out;
  // A std::function, because the lambda has to call itself by name for the subkeys.
  std::function<void(HKEY, const std::string&)> walk = [&](HKEY root, const std::string& path) {
    auto key = Key::open(root, path);
    // The type is stored with the data, so a value rewritten with the same bytes under another
    // type still shows as a change.
    for (auto& v : key.values()) out[path + "|" + v.name] = std::to_string(v.type) + ":" + v.data;
    // At the root the path is empty and no separator is added: "Software" first, then
    // "Software\Kova Corporation".
    for (auto& sub : key.subkeys()) walk(root, path.empty() ? sub : path + "\\" + sub);
  };
  walk(HKEY_CURRENT_USER, "");
  walk(HKEY_LOCAL_MACHINE, "");
  walk(HKEY_CLASSES_ROOT, "");
  return out;
}

// Returns the exit code, or -1 when the pipe or the start fails or the child dies from a signal.
// Only standard output is collected; args[0] must be the path of the program, as PATH is not
// searched.
int RunProgram(const std::vector<std::string>& args, std::string* out) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd[1], 1);
  posix_spawn_file_actions_addclose(&actions, fd[0]);
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which outlive the call. The cast only satisfies the
  // old argv signature.
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or the read loop would never see the end of the
  // output.
  close(fd[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(fd[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
  // The output is drained before waitpid: a child with more to say than the pipe holds would
  // otherwise block while the parent waits for it.
  close(fd[0]);
  // Checked only after both ends are closed, so a failed start leaks no descriptor. There is no
  // child to wait for in that case.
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

  // The flag selects the reader: true asks the machine's hive alone, false uses the ordinary
  // lookup.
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
  // The visualizer's main key is the family "Zentaro\Auralight" with no section.
  CString visualizer;
  // Reads the row written by INSTALLED_PATH("Auralight", ...), reached here with "Auralight" in
  // the family name instead of as a section.
  EXPECT_TRUE(CRegistryKey("Kova Corporation", "Zentaro\\Auralight", "")
                  .ReadMachineString("InstalledPath", visualizer));
  // Also fixes the form of a log line for a new value: hive, key, quoted name, then the expanded
  // text.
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
  // Taken after the user's changes, so the comparison covers them as well as the defaults.
  const auto before = Dump();

  std::ostringstream log;
  ASSERT_TRUE(pi::install(&log)) << log.str();
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(platform::path::drive_root('C'), other);
  CString path;
  ASSERT_TRUE(CSectionSettings("general").ReadString("path", path));
  EXPECT_EQ(path, "D:\\Mine");
  // A closing quote followed by an equals sign is logged only for a value newly written, so its
  // absence means that no row was set again.
  EXPECT_THAT(log.str(), Not(HasSubstr("\" = ")));
}

TEST(Install, BuiltProgramsAreLinkedUnderTheirInstalledNames) {
  // The folder is named bin inside a folder of its own, so "${LIB}" becomes fake-build/lib.
  // Nothing is there, and the server libraries count as not built.
  const fs::path bin = platform::home_dir() / "fake-build" / "bin";
  fs::create_directories(bin);
  // One program out of the table is enough. The file only has to exist, as linking does not run
  // it, and the temporary stream closes it at the end of the statement.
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
  // The link made by the first run now counts as present, and the other programs are still
  // missing.
  EXPECT_THAT(again.str(), HasSubstr("0 linked, 1 already there"));
}

// The tables: every name known, every folder on C:, every value encodable, and every
// installed program path backed by a program entry.
TEST(Install, TablesAreConsistent) {
  const auto c = pi::make_context();
  for (const auto& f : pi::folders()) {
    const std::string win = c.expand(f.path);
    // expand() leaves an unknown name in place, so a remaining "${" points to a misspelled
    // placeholder in the table.
    EXPECT_EQ(win.find("${"), std::string::npos) << f.path;
    EXPECT_TRUE(win.starts_with("C:\\")) << win;
  }
  for (const auto& row : pi::registry_rows()) {
    const std::string v = c.expand(row.value);
    EXPECT_EQ(v.find("${"), std::string::npos) << row.key << " " << row.name;
    if (v.ends_with(".exe") || v.ends_with(".dll")) {
      // The part after the last backslash: "C:\Program Files\Kova\Zentaro\Orvex.exe" gives
      // "Orvex.exe". Without a backslash, npos + 1 wraps to 0 and the whole text is taken.
      const std::string file = v.substr(v.rfind('\\') + 1);
      bool listed = false;
      for (const auto& p : pi::programs()) listed = listed || file == p.file;
      EXPECT_TRUE(listed) << file;
    }
  }
  // These expand to native paths, so there is no drive letter to check.
  for (const auto& p : pi::programs()) EXPECT_EQ(c.expand(p.built).find("${"), std::string::npos);
}

TEST(Install, TheProgramPrintsWhatItSetUpAndRunsAgainQuietly) {
  const std::string program = (testkit::bin_dir() / "zentaro-install").string();
  // Even where the programs may not write the machine's hive, the installer does.
  setenv("ZENTARO_REGISTRY_MACHINE", "readonly", 1);
  std::string first, second, bad;
  ASSERT_EQ(RunProgram({program}, &first), 0) << first;
  EXPECT_THAT(first, HasSubstr("HKLM\\Software\\Kova Corporation\\Zentaro\\general \"path\" = "
                               "C:\\Program Files\\Kova\\Zentaro"));
  // A drive that was already set is logged with "kept" before the arrow, so this text also shows
  // that the program set the drive itself.
  EXPECT_THAT(first, HasSubstr("drive C: -> "));
  ASSERT_EQ(RunProgram({program}, &second), 0) << second;
  EXPECT_THAT(second, HasSubstr("\"path\" kept"));
  EXPECT_THAT(second, Not(HasSubstr("\" = ")));
  // An unknown option ends the program with code 2.
  EXPECT_EQ(RunProgram({program, "--bogus"}, &bad), 2);
  // The variable belongs to the whole test process and would carry over into later tests.
  unsetenv("ZENTARO_REGISTRY_MACHINE");
}

TEST(Install, MakesTheEmptyPeripheralDatabaseWithUniqueKeys) {
  std::ostringstream log;
  ASSERT_TRUE(pi::install(&log)) << log.str();
  CDatabaseSettings settings;
  CString path;
  // The path comes from the same registry value that CreateDatabases reads, so the test follows
  // the file wherever it was put.
  ASSERT_TRUE(settings.ReadString("DatabaseFile2", path));
  {
    // The inner block ends this connection before the second install below.
    CDaoDatabase db;
    db.Open(path);
    for (const char* table : {"unit", "physloc"}) {
      CDaoTableDefInfo info;
      // The full level of information is needed, as the record count is not part of the lower
      // levels.
      db.GetTableDefInfo(table, info, AFX_DAO_ALL_INFO);
      EXPECT_EQ(info.m_lRecordCount, 0) << table;
    }
    // A unit is one (type, subtype), a location one position of a unit.
    db.Execute("INSERT INTO unit (type, subtype) VALUES (1, 'E:');");
    // Same subtype under another type: accepted, because only the pair has to be unique.
    db.Execute("INSERT INTO unit (type, subtype) VALUES (2, 'E:');");
    db.Execute("INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (2, 'E:', 1, 'K');");
    // The second row differs from the stored one in its medium key only, which shows that the key
    // column takes no part in the uniqueness.
    for (const char* again : {"INSERT INTO unit (type, subtype) VALUES (1, 'E:');",
                              "INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (2, 'E:', 1, 'L');"}) {
      try {
        db.Execute(again);
        ADD_FAILURE() << again;
      } catch (const CDaoException& e) {
        // The exact code matters: a syntax error would raise the same exception class and prove
        // nothing about the index.
        EXPECT_EQ(e.m_scode, dao_scode(dao_error::kDuplicateKey)) << again;
      }
    }
  }
  // A second run keeps the file and what it holds.
  ASSERT_TRUE(pi::install());
  CDaoDatabase db;
  db.Open(path);
  CDaoTableDefInfo info;
  db.GetTableDefInfo("unit", info, AFX_DAO_ALL_INFO);
  // The two accepted units; the refused one left no row.
  EXPECT_EQ(info.m_lRecordCount, 2);
}

namespace {

// Opens `source` and reads one column by name; true when the column exists.
bool HasColumn(CDaoDatabase& db, const std::string& source, const char* column) {
  CDaoRecordset rs(&db);
  // Outside the try block on purpose of the result: a query that cannot be opened fails the test
  // with its exception and is not mistaken for a missing column.
  rs.Open(dbOpenDynaset, source.c_str(), dbReadOnly);
  try {
    rs.FieldIndex(column);
    return true;
  } catch (const CDaoException&) {
    return false;
  }
}

long Count(CDaoDatabase& db, const char* sql) {
  CDaoRecordset rs(&db);
  rs.Open(dbOpenSnapshot, sql, dbReadOnly);
  // Counts by walking to the end, because a DAO recordset's own count covers only the rows visited
  // so far.
  long n = 0;
  while (!rs.IsEOF()) ++n, rs.MoveNext();
  return n;
}

}  // namespace

TEST(Install, MakesTheEmptyContentDatabaseWithItsQueriesAndRelations) {
  std::ostringstream log;
  ASSERT_TRUE(pi::install(&log)) << log.str();
  CDatabaseSettings settings;
  CString path;
  ASSERT_TRUE(settings.ReadString("DatabaseFile", path));
  CDaoDatabase db;
  db.Open(path);
  // Both numbers follow the tables of the installer: one for each CREATE TABLE in kContentSchema
  // and one for each entry of kContentQueries. Adding to either means changing the number here.
  EXPECT_EQ(db.GetTableDefCount(), 18);
  EXPECT_EQ(db.GetQueryDefCount(), 22);
  EXPECT_EQ(Count(db, "SELECT * FROM [dbname]"), 1);

  // Every named query answers under the column names its readers bind.
  const std::map<std::string, std::vector<const char*>> columns = {
      {"Artist query",
       {"[artist ID]", "[artist kind ID]", "[artist name ID]", "[contents ID]", "[kind]", "[name]", "[reftitle]",
        "[refurl]"}},
      {"Contents query",
       {"[memo]", "[contents ID]", "[LengthRFmt]", "[LengthRSec]", "[creation date&time]", "[format ID]", "[format]",
        "[locprefix]", "[location]", "[medium key]", "[modification data&time]", "[name]", "[LengthPFmt]",
        "[LengthPSec]", "[order]", "[package ID]", "[resolution]", "[start (fmt-unit)]", "[start (sec)]",
        "[reftitle]", "[refurl]", "[reference order]"}},
      {"Contthumb query",
       {"[contents ID]", "[format ID]", "[format]", "[resolution]", "[derived]", "[filename]", "[replicated]"}},
      {"Pkgthumb query",
       {"[package ID]", "[format ID]", "[format]", "[resolution]", "[derived]", "[filename]", "[replicated]"}},
      {"Package query",
       {"[name]", "[code]", "[creation date&time]", "[creator]", "[kind]", "[length (fmt-unit)]", "[length (sec)]",
        "[memo]", "[modification date&time]", "[package ID]", "[package kind ID]", "[reftitle]", "[refurl]"}},
      {"History query",
       {"[history ID]", "[length (fmt-unit)]", "[length (sec)]", "[name]", "[order]", "[package ID]",
        "[play date&time]", "[start (fmt-unit)]", "[start (sec)]", "[user ID]"}},
      {"SCHistory query",
       {"[history ID]", "[package ID]", "[order]", "[contents ID]", "[user ID]", "[play date&time]", "[start (sec)]",
        "[start (fmt-unit)]", "[length (sec)]", "[length (fmt-unit)]", "[kind]", "[medium key]"}},
      {"SCOrder query",
       {"[contents ID]", "[format]", "[length (sec)]", "[name]", "[order]", "[package ID]", "[start (sec)]"}},
      {"SCPackage query", {"[kind]", "[medium key]", "[package ID]"}},
      {"BelongPkgID query", {"[contents ID]", "[package ID]", "[order]"}},
      {"Package2 query", {"[package ID]", "[name]"}},
      {"FavoritePkg query",
       {"[package ID]", "[kind]", "[package.name]", "[filename]", "[user.name]", "[totalcount]"}},
      {"FavariteCont query",
       {"[contents.name]", "[count]", "[medium key]", "[order]", "[package.name]", "[user.name]", "[contents ID]",
        "[package ID]"}},
      {"ArtistSet query",
       {"[artist ID]", "[contents ID]", "[artist kind ID]", "[kind]", "[artist name ID]", "[name]", "[reftitle]",
        "[refurl]"}},
      {"ContentsSet query",
       {"[package ID]", "[package].[name]", "[order]", "[contents ID]", "[contents].[name]", "[format]",
        "[length (sec)]", "[memo]", "[locprefix]", "[location]", "[medium key]", "[reftitle]", "[refurl]"}},
      {"ContthumbSet query", {"[contents ID]", "[format]", "[resolution]", "[filename]", "[derived]", "[replicated]"}},
      {"HistorySet query",
       {"[contents ID]", "[contents].[name]", "[history ID]", "[length (sec)]", "[Order]", "[package ID]",
        "[package].[name]", "[play date&time]", "[start (sec)]", "[user].[name]"}},
      {"OrderSet query",
       {"[contents ID]", "[format]", "[length (sec)]", "[name]", "[order]", "[package ID]", "[start (sec)]"}},
      {"PackageSet query",
       {"[kind]", "[modification date&time]", "[length (sec)]", "[memo]", "[name]", "[package ID]", "[reftitle]",
        "[refurl]"}},
      {"PkgthumbSet query", {"[package ID]", "[format]", "[resolution]", "[filename]", "[derived]", "[replicated]"}},
      {"PlaycountSet query",
       {"[contents ID]", "[contents].[name]", "[count]", "[order]", "[package ID]", "[package].[name]",
        "[user].[name]"}},
      {"SamplingSet query", {"[contents ID]", "[format]", "[length (sec)]", "[filename]", "[resolution]", "[start (sec)]"}},
  };
  // Ties the list above to the number of stored queries, so a new query also needs its columns
  // listed.
  EXPECT_EQ(columns.size(), 22u);
  for (const auto& [query, names] : columns)
    for (const char* name : names) EXPECT_TRUE(HasColumn(db, "[" + query + "]", name)) << query << " " << name;
  // The content column is "data", the package column "date".
  EXPECT_FALSE(HasColumn(db, "[contents]", "[modification date&time]"));

  // A row added through the contents query adds its content and its position.
  {
    // The row spans two tables: the name and LengthRSec belong to [contents], the package ID and
    // order to [order]. Package 7 has no row in [package], which is accepted because no relation
    // starts from that table.
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, "[Contents query]", dbSeeChanges | dbConsistent);
    rs.AddNew();
    rs.SetFieldValue("[name]", "Track 1");
    rs.SetFieldValue("[package ID]", COleVariant(static_cast<LONG>(7)));
    rs.SetFieldValue("[order]", COleVariant(static_cast<short>(1)));
    rs.SetFieldValue("[LengthRSec]", COleVariant(200.0));
    rs.Update();
  }
  EXPECT_EQ(Count(db, "SELECT * FROM [contents] WHERE [name] = 'Track 1'"), 1);
  // The contents ID was not set above, so a value here shows that the counter given to the new
  // content was carried into its position.
  EXPECT_EQ(Count(db, "SELECT * FROM [order] WHERE [package ID] = 7 AND [order] = 1 AND [contents ID] IS NOT NULL"), 1);

  // Positions are unique per package.
  EXPECT_THROW(db.Execute("INSERT INTO [order] ([package ID], [order]) VALUES (7, 1)"), CDaoException);
  // Counts, reference numbers and plays follow their position and go with it.
  db.Execute("INSERT INTO [playcount] ([count], [order], [package ID], [user ID]) VALUES (3, 1, 7, 1)");
  // The reference order is left out because the file assigns that counter.
  db.Execute("INSERT INTO [reforder] ([order], [package ID]) VALUES (1, 7)");
  db.Execute("INSERT INTO [history] ([order], [package ID]) VALUES (1, 7)");
  // Renumbers the position from 1 to 2; the three dependent rows must follow through the update
  // cascade.
  db.Execute("UPDATE [order] SET [order] = 2 WHERE [package ID] = 7");
  for (const char* t : {"playcount", "reforder", "history"})
    EXPECT_EQ(Count(db, (std::string("SELECT * FROM [") + t + "] WHERE [package ID] = 7 AND [order] = 2").c_str()), 1)
        << t;
  // Removing the content removes its position, and with it the dependent rows.
  db.Execute("DELETE FROM [contents] WHERE [name] = 'Track 1'");
  // Two cascades in a row are at work: the content takes its position, and the position takes the
  // other three. Each table held a single row, so the whole table must now be empty.
  for (const char* t : {"order", "playcount", "reforder", "history"})
    EXPECT_EQ(Count(db, (std::string("SELECT * FROM [") + t + "]").c_str()), 0) << t;
}
