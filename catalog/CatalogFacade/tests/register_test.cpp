// Registering discs and package models through the shortcut object, end to end: fixture
// discs in a simulated drive, the real disc identification, the installed database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <catalog/avdb.h>
#include <catalog/packagemodel.h>
#include <common/RegistryKey.h>
#include <identify/DiscSense.h>
#include <lookup/AlbumData.h>
#include <platform/com/com.h>
#include <platform/com/object.h>
#include <platform/dao/counters.h>
#include <platform/dao/dao.h>
#include <platform/dao/recordset.h>
#include <platform/image.h>
#include <platform/kernel/process.h>
#include <platform/media/drives.h>
#include <platform/paths.h>
#include <platform/text.h>
#include <testkit/cdtext.h>
#include <testkit/discs.h>
#include <testkit/home.h>

#include "harness.h"

namespace {

namespace fs = std::filesystem;
namespace media = platform::media;
using platform::com::ComPtr;

using facadetest::Out;
using facadetest::RunProgram;

// A package model whose every answer is set by the test.
class Model : public CPackageModel {
 public:
  // The defaults describe an item that registers as it stands, so a test changes only the field it
  // is about.
  struct Item {
    std::string name = "Item", format = "ATRAC", path, key = "MD-1", memo;
    // The kind picks the answer that makes the stored location: 1 the path, 2 the track, 3 the
    // disc track; 9 is used for a kind that yields an empty location. A ref of 0 means the item
    // stands for no content already in the catalogue.
    LONG kind = 2, track = 1, seconds = 60, ref = 0;
    // False makes GetItemMediumKey fail, which differs from answering with an empty key.
    bool hasKey = true;
  };
  std::string name = "Model", picture, kind = "MD", code, creator, memo, refurl, reftitle;
  std::vector<Item> items;
  // False makes GetKind fail, which differs from answering with an empty kind.
  bool hasKind = true;

  bool GetName(CString* s) override { return Put(s, name); }
  bool GetPicture(CString* s) override { return Put(s, picture); }
  bool GetKind(CString* s) override { return hasKind && Put(s, kind); }
  bool GetCode(CString* s) override { return Put(s, code); }
  bool GetCreator(CString* s) override { return Put(s, creator); }
  bool GetMemo(CString* s) override { return Put(s, memo); }
  bool GetRefURL(CString* s) override { return Put(s, refurl); }
  bool GetRefTitle(CString* s) override { return Put(s, reftitle); }
  // The item getters index the vector with k unchecked, so k must stay within 0 and this count
  // minus one.
  bool GetItemCount(LONG* n) override {
    *n = static_cast<LONG>(items.size());
    return true;
  }
  bool GetItemName(LONG k, CString* s) override { return Put(s, items[k].name); }
  bool GetItemFormat(LONG k, CString* s) override { return Put(s, items[k].format); }
  bool GetItemPath(LONG k, CString* s) override { return Put(s, items[k].path); }
  bool GetItemTrack(LONG k, CString*, LONG* t) override {
    *t = items[k].track;
    return true;
  }
  // The offset of 100 shows which of the two track operations was asked: an item with track 2
  // gives Track102.cda through this one, where GetItemTrack would give Track02.cda.
  bool GetItemDiscTrack(LONG k, CString*, CString*, LONG* t) override {
    *t = items[k].track + 100;
    return true;
  }
  bool GetItemLocationKind(LONG k, LONG* kind) override {
    *kind = items[k].kind;
    return true;
  }
  bool GetItemSeconds(LONG k, LONG* s) override {
    *s = items[k].seconds;
    return true;
  }
  // When hasKey is false the output string is left untouched, because the operator stops before
  // Put.
  bool GetItemMediumKey(LONG k, CString* s) override {
    return items[k].hasKey && Put(s, items[k].key);
  }
  bool GetItemContentsId(LONG k, LONG* id) override {
    *id = items[k].ref;
    return true;
  }
  bool GetItemMemo(LONG k, CString* s) override { return Put(s, items[k].memo); }

