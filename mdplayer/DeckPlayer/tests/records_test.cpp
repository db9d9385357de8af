// The editable values, the package's track vector and the disc text conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeckPlayerStrings.h"
#include "DiscTextConverter.h"
#include "TrackRecord.h"
#include "platform/resources.h"
#include "platform/text.h"

namespace {

using namespace deckplayer;

// Set compares with the saved value only while the mark is off. Once a different value has set the
// mark, putting the old value back does not clear it; only Commit or Revert does.
TEST(EditableValue, TheChangeMarkIsStickyUntilCommitOrRevert) {
  CEditableText t;
  std::string v;
  EXPECT_TRUE(t.Set(""));  // the saved value: not a change
  EXPECT_FALSE(t.IsChanged());
  // With nothing changed, Commit and Revert both return false, so a false result here means no
  // work was done.
  EXPECT_FALSE(t.Commit());
  EXPECT_FALSE(t.Revert());
  t.Set("x");
  t.Set("");  // back to the saved value: still changed
  EXPECT_TRUE(t.IsChanged());
  t.Set("y");
  EXPECT_TRUE(t.Revert());
  EXPECT_TRUE(t.Get(&v));
  EXPECT_EQ(v, "");
  t.Set("z");
  EXPECT_TRUE(t.Commit());
  // Commit made "z" the saved value, so reverting "w" must go back to "z" and not to the initial
  // empty text.
  t.Set("w");
  EXPECT_TRUE(t.Revert());
  t.Get(&v);
  EXPECT_EQ(v, "z");
  EXPECT_FALSE(t.Get(nullptr));
}

// A source holds one form at a time, and form 0 is the state before any is set. A getter for
// another form returns false and leaves its outputs as they were, which the odd starting values 7,
// 8 and 9 make visible.
TEST(ContentSource, AFormIsReadOnlyAsItself) {
  CContentSource s;
  long form = -1, a = 7, b = 8, c = 9;
  EXPECT_TRUE(s.GetForm(&form));
  EXPECT_EQ(form, 0);
  s.SetForm1("file");
  EXPECT_FALSE(s.GetForm3(&a, &b, &c));
  EXPECT_EQ(a, 7);  // untouched
  EXPECT_EQ(c, 9);
  s.SetForm3(0x41, 2, 5);
  EXPECT_TRUE(s.GetForm3(&a, &b, &c));
  EXPECT_EQ(a, 0x41);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 5);
  std::string text;
  // Setting form 3 replaced form 1, so the earlier "file" can no longer be read.
  EXPECT_FALSE(s.GetForm1(&text));
  EXPECT_FALSE(s.GetForm3(nullptr, &b, &c));
}

// A package of tracks titled "0", "1", ... in list order.
class Tracks : public ::testing::Test {
 protected:
  CPackageRecord pkg{CDiscTextConverter("", "")};
  // Titles are set from index 0, so the package must be empty before the call. A failed ASSERT
  // here leaves only this helper, not the test that called it.
  void Fill(int n) {
    ASSERT_TRUE(pkg.AppendTracks(n));
    for (int i = 0; i < n; ++i) pkg.SetTrackTitle(i, std::to_string(i));
  }
  // One character stands for each track, with "_" for an untitled one. This stays readable only
  // while titles are single digits, so up to ten tracks.
  std::string Order() {
    int count = 0;
    pkg.GetTrackCount(&count);
    std::string out;
    for (int i = 0; i < count; ++i) {
      std::string t;
      pkg.GetTrackTitle(i, &t);
      out += t.empty() ? "_" : t;
    }
    return out;
  }
};

// The target is a gap, counted while the moved track is still in the list: five tracks have gaps 0
// to 5. Moving 1 to gap 3 puts it before the old track 3, giving "02134". Gaps 2 and 3 both leave
// track 2 in place, and that counts as success.
TEST_F(Tracks, MoveTakesAGapOfTheListBeforeTheMove) {
  struct Case {
    int from, to;
    bool ok;
    const char* after;
  };
  const Case cases[] = {
      {0, 5, true, "12340"},  {4, 0, true, "40123"},   {1, 3, true, "02134"},
      {3, 1, true, "03124"},  {2, 2, true, "01234"},   {2, 3, true, "01234"},
      {5, 0, false, "01234"}, {-1, 0, false, "01234"}, {0, 6, false, "01234"},
  };
  for (const Case& c : cases) {
    // The cases share one package, so each must start again from "01234".
    pkg.RemoveAllTracks();
    Fill(5);
    EXPECT_EQ(pkg.MoveTrack(c.from, c.to), c.ok) << c.from << "->" << c.to;
    EXPECT_EQ(Order(), c.after) << c.from << "->" << c.to;
  }
}

