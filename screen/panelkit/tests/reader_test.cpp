/*
 * Feeds short definition texts to a CScreenDefReader and checks the words that come back. The
 * table test opens each text in a new reader, reads until ReadWords returns false and compares the
 * collected lines. Two more tests cover a line longer than the padded minimum and the static
 * splitter, which needs no open reader.
 */
#include "ScreenDefReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ReaderCase {
  const char* name;
  const char* text;
  std::vector<std::vector<std::string>> lines;  // the words of each line read, fillers left out
};

// An empty word between others stays, as in X, "", Y. A real empty word at the end of a line goes
// with the fillers, so no case here can check for one.
std::vector<std::string> Trimmed(const CStringArray& words) {
  std::vector<std::string> out(words.begin(), words.end());
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

TEST(ScreenDefReader, WordsOfEachLine) {
  const ReaderCase cases[] = {
      {"keys in any case", "device\nDeVice\n\"DEVICE\"\n", {{"DEVICE"}, {"DEVICE"}, {"DEVICE"}}},
      {"quoted name kept, comment dropped",
       "name\t\"Fm Tuner\"\t//x y\tz\n",
       {{"NAME", "Fm Tuner"}}},
      {"slashes inside a word", "icon\ta//b\n", {{"ICON", "A//B"}}},
      {"blank, tab-only and comment lines skipped",
       "\n\t\t\n// all\n  \t\nEND\n",
       {{"  "}, {"END"}}},
      {"runs of tabs are one separator", "\t\tSIZE\t\t\t10,20\t\n", {{"SIZE", "10,20"}}},
      {"a quoted word with a tab is two words", "x\t\"a\tb\"\n", {{"X", "\"A", "B\""}}},
      {"a lone quote is empty", "x\t\"\ty\n", {{"X", "", "Y"}}},
      {"space is part of a word", "fm tuner\n", {{"FM TUNER"}}},
      {"double-byte text upper-cases only ASCII",
       "名前abc\t\"名前abc\"\n",
       {{"名前ABC", "名前abc"}}},
      {"carriage returns end lines", "BG\r\nEND\r\n", {{"BG"}, {"END"}}},
      {"last line without line end", "A\nB", {{"A"}, {"B"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CScreenDefReader reader;
    ASSERT_TRUE(reader.OpenText(c.text));
    CStringArray words;
    std::vector<std::vector<std::string>> got;
    while (reader.ReadWords(&words)) {
      // Even a one-word line such as END must come back with 17 or more entries.
      EXPECT_GE(words.size(), 17u);
      got.push_back(Trimmed(words));
    }
    EXPECT_EQ(got, c.lines);
  }
}

TEST(ScreenDefReader, LongLinesKeepEveryWord) {
  std::string line;
  for (int i = 0; i < 20; ++i) line += "w" + std::to_string(i) + "\t";
  CScreenDefReader reader;
  ASSERT_TRUE(reader.OpenText(line));
  CStringArray words;
  ASSERT_TRUE(reader.ReadWords(&words));
  // The tab after w19 closes that word and must not open a twenty-first.
  ASSERT_EQ(words.size(), 20u);
  EXPECT_EQ(words[19], "W19");
  EXPECT_FALSE(reader.ReadWords(&words));
}

TEST(ScreenDefReader, SplitWordsDropsEmptyWords) {
  // The old entry shows that SplitWords replaces the list instead of adding to it.
  CStringArray out{"stale"};
  CScreenDefReader::SplitWords(",a,,b:c\t", &out, ",:\t\n");
  EXPECT_EQ(out, (CStringArray{"a", "b", "c"}));
  CScreenDefReader::SplitWords("", &out, ",");
  EXPECT_TRUE(out.empty());
}

}  // namespace
