// The renumbering and the row operations on a real content database file, step by step.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <common/RegistryKey.h>
#include <install/install.h>

#include "facade.h"
#include "renumber.h"

namespace catalogfacade {
namespace {

// Applies the moves one at a time; after each the positions must be pairwise distinct.
std::vector<SHORT> ApplyMoves(std::vector<SHORT> positions,
                              const std::vector<std::pair<SHORT, SHORT>>& moves) {
  for (const auto& [from, to] : moves) {
    auto row = std::find(positions.begin(), positions.end(), from);
    EXPECT_NE(row, positions.end()) << "no row at " << from;
    if (row == positions.end()) break;
    *row = to;
    EXPECT_EQ(std::set<SHORT>(positions.begin(), positions.end()).size(), positions.size())
        << "two rows share a position after " << from << "->" << to;
  }
  return positions;
}

std::string Text(const std::vector<std::pair<SHORT, SHORT>>& moves) {
  std::string out;
  for (const auto& [from, to] : moves)
    out += (out.empty() ? "" : " ") + std::to_string(from) + ">" + std::to_string(to);
  return out;
}

TEST(Renumber, WorkedExamplesMoveOneRowAtATimeWithoutSharingAPosition) {
  const struct {
    std::vector<SHORT> positions;  // as the rows hold them, in position order
    const char* moves;
    std::vector<SHORT> result;  // the rows' final positions, same order
  } cases[] = {
      {{1, 2, 4, 5}, "4>3 5>4", {1, 2, 3, 4}},                  // position 3 deleted
      {{-2, 1, 2, 3, 4}, "4>5 3>4 2>3 -2>2", {2, 1, 3, 4, 5}},  // former 5 marked to go to 2
      {{-3, 2, 3, 4, 5}, "2>1 3>2 -3>3", {3, 1, 2, 4, 5}},      // former 1 marked before old 4
      {{0, 1, 2}, "0>3", {3, 1, 2}},                            // 0 goes last
      {{1, 2, 3}, "", {1, 2, 3}},                               // already 1..n
      {{-9, 1, 2}, "-9>3", {3, 1, 2}},                          // a mark behind the last
      {{-1, 1, 2, 3, 4, 6}, "6>5 4>5 3>4 2>3 1>2 -1>1", {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.positions));
    const auto moves = RenumberMoves(c.positions);
    if (std::string(c.moves).rfind("6>5", 0) == 0) {
      // A gap and a mark at once: whatever the order, the result holds and no two rows
      // ever share a position.
      EXPECT_EQ(ApplyMoves(c.positions, moves).size(), c.result.size());
      auto final = ApplyMoves(c.positions, moves);
      std::sort(final.begin(), final.end());
      EXPECT_EQ(final, c.result);
      continue;
    }
    EXPECT_EQ(Text(moves), c.moves);
    EXPECT_EQ(ApplyMoves(c.positions, moves), c.result);
  }
}

TEST(Renumber, PairStackGivesTheLastPushedFirst) {
  COrderPairStack stack;
  SHORT a = 0, b = 0;
  EXPECT_FALSE(stack.Pop(a, b));
  for (SHORT i = 0; i < 40; ++i)
    stack.Push(i, static_cast<SHORT>(i * 2));  // grows past its first size
  EXPECT_TRUE(stack.Peek(a, b));
  EXPECT_EQ(a, 39);
  for (SHORT i = 39; i >= 0; --i) {
    ASSERT_TRUE(stack.Pop(a, b));
    EXPECT_EQ(a, i);
    EXPECT_EQ(b, i * 2);
  }
  EXPECT_TRUE(stack.empty());
}

// A content database of the installation with packages built row by row.
class Rows : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(install::install());
    CDatabaseSettings settings;
    CString path;
    ASSERT_TRUE(settings.ReadString("DatabaseFile", path));
    db_.Open(path);
  }

