// The dubbing list's intake: a batch from the catalogue utility library (a table of
// records in place of the library, and the real library over the installation's
// catalogue) or from a CF_Orvex block, checked whole before any of it is taken.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <catalog/avdb.h>
#include <common/RegistryKey.h>
#include <install/install.h>
#include <platform/com/com.h>
#include <platform/com/taskmem.h>
#include <platform/controls/message_box.h>
#include <platform/dao/dao.h>

#include "DeckPlayerStrings.h"
#include "DubbingList.h"
#include "platform/resources.h"

namespace {

using namespace deckplayer;

// The records the table library hands out, and what it was asked.
struct Table {
  // An empty vector makes TableGetInfo answer FALSE, so a test clears it to stand for a package
  // with no records.
  std::vector<DBUtilContentInfo> records;
  // False makes TableCreate return null, the case of a library that can't be opened.
  bool available = true;
  LONG askedPackage = 0;
  SHORT askedOrder = 0;
  // Counts the handles given back, so a test can tell that refused batches release theirs too.
  int deletes = 0;
} g_table;

// The handle is the address of the one global table. The other two calls ignore it and use g_table
// directly, so tables can't be told apart by handle.
DBUTILHANDLE TableCreate() { return g_table.available ? &g_table : nullptr; }
BOOL TableGetInfo(DBUTILHANDLE, LONG package, SHORT order, DBUtilContentInfo** out, LONG* count) {
  g_table.askedPackage = package;
  g_table.askedOrder = order;
  *out = nullptr;
  *count = 0;
  // The outputs are already null and 0 here, so a caller that ignores the FALSE still finds no
  // stale pointer or count.
  if (g_table.records.empty()) return FALSE;
  const size_t bytes = g_table.records.size() * sizeof(DBUtilContentInfo);
  *out = static_cast<DBUtilContentInfo*>(CoTaskMemAlloc(bytes));
  // The caller gets its own copy in task memory and has to release it with CoTaskMemFree;
  // TableDelete doesn't. A bytewise copy is right only while DBUtilContentInfo stays trivially
  // copyable.
  std::memcpy(*out, g_table.records.data(), bytes);
  *count = static_cast<LONG>(g_table.records.size());
  return TRUE;
}
void TableDelete(DBUTILHANDLE) { ++g_table.deletes; }

// Player 0 stands for the PC and gets disc 0 and track 0; other players get disc 3 and track 7,
// which the tests look for later. The record starts zeroed and the copy stops one byte short, so a
// long title is cut but still terminated.
DBUtilContentInfo Record(int player, double seconds, const char* title = "t") {
  DBUtilContentInfo r{};
  r.player = player;
  r.disc = player ? 3 : 0;
  r.track = player ? 7 : 0;
  r.seconds = seconds;
  std::strncpy(r.title, title, sizeof r.title - 1);
  return r;
}

class Intake : public ::testing::Test {
 protected:
  // The table, the program module, the language and the recorded message boxes are global and
  // outlive a test, so they are set again before each one. The language must be English because
  // the messages are compared as text.
  void SetUp() override {
    RegisterResources();
    platform::res::set_program_module(kResourceModule);
    platform::res::set_language(LANGID_ENGLISH_US);
    g_table = Table{};
    // Must come before a test calls AddFromCatalogue, so that the list asks the table and not the
    // real library.
    list.SetCatalogShimCalls({TableCreate, TableGetInfo, TableDelete});
    platform::ui::clear_message_box_calls();
  }
  // Queues `n` tracks of `seconds` each from `player`.
  void Queue(int n, int player, long seconds = 1) {
    // New tracks go after those already queued: with 2 in the list, the next is row 2 and gets
    // track number 3.
    int at = 0;
    list.GetTrackCount(&at);
    // A failed ASSERT leaves only Queue; the calling test goes on.
    ASSERT_TRUE(list.AppendTracks(n));
    for (int i = at; i < at + n; ++i) {
      list.SetTrackForm3(i, player, 1, i + 1);
      list.SetTrackDuration(i, seconds);
    }
  }
  int Count() {
    int n = 0;
    list.GetTrackCount(&n);
    return n;
  }
  // The text of the one message shown since the last look (empty for none).
  static std::string Shown() {
    // A copy, because the clearing on the next line empties the recorded calls.
    const auto calls = platform::ui::message_box_calls();
    platform::ui::clear_message_box_calls();
    if (calls.empty()) return "";
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning a string can't do.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caption, "MD Player");
    EXPECT_EQ(calls[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    return calls[0].text;
  }
  CDubbingList list{CDiscTextConverter("", "")};
};

// These are compared whole with the text shown, so they must match the English resources to the
// letter.
constexpr const char* k255 = "Can not dubbing over 255 tracks";
constexpr const char* kSpace = "Can not dubbing because the MD disc has not enough recoding space";
constexpr const char* kMixed = "Can not dubbing from mixed source of PC and external player";
constexpr const char* kPlural = "Can not dubbing from plural players";
constexpr const char* kPc = "Can not dubbing from PC";

TEST_F(Intake, ABatchIsTakenWholeOrRefusedWithItsReason) {
  struct Case {
    const char* what;
    int queued, queuedPlayer, onDisc;
    std::vector<DBUtilContentInfo> batch;
    bool allowPc;
    int freeSeconds;
    const char* message;  // nullptr: taken
  };
  // With 200 queued and 50 on the disc, six more make 256 and are refused; five make exactly 255
  // and are taken.
  const std::vector<DBUtilContentInfo> six(6, Record(1, 1)), five(5, Record(1, 1));
  // Queued tracks last 1 second and count against the free space too: 1 + 60 + 39 fills the 100
  // seconds exactly, while 1 + 60 + 40 is 101 and refused.
  const Case cases[] = {
      {"200 + 50 + 6", 200, 1, 50, six, true, 100000, k255},
      {"200 + 50 + 5", 200, 1, 50, five, true, 100000, nullptr},
      {"an exact fit", 1, 1, 0, {Record(1, 60), Record(1, 39)}, true, 100, nullptr},
      {"one second more", 1, 1, 0, {Record(1, 60), Record(1, 40)}, true, 100, kSpace},
      {"players 0 and 2", 0, 0, 0, {Record(0, 1), Record(2, 1)}, true, 100, kMixed},
      {"players 1 and 2", 0, 0, 0, {Record(1, 1), Record(2, 1)}, true, 100, kPlural},
      {"player 1 after player 1", 2, 1, 0, {Record(1, 1)}, true, 100, nullptr},
      {"player 1 after the PC", 2, 0, 0, {Record(1, 1)}, true, 100, kMixed},
      {"the PC not allowed", 0, 0, 0, {Record(0, 1)}, false, 100, kPc},
      {"the PC allowed", 0, 0, 0, {Record(0, 1)}, true, 100, nullptr},
  };
  for (const Case& c : cases) {
    // One list serves all the rows, so what the row before left must go first.
    list.RemoveAllTracks();
    if (c.queued) Queue(c.queued, c.queuedPlayer);
    platform::ui::clear_message_box_calls();
    g_table.records = c.batch;
    const bool taken = list.AddFromCatalogue(5, 0, c.onDisc, c.allowPc, c.freeSeconds, false);
    EXPECT_EQ(taken, c.message == nullptr) << c.what;
    EXPECT_EQ(Shown(), c.message ? c.message : "") << c.what;
    // A refused batch must leave the count at what was queued; a part of it taken would show here.
    EXPECT_EQ(Count(), c.queued + (taken ? static_cast<int>(c.batch.size()) : 0)) << c.what;
  }
  // One handle for each of the ten rows, taken or refused. A new row changes this number.
  EXPECT_EQ(g_table.deletes, 10);
}

TEST_F(Intake, CatalogueTracksTakeThePackageTheOrderAndTheRecord) {
  g_table.records = {Record(2, 61.9, "Rain [live]"), Record(2, 30, "Snow")};
  ASSERT_TRUE(list.AddFromCatalogue(12, 3, 0, false, 1000, true));
  EXPECT_EQ(g_table.askedPackage, 12);
  EXPECT_EQ(g_table.askedOrder, 3);
  long v = 0, a = 0, b = 0, c = 0;
  std::string text;
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(list.GetTrackPackageId(i, &v) && v == 12);
    EXPECT_TRUE(list.GetTrackOrder(i, &v) && v == 3);  // the order asked for, on each
    EXPECT_TRUE(list.GetTrackForm3(i, &a, &b, &c));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 7);
  }
  // The fraction is dropped, not rounded: 61.9 gives 61.
  EXPECT_TRUE(list.GetTrackDuration(0, &v) && v == 61);  // whole seconds
  EXPECT_TRUE(list.GetTrackDiscTitle(0, &text));
  // Both brackets become spaces, hence two before "live" and one after it.
  EXPECT_EQ(text, "Rain  live ");