 private:
  // An empty value still counts as an answer. Only the hasKind and hasKey flags make an operation
  // of this model fail.
  static bool Put(CString* out, const std::string& value) {
    *out = value;
    return true;
  }
};

class Registration : public ::testing::Test {
 protected:
  // The order matters: the installer runs before the settings are read, COM is started before the
  // root object is created, and the root is opened before it is asked for a shortcut. A failed
  // ASSERT here ends the setup, and the test body is not run.
  void SetUp() override {
    ASSERT_EQ(RunProgram("zentaro-install"), 0u);
    ASSERT_TRUE(media::add_optical_drive('D'));
    // Empties the drive, so that a test starts without a disc until it inserts its own.
    media::eject_disc('D');
    // S_OK and not merely success: S_FALSE would mean that COM was already started on this thread
    // and an earlier CoUninitialize is still owed.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_AVDBRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBRoot::kIID,
                               reinterpret_cast<void**>(root_.out())),
              S_OK);
    ASSERT_EQ(root_->Open(nullptr, FALSE, FALSE), S_OK);
    ASSERT_EQ(root_->CreateShortcut(Out(shortcut_)), S_OK);
    CDatabaseSettings settings;
    // The path is kept in the fixture because the rollback test opens the same database file once
    // more through plain SQLite.
    ASSERT_TRUE(settings.ReadString("DatabaseFile", path_));
    db_.Open(path_);
  }
  // The interfaces are released by hand because COM must still be running when they go; left to
  // the fixture's destructor, they would be released after CoUninitialize.
  void TearDown() override {
    db_.Close();
    shortcut_.reset();
    root_.reset();
    CoUninitialize();
  }

  // Puts the disc in drive D: and identifies it.
  std::unique_ptr<CDiscSense> Insert(const fs::path& fixture) {
    // The drive holds one disc at a time, and the object returned here still needs it there: the
    // media key is read from the drive later. Register a disc before inserting the next one.
    media::eject_disc('D');
    EXPECT_TRUE(media::insert_disc('D', fixture));
    auto sense = std::make_unique<CDiscSense>();
    EXPECT_EQ(sense->SetDrive("D:"), 1);
    return sense;
  }
  std::unique_ptr<CDiscSense> AudioCd(const std::vector<double>& seconds) {
    // The counter gives each audio disc of a test its own fixture folder: cd0, cd1 and so on.
    return Insert(testkit::audio_cd(base_ / ("cd" + std::to_string(discs_++)), seconds));
  }
  static std::vector<double> Twelve() {
    // 205.4 seconds is 3 minutes 25 seconds and 30 frames, as a second has 75 frames and 0.4 * 75
    // = 30. The other eleven tracks last 187, 194 and so on up to 257 seconds, so no two tracks
    // are equally long.
    std::vector<double> seconds = {205.4};  // 3:25:30
    for (int i = 1; i < 12; ++i) seconds.push_back(180 + i * 7);
    return seconds;
  }

  // Opens an existing package for reading only. A failed selection is reported, but the pointer is
  // still returned, so the caller's own checks go on.
  ComPtr<IAVDBPackage> Package(LONG id) {
    ComPtr<IAVDBPackage> p;
    EXPECT_EQ(root_->CreatePackage(Out(p)), S_OK);
    EXPECT_EQ(p->SelectById(id, AVDB_SELECT_READONLY), S_OK);
    return p;
  }
  // Returns the package's text fields keyed by their mask. A null text becomes "(null)", which
  // keeps a field that was never written apart from one holding an empty string.
  std::map<LONG, std::string> PackageTexts(LONG id) {
    auto p = Package(id);
    AVDBRecordOfPackage* r = nullptr;
    std::map<LONG, std::string> out;
    // On failure the map stays empty, so the callers' at() throws and the test fails rather than
    // comparing blanks.
    if (p->GetRecord(&r, AVDB_PKG_NAME | AVDB_PKG_KIND | AVDB_PKG_CODE | AVDB_PKG_CREATOR |
                             AVDB_PKG_MEMO | AVDB_PKG_REFTITLE | AVDB_PKG_REFURL) != S_OK)
      return out;
    // The element type of the list is deduced from the first pair, which is why that one is
    // spelled out and the others are bare braces.
    for (auto [mask, text] : {std::pair{AVDB_PKG_NAME, r->name},
                              {AVDB_PKG_KIND, r->kind},
                              {AVDB_PKG_CODE, r->code},
                              {AVDB_PKG_CREATOR, r->creator},
                              {AVDB_PKG_MEMO, r->memo},
                              {AVDB_PKG_REFTITLE, r->reftitle},
                              {AVDB_PKG_REFURL, r->refurl}})
      out[mask] = text ? text : "(null)";
    // The record is freed only now because its texts were read up to this point; the map holds
    // copies of them.
    p->FreeRecord(&r);
    return out;
  }
  // The package's contents in play order.
  struct Track {
    std::string name, format, resolution, location, key, memo;
    short locprefix;
    // The same length is held twice, in seconds and in units of the format. For CD audio a unit is
    // a frame, so 187 seconds are 187 * 75 = 14025 units.
    double seconds;
    LONG units;
  };
  // Reads the contents sorted by their position and copies them out of the catalogue's record
  // array, so that the result outlives both the array and the package object.
  std::vector<Track> Tracks(LONG id) {
    auto p = Package(id);
    AVDBRecordOfContents* r = nullptr;
    LONG count = 0;
    std::vector<Track> out;
    // Asks for the fields of the low eighteen mask bits except the object.
    EXPECT_EQ(p->QueryContents(nullptr, "[order]", &r, 0x3FFFF & ~AVDB_CONT_OBJECT, &count), S_OK);
    auto text = [](const char* t) { return std::string(t ? t : "(null)"); };
    for (LONG i = 0; i < count; ++i) {
      // Positions must run from 1 without gaps or repeats, which lets the tests take index i as
      // position i + 1.
      EXPECT_EQ(r[i].order, i + 1);
      out.push_back({text(r[i].name), text(r[i].format), text(r[i].resolution), text(r[i].location),
                     text(r[i].mediumKey), text(r[i].memo), r[i].locprefix, r[i].lengthRSec,
                     r[i].lengthRFmtUnit});
    }
    p->FreeContents(&r, count);
    return out;
  }
  // Returns the first field of the first row, so it also serves to fetch a single ID, not just a
  // count. The query must yield a row: count(*) does so in any case, a lookup by position only if
  // that position exists. It reads through the test's own database object, not through the
  // catalogue objects under test.
  long Count(const char* sql) {
    CDaoRecordset rs(&db_);
    rs.Open(dbOpenSnapshot, sql, dbReadOnly);
    return static_cast<long>(rs.GetValue(0).as_integer());
  }
  // Every row a registration may write, as one text.
  std::string Everything() {
    // Tests compare this text from before and after a refused registration; a row added, lost or
    // changed in one of these tables makes the two differ. The kinds, formats and artist names are
    // included because a registration can create those on the way as well.
    std::string out;
    for (const char* t : {"package", "order", "contents", "pkgurl", "pkgthumb", "reforder",
                          "artist", "artname", "artkind", "format", "pkgkind"}) {
      CDaoRecordset rs(&db_);
      rs.Open(dbOpenSnapshot, CString::Formatted("SELECT * FROM [%s]", t), dbReadOnly);
      out += std::string(t) + ":";
      for (; !rs.IsEOF(); rs.MoveNext()) {
        // Fields end with a comma and rows with a semicolon, so a value moving to another field or
        // row also shows.
        for (short i = 0; i < rs.GetFieldCount(); ++i) out += rs.GetValue(i).as_text() + ",";
        out += ";";
      }
    }
    return out;
  }
  // A thumbnail folder T:\Thumb with one configured size and a default picture.
  fs::path DefaultPicture() {
    // Call this before the registration whose pictures are checked. The picture settings are
    // written after the root object was opened and still apply to the packages made afterwards.
    const fs::path top = testkit::make_temp_dir("register-thumbs");
    fs::create_directories(top / "Thumb");
    // Maps T: to the temporary folder, so that the catalogue's Windows paths such as
    // T:\Thumb\default.bmp lead to files the test can list.
    EXPECT_TRUE(platform::path::set_drive('T', top));
    CDatabaseSettings settings;
    EXPECT_TRUE(settings.WriteString("ThumbFolder", "T:\\Thumb"));
    // This size and depth come back in the names of the reduced copies, which end in
    // -60x60,24.bmp.
    EXPECT_TRUE(settings.WriteString("ThumbType0", "60x60,24"));
    EXPECT_TRUE(settings.WriteString("DefaultThumb", "default.bmp"));
    platform::gdi::Surface s;
    // The picture is larger than the configured size, so a full-size copy (120x90) and a reduced
    // one (60x60) can be told apart by name.
    s.width = 120;
    s.height = 90;
    s.pixels.assign(120 * 90, 0xFF102030u);
    EXPECT_EQ(platform::gdi::write_bmp((top / "Thumb" / "default.bmp").string(), s, 24), 0);
    return top / "Thumb";
  }
  static std::vector<std::string> Files(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
      names.push_back(e.path().filename().string());
    // A directory is listed in no particular order. The expected lists must be in byte order too,
    // where capitals come first: PD, then PM, then default.bmp.
    std::sort(names.begin(), names.end());
    return names;
  }

  ComPtr<IAVDBRoot> root_;
  ComPtr<IAVDBShortcut> shortcut_;
  CString path_;
  CDaoDatabase db_;
  // A new fixture object is built for each test, so the discs of one test never share a folder
  // with those of another.
  fs::path base_ = testkit::make_temp_dir("register");
  int discs_ = 0;
};

