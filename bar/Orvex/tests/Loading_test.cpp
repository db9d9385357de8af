// What the bar loads, over the real file probe, the real players (sound to ALSA's file
// device), the real SQLite catalogue of an installed home and the real clipboard: files
// from the Open File dialog and from another start, shell shortcuts, catalogue packages
// and their history, and the lists other windows hand over or drop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "../../../lookup/NetLookup/tests/dialog_driver.h"
#include "JacketWindow.h"
#include "Loaders.h"
#include "OrvexDlg.h"
#include "PackedTime.h"
#include "catalogue.h"
#include "orvex/OrvexNames.h"
#include "outside/DiscStamp.h"
#include "pictures.h"
#include "platform/clipboard.h"
#include "platform/com/com.h"
#include "platform/common_dialogs.h"
#include "platform/controls/message_box.h"
#include "platform/home.h"
#include "platform/kernel.h"
#include "platform/media/drives.h"
#include "platform/media/sound_settings.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "program.h"
#include "testkit/cdtext.h"
#include "testkit/discs.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"
#include "testkit/http_server.h"
#include "testkit/lnk.h"
#include "testkit/media_files.h"

using namespace orvex;
namespace fs = std::filesystem;
namespace media = testkit::media;
using bartest::Catalogue;

namespace {

// A WAVE file of `seconds` of silence (8 kHz, 8-bit mono).
void Wave(const fs::path& path, double seconds) {
  media::write_file(path, media::wave(1, 1, 8000, 8, static_cast<size_t>(seconds * 8000)));
}

// A picture file of 2 x 2 pixels.
void Bitmap(const fs::path& path) {
  media::Bytes b = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0,  0,
                    2,   0,   0,  0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 16, 0,
                    0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0,  0};
  b.resize(70, 0x80);
  media::write_file(path, b);
}

class Loading : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZENTARO_DISPLAY", "headless", 1);
    CoInitialize(nullptr);
    platform::ui::set_message_box_hook([this](const platform::ui::MessageBoxCall& call) {
      boxes.push_back(call.text);
      return IDOK;
    });
    dir = testkit::make_temp_dir("orvex-load");
    platform::media::sound::Settings s;
    s.backend = platform::media::sound::Backend::Alsa;
    s.alsa.config = "pcm.out { type file slave.pcm { type null } file \"" +
                    (dir / "played.raw").string() + "\" format raw }\n";
    s.alsa.playback = "out";
    s.alsa.capture = "out";
    s.alsa.mixer = "none";
    platform::media::sound::write_settings(s);
    ASSERT_TRUE(platform::path::set_drive('M', dir));
    // An installed home: the catalogue's and the shell's objects are registered there.
    catalogue = std::make_unique<Catalogue>();
    CDatabaseSettings().WriteDword("HistThreshold", 0);
    dlg = std::make_unique<COrvexDlg>();
    ASSERT_TRUE(dlg->Create(nullptr));
    // The bar's own start command (the configured drive, loaded without playing) first.
    bartest::Pump();
    boxes.clear();
  }
  void TearDown() override {
    platform::dialogs::set_file_dialog_answerer(nullptr);
    if (dlg && dlg->m_hWnd) dlg->DestroyWindow();
    dlg.reset();
    platform::ui::set_message_box_hook(nullptr);
    CoUninitialize();
  }

  int State() const { return dlg->m_pNotifier->m_nPlayState; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < dlg->m_queue.GetCount(); ++i)
      names.push_back(dlg->m_queue.GetItem(i)->m_strName);
    return names;
  }
  // The bar's own drive command, posted to itself and not yet handled.
  bool TakePostedDriveCommand(WPARAM* w, LPARAM* l) {
    MSG m;
    if (!PeekMessage(&m, dlg->m_hWnd, kMsgPlayDrive, kMsgPlayDrive, PM_REMOVE)) return false;
    *w = m.wParam;
    *l = m.lParam;
    return true;
  }
  // Puts a block on the clipboard as another window does and tells the bar.
  void HandOver(const CPackageListBlock& block) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(RegisterClipboardFormat(kOrvexClipboardFormat), block.ToGlobalMemory());
    CloseClipboard();
    dlg->SendMessage(RegisterWindowMessageA(kOrvexClipboardMessage), 0, 0);
  }

  Catalogue& Db() { return *catalogue; }

  fs::path dir;
  std::unique_ptr<COrvexDlg> dlg;
  std::unique_ptr<Catalogue> catalogue;
  std::vector<std::string> boxes;
};

// ---- Files ----

// Three files chosen in the Open File dialog, the second of no kind the bar knows: the
// other two make the queue, titled by their count, and the user hears of the one refused
// once. A length of 61.5 s is packed as 1 minute, 1 second and 37 frames.
TEST_F(Loading, TheOpenFileDialogQueuesEveryFileItCanPlay) {
  Wave(dir / "long.wav", 61.5);
  media::write_file(dir / "notes.xyz", media::Bytes(64, 'x'));
  Wave(dir / "short.wav", 1.0);
  platform::dialogs::FileDialogCall asked;
  platform::dialogs::set_file_dialog_answerer([&](const platform::dialogs::FileDialogCall& call) {
    asked = call;
    return std::optional<platform::dialogs::FileDialogAnswer>(
        {"M:\\", {"long.wav", "notes.xyz", "short.wav"}, 0});
  });
  dlg->SendMessage(WM_COMMAND, kCmdOpenFile, 0);
  EXPECT_TRUE(asked.flags & OFN_ALLOWMULTISELECT);
  ASSERT_EQ(asked.filters.size(), 4u);
  EXPECT_EQ(asked.filters[1].second, "*.wav;*.aif;*.aiff;*.aifc;*.au;*.snd");
  EXPECT_EQ(Names(), (std::vector<std::string>{"long.wav", "short.wav"}));
  EXPECT_EQ(dlg->m_queue.GetTitle(), "2 file(s)");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("notes.xyz"), std::string::npos) << boxes[0];
  EXPECT_EQ(dlg->m_queue.GetItem(0)->m_dwLength, Pack(0, 1, 1, 37));
  EXPECT_EQ(dlg->m_queue.GetItem(0)->m_strPath, "M:\\long.wav");
  EXPECT_EQ(dlg->m_queue.m_nSource, 0);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_FALSE(CRecModeLock::IsRecModeLocked()) << "the lock is given back after the dialog";

  // Cancel changes nothing.
  platform::dialogs::set_file_dialog_answerer(
      [](const platform::dialogs::FileDialogCall&) { return std::nullopt; });
  dlg->SendMessage(WM_COMMAND, kCmdOpenFile, 0);
  EXPECT_EQ(dlg->m_queue.GetCount(), 2);
  EXPECT_EQ(State(), kStatePlaying);
}

// A CD track file names the drive and its track; a shortcut (whatever the case of its
// extension) is followed to its target, and a broken one adds nothing.
TEST_F(Loading, TrackFilesAndShortcuts) {
  media::write_file(dir / "Track07.cda", media::cda(7, 3, 20, 0));
  Wave(dir / "target.wav", 2.0);
  testkit::LnkFields good;
  good.target = "M:\\target.wav";
  std::ofstream(dir / "TONE.LNK", std::ios::binary) << testkit::make_lnk(good);
  std::ofstream(dir / "broken.lnk", std::ios::binary) << "not a link";

  ASSERT_EQ(dlg->OpenFileContent("M:\\Track07.cda"), 1);
  const CPlayItem* track = dlg->m_queue.GetItem(0);
  EXPECT_EQ(track->m_strPath, "M:");
  EXPECT_EQ(track->m_nTrack, 7);
  EXPECT_EQ(track->m_nKind, 256);
  EXPECT_EQ(track->m_strDevice, "cdaudio");
  EXPECT_EQ(track->m_strResolution, "0x0,16,44100");

  ASSERT_EQ(dlg->OpenFileContent("M:\\TONE.LNK"), 1);
  EXPECT_EQ(dlg->m_queue.GetItem(1)->m_strPath, "M:\\target.wav");
  EXPECT_EQ(dlg->m_queue.GetItem(1)->m_dwLength, Pack(0, 0, 2, 0));

  EXPECT_EQ(dlg->OpenFileContent("M:\\broken.lnk"), 0);
  EXPECT_EQ(dlg->m_queue.GetCount(), 0) << "a broken shortcut leaves the bar idle";
  EXPECT_EQ(State(), kStateIdle);
}