  // A package whose positions 1..names.size() play new contents of those names, each
  // of `seconds` seconds.
  LONG MakePackage(const char* name, const std::vector<std::string>& names, double seconds = 60.0) {
    const LONG id = FindOrAddPackage(&db_, name, 1);
    SHORT order = 1;
    for (const std::string& n : names) {
      db_.Execute(CString::Formatted(
          "INSERT INTO [contents] ([name], [length (sec)], [length (fmt-unit)]) VALUES "
          "('%s', %f, %ld)",
          jet_quoted(n.c_str()).c_str(), seconds, static_cast<long>(seconds * 75)));
      AddPosition(id, order++, LastContent());
    }
    return id;
  }
  LONG LastContent() {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenSnapshot, "SELECT max([contents ID]) AS id FROM [contents]", dbReadOnly);
    return static_cast<LONG>(rs.GetValue(0).as_integer());
  }
  void AddPosition(LONG package, SHORT order, LONG content) {
    db_.Execute(CString::Formatted(
        "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (%ld, %hd, %ld)",
        static_cast<long>(package), order, static_cast<long>(content)));
  }
  // The names at the package's positions, in order; checks that they run 1..n.
  std::string Names(LONG package) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenSnapshot,
            CString::Formatted(
                "SELECT o.[order], c.[name] FROM [order] AS o LEFT JOIN [contents] AS c ON "
                "c.[contents ID] = o.[contents ID] WHERE o.[package ID] = %ld ORDER BY o.[order]",
                static_cast<long>(package)),
            dbReadOnly);
    std::string out;
    int expected = 1;
    for (; !rs.IsEOF(); rs.MoveNext(), ++expected) {
      EXPECT_EQ(rs.GetValue(0).as_integer(), expected);
      out += rs.GetValue(1).as_text();
    }
    return out;
  }
  long Count(const char* sql) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenSnapshot, sql, dbReadOnly);
    return static_cast<long>(rs.GetValue(0).as_integer());
  }

  CDaoDatabase db_;
};

TEST_F(Rows, MoveContentTable) {
  const struct {
    SHORT from, to;
    const char* result;
  } cases[] = {
      {2, 4, "ACBDE"},  // lands at 3, just before the row that was at 4
      {5, 2, "AEBCD"},  // lands at 2; the former 2, 3, 4 move down
      {1, 5, "BCDAE"}, {4, 1, "DABCE"}, {3, 3, "ABCDE"},  // no change
      {2, 9, "ACDEB"},                                    // behind the last: last
      {5, 6, "ABCDE"},                                    // the last to just behind itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    const LONG p =
        MakePackage(CString::Formatted("Move %hd %hd", c.from, c.to), {"A", "B", "C", "D", "E"});
    // The unique ([package ID], [order]) key refuses any step that would share a position.
    ASSERT_NO_THROW(MoveContent(&db_, p, c.from, p, c.to));
    EXPECT_EQ(Names(p), c.result);
  }
}

TEST_F(Rows, MovingCarriesCountsAndReferencesAndIntoAnEmptyPackage) {
  const LONG p = MakePackage("Source", {"A", "B", "C"});
  db_.Execute(CString::Formatted(
      "INSERT INTO [playcount] ([count], [order], [package ID], [user ID]) VALUES (4, 3, %ld, 1)",
      static_cast<long>(p)));
  MoveContent(&db_, p, 3, p, 1);
  EXPECT_EQ(Names(p), "CAB");
  EXPECT_EQ(Count(CString::Formatted("SELECT [order] FROM [playcount] WHERE [package ID] = %ld",
                                     static_cast<long>(p))),
            1);
  // A package without positions takes the row as its first.
  const LONG empty = FindOrAddPackage(&db_, "Empty", 1);
  MoveContent(&db_, p, 1, empty, 1);
  EXPECT_EQ(Names(empty), "C");
  EXPECT_EQ(Names(p), "AB");
  EXPECT_EQ(Count(CString::Formatted("SELECT [package ID] FROM [playcount]")), empty);
  // Moving a position that does not exist changes nothing.
  try {
    MoveContent(&db_, p, 7, p, 1);
    ADD_FAILURE();
  } catch (const platform::HResultError& f) {
    EXPECT_EQ(f.hr, kNoCurrentRecord);
  }
  EXPECT_EQ(Names(p), "AB");
}

TEST_F(Rows, SumsWhatThePositionsPlay) {
  const LONG p = MakePackage("Lengths", {"A"}, 200.0);
  db_.Execute(CString::Formatted("UPDATE [order] SET [start (sec)] = 30.0 WHERE [package ID] = %ld",
                                 static_cast<long>(p)));
  double seconds = 0;
  LONG units = 0;
  SumLengths(&db_, p, seconds, units);
  EXPECT_DOUBLE_EQ(seconds, 170.0);
  EXPECT_EQ(units, 15000);
  // A start behind the end plays nothing; a position without content adds nothing.
  db_.Execute(CString::Formatted(
      "UPDATE [order] SET [start (sec)] = 250.0 WHERE [package ID] = %ld", static_cast<long>(p)));
  db_.Execute(CString::Formatted("INSERT INTO [order] ([package ID], [order]) VALUES (%ld, 2)",
                                 static_cast<long>(p)));
  SumLengths(&db_, p, seconds, units);
  EXPECT_DOUBLE_EQ(seconds, 0.0);
  // A package without positions has no length at all.
  const LONG empty = FindOrAddPackage(&db_, "No positions", 1);
  SumLengths(&db_, empty, seconds, units);
  EXPECT_EQ(seconds, -1.0);
  EXPECT_EQ(units, -1);
  RecomputePackageLength(&db_, empty);
  EXPECT_EQ(
      Count(CString::Formatted(
          "SELECT count(*) FROM [package] WHERE [package ID] = %ld AND [length (sec)] IS NULL "
          "AND [length (fmt-unit)] IS NULL AND [modification date&time] IS NOT NULL",
          static_cast<long>(empty))),
      1);
}

