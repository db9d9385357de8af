// The descriptor readers over disc folders made by the generator: every refusal with its
// cause, the values kept from sound files, and the PSD's list layout.
#include "video/VcdFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "fake_player.h"
#include "platform/paths.h"
#include "vcd_disc.h"
#include "video/PlayItem.h"
#include "video/PsdVcd.h"
#include "video/VcdCtrl.h"

namespace fs = std::filesystem;
using namespace vcdtest;

namespace {

// Each test gets an empty folder mapped as drive Q:, so a reader built on root finds its
// descriptors under dir. The process id in the folder name keeps test programs running at the same
// time apart, while tests within one process reuse the same name one after another.
class VcdDiscFiles : public ::testing::Test {
 protected:
  // Clearing before creating matters: files left by a run that ended before TearDown would
  // otherwise be read as part of this test's disc.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vcdfiles-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_TRUE(platform::path::set_drive('Q', dir));
  }
  void TearDown() override { fs::remove_all(dir); }

  // The cause Read throws, or 0.
  template <class Reader>
  unsigned CauseOf(Reader& r) {
    // Only the engine's own exception is turned into a number. Any other type passes through and
    // fails the test, so a result of 0 does mean that Read returned normally.
    try {
      r.Read();
    } catch (const CVcdCtrlException& e) {
      return e.GetCause();
    }
    return 0;
  }

  fs::path dir;
  const char* root = "Q:\\";
};

TEST_F(VcdDiscFiles, InfoRefusalsCarryTheirCause) {
  // Each change spoils a sound file in one place, except the 2049-byte case, which has two faults
  // and expects 64002, not 64004: the size is judged before the identifier. 0x80001 is 524289, one
  // byte above 512 KiB. 0xA0 and 0x0A each hold a digit of ten, in the high and the low half, so
  // neither is BCD.
  const struct {
    const char* what;
    std::function<void(Bytes&)> change;
    unsigned cause;
  } cases[] = {
      {"2047 bytes", [](Bytes& b) { b.resize(2047); }, 64002},
      {"2049 bytes, bad id too", [](Bytes& b) { b.push_back(0), b[0] = 'X'; }, 64002},
      {"identifier", [](Bytes& b) { b[7] = 'd'; }, 64004},
      {"version 1.0", [](Bytes& b) { b[8] = 1, b[9] = 0; }, 64005},
      {"version 2.1", [](Bytes& b) { b[8] = 2, b[9] = 1; }, 64005},
      {"PSD above 512 KiB", [](Bytes& b) { put32(b, 44, 0x80001); }, 64006},
      {"segment frame 1", [](Bytes& b) { b[50] = 0x01; }, 64007},
      {"segment minute not BCD", [](Bytes& b) { b[48] = 0xA0; }, 64007},
      {"segment second not BCD", [](Bytes& b) { b[49] = 0x0A; }, 64007},
      {"multiplier 16", [](Bytes& b) { b[51] = 16; }, 64008},
  };
  for (const auto& c : cases) {
    // The bytes are built anew for each case, so one change does not carry over into the next.
    Bytes b = info_vcd(Info{});
    c.change(b);
    write(dir / "VCD" / "INFO.VCD", b);
    CInfoVcd info(root);
    // After a refusal the reader must also show version 0 and an empty album id, even where those
    // fields were sound in the file.
    EXPECT_EQ(CauseOf(info), c.cause) << c.what;
    EXPECT_EQ(info.GetVersion(), 0u) << c.what;
    EXPECT_EQ(info.GetAlbumId(), "") << c.what;
  }
  fs::remove(dir / "VCD" / "INFO.VCD");
  CInfoVcd missing(root);
  EXPECT_EQ(CauseOf(missing), 64001u);
  // A named pipe or a device in the file's place cannot be opened: at once.
  ASSERT_EQ(::mkfifo((dir / "VCD" / "INFO.VCD").c_str(), 0600), 0);
  // Opening a pipe to read normally blocks until someone opens it to write, and nobody does here,
  // so a reader that simply opened the file would hang the test.
  CInfoVcd pipe(root);
  EXPECT_EQ(CauseOf(pipe), 64001u);
  // The name has to be free again, since creating a symlink over an existing file fails.
  fs::remove(dir / "VCD" / "INFO.VCD");
  // The link leads to a device whose data has no end. It must be refused as not openable (64001),
  // not read and then judged by its size (64002).
  fs::create_symlink("/dev/zero", dir / "VCD" / "INFO.VCD");
  CInfoVcd zero(root);
  EXPECT_EQ(CauseOf(zero), 64001u);
}