// WM_USER+102 from another start: load only with mode 15; a CD track file changes
// nothing; MPEG2 is refused when the settings say the PC cannot play it.
TEST_F(Loading, TheFileCommandOfAnotherStart) {
  Wave(dir / "a.wav", 2.0);
  media::write_file(dir / "Track02.cda", media::cda(2, 1, 0, 0));
  media::Bytes mpeg2 = media::mpeg_pack_header(true, 2000);
  const media::Bytes seq = media::mpeg_sequence_header(720, 480, 2, 4, 20000);
  mpeg2.insert(mpeg2.end(), seq.begin(), seq.end());
  media::pad_to(mpeg2, 8192);
  media::write_file(dir / "film.mpg", mpeg2);

  auto forward = [&](const char* path, LPARAM l) {
    const std::string text = path;
    COPYDATASTRUCT data{kCopyDataPlayFile, static_cast<DWORD>(text.size() + 1),
                        const_cast<char*>(text.c_str())};
    dlg->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return dlg->SendMessage(kMsgPlayFile, 0, l);
  };
  EXPECT_EQ(forward("M:\\a.wav", static_cast<LPARAM>(0xF0000000u)), 1);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.wav"});
  EXPECT_EQ(State(), kStateStopped) << "loaded, not played";
  EXPECT_EQ(dlg->m_queue.GetTitle(), "1 file(s)");

  EXPECT_EQ(forward("M:\\Track02.cda", 0), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"a.wav"}) << "a CD track file changes nothing";

  dlg->m_bNoMpeg2 = 1;
  boxes.clear();
  EXPECT_EQ(forward("M:\\film.mpg", 0), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Unsupported file format"), std::string::npos) << boxes[0];

  EXPECT_EQ(forward("M:\\a.wav", 0), 1);
  EXPECT_EQ(State(), kStatePlaying);
}

// ---- Packages ----

TEST_F(Loading, APackageCommandPlaysTheContentAsked) {
  Catalogue& db = Db();
  for (const char* name : {"one.wav", "two.wav", "three.wav"}) Wave(dir / name, 2.0);
  const long id = db.Package("Evening");
  db.Content(id, {"One", "WAVE", 2.0, "M:\\one.wav"});
  db.Content(id, {"Two", "WAVE", 2.0, "M:\\two.wav"});
  db.Content(id, {"Three", "WAVE", 0.4, "M:\\three.wav"});

  ASSERT_EQ(dlg->SendMessage(kMsgPlayPackage, static_cast<WPARAM>(id), 3), 1)
      << (boxes.empty() ? "" : boxes[0]) << " busy " << dlg->m_bBusy << " locked "
      << CRecModeLock::IsRecModeLocked() << " recording " << dlg->m_pNotifier->m_nRecord;
  EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 2);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_EQ(dlg->m_queue.GetPackageId(), id);
  EXPECT_EQ(dlg->m_queue.m_nSource, 2);
  EXPECT_EQ(dlg->m_queue.m_strJacket, dlg->m_strPackageJacket) << "no picture of its own";
  EXPECT_EQ(dlg->m_queue.GetItem(2)->m_dwLength, Pack(0, 0, 1, 0)) << "0.4 s counts as 1 s";
  EXPECT_TRUE(boxes.empty()) << boxes[0];

  // Mode 2 for the package that plays only remembers it; the play goes on.
  EXPECT_EQ(dlg->SendMessage(kMsgPlayPackage, static_cast<WPARAM>(id), 0x20000001), 0);
  EXPECT_TRUE(dlg->m_lastPackage.pending);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 2);
  // The changed package is read again when playback next starts.
  db.Sql("UPDATE contents SET name = 'Two (edited)' WHERE name = 'Two'");
  dlg->Stop();
  dlg->Play(0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"One", "Two (edited)", "Three"}));
  EXPECT_FALSE(dlg->m_lastPackage.pending);
  EXPECT_EQ(State(), kStatePlaying);

  // Without ReferDB the loaded package is not read again: its rows may be gone.
  db.Sql("DELETE FROM [order] WHERE [package ID] = " + std::to_string(id));
  EXPECT_EQ(dlg->SendMessage(kMsgPlayPackage, static_cast<WPARAM>(id), 1), 1);
  EXPECT_EQ(dlg->m_queue.GetCount(), 3);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 0);
  // With ReferDB 1 it is, and finds the package empty now.
  EXPECT_EQ(dlg->SendMessage(kMsgPlayPackage, static_cast<WPARAM>(id), 0x01000001), 0);
  EXPECT_EQ(State(), kStateIdle);
  EXPECT_TRUE(IsWindowEnabled(dlg->m_hWnd)) << "the bar is usable again after a failure";

  // Mode 15 loads without playing; an unknown package is said and leaves the bar idle.
  const long other = db.Package("Morning");
  db.Content(other, {"Only", "WAVE", 2.0, "M:\\one.wav"});
  EXPECT_EQ(dlg->SendMessage(kMsgPlayPackage, static_cast<WPARAM>(other), 0xF0000000), 1);
  EXPECT_EQ(State(), kStateStopped);
  boxes.clear();
  EXPECT_EQ(dlg->SendMessage(kMsgPlayPackage, 9999, 0), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Cannot get package info. from database.");
  EXPECT_EQ(State(), kStateIdle);
}

// What a package's contents become: a CD track whose disc lies in changer 2 is a changer
// item of its track; a format the bar does not know plays as a sound; the jacket is the
// package's own picture, not the copies made from it.
TEST_F(Loading, PackageContentsAndTheirJacket) {
  Catalogue& db = Db();
  Bitmap(dir / "master.bmp");
  Bitmap(dir / "copy.bmp");
  const long id = db.Package("Changer disc", "CD Audio");
  db.Content(id, {"Twelve", "CD Audio", 200.7, "Track12.cda", "KEY12"});
  db.Content(id, {"Odd", "Lute tablature", 3, "M:\\odd.tab", ""});
  db.Medium(2, "CD2", "Changer", 200, 5, "KEY12");
  db.Thumbnail(id, "M:\\copy.bmp", true);
  db.Thumbnail(id, "M:\\master.bmp", false);

  ASSERT_TRUE(dlg->LoadPackage(id));
  EXPECT_EQ(dlg->m_queue.m_nSource, 1);
  EXPECT_EQ(dlg->m_queue.m_strJacket, "M:\\master.bmp");
  const CPlayItem* twelve = dlg->m_queue.GetItem(0);
  EXPECT_EQ(twelve->m_strDevice, "changer");
  EXPECT_EQ(twelve->m_nChanger, 2);
  EXPECT_EQ(twelve->m_nTrack, 12);
  EXPECT_EQ(twelve->m_nDisc, 5);
  EXPECT_EQ(twelve->m_strPath, "CD2");
  EXPECT_EQ(twelve->m_dwLength, Pack(12, 3, 20, 0));
  const CPlayItem* odd = dlg->m_queue.GetItem(1);
  EXPECT_EQ(odd->m_nKind, kKindUnknown);
  EXPECT_EQ(odd->m_strDevice, "sound");
}

// A play of a package's content enters the history once it is stopped.
TEST_F(Loading, APlayEntersTheHistoryWhenItStops) {
  Catalogue& db = Db();
  ASSERT_TRUE(testkit::make_media_file(dir, {"tone.wav", 20.0, false}));
  const long id = db.Package("History");
  db.Content(id, {"Long", "WAVE", 20.0, "M:\\tone.wav"});
  ASSERT_EQ(dlg->SendMessage(kMsgPlayPackage, static_cast<WPARAM>(id), 1), 1);
  DWORD position = 0;
  ASSERT_TRUE(bartest::PumpUntil([&] {
    dlg->m_engine.GetPosition(&position);
    return WholeSeconds(position) >= 1;
  })) << "state "
      << State() << " position " << std::hex << position << " " << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM history"), 0);
  dlg->Stop();
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM history WHERE [package ID] = " + std::to_string(id) +
                      " AND [order] = 1"),
            1);
  EXPECT_EQ(db.Scalar("SELECT [count] FROM playcount WHERE [package ID] = " + std::to_string(id)),
            1);
}

