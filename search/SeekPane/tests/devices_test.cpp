// The sources of the window: the drives it lists, a disc in drive D (registered, bare, a
// DVD, one the bar is playing), the hard-disk search with its folders, and the CD Select
// dialog of a changer.
#include <filesystem>
#include <fstream>

#include "../../../lookup/NetLookup/tests/dialog_driver.h"
#include "../src/rows.h"
#include "outside/DiscStamp.h"
#include "platform/clipboard.h"
#include "platform/home.h"
#include "platform/media/drives.h"
#include "platform/media/mci.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "testkit/discs.h"
#include "testkit/media_files.h"
#include "window.h"

using namespace seekpane;
using namespace seekpane_test;
namespace fs = std::filesystem;
namespace media = platform::media;

namespace {

// Gives the search window simulated drives, discs and files, opens its device rows and compares
// what its lists, message boxes and clipboard block then hold. A test usually puts a disc in drive
// D, calls Open, opens a device row by its text and reads the rows with their item data. The order
// matters, since a disc's key can only be taken while that disc is in the drive. The hard-disk
// fixture builds on the drive fixture, adding a small folder tree on C: and a helper that fills in
// the search dialog.
class SeekPaneDevices : public SearchWindowTest {
 protected:
  void SetUp() override {
    SearchWindowTest::SetUp();
    ASSERT_TRUE(media::add_optical_drive('D'));
  }
  fs::path Dir(const char* name) { return platform::home_dir() / "discs" / name; }
  // Takes the key from whatever disc is in D at the moment of the call, so insert the disc first.
  // Content stored under this key is what ties a catalogue package to the disc.
  std::string KeyOfD() {
    CDiscStamp stamp;
    stamp.SetDrive("D:");
    CString key;
    stamp.GetMediaKeyStr(key);
    return key;
  }
  // Opens the device row whose text is `text`, as a double click does.
  void OpenDevice(const char* text) {
    auto& devices = dlg()->m_listDevices;
    // The first row with this text wins. With two optical drives listed, both rows may read alike,
    // and only the earlier one would be opened.
    for (int i = 0; i < devices.GetItemCount(); ++i) {
      if (devices.GetItemText(i, 0) == text) {
        devices.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        Command(ID_PACKAGE_DISPLAY);
        return;
      }
    }
    ADD_FAILURE() << "no device " << text;
  }
};

TEST_F(SeekPaneDevices, OneHardDiskRowForTheFirstFixedDriveAndARowPerOpticalDrive) {
  ASSERT_TRUE(media::add_optical_drive('F'));
  Open();
  auto& devices = dlg()->m_listDevices;
  EXPECT_EQ(Rows(devices, 1), (std::vector<std::string>{"HDD", "CD-ROM", "CD-ROM"}));
  // The high word is the drive number counted from A = 1 and the low word tells the hard disk (1)
  // from an optical drive (2). D: is therefore 4 << 16 | 2. E: does not exist here, so F: follows
  // D: directly.
  EXPECT_EQ(Values(devices),
            (std::vector<DWORD>{3u << 16 | 1, 4u << 16 | 2, 6u << 16 | 2}));  // C:, D:, F:
}

TEST_F(SeekPaneDevices, TheDiscInDriveD) {
  // A registered audio disc shows its package.
  ASSERT_TRUE(media::insert_disc('D', testkit::audio_cd(Dir("registered"), {200, 185})));
  const long p = cat->Package("Registered Album", "CD Audio", 385, "in the drive");
  cat->Content(p, "One", "CD Audio", 200, "", "", KeyOfD());
  Open();
  OpenDevice("CD-ROM");
  EXPECT_EQ(Rows(dlg()->m_listPackages),
            (std::vector<std::string>{"    1|Registered Album|CD Audio|00:06:25|in the drive"}));

  // One the catalogue does not know: one row with its title, its tracks on a double click.
  ASSERT_TRUE(media::insert_disc('D', testkit::audio_cd(Dir("bare"), {100, 120, 140})));
  // The window stays open across the disc change, so opening the row again has to read the new
  // disc rather than repeat the registered one.
  OpenDevice("CD-ROM");
  EXPECT_EQ(Rows(dlg()->m_listPackages, 2),
            (std::vector<std::string>{"  1|D:CD audio 3 track(s)"}));
  // An unregistered disc has no package ID, so its row carries the disc bit and the drive number,
  // 4 for D.
  EXPECT_EQ(Values(dlg()->m_listPackages), (std::vector<DWORD>{kDiscBit | 4}));
  DoubleClickRow(dlg()->m_listPackages, 0);
  EXPECT_EQ(dlg()->m_listContents.GetItemCount(), 3);
  // A track row holds the drive in the high word and the track in the low word: index 2 is track 3
  // of drive 4.
  EXPECT_EQ(Values(dlg()->m_listContents)[2], kDiscBit | 4u << 16 | 3);
  // Played, its tracks are handed over as the drive's track files.
  Select(dlg()->m_listContents, {0, 2});
  Command(ID_PLAY);
  ASSERT_TRUE(OpenClipboard(nullptr));
  const auto block = CPackageListBlock::FromGlobalMemory(
      GetClipboardData(RegisterClipboardFormat(kOrvexClipboardFormat)));
  // Closed before the block is asserted, because a failing ASSERT leaves the test at once and
  // would keep the clipboard open.
  CloseClipboard();
  ASSERT_TRUE(block);
  EXPECT_EQ(block->count, 2);
  // Rows 0 and 2 were selected, so the second entry is track 3, not track 2. Its package ID is 0
  // because the disc is not in the catalogue.
  EXPECT_EQ(block->entries[1].location, "D:\\Track03.cda");
  EXPECT_EQ(block->entries[1].packageId, 0);

  // A DVD shows nothing, and says nothing.
  ASSERT_TRUE(media::insert_disc('D', testkit::dvd_video(Dir("dvd"))));
  // Emptied so that the check below sees only messages raised by opening the DVD.
  boxes.clear();
  OpenDevice("CD-ROM");
  EXPECT_EQ(dlg()->m_listPackages.GetItemCount(), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SeekPaneDevices, ADriveTheBarIsPlayingIsInUse) {
  ASSERT_TRUE(media::insert_disc('D', testkit::audio_cd(Dir("held"), {200, 180})));
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "cdaudio";
  open.lpstrElementName = "D:";
  // The test itself opens the drive before the window looks at it. The two flags tell MCI that the
  // type and element fields are filled in, and the device ID comes back in the same structure for
  // the close at the end.
  ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                            reinterpret_cast<DWORD_PTR>(&open)),
            0u);
  Open();
  OpenDevice("CD-ROM");
  EXPECT_EQ(boxes, (std::vector<std::string>{"Drive is in use.  (playing in Orvex)"}));
  // Gives the drive back, so the open device does not outlast this test.
  mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0);
}

