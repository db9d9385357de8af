// Locations across the two catalogues, through the object runtime: the package and
// contents records with their location bits and the shortcut's package detail. The
// content file is filled directly; the medium is registered in the peripheral catalogue
// through its own shortcut object, as the launcher bar does.
#include <gtest/gtest.h>

#include <string>

#include <catalog/avdb.h>
#include <catalog/avdbstock.h>
#include <common/RegistryKey.h>
#include <install/install.h>
#include <platform/com/com.h>
#include <platform/com/object.h>
#include <platform/dao/dao.h>

#include "harness.h"

namespace {

using platform::com::ComPtr;

using facadetest::kNoCurrentRecord;
using facadetest::Out;

// Package 1 "Bob's Album" (a disc): position 1 plays "Song" on medium "K'1", credited to
// two artists and holding three thumbnails; position 2 a content of NULL columns without
// a medium. The package has one thumbnail. Package 2 "Empty" has no positions; package 3
// "Mix" is a playlist whose position plays a copy of "Song". Medium "K'1" lies in slot 7
// of changer "C'1".
class Located : public ::testing::Test {
 protected:
  // Builds the world in a fixed order: the install comes first, the content path is read from the
  // settings, the content file is filled through DAO, and only then are both roots opened. A fatal
  // assertion here returns at once, and gtest then skips the test body.
  void SetUp() override {
    ASSERT_TRUE(install::install());
    CDatabaseSettings settings;
    CString content;
    ASSERT_TRUE(settings.ReadString("DatabaseFile", content));
    AfxDaoInit();
    {
      // The inner scope ends the database object's life before AfxDaoTerm shuts the engine down.
      CDaoDatabase db;
      db.Open(content);
      // Rows that others refer to come first: kinds before packages, formats before contents, and
      // packages and contents before the order rows that join them. A doubled quote is SQL's way
      // to write one, so 'K''1' stores the medium key K'1. Columns left out of an INSERT are the
      // ones the tests later expect back as null, -1 or zero.
      for (const char* sql : {
               "INSERT INTO pkgkind ([package kind ID], kind) VALUES (1, 'Disc')",
               "INSERT INTO pkgkind ([package kind ID], kind) VALUES (2, 'My Select')",
               "INSERT INTO package ([package ID], name, [package kind ID], memo, [length (sec)]) "
               "VALUES (1, "
               "'Bob''s Album', 1, 'memo', 245.5)",
               "INSERT INTO package ([package ID], name, [package kind ID]) VALUES (2, 'Empty', 1)",
               "INSERT INTO package ([package ID], name, [package kind ID]) VALUES (3, 'Mix', 2)",
               "INSERT INTO format ([format ID], format, resolution) VALUES (1, 'BMP', "
               "'120x120,8,0')",
               "INSERT INTO format ([format ID], format, resolution) VALUES (2, 'JPEG', NULL)",
               "INSERT INTO contents ([contents ID], name, [medium key], locprefix, location, "
               "[format ID], "
               "[length (sec)]) VALUES (1, 'Song', 'K''1', 1, 'Track01.cda', 1, 200.0)",
               "INSERT INTO contents ([contents ID]) VALUES (2)",
               "INSERT INTO contents ([contents ID], name, [medium key]) VALUES (3, 'Song', "
               "'K''1')",
               "INSERT INTO [order] ([package ID], [order], [contents ID], [start (sec)]) VALUES "
               "(1, 1, 1, 5.0)",
               "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (1, 2, 2)",
               "INSERT INTO [order] ([package ID], [order], [contents ID]) VALUES (3, 1, 3)",
               "INSERT INTO artkind ([artist kind ID], kind) VALUES (1, 'Principal Artist')",
               "INSERT INTO artkind ([artist kind ID], kind) VALUES (2, 'Composer')",
               "INSERT INTO artname ([artist name ID], name, reftitle, refurl) VALUES (1, 'Ann', "
               "'Home', "
               "'http://ann')",
               "INSERT INTO artname ([artist name ID], name) VALUES (2, 'Bo')",
               "INSERT INTO artist ([artist kind ID], [artist name ID], [contents ID]) VALUES (1, "
               "1, 1)",
               "INSERT INTO artist ([artist kind ID], [artist name ID], [contents ID]) VALUES (2, "
               "2, 1)",
               "INSERT INTO contthumb ([contents ID], [format ID], derived, filename, replicated) "
               "VALUES (1, 1, "
               "True, 'a.bmp', False)",
               "INSERT INTO contthumb ([contents ID], [format ID], derived, filename, replicated) "
               "VALUES (1, 2, "
               "False, 'b.jpg', True)",
               "INSERT INTO contthumb ([contents ID], [format ID], derived, filename, replicated) "
               "VALUES (1, 1, "
               "False, 'c.bmp', False)",
               "INSERT INTO pkgthumb ([package ID], [format ID], derived, filename, replicated) "
               "VALUES (1, 2, "
               "False, 'cover.jpg', False)",
           })
        db.Execute(sql);
      // Direct access ends here, so the roots below open a file that is already filled and closed.
      db.Close();
    }
    AfxDaoTerm();
    // CoInitialize answers S_FALSE on a thread that is already initialised, so insisting on S_OK
    // also checks that the previous test's TearDown balanced its own call.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                               reinterpret_cast<void**>(root_.out())),
              S_OK);
    ASSERT_EQ(root_->Open(nullptr, FALSE, FALSE), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IAVDBStockRoot, reinterpret_cast<void**>(stock_.out())),
              S_OK);
    // This root is opened while the peripheral setting is still good. The lost-file test relies on
    // that when it lends stock_ after changing the setting.
    ASSERT_EQ(stock_->Open(nullptr, FALSE, FALSE), S_OK);
    ComPtr<IAVDBStockShortcut> places;
    ASSERT_EQ(stock_->CreateStockShortcut(Out(places)), S_OK);
    // The 2, "C'1" and 7 given here are what the tests expect back as unitType, unitSubtype and
    // mediumNumber. The key must equal the contents rows' medium key, as that is the only link
    // between the two catalogues. Both keys hold a quote, so look-ups are tried with one.
    ASSERT_EQ(places->RegisterMedium(2, "C'1", "Changer", 100, 7, "K'1"), S_OK);
  }
  // The roots must be released before CoUninitialize. Left to the fixture's destructor, which runs
  // after TearDown, their Release calls would come when the runtime is already gone.
  void TearDown() override {
    stock_.reset();
    root_.reset();
    CoUninitialize();
  }

  // The helpers that return a value use EXPECT, because gtest's ASSERT macros only compile in
  // functions returning void. After a failure the test therefore goes on with whatever the holder
  // contains.
  ComPtr<IAVDBShortcut> Shortcut() {
    ComPtr<IAVDBShortcut> s;
    EXPECT_EQ(root_->CreateShortcut(Out(s)), S_OK);
    return s;
  }
  // Selecting is expected to succeed even for an ID that does not exist: the tests pass 9999
  // through here, and the error appears only when a record is asked for.
  ComPtr<IAVDBPackage> Package(LONG id) {
    ComPtr<IAVDBPackage> p;
    EXPECT_EQ(root_->CreatePackage(Out(p)), S_OK);
    EXPECT_EQ(p->SelectById(id, 0), S_OK);
    return p;
  }
  // The content object is made by the package object, so the order is a position within that
  // package: order 1 is content 1 in package 1 but content 3 in package 3.
  ComPtr<IAVDBContents> Contents(IAVDBPackage* p, SHORT order) {
    ComPtr<IAVDBContents> c;
    EXPECT_EQ(p->CreateContents(Out(c)), S_OK);
    EXPECT_EQ(c->SelectByOrder(order, 0), S_OK);
    return c;
  }
  // Points the peripheral setting at a file that does not exist.
  static void LoseThePeripheralFile() {
    // Only calls that find the peripheral catalogue through the setting are affected; stock_ is
    // already open. A failed ASSERT leaves this helper alone, not the test that called it.
    ASSERT_TRUE(CDatabaseSettings().WriteString("DatabaseFile2", "C:\\nowhere\\missing.mdb"));
  }

  ComPtr<IAVDBRoot> root_;
  ComPtr<IAVDBStockRoot> stock_;
};