// The CD drive settings command asks for the option sheet on its CD drive pages.
TEST_F(Loading, TheCdDriveSettingsCommandAsksForTheOptionSheet) {
  dlg->SendMessage(WM_COMMAND, kCmdCdromSettings, 0);
  MSG m;
  const UINT asked = RegisterWindowMessageA(kWmPrefsSheetRequested);
  ASSERT_TRUE(PeekMessage(&m, dlg->m_hWnd, asked, asked, PM_REMOVE));
  EXPECT_EQ(m.wParam, 8u);
  EXPECT_EQ(m.lParam, 0);
}

// ---- Discs ----

constexpr const char* kLookupKey = "Software\\Kova Corporation\\Zentaro\\ISearch";

void SetValue(HKEY root, const char* name, DWORD value) {
  HKEY k = nullptr;
  RegCreateKeyExA(root, kLookupKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(k);
}
void SetText(HKEY root, const char* name, const std::string& value) {
  HKEY k = nullptr;
  RegCreateKeyExA(root, kLookupKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}

class Discs : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    ASSERT_TRUE(platform::media::add_optical_drive('D'));
    // A disc is registered on its way in only in the tests that ask for it.
    dlg->m_bAutoRegMusicCD = 0;
  }
  void TearDown() override {
    platform::media::eject_disc('D');
    Loading::TearDown();
  }
  // A disc of five tracks of three seconds each in drive D:; its medium key.
  std::string InsertAudioCd() {
    cd = testkit::cd_image(dir / "cd", {3.0, 3.0, 3.0, 3.0, 3.0});
    EXPECT_TRUE(platform::media::insert_disc('D', cd));
    CDiscStamp stamp;
    stamp.SetDrive("D:");
    CString key;
    stamp.GetMediaKeyStr(key);
    return key;
  }
  fs::path cd;
};

// The drive command names drive D (4) and track 3: the disc is recognised and its third
// track sounds; D: becomes the CD drive. An order past the end loads the last track, mode
// 15 only loads.
TEST_F(Discs, TheDriveCommandPlaysTheTrackAsked) {
  InsertAudioCd();
  ASSERT_EQ(dlg->SendMessage(kMsgPlayDrive, 4, 3), 1) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(dlg->m_queue.GetCount(), 5);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 2);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_EQ(dlg->m_strCdromDrive, "D:");
  CString configured;
  CRegistryKey(kZentaroMaker, kZentaroFamily, kSection).ReadString(kValueCdromDrive, configured);
  EXPECT_EQ(configured, "D:");
  const CPlayItem* third = dlg->m_queue.GetItem(2);
  EXPECT_EQ(third->m_strPath, "D:");
  EXPECT_EQ(third->m_nTrack, 3);
  EXPECT_EQ(third->m_nSpan, -1);
  EXPECT_EQ(third->m_strDevice, "cdaudio");
  EXPECT_EQ(third->m_strResolution, "0x0,16,44100");
  EXPECT_EQ(third->m_strName, dlg->m_discSense.Sense().TrackTitle(2)) << "lookups are off";
  // The sound is the third track's: its tone of 330 Hz (track n holds 110·n Hz).
  const fs::path played = dir / "played.raw";
  constexpr size_t kQuarter = 44100 / 4 * 4;  // a quarter of a second, 16-bit stereo
  ASSERT_TRUE(bartest::PumpUntil([&] {
    std::error_code ec;
    const auto size = fs::file_size(played, ec);
    return !ec && size >= 2 * kQuarter;
  })) << "nothing played";
  std::vector<int16_t> heard(kQuarter / 2);
  std::ifstream in(played, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(kQuarter / 2));
  in.read(reinterpret_cast<char*>(heard.data()), static_cast<std::streamsize>(kQuarter));
  int crossings = 0;
  bool above = heard[0] > 0;
  for (size_t i = 0; i < heard.size(); i += 2)  // the left channel
    if ((heard[i] > 500 && !above) || (heard[i] < -500 && above)) {
      above = !above;
      ++crossings;
    }
  const double hertz = crossings / 2.0 / 0.25;
  EXPECT_NEAR(hertz, 330, 40) << "the tone heard is not track 3's";

  ASSERT_EQ(dlg->SendMessage(kMsgPlayDrive, 4, static_cast<LPARAM>(0xF0000009u)), 1);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 4);
  EXPECT_EQ(State(), kStateStopped);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// A drive without a disc shows "NO TITLE"; a Video CD and a DVD load nothing; the codes