// ---- The hard-disk search -------------------------------------------------------------

class SeekPaneHdd : public SeekPaneDevices {
 protected:
  void SetUp() override {
    SeekPaneDevices::SetUp();
    const fs::path c = *platform::path::to_native("C:\\");
    const fs::path music = c / "Music";
    // The files cover the extension rules: mixed case must still match, "a.mpeg.txt" counts as
    // .txt despite the .mpeg inside it, and a name without an extension matches nothing.
    testkit::media::write_file(music / "SONG.Mp3", testkit::media::mpeg_audio_frames(3, 9, 0, 200));
    testkit::media::write_file(music / "a.mpeg.txt", {1, 2, 3});
    testkit::media::write_file(music / "noext", {1, 2, 3});
    testkit::media::write_file(music / "Deep" / "tone.WAV",
                               testkit::media::wave(1, 2, 44100, 16, 176400));
    testkit::media::write_file(music / "Deep" / "clip.mpg", {0, 0, 1, 0xBA});
    // a folder link back up the tree
    fs::create_directory_symlink(music, music / "Deep" / "loop");
  }
  // Runs the HDD Search dialog: the folder typed, the format chosen, OK.
  void Search(const std::string& folder, int format) {
    DialogDriver driver;
    // The steps are queued before the row is opened, since the dialog runs inside that call and
    // the test cannot act on it from outside.
    driver.then("HDD Search", [&](HWND d) {
      SendMessage(GetDlgItem(d, IDC_HDD_FORMAT), CB_SETCURSEL, static_cast<WPARAM>(format), 0);
      HWND folders = GetDlgItem(d, IDC_HDD_FOLDER);
      // Selecting -1 also clears the edit field of the combo box, so it must come before the text
      // is set; the other way round, the typed folder would be lost.
      SendMessage(folders, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      SetWindowText(folders, folder.c_str());
      platform::ui::user_click(GetDlgItem(d, IDOK));
    });
    OpenDevice("HDD");
    EXPECT_TRUE(driver.finished());
  }
};

TEST_F(SeekPaneHdd, MusicFilesAreFoundByTheirLastExtensionAndTheWalkEndsAtALinkLoop) {
  Open();
  Search("C:\\Music", 1);
  // Each file appears once although Deep\loop leads back to Music. A walk that kept following the
  // link would list the files again under longer paths.
  EXPECT_EQ(Rows(dlg()->m_listContents, 3),
            (std::vector<std::string>{"    1|C:\\Music\\Deep\\tone.WAV|WAVE",
                                      "    2|C:\\Music\\SONG.Mp3|MPEG AUDIO"}));
  // The wave file holds 176400 bytes, which is 44100 x 2 channels x 2 bytes, or one second.
  EXPECT_EQ(dlg()->m_listContents.GetItemText(0, 3), "00:01");
  // Both rows carry the same value, so it marks a row as a file from the disk and does not
  // identify the file; the path is in the row's text.
  EXPECT_EQ(Values(dlg()->m_listContents), (std::vector<DWORD>{kHddFile, kHddFile}));
  EXPECT_EQ(Rows(dlg()->m_listPackages, 2),
            (std::vector<std::string>{"  1|C:\\Music : [Music file]"}));
  // Movies only: the MPEG file.
  Search("C:\\Music", 2);
  EXPECT_EQ(Rows(dlg()->m_listContents, 2),
            (std::vector<std::string>{"    1|C:\\Music\\Deep\\clip.mpg"}));
}

TEST_F(SeekPaneHdd, ADriveRootLosesItsBackslashAndNothingFoundAddsNoSummary) {
  Open();
  Search("C:\\", 3);  // MIDI: none anywhere on C:
  EXPECT_EQ(dlg()->m_listContents.GetItemCount(), 0);
  EXPECT_EQ(dlg()->m_listPackages.GetItemCount(), 0);
  Search("C:\\", 1);
  ASSERT_EQ(dlg()->m_listContents.GetItemCount(), 2);
  // The root is cut to "C:" before names are joined to it, so the path has one backslash after the
  // colon, and the summary row shows the bare "C:".
  EXPECT_EQ(dlg()->m_listContents.GetItemText(1, 1), "C:\\Music\\SONG.Mp3");
  EXPECT_EQ(dlg()->m_listPackages.GetItemText(0, 1), "C: : [Music file]");
}

TEST_F(SeekPaneHdd, TheLastFiveFoldersAreKeptWithoutCaseDuplicates) {
  // The list is written before the window opens, with SeekPaneDir1 as the most recent folder.
  HKEY h = nullptr;
  RegCreateKeyExA(HKEY_CURRENT_USER, kSeekPaneKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                  nullptr);
  const char* kept[] = {"C:\\One", "C:\\Two", "C:\\Music", "C:\\Four", "C:\\Five"};
  for (int i = 0; i < 5; ++i) {
    const std::string name = "SeekPaneDir" + std::to_string(i + 1);
    RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kept[i]),
                   static_cast<DWORD>(std::strlen(kept[i]) + 1));
  }
  RegCloseKey(h);
  Open();
  auto dirs = [] {
    std::vector<std::string> v;
    // Reads one value beyond the five that may be kept, so a sixth folder left behind would make
    // the comparison fail.
    for (int i = 1; i <= 6; ++i) {
      platform::registry::Value value;
      if (platform::registry::read_value(HKEY_CURRENT_USER, kSeekPaneKey,
                                         "SeekPaneDir" + std::to_string(i), value) != ERROR_SUCCESS)
        break;
      std::string s = value.data;
      // The stored data includes the terminating zero, which would make the string unequal to the
      // expected literal.
      s.resize(std::strlen(s.c_str()));
      v.push_back(s);
    }
    return v;
  };
  Search("c:\\music", 1);  // the same folder, typed in another case
  // C:\Music was third. It moves to the front in the new spelling and the others close up, so the
  // list still has five folders.
  EXPECT_EQ(dirs(),
            (std::vector<std::string>{"c:\\music", "C:\\One", "C:\\Two", "C:\\Four", "C:\\Five"}));
  Search("C:\\Six", 1);
  // A new folder pushes the oldest out: C:\Five drops off the end. Nothing here creates C:\Six, so
  // a folder is kept even when the search finds nothing in it.
  EXPECT_EQ(dirs(),
            (std::vector<std::string>{"C:\\Six", "c:\\music", "C:\\One", "C:\\Two", "C:\\Four"}));
}