// Follows one disc from registration to lookup by key, then compares the stored package and tracks
// with the lengths the fixture was made from.
TEST_F(Registration, AnAudioCdBecomesAPackageFoundByItsMediaKey) {
  auto disc = AudioCd(Twelve());
  CString key;
  ASSERT_EQ(disc->GetMediaKey(key), 1);
  LONG id = -1;
  ASSERT_EQ(shortcut_->RegisterDisc(disc.get(), &id), S_OK);
  ASSERT_GT(id, 0);
  LONG found = -1;
  ASSERT_EQ(shortcut_->FindPackageByMediumKey(key, &found), S_OK);
  EXPECT_EQ(found, id);

  const auto texts = PackageTexts(id);
  // Without titles on the disc, the name is put together from the drive, the disc's type and the
  // number of tracks.
  EXPECT_EQ(texts.at(AVDB_PKG_NAME), "D:CD audio 12 track(s)");
  EXPECT_EQ(texts.at(AVDB_PKG_KIND), "CD Audio");
  EXPECT_EQ(texts.at(AVDB_PKG_CREATOR), "(null)");  // no artist on the disc
  const auto tracks = Tracks(id);
  ASSERT_EQ(tracks.size(), 12u);
  double total = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const Track& t = tracks[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(t.name, "CD audio Track " + std::to_string(i + 1));
    EXPECT_EQ(t.format, "CD Audio");
    EXPECT_EQ(t.resolution, "0x0,16,44100");
    EXPECT_EQ(t.location, CString::Formatted("Track%02zu.cda", i + 1));
    EXPECT_EQ(t.locprefix, 1);
    EXPECT_EQ(t.key, key);
    // Summed from the stored lengths and not from Twelve(), because the drive reports the last
    // track one frame short.
    total += t.seconds;
  }
  EXPECT_DOUBLE_EQ(tracks[0].seconds, 205.4);
  // 205.4 seconds * 75 frames = 15405: 13500 for three minutes, 1875 for 25 seconds, and 30.
  EXPECT_EQ(tracks[0].units, 15405);
  EXPECT_DOUBLE_EQ(tracks[1].seconds, 187.0);
  EXPECT_EQ(tracks[1].units, 187 * 75);
  // The package's length is the sum of its tracks.
  AVDBRecordOfPackage* r = nullptr;
  ASSERT_EQ(Package(id)->GetRecord(&r, AVDB_PKG_LENGTHSEC | AVDB_PKG_LENGTHFMTUNIT), S_OK);
  // A tolerance is needed because the lengths are fractions of a second, and adding them in
  // another order may round differently.
  EXPECT_NEAR(r->lengthSec, total, 1e-9);
  CoTaskMemFree(r);

  // A second disc gets a package of its own.
  // (The shortest track a drive can hold is one frame.)
  auto other = AudioCd({100, 1.0 / 75, 150});
  LONG second = -1;
  ASSERT_EQ(shortcut_->RegisterDisc(other.get(), &second), S_OK);
  EXPECT_NE(second, id);
  const auto three = Tracks(second);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_DOUBLE_EQ(three[1].seconds, 1.0 / 75);
  EXPECT_EQ(three[1].units, 1);
  EXPECT_DOUBLE_EQ(three[2].seconds,
                   150.0 - 1.0 / 75);  // a drive reports the last track one frame short
}

// The first entry of each CD-TEXT list belongs to the disc and the following ones to the tracks in
// order.
TEST_F(Registration, CdTextGivesTitlesAndEachPerformerIsCreditedAsPrincipalArtist) {
  // Reading CD-TEXT depends on this setting, which is therefore written before the disc is
  // inserted and identified.
  ASSERT_TRUE(CDatabaseSettings().WriteDword("ReadCDTEXT", 1));
  testkit::cdtext::Block b;
  b.titles = {"Album", "Song one", "Song two"};
  // The disc's artist is longer than a creator may be.
  b.performers = {"The Exceptionally Long Named Orchestra", "Singer", ""};
  auto disc = Insert(testkit::DiscFixture(base_ / "text", media::DiscKind::Audio)
                         .audio_tracks({100, 120})
                         .cdtext(testkit::cdtext::packs({b}))
                         .write());
  LONG id = -1;
  ASSERT_EQ(shortcut_->RegisterDisc(disc.get(), &id), S_OK);
  const auto texts = PackageTexts(id);
  EXPECT_EQ(texts.at(AVDB_PKG_NAME), "Album");
  // The creator is cut after 32 characters, in the middle of "Orchestra".
  EXPECT_EQ(texts.at(AVDB_PKG_CREATOR), "The Exceptionally Long Named Orc");
  const auto tracks = Tracks(id);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].name, "Song one");
  // The artist row holds only IDs, so the joins are needed to check both the performer's name and
  // the kind of credit.
  EXPECT_EQ(
      Count("SELECT count(*) FROM [artist] INNER JOIN [artkind] ON [artkind].[artist kind ID] = "
            "[artist].[artist kind ID] INNER JOIN [artname] ON [artname].[artist name ID] = "
            "[artist].[artist name ID] WHERE [kind] = 'Principal Artist' AND [name] = 'Singer'"),
      1);
  // Neither the disc's performer nor the empty performer of the second track adds a credit of its
  // own.
  EXPECT_EQ(Count("SELECT count(*) FROM [artist]"), 1);
}

// The video CD comes first, so the refused discs that follow are compared against a catalogue that
// already holds a package.
TEST_F(Registration, OnlyAudioAndVideoCdsAreRegistered) {
  struct Case {
    const char* what;
    fs::path fixture;
    HRESULT hr;
    const char* kind;
  } cases[] = {
      {"video cd", testkit::video_cd(base_ / "vcd", {60, 90}), S_OK, "VIDEO CD"},
      {"dvd", testkit::dvd_video(base_ / "dvd"), E_FAIL, nullptr},
      {"data", testkit::data_disc(base_ / "data", {{"readme.txt", "hello"}}), E_FAIL, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto disc = Insert(c.fixture);
    const std::string before = Everything();
    // A start value that no outcome here returns: the refusal must overwrite it with -1, and
    // leaving the ID alone would be noticed.
    LONG id = 123;
    ASSERT_EQ(shortcut_->RegisterDisc(disc.get(), &id), c.hr);
    if (c.hr != S_OK) {
      EXPECT_EQ(id, -1);
      EXPECT_EQ(Everything(), before);
      // The same with album data.
      CAlbumData album;
      // Set again because the first refusal left -1 behind, which would hide a call that does not
      // touch the ID.
      id = 123;
      EXPECT_EQ(shortcut_->RegisterDiscWithAlbum(&album, disc.get(), &id), E_FAIL);
      EXPECT_EQ(id, -1);
      EXPECT_EQ(Everything(), before);
      continue;
    }
    EXPECT_EQ(PackageTexts(id).at(AVDB_PKG_KIND), c.kind);
    const auto tracks = Tracks(id);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].format, c.kind);
    EXPECT_DOUBLE_EQ(tracks[1].seconds,
                     90.0 - 1.0 / 75);  // the last track, one frame short as a drive reports it
  }
}