TEST_F(VcdDiscFiles, InfoKeepsTheFieldsOfASoundFile) {
  Info i;
  // Seventeen characters, one more than the field holds, so the final X must be gone when the id
  // is read back.
  i.album = "ALBUM-ID-16CHARSX";  // cut at 16
  i.psd_size = 4096;
  i.extended = true;
  i.max_list_id = 7;
  i.segments = 3;
  i.contents = {0x00, 0x20, 0x00};
  Bytes b = info_vcd(i);
  // Bit 0 stands for track 2, so 0x05 (bits 0 and 2) marks tracks 2 and 4 and leaves track 3
  // unmarked.
  b[30] = 0x05;                        // tracks 2 and 4 are PAL
  write(dir / "vcd" / "info.vcd", b);  // names on the disc are matched without regard to case
  CInfoVcd info(root);
  ASSERT_EQ(CauseOf(info), 0u);
  // The major version is in the high byte and the minor in the low one: 2.0 is 0x0200, or 512.
  EXPECT_EQ(info.GetVersion(), 512u);
  EXPECT_EQ(info.GetAlbumId(), "ALBUM-ID-16CHARS");
  EXPECT_EQ(info.GetPsdSize(), 4096u);
  EXPECT_NE(info.IsExtendedPsd(), 0u);
  EXPECT_EQ(info.GetMaxListId(), 7u);
  EXPECT_EQ(info.GetOffsetMultiplier(), 8u);
  // At 75 frames a second, 00:02:00 is frame 150. The two-second lead-in of a CD is taken off,
  // which leaves sector 0.
  EXPECT_EQ(info.GetFirstSegmentSector(), 0u);  // 00:02:00
  EXPECT_TRUE(info.IsPalTrack(2));
  EXPECT_FALSE(info.IsPalTrack(3));
  EXPECT_TRUE(info.IsPalTrack(4));
  // Segment items count from 1. Numbers outside the declared 1 to 3, such as 0 here and 4 below,
  // are answered with 0.
  EXPECT_EQ(info.IsSegmentItemStart(0), 0);
  EXPECT_EQ(info.IsSegmentItemStart(1), 1);
  EXPECT_EQ(info.IsSegmentItemStart(2), 0);  // continues segment 1
  EXPECT_EQ(info.IsSegmentItemStart(3), 1);
  EXPECT_EQ(info.IsSegmentItemStart(4), 0);
}

TEST_F(VcdDiscFiles, AVersionOneOneFileIsReadWithoutItsLaterBytes) {
  Info i;
  i.version = 1;
  i.profile = 1;
  // In a 2.0 file this would give 64008 and the PSD size below 64006. Here the read must succeed
  // and both getters report 0, which shows that the values were not taken over.
  i.multiplier = 16;      // would be refused in a 2.0 file
  i.psd_size = 0x100000;  // likewise
  write(dir / "VCD" / "INFO.VCD", info_vcd(i));
  CInfoVcd info(root);
  ASSERT_EQ(CauseOf(info), 0u);
  // Version 1.1 is 0x0101, or 257.
  EXPECT_EQ(info.GetVersion(), 257u);
  EXPECT_EQ(info.GetPsdSize(), 0u);
  EXPECT_EQ(info.GetOffsetMultiplier(), 0u);
}

