// The page search over saved programs, the keyword history file and the find of the
// saved-data window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/RegistryKey.h"
#include "fmtuner/CapProgramIndex.h"
#include "fmtuner/PageSearch.h"
#include "fmtuner/RadioDeskNames.h"
#include "pages.h"
#include "testkit/home.h"

namespace fs = std::filesystem;
using pages::Sjis;
using pages::Utf8;

namespace {

class SearchTest : public ::testing::Test {
 protected:
  // The settings hold the folder in the programs' form, a Z: path with backslashes, while dir_
  // keeps the native form of the same place. The keyword folder is stored with a trailing
  // backslash and the capture folder without one.
  void SetUp() override {
    dir_ = testkit::make_temp_dir("page-search");
    std::string folder = "Z:" + dir_.string();
    for (char& c : folder)
      if (c == '/') c = '\\';
    CSectionSettings fm(radiodesk::kSection);
    fm.WriteString(radiodesk::kCaptureFolderValue, folder);
    fm.WriteString(radiodesk::kKeywordFolderValue, folder + "\\");
    folder_ = folder;
  }
  // Each entry is stamped 60 seconds after the one before, because the data file is named after
  // the time. The time must therefore be set before MakeFileName, and the name made before Save.
  void Add(const std::string& title, const CProgram& program) {
    CCapProgramIndex e;
    e.SetStoredProgram(program);
    e.SetTime(CTime(1700000000 + 60 * list_.GetCount()));
    e.SetTitle(Sjis(title));
    e.MakeFileName();
    ASSERT_TRUE(e.Save());
    e.FreeProgram();  // read back from its file, as after a start
    list_.Append(e);
  }
  // The saved titles and page titles of what a search finds.
  std::vector<std::string> Found(const pagesearch::Parameters& p) {
    // The result is one text with a block for each page found, so the titles are cut back out of
    // it by position.
    const std::string text = Utf8(pagesearch::SearchSavedPages(list_, p));
    std::vector<std::string> found;
    const std::string block_end = "\r\n\r\n------------------------------\r\n";
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find(block_end, at);
      EXPECT_NE(end, std::string::npos);
      // EXPECT_NE does not stop the loop. Without this break, adding to npos would wrap round to a
      // small offset and the scan would start over.
      if (end == std::string::npos) break;
      const std::string block = text.substr(at, end - at);  // "\r\n<title>\r\n<page>\r\n..."
      EXPECT_EQ(block.substr(0, 2), "\r\n");
      const size_t t = block.find("\r\n", 2), pt = block.find("\r\n", t + 2);
      std::string page = block.substr(t + 2, pt - t - 2);  // a title fills its row with blanks
      page.erase(page.find_last_not_of(' ') + 1);
      found.push_back(block.substr(2, t - 2) + "/" + page);
      at = end + block_end.size();
    }
    return found;
  }
  // The leading 1 selects a search by keywords; ItemConditions passes 0 there, with the name of a
  // condition as the text.
  static pagesearch::Parameters Keywords(const std::string& text, bool all) {
    return {1, Sjis(text), all, false};
  }

  fs::path dir_;
  std::string folder_;
  CCapProgramIndexList list_;
};

// The full-width blank is two bytes in Shift-JIS and separates words just as the ASCII one does.
// Line breaks do not end up in a keyword either, and a text of blanks alone gives an empty list.
TEST(PageSearchWords, KeywordsSplitAtBlanksOfEitherWidthAndEmptyOnesGo) {
  using V = std::vector<SjisString>;
  EXPECT_EQ(pagesearch::SplitKeywords(Sjis("FM 天気　ニュース")),
            (V{"FM", Sjis("天気"), Sjis("ニュース")}));
  EXPECT_EQ(pagesearch::SplitKeywords(Sjis("　 FM\r\n ")), V{"FM"});
  EXPECT_TRUE(pagesearch::SplitKeywords(Sjis(" 　 ")).empty());
}

// Both words may be spread over a page's title and its lines, as in the first page of A. The saved
// title is not searched: A's contains "FM", yet its second page (天気, 雨) is not found when all
// words are required. With any word enough, A gives three pages and B one, which makes 4.
TEST_F(SearchTest, AllOrAnyKeywordsOverTitleAndLines) {
  Add("2023/11/15 07:13 FM - A",
      pages::Program(1, {{"天気", "FM晴れ"}, {"天気", "雨"}, {"交通", "FM渋滞"}}));
  Add("2023/11/15 07:14 FM - B", pages::Program(2, {{"ニュース", "FM"}}));
  EXPECT_EQ(Found(Keywords("天気 FM", true)),
            (std::vector<std::string>{"2023/11/15 07:13 FM - A/天気"}));
  EXPECT_EQ(Found(Keywords("天気 FM", false)).size(), 4u);
  // A text of blanks only is no keyword: nothing matches.
  EXPECT_TRUE(Found(Keywords("　", false)).empty());
}