// The info files of a CD Extra's data session.
std::string InfoCdp() {
  // Builds 58 bytes: a 48-byte header that is zero except at offset 32, then one 10-byte entry
  // starting with "en". The same two letters are the extension of the SUB_INFO file used with it.
  std::string s(48, '\0');
  s[32] = 1;
  std::string entry(10, '\0');
  // Replaces the first two bytes instead of appending, so the entry keeps its ten bytes.
  entry.replace(0, 2, "en");
  return s + entry;
}
// Packs (type, text) items behind a 44-byte header of zeros and a two-byte count, high byte first.
// Each item is a type byte, a length byte and the text, so a text may have at most 255 bytes.
std::string SubInfo(const std::vector<std::pair<int, std::string>>& items) {
  std::string s(44, '\0');
  s += static_cast<char>(items.size() >> 8);
  s += static_cast<char>(items.size() & 0xFF);
  for (const auto& [type, text] : items) {
    s += static_cast<char>(type);
    s += static_cast<char>(text.size());
    s += text;
    // Texts are padded to an even size, while the length byte keeps the real one. "Extra Album"
    // has 11 bytes: type, length 11, the text and one zero make 14.
    if (text.size() & 1) s += '\0';
  }
  return s;
}

TEST_F(Registration, ACdExtrasJacketBecomesThePackagesOwnPicture) {
  // The default picture must be in place first, since the test is about the jacket taking over
  // from it.
  const fs::path thumbs = DefaultPicture();
  std::string jacket;
  {
    // The jacket is given the bytes of the default picture, a valid 120x90 bitmap; that is the
    // size the master copy's name must show.
    std::ifstream in(thumbs / "default.bmp", std::ios::binary);
    jacket.assign(std::istreambuf_iterator<char>(in), {});
  }
  // An item of type 1 opens a section: "00" for the whole disc, "01" for the first track. Within a
  // section type 6 is the title and type 8 the performer, so "Extra Album" names the package and
  // "First" its first track.
  const std::vector<std::pair<std::string, std::string>> info = {
      {"CDPLUS/INFO.CDP", InfoCdp()},
      {"CDPLUS/SUB_INFO.EN", SubInfo({{1, "00"},
                                      {6, "Extra Album"},
                                      {8, "The Band"},
                                      {1, "01"},
                                      {6, "First"},
                                      {8, "Vocal"}})}};
  auto withJacket = info;
  withJacket.push_back({"PICTURES/JACKET01.00J", jacket});
  auto disc = Insert(testkit::cd_extra(base_ / "extra", {100, 120}, withJacket));
  LONG id = -1;
  ASSERT_EQ(shortcut_->RegisterDisc(disc.get(), &id), S_OK);
  const auto texts = PackageTexts(id);
  EXPECT_EQ(texts.at(AVDB_PKG_NAME), "Extra Album");
  EXPECT_EQ(texts.at(AVDB_PKG_KIND), "CD Audio");
  EXPECT_EQ(texts.at(AVDB_PKG_CREATOR), "The Band");
  const auto tracks = Tracks(id);
  ASSERT_EQ(tracks.size(), 3u);  // the data track has a position too
  EXPECT_EQ(tracks[0].name, "First");
  // The jacket replaced the default picture: a master copy and one reduced copy.
  const std::string master =
      CString::Formatted("PM%ld-120x90,24.bmp", static_cast<long>(id)).c_str();
  const std::string reduced =
      CString::Formatted("PD%ld-60x60,24.bmp", static_cast<long>(id)).c_str();
  // The whole folder is compared, so a reduced copy of the default picture left over from before
  // the jacket would fail here as well.
  EXPECT_EQ(Files(thumbs), (std::vector<std::string>{reduced, master, "default.bmp"}));
  EXPECT_EQ(
      Count(CString::Formatted(
                "SELECT count(*) FROM [pkgthumb] WHERE [package ID] = %ld AND [replicated] <> 0",
                static_cast<long>(id))
                .c_str()),
      2);

  // Without the jacket file the package keeps the default picture.
  auto plain = Insert(testkit::cd_extra(base_ / "plain", {100, 130}, info));
  // This disc has the same info files but a second track of 130 seconds instead of 120, which
  // makes it another disc.
  LONG second = -1;
  ASSERT_EQ(shortcut_->RegisterDisc(plain.get(), &second), S_OK);
  EXPECT_EQ(Count(CString::Formatted(
                      "SELECT count(*) FROM [pkgthumb] WHERE [package ID] = %ld AND [filename] = "
                      "'T:\\Thumb\\default.bmp'",
                      static_cast<long>(second))
                      .c_str()),
            1);
}

// With or without album data, the failure must reach neither the tables nor the picture folder,
// where a new package would otherwise gain a reduced copy.
TEST_F(Registration, ADiscWhoseMediaKeyCannotBeReadWritesNothing) {
  const fs::path thumbs = DefaultPicture();
  auto disc = AudioCd(Twelve());
  // The disc was identified and then taken out: its key cannot be read any more.
  media::eject_disc('D');
  const std::string before = Everything();
  LONG id = 0;
  EXPECT_EQ(shortcut_->RegisterDisc(disc.get(), &id), E_FAIL);
  EXPECT_EQ(id, -1);
  CAlbumData album;
  EXPECT_EQ(shortcut_->RegisterDiscWithAlbum(&album, disc.get(), &id), E_FAIL);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(Everything(), before);
  EXPECT_EQ(Files(thumbs), std::vector<std::string>{"default.bmp"});
}