TEST_F(VcdDiscFiles, ASegmentCountBeyondTheTableIsCutToIt) {
  // The table's exact size, a little above it, and the largest value a 16-bit count can hold.
  for (uint16_t declared : {uint16_t(1980), uint16_t(2000), uint16_t(65535)}) {
    Info i;
    i.segments = declared;
    // The file is 2048 bytes long and the contents start at byte 56, so 1992 bytes fill the rest:
    // the 1980 of the table and 12 behind it. Item 1 is then the single start.
    i.contents.assign(1992, 0x20);  // every byte up to the end of the file: "continues"
    i.contents[0] = 0;
    write(dir / "VCD" / "INFO.VCD", info_vcd(i));
    CInfoVcd info(root);
    ASSERT_EQ(CauseOf(info), 0u) << declared;
    EXPECT_EQ(info.GetSegmentItemCount(), 1980u) << declared;
    EXPECT_EQ(info.IsSegmentItemStart(1), 1);
    EXPECT_EQ(info.IsSegmentItemStart(1980), 0);
    EXPECT_EQ(info.IsSegmentItemStart(1981), 0);
  }
}

TEST_F(VcdDiscFiles, EntriesRefusalsCarryTheirCause) {
  const std::vector<Entry> two = {entry_at(2, 0), entry_at(2, 1500)};
  // Both count cases turn on the declared number alone: 501 is declared over just two real
  // entries. In the entry cases 0xA1 and 0x7A each contain a digit of ten and so are not BCD.
  const struct {
    const char* what;
    Bytes bytes;
    unsigned cause;
  } cases[] = {
      {"short", Bytes(100, 0), 64022},
      {"identifier",
       [&] {
         // The function is called on the spot, so the table holds finished bytes and no later case
         // sees this change.
         Bytes b = entries_vcd(two);
         b[0] = 'e';
         return b;
       }(),
       64024},
      {"version",
       [&] {
         Bytes b = entries_vcd(two);
         b[9] = 1;
         return b;
       }(),
       64025},
      {"no entries", entries_vcd({}, 0), 64026},
      {"501 entries", entries_vcd(two, 501), 64026},
      {"track 0", entries_vcd({entry_at(2, 0), Entry{0, 0, 2, 0}}), 64027},
      {"third track A1", entries_vcd({entry_at(2, 0), entry_at(3, 10), Entry{0xA1, 0, 2, 0}}),
       64027},
      {"frame not BCD", entries_vcd({Entry{2, 0, 2, 0x7A}}), 64027},
  };
  for (const auto& c : cases) {
    write(dir / "VCD" / "ENTRIES.VCD", c.bytes);
    CEntriesVcd entries(root);
    EXPECT_EQ(CauseOf(entries), c.cause) << c.what;
  }
  // The entries before the bad one stay.
  CEntriesVcd entries(root);
  // The file is written after the reader was constructed, and the new contents must still be
  // found: the file is read in Read, not in the constructor.
  write(dir / "VCD" / "ENTRIES.VCD",
        entries_vcd({entry_at(2, 0), entry_at(3, 10), Entry{0xA1, 0, 2, 0}}));
  EXPECT_EQ(CauseOf(entries), 64027u);
  // Three entries are declared, but reading stops at the third, so the count is what was accepted.
  EXPECT_EQ(entries.GetEntryCount(), 2u);
  EXPECT_FALSE(entries.IsValidEntry(3));  // the declared count does not reach past what was read
  fs::remove(dir / "VCD" / "ENTRIES.VCD");
  // The same reader is used again with its file gone, and Read must report the failed opening
  // instead of relying on what it read before.
  EXPECT_EQ(CauseOf(entries), 64021u);
}