// ---- CD Select -----------------------------------------------------------------------

TEST_F(SeekPaneDevices, CdSelectAcceptsOnlyADiscTheChangerHolds) {
  Open();
  // A changer of 50 discs, as the changer check finds one.
  dlg()->m_changerCapacity[1] = 50;
  const int row =
      dlg()->m_listDevices.InsertItem(dlg()->m_listDevices.GetItemCount(), "Changer-CD1", 2);
  dlg()->m_listDevices.SetItemData(row, 0x4);
  dlg()->m_listDevices.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  std::vector<std::string> shown;
  auto type = [](HWND d, const char* text) {
    SetDlgItemText(d, IDC_DISC_NUMBER, text);
    platform::ui::user_click(GetDlgItem(d, IDOK));
  };
  {
    DialogDriver driver;
    driver.then("CD Select", [&](HWND d) {
      // Read before anything is typed, to record the number the dialog starts with.
      shown.push_back(std::to_string(GetDlgItemInt(d, IDC_DISC_NUMBER, nullptr, FALSE)));
      // 0 and 51 lie just outside 1 to 50. Each brings one message and leaves the dialog open, so
      // the next number goes into the same dialog; 7 is accepted and closes it.
      type(d, "0");
      type(d, "51");
      type(d, "7");
    });
    Command(ID_DEVICE_PLAY);
    ASSERT_TRUE(driver.finished());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"1"}));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Please, enter a number between 1 and 50",
                                             "Please, enter a number between 1 and 50"}));
  Pump();
  ASSERT_EQ(CountPosted(kOrvexClipboardMessage), 1u);
  ASSERT_TRUE(OpenClipboard(nullptr));
  const auto block = CPackageListBlock::FromGlobalMemory(
      GetClipboardData(RegisterClipboardFormat(kOrvexClipboardFormat)));
  CloseClipboard();
  ASSERT_TRUE(block);
  EXPECT_EQ(block->kind, 3);
  // The ID ends in the accepted disc number: 7 gives 1007.
  EXPECT_EQ(block->id, 1007);
  // Cancelled, nothing is handed over.
  {
    DialogDriver driver;
    driver.then("CD Select", [](HWND d) { platform::ui::user_click(GetDlgItem(d, IDCANCEL)); });
    Command(ID_DEVICE_PLAY);
  }
  Pump();
  // The count runs on from the first part of the test, so still 1 means that cancelling posted
  // nothing.
  EXPECT_EQ(CountPosted(kOrvexClipboardMessage), 1u);
}

}  // namespace
