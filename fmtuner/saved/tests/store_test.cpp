// Saved programs on disk: the index file's bytes, data files named after their save time,
// the text the saved-data window shows, pages added during a timed save, and index files
// that name something other than a data file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/RegistryKey.h"
#include "fmtuner/CapProgramIndex.h"
#include "fmtuner/RadioDeskNames.h"
#include "pages.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using pages::Sjis;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  // The capture folder is a subfolder of the temporary one, so that a test can put a file beside
  // it and check that it is left alone.
  void SetUp() override {
    native_ = testkit::make_temp_dir("saved-data");
    fs::create_directories(native_ / "capture");
    // The folder as the programs name it: drive Z: is the root.
    folder_ = "Z:" + (native_ / "capture").string();
    for (char& c : folder_)
      if (c == '/') c = '\\';
    CSectionSettings(radiodesk::kSection).WriteString(radiodesk::kCaptureFolderValue, folder_);
  }
  // Gives the native path of a file the programs reach through the Z: folder, so that the tests
  // can inspect the disk without going through the code under test.
  fs::path Native(const std::string& name) const { return native_ / "capture" / name; }
  // Reads in binary mode so that no byte is translated. A file that cannot be opened reads as an
  // empty string.
  std::string Bytes(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // An entry holding `program`, saved at `t`.
  CCapProgramIndex Saved(const CProgram& program, time_t t, const std::string& title) {
    // The time comes before MakeFileName, which derives the name from it and may move it on when
    // that name is taken, and Save comes last because it writes under that name. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    CCapProgramIndex e;
    CProgramIndex index;
    index.m_strTitle = Sjis("天気");
    index.m_nProgramNumber = program.GetProgramNumber();
    e.SetIndex(index);
    e.SetStoredProgram(program);
    e.SetTime(CTime(t));
    e.SetTitle(Sjis(title));
    e.MakeFileName();
    EXPECT_TRUE(e.Save());
    return e;
  }

  fs::path native_;
  std::string folder_;
};

// The reading entry is given nothing but the file name, so whatever compares equal came from the
// file. The expected name is formatted through CTime as well, which keeps the test independent of
// the time zone.
TEST_F(StoreTest, AnEntryReadsBackAsItWasWrittenAndItsFileIsCutToWhatIsWritten) {
  const CProgram big = pages::Program(7, {{"A", "one"}, {"B", "two"}, {"C", "three"}});
  CCapProgramIndex e = Saved(big, 1700000000, "2023/11/15 07:13 FM - X");
  const std::string name = e.GetFileName();
  EXPECT_EQ(name, CTime(1700000000).Format("%Y%m%d%H%M%S") + ".dat");
  const auto long_size = fs::file_size(Native(name));

  CCapProgramIndex read;
  ASSERT_TRUE(read.SetFileName(name));
  ASSERT_TRUE(read.Load());
  EXPECT_TRUE(read == e);
  EXPECT_EQ(read.GetProgram()->GetPageCount(), 3);

  // Saved again with less in it: nothing of the longer file is left behind.
  e.SetStoredProgram(pages::Program(7, {{"A", "one"}}));
  ASSERT_TRUE(e.Save());
  // The second save has one page instead of three under the same name. Writing over the old bytes
  // without shortening the file would leave its size unchanged.
  EXPECT_LT(fs::file_size(Native(name)), long_size);
  CCapProgramIndex again;
  again.SetFileName(name);
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetProgram()->GetPageCount(), 1);
}

// The first file is already on disk when the second name is made, so MakeFileName moves the second
// entry on by one second. Its stored time changes along with the name, and the two stay in
// agreement.
TEST_F(StoreTest, TwoSavesInOneSecondGetTwoFiles) {
  const CProgram p = pages::Program(1, {{"A", "x"}});
  const CCapProgramIndex first = Saved(p, 1700000000, "one");
  const CCapProgramIndex second = Saved(p, 1700000000, "two");
  EXPECT_NE(first.GetFileName(), second.GetFileName());
  EXPECT_EQ(second.GetTime().GetTime(), 1700000001);
  EXPECT_TRUE(fs::exists(Native(first.GetFileName())));
  EXPECT_TRUE(fs::exists(Native(second.GetFileName())));
}

