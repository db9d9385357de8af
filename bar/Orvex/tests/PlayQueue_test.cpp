// The play queue: items in the order added, a separate play order that shuffling changes,
// the spans that shuffling saves and gives back, and the moves.
#include "PlayQueue.h"

#include <gtest/gtest.h>

#include <vector>

#include "PackedTime.h"

using orvex::Pack;

namespace {

// The default length is three minutes: Pack takes track, minutes, seconds and frames. Kind 256
// makes the item a cdaudio one. The tests hand the new item straight to Add and never delete it
// themselves.
CPlayItem* Track(int track, int span = -1, DWORD length = Pack(0, 3, 0, 0)) {
  return new CPlayItem("Track " + std::to_string(track), 256, "D:", track, span, length, length,
                       "KEY", "0x0,16,44100");
}

std::vector<int> Order(const CPlayQueue& q) {
  std::vector<int> order;
  for (int p = 0; p < q.GetCount(); ++p) order.push_back(q.GetIndexAt(p));
  return order;
}

// Walks the items in the order added, not the play order, so lists taken before and after a
// shuffle compare item by item.
std::vector<int> Spans(const CPlayQueue& q) {
  std::vector<int> spans;
  for (int i = 0; i < q.GetCount(); ++i) spans.push_back(q.GetItem(i)->m_nSpan);
  return spans;
}

TEST(PlayQueue, AnEmptyQueue) {
  platform::SeededRandom random(1);
  CPlayQueue q(&random);
  EXPECT_EQ(q.GetCurrentItem(), nullptr);
  EXPECT_EQ(q.GetCurrent(), -1);
  EXPECT_EQ(q.Next(), -1);
  EXPECT_EQ(q.Prev(), -1);
  EXPECT_FALSE(q.IsAllChanger());
  EXPECT_EQ(q.GetTitle(), "NO TITLE");
  q.Shuffle(-1);  // nothing to draw from: no division by zero
  EXPECT_EQ(q.GetCount(), 0);
  EXPECT_EQ(q.GetItem(0), nullptr);
  EXPECT_EQ(q.GetItemAt(-1), nullptr);
}

TEST(PlayQueue, AddingStandsAtTheFirstItemAndCountsWholeSeconds) {
  platform::SeededRandom random(1);
  CPlayQueue q(&random);
  EXPECT_EQ(q.Add(Track(1, -1, Pack(1, 3, 59, 74))), 0);  // frames are left out: 239
  EXPECT_EQ(q.Add(Track(2, -1, Pack(2, 0, 1, 0))), 1);
  EXPECT_EQ(q.GetCurrent(), 0);
  // 239 from the first item plus 1 from the second.
  EXPECT_EQ(q.GetTotalSeconds(), 240);
  EXPECT_EQ(q.GetItem(0)->GetSeconds(), 239);

  // Next stops at the last position; Prev at the first; the played flags follow.
  EXPECT_EQ(q.Next(), 1);
  EXPECT_TRUE(q.IsPlayed(1));
  EXPECT_EQ(q.Next(), 1);
  EXPECT_EQ(q.Prev(), 0);
  EXPECT_FALSE(q.IsPlayed(0));
  EXPECT_EQ(q.Prev(), 0);
  // The position is not pulled back to the last item: with two items, 5 gives a null current item.
  q.SetCurrent(5);
  EXPECT_EQ(q.GetCurrentItem(), nullptr) << "past the last item";

  q.SetTitle("Album", 7);
  q.SetPackageId(12);
  EXPECT_TRUE(q.HasPackage());
  q.Clear();
  EXPECT_EQ(q.GetCount(), 0);
  EXPECT_EQ(q.GetTitle(), "NO TITLE");
  EXPECT_FALSE(q.HasPackage());
  EXPECT_EQ(q.GetTotalSeconds(), 0);
}

TEST(PlayQueue, ItemsTakeTheirDeviceFromTheirKind) {
  struct Case {
    int kind;
    const char* device;
  };
  // 8196 is a sound kind in the midst of movie kinds, so a plain range check from 8192 up would
  // fail here. Kinds with no device of their own, such as 3 and 0xFFFF, come out as sound.
  const Case cases[] = {{128, "sequencer"}, {256, "cdaudio"}, {8192, "movie"}, {8193, "movie"},
                        {8194, "movie"},    {8195, "movie"},  {8197, "movie"}, {8448, "movie"},
                        {8196, "sound"},    {0, "sound"},     {3, "sound"},    {0xFFFF, "sound"}};
  for (const Case& c : cases) EXPECT_EQ(CPlayItem::DeviceForKind(c.kind), c.device) << c.kind;
}

TEST(PlayQueue, ShufflingPlaysEachItemAloneAndUnshufflingGivesEverythingBack) {
  platform::SeededRandom random(42);
  CPlayQueue q(&random);
  // Track 3 alone gets span 2, so an Unshuffle that merely wrote -1 everywhere would be caught.
  for (int t = 1; t <= 6; ++t) q.Add(Track(t, t == 3 ? 2 : -1));
  const std::vector<int> spans = Spans(q);
  std::vector<const CPlayItem*> items;
  for (int i = 0; i < q.GetCount(); ++i) items.push_back(q.GetItem(i));

  q.SetCurrent(3);
  // The argument is an item's index, not a play position: item 4 moves to position 0 and becomes
  // current, although position 3 was current before.
  q.Shuffle(4);
  EXPECT_EQ(q.GetIndexAt(0), 4) << "the kept item comes first";
  EXPECT_EQ(q.GetCurrent(), 0);
  EXPECT_NE(Order(q), (std::vector<int>{0, 1, 2, 3, 4, 5})) << "this seed moves them";
  // Span 0 plays just the item's own track; with -1 the disc would run on in its own order and
  // ignore the shuffled one.
  EXPECT_EQ(Spans(q), std::vector<int>(6, 0));
  // A second shuffle (the Play button while stopped in Shuffle mode) keeps the saved spans.
  q.Shuffle(-1);
  EXPECT_EQ(Spans(q), std::vector<int>(6, 0));

  q.Unshuffle();
  EXPECT_EQ(Order(q), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // Had the second shuffle saved the spans afresh, six zeros would come back here.
  EXPECT_EQ(Spans(q), spans);
  // Comparing pointers shows that the very same item objects are back at their indexes.
  for (int i = 0; i < q.GetCount(); ++i) EXPECT_EQ(q.GetItem(i), items[static_cast<size_t>(i)]);
}

TEST(PlayQueue, ShufflingOneItemLeavesItWhereItIs) {
  platform::SeededRandom random(7);
  CPlayQueue q(&random);
  q.Add(Track(1, -1));
  q.Shuffle(0);
  EXPECT_EQ(Order(q), std::vector<int>{0});
  EXPECT_EQ(q.GetCurrent(), 0);
  q.Unshuffle();
  EXPECT_EQ(q.GetItem(0)->m_nSpan, -1);
}

TEST(PlayQueue, AChangerDiscIsAllChangerOncePointedThere) {
  platform::SeededRandom random(1);
  CPlayQueue q(&random);
  for (int t = 1; t <= 3; ++t) q.Add(Track(t));
  EXPECT_FALSE(q.IsAllChanger());
  q.SetAllPaths("CD2");
  q.SetAllDevices("changer");
  EXPECT_TRUE(q.IsAllChanger());
  // The last item's path shows that the change reached beyond the first one.
  EXPECT_EQ(q.GetItem(2)->m_strPath, "CD2");
}

}  // namespace