TEST_F(VcdDiscFiles, EntrySectorsAndTheItemOfAnEntry) {
  // The entries of track 2 are the first, third and fourth, with one of track 3 between them, so a
  // position in the whole table differs from a position within a track.
  write(dir / "VCD" / "ENTRIES.VCD",
        entries_vcd({entry_at(2, 150), entry_at(3, 9000), entry_at(2, 1500), entry_at(2, 3000)}));
  fs::create_directories(dir / "MPEGAV");
  // Track 2 is the first MPEG track and has file number 01. Track 3 would need AVSEQ02.DAT, which
  // is left out for the last check.
  write(dir / "MPEGAV" / "AVSEQ01.DAT", {});
  CEntriesVcd entries(root);
  ASSERT_EQ(CauseOf(entries), 0u);
  EXPECT_EQ(entries.GetEntryCountOfTrack(2), 3u);
  EXPECT_EQ(entries.GetEntryCountOfTrack(3), 1u);
  EXPECT_EQ(entries.GetEntryCountOfTrack(100), 0u);
  EXPECT_EQ(entries.GetEntrySector(2, 0), 150u);
  // The second argument counts from 0 within the track. Index 3 is past the three entries of track
  // 2 and gives 0, as does a track without entries.
  EXPECT_EQ(entries.GetEntrySector(2, 2), 3000u);
  EXPECT_EQ(entries.GetEntrySector(2, 3), 0u);
  EXPECT_EQ(entries.GetEntrySector(1, 0), 0u);
  unsigned track = 0;
  // This number counts from 0 over the whole table: 2 is the entry at sector 1500, the second of
  // track 2, hence index 1. CreatePlayItem below counts entries from 1 instead.
  EXPECT_EQ(entries.GetEntryIndexInTrack(2, &track), 1);
  EXPECT_EQ(track, 2u);
  EXPECT_EQ(entries.GetEntryIndexInTrack(4, &track), -1);

  FakePlayer player;
  // Entry 3, counted from 1, is the one at sector 1500. Times run from the track's first entry at
  // 150: (1500 - 150) / 75 is 18 s, and the length of 75 sectors adds one second. The caller owns
  // the item.
  std::unique_ptr<CPlayItem> item(entries.CreatePlayItem(player, root, 3, 75));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->GetTrackNo(), 2u);
  EXPECT_EQ(item->GetFromTimeInMilliSec(), 18000u);  // 1350 sectors into the track
  EXPECT_EQ(item->GetToTimeInMilliSec(), 19000u);
  EXPECT_EQ(entries.CreatePlayItem(player, root, 5, 0), nullptr);
  EXPECT_EQ(entries.CreatePlayItem(player, root, 0, 0), nullptr);
  // Track 3 has no file.
  try {
    // The delete matters if no exception comes: the item returned by mistake is freed before the
    // failure is recorded.
    delete entries.CreatePlayItem(player, root, 2, 0);
    ADD_FAILURE() << "no 64101";
  } catch (const CVcdCtrlException& e) {
    EXPECT_EQ(e.GetCause(), 64101u);
  }
}

TEST(VcdWaitCodes, ConvertToMilliseconds) {
  // Codes up to 60 are seconds. Above that each step adds ten seconds: 61 is 60 + 10 = 70 s, and
  // 254 is 60 + 194 * 10 = 2000 s. 255 stands apart and gives the largest DWORD.
  const struct {
    uint8_t code;
    DWORD ms;
  } cases[] = {{0, 0}, {5, 5000}, {60, 60000}, {61, 70000}, {254, 2000000}, {255, 0xFFFFFFFF}};
  for (const auto& c : cases) EXPECT_EQ(CPsdList::WaitTimeToMilliSec(c.code), c.ms) << int(c.code);
  EXPECT_EQ(BcdToBinary(0x99), 99);
  // A digit above nine gives -1, whether it is the low one as here or the high one as in 0xA0.
  EXPECT_EQ(BcdToBinary(0x9A), -1);
  EXPECT_EQ(BcdToBinary(0xA0), -1);
}