// that name no drive load nothing.
TEST_F(Discs, WhatTheDriveCommandDoesNotPlay) {
  EXPECT_EQ(dlg->SendMessage(kMsgPlayDrive, 4, 1), 0);
  EXPECT_EQ(dlg->m_titleDisplay.GetTitle(), "NO TITLE");
  EXPECT_EQ(State(), kStateIdle);

  ASSERT_TRUE(platform::media::insert_disc('D', testkit::video_cd(dir / "vcd", {1.0})));
  EXPECT_EQ(dlg->SendMessage(kMsgPlayDrive, 4, 1), 0);
  EXPECT_EQ(dlg->m_queue.GetCount(), 0);
  platform::media::eject_disc('D');
  ASSERT_TRUE(platform::media::insert_disc('D', testkit::dvd_video(dir / "dvd")));
  EXPECT_EQ(dlg->SendMessage(kMsgPlayDrive, 4, 1), 0);
  EXPECT_EQ(dlg->m_queue.GetCount(), 0);
  platform::media::eject_disc('D');

  InsertAudioCd();
  for (WPARAM code : {100, 104, 200}) EXPECT_EQ(dlg->SendMessage(kMsgPlayDrive, code, 1), 0);
  EXPECT_EQ(dlg->m_queue.GetCount(), 0);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// With the local CD database on, its album names the tracks and stays with the queue;
// CDDB, on too and asked after it, is not asked then.
TEST_F(Discs, TheLocalDatabaseNamesTheTracks) {
  const std::string key = InsertAudioCd();
  ASSERT_FALSE(key.empty());
  fs::create_directories(dir / "db");
  std::ofstream(dir / "db" / "transdone.osd")
      << "02,x," << key << ",\"Blue Hour\",y,\"Kana Mizuno\",z,\"Dawn\",z,\"Noon\",z,\"Dusk\"\r\n";
  SetText(HKEY_LOCAL_MACHINE, "CDDBLocalPath", "M:\\db");
  SetText(HKEY_LOCAL_MACHINE, "DirectOn", "");
  SetValue(HKEY_LOCAL_MACHINE, "enableLocalDB", 1);
  SetValue(HKEY_CURRENT_USER, "DirectSearchVESMIRA", 1);
  testkit::HttpServer cddb(testkit::cddb_handler());
  setenv("http_proxy", ("http://" + cddb.host() + ":" + std::to_string(cddb.port())).c_str(), 1);
  SetValue(HKEY_LOCAL_MACHINE, "enableCDDB", 1);
  SetValue(HKEY_CURRENT_USER, "DirectSearchCDDB", 1);
  ASSERT_EQ(dlg->SendMessage(kMsgPlayDrive, 4, static_cast<LPARAM>(0xF0000001u)), 1);
  EXPECT_EQ(cddb.request_count(), 0) << "CDDB is asked only after the local database";
  EXPECT_EQ(dlg->m_queue.GetTitle(), "Blue Hour");
  ASSERT_EQ(dlg->m_queue.GetCount(), 5);
  EXPECT_EQ(dlg->m_queue.GetItem(0)->m_strName, "Dawn");
  EXPECT_EQ(dlg->m_queue.GetItem(1)->m_strName, "Noon");
  EXPECT_TRUE(dlg->m_queue.m_bAlbumValid);
  EXPECT_EQ(dlg->m_queue.m_album.m_albumArtist, "Kana Mizuno");
}

// A disc with CD-Text is titled by its own texts: the lookups, though switched on and
// holding an album for the disc, are not asked (the CDDB server hears nothing).
TEST_F(Discs, ACdTextDiscIsTitledByItsOwnTexts) {
  testkit::cdtext::Block text;
  text.titles = {"Own Album", "Own One", "Own Two"};
  text.performers = {"Band", "\t", "\t"};
  ASSERT_TRUE(platform::media::insert_disc(
      'D', testkit::DiscFixture(dir / "text", platform::media::DiscKind::Audio)
               .audio_tracks({3.0, 3.0})
               .cdtext(testkit::cdtext::packs({text}))
               .write()));
  CDiscStamp stamp;
  stamp.SetDrive("D:");
  CString key;
  stamp.GetMediaKeyStr(key);
  fs::create_directories(dir / "db");
  std::ofstream(dir / "db" / "transdone.osd")
      << "02,x," << key << ",\"Looked Up\",y,\"Other\",z,\"Found One\",z,\"Found Two\"\r\n";
  SetText(HKEY_LOCAL_MACHINE, "CDDBLocalPath", "M:\\db");
  SetText(HKEY_LOCAL_MACHINE, "DirectOn", "");
  SetValue(HKEY_LOCAL_MACHINE, "enableLocalDB", 1);
  SetValue(HKEY_CURRENT_USER, "DirectSearchVESMIRA", 1);
  testkit::HttpServer cddb(testkit::cddb_handler());
  setenv("http_proxy", ("http://" + cddb.host() + ":" + std::to_string(cddb.port())).c_str(), 1);
  SetValue(HKEY_LOCAL_MACHINE, "enableCDDB", 1);
  SetValue(HKEY_CURRENT_USER, "DirectSearchCDDB", 1);
  ASSERT_EQ(dlg->SendMessage(kMsgPlayDrive, 4, static_cast<LPARAM>(0xF0000001u)), 1);
  EXPECT_EQ(cddb.request_count(), 0) << "the CDDB server was asked";
  EXPECT_EQ(dlg->m_discSense.Sense().WhatIs2(), 34);
  EXPECT_EQ(dlg->m_queue.GetTitle(), "Own Album");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Own One", "Own Two"}));
  EXPECT_FALSE(dlg->m_queue.m_bAlbumValid);
}

// A disc the catalogue knows is loaded as its package, pointed at the drive, and its place
// is recorded in the peripheral catalogue.
TEST_F(Discs, ADiscTheCatalogueKnowsPlaysAsItsPackage) {
  const std::string key = InsertAudioCd();
  Catalogue& db = Db();
  const long id = db.Package("Registered disc", "CD Audio");
  const long packages = db.Scalar("SELECT count(*) FROM package");
  for (int t = 1; t <= 5; ++t)
    db.Content(id, {"Song " + std::to_string(t), "CD Audio", 1.0,
                    "Track0" + std::to_string(t) + ".cda", key});
  ASSERT_EQ(dlg->SendMessage(kMsgPlayDrive, 4, 2), 1) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(dlg->m_queue.GetTitle(), "Registered disc");
  EXPECT_EQ(dlg->m_queue.GetPackageId(), id);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 1);
  EXPECT_EQ(dlg->m_queue.GetItem(1)->m_strName, "Song 2");
  EXPECT_EQ(dlg->m_queue.GetItem(1)->m_strPath, "D:");
  EXPECT_EQ(dlg->m_queue.GetItem(1)->m_nTrack, 2);
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_EQ(db.Scalar("SELECT count(*) FROM package"), packages) << "nothing registered twice";
  IAVDBStockRoot* stock = nullptr;
  CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBStockRoot::kIID,
                   reinterpret_cast<void**>(&stock));
  ASSERT_TRUE(stock);
  stock->Open(nullptr, FALSE, TRUE);
  IAVDBStockShortcut* shortcut = nullptr;
  stock->CreateStockShortcut(&shortcut);
  char* recorded = nullptr;
  shortcut->GetMediumKey(1, "D:", 1, &recorded);
  EXPECT_EQ(std::string(recorded ? recorded : ""), key);
  if (recorded) CoTaskMemFree(recorded);
  shortcut->Release();
  stock->Close();
  stock->Release();
}

// ---- Lists from other windows ----

CPackageListBlock Block(int form, int kind, int id) {
  CPackageListBlock block;
  block.form = form;
  block.kind = kind;
  block.id = id;
  return block;
}