// The two cases put too few and too many titles over a disc of twelve tracks. With 10, tracks 11
// and 12 keep the disc's names; with 14, the two spare titles are ignored and no track is added.
TEST_F(Registration, AlbumDataRenamesThePackageItsTracksAndAddsItsLinks) {
  struct Case {
    int titles;
    std::vector<std::string> expected;  // names of positions 10..12
  } cases[] = {
      {10, {"Song 10", "CD audio Track 11", "CD audio Track 12"}},
      {14, {"Song 10", "Song 11", "Song 12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titles);
    auto disc = AudioCd(Twelve());
    auto album = std::make_unique<CAlbumData>();
    album->m_albumTitle = "Album " + std::to_string(c.titles);
    album->m_albumArtist = "Band";
    // Songs are indexed by disc and then by track, both from 1. Only the chosen disc's titles may
    // be used, so the title stored under disc 1 below must not turn up.
    album->m_selectedDisc = 2;
    album->m_songCount[2] = static_cast<short>(c.titles);
    for (int n = 1; n <= c.titles; ++n) album->m_songs[2][n] = "Song " + std::to_string(n);
    album->m_songs[2][3] = "";  // an empty title keeps the disc's name
    album->m_songs[1][1] = "another disc";
    // The number of the last link to look at; links count from 1.
    album->m_linkIndex = 4;
    album->m_links[1] = {"Shop", "http://shop.example/"};
    album->m_links[2] = {"", "http://band.example/"};  // the address stands for the title
    album->m_links[3] = {"", ""};                      // nothing: skipped
    album->m_links[4] = {"Label only", ""};
    LONG id = -1;
    ASSERT_EQ(shortcut_->RegisterDiscWithAlbum(album.get(), disc.get(), &id), S_OK);
    const auto texts = PackageTexts(id);
    EXPECT_EQ(texts.at(AVDB_PKG_NAME), album->m_albumTitle);
    EXPECT_EQ(texts.at(AVDB_PKG_CREATOR), "Band");
    EXPECT_EQ(texts.at(AVDB_PKG_KIND), "CD Audio");
    const auto tracks = Tracks(id);
    ASSERT_EQ(tracks.size(), 12u);
    EXPECT_EQ(tracks[0].name, "Song 1");
    EXPECT_EQ(tracks[2].name, "CD audio Track 3");
    // Index 9 is position 10, the last one titled in the first case.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tracks[9 + i].name, c.expected[i]);
    EXPECT_EQ(tracks[11].location, "Track12.cda");  // the disc's fields stay

    CDaoRecordset rs(&db_);
    rs.Open(dbOpenSnapshot,
            CString::Formatted("SELECT [order], [title], [url] FROM [pkgurl] WHERE [package ID] = "
                               "%ld ORDER BY [order]",
                               static_cast<long>(id)),
            dbReadOnly);
    std::string links;
    // Writes each link as order|title|address;. The skipped third link leaves no gap in the order,
    // so the fourth one is stored with order 3.
    for (; !rs.IsEOF(); rs.MoveNext())
      links += rs.GetValue(0).as_text() + "|" + rs.GetValue(1).as_text() + "|" +
               rs.GetValue(2).as_text() + ";";
    EXPECT_EQ(
        links,
        "1|Shop|http://shop.example/;2|http://band.example/|http://band.example/;3|Label only|;");
  }
}

// The links are made to fail so that the error comes while the album data is laid over the disc's
// own package and tracks, which must then disappear as well.
TEST_F(Registration, AFailureLayingTheAlbumOverRollsTheWholeRegistrationBack) {
  const fs::path thumbs = DefaultPicture();
  // The links cannot be written.
  sqlite3* raw = nullptr;
  // SQLite is called directly to add a trigger. The stored path is a Windows one and has to be
  // turned into a native path first.
  ASSERT_EQ(sqlite3_open(platform::path::to_native(path_.c_str())->c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(
          raw, "CREATE TRIGGER refuse BEFORE INSERT ON pkgurl BEGIN SELECT RAISE(ABORT, 'no'); END",
          nullptr, nullptr, nullptr),
      SQLITE_OK);
  // The trigger is part of the database itself, so it goes on refusing links for other connections
  // after this one is closed.
  sqlite3_close(raw);
  auto disc = AudioCd(Twelve());
  auto album = std::make_unique<CAlbumData>();
  album->m_albumTitle = "Album";
  // The titles go under disc 1, which is the disc used when m_selectedDisc is left alone, as the
  // last check shows.
  album->m_songCount[1] = 12;
  album->m_songs[1][1] = "One";
  album->m_linkIndex = 1;
  album->m_links[1] = {"Shop", "http://shop.example/"};
  const std::string before = Everything();
  LONG id = 0;
  // Any failure code will do here; what counts is the -1 and the unchanged catalogue.
  EXPECT_TRUE(FAILED(shortcut_->RegisterDiscWithAlbum(album.get(), disc.get(), &id)));
  EXPECT_EQ(id, -1);
  EXPECT_EQ(Everything(), before);
  // Undoing the database transaction does not remove files, so the reduced picture made for the
  // package has to be deleted separately.
  EXPECT_EQ(Files(thumbs), std::vector<std::string>{"default.bmp"});
  // Without links the same disc and album are registered.
  album->m_linkIndex = 0;
  // The trigger is still there and the link's text is still in the album. Success shows that a
  // link index of 0 keeps the registration from writing links.
  EXPECT_EQ(shortcut_->RegisterDiscWithAlbum(album.get(), disc.get(), &id), S_OK);
  EXPECT_EQ(Tracks(id)[0].name, "One");
}

// The limits count bytes of the multibyte form (CP932), where these characters take two bytes
// each, while the strings here are UTF-8, where they take three. The expected lengths are
// therefore worked out in characters and multiplied by 3.
TEST_F(Registration, AlbumTextsAreCutWithoutSplittingACharacter) {
  auto disc = AudioCd({60, 60});
  auto album = std::make_unique<CAlbumData>();
  std::string title = "x", artist = "y", song, url = "http://example/";
  for (int i = 0; i < 40; ++i) title += "あ";   // 81 bytes in the multibyte form
  for (int i = 0; i < 20; ++i) artist += "い";  // 41
  for (int i = 0; i < 70; ++i) song += "歌";    // 140
  url += std::string(250, 'a');
  album->m_albumTitle = title;
  album->m_albumArtist = artist;
  album->m_songCount[1] = 1;
  album->m_songs[1][1] = song;
  album->m_linkIndex = 1;
  album->m_links[1] = {song + song, url};
  LONG id = -1;
  ASSERT_EQ(shortcut_->RegisterDiscWithAlbum(album.get(), disc.get(), &id), S_OK);
  const auto texts = PackageTexts(id);
  // Cuts by UTF-8 bytes; the lengths passed in end exactly on a character.
  auto prefix = [](const std::string& s, size_t bytes) { return s.substr(0, bytes); };
  // "x" and 31 characters of two bytes: 63 of the 64 a name may take.
  EXPECT_EQ(texts.at(AVDB_PKG_NAME), prefix(title, 1 + 31 * 3));
  // "y" and 15 characters make 31 of 32 bytes; a sixteenth would need 33.
  EXPECT_EQ(texts.at(AVDB_PKG_CREATOR), prefix(artist, 1 + 15 * 3));
  // Without a leading single byte the limit is met exactly: 64 characters of two bytes are 128.
  EXPECT_EQ(Tracks(id)[0].name, prefix(song, 64 * 3));
  for (const auto& [text, limit] :
       std::vector<std::pair<std::string, size_t>>{{texts.at(AVDB_PKG_NAME), 64},
                                                   {texts.at(AVDB_PKG_CREATOR), 32},
                                                   {Tracks(id)[0].name, 128}})
    EXPECT_LE(platform::text::cp932_length(text), limit);
  CDaoRecordset rs(&db_);
  rs.Open(dbOpenSnapshot,
          CString::Formatted("SELECT [title], [url] FROM [pkgurl] WHERE [package ID] = %ld",
                             static_cast<long>(id)),
          dbReadOnly);
  ASSERT_FALSE(rs.IsEOF());
  // The link title is 280 bytes long in the multibyte form and is cut to 200, which is 100
  // characters.
  EXPECT_EQ(rs.GetValue(0).as_text(), prefix(song + song, 100 * 3));
  // The address is plain ASCII, one byte per character, so of its 265 bytes the first 200 remain.
  EXPECT_EQ(rs.GetValue(1).as_text(), url.substr(0, 200));
}

TEST_F(Registration, NewPackagesGetTheDefaultPicture) {
  const fs::path thumbs = DefaultPicture();
  ComPtr<IAVDBPackage> p;
  ASSERT_EQ(root_->CreatePackage(Out(p)), S_OK);
  // Selecting ID 0 with the create flag makes a new package; its real ID is asked for afterwards.
  ASSERT_EQ(p->SelectById(0, AVDB_SELECT_CREATE), S_OK);
  LONG id = -1;
  ASSERT_EQ(p->GetPackageId(&id), S_OK);
  // The picture itself is the master (not the catalogue's copy); one reduced copy.
  EXPECT_EQ(Count(CString::Formatted(
                      "SELECT count(*) FROM [pkgthumb] WHERE [package ID] = %ld AND [derived] = 0 "
                      "AND [replicated] = 0 AND [filename] = 'T:\\Thumb\\default.bmp'",
                      static_cast<long>(id))
                      .c_str()),
            1);
  const std::string reduced =
      CString::Formatted("PD%ld-60x60,24.bmp", static_cast<long>(id)).c_str();
  EXPECT_EQ(Files(thumbs), (std::vector<std::string>{reduced, "default.bmp"}));

  // A registered disc gets it too; deleting the package leaves the default picture.
  auto disc = AudioCd({60});
  // Two rows are expected for the disc's package as well: the default picture as master and one
  // reduced copy.
  LONG registered = -1;
  ASSERT_EQ(shortcut_->RegisterDisc(disc.get(), &registered), S_OK);
  EXPECT_EQ(Count(CString::Formatted("SELECT count(*) FROM [pkgthumb] WHERE [package ID] = %ld",
                                     static_cast<long>(registered))
                      .c_str()),
            2);
  // Deleting removes the package's own reduced copy. The default picture stays because it is not
  // the catalogue's copy, and the first package's reduced copy stays because it belongs to another
  // package.
  ASSERT_EQ(Package(registered)->Delete(), S_OK);
  EXPECT_EQ(Files(thumbs), (std::vector<std::string>{reduced, "default.bmp"}));

  // A default picture that cannot be read: the package is made without one.
  fs::remove(thumbs / "default.bmp");
  ComPtr<IAVDBPackage> q;
  ASSERT_EQ(root_->CreatePackage(Out(q)), S_OK);
  // Creating by name succeeds although the picture is gone, so a missing default picture does not
  // count as an error.
  ASSERT_EQ(q->SelectByName("Plain", AVDB_SELECT_CREATE), S_OK);
  ASSERT_EQ(q->GetPackageId(&id), S_OK);
  EXPECT_EQ(Count(CString::Formatted("SELECT count(*) FROM [pkgthumb] WHERE [package ID] = %ld",
                                     static_cast<long>(id))
                      .c_str()),
            0);
}

// The four items differ in location kind, so each way of making a location is covered in a single
// package, along with one item that has none.
TEST_F(Registration, APackageModelIsRegisteredWithItsFieldsAndItems) {
  Model m;
  m.name = "It's a model";
  m.kind = "MD";
  m.code = "C-1";
  m.creator = "Maker";
  m.memo = "";  // empty: not written
  m.refurl = "http://ref.example/";
  m.reftitle = "Ref";
  Model::Item file, track, discTrack, none;
  file.kind = 1;
  // The literal stands for C:\\Music/song.wav with two backslashes. The stored location drops the
  // drive and both of them but keeps the forward slash: Music/song.wav.
  file.path = "C:\\\\Music/song.wav";
  file.memo = "note";
  file.seconds = 61;
  track.kind = 2;
  track.track = 7;
  discTrack.kind = 3;
  discTrack.track = 2;
  // A kind outside 1 to 3 does not make the registration fail; the item is stored with an empty
  // location.
  none.kind = 9;
  m.items = {file, track, discTrack, none};
  LONG id = 0;
  ASSERT_EQ(shortcut_->RegisterPackage(&m, &id), S_OK);
  ASSERT_GT(id, 0);
  const auto texts = PackageTexts(id);
  EXPECT_EQ(texts.at(AVDB_PKG_NAME), "It's a model");
  EXPECT_EQ(texts.at(AVDB_PKG_KIND), "MD");
  EXPECT_EQ(texts.at(AVDB_PKG_CODE), "C-1");
  EXPECT_EQ(texts.at(AVDB_PKG_CREATOR), "Maker");
  EXPECT_EQ(texts.at(AVDB_PKG_MEMO), "(null)");
  EXPECT_EQ(texts.at(AVDB_PKG_REFURL), "http://ref.example/");
  EXPECT_EQ(texts.at(AVDB_PKG_REFTITLE), "Ref");
  const auto items = Tracks(id);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].location, "Music/song.wav");
  EXPECT_EQ(items[0].memo, "note");
  EXPECT_EQ(items[0].seconds, 61.0);
  EXPECT_EQ(items[1].location, "Track07.cda");
  EXPECT_EQ(items[2].location, "Track102.cda");
  EXPECT_EQ(items[3].location, "");
  // These values come from the defaults of Item and must not depend on the location kind.
  for (const Track& t : items) {
    EXPECT_EQ(t.name, "Item");
    EXPECT_EQ(t.format, "ATRAC");
    EXPECT_EQ(t.key, "MD-1");
    EXPECT_EQ(t.locprefix, 1);
  }
}

// The returned ID tells why nothing was registered: -2 for the same name, -3 for a package that
// was found but has another spelling. The second case returns S_OK, so a caller must look at the
// ID and not just at the result.
TEST_F(Registration, AModelNamingAnExistingPackageIsNotRegistered) {
  Model first;
  first.name = "It's mine";
  first.items = {Model::Item{}};
  LONG id = 0;
  ASSERT_EQ(shortcut_->RegisterPackage(&first, &id), S_OK);
  const std::string before = Everything();
  struct Case {
    const char* name;
    HRESULT hr;
    LONG id;
  } cases[] = {
      {"It's mine", E_FAIL, -2},  // the same name
      {"IT'S MINE", S_OK, -3},    // found by the filter, but not the same name
  };
  for (const Case& c : cases) {
    Model m;
    m.name = c.name;
    m.items = {Model::Item{}};
    id = 0;
    EXPECT_EQ(shortcut_->RegisterPackage(&m, &id), c.hr) << c.name;
    EXPECT_EQ(id, c.id) << c.name;
    EXPECT_EQ(Everything(), before) << c.name;
  }
  // A name that would end the filter's literal is only a name.
  Model tricky;
  // Pasted unchanged between quotes, this name would turn into a condition that holds for the
  // package already stored. It must be compared as text, find nothing and be registered exactly as
  // written.
  tricky.name = "x' OR '1'='1";
  tricky.items = {Model::Item{}};
  id = 0;
  ASSERT_EQ(shortcut_->RegisterPackage(&tricky, &id), S_OK);
  EXPECT_GT(id, 0);
  EXPECT_EQ(PackageTexts(id).at(AVDB_PKG_NAME), tricky.name);
}

// Each case spoils one answer of an otherwise valid model, and each must end with -4, which
// differs from the codes for a name already taken.
TEST_F(Registration, AModelThatCannotAnswerLeavesNothingBehind) {
  const fs::path thumbs = DefaultPicture();
  Model existing;
  // A package registered beforehand means that both the tables and the picture folder have
  // contents the failures must leave alone.
  existing.items = {Model::Item{}};
  LONG id = 0;
  ASSERT_EQ(shortcut_->RegisterPackage(&existing, &id), S_OK);
  const auto files = Files(thumbs);
  const std::string before = Everything();
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*spoil)(Model&);
  } cases[] = {
      {"no medium key for the second item", [](Model& m) { m.items[1].hasKey = false; }},
      {"no kind", [](Model& m) { m.hasKind = false; }},
      {"an unreadable picture", [](Model& m) { m.picture = "C:\\nowhere\\none.bmp"; }},
      {"an unknown content", [](Model& m) { m.items[0].ref = 99999; }},
  };
  for (const Case& c : cases) {
    Model m;
    m.name = "New";
    // Two items, so that the case without a medium key fails on the second one when the first has
    // already answered.
    m.items = {Model::Item{}, Model::Item{}};
    c.spoil(m);
    id = 0;
    EXPECT_EQ(shortcut_->RegisterPackage(&m, &id), E_FAIL) << c.what;
    EXPECT_EQ(id, -4) << c.what;
    EXPECT_EQ(Everything(), before) << c.what;
    EXPECT_EQ(Files(thumbs), files) << c.what;
  }
}