// Makes a null string comparable and printable, since building a std::string from a null pointer
// is undefined.
std::string Text(const char* t) { return t ? t : "(null)"; }

}  // namespace

TEST_F(Located, TheDetailHoldsCreditsThumbnailsAndWhereEachMediumIs) {
  auto s = Shortcut();
  // Both look-ups have to give the same detail, so one set of checks serves the ID and the name.
  for (bool byName : {false, true}) {
    AVDBPkgDetailInfo* d = nullptr;
    ASSERT_EQ(byName ? s->GetPackageDetailByName("Bob's Album", &d) : s->GetPackageDetail(1, &d),
              S_OK);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->packageID, 1);
    EXPECT_STREQ(d->name, "Bob's Album");
    EXPECT_STREQ(d->kind, "Disc");
    EXPECT_STREQ(d->memo, "memo");
    // The package row was inserted without a code, and a NULL text column arrives as a null
    // pointer. A NULL number such as the format unit below arrives as -1.
    EXPECT_EQ(d->code, nullptr);
    EXPECT_EQ(d->lengthSec, 245.5);
    EXPECT_EQ(d->lengthFmtUnit, -1);
    ASSERT_EQ(d->thumbCount, 1);
    EXPECT_STREQ(d->thumbList[0].filename, "cover.jpg");
    EXPECT_STREQ(d->thumbList[0].format, "JPEG");
    EXPECT_EQ(d->thumbList[0].resolution, nullptr);

    ASSERT_EQ(d->contentsCount, 2);
    // The reference points into the detail's own memory and is valid only until FreePackageDetail.
    const AVDBContDetailInfo& song = d->contentsList[0];
    EXPECT_EQ(song.order, 1);
    EXPECT_EQ(song.contentsID, 1);
    EXPECT_STREQ(song.name, "Song");
    EXPECT_STREQ(song.format, "BMP");
    EXPECT_STREQ(song.mediumKey, "K'1");
    EXPECT_STREQ(song.location, "Track01.cda");
    EXPECT_EQ(song.locprefix, 1);
    EXPECT_EQ(song.startSec, 5.0);
    // The two lengths have different sources: this one stays at -1.0 because the order row sets
    // only a start, while the 200.0 comes from the contents row.
    EXPECT_EQ(song.lengthPSec, -1.0);
    EXPECT_EQ(song.lengthRSec, 200.0);
    EXPECT_EQ(song.unitType, 2);
    EXPECT_STREQ(song.unitSubtype, "C'1");
    EXPECT_EQ(song.mediumNumber, 7);
    ASSERT_EQ(song.artistCount, 2);
    std::string artists;
    for (LONG i = 0; i < song.artistCount; ++i) {
      const AVDBArtistInfo& a = song.artistList[i];
      artists +=
          Text(a.kind) + "/" + Text(a.name) + "/" + Text(a.reftitle) + "/" + Text(a.refurl) + ";";
    }
    // The credits may come in either order, so both joined strings are accepted.
    EXPECT_TRUE(artists == "Principal Artist/Ann/Home/http://ann;Composer/Bo/(null)/(null);" ||
                artists == "Composer/Bo/(null)/(null);Principal Artist/Ann/Home/http://ann;")
        << artists;
    ASSERT_EQ(song.thumbCount, 3);
    // The thumbnails are counted instead of indexed, so their order does not matter. Only a.bmp is
    // derived and only b.jpg is replicated; b.jpg is also the only JPEG, the format without a
    // resolution, so each sum is 1.
    int derived = 0, replicated = 0, noResolution = 0;
    for (LONG i = 0; i < song.thumbCount; ++i) {
      derived += song.thumbList[i].derived ? 1 : 0;
      replicated += song.thumbList[i].replicated ? 1 : 0;
      noResolution += song.thumbList[i].resolution ? 0 : 1;
    }
    EXPECT_EQ(derived, 1);
    EXPECT_EQ(replicated, 1);
    EXPECT_EQ(noResolution, 1);

    // NULL columns and a medium no unit holds.
    const AVDBContDetailInfo& bare = d->contentsList[1];
    EXPECT_EQ(bare.order, 2);
    EXPECT_EQ(bare.name, nullptr);
    EXPECT_EQ(bare.mediumKey, nullptr);
    EXPECT_EQ(bare.location, nullptr);
    // Not every NULL number becomes -1: the location prefix and the creation date fall back to
    // zero.
    EXPECT_EQ(bare.locprefix, 0);
    EXPECT_EQ(bare.startSec, -1.0);
    EXPECT_EQ(bare.lengthRFmtUnit, -1);
    EXPECT_EQ(bare.creationDate.m_dt, 0.0);
    EXPECT_EQ(bare.artistCount, 0);
    EXPECT_EQ(bare.artistList, nullptr);
    EXPECT_EQ(bare.thumbCount, 0);
    EXPECT_EQ(bare.thumbList, nullptr);
    EXPECT_EQ(bare.unitType, -1);
    EXPECT_EQ(bare.unitSubtype, nullptr);
    EXPECT_EQ(bare.mediumNumber, -1);

    // The call takes the pointer's address so that it can clear it, which leaves d null for the
    // next round.
    EXPECT_EQ(s->FreePackageDetail(&d), S_OK);
    EXPECT_EQ(d, nullptr);
  }
}