TEST_F(Loading, ListsOfFilesAndOfCatalogueContents) {
  Wave(dir / "a.wav", 2.0);
  Wave(dir / "b.wav", 2.0);
  CPackageListBlock files = Block(1, kPackageListContents, 0);
  files.count = 2;
  files.entries[0].location = "M:\\a.wav";
  files.entries[1].location = "M:\\b.wav";
  files.entries[1].packageId = 7;  // later entries do not change how the list is read
  HandOver(files);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.wav", "b.wav"}));
  EXPECT_EQ(dlg->m_queue.GetTitle(), "2 content(s)");
  EXPECT_EQ(State(), kStatePlaying);

  Catalogue& db = Db();
  const long id = db.Package("Picks");
  db.Content(id, {"First", "WAVE", 2.0, "Music\\a.wav", "HD-KEY"});
  db.Content(id, {"Second", "WAVE", 2.0, "Music\\b.wav", "HD-KEY"});
  db.Medium(1, "M:", "drive", 1, 1, "HD-KEY");
  fs::create_directories(dir / "Music");
  Wave(dir / "Music" / "a.wav", 2.0);
  Wave(dir / "Music" / "b.wav", 2.0);
  CPackageListBlock contents = Block(1, kPackageListContents, 0);
  contents.count = 2;
  contents.entries[0].packageId = id;
  contents.entries[0].order = 2;
  contents.entries[1].packageId = id;
  contents.entries[1].order = 1;
  HandOver(contents);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Second", "First"}));
  EXPECT_EQ(dlg->m_queue.GetItem(0)->m_strPath, "M:\\Music\\b.wav");
  EXPECT_EQ(dlg->m_queue.GetTitle(), "Picks");
  EXPECT_EQ(State(), kStatePlaying);
  EXPECT_TRUE(boxes.empty()) << boxes[0];

  // A package, and a package from a given order (the earlier items count as played).
  HandOver(Block(1, kPackageListPackage, id));
  EXPECT_EQ(Names(), (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(State(), kStatePlaying);
  CPackageListBlock from = Block(2, kPackageListContents, id);
  from.count = 1;
  from.entries[0].order = 2;
  HandOver(from);
  EXPECT_EQ(dlg->m_queue.GetCurrent(), 1);
  EXPECT_EQ(dlg->m_timeDisplay.GetPackagePlayed(), 2);
  EXPECT_EQ(State(), kStatePlaying);
}

// Changer discs and drives become the bar's own drive command; ids that name no changer
// or drive are dropped. The bar's own hand-over to the MD player (form 3) loads nothing,
// and an empty clipboard is said.
TEST_F(Loading, ListsThatNameADiscOrNothing) {
  struct Case {
    int form, kind, id;
    bool posted;
    WPARAM w;
    LPARAM l;
  };
  const Case cases[] = {
      {1, kPackageListChanger, 2007, true, 102, 7 * 65536 + 1},
      {1, kPackageListDrive, 4, true, 4, 0},
      {1, kPackageListChanger, 4001, false, 0, 0},
      {1, kPackageListChanger, 1000, false, 0, 0},
      {1, kPackageListDrive, 27, false, 0, 0},
      {1, kPackageListDrive, 0, false, 0, 0},
  };
  WPARAM w = 0;
  LPARAM l = 0;
  while (TakePostedDriveCommand(&w, &l)) {
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " id " + std::to_string(c.id));
    HandOver(Block(c.form, c.kind, c.id));
    w = 0;
    l = 0;
    EXPECT_EQ(TakePostedDriveCommand(&w, &l), c.posted);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(l, c.l);
  }
  EXPECT_TRUE(boxes.empty());

  Wave(dir / "a.wav", 2.0);
  CPackageListBlock mine = Block(3, kPackageListContents, 0);
  mine.count = 1;
  mine.entries[0].location = "M:\\a.wav";
  HandOver(mine);
  EXPECT_EQ(dlg->m_queue.GetCount(), 0);
  EXPECT_TRUE(boxes.empty());

  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  dlg->SendMessage(RegisterWindowMessageA(kOrvexClipboardMessage), 0, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Please specify package or content to play.");
  EXPECT_EQ(State(), kStateIdle);
}

// A drop offering files and a list: both are taken in the order offered, files joined by
// ";"; a drop while the DVD player runs is refused with a word.
TEST_F(Loading, DropsOfFilesAndLists) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) Wave(dir / name, 2.0);
  const UINT dropped = RegisterWindowMessageA(kWmOrvexDropped);
  auto data = std::make_shared<platform::ui::DragData>();
  {
    HDROP drop = platform::ui::make_file_drop({"M:\\a.wav", "M:\\b.wav", "M:\\c.wav"}, {5, 5});
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(drop));
    data->blocks.push_back({CF_HDROP, std::vector<uint8_t>(bytes, bytes + GlobalSize(drop))});
    GlobalUnlock(drop);
    GlobalFree(drop);
  }
  CPackageListBlock drive = Block(1, kPackageListDrive, 4);
  const auto block = drive.ToBytes();
  data->blocks.push_back({RegisterClipboardFormat(kOrvexClipboardFormat),
                          std::vector<uint8_t>(block.begin(), block.end())});
  COleDataObject object;
  object.Attach(data);
  WPARAM w = 0;
  LPARAM l = 0;
  while (TakePostedDriveCommand(&w, &l)) {
  }
  EXPECT_EQ(dlg->m_dropTarget.OnDragOver(dlg.get(), &object, 0, CPoint(5, 5)), DROPEFFECT_COPY);
  EXPECT_TRUE(dlg->m_dropTarget.OnDrop(dlg.get(), &object, DROPEFFECT_COPY, CPoint(5, 5)));
  EXPECT_EQ(dlg->m_strDroppedFiles, "M:\\a.wav;M:\\b.wav;M:\\c.wav");
  EXPECT_EQ(dlg->m_receivedList.kind, kPackageListDrive);
  EXPECT_TRUE(TakePostedDriveCommand(&w, &l)) << "the list, offered second, was taken too";
  EXPECT_EQ(w, 4u);
  auto other = std::make_shared<platform::ui::DragData>();
  other->blocks.push_back({CF_TEXT, {'x', 0}});
  COleDataObject text;
  text.Attach(other);
  EXPECT_EQ(dlg->m_dropTarget.OnDragOver(dlg.get(), &text, 0, CPoint(5, 5)), DROPEFFECT_NONE);

  // Files alone are played as they were dropped.
  auto files = std::make_shared<platform::ui::DragData>();
  files->blocks.push_back(data->blocks[0]);
  COleDataObject filesOnly;
  filesOnly.Attach(files);
  EXPECT_TRUE(dlg->m_dropTarget.OnDrop(dlg.get(), &filesOnly, DROPEFFECT_COPY, CPoint(5, 5)));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
  EXPECT_EQ(dlg->m_queue.GetTitle(), "3 file(s)");
  EXPECT_EQ(State(), kStatePlaying);

  dlg->m_pNotifier->m_nDvd = 2;
  dlg->SendMessage(dropped, 5, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Cannot play when DVD Player running. Close DVD Player.");
  dlg->m_pNotifier->m_nDvd = 0;
}

// ---- The tables the loaders read ----

TEST(Loaders, NamesAndLengths) {
  EXPECT_EQ(TrackOfLocation("Track05.cda"), 5);
  EXPECT_EQ(TrackOfLocation("Track5.cda"), 5);
  EXPECT_EQ(TrackOfLocation("Track12"), 12);
  EXPECT_EQ(TrackOfLocation(""), 0);
  EXPECT_EQ(TrackOfCdaPath("D:\\Track07.cda"), 7);
  EXPECT_EQ(TrackOfCdaPath("D:\\a.cda"), 0) << "a short name is not read past its end";
  EXPECT_EQ(PackFileLength(61.5, 0), Pack(0, 1, 1, 37));
  EXPECT_EQ(PackFileLength(0, 3), 0u);
  EXPECT_EQ(PackContentLength(0.4, 0), Pack(0, 0, 1, 0));
  EXPECT_EQ(PackContentLength(200.7, 12), Pack(12, 3, 20, 0));
  EXPECT_EQ(MediumDriveOfPath("D:\\music\\a.wav"), "D:");
  EXPECT_EQ(MediumDriveOfPath("\\\\server\\a.wav"), "\\\\server\\a.wav");
  EXPECT_EQ(MediumDriveOfPath("a.wav"), "");
  EXPECT_EQ(KindOfFormat("VIDEO CD", false), -1);
  EXPECT_EQ(KindOfFormat("VIDEO CD", true), kKindVideoCd);
  EXPECT_EQ(KindOfTypeName("VIDEO CD"), kKindVideoCdTrack);
  EXPECT_EQ(KindOfTypeName("Lute"), kKindUnknown);
  EXPECT_EQ(FormatOfKind(kKindVideoCdTrack), "VIDEO CD");
  EXPECT_EQ(FormatOfKind(0x2004), "(Unknown)");
  EXPECT_EQ(FormatOfKind(kKindUnknown), "(Unknown)");
  struct Place {
    const char* path;
    const char* device;
    int track;
    bool changer;
    const char *unit, *drive, *file;
  };
  const Place places[] = {
      {"D:\\music\\a.wav", "sound", 0, false, "", "D:", "music\\a.wav"},
      {"\\\\server\\a.wav", "sound", 0, false, "", "", "\\\\server\\a.wav"},
      {"CD2", "changer", 12, true, "CD2", "", "Track12.cda"},
      {"D:", "cdaudio", 7, false, "", "D:", "Track07.cda"},
      {"a.wav", "sound", 0, false, "", "", ""},
  };
  for (const Place& p : places) {
    const MediumPlace got = MediumPlaceOfItem(p.path, p.device, p.track);
    EXPECT_EQ(got.changer, p.changer) << p.path;
    EXPECT_EQ(got.device, p.unit) << p.path;
    EXPECT_EQ(got.drive, p.drive) << p.path;
    EXPECT_EQ(got.file, p.file) << p.path;
  }
}

}  // namespace

// ---- Registration ----