TEST_F(Registration, AnItemStandingForAContentInTheCatalogueIsACopyOfIt) {
  auto disc = AudioCd({60, 70, 80});
  LONG cd = -1;
  ASSERT_EQ(shortcut_->RegisterDisc(disc.get(), &cd), S_OK);
  // Fetches the ID of the disc's middle track through Count. The last track would be less handy,
  // as it is reported one frame short.
  const LONG second =
      Count(CString::Formatted(
                "SELECT [contents ID] FROM [order] WHERE [package ID] = %ld AND [order] = 2",
                static_cast<long>(cd))
                .c_str());
  Model m;
  m.name = "Mix";
  Model::Item own, copied;
  own.name = "Own";
  copied.name = "Copied";
  // The item names a content by its catalogue ID; the name, format and other answers it gives
  // itself are laid over the copy.
  copied.ref = second;
  copied.seconds = 70;
  m.items = {own, copied};
  LONG id = 0;
  ASSERT_EQ(shortcut_->RegisterPackage(&m, &id), S_OK);
  const auto items = Tracks(id);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].name, "Own");
  EXPECT_EQ(items[1].name, "Copied");
  EXPECT_EQ(items[1].format, "ATRAC");
  // The model has no answer for units, so 5250 can only come from the disc's track.
  EXPECT_EQ(items[1].units,
            70 * 75);  // the copy keeps the content's own fields the item does not give
  // A copy, not the same content: the disc's track is as it was.
  EXPECT_NE(Count(CString::Formatted(
                      "SELECT [contents ID] FROM [order] WHERE [package ID] = %ld AND [order] = 2",
                      static_cast<long>(id))
                      .c_str()),
            second);
  // The new name must go to the copy alone; were the content shared, the disc's track would now be
  // called "Copied".
  EXPECT_EQ(Tracks(cd)[1].name, "CD audio Track 2");
}