// After the two appends the stored order is 1, 2, 3, 1, 5. The pages are appended after Add
// because AppendPage needs the data file to exist.
TEST_F(SearchTest, LiveOnlyAndEachPageNumberOnce) {
  CProgram changed = pages::Program(1, {{"天気", "晴れ"}, {"交通", "順調"}});
  // A page appended later by a timed save: a second copy of page 1, after page 2.
  changed.AddDataGroup(pages::Page(1, 3, "三", "FM"));
  Add("plain", changed);
  ASSERT_TRUE(list_.Entry(0)->AppendPage(pages::MakePage(1, "天気", "雨 FM")));
  ASSERT_TRUE(list_.Entry(0)->AppendPage(pages::MakePage(5, "五", "FM")));
  Add("live", pages::Program(254, {{"速報", "FM"}}, true));
  // Page 1 is searched in its first copy (no FM there); page 5, stored after page 1's copy,
  // is searched too.
  EXPECT_EQ(Found(Keywords("FM", true)),
            (std::vector<std::string>{"plain/三", "plain/五", "live/速報"}));
  pagesearch::Parameters live = Keywords("FM", true);
  live.live_only = true;
  EXPECT_EQ(Found(live), (std::vector<std::string>{"live/速報"}));
}

// Each page is written to meet one condition only, so a recogniser that accepts too much fails
// here as well as one that misses. The expected titles must stay in the order of kConditions,
// since the same index is used for both.
TEST_F(SearchTest, ItemConditions) {
  Add("items", pages::Program(1, {{"URL", "http://a.jp"},
                                  {"MAIL", "desk@fm.jp"},
                                  {"TEL", "03-1234-5678"},
                                  {"ZIP", "〒123-4567"},
                                  {"KAGI", "「天気」"},
                                  {"NIJU", "『天気』"}}));
  const char* expected[] = {"items/URL", "items/MAIL", "items/TEL",
                            "items/ZIP", "items/KAGI", "items/NIJU"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(pagesearch::ConditionIndex(Sjis(pagesearch::kConditions[i])), i);
    EXPECT_EQ(Found({0, Sjis(pagesearch::kConditions[i]), true, false}),
              std::vector<std::string>{expected[i]})
        << pagesearch::kConditions[i];
  }
}

TEST_F(SearchTest, KeywordHistoryKeepsTwentyNewestFirstWithoutDuplicates) {
  using V = std::vector<SjisString>;
  V items;
  // An index of -1 means the keyword was typed. Of k0 to k24 the newest 20 stay, so k5 is the last
  // and k4 has dropped out.
  for (int i = 0; i < 25; ++i)
    items = pagesearch::UpdateKeywords(items, -1, "k" + std::to_string(i));
  ASSERT_EQ(items.size(), 20u);
  EXPECT_EQ(items.front(), "k24");
  EXPECT_EQ(items.back(), "k5");
  // Typed again in another case: folded into the old item, which comes first.
  items = pagesearch::UpdateKeywords(items, -1, "K10");
  // The spelling already in the list is kept, not the one just typed.
  EXPECT_EQ(items.front(), "k10");
  EXPECT_EQ(items.size(), 20u);
  EXPECT_EQ(std::count(items.begin(), items.end(), "k10"), 1);
  // Chosen from the list.
  items = pagesearch::UpdateKeywords(items, 3, "");
  EXPECT_EQ(items.front(), "k22");

  const std::string path = pagesearch::KeywordFilePath();
  EXPECT_EQ(path, folder_ + "\\keyword.qvmf");
  ASSERT_TRUE(pagesearch::WriteKeywords(path, {Sjis("天気"), "FM"}));
  std::ifstream in(dir_ / "keyword.qvmf", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  // The file holds a four-byte count, low byte first, then each keyword as a length byte and its
  // Shift-JIS bytes. The length passed to std::string keeps the zero bytes, and "\x02" stands
  // apart from "FM" because the F would otherwise be read as part of the hex escape.
  EXPECT_EQ(bytes, std::string("\x02\0\0\0", 4) + "\x04" + Sjis("天気") + "\x02" + "FM");
  EXPECT_EQ(pagesearch::ReadKeywords(path), (V{Sjis("天気"), "FM"}));
  EXPECT_TRUE(pagesearch::ReadKeywords(path + ".missing").empty());
}

// The caller steps past a match by the length of the keyword: starts 0, 2 and 4 give 0, 2 and 5.
// The next start, 7, equals the length of the text, which must be accepted and give -1; the caller
// then begins again at 0.
TEST(FindInView, ResumesRightAfterAMatchAndStartsOverAtTheEnd) {
  const SjisString text = "abab ab";
  std::vector<int> found;
  int start = 0;
  for (int i = 0; i < 5; ++i) {
    const int q = pagesearch::FindNext(text, "ab", start);
    found.push_back(q);
    start = q < 0 ? 0 : q + 2;
  }
  EXPECT_EQ(found, (std::vector<int>{0, 2, 5, -1, 0}));
  // Never inside a double-byte character.
  EXPECT_EQ(pagesearch::FindNext(Sjis("アA"), "A", 0), 2);
}

}  // namespace
