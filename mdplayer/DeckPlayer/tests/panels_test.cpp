// The layout table and the values the display panels and the progress window show.
#include <gtest/gtest.h>

#include "LabelTexts.h"
#include "MainLayout.h"
#include "PanelValues.h"

namespace {

using namespace deckplayer;

// The two variants share one client size and one track list rectangle; only the button rows move
// or change width. Eject, for example, spans 8 to 38 in the internal variant and 34 to 60 in the
// other.
TEST(MainLayout, BothVariantsAndTheClientSize) {
  for (bool internal : {false, true}) {
    const CMainLayout layout(internal);
    RECT r{};
    ASSERT_TRUE(layout.GetClientSize(&r));
    EXPECT_EQ(r.right, 318);
    EXPECT_EQ(r.bottom, 349);
    ASSERT_TRUE(layout.GetRect(kRowErase, &r));
    EXPECT_EQ(r.left, internal ? 78 : 102);
    ASSERT_TRUE(layout.GetRect(kRowEject, &r));
    EXPECT_EQ(r.left, internal ? 8 : 34);
    EXPECT_EQ(r.right - r.left, internal ? 30 : 26);
    ASSERT_TRUE(layout.GetRect(kRowRecord, &r));
    EXPECT_EQ(r.left, internal ? 42 : 64);
    EXPECT_EQ(r.right - r.left, internal ? 48 : 26);
    ASSERT_TRUE(layout.GetRect(kRowTrackList, &r));
    EXPECT_EQ(r.top, 143);
    EXPECT_EQ(r.bottom, 343);
    // kLayoutRows is the number of rows, so it is the first index past the table and must be
    // refused. The next check passes a valid row with a null rectangle, which must fail without a
    // write.
    EXPECT_FALSE(layout.GetRect(kLayoutRows, &r));
    EXPECT_FALSE(layout.GetRect(0, nullptr));
  }
  EXPECT_EQ(CMainLayout::ControlOf(kRowTime), 1017);
  EXPECT_EQ(CMainLayout::ControlOf(kRowTimeCaption), 1064);
}

// The last argument only swaps the leading blank for a minus sign, so the digits keep their place.
// A false first argument or negative minutes gives the dashes, whatever the seconds are.
TEST(PanelValues, TimeTexts) {
  EXPECT_EQ(TimeText(true, 0, 5, false), " 000:05");
  EXPECT_EQ(TimeText(true, 0, 5, true), "-000:05");
  EXPECT_EQ(TimeText(false, 0, 5, false), "---:--");
  EXPECT_EQ(TimeText(true, -1, 5, false), "---:--");
  EXPECT_EQ(TimeText(true, 74, 0, false), " 074:00");
}

// Both results are right edges on a bar 300 wide, and the queued part starts where the used part
// ends. For 2220 used and 444 queued of 4440, used ends at 150 and queued at 150 + 30 = 180. A
// used value that is negative or above the total counts as 0, so the same queue then ends at 30.
TEST(PanelValues, TheUsageBarsParts) {
  struct Case {
    int total, used, queued;
    int usedRight, queuedRight;
  };
  const Case cases[] = {
      {4440, 4440, -1, 300, 0},                                   // full, no queue
      {0, 0, 100, 0, 0},                                          // no total: only the background
      {4440, 2220, -1, 150, 0},    {4440, 2220, 4440, 150, 300},  // cut at the right edge
      {4440, 2220, 444, 150, 180}, {4440, 5000, 444, 0, 30},      // used beyond the total
      {4440, -1, 444, 0, 30},
  };
  for (const Case& c : cases) {
    const UsageBarParts p = UsageBar(300, c.total, c.used, c.queued);
    EXPECT_EQ(p.usedRight, c.usedRight) << c.total << " " << c.used << " " << c.queued;
    EXPECT_EQ(p.queuedRight, c.queuedRight) << c.total << " " << c.used << " " << c.queued;
  }
}

TEST(PanelValues, ProgressPercentages) {
  EXPECT_EQ(ProgressText(100, 0, 100), "100%");
  // A position past the range wraps and is not held at the end: 150 of 100 shows 50%, while
  // exactly 100 still shows 100%. An empty range gives 0% and no division by zero.
  EXPECT_EQ(ProgressText(150, 0, 100), "50%");
  EXPECT_EQ(ProgressText(0, 0, 100), "0%");
  EXPECT_EQ(ProgressText(3, 0, 12), "25%");
  EXPECT_EQ(ProgressText(5, 0, 0), "0%");
}

// The label of a disc: numbers, titles and lengths line by line; nothing at all when a
// length is not known.
TEST(LabelTexts, ThreeTracksLineByLineAndNothingWithoutALength) {
  // An empty title still takes its line, which keeps the three texts aligned row by row. Seconds
  // are not padded: 3 and 5 give 3'5".
  const auto texts = MakeLabelTexts({{"Opening", 3, 5}, {"", 3, 5}, {"Encore", 3, 5}});
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->orders, "1\n2\n3\n");
  EXPECT_EQ(texts->titles, "Opening\n\nEncore\n");
  EXPECT_EQ(texts->lengths, "3'5\"\n3'5\"\n3'5\"\n");
  EXPECT_EQ(MakeLabelTexts({{"Long", 74, 0}})->lengths, "74'0\"\n");
  EXPECT_FALSE(MakeLabelTexts({{"Opening", 3, 5}, {"Unknown", -1, -1}}));
  // An empty list is not a failure: it yields a value with empty texts, unlike the unknown length
  // above.
  EXPECT_EQ(MakeLabelTexts({})->orders, "");
}

}  // namespace