  list.RemoveAllTracks();
  // Asked with order 0, the tracks get their places in the batch, counted from 1.
  ASSERT_TRUE(list.AddFromCatalogue(12, 0, 0, false, 1000, false));
  EXPECT_TRUE(list.GetTrackOrder(0, &v) && v == 1);
  EXPECT_TRUE(list.GetTrackOrder(1, &v) && v == 2);

  int total = 0;
  // The total runs from the given row to the end: of 61 and 30 seconds, row 1 leaves 30. Row 2,
  // just past the last, succeeds with 0.
  EXPECT_TRUE(list.GetTotalDuration(1, &total));
  EXPECT_EQ(total, 30);
  EXPECT_TRUE(list.GetTotalDuration(2, &total));
  EXPECT_EQ(total, 0);
  EXPECT_FALSE(list.GetTotalDuration(0, nullptr));
}

TEST_F(Intake, NoLibraryOrNoRecordsQueueNothingAndSayNothing) {
  g_table.available = false;
  // A usable record is there, so only the missing handle can cause the refusal.
  g_table.records = {Record(1, 1)};
  EXPECT_FALSE(list.AddFromCatalogue(1, 0, 0, true, 100, false));
  g_table.available = true;
  g_table.records.clear();
  list.AddFromCatalogue(1, 0, 0, true, 100, false);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Shown(), "");
}