TEST_F(Located, EmptyUnknownAndFreedDetails) {
  auto s = Shortcut();
  AVDBPkgDetailInfo* d = nullptr;
  ASSERT_EQ(s->GetPackageDetail(2, &d), S_OK);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "Empty");
  EXPECT_EQ(d->contentsCount, 0);
  EXPECT_EQ(d->contentsList, nullptr);
  EXPECT_EQ(d->thumbCount, 0);
  EXPECT_EQ(d->thumbList, nullptr);
  EXPECT_EQ(s->FreePackageDetail(&d), S_OK);

  // The pointer starts as a non-null address that is never followed, so the null check after the
  // call proves that a failing look-up overwrites it.
  d = reinterpret_cast<AVDBPkgDetailInfo*>(&s);
  EXPECT_EQ(s->GetPackageDetail(9999, &d), kNoCurrentRecord);
  EXPECT_EQ(d, nullptr);
  d = reinterpret_cast<AVDBPkgDetailInfo*>(&s);
  // The quotes in this name must be taken as plain text, so no package matches. An unknown name
  // gives E_FAIL, whereas an unknown ID gives the engine's own code.
  EXPECT_EQ(s->GetPackageDetailByName("Nobody's' OR ''='", &d), E_FAIL);
  EXPECT_EQ(d, nullptr);

  // Freeing accepts both a null address and an address holding null.
  EXPECT_EQ(s->FreePackageDetail(nullptr), S_OK);
  d = nullptr;
  EXPECT_EQ(s->FreePackageDetail(&d), S_OK);
}