namespace {

// What the playlist window's library was asked, a "<package> <order>" each.
std::vector<std::string> LibraryCalls() {
  std::vector<std::string> calls;
  std::ifstream in(platform::home_dir() / "library.log");
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

// The Playlist Title dialog as the user finds it, before answering.
struct TitleSeen {
  std::string prompt, title;
  bool openList = false, okEnabled = false;
};

void AnswerTitle(DialogDriver& driver, TitleSeen* seen, std::function<void(HWND)> act) {
  driver.then("Playlist Title", [seen, act](HWND d) {
    char text[512] = {};
    GetDlgItemText(d, kTitlePrompt, text, sizeof text);
    seen->prompt = text;
    GetDlgItemText(d, kTitleEdit, text, sizeof text);
    seen->title = text;
    seen->openList = IsDlgButtonChecked(d, kOpenListCheck) == BST_CHECKED;
    seen->okEnabled = IsWindowEnabled(GetDlgItem(d, IDOK));
    act(d);
  });
}

void Press(HWND d, int id) { PostMessage(GetDlgItem(d, id), BM_CLICK, 0, 0); }

std::string Recorded(short type, const char* unit, long number) {
  IAVDBStockRoot* stock = nullptr;
  CoCreateInstance(CLSID_AVDBStockRoot, nullptr, CLSCTX_INPROC_SERVER, IAVDBStockRoot::kIID,
                   reinterpret_cast<void**>(&stock));
  if (!stock) return "(no peripheral catalogue)";
  stock->Open(nullptr, FALSE, TRUE);
  IAVDBStockShortcut* shortcut = nullptr;
  stock->CreateStockShortcut(&shortcut);
  char* key = nullptr;
  shortcut->GetMediumKey(type, unit, number, &key);
  std::string text = key ? key : "";
  if (key) CoTaskMemFree(key);
  shortcut->Release();
  stock->Close();
  stock->Release();
  return text;
}

}  // namespace

// Files in the queue, one of a kind the catalogue has no name for, registered under the
// title typed: a "My Select" package of both, each file's medium recorded, the bar showing
// the package and the playlist window opened on it.
TEST_F(Loading, FilesBecomeAPackageUnderTheTitleTyped) {
  Wave(dir / "a.wav", 2.0);
  ASSERT_EQ(dlg->OpenFileContent("M:\\a.wav"), 1);
  const DWORD three = Pack(0, 0, 3, 15);
  dlg->m_queue.Add(new CPlayItem("Odd", 0x2004, "M:\\odd.bin", 0, 0, three, three, "", ""));
  dlg->m_queue.SetCurrent(0);
  dlg->m_strShelfViewPath = "liborvex_library_stub.so";
  DialogDriver driver;
  TitleSeen seen;
  AnswerTitle(driver, &seen, [](HWND d) {
    SetDlgItemText(d, kTitleEdit, "Evening Set");
    Press(d, IDOK);
  });
  HWND button = dlg->GetDlgItem(kRegister)->m_hWnd;
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kRegister, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  ASSERT_TRUE(driver.finished()) << "no Playlist Title dialog";
  EXPECT_EQ(seen.prompt, "These files are not registered as a playlist.");
  EXPECT_FALSE(seen.title.empty()) << "a default name is proposed";
  EXPECT_TRUE(seen.openList);
  EXPECT_TRUE(seen.okEnabled);
  const long id = dlg->m_queue.GetPackageId();
  ASSERT_GT(id, 0);
  const std::string package = std::to_string(id);
  EXPECT_EQ(Db().Rows("SELECT p.name, k.kind FROM package p JOIN pkgkind k ON "
                      "k.[package kind ID] = p.[package kind ID] WHERE p.[package ID] = " +
                      package),
            std::vector<std::string>{"Evening Set|My Select"});
  EXPECT_EQ(Db().Rows("SELECT c.name, f.format, c.location, c.[length (sec)] FROM [order] o "
                      "JOIN contents c ON c.[contents ID] = o.[contents ID] JOIN format f ON "
                      "f.[format ID] = c.[format ID] WHERE o.[package ID] = " +
                      package + " ORDER BY o.[order]"),
            (std::vector<std::string>{"a.wav|WAVE|a.wav|2.0", "Odd|(Unknown)|odd.bin|3.2"}));
  EXPECT_EQ(dlg->m_queue.GetTitle(), "Evening Set");
  EXPECT_EQ(dlg->m_titleDisplay.GetTitle(), "Evening Set");
  EXPECT_FALSE(dlg->GetDlgItem(kRegister)->IsWindowEnabled());
  EXPECT_EQ(LibraryCalls(), std::vector<std::string>{package + " 1"});
  const std::string key = dlg->m_queue.GetItem(0)->m_strMediumKey;
  ASSERT_FALSE(key.empty());
  EXPECT_EQ(Recorded(1, "M:", 1), key) << "the files' medium is recorded where it lies";
  EXPECT_FALSE(CRecModeLock::IsRecModeLocked());
  EXPECT_FALSE(dlg->m_bBusy);
}

// The prompt says how many files; Cancel leaves no package (and opens the playlist window
// only when the user asked for the registration and left its box ticked); a name in use
// keeps the package's own name and says so.
TEST_F(Loading, ARegistrationCancelledOrNamedAsAnotherPackage) {
  for (const char* name : {"a.wav", "b.wav"}) Wave(dir / name, 1.0);
  Db().Package("Taken");
  dlg->m_strShelfViewPath = "liborvex_library_stub.so";
  struct Case {
    const char* what;
    int files;
    int interactive;
    std::function<void(HWND)> act;
    const char* prompt;
    bool registered;
    std::vector<std::string> library;
    bool boxKept;
  };
  auto untickAndCancel = [](HWND d) {
    CheckDlgButton(d, kOpenListCheck, BST_UNCHECKED);
    Press(d, IDCANCEL);
  };
  auto cancel = [](HWND d) { Press(d, IDCANCEL); };
  auto taken = [](HWND d) {
    CheckDlgButton(d, kOpenListCheck, BST_UNCHECKED);
    SetDlgItemText(d, kTitleEdit, "Taken");
    Press(d, IDOK);
  };
  const Case cases[] = {
      {"one file, cancelled unticked",
       1,
       1,
       untickAndCancel,
       "This file is not registered as a playlist.",
       false,
       {},
       false},
      {"one file, cancelled ticked",
       1,
       1,
       cancel,
       "This file is not registered as a playlist.",
       false,
       {"0 0"},
       true},
      {"cancelled by the bar's own registration",
       1,
       0,
       cancel,
       "This file is not registered as a playlist.",
       false,
       {},
       true},
      {"two files, a name in use",
       2,
       1,
       taken,
       "These files are not registered as a playlist.",
       true,
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(platform::home_dir() / "library.log");
    dlg->m_bOpenListAfterRegister = TRUE;
    dlg->ResetToIdle();
    dlg->m_queue.Clear();
    for (int i = 0; i < c.files; ++i) dlg->OpenFileContent(i ? "M:\\b.wav" : "M:\\a.wav");
    dlg->m_queue.SetCurrent(0);
    const long before = Db().Scalar("SELECT count(*) FROM package");
    boxes.clear();
    DialogDriver driver;
    TitleSeen seen;
    AnswerTitle(driver, &seen, c.act);
    dlg->RegisterDiscPackage(c.interactive);
    ASSERT_TRUE(driver.finished());
    EXPECT_EQ(seen.prompt, c.prompt);
    EXPECT_EQ(LibraryCalls(), c.library);
    EXPECT_EQ(Db().Scalar("SELECT count(*) FROM package"), before + (c.registered ? 1 : 0));
    EXPECT_EQ(dlg->m_bOpenListAfterRegister, c.boxKept) << "the box as the user left it";
    EXPECT_FALSE(dlg->m_bBusy);
    if (!c.registered) {
      EXPECT_EQ(dlg->m_queue.GetPackageId(), 0);
      EXPECT_TRUE(dlg->GetDlgItem(kRegister)->IsWindowEnabled());
      EXPECT_TRUE(boxes.empty()) << boxes[0];
      continue;
    }
    const std::string kept = Db().Rows("SELECT name FROM package WHERE [package ID] = " +
                                       std::to_string(dlg->m_queue.GetPackageId()))[0];
    EXPECT_EQ(kept, seen.title) << "the package keeps the name it was made with";
    EXPECT_EQ(dlg->m_titleDisplay.GetTitle(), kept);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "That name is already in use. " + kept + " is used instead.");
  }
}

// The dialog itself: OK only with a title, at most 64 characters typed, and a disc put in
// while it asks abandons the registration as Cancel.
TEST_F(Discs, ThePlaylistTitleDialogAsTyped) {
  Wave(dir / "a.wav", 1.0);
  ASSERT_EQ(dlg->OpenFileContent("M:\\a.wav"), 1);
  dlg->m_queue.SetCurrent(0);
  const long before = Db().Scalar("SELECT count(*) FROM package");
  bool emptyDisables = false, oneEnables = false;
  int typed = 0;
  DialogDriver driver;
  TitleSeen seen;
  AnswerTitle(driver, &seen, [&](HWND d) {
    HWND edit = GetDlgItem(d, kTitleEdit);
    SetWindowText(edit, "");
    emptyDisables = !IsWindowEnabled(GetDlgItem(d, IDOK));
    SendMessage(edit, WM_CHAR, 'x', 0);
    oneEnables = IsWindowEnabled(GetDlgItem(d, IDOK));
    for (int i = 0; i < 80; ++i) SendMessage(edit, WM_CHAR, 'y', 0);
    typed = GetWindowTextLength(edit);
    InsertAudioCd();
  });
  dlg->RegisterDiscPackage(1);
  ASSERT_TRUE(driver.finished());
  EXPECT_TRUE(emptyDisables);
  EXPECT_TRUE(oneEnables);
  EXPECT_EQ(typed, 64);
  EXPECT_EQ(Db().Scalar("SELECT count(*) FROM package"), before) << "the disc cancelled it";
  EXPECT_EQ(dlg->m_queue.GetPackageId(), 0);
}

// Register on a CD the catalogue knows already (here registered after the bar read the
// disc) asks nothing: the bar loads that package without playing and the playlist window
// shows it.
TEST_F(Discs, RegisteringAKnownCdLoadsItsPackage) {
  const std::string key = InsertAudioCd();
  ASSERT_EQ(dlg->SendMessage(kMsgPlayDrive, 4, static_cast<LPARAM>(0xF0000001u)), 1);
  ASSERT_EQ(dlg->m_queue.GetPackageId(), 0);
  const long id = Db().Package("Known disc", "CD Audio");
  for (int t = 1; t <= 5; ++t)
    Db().Content(id, {"Song", "CD Audio", 3.0, "Track0" + std::to_string(t) + ".cda", key});
  const long packages = Db().Scalar("SELECT count(*) FROM package");
  dlg->m_strShelfViewPath = "liborvex_library_stub.so";
  DialogDriver driver;
  TitleSeen seen;
  AnswerTitle(driver, &seen, [](HWND d) { Press(d, IDCANCEL); });
  dlg->SendMessage(WM_COMMAND, kCmdRegister, 0);
  EXPECT_FALSE(driver.finished()) << "a dialog asked: " << seen.prompt;
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, dlg->m_hWnd, kMsgPlayPackage, kMsgPlayPackage, PM_REMOVE));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(id));
  EXPECT_EQ(static_cast<DWORD>(m.lParam), 0xF1000000u);
  EXPECT_EQ(LibraryCalls(), std::vector<std::string>{std::to_string(id) + " 0"});
  EXPECT_EQ(Db().Scalar("SELECT count(*) FROM package"), packages);
  EXPECT_FALSE(dlg->m_bBusy);
}