TEST_F(Tracks, InsertRemoveAndTheIndexBounds) {
  Fill(3);
  // An index equal to the count appends. With six tracks after the next insertion, 6 would be the
  // last valid gap, hence 7 is refused.
  EXPECT_TRUE(pkg.InsertTracks(3, 2));
  EXPECT_EQ(Order(), "012__");
  EXPECT_TRUE(pkg.InsertTracks(0, 1));
  EXPECT_EQ(Order(), "_012__");
  EXPECT_FALSE(pkg.InsertTracks(7, 1));
  EXPECT_FALSE(pkg.InsertTracks(-1, 1));
  // Removing zero tracks succeeds and changes nothing. A range that runs past the end is refused
  // whole and not shortened.
  EXPECT_TRUE(pkg.RemoveTracks(1, 0));
  EXPECT_EQ(Order(), "_012__");
  EXPECT_FALSE(pkg.RemoveTracks(0, 7));
  EXPECT_FALSE(pkg.RemoveTracks(1, -1));
  // The tail goes first: indices 4 and 5 are the two untitled tracks of "_012__". Index 0 is then
  // the remaining one.
  EXPECT_TRUE(pkg.RemoveTracks(4, 2));
  EXPECT_TRUE(pkg.RemoveTracks(0, 1));
  EXPECT_EQ(Order(), "012");
  std::string t;
  EXPECT_FALSE(pkg.GetTrackTitle(3, &t));
  EXPECT_FALSE(pkg.SetTrackDuration(3, 1));
  EXPECT_FALSE(pkg.GetTrackTitle(-1, &t));
}

// Revert restores the values held by the package and its tracks, so the name, the duration and the
// form 0 return. Adding a track is not such a value: the count stays 3.
TEST_F(Tracks, CommitAndRevertReachEveryTrackButNotTheStructure) {
  Fill(2);
  pkg.SetName("Mix");
  pkg.SetTrackDuration(1, 30);
  ASSERT_TRUE(pkg.CommitAll());
  pkg.SetName("Other");
  pkg.SetTrackDuration(1, 99);
  pkg.SetTrackForm3(0, 1, 2, 3);
  pkg.AppendTracks(1);
  ASSERT_TRUE(pkg.RevertAll());
  CString name;
  pkg.GetName(&name);
  EXPECT_EQ(std::string(name), "Mix");
  long d = 0, form = -1;
  pkg.GetTrackDuration(1, &d);
  EXPECT_EQ(d, 30);
  pkg.GetTrackForm(0, &form);
  EXPECT_EQ(form, 0);
  int count = 0;
  pkg.GetTrackCount(&count);
  EXPECT_EQ(count, 3);  // the appended track stays
}

// The same object is read through its base class, without a copy. The location kind is the form
// number, 3 here, and the disc track is the third number given to SetTrackForm3, 5.
TEST_F(Tracks, TheCatalogueReadsThePackageAsItsModel) {
  Fill(2);
  pkg.SetName("Mix");
  pkg.SetTrackDuration(0, 61);
  pkg.SetTrackForm3(1, 0x42, 4, 5);
  CPackageModel& model = pkg;
  LONG count = 0, seconds = 0, kind = 0, track = 0;
  CString name, disc, text;
  EXPECT_TRUE(model.GetItemCount(&count));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(model.GetName(&name));
  EXPECT_EQ(std::string(name), "Mix");
  EXPECT_TRUE(model.GetItemName(1, &name));
  EXPECT_EQ(std::string(name), "1");
  EXPECT_TRUE(model.GetItemSeconds(0, &seconds));
  EXPECT_EQ(seconds, 61);
  EXPECT_TRUE(model.GetItemLocationKind(1, &kind));
  EXPECT_EQ(kind, 3);
  EXPECT_TRUE(model.GetItemDiscTrack(1, &disc, &text, &track));
  EXPECT_EQ(track, 5);
  EXPECT_FALSE(model.GetItemName(2, &name));
}