TEST_F(StoreTest, TheIndexFileHoldsTheCountAndTheNames) {
  CCapProgramIndexList list;
  EXPECT_FALSE(list.Load());  // no index file yet: an empty list
  EXPECT_EQ(list.GetCount(), 0);
  ASSERT_TRUE(list.Save());
  EXPECT_EQ(Bytes(Native("MyCaptureDataList.dat")), std::string("\0\0\0\0", 4));

  list.Append(Saved(pages::Program(1, {{"A", "x"}}), 1700000000, "one"));
  list.Append(Saved(pages::Program(2, {{"B", "y"}}), 1700000060, "two"));
  ASSERT_TRUE(list.Save());
  // The index is a four-byte count, low byte first, then each name behind a length byte. 0x12 is
  // 18: fourteen digits of date and time and the four characters of ".dat".
  std::string expected("\x02\0\0\0", 4);
  for (int i = 0; i < 2; ++i) {
    CCapProgramIndex e;
    list.GetAt(i, e);
    expected += "\x12";
    expected += e.GetFileName();
  }
  EXPECT_EQ(Bytes(Native("MyCaptureDataList.dat")), expected);

  CCapProgramIndexList read;
  ASSERT_TRUE(read.Load());
  // The index holds names only, so equality here also depends on the data files being read back.
  EXPECT_TRUE(read == list);
}

TEST_F(StoreTest, NamesThatAreNoDataFileNamesAreSkippedAndTouchNothing) {
  // An index naming a file beside the folder, and one data file that is there.
  const CCapProgramIndex good = Saved(pages::Program(1, {{"A", "x"}}), 1700000000, "good");
  std::ofstream(native_ / "x", std::ios::binary) << "keep me";
  std::string index("\x03\0\0\0", 4);
  // The count says three, but only the last name has the form of a data file. "..\x" would resolve
  // to the file written beside the capture folder, and the other name carries a drive of its own.
  for (const std::string& name : std::vector<std::string>{"..\\x", "C:\\x.dat", good.GetFileName()})
    index += std::string(1, static_cast<char>(name.size())) + name;
  std::ofstream(Native("MyCaptureDataList.dat"), std::ios::binary) << index;

  CCapProgramIndexList list;
  ASSERT_TRUE(list.Load());
  ASSERT_EQ(list.GetCount(), 1);
  ASSERT_TRUE(list.Save());
  // Deleting an entry also removes its data file. Doing it after a load and a save shows that
  // neither of the skipped names is acted on at any of these steps.
  ASSERT_TRUE(list.DeleteAt(0));
  EXPECT_EQ(Bytes(native_ / "x"), "keep me");
  EXPECT_FALSE(fs::exists(Native(good.GetFileName())));
}

TEST_F(StoreTest, AnEntryWhoseFileIsMissingKeepsItsNameAndLeavesItsFileAlone) {
  CCapProgramIndexList list;
  list.Append(Saved(pages::Program(1, {{"A", "x"}}), 1700000000, "one"));
  ASSERT_TRUE(list.Save());
  CCapProgramIndex e;
  list.GetAt(0, e);
  // The file is removed only after the index has been saved, so the index still names it.
  fs::remove(Native(e.GetFileName()));

  CCapProgramIndexList read;
  ASSERT_TRUE(read.Load());
  ASSERT_EQ(read.GetCount(), 1);
  EXPECT_EQ(read.Entry(0)->GetFileName(), e.GetFileName());
  EXPECT_EQ(read.Entry(0)->GetText(), "");
  // The entry stays in the list with an empty text. Saving the list must not create a data file
  // for it, since that would put an empty program where the real one is absent.
  ASSERT_TRUE(read.Save());
  EXPECT_FALSE(fs::exists(Native(e.GetFileName())));  // not written from nothing
}