// An audio CD put in while "AutoRegMusicCD" is on is registered as it plays, once: here
// with the album the local CD database knows, whose titles the package keeps. The disc's
// place in D: is recorded; the next drive command finds the package and asks nothing.
TEST_F(Discs, AnAudioCdPutInIsRegisteredOnceUnderItsAlbum) {
  const std::string key = InsertAudioCd();
  fs::create_directories(dir / "db");
  std::ofstream(dir / "db" / "transdone.osd")
      << "02,x," << key << ",\"Blue Hour\",y,\"Kana Mizuno\",z,\"Dawn\",z,\"Noon\"\r\n";
  SetText(HKEY_LOCAL_MACHINE, "CDDBLocalPath", "M:\\db");
  SetText(HKEY_LOCAL_MACHINE, "DirectOn", "");
  SetValue(HKEY_LOCAL_MACHINE, "enableLocalDB", 1);
  SetValue(HKEY_CURRENT_USER, "DirectSearchVESMIRA", 1);
  dlg->m_bAutoRegMusicCD = 1;
  dlg->m_bDiscInserted = TRUE;
  DialogDriver driver;
  TitleSeen seen;
  AnswerTitle(driver, &seen, [](HWND d) {
    CheckDlgButton(d, kOpenListCheck, BST_UNCHECKED);
    Press(d, IDOK);
  });
  TitleSeen again;
  AnswerTitle(driver, &again, [](HWND d) { Press(d, IDCANCEL); });
  ASSERT_EQ(dlg->SendMessage(kMsgPlayDrive, 4, 1), 1) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_EQ(driver.steps_done(), 1u);
  EXPECT_EQ(seen.prompt, "This disc is not registered as a playlist.");
  EXPECT_EQ(seen.title, "Blue Hour");
  EXPECT_EQ(State(), kStatePlaying);
  const long id = dlg->m_queue.GetPackageId();
  ASSERT_GT(id, 0);
  const std::string package = std::to_string(id);
  EXPECT_EQ(Db().Rows("SELECT p.name, k.kind FROM package p JOIN pkgkind k ON "
                      "k.[package kind ID] = p.[package kind ID] WHERE p.[package ID] = " +
                      package),
            std::vector<std::string>{"Blue Hour|CD Audio"});
  const auto titles = Db().Rows(
      "SELECT c.name FROM [order] o JOIN contents c ON c.[contents ID] = o.[contents ID] "
      "WHERE o.[package ID] = " +
      package + " ORDER BY o.[order]");
  ASSERT_EQ(titles.size(), 5u);
  EXPECT_EQ(titles[0], "Dawn");
  EXPECT_EQ(titles[1], "Noon");
  EXPECT_EQ(Recorded(1, "D:", 1), key);

  const long packages = Db().Scalar("SELECT count(*) FROM package");
  dlg->Stop();
  ASSERT_EQ(dlg->SendMessage(kMsgPlayDrive, 4, static_cast<LPARAM>(0xF0000001u)), 1);
  EXPECT_EQ(driver.steps_done(), 1u) << "asked again: " << again.prompt;
  EXPECT_EQ(Db().Scalar("SELECT count(*) FROM package"), packages);
  EXPECT_EQ(dlg->m_queue.GetPackageId(), id);
}

// ---- The jacket ----

namespace {

RECT ClientOf(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  return r;
}

RECT PlaceIn(HWND parent, HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

// The picture control keeps a picture's proportions inside its square and stretches it over
// a client area that is not square; a file that cannot be read leaves the picture it had.
TEST(JacketPicture, FitsItsSquare) {
  struct Case {
    SIZE picture, client;
    RECT drawn;
  };
  const Case cases[] = {
      {{300, 150}, {100, 100}, {0, 25, 100, 75}},
      {{150, 300}, {100, 100}, {25, 0, 75, 100}},
      {{80, 80}, {100, 100}, {0, 0, 100, 100}},
      {{300, 150}, {120, 100}, {0, 0, 120, 100}},
  };
  for (const Case& c : cases) {
    const RECT r = CJacketStatic::FitRect(c.picture, c.client);
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}),
              std::vector<LONG>({c.drawn.left, c.drawn.top, c.drawn.right, c.drawn.bottom}))
        << c.picture.cx << "x" << c.picture.cy << " in " << c.client.cx << "x" << c.client.cy;
  }
  CoInitialize(nullptr);
  const fs::path dir = testkit::make_temp_dir("orvex-jacket");
  bartest::Picture(dir / "wide.bmp", 300, 150, 0x3060C0);
  media::write_file(dir / "broken.bmp", media::Bytes(20, 'x'));
  CJacketStatic jacket;
  ASSERT_TRUE(jacket.LoadJacket((dir / "wide.bmp").string().c_str()));
  EXPECT_FALSE(jacket.LoadJacket((dir / "broken.bmp").string().c_str()));
  SIZE size{};
  ASSERT_TRUE(jacket.Picture()->GetSize(&size));
  EXPECT_EQ(size.cx, 300) << "the picture it had is kept";
  EXPECT_EQ(size.cy, 150);
  CoUninitialize();
}