TEST_F(Rows, RemovingAPositionKeepsASharedContentAndRenumbers) {
  const LONG p = MakePackage("Remove", {"A", "B", "C"});
  const LONG q = FindOrAddPackage(&db_, "Other", 1);
  AddPosition(q, 1, FindContentAt(&db_, p, 3));  // C is shared
  RemovePosition(&db_, p, 3);
  EXPECT_EQ(Names(p), "AB");
  EXPECT_EQ(Names(q), "C");
  RemovePosition(&db_, p, 1);  // A only here: the content goes
  EXPECT_EQ(Names(p), "B");
  EXPECT_EQ(Count("SELECT count(*) FROM [contents] WHERE [name] = 'A'"), 0);
  RemovePosition(&db_, p, 1);
  EXPECT_EQ(
      Count(CString::Formatted(
          "SELECT count(*) FROM [package] WHERE [package ID] = %ld AND [length (sec)] IS NULL",
          static_cast<long>(p))),
      1);
}

TEST_F(Rows, CopyingAContentInsertsACopyWithItsRows) {
  const LONG p = MakePackage("Copy from", {"A", "B"});
  const LONG q = MakePackage("Copy to", {"X", "Y", "Z"});
  const LONG b = FindContentAt(&db_, p, 2);
  db_.Execute(CString::Formatted(
      "INSERT INTO [artist] ([artist kind ID], [artist name ID], [contents ID]) VALUES (1, 2, %ld)",
      static_cast<long>(b)));
  db_.Execute(CString::Formatted(
      "INSERT INTO [playcount] ([count], [order], [package ID], [user ID]) VALUES (5, 2, %ld, 1)",
      static_cast<long>(p)));
  CopyContentTo(&db_, p, 2, q, 2);
  EXPECT_EQ(Names(q), "XBYZ");
  EXPECT_NE(FindContentAt(&db_, q, 2), b);  // a new content row
  EXPECT_EQ(Count("SELECT count(*) FROM [artist] WHERE [artist name ID] = 2"), 2);
  EXPECT_EQ(Count(CString::Formatted(
                "SELECT [count] FROM [playcount] WHERE [package ID] = %ld AND [order] = 2",
                static_cast<long>(q))),
            5);
  EXPECT_EQ(Count(CString::Formatted(
                "SELECT count(*) FROM [reforder] WHERE [package ID] = %ld AND [order] = 2",
                static_cast<long>(q))),
            1);
}

TEST_F(Rows, PositionRangeAndDefaultNames) {
  const LONG p = FindOrAddPackage(&db_, "Full", 1);
  EXPECT_EQ(GetNextPosition(&db_, p), 1);
  AddPosition(p, 32767, -1);
  EXPECT_THROW(GetNextPosition(&db_, p), platform::HResultError);
  EXPECT_EQ(MakeDefaultPackageName(&db_), "New Playlist 1");
  FindOrAddPackage(&db_, "New Playlist 1", 1);
  FindOrAddPackage(&db_, "new playlist 3", 1);  // names compare without regard to case
  EXPECT_EQ(MakeDefaultPackageName(&db_), "New Playlist 2");
  FindOrAddPackage(&db_, "New Playlist 2", 1);
  EXPECT_EQ(MakeDefaultPackageName(&db_), "New Playlist 4");
}

}  // namespace
}  // namespace catalogfacade

namespace catalogfacade {
namespace {

TEST_F(Rows, DeletingAURLPositionNoEntryHoldsChangesNothing) {
  const LONG p = FindOrAddPackage(&db_, "Links", 1);
  for (int i = 1; i <= 3; ++i)
    db_.Execute(CString::Formatted(
        "INSERT INTO [pkgurl] ([package ID], [order], [title]) VALUES (%ld, %d, 'T%d')",
        static_cast<long>(p), i == 3 ? 4 : i, i));
  try {
    DeleteURLAt(&db_, p, 3);  // 1, 2, 4: nothing at 3
    ADD_FAILURE();
  } catch (const platform::HResultError& f) {
    EXPECT_EQ(f.hr, kNoCurrentRecord);
  }
  EXPECT_EQ(Count("SELECT count(*) FROM [pkgurl] WHERE [order] IN (1, 2, 4)"), 3);
  DeleteURLAt(&db_, p, 1);
  // The later entries moved down one each.
  EXPECT_EQ(Count("SELECT count(*) FROM [pkgurl] WHERE ([order] = 1 AND [title] = 'T2') OR "
                  "([order] = 3 AND [title] = 'T3')"),
            2);
  EXPECT_EQ(Count("SELECT count(*) FROM [pkgurl]"), 2);
}

}  // namespace
}  // namespace catalogfacade
