#include "catalog/CatalogAid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/avdb.h"
#include "catalog/avdbstock.h"
#include "common/RegistryKey.h"
#include "platform/com/com.h"
#include "platform/com/object.h"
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

namespace {

// Locations through the real catalogue servers. The peripheral database has drive D:
// (one medium, "K1" in slot 1) and changer "C1" that also lists "K1" (slot 7). The
// content database has package 1 (a disc, both positions on "K1"), package 2 (a disc on
// "K'2", which no unit holds), package 3 ("My Select", its position on "K1") and
// package 4 (a position without a key).
class LocationTest : public ::testing::Test {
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
      db.Execute("INSERT INTO unit (type, subtype, name, [max media]) VALUES (2, 'C1', 'Changer', 100)");
      db.Execute("INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (2, 'C1', 7, 'K1')");
      db.Execute("INSERT INTO physloc (type, subtype, [medium #], [medium key]) VALUES (1, 'D:', 1, 'K1')");
      db.Close();
    }
    {
      CDaoDatabase db;
      db.Open(content);
      db.Execute("INSERT INTO pkgkind (kind) VALUES ('Disc')");
      db.Execute("INSERT INTO pkgkind (kind) VALUES ('My Select')");
      const struct {
        int package;
        const char* kind;
        const char* keys[2];
      } packages[] = {{1, "Disc", {"'K1'", "'K1'"}}, {2, "Disc", {"'K''2'", nullptr}},
                      {3, "My Select", {"'K1'", nullptr}}, {4, "Disc", {"NULL", nullptr}}};
      int contentID = 0;
      for (const auto& p : packages) {
        db.Execute(CString::Formatted("INSERT INTO package ([package ID], name, [package kind ID]) VALUES (%d, "
                                      "'P%d', (SELECT [package kind ID] FROM pkgkind WHERE kind = '%s'))",
                                      p.package, p.package, p.kind));
        for (int order = 1; order <= 2 && p.keys[order - 1]; ++order) {
          ++contentID;
          db.Execute(CString::Formatted("INSERT INTO contents ([contents ID], name, [medium key]) VALUES (%d, "
                                        "'C%d', %s)",
                                        contentID, contentID, p.keys[order - 1]));
          db.Execute(CString::Formatted("INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (%d, "
                                        "%d, %d)",
                                        p.package, order, contentID));
        }
      }
      db.Close();
    }
    AfxDaoTerm();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                               reinterpret_cast<void**>(root_.out())),
              S_OK);
    ASSERT_EQ(root_->Open(nullptr, FALSE, TRUE), S_OK);
    CLSID clsid{};
    ASSERT_EQ(platform::com::clsid_from_progid("AVDBStockRoot", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAVDBStockRoot,
                               reinterpret_cast<void**>(stock_.out())),
              S_OK);
    ASSERT_EQ(stock_->Open(nullptr, FALSE, TRUE), S_OK);
  }
  void TearDown() override {
    root_.reset();
    stock_.reset();
    CoUninitialize();
  }

  platform::com::ComPtr<IAVDBRoot> root_;
  platform::com::ComPtr<IAVDBStockRoot> stock_;
};

struct Where {
  SHORT type;
  const char* subtype;
  LONG medium;
};

}  // namespace

TEST_F(LocationTest, AContentOrPackageIsWhereItsMediumKeyIsRegistered) {
  const Where d{1, "D:", 1}, unknown{-1, nullptr, -1};
  const struct {
    LONG package;
    SHORT order;  // 0: the package itself
    Where where;
  } cases[] = {
      {1, 1, d},       {1, 2, d},       {1, 9, unknown}, {2, 1, unknown}, {3, 1, d},
      {4, 1, unknown}, {1, 0, d},       {2, 0, unknown}, {3, 0, unknown}, {9999, 0, unknown},
  };
  CCatalogAid aid;
  for (const auto& c : cases) {
    SHORT type = 99;
    char* subtype = reinterpret_cast<char*>(1);
    LONG medium = 99;
    const HRESULT hr = c.order ? aid.GetLocOfCont(root_.get(), stock_.get(), c.package, c.order, &type, &subtype, &medium)
                               : aid.GetLocOfPkg(root_.get(), stock_.get(), c.package, &type, &subtype, &medium);
    EXPECT_EQ(hr, S_OK) << c.package << "/" << c.order;
    EXPECT_EQ(type, c.where.type) << c.package << "/" << c.order;
    if (c.where.subtype) {
      EXPECT_STREQ(subtype, c.where.subtype) << c.package << "/" << c.order;
    } else {
      EXPECT_EQ(subtype, nullptr) << c.package << "/" << c.order;
    }
    EXPECT_EQ(medium, c.where.medium) << c.package << "/" << c.order;
    CoTaskMemFree(subtype);
  }
}

TEST_F(LocationTest, TheUnitsCapacityComesWithAKnownLocationOnly) {
  CCatalogAid aid;
  SHORT type = 0;
  char* subtype = nullptr;
  LONG medium = 0, maxMedia = 0;
  ASSERT_EQ(aid.GetLocOfCont(root_.get(), stock_.get(), 1, 1, &type, &subtype, &medium, &maxMedia), S_OK);
  EXPECT_STREQ(subtype, "D:");
  EXPECT_EQ(maxMedia, 1);
  CoTaskMemFree(subtype);
  // An unregistered medium has no unit: the call fails and hands out nothing.
  subtype = reinterpret_cast<char*>(1);
  EXPECT_TRUE(FAILED(aid.GetLocOfCont(root_.get(), stock_.get(), 2, 1, &type, &subtype, &medium, &maxMedia)));
  EXPECT_EQ(subtype, nullptr);
  EXPECT_EQ(maxMedia, -1);
}