TEST_F(Intake, AClipboardBlocksEntries) {
  CPackageListBlock block;
  block.count = 3;
  for (int i = 0; i < 3; ++i) {
    block.entries[i].packageId = 40 + i;
    // The middle entry has no order of its own, so it must take its place, 2; the others keep
    // their 9.
    block.entries[i].order = i == 1 ? 0 : 9;
    block.entries[i].name = "Song " + std::to_string(i);
    block.entries[i].seconds = 10;
    block.entries[i].source = 0x41;
  }
  // Filled in, but outside the count of 3, so it must not be queued.
  block.entries[3].name = "beyond the count";
  EXPECT_FALSE(list.AddFromClipboardBlock(nullptr, 0, true, 100, false));
  // Three entries of 10 seconds fit the 30 free seconds exactly.
  ASSERT_TRUE(list.AddFromClipboardBlock(&block, 0, false, 30, false));
  ASSERT_EQ(Count(), 3);
  long v = 0, a = 0, b = 0, c = 0;
  EXPECT_TRUE(list.GetTrackOrder(1, &v) && v == 2);  // its place in the block
  EXPECT_TRUE(list.GetTrackOrder(2, &v) && v == 9);
  EXPECT_TRUE(list.GetTrackPackageId(2, &v) && v == 42);
  EXPECT_TRUE(list.GetTrackForm3(2, &a, &b, &c));
  EXPECT_EQ(a, 0x41);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 3);
  // A block read from bytes whose count lies: only what the block holds is taken.
  auto bytes = block.ToBytes();
  const int32_t lie = 100000;
  // Overwrites the count at byte 12 of the block's bytes. If the fields ahead of it change, this
  // offset must follow.
  std::memcpy(bytes.data() + 12, &lie, 4);
  auto read = CPackageListBlock::FromBytes(bytes.data(), bytes.size());
  ASSERT_TRUE(read);
  list.RemoveAllTracks();
  EXPECT_FALSE(list.AddFromClipboardBlock(&*read, 0, true, 100000, false));  // 128 from 0x41..
  EXPECT_EQ(Shown(), kMixed);  // entries beyond the third are the PC's (source 0)
}

// The real library over the installation's catalogue: a package of two WAVE files.
TEST(IntakeFromTheCatalogue, APackageOfTheRealCatalogue) {
  ASSERT_TRUE(install::install());
  CString file;
  ASSERT_TRUE(CDatabaseSettings().ReadString("DatabaseFile", file));
  AfxDaoInit();
  {
    // The inner block destroys the database object before AfxDaoTerm shuts DAO down.
    CDaoDatabase db;
    db.Open(file);
    // Rows referred to go in before those that refer to them. "order" is an SQL keyword, so it
    // needs its brackets as a table and column name.
    for (const char* sql : {
             "INSERT INTO pkgkind ([package kind ID], kind) VALUES (1, 'Disc')",
             "INSERT INTO package ([package ID], name, [package kind ID]) VALUES (8, 'Two', 1)",
             "INSERT INTO contents ([contents ID], name, location, [length (sec)]) VALUES "
             "(1, 'First', 'C:\\a.wav', 3.5)",
             "INSERT INTO contents ([contents ID], name, location, [length (sec)]) VALUES "
             "(2, 'Second', 'C:\\b.wav', 2.0)",
             "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (8, 1, 1)",
             "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (8, 2, 2)",
         })
      db.Execute(sql);
    db.Close();
  }
  AfxDaoTerm();
  // This test has no fixture, so it registers the resources itself.
  RegisterResources();
  platform::res::set_program_module(kResourceModule);
  // S_OK also requires that COM wasn't already initialised on this thread, which would give
  // S_FALSE. The list lives in an inner block so that it is gone before CoUninitialize.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  {
    CDubbingList list{CDiscTextConverter("", "")};
    // No shim calls are set on this list, so it goes to the real library.
    ASSERT_TRUE(list.AddFromCatalogue(8, 0, 0, true, 600, false));
    int n = 0;
    list.GetTrackCount(&n);
    ASSERT_EQ(n, 2);
    std::string title;
    long seconds = 0, order = 0;
    EXPECT_TRUE(list.GetTrackTitle(1, &title));
    EXPECT_EQ(title, "Second");
    // 3.5 seconds in the catalogue are queued as 3.
    EXPECT_TRUE(list.GetTrackDuration(0, &seconds) && seconds == 3);
    EXPECT_TRUE(list.GetTrackOrder(1, &order) && order == 2);
    EXPECT_FALSE(list.AddFromCatalogue(9, 0, 0, true, 600, false));  // no such package
  }
  CoUninitialize();
}

}  // namespace