TEST_F(StoreTest, APageIsAddedWhenNewOrChangedNotWhenShownAgainUnchanged) {
  CCapProgramIndex e = Saved(pages::Program(3, {{"T1", "one"}, {"T2", "two"}}), 1700000000, "q");
  // Reads the page numbers from the file through a fresh entry, so an append that changed only the
  // entry in memory would not be counted.
  const auto count = [&] {
    CCapProgramIndex r;
    r.SetFileName(e.GetFileName());
    r.Load();
    std::vector<int> numbers;
    for (const CPage& p : r.GetProgram()->GetPageList().Pages())
      numbers.push_back(p.GetPageNumber());
    return numbers;
  };
  // The same page again, even in a new version of the broadcast: not added.
  EXPECT_TRUE(e.AppendPage(pages::MakePage(2, "T2", "two", 5)));
  EXPECT_EQ(count(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(e.AppendPage(pages::MakePage(0, "NEW", "zero")));
  EXPECT_TRUE(e.AppendPage(pages::MakePage(1, "T1", "one, changed")));
  // New copies go to the end and are not sorted by number, and the old copy of page 1 stays.
  EXPECT_EQ(count(), (std::vector<int>{1, 2, 0, 1}));
  // The text equals the second copy of page 1 but not the first. A comparison with the first copy
  // alone would add it once more.
  EXPECT_TRUE(e.AppendPage(pages::MakePage(1, "T1", "one, changed")));
  EXPECT_EQ(count(), (std::vector<int>{1, 2, 0, 1}));

  // Without its data file nothing is added.
  fs::remove(Native(e.GetFileName()));
  EXPECT_FALSE(e.AppendPage(pages::MakePage(4, "T4", "four")));
}

TEST_F(StoreTest, TheTextShowsFiveLinesAPageAndMarksAnUpdate) {
  CCapProgramIndex e = Saved(pages::Program(3, {{"T1", "one"}, {"T2", "two"}}), 1700000000, "q");
  ASSERT_TRUE(e.AppendPage(pages::MakePage(0, "NEW", "zero")));
  ASSERT_TRUE(e.AppendPage(pages::MakePage(1, "T1", "again")));
  const CProgramPreservation* program = e.GetProgram();
  ASSERT_NE(program, nullptr);
  // Builds the five lines expected for a page: the number right-aligned to column 30, the title,
  // two body lines and a blank one. The "%2d" behind 28 blanks holds that width for numbers up to
  // 99.
  auto block = [](const CPage& p) {
    SjisString l1, l2;
    p.GetLine(1, l1);
    p.GetLine(2, l2);
    char number[8];
    std::snprintf(number, sizeof number, "%2d", p.GetPageNumber());
    return std::string(28, ' ') + number + "\r\n" + p.GetTitle() + "\r\n" + l1 + "\r\n" + l2 +
           "\r\n\r\n";
  };
  const auto& list = program->GetPageList().Pages();
  auto it = list.begin();
  std::string expected = block(*it++);
  expected += block(*it++);
  // The stored order is 1, 2, 0, 1. Page 0 gets no block of its own: it becomes the update mark
  // followed by its title, padded with blank lines to the same five-line height. The iterator is
  // moved on separately because the title is read from it here.
  expected += "\r\n" + Sjis("～データが更新されました～") + it->GetTitle() + "\r\n\r\n\r\n\r\n";
  ++it;
  expected += block(*it);
  EXPECT_EQ(e.GetText(), expected);
  // Makes sure the body lines really hold text. If GetLine gave nothing, both sides could be equal
  // and the comparison above would prove little.
  EXPECT_NE(expected.find(Sjis("one")), std::string::npos);
}

TEST_F(StoreTest, PageNumbersArePaddedToThirtyAndALastPageZeroShowsNothing) {
  CProgram p = pages::Program(3, {});
  p.AddDataGroup(pages::Page(3, 7, "S", "x"));
  p.AddDataGroup(pages::Page(3, 123, "L", "y"));
  CCapProgramIndex e = Saved(p, 1700000000, "pad");
  const SjisString text = e.GetText();
  // The number is padded as a whole to 30 columns: 28 blanks and " 7" here, 27 blanks and "123"
  // below.
  EXPECT_EQ(text.substr(0, 30), std::string(28, ' ') + " 7");
  EXPECT_NE(text.find("\r\n\r\n" + std::string(27, ' ') + "123\r\n"), std::string::npos);

  CProgram zero = pages::Program(4, {});
  zero.AddDataGroup(pages::Page(4, 0, "Z", "z"));
  // A page 0 only marks an update for a page that follows it. With none after it there is nothing
  // to show, the same as for a program without pages.
  EXPECT_EQ(Saved(zero, 1700000100, "zero").GetText(), "");
  EXPECT_EQ(Saved(pages::Program(5, {}), 1700000200, "none").GetText(), "");
}

TEST_F(StoreTest, ATimedSaveWritesTheseBytes) {
  // As the quick timer makes its file: an entry stamped on the suite's clock, then a page
  // added while it runs; and the index naming it.
  setenv("TZ", "UTC", 1);
  tzset();
  // Must exist before StampNow, which then reads a fixed time. That time gives the name
  // 20231114221320.dat in UTC.
  platform::ScopedVirtualClock clock;
  CCapProgramIndex e;
  e.Clear();
  CProgramIndex index;
  index.m_strTitle = Sjis("1天気");
  index.m_nProgramNumber = 5;
  index.m_nPageNumber = 1;
  index.m_nReceived = 1;
  e.SetIndex(index);
  e.StampNow();
  CProgramPreservation stored(pages::Program(5, {{"天気", "晴れ"}}));
  stored.m_strStationD = "TOKYO FM";
  stored.m_nPageG = 1;
  // Takes the times from the entry's own stamp, so the bytes written are the same on every run.
  stored.m_timeE = stored.m_timeF = e.GetTime();
  e.SetStoredProgram(stored);
  e.SetTitle(Sjis(e.GetTime().Format("%Y/%m/%d %H:%M") + " TOKYO FM - ") + index.m_strTitle);
  EXPECT_EQ(e.MakeFileName(), "20231114221320.dat");
  ASSERT_TRUE(e.Save());
  // Appending rewrites the data file that Save has just made, so the bytes compared below cover
  // both pages.
  ASSERT_TRUE(e.AppendPage(pages::MakePage(2, "雨", "くもり")));
  CCapProgramIndexList list;
  list.Append(e);
  ASSERT_TRUE(list.Save());
  const std::filesystem::path goldens = FMTUNER_SAVED_GOLDENS;
  for (const char* name : {"20231114221320.dat", "MyCaptureDataList.dat"}) {
    const std::string bytes = Bytes(Native(name));
    // With the variable set, the file just produced replaces the golden before the comparison,
    // which then compares it with itself. Only a run without the variable checks anything.
    if (std::getenv("ZENTARO_UPDATE_GOLDENS"))
      std::ofstream(goldens / name, std::ios::binary) << bytes;
    EXPECT_EQ(bytes, Bytes(goldens / name)) << name;
  }
}

TEST_F(StoreTest, TheFolderIsMadeWhenMissing) {
  std::string nested = folder_ + "\\a\\b";
  // Replaces the folder SetUp stored. The new value has to take effect at the next save, which
  // must create both missing levels, "a" and "b".
  CSectionSettings(radiodesk::kSection).WriteString(radiodesk::kCaptureFolderValue, nested);
  const CCapProgramIndex e = Saved(pages::Program(1, {{"A", "x"}}), 1700000000, "deep");
  EXPECT_TRUE(fs::exists(native_ / "capture" / "a" / "b" / e.GetFileName()));
}

}  // namespace