// The copy an item stands for gets a picture of its own; a registration that fails after
// the copy leaves no copied picture behind.
TEST_F(Registration, AnItemsCopyGetsAPictureOfItsOwnAndAFailedRegistrationLeavesNone) {
  const fs::path thumbs = DefaultPicture();
  auto disc = AudioCd({60, 70});
  LONG cd = -1;
  ASSERT_EQ(shortcut_->RegisterDisc(disc.get(), &cd), S_OK);
  // Looks up the content at a position of a package, counting from 1.
  auto contentAt = [&](LONG package, int position) {
    return static_cast<LONG>(
        Count(CString::Formatted("SELECT [contents ID] FROM [order] WHERE [package ID] = %ld AND "
                                 "[order] = %d",
                                 static_cast<long>(package), position)
                  .c_str()));
  };
  const LONG second = contentAt(cd, 2);
  // The file name carries the content's ID, so the copied picture must get a name with the ID of
  // the new content.
  const std::string name =
      CString::Formatted("CX%ld-60x60,24.bmp", static_cast<long>(second)).c_str();
  // The picture's row and its file are made by hand, marked as derived and as the catalogue's own
  // copy.
  db_.Execute(CString::Formatted(
      "INSERT INTO [contthumb] ([contents ID], [format ID], [derived], [filename], "
      "[replicated]) VALUES (%ld, 1, True, 'T:\\Thumb\\%s', True)",
      static_cast<long>(second), name.c_str()));
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything copies the file. The text is no image; it only serves to recognise the copy.
  std::ofstream(thumbs / name) << "track 2";

  // The item to be copied comes first and the one that may lack its key second, so the spoiled
  // model fails after the copy has been made.
  auto mix = [&](const char* title, bool spoiled) {
    Model m;
    m.name = title;
    Model::Item copied;
    copied.ref = second;
    m.items = {copied, Model::Item{}};
    m.items[1].hasKey = !spoiled;
    return m;
  };
  const auto before = Files(thumbs);
  Model broken = mix("Broken", true);
  LONG id = 0;
  EXPECT_EQ(shortcut_->RegisterPackage(&broken, &id), E_FAIL);
  // The picture copied for the first item must be gone again, and the original must still be
  // there.
  EXPECT_EQ(Files(thumbs), before);

  Model good = mix("Mix", false);
  ASSERT_EQ(shortcut_->RegisterPackage(&good, &id), S_OK);
  // The copied item is the first of the package, so the content at position 1 supplies the ID for
  // the expected name.
  const std::string copy =
      CString::Formatted("CX%ld-60x60,24.bmp", static_cast<long>(contentAt(id, 1))).c_str();
  EXPECT_EQ(Count(CString::Formatted(
                      "SELECT count(*) FROM [contthumb] WHERE [filename] = 'T:\\Thumb\\%s' AND "
                      "[replicated] <> 0",
                      copy.c_str())
                      .c_str()),
            1);
  std::ifstream in(thumbs / copy);
  // The same text proves that the file itself was copied, not just its row.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "track 2");
}

