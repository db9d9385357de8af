// The catalogue utility library against the installation's real catalogue file: a
// package's positions in play order as 224-byte records, one position by its order, and
// nothing at all when the package, the position or the catalogue is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <catalog/avdbstock.h>
#include <common/RegistryKey.h>
#include <install/install.h>
#include <outside/CatalogShim.h>
#include <platform/com/com.h>
#include <platform/com/object.h>
#include <platform/com/taskmem.h>
#include <platform/dao/dao.h>
#include <platform/text.h>

namespace {

using platform::com::ComPtr;

// A name of 120 kanji (240 bytes in CP932): cut on a character, it keeps 99 (198 bytes).
std::string LongJapaneseName() {
  std::string s;
  for (int i = 0; i < 120; ++i) s += "曲";
  return s;
}

// Package 1 plays a WAVE file on the PC, then track 5 of the disc in slot 4 of changer 2,
// then a content with the long name and no length of its own on the play position. Package
// 2 has no positions.
class CatalogShim : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(install::install());
    CDatabaseSettings settings;
    CString content;
    ASSERT_TRUE(settings.ReadString("DatabaseFile", content));
    AfxDaoInit();
    {
      CDaoDatabase db;
      db.Open(content);
      const std::string longName = LongJapaneseName();
      for (const std::string& sql : {
               std::string("INSERT INTO pkgkind ([package kind ID], kind) VALUES (1, 'Disc')"),
               std::string("INSERT INTO package ([package ID], name, [package kind ID]) VALUES "
                           "(1, 'Mix', 1)"),
               std::string("INSERT INTO package ([package ID], name, [package kind ID]) VALUES "
                           "(2, 'Empty', 1)"),
               std::string("INSERT INTO contents ([contents ID], name, locprefix, location, "
                           "[length (sec)]) VALUES (1, 'Rain', 0, 'C:\\Music\\rain.wav', 61.9)"),
               std::string("INSERT INTO contents ([contents ID], name, [medium key], locprefix, "
                           "location, [length (sec)]) VALUES (2, 'Song', 'K2', 1, "
                           "'Track05.cda', 200.0)"),
               "INSERT INTO contents ([contents ID], name, [length (sec)]) VALUES (3, '" +
                   longName + "', 30.0)",
               std::string("INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES "
                           "(1, 1, 1)"),
               std::string("INSERT INTO [order] ([package ID], [order], [contents ID], "
                           "[length (sec)]) VALUES (1, 2, 2, 12.5)"),
               std::string("INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES "
                           "(1, 3, 3)"),
           })
        db.Execute(sql.c_str());
      db.Close();
    }
    AfxDaoTerm();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ComPtr<IAVDBStockRoot> stock;
    ASSERT_EQ(CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IAVDBStockRoot, reinterpret_cast<void**>(stock.out())),
              S_OK);
    ASSERT_EQ(stock->Open(nullptr, FALSE, FALSE), S_OK);
    ComPtr<IAVDBStockShortcut> places;
    ASSERT_EQ(stock->CreateStockShortcut(reinterpret_cast<IAVDBStockShortcut**>(places.out())),
              S_OK);
    ASSERT_EQ(places->RegisterMedium(2, "CD2", "Changer 2", 100, 4, "K2"), S_OK);
  }
  void TearDown() override { CoUninitialize(); }
};

struct Fetched {
  BOOL ok = FALSE;
  DBUtilContentInfo* records = nullptr;
  LONG count = -1;
  ~Fetched() { CoTaskMemFree(records); }
};

void Fetch(Fetched& f, LONG package, SHORT order) {
  DBUTILHANDLE h = DBUtilCreate();
  ASSERT_NE(h, nullptr);
  f.ok = DBUtilGetInfo(h, package, order, &f.records, &f.count);
  DBUtilDelete(h);  // the records stay the caller's
}

TEST_F(CatalogShim, ThePackagesPositionsInPlayOrderAsRecords) {
  Fetched f;
  Fetch(f, 1, 0);
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.count, 3);
  const DBUtilContentInfo& file = f.records[0];
  EXPECT_EQ(file.player, 0);
  EXPECT_EQ(file.disc, 0);
  EXPECT_EQ(file.track, 0);
  EXPECT_DOUBLE_EQ(file.seconds, 61.9);
  EXPECT_STREQ(file.title, "Rain");

  // The position's own length wins over the content's; the changer's slot and the track of
  // its "TrackNN.cda".
  const DBUtilContentInfo& track = f.records[1];
  EXPECT_EQ(track.player, 0x42);
  EXPECT_EQ(track.disc, 4);
  EXPECT_EQ(track.track, 5);
  EXPECT_DOUBLE_EQ(track.seconds, 12.5);
  EXPECT_STREQ(track.title, "Song");

  // CP932, cut on a character boundary within 199 bytes and terminated.
  const DBUtilContentInfo& named = f.records[2];
  EXPECT_EQ(std::strlen(named.title), 198u);
  EXPECT_EQ(platform::text::cp932_to_utf8(named.title), LongJapaneseName().substr(0, 99 * 3));
}

TEST_F(CatalogShim, AnOrderGivesThatPositionOnly) {
  Fetched f;
  Fetch(f, 1, 2);
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.count, 1);
  EXPECT_STREQ(f.records[0].title, "Song");
}

TEST_F(CatalogShim, MissingPackagesAndPositionsGiveNoRecords) {
  struct Case {
    LONG package;
    SHORT order;
  };
  for (const Case c : {Case{2, 0}, Case{9999, 0}, Case{1, 4}, Case{-1, 0}}) {
    Fetched f;
    Fetch(f, c.package, c.order);
    EXPECT_FALSE(f.ok) << c.package << "/" << c.order;
    EXPECT_EQ(f.records, nullptr);
    EXPECT_EQ(f.count, 0);
  }
  // A null handle or output is refused without a crash.
  DBUtilContentInfo* records = nullptr;
  LONG count = 0;
  EXPECT_FALSE(DBUtilGetInfo(nullptr, 1, 0, &records, &count));
  DBUTILHANDLE h = DBUtilCreate();
  EXPECT_FALSE(DBUtilGetInfo(h, 1, 0, nullptr, &count));
  DBUtilDelete(h);
}

TEST_F(CatalogShim, AMissingCatalogueIsNotAvailable) {
  ASSERT_TRUE(CDatabaseSettings().WriteString("DatabaseFile", "C:\\nowhere\\missing.mdb"));
  EXPECT_EQ(DBUtilCreate(), nullptr);
}

}  // namespace