// Adds a PSD to the disc folder. Load writes both descriptors, reads INFO.VCD first and hands that
// reader to the PSD's, which depends on the size it gives. Each call replaces info and vcd, so one
// test can load several files in turn.
class VcdPsdFiles : public VcdDiscFiles {
 protected:
  // Reads the bytes as the disc's PSD; the cause thrown, or 0.
  // `declared`: the size INFO.VCD gives (default: the file's).
  unsigned Load(const Bytes& psd, uint32_t declared = 0) {
    write(dir / "VCD" / "PSD.VCD", psd);
    Info i;
    // A declared size of 0 means the file's own size, so a test cannot declare 0 itself. An empty
    // file is declared as one byte.
    i.psd_size = declared ? declared : uint32_t(psd.size() ? psd.size() : 1);
    write(dir / "VCD" / "INFO.VCD", info_vcd(i));
    info = std::make_unique<CInfoVcd>(root);
    // Read stands outside the try block, so a refusal of INFO.VCD fails the test instead of
    // passing for a cause of the PSD.
    info->Read();
    vcd = std::make_unique<CPsdVcd>(root, 0, info.get(), nullptr, player);
    try {
      vcd->Load();
    } catch (const CVcdCtrlException& e) {
      return e.GetCause();
    }
    return 0;
  }
  // Members are destroyed in reverse order. Vcd, declared last, goes first, while the player and
  // info it was given still exist.
  FakePlayer player;
  std::unique_ptr<CInfoVcd> info;
  std::unique_ptr<CPsdVcd> vcd;
};

TEST_F(VcdPsdFiles, ListsSitOnMultiplesOfEight) {
  Psd psd;
  const uint16_t a = psd.play_list({.id = 1, .items = {2}});     // 16 bytes at 0
  const uint16_t b = psd.play_list({.id = 2, .items = {2, 3}});  // 18 bytes at 16
  const uint16_t c = psd.selection_list({.id = 3, .selections = {0, 2}, .item = 2});
  // Five bytes are less than one step of eight, and the loader must not take them for a damaged
  // list.
  psd.bytes.resize(psd.bytes.size() + 5, 0);  // padding after the last list
  ASSERT_EQ(Load(psd.bytes), 0u);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 5);  // 16 + 18 = 34: six bytes dropped, next at 40
  ASSERT_EQ(vcd->GetPlayListCount(), 2u);
  ASSERT_EQ(vcd->GetSelectionListCount(), 1u);
  // GetOffset counts bytes, while the generator returns places in units of eight: place 2 is byte
  // 16.
  EXPECT_EQ(vcd->FindListById(2)->GetOffset(), 16u);
  EXPECT_EQ(vcd->FindListById(3)->GetOffset(), 40u);
  EXPECT_FALSE(vcd->GetEndListOffset());
}

// The file is read to the size INFO.VCD gives, and never past the largest legal PSD,
// whatever the file's own size: lists beyond are not there.
TEST_F(VcdPsdFiles, TheFileIsReadOnlyToTheSizeTheInfoFileGives) {
  Psd psd;
  psd.play_list({.id = 1, .items = {2}});  // 16 bytes at 0
  psd.play_list({.id = 2, .items = {2}});  // at 16
  // The declared size ends exactly where the second list begins, so that list is absent and no
  // error arises.
  ASSERT_EQ(Load(psd.bytes, 16), 0u);
  EXPECT_TRUE(vcd->FindListById(1));
  EXPECT_FALSE(vcd->FindListById(2));

  // A file of 2 MiB holding a list past 512 KiB: only the first 512 KiB count.
  Bytes huge = psd.bytes;
  huge.resize(2u << 20, 0);
  Psd late;
  late.play_list({.id = 3, .items = {2}});
  // The list is put at 1 MiB, a multiple of eight, so its place alone would not keep it from being
  // found.
  std::copy(late.bytes.begin(), late.bytes.end(), huge.begin() + (1u << 20));
  // 0x80000 is exactly 512 KiB, the largest size INFO.VCD may declare. The zeros after the two
  // lists count as padding.
  ASSERT_EQ(Load(huge, 0x80000), 0u);
  EXPECT_TRUE(vcd->FindListById(2));
  EXPECT_FALSE(vcd->FindListById(3));
}