// A track costs a few statements, with or without album data: the statements run for ten
// more tracks, counted by the database layer.
TEST_F(Registration, ATrackCostsAFewStatements) {
  for (bool withAlbum : {false, true}) {
    SCOPED_TRACE(withAlbum ? "with album data" : "the disc alone");
    // Registers a disc with the given number of tracks and returns the statements it took. The
    // counter only grows, so the cost is a difference; it is read after the disc is identified,
    // which keeps that work out of the figure.
    auto cost = [&](int tracks) {
      auto disc = AudioCd(std::vector<double>(static_cast<size_t>(tracks), 60.0));
      CAlbumData album;
      album.m_albumTitle = "Album";
      album.m_songCount[1] = static_cast<short>(tracks);
      for (int n = 1; n <= tracks; ++n) album.m_songs[1][n] = "Song " + std::to_string(n);
      const uint64_t before = platform::dao::statement_counts().run;
      LONG id = -1;
      EXPECT_EQ(withAlbum ? shortcut_->RegisterDiscWithAlbum(&album, disc.get(), &id)
                          : shortcut_->RegisterDisc(disc.get(), &id),
                S_OK);
      return platform::dao::statement_counts().run - before;
    };
    cost(1);  // the first registration makes the kinds and formats the later ones find
    const uint64_t four = cost(4), fourteen = cost(14);
    // Subtracting the two costs cancels what a package costs whatever its length, and leaves ten
    // tracks at no more than ten statements each.
    EXPECT_LE(fourteen - four, 10u * 10u)
        << four << " statements for 4 tracks, " << fourteen << " for 14";
  }
}

// The catalogue calls the model's operations by their places in its table.
TEST(PackageModel, ReadOperationsHoldTheirPlacesInTheTable) {
#if defined(__GXX_ABI_VERSION) && (defined(__x86_64__) || defined(__i386__) || defined(__aarch64__))
  // A pointer to a virtual member holds the operation's offset in the table (the
  // portable C++ ABI: offset + 1 on x86, offset with a flag in the adjustment on ARM).
  struct Bits {
    uintptr_t ptr;
    ptrdiff_t adj;
  };
  // Turns a member pointer into its place in the table. It is a generic lambda because the
  // operations have different signatures and so different pointer types; no object is needed.
  auto slot = [](auto member) {
    static_assert(sizeof(member) == sizeof(Bits));
    Bits b;
    // The bytes are copied, as a member pointer cannot be cast to a struct and read through it.
    std::memcpy(&b, &member, sizeof b);
#if defined(__aarch64__)
    // On ARM the flag for a virtual member sits in the low bit of the adjustment, and the pointer
    // field is the plain byte offset.
    EXPECT_EQ(b.adj & 1, 1);
    return static_cast<long>(b.ptr / sizeof(void*));
#else
    // On x86 the offset is stored plus one, so an odd value marks a virtual member. With 8-byte
    // pointers place 3 is offset 24, stored as 25, and (25 - 1) / 8 gives 3 again.
    EXPECT_EQ(b.ptr & 1, 1u);
    return static_cast<long>((b.ptr - 1) / sizeof(void*));
#endif
  };
  // Places follow the order of declaration in CPackageModel. Inserting, removing or moving a
  // virtual there shifts the operations after it, and a caller that goes by place would then reach
  // the wrong one.
  EXPECT_EQ(slot(&CPackageModel::Unused0), 0);
  EXPECT_EQ(slot(&CPackageModel::GetName), 3);
  EXPECT_EQ(slot(&CPackageModel::GetPicture), 5);
  EXPECT_EQ(slot(&CPackageModel::GetKind), 11);
  EXPECT_EQ(slot(&CPackageModel::GetCode), 13);
  EXPECT_EQ(slot(&CPackageModel::GetCreator), 15);
  EXPECT_EQ(slot(&CPackageModel::GetMemo), 17);
  EXPECT_EQ(slot(&CPackageModel::GetRefURL), 19);
  EXPECT_EQ(slot(&CPackageModel::GetRefTitle), 21);
  // The numbers are not consecutive because other places of the table lie between the operations
  // checked here; those must be kept too for the later numbers to hold.
  EXPECT_EQ(slot(&CPackageModel::GetItemCount), 26);
  EXPECT_EQ(slot(&CPackageModel::GetItemName), 29);
  EXPECT_EQ(slot(&CPackageModel::GetItemFormat), 31);
  EXPECT_EQ(slot(&CPackageModel::GetItemPath), 33);
  EXPECT_EQ(slot(&CPackageModel::GetItemTrack), 35);
  EXPECT_EQ(slot(&CPackageModel::GetItemDiscTrack), 37);
  EXPECT_EQ(slot(&CPackageModel::GetItemLocationKind), 38);
  EXPECT_EQ(slot(&CPackageModel::GetItemSeconds), 40);
  EXPECT_EQ(slot(&CPackageModel::GetItemMediumKey), 42);
  EXPECT_EQ(slot(&CPackageModel::GetItemContentsId), 44);
  EXPECT_EQ(slot(&CPackageModel::GetItemMemo), 46);
#else
  GTEST_SKIP() << "table places are checked on the portable C++ ABI only";
#endif
}

}  // namespace
