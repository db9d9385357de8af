// The track list's drags and drops, apart from the window.
#include <gtest/gtest.h>

#include <cstdint>

#include "TrackListRules.h"

namespace {

using namespace deckplayer;

TEST(TrackListDrag, WhichRowsMayBeDraggedAndWhichGapsMarked) {
  struct Case {
    const char* what;
    int minimum, selected;
    bool drag;
  };
  const Case drags[] = {
      {"the default: no drags", kNoDrag, 1, false},
      {"any row", kAnyRow, 0, true},
      {"nothing selected", kAnyRow, -1, false},
      {"a queued row", 3, 4, true},
      {"the first queued row", 3, 3, true},
      {"a disc track while dubbing is prepared", 3, 2, false},
  };
  for (const Case& c : drags) EXPECT_EQ(MayDragRow(c.minimum, c.selected), c.drag) << c.what;

  struct Gap {
    int gap, minimum, marked;
  };
  const Gap gaps[] = {
      {2, kAnyRow, 2},   {5, kAnyRow, 5},  // below the last row: the row count
      {-1, kAnyRow, -1},                   // outside the list
      {1, 3, -1},        {3, 3, 3},       {4, 3, 4}, {0, kNoDrag, -1},
  };
  for (const Gap& g : gaps)
    EXPECT_EQ(MarkableGap(g.gap, g.minimum), g.marked) << g.gap << " with minimum " << g.minimum;
}

TEST(TrackListDrag, TheDragDataNamesOneOfTheRows) {
  for (int row : {0, 1, 254}) {
    const std::vector<unsigned char> data = MoveData(row);
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(ReadMoveData(data.data(), data.size(), 255), row);
  }
  const std::vector<unsigned char> two = MoveData(2);
  EXPECT_EQ(ReadMoveData(two.data(), 4, 2), std::nullopt) << "beyond the rows";
  EXPECT_EQ(ReadMoveData(two.data(), 3, 9), std::nullopt) << "cut short";
  const unsigned char five[5] = {1, 0, 0, 0, 0};
  EXPECT_EQ(ReadMoveData(five, 5, 9), std::nullopt) << "too long";
  const std::vector<unsigned char> negative = MoveData(-1);
  EXPECT_EQ(ReadMoveData(negative.data(), 4, 9), std::nullopt);
  EXPECT_EQ(ReadMoveData(nullptr, 4, 9), std::nullopt);
}

// A package list dropped from another program: a package whole, or its listed contents.
TEST(TrackListDrop, PackageListsAreQueuedByTheirEntries) {
  CPackageListBlock package;
  package.kind = kPackageListPackage;
  package.id = 8;
  EXPECT_TRUE(AcceptablePackageList(package));
  EXPECT_EQ(PackagesOfDrop(package), (std::vector<std::pair<long, short>>{{8, 0}}));

  CPackageListBlock contents;
  contents.form = 2;
  contents.kind = kPackageListContents;
  contents.id = 8;
  contents.count = 3;
  contents.entries[0] = {8, 2};
  contents.entries[1] = {0, 1};  // no package: left out
  contents.entries[2] = {9, 1};
  EXPECT_TRUE(AcceptablePackageList(contents));
  EXPECT_EQ(PackagesOfDrop(contents), (std::vector<std::pair<long, short>>{{8, 2}, {9, 1}}));

  // Refused while dragged, and nothing queued: no entries, a first entry without a
  // package, a package without an id, a changer's disc.
  CPackageListBlock empty = contents;
  empty.count = 0;
  CPackageListBlock noFirst = contents;
  noFirst.entries[0].packageId = 0;
  CPackageListBlock noId = package;
  noId.id = 0;
  CPackageListBlock changer = package;
  changer.kind = kPackageListChanger;
  for (const CPackageListBlock* b : {&empty, &noFirst, &noId, &changer}) {
    EXPECT_FALSE(AcceptablePackageList(*b)) << "kind " << b->kind << ", count " << b->count;
    EXPECT_TRUE(PackagesOfDrop(*b).empty());
  }
  // A count beyond the block's entries is taken as the entries it holds.
  CPackageListBlock many = contents;
  many.count = 100000;
  EXPECT_LE(PackagesOfDrop(many).size(), static_cast<size_t>(kPackageListMaxEntries));
}

}  // namespace