// Ids and places are found without a search: many lists, each found by its id, the first
// of an id winning (play lists before selection lists), and by the place links name.
TEST_F(VcdPsdFiles, EveryListIsFoundByItsIdAndPlace) {
  Psd psd;
  std::vector<uint16_t> offsets;
  for (uint16_t id = 1; id <= 3000; ++id)
    offsets.push_back(psd.play_list({.id = id, .items = {uint16_t(2 + id % 98)}}));
  // A second list with id 7, far behind the first. Looking up 7 must still give the early one at
  // byte 96 (six lists of 16 bytes before it).
  const uint16_t again = psd.play_list({.id = 7, .items = {2}});
  const uint16_t sel = psd.selection_list({.id = 3001, .selections = {0}});
  ASSERT_EQ(Load(psd.bytes), 0u);
  for (uint16_t id = 1; id <= 3000; ++id) {
    CPsdList* l = vcd->FindListById(id);
    ASSERT_TRUE(l) << id;
    EXPECT_EQ(l->GetOffset(), 8u * offsets[id - 1]) << id;
  }
  EXPECT_NE(vcd->FindListById(7)->GetOffset(), 8u * again);
  EXPECT_EQ(vcd->FindListById(3001)->GetOffset(), 8u * sel);
  EXPECT_FALSE(vcd->FindListById(3002));
  EXPECT_TRUE(vcd->ExistListId(3000));
  EXPECT_FALSE(vcd->ExistListId(3002));
}

TEST_F(VcdPsdFiles, PaddingOnlyHasNoLists) {
  // Zero bytes at every multiple of eight are skipped as padding, so a file of nothing else loads
  // without an error.
  ASSERT_EQ(Load(Bytes(64, 0)), 0u);
  EXPECT_EQ(vcd->GetPlayListCount() + vcd->GetSelectionListCount(), 0u);
}

TEST_F(VcdPsdFiles, DamagedListsAreRefused) {
  Psd sel;
  sel.selection_list({.id = 1, .selections = {1}});
  Psd ext;
  ext.selection_list({.id = 1, .selections = {1, 2}, .extended = true});
  Psd play;
  play.play_list({.id = 1, .items = {2, 3, 4}});
  // The cuts fall in the fixed header, in the last four-byte area and in the last two-byte item,
  // and all give 64043. The last case has its bad type at byte 8, the next place where a list may
  // start, so the loader must look on after padding.
  const struct {
    const char* what;
    Bytes bytes;
    unsigned cause;
  } cases[] = {
      {"selection header cut after 10 bytes", Bytes(sel.bytes.begin(), sel.bytes.begin() + 10),
       64043},
      {"extended list, last area of 3 bytes", Bytes(ext.bytes.begin(), ext.bytes.end() - 1), 64043},
      {"play list items cut", Bytes(play.bytes.begin(), play.bytes.end() - 1), 64043},
      {"unknown type", Bytes{0x11, 0, 0, 0}, 64042},
      {"type after padding", Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x20}, 64042},
  };
  for (const auto& c : cases) EXPECT_EQ(Load(c.bytes), c.cause) << c.what;
  fs::remove(dir / "VCD" / "PSD.VCD");
  // Uses the info reader left by the last Load, so the missing PSD.VCD is the one thing wrong.
  // CauseOf does not fit here, as it calls Read and not Load.
  CPsdVcd missing(root, 0, info.get(), nullptr, player);
  try {
    missing.Load();
    ADD_FAILURE();
  } catch (const CVcdCtrlException& e) {
    EXPECT_EQ(e.GetCause(), 64041u);
  }
}