// The conversion as the Japanese program makes it, from its own string table.
class Conversion : public ::testing::Test {
 protected:
  // The module and the language must be set before a converter is built, because its tables come
  // from the string resources of that language. The tests therefore construct theirs in the test
  // body.
  void SetUp() override {
    RegisterResources();
    platform::res::set_program_module(kResourceModule);
    platform::res::set_language(LANGID_JAPANESE);
  }
  static std::string Ascii(const CDiscTextConverter& c, const std::string& utf8) {
    // The old content shows that the converter replaces its output and does not append, even for
    // an empty input. The input goes in as code page 932 and the result comes back as UTF-8 for
    // the comparison.
    std::string out = "stale";
    EXPECT_TRUE(c.ToDiscAscii(platform::text::utf8_to_cp932(utf8), &out));
    return platform::text::cp932_to_utf8(out);
  }
  static std::string Wide(const CDiscTextConverter& c, const std::string& utf8) {
    std::string out = "stale";
    EXPECT_TRUE(c.ToDiscWide(platform::text::utf8_to_cp932(utf8), &out));
    return platform::text::cp932_to_utf8(out);
  }
};

// Full-width letters, digits and katakana become their narrow forms. Characters the disc set lacks
// become a single blank each: brackets, braces, the tilde, a tab and a kanji, even though the
// kanji takes two bytes.
TEST_F(Conversion, ToTheSingleByteSet) {
  const CDiscTextConverter c;
  const std::pair<std::string, std::string> cases[] = {
      {"A[b]", "A b "}, {"~{a}", "  a "}, {"ｰ", "-"},   {"Ａｂ１", "Ab1"}, {"ア", "ｱ"}, {"曲", " "},
      {"ー", "-"},      {"［", " "},      {"ｦｧ", "ｦｧ"}, {"\t x", "  x"},   {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Ascii(c, in), out) << in;
  EXPECT_FALSE(c.ToDiscAscii("a", nullptr));
}

// Here a tab vanishes, so "a\tb" gives two wide letters, whereas the single-byte conversion turns
// it into a blank.
TEST_F(Conversion, ToTheDoubleByteSet) {
  const CDiscTextConverter c;
  const std::pair<std::string, std::string> cases[] = {
      {"A b", "Ａ\u3000ｂ"}, {"ｱｰ", "アー"},  {"曲A", "曲Ａ"},
      {"\"'-`", "”’－｀"},   {"\\~", "￥￣"}, {"a\tb", "ａｂ"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Wide(c, in), out) << in;
  // Bytes of neither table, and a lead byte cut off at the end, are dropped.
  std::string out;
  EXPECT_TRUE(c.ToDiscWide(std::string("\x80\xFD\x7F\x82", 4), &out));
  EXPECT_EQ(platform::text::cp932_to_utf8(out), "\u3000");
}

TEST_F(Conversion, TheEnglishTablesKeepSingleBytes) {
  // The language is switched before the converter is built, so that it loads the English strings
  // in place of those chosen in SetUp.
  platform::res::set_language(LANGID_ENGLISH_US);
  const CDiscTextConverter c;
  EXPECT_EQ(Wide(c, "Ab ｱ"), "Ab ｱ");
  EXPECT_EQ(Ascii(c, "Ａ"), " ");  // no table to narrow from
}

TEST_F(Conversion, ATrackMakesBothTitlesFromItsTitle) {
  CPackageRecord pkg;
  pkg.AppendTracks(1);
  pkg.SetTrackTitle(0, "Ｒain[1]");
  CTrackRecord track;
  // The title goes in as UTF-8, and neither disc title is made until its Make call. The wide title
  // is held in code page 932, so it is converted back before it is compared.
  track.SetTitle("Ｒain[1]");
  ASSERT_TRUE(track.MakeDiscTitle());
  ASSERT_TRUE(track.MakeWideTitle());
  std::string disc, wide;
  track.GetDiscTitle(&disc);
  track.GetWideTitle(&wide);
  EXPECT_EQ(disc, "Rain 1 ");
  EXPECT_EQ(platform::text::cp932_to_utf8(wide), "Ｒａｉｎ［１］");
}

}  // namespace