TEST_F(Located, AFailedLookUpHandsOutNothing) {
  LoseThePeripheralFile();
  auto s = Shortcut();
  AVDBPkgDetailInfo* d = reinterpret_cast<AVDBPkgDetailInfo*>(&s);
  // Package 1 has a position on a medium, so its detail needs the peripheral catalogue and fails
  // as a whole, without a partial result.
  EXPECT_TRUE(FAILED(s->GetPackageDetail(1, &d)));
  EXPECT_EQ(d, nullptr);
  // Nothing to place: the peripheral catalogue is not needed.
  ASSERT_EQ(s->GetPackageDetail(2, &d), S_OK);
  EXPECT_EQ(s->FreePackageDetail(&d), S_OK);

  auto p = Package(1);
  AVDBRecordOfPackage* r = reinterpret_cast<AVDBRecordOfPackage*>(&s);
  // With no peripheral root passed, the location bit makes the call depend on the broken setting.
  EXPECT_TRUE(
      FAILED(p->GetLocation(&r, AVDB_PKG_PACKAGEID | AVDB_PKG_NAME | AVDB_PKG_LOCATION, nullptr)));
  EXPECT_EQ(r, nullptr);
  auto c = Contents(p.get(), 1);
  AVDBRecordOfContents* cr = reinterpret_cast<AVDBRecordOfContents*>(&s);
  EXPECT_TRUE(FAILED(c->GetRecordWithLocation(
      &cr, AVDB_CONT_PACKAGEID | AVDB_CONT_ORDER | AVDB_CONT_NAME | AVDB_CONT_LOCATIONINFO,
      nullptr)));
  EXPECT_EQ(cr, nullptr);
  // The caller's own peripheral root still serves.
  ASSERT_EQ(c->GetRecordWithLocation(
                &cr, AVDB_CONT_PACKAGEID | AVDB_CONT_ORDER | AVDB_CONT_LOCATIONINFO, stock_.get()),
            S_OK);
  // The lent root was opened before the setting changed, so the same content can now be placed.
  EXPECT_STREQ(cr->unitSubtype, "C'1");
  EXPECT_EQ(c->FreeRecord(&cr), S_OK);
}