TEST_F(VcdPsdFiles, FieldsOfTheLists) {
  Psd psd;
  psd.play_list({.id = 9,
                 .items = {2, 1001},
                 .prev = 4,
                 .next = 5,
                 .ret = 6,
                 .playing_time = 30,
                 .wait = 61,
                 .auto_pause = 255,
                 .rejected = true});
  psd.selection_list(
      {.id = 10,
       .base = 3,
       .selections = {1, kNone},
       .def = 0xFFFE,
       .wait = 10,
       .loops = 0,
       .wait_for_end = true,
       .item = 1002,
       .extended = true,
       .areas = {{0, 0, 10, 10}, {10, 0, 20, 10}, {}, {}, {100, 100, 200, 200}, {50, 50, 60, 60}}});
  psd.end_list();
  ASSERT_EQ(Load(psd.bytes), 0u);
  CPsdList* p = vcd->FindListById(9);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->IsRejected());
  EXPECT_EQ(p->GetItemCount(), 2u);
  EXPECT_EQ(p->GetItem(1), 1001);
  // Items count from 0, so 2 is just past the end and gives 0.
  EXPECT_EQ(p->GetItem(2), 0);
  // The first argument is the kind of jump: 1 is previous, 3 return, 4 default and 5 time-out. A
  // play list has no default link, hence kNoLink.
  EXPECT_EQ(p->GetLinkOffset(1, {}), 4);
  EXPECT_EQ(p->GetLinkOffset(5, {}), 5);  // a play list's time-out is its NEXT
  EXPECT_EQ(p->GetLinkOffset(3, {}), 6);
  EXPECT_EQ(p->GetLinkOffset(4, {}), kNoLink);
  // The stored 30 becomes 150 sectors, a factor of five. At 75 sectors a second that is two
  // seconds.
  EXPECT_EQ(p->GetPlayingTimeInSectors(), 150u);
  EXPECT_EQ(p->GetWaitTime(), 70000u);
  EXPECT_EQ(p->GetAutoPauseTime(), 0xFFFFFFFFu);
  CPsdList* s = vcd->FindListById(10);
  ASSERT_TRUE(s);
  // A stored loop count of 0 means without end and is reported as the largest DWORD.
  EXPECT_EQ(s->GetLoopCount(), 0xFFFFFFFFu);
  EXPECT_FALSE(s->IsJumpImmediate());
  EXPECT_TRUE(s->IsMultiDefault());
  EXPECT_EQ(s->GetItem(0), 1002);
  EXPECT_EQ(s->GetWaitTime(), 10000u);
  // Selections are asked for as 100 plus their number. With a base of 3 the two entries are 103
  // and 104, and 105 lies past them.
  EXPECT_EQ(s->GetLinkOffset(103, {}), 1);
  EXPECT_EQ(s->GetLinkOffset(104, {}), kNoLink);
  EXPECT_EQ(s->GetLinkOffset(105, {}), kNoLink);
  EXPECT_EQ(s->GetLinkOffset(4, {}), 0xFFFE);
  // Areas: left and top inside, right and bottom outside; empty areas never hit.
  EXPECT_EQ(s->HitTest({0, 0}), 1u);
  // x = 10 is the right edge of the first area and the left edge of the second, so exactly one of
  // them is hit.
  EXPECT_EQ(s->HitTest({10, 9}), 2u);
  EXPECT_EQ(s->HitTest({20, 5}), 0u);
  EXPECT_EQ(s->HitTest({150, 150}), 103u);
  // The first four areas belong to jumps 1 to 4 and the rest to the selections from 103 on. 104 is
  // reported although its link is kNone: a hit says nothing about whether the jump leads anywhere.
  EXPECT_EQ(s->HitTest({55, 55}), 104u);
  EXPECT_EQ(s->HitTest({200, 200}), 0u);
  // This is a byte offset. The extended list takes 20 bytes, two selections of 2 and six areas of
  // 4, together 48, so 24 + 48 is 72.
  EXPECT_EQ(vcd->GetEndListOffset().value_or(0), 72u);  // 18 bytes, then 48 from 24
}

}  // namespace
