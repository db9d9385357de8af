#include "catalog/CatalogAid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/RegistryKey.h"
#include "platform/dao/dao.h"
#include "platform/install.h"

namespace {

// An installed home whose content database holds one package of `plays.size()`
// contents, content i played plays[i] times by "alice"; contents of odd positions lie
// on medium "K1" (in drive D:), the others on "K2" (nowhere).
class FavouritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::install::install());
    CDatabaseSettings settings;
    CString content, stock;
    ASSERT_TRUE(settings.ReadString("DatabaseFile", content));
    ASSERT_TRUE(settings.ReadString("DatabaseFile2", stock));
    AfxDaoInit();
    {
      CDaoDatabase db;
      db.Open(stock);
      db.Execute("INSERT INTO unit (type, subtype, name, [max media]) VALUES (1, 'D:', 'Drive D:', 1)");
      db.Execute("INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (1, 'D:', 1, 'K1')");
      db.Close();
    }
    CDaoDatabase db;
    db.Open(content);
    db.Execute("INSERT INTO user ([user ID], name) VALUES (1, 'alice')");
    db.Execute("INSERT INTO package ([package ID], name) VALUES (1, 'Album')");
    const int plays[] = {9, 8, 5, 5, 5, 2, 0, 0};
    for (int i = 1; i <= 8; ++i) {
      const std::string key = i % 2 ? "K1" : "K2";
      db.Execute(("INSERT INTO contents ([contents ID], name, [medium key]) VALUES (" + std::to_string(i) +
                  ", 'Song " + std::to_string(i) + "', '" + key + "')").c_str());
      db.Execute(("INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (1, " +
                  std::to_string(i) + ", " + std::to_string(i) + ")").c_str());
      db.Execute(("INSERT INTO playcount ([package ID], [order], [user ID], count) VALUES (1, " +
                  std::to_string(i) + ", 1, " + std::to_string(plays[i - 1]) + ")").c_str());
    }
    db.Close();
    AfxDaoTerm();
  }

  std::vector<LONG> favourites(LONG count, SHORT unitType = 0, const char* subtype = nullptr) {
    CCatalogAid aid;
    AVDBFavoriteContInfo* list = nullptr;
    ULONG n = 0;
    EXPECT_EQ(aid.GetFavoriteCont(nullptr, unitType, subtype, count, &list, &n), S_OK);
    std::vector<LONG> counts;
    for (ULONG i = 0; i < n; ++i) {
      counts.push_back(list[i].playCount);
      EXPECT_STREQ(list[i].userName, "alice");
      EXPECT_STREQ(list[i].packageName, "Album");
    }
    EXPECT_EQ(aid.FreeFavoriteCont(&list, n), S_OK);
    EXPECT_EQ(list, nullptr);
    return counts;
  }
};

}  // namespace

TEST_F(FavouritesTest, TakesTheFirstRowsAndEveryRowTiedWithTheLast) {
  EXPECT_EQ(favourites(3), (std::vector<LONG>{9, 8, 5, 5, 5}));
  EXPECT_EQ(favourites(1), (std::vector<LONG>{9}));
  EXPECT_EQ(favourites(-3), (std::vector<LONG>{0, 0, 2}));
  EXPECT_EQ(favourites(-1), (std::vector<LONG>{0, 0}));
  EXPECT_EQ(favourites(0), (std::vector<LONG>{0, 0}));
  EXPECT_EQ(favourites(100).size(), 8u);
}

TEST_F(FavouritesTest, AUnitKeepsOnlyTheContentsOfItsMedia) {
  // Odd positions (on K1 in D:) played 9, 5, 5, 0.
  EXPECT_EQ(favourites(2, 1, "D:"), (std::vector<LONG>{9, 5, 5}));
  EXPECT_EQ(favourites(2, 1, "E:"), (std::vector<LONG>{}));
  EXPECT_EQ(favourites(2, 1, "D:' OR ''='"), (std::vector<LONG>{}));
  EXPECT_EQ(favourites(2, 0, "D:"), (std::vector<LONG>{9, 8}));
}

TEST(CatalogAid, FreeingNothingAndMissingDatabasesAreHandled) {
  CCatalogAid aid;
  AVDBFavoriteContInfo* list = nullptr;
  EXPECT_EQ(aid.FreeFavoriteCont(&list, 3), S_OK);
  AVDBPkgOfUnitInfo* pkgs = nullptr;
  aid.FreePkgOfUnit(&pkgs, 0);
  ULONG n = 7;
  list = reinterpret_cast<AVDBFavoriteContInfo*>(&n);
  EXPECT_EQ(aid.GetFavoriteCont(nullptr, 0, nullptr, 3, &list, &n), E_FAIL);  // nothing installed
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(n, 0u);
}
