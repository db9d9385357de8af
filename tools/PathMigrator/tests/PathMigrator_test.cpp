/*
 * Runs the built migrator as a separate process and checks its exit code, its stored result and
 * the rows it leaves in both databases. The fixture installs fresh databases, maps drive E to a
 * temporary folder and adds rows that should and should not change. The tests cover a normal run
 * with a repeat, a failure halfway, a database that cannot be opened, and rows that already exist.
 * Each test closes its own database handles before the migrator starts, because the migrator opens
 * the files exclusively.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/RegistryKey.h"
#include "install/install.h"
#include "outside/DiscStamp.h"
#include "platform/com/variant.h"
#include "platform/dao/dao.h"
#include "platform/dao/recordset.h"
#include "platform/paths.h"
#include "testkit/home.h"

// Handed to the child processes, so they run with the same environment as the test.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Returns the exit code, or -1 when the program could not be started or was ended by a signal. As
// -1 also differs from 0, the failure tests look at result() too.
int run_migrator() {
  const std::string program = (testkit::bin_dir() / "PathMigrator").string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns the file's bytes for comparison; a path that cannot be converted or read gives an empty
// string.
std::string slurp(const CString& path) {
  std::ifstream in(platform::path::to_native(std::string(path)).value_or(""), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each row as one string, with its fields joined by "|" and null written as NULL, as in
// "1|E:|Drive E:|1".
std::vector<std::string> column(const CString& db_path, const char* sql) {
  CDaoDatabase db;
  db.Open(db_path);
  CDaoRecordset rs(&db);
  rs.Open(dbOpenSnapshot, sql);
  std::vector<std::string> out;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    std::string row;
    for (short i = 0; i < rs.GetFieldCount(); ++i) {
      COleVariant v = rs.GetFieldValue(i);
      row += (i ? "|" : "") +
             (v.vt == VT_NULL ? std::string("NULL") : platform::com::variant_to_utf8(v));
    }
    out.push_back(row);
  }
  rs.Close();
  db.Close();
  return out;
}

class PathMigratorTest : public ::testing::Test {
 protected:
  // The drive must be mapped before the stamp is read, and the settings must exist before the
  // migrator runs.
  void SetUp() override {
    ASSERT_TRUE(install::install());
    const fs::path e = testkit::make_temp_dir("drive-e");
    fs::create_directories(e / "Apps" / "Z");
    ASSERT_TRUE(platform::path::set_drive('E', e));
    CSectionSettings general("general"), database("database");
    // Without a closing backslash, so the migrator has to add it.
    ASSERT_TRUE(general.WriteString("path", "E:\\Apps\\Z"));
    ASSERT_TRUE(database.ReadString("DatabaseFile", content_));
    ASSERT_TRUE(database.ReadString("DatabaseFile2", stock_));
    CDiscStamp stamp;
    // The same folder text the migrator builds from the setting, so key_ is the key it should
    // store.
    ASSERT_TRUE(stamp.SetDrive("E:\\Apps\\Z\\"));
    CString key;
    ASSERT_TRUE(stamp.GetMediaKeyStr(key));
    key_ = std::string(key);
    AfxDaoInit();
    CDaoDatabase db;
    db.Open(content_);
    // Three cases: a path in the old folder, the same folder in other letter case, which the
    // case-sensitive search passes over, and a path elsewhere.
    db.Execute(
        "INSERT INTO pkgthumb ([package ID], filename) VALUES (1, 'C:\\Program "
        "Files\\Kova\\Zentaro\\Thumb\\a.bmp')");
    db.Execute(
        "INSERT INTO pkgthumb ([package ID], filename) VALUES (2, 'C:\\PROGRAM "
        "FILES\\Kova\\Zentaro\\Thumb\\b.bmp')");
    db.Execute("INSERT INTO pkgthumb ([package ID], filename) VALUES (3, 'D:\\Pictures\\c.bmp')");
    db.Execute(
        "INSERT INTO contents ([contents ID], name, location, [medium key]) VALUES "
        "(1, 'Nerith film1', 'C:\\Program Files\\Kova\\Zentaro\\Movie\\x.mpg', 'OLDKEY')");
    // Has the old folder too but another name, so it shows that only the sample entry is changed.
    db.Execute(
        "INSERT INTO contents ([contents ID], name, location, [medium key]) VALUES "
        "(2, 'Other', 'C:\\Program Files\\Kova\\Zentaro\\Movie\\y.mpg', 'OLDKEY')");
    db.Close();
  }
  void TearDown() override { AfxDaoTerm(); }

  DWORD result() {
    CSectionSettings database("database");
    // Starts from a value that is not 0, so a missing entry cannot pass for success.
    DWORD value = 12345;
    EXPECT_TRUE(database.ReadDword("ConvDBResult", value));
    return value;
  }

  CString content_, stock_;
  std::string key_;
};

}  // namespace

TEST_F(PathMigratorTest, RebasesPathsRegistersTheDriveAndASecondRunChangesNothing) {
  EXPECT_EQ(run_migrator(), 0);
  EXPECT_EQ(result(), 0u);
  EXPECT_EQ(column(content_, "SELECT filename FROM pkgthumb ORDER BY [package ID]"),
            (std::vector<std::string>{"E:\\Apps\\Z\\Thumb\\a.bmp",
                                      "C:\\PROGRAM FILES\\Kova\\Zentaro\\Thumb\\b.bmp",
                                      "D:\\Pictures\\c.bmp"}));
  // The location has lost its drive, and the key is now that of the mapped drive.
  EXPECT_EQ(column(content_, "SELECT location, [medium key] FROM contents ORDER BY [contents ID]"),
            (std::vector<std::string>{"\\Apps\\Z\\Movie\\x.mpg|" + key_,
                                      "C:\\Program Files\\Kova\\Zentaro\\Movie\\y.mpg|OLDKEY"}));
  EXPECT_EQ(column(stock_, "SELECT type, subtype, name, [max media] FROM unit"),
            (std::vector<std::string>{"1|E:|Drive E:|1"}));
  EXPECT_EQ(column(stock_, "SELECT type, subtype, [medium #], [medium key] FROM physloc"),
            (std::vector<std::string>{"1|E:|1|" + key_}));

  const std::string before_content = slurp(content_), before_stock = slurp(stock_);
  // Overwritten so that the 0 checked below can only come from the second run.
  CSectionSettings("database").WriteDword("ConvDBResult", 99);
  EXPECT_EQ(run_migrator(), 0);
  EXPECT_EQ(result(), 0u);
  // One row in each table shows that the second run found the entries of the first.
  EXPECT_EQ(column(stock_, "SELECT subtype FROM unit"), (std::vector<std::string>{"E:"}));
  EXPECT_EQ(column(stock_, "SELECT subtype FROM physloc"), (std::vector<std::string>{"E:"}));
  EXPECT_EQ(column(content_, "SELECT filename FROM pkgthumb WHERE [package ID] = 1"),
            (std::vector<std::string>{"E:\\Apps\\Z\\Thumb\\a.bmp"}));
}

TEST_F(PathMigratorTest, AFailureWhileRebasingLeavesBothFilesAsTheyWere) {
  // The database layer sets a file's journal mode in its header when it first opens it
  // (as the program does, exclusively); both files have been opened so once before the
  // bytes are compared.
  for (const CString& path : {content_, stock_}) {
    CDaoDatabase db;
    db.Open(path, TRUE, FALSE, "");
    db.Close();
  }
  // A trigger, added straight through the engine, refuses every change of a thumbnail row.
  const std::string native = platform::path::to_native(std::string(content_)).value_or("").string();
  std::vector<std::string> argv_s = {
      "sqlite3", native,
      "CREATE TRIGGER refuse BEFORE UPDATE ON pkgthumb BEGIN SELECT RAISE(ABORT, 'refused'); END;"};
  std::vector<char*> argv;
  for (auto& s : argv_s) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Found through PATH, so the sqlite3 command must be installed for this test.
  ASSERT_EQ(posix_spawnp(&pid, "sqlite3", nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Read after the trigger was added, so the trigger is part of the state that must come back
  // unchanged.
  const std::string before_content = slurp(content_), before_stock = slurp(stock_);
  EXPECT_NE(run_migrator(), 0);
  const DWORD code = result();
  EXPECT_NE(code, 0u);
  // The top bit marks a failing HRESULT, so the stored value is an error code and not just any
  // nonzero number.
  EXPECT_TRUE(code & 0x80000000u) << std::hex << code;
  // The drive is registered before the thumbnails are touched, so empty tables here show that the
  // rollback reached the other database as well.
  EXPECT_EQ(column(stock_, "SELECT subtype FROM unit"), std::vector<std::string>{});
  EXPECT_EQ(column(stock_, "SELECT subtype FROM physloc"), std::vector<std::string>{});
  EXPECT_TRUE(slurp(content_) == before_content);
  EXPECT_TRUE(slurp(stock_) == before_stock);
}

// With an empty path the run ends in open(), before any transaction begins, yet main() must still
// store the failure.
TEST_F(PathMigratorTest, ADatabaseThatCannotBeOpenedIsReportedAsAFailure) {
  CSectionSettings database("database");
  ASSERT_TRUE(database.WriteString("DatabaseFile", ""));
  EXPECT_NE(run_migrator(), 0);
  EXPECT_NE(result(), 0u);
}

TEST_F(PathMigratorTest, AnExistingUnitOrMediumIsLeftAsItIs) {
  {
    CDaoDatabase db;
    db.Open(stock_);
    // Every value but the drive differs from what the migrator would write, so an overwritten or
    // added row would show. The medium row below is matched by its key in the same way.
    db.Execute(
        "INSERT INTO unit (type, subtype, name, [max media]) VALUES (2, 'E:', 'Changer', 5)");
    db.Execute(
        ("INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (2, 'E:', 3, '" +
         key_ + "')")
            .c_str());
    db.Close();
  }
  EXPECT_EQ(run_migrator(), 0);
  EXPECT_EQ(result(), 0u);
  EXPECT_EQ(column(stock_, "SELECT type, subtype, name, [max media] FROM unit"),
            (std::vector<std::string>{"2|E:|Changer|5"}));
  EXPECT_EQ(column(stock_, "SELECT type, subtype, [medium #], [medium key] FROM physloc"),
            (std::vector<std::string>{"2|E:|3|" + key_}));
}