// A package with its own picture: a click on the bar's jacket opens the jacket window with
// the package's name as its caption, sized for the picture (a 150 x 150 picture: 220 wide,
// a client area 155 high, the picture at (5, 0)); the zoom commands and the restore command
// size it again, never past the work area; a second click hides it and keeps its place.
TEST_F(Loading, TheJacketWindowShowsThePackagesOwnPicture) {
  Wave(dir / "one.wav", 2.0);
  bartest::Picture(dir / "cover.bmp", 150, 150, 0x40A040);
  const long id = Db().Package("Green Album");
  Db().Content(id, {"One", "WAVE", 2.0, "M:\\one.wav"});
  Db().Thumbnail(id, "M:\\cover.bmp", false);
  ASSERT_EQ(
      dlg->SendMessage(kMsgPlayPackage, static_cast<WPARAM>(id), static_cast<LPARAM>(0xF0000001u)),
      1);
  ASSERT_EQ(dlg->m_queue.m_strJacket, "M:\\cover.bmp");
  CJacketWindow& window = dlg->m_jacketWindow;
  ASSERT_NE(window.m_hWnd, nullptr) << "made for the jacket";
  EXPECT_FALSE(window.IsWindowVisible());
  auto clickJacket = [&] {
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(kJacket, 0),
                     reinterpret_cast<LPARAM>(dlg->GetDlgItem(kJacket)->m_hWnd));
  };
  clickJacket();
  ASSERT_TRUE(window.IsWindowVisible());
  char caption[64] = {};
  GetWindowText(window.m_hWnd, caption, sizeof caption);
  EXPECT_STREQ(caption, "Green Album");
  RECT frame{};
  GetWindowRect(window.m_hWnd, &frame);
  EXPECT_EQ(frame.right - frame.left, 220);
  EXPECT_EQ(ClientOf(window.m_hWnd).bottom, 155);
  RECT picture = PlaceIn(window.m_hWnd, window.m_picture.m_hWnd);
  EXPECT_EQ(std::vector<LONG>({picture.left, picture.top, picture.right, picture.bottom}),
            std::vector<LONG>({5, 0, 155, 150}));

  window.SendMessage(WM_COMMAND, kCmdZoom400, 0);
  GetWindowRect(window.m_hWnd, &frame);
  EXPECT_EQ(frame.right - frame.left, 620);
  EXPECT_EQ(ClientOf(window.m_hWnd).bottom, 605);
  window.SendMessage(WM_COMMAND, kCmdZoom25, 0);
  EXPECT_EQ(ClientOf(window.m_hWnd).bottom, 37 + 5) << "150 / 4 in whole pixels";
  EXPECT_EQ(window.m_nZoom, kCmdZoom25);
  // Maximized: the picture fills the window over the work area.
  RECT work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  window.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  GetWindowRect(window.m_hWnd, &frame);
  EXPECT_TRUE(frame.left <= work.left && frame.top <= work.top && frame.right >= work.right &&
              frame.bottom >= work.bottom)
      << frame.left << "," << frame.top << " " << frame.right << "," << frame.bottom;
  const RECT client = ClientOf(window.m_hWnd);
  picture = PlaceIn(window.m_hWnd, window.m_picture.m_hWnd);
  EXPECT_EQ(std::vector<LONG>({picture.left, picture.top, picture.right, picture.bottom}),
            std::vector<LONG>({5, 0, client.right - 2, client.bottom - 2}));
  EXPECT_EQ(window.m_nZoom, kCmdZoom100);
  window.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_EQ(window.m_nZoom, kCmdZoom50);

  window.SetPosition(300, 200);
  clickJacket();
  EXPECT_FALSE(window.IsWindowVisible());
  EXPECT_EQ(dlg->m_ptJacket, CPoint(300, 200));
  // The zoom chosen stays when the window shows again.
  clickJacket();
  EXPECT_TRUE(window.IsWindowVisible());
  EXPECT_EQ(ClientOf(window.m_hWnd).bottom, 75 + 5);

  // Loose files have no picture of their own: the jacket window goes, and a click on the
  // jacket brings none.
  ASSERT_EQ(dlg->OpenFileContent("M:\\one.wav"), 1);
  dlg->ShowJacket();
  clickJacket();
  EXPECT_TRUE(window.m_hWnd == nullptr || !window.IsWindowVisible());
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The package number command: the number typed (in any base a C integer is written in)
// loads that package; a number no package has leaves the bar idle and says so.
TEST_F(Loading, APackageChosenByItsNumber) {
  Wave(dir / "one.wav", 2.0);
  const long id = Db().Package("Numbered");
  Db().Content(id, {"One", "WAVE", 2.0, "M:\\one.wav"});
  struct Case {
    std::string typed;
    std::string title;
    std::vector<std::string> boxes;
  };
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%lx", id);
  const Case cases[] = {
      {hex, "Numbered", {}},
      {"99999", "NO TITLE", {"Cannot get package info. from database."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    dlg->ResetToIdle();
    boxes.clear();
    DialogDriver driver;
    driver.then("Package Number", [&](HWND d) {
      SetDlgItemText(d, kPackageNumberEdit, c.typed.c_str());
      Press(d, IDOK);
    });
    dlg->SendMessage(WM_COMMAND, kCmdPackageNumber, 0);
    ASSERT_TRUE(driver.finished());
    EXPECT_EQ(dlg->m_titleDisplay.GetTitle(), c.title);
    EXPECT_EQ(boxes, c.boxes);
  }
}

// With CDDB on, the disc is looked up through the real lookup library, which asks the CDDB
// server of its site list by way of the PC's proxy setting (here testkit's CDDB server as the
// proxy): the local database, asked first, knows nothing; the server's album names the
// tracks and stays with the queue.
TEST_F(Discs, ACddbHitNamesTheTracks) {
  ASSERT_TRUE(platform::media::insert_disc(
      'D', testkit::DiscFixture(dir / "toc", platform::media::DiscKind::Audio)
               .audio_tracks({245, 210, 27901.0 / 75})
               .write()));
  testkit::HttpServer server(testkit::cddb_handler());
  const std::string proxy = "http://" + server.host() + ":" + std::to_string(server.port());
  setenv("http_proxy", proxy.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  fs::create_directories(dir / "db");
  SetText(HKEY_LOCAL_MACHINE, "CDDBLocalPath", "M:\\db");
  SetValue(HKEY_LOCAL_MACHINE, "enableLocalDB", 1);
  SetValue(HKEY_CURRENT_USER, "DirectSearchVESMIRA", 1);
  SetValue(HKEY_LOCAL_MACHINE, "enableCDDB", 1);
  SetValue(HKEY_CURRENT_USER, "DirectSearchCDDB", 1);
  SetValue(HKEY_CURRENT_USER, "DisplayReconfirm", 0);
  const LRESULT loaded = dlg->SendMessage(kMsgPlayDrive, 4, static_cast<LPARAM>(0xF0000001u));
  unsetenv("http_proxy");
  ASSERT_EQ(loaded, 1) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(dlg->m_queue.GetTitle(), "Harbour Lights");
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"Morning Tide", "Lanterns on the Pier", "Harbour Lights"}));
  EXPECT_TRUE(dlg->m_queue.m_bAlbumValid);
  EXPECT_EQ(dlg->m_queue.m_album.m_albumArtist, "Kana Mizuno");
  const auto asked = server.requests();
  ASSERT_FALSE(asked.empty()) << "the server was not asked";
  EXPECT_NE(asked[0].target.find("/~cddb/cddb.cgi"), std::string::npos) << asked[0].target;
  EXPECT_EQ(asked[0].body.rfind("cmd=cddb+query+1F033B03+3+", 0), 0u) << asked[0].body;
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// In Japanese the dialog and its prompt are Japanese.
TEST_F(Loading, ThePlaylistTitleDialogInJapanese) {
  Wave(dir / "a.wav", 1.0);
  ASSERT_EQ(dlg->OpenFileContent("M:\\a.wav"), 1);
  dlg->m_queue.SetCurrent(0);
  platform::res::set_language(LANGID_JAPANESE);
  DialogDriver driver;
  TitleSeen seen;
  std::string box;
  driver.then("プレイリスト名", [&](HWND d) {
    char text[512] = {};
    GetDlgItemText(d, kTitlePrompt, text, sizeof text);
    seen.prompt = text;
    GetDlgItemText(d, kOpenListCheck, text, sizeof text);
    box = text;
    Press(d, IDCANCEL);
  });
  dlg->RegisterDiscPackage(0);
  platform::res::set_language(LANGID_ENGLISH_US);
  ASSERT_TRUE(driver.finished());
  EXPECT_EQ(seen.prompt, "このファイルはプレイリストとして登録されていません。");
  EXPECT_EQ(box, "プレイリストウィンドウを開く");
}