TEST_F(Located, RecordsCarryTheLocationOnRequest) {
  const LONG pkgMask = AVDB_PKG_PACKAGEID | AVDB_PKG_NAME | AVDB_PKG_LOCATION;
  const LONG contMask =
      AVDB_CONT_PACKAGEID | AVDB_CONT_ORDER | AVDB_CONT_NAME | AVDB_CONT_LOCATIONINFO;
  // Each row names a record, the root to lend (null for none) and the expected place. Package 1
  // and its position 1 lead through K'1 to 2, "C'1", 7. Package 3 as a whole has no place although
  // its position 1 has one, package 2 has no positions, and position 2 of package 1 has no medium
  // key.
  const struct {
    LONG package;
    SHORT order;  // 0: the package's own record
    IAVDBStockRoot* stock;
    SHORT type;
    const char* subtype;
    LONG medium;
  } cases[] = {
      {1, 0, nullptr, 2, "C'1", 7},     {1, 0, stock_.get(), 2, "C'1", 7},
      {3, 0, nullptr, -1, nullptr, -1}, {2, 0, nullptr, -1, nullptr, -1},
      {1, 1, nullptr, 2, "C'1", 7},     {1, 1, stock_.get(), 2, "C'1", 7},
      {1, 2, nullptr, -1, nullptr, -1}, {3, 1, stock_.get(), 2, "C'1", 7},
  };
  for (const auto& c : cases) {
    auto p = Package(c.package);
    // The starting zeros match no expected value, which is either 2 or -1 for the type and 7 or -1
    // for the medium.
    SHORT type = 0;
    std::string subtype;
    LONG medium = 0;
    if (c.order == 0) {
      AVDBRecordOfPackage* r = nullptr;
      ASSERT_EQ(p->GetLocation(&r, pkgMask, c.stock), S_OK) << c.package;
      type = r->unitType;
      // The text is copied because the record is freed before the comparison below.
      subtype = Text(r->unitSubtype);
      medium = r->mediumNumber;
      EXPECT_EQ(p->FreeRecord(&r), S_OK);
    } else {
      auto item = Contents(p.get(), c.order);
      AVDBRecordOfContents* r = nullptr;
      ASSERT_EQ(item->GetRecordWithLocation(&r, contMask, c.stock), S_OK)
          << c.package << "/" << c.order;
      type = r->unitType;
      subtype = Text(r->unitSubtype);
      medium = r->mediumNumber;
      EXPECT_EQ(item->FreeRecord(&r), S_OK);
    }
    EXPECT_EQ(type, c.type) << c.package << "/" << c.order;
    EXPECT_EQ(subtype, Text(c.subtype)) << c.package << "/" << c.order;
    EXPECT_EQ(medium, c.medium) << c.package << "/" << c.order;
  }

  // Without the bit the record is the plain one.
  auto p = Package(1);
  AVDBRecordOfPackage* r = nullptr;
  ASSERT_EQ(p->GetLocation(&r, AVDB_PKG_PACKAGEID, nullptr), S_OK);
  // Package 1 does have a place, so -1 here shows that the missing bit, not missing data, leaves
  // the fields unset.
  EXPECT_EQ(r->unitType, -1);
  EXPECT_EQ(r->unitSubtype, nullptr);
  EXPECT_EQ(p->FreeRecord(&r), S_OK);
  // An unknown package has no record to locate.
  auto missing = Package(9999);
  r = reinterpret_cast<AVDBRecordOfPackage*>(&p);
  EXPECT_EQ(missing->GetLocation(&r, pkgMask, stock_.get()), kNoCurrentRecord);
  EXPECT_EQ(r, nullptr);

  // The caller's peripheral root keeps working after being lent.
  ComPtr<IAVDBEnumStockPhysloc2> places;
  ASSERT_EQ(stock_->EnumStockPhysloc2(nullptr, nullptr, Out(places)), S_OK);
  IAVDBStockPhysloc* place = nullptr;
  ULONG fetched = 0;
  // One place was registered in SetUp, so asking for one entry must succeed in full.
  ASSERT_EQ(places->Next(1, &place, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  // The enumerator hands over a reference that the caller must release. The check is needed
  // because the EXPECT above does not stop the test.
  if (place) place->Release();
}
