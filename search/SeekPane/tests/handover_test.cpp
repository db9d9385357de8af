// What leaves the window, read by other processes: the "CF_Orvex" block on the clipboard
// and in a drag, the playlist window's block, and the MD player started for dubbing.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/clipboard.h"
#include "platform/home.h"
#include "platform/kernel/process.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "window.h"

using namespace seekpane;
using namespace seekpane_test;
namespace fs = std::filesystem;

namespace {

// Checks the window's output from outside its process: a peer program reads the clipboard,
// receives a drop, plays the playlist window or is started as the MD player, and leaves its
// findings in files under the home. The tests act on the window, wait for such a file and compare
// it with a block built from the same catalogue. The shared fixture stores 200 contents before the
// window opens, enough to pass the limit of 128 entries. Waiting loops are bounded, so a silent
// peer makes a test fail rather than hang.
std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Another program of the test (tests/peer.cpp), ended with the test.
class Peer {
 public:
  explicit Peer(std::vector<std::string> args) {
    platform::kernel::LaunchRequest r;
    r.program = (testkit::bin_dir() / "seekpane_peer").string();
    // The first argument is the program itself, as a started process expects; the test's own
    // arguments follow.
    r.args = {r.program};
    r.args.insert(r.args.end(), args.begin(), args.end());
    proc_ = platform::kernel::start_process(r);
  }
  // Asks a known window to close, allows five seconds and then kills the process, so a stuck peer
  // cannot outlive the test. A peer without a window has to end by itself within that time.
  ~Peer() {
    if (hwnd_) PostMessage(hwnd_, WM_CLOSE, 0, 0);
    if (proc_ && !proc_->wait(5000)) ::kill(proc_->pid(), SIGKILL);
  }
  // Gives -1 both when the peer did not start and when it has not ended after ten seconds, so
  // comparing with 0 covers both.
  int Wait() { return proc_ && proc_->wait(10000) ? static_cast<int>(proc_->exit_code()) : -1; }
  // The window a "target" peer publishes, once it is up.
  HWND Window(const std::string& name) {
    const fs::path file = platform::home_dir() / (name + ".hwnd");
    for (int i = 0; i < 1000 && !hwnd_; ++i) {
      if (fs::exists(file)) {
        // The file can exist before its number has been written. The handle then stays 0 and the
        // loop tries again, for about ten seconds in all.
        DWORD h = 0;
        std::ifstream(file) >> h;
        hwnd_ = h ? DwordToHandle(h) : nullptr;
      }
      if (!hwnd_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return hwnd_;
  }

 private:
  std::shared_ptr<platform::kernel::Process> proc_;
  HWND hwnd_ = nullptr;
};

// Fetches the clipboard through a separate process, which shows that the data is usable outside
// the one that put it there.
std::vector<uint8_t> ClipboardBytesFromAnotherProcess() {
  const fs::path file = platform::home_dir() / "read.bin";
  Peer reader({"reader", file.string()});
  EXPECT_EQ(reader.Wait(), 0);
  return ReadFile(file);
}

class SeekPaneHandOver : public SearchWindowTest {
 protected:
  void SetUp() override {
    SearchWindowTest::SetUp();
    big = cat->Package("Big", "My Select", 9000);
    for (int i = 1; i <= 200; ++i)
      ids.push_back(cat->Content(big, "Track " + std::to_string(i), "WAVE", 45, "",
                                 "C:\\Music\\t" + std::to_string(i) + ".wav"));
    Open();
  }
  // Builds the block for a run of neighbouring contents of "Big". Expected(3, 2) has positions 3
  // and 4, with the matching names and locations made by the same pattern as in SetUp.
  CPackageListBlock Expected(int first, int count) {
    CPackageListBlock b;
    b.form = 1;
    b.kind = 2;
    b.count = count;
    for (int i = 0; i < count; ++i) {
      PackageListEntry& e = b.entries[static_cast<size_t>(i)];
      e.packageId = big;
      e.order = first + i;
      e.location = "C:\\Music\\t" + std::to_string(first + i) + ".wav";
      e.name = "Track " + std::to_string(first + i);
    }
    return b;
  }
  long big = 0;
  std::vector<long> ids;
};

TEST_F(SeekPaneHandOver, PlayingTwoHundredContentsHandsTheFirst128ToTheBar) {
  dlg()->ShowPackageContents(big);
  ClickRow(dlg()->m_listContents, 0);
  Command(ID_SELECT_ALL);
  ASSERT_EQ(dlg()->m_listContents.GetSelectedCount(), 200u);
  Command(ID_PLAY);
  Pump();
  ASSERT_EQ(CountPosted(kOrvexClipboardMessage), 1u);
  const auto bytes = ClipboardBytesFromAnotherProcess();
  const auto expected = Expected(1, 128).ToBytes();
  // The size is asserted first because std::equal with three iterators reads as many bytes from
  // the second range as the first one has.
  ASSERT_EQ(bytes.size(), expected.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin()));
}

TEST_F(SeekPaneHandOver, ASummaryRowHandsEverythingItFound) {
  dlg()->SearchContents("Track 19*", 0, "");  // Track 19, 190 .. 199
  ASSERT_EQ(dlg()->m_listContents.GetItemCount(), 11)
      << ::testing::PrintToString(Rows(dlg()->m_listContents));
  ClickRow(dlg()->m_listPackages, 0);
  Command(ID_PLAY);
  Pump();
  ASSERT_EQ(CountPosted(kOrvexClipboardMessage), 1u);
  // The temporary vector lives until the end of this statement, so its data is still there while
  // the block is parsed.
  const auto got = CPackageListBlock::FromBytes(ClipboardBytesFromAnotherProcess().data(),
                                                kPackageListBlockSize);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->count, 11);
  EXPECT_EQ(got->entries[0].name, "Track 19");
  // The matches are Track 19 and then 190 to 199, so the eleventh entry is position 199.
  EXPECT_EQ(got->entries[10].order, 199);
  // Playing the summary row also leaves all the contents it found selected.
  EXPECT_EQ(dlg()->m_listContents.GetSelectedCount(), 11u);
}

TEST_F(SeekPaneHandOver, APackageWithoutATimeIsNotHandedOverOneWithATimeIs) {
  // A length of -1 makes the package one without a time.
  const long untimed = cat->Package("Untimed", "CD Audio", -1);
  dlg()->ShowPackages(0, 0);  // Untimed, Big
  ClickRow(dlg()->m_listPackages, 0);
  Command(ID_PLAY);
  Pump();
  // Nothing posted so far, so the single message counted further down can only come from the
  // second package.
  EXPECT_EQ(CountPosted(kOrvexClipboardMessage), 0u);
  ClickRow(dlg()->m_listPackages, 1);
  Command(ID_PLAY);
  Pump();
  ASSERT_EQ(CountPosted(kOrvexClipboardMessage), 1u);
  const auto got = CPackageListBlock::FromBytes(ClipboardBytesFromAnotherProcess().data(),
                                                kPackageListBlockSize);
  ASSERT_TRUE(got);
  // A whole package goes out as kind 1 with its ID and no entries, unlike selected contents, which
  // are listed one by one under kind 2.
  EXPECT_EQ(got->kind, 1);
  EXPECT_EQ(got->id, big);
  EXPECT_EQ(got->count, 0);
  (void)untimed;
}

TEST_F(SeekPaneHandOver, ADragOntoAnotherProgramDeliversTheSameBlock) {
  Peer target({"target", "T", "20", "20"});
  ASSERT_NE(target.Window("T"), nullptr);
  dlg()->ShowPackageContents(big);
  // Rows count from 0 and positions from 1, so rows 2 and 3 are the contents at positions 3 and 4.
  Select(dlg()->m_listContents, {2, 3});
  RECT r;
  dlg()->m_listContents.GetItemRect(2, &r, LVIR_BOUNDS);
  POINT from{r.left + 40, (r.top + r.bottom) / 2};
  // The row's rectangle is in the list's own coordinates, but the simulated mouse works on the
  // screen.
  ClientToScreen(dlg()->m_listContents.m_hWnd, &from);
  platform::ui::user_drag(from, POINT{100, 90}, 8);
  Pump();
  const fs::path drop = platform::home_dir() / "T.drop";
  // The peer writes the file in its own time. Messages are pumped meanwhile so that this window
  // keeps responding.
  for (int i = 0; i < 500 && !fs::exists(drop); ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto bytes = ReadFile(drop);
  const auto expected = Expected(3, 2).ToBytes();
  ASSERT_EQ(bytes.size(), expected.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected.begin()));
}

TEST_F(SeekPaneHandOver, AddToPlayListReachesThePlaylistWindowUnlessItShowsThePackage) {
  const fs::path clip = platform::home_dir() / "L.clip";
  {
    // Lives only in this inner block: leaving it closes the playlist window, which the last check
    // of the test depends on.
    Peer playlist({"target", "L", "700", "100", "playlist", std::to_string(big)});
    HWND window = playlist.Window("L");
    ASSERT_NE(window, nullptr);
    platform::registry::Value v;
    ASSERT_EQ(platform::registry::read_value(HKEY_CURRENT_USER,
                                             "SOFTWARE\\Kova Corporation\\Zentaro\\database",
                                             "MainWindowHandle", v),
              ERROR_SUCCESS);
    ASSERT_TRUE(IsWindow(window));
    dlg()->ShowPackages(0, 0);
    ClickRow(dlg()->m_listPackages, 0);  // the package the playlist window shows
    // The test never opens the menu, so it sends WM_INITMENU itself before each look at the item;
    // the state read would otherwise be an old one.
    HMENU menu = GetMenu(dlg()->m_hWnd);
    ::SendMessage(dlg()->m_hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_TRUE(GetMenuState(menu, ID_ADD_TO_PLAYLIST, MF_BYCOMMAND) & MF_GRAYED);

    dlg()->ShowPackageContents(big);
    // The package as a whole is refused while the playlist window shows it, but a single content
    // of it may still be added.
    Select(dlg()->m_listContents, {0});
    ::SendMessage(dlg()->m_hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_FALSE(GetMenuState(menu, ID_ADD_TO_PLAYLIST, MF_BYCOMMAND) & MF_GRAYED);
    Command(ID_ADD_TO_PLAYLIST);
    for (int i = 0; i < 500 && !fs::exists(clip); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto got = CPackageListBlock::FromBytes(ReadFile(clip).data(), kPackageListBlockSize);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->count, 1);
    EXPECT_EQ(got->entries[0].name, "Track 1");
    EXPECT_EQ(CountPosted(kOrvexClipboardMessage), 0u);  // not to the bar
  }
  // The playlist window is gone but its handle is still published: nothing is offered.
  HMENU menu = GetMenu(dlg()->m_hWnd);
  ::SendMessage(dlg()->m_hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  // The menu must test that the window behind the published handle still exists, not merely that a
  // handle was published.
  EXPECT_TRUE(GetMenuState(menu, ID_ADD_TO_PLAYLIST, MF_BYCOMMAND) & MF_GRAYED);
}

// The MD player's path has blanks; each start gets its package and order as arguments of
// their own.
TEST_F(SeekPaneHandOver, DubbingThreeContentsStartsTheMdPlayerThreeTimes) {
  const fs::path dir = *platform::path::to_native("C:\\Program Files\\Deck Test");
  fs::create_directories(dir);
  // The peer takes the player's place in a folder whose path contains blanks. The link has no
  // extension, although the registered path ends in .exe.
  fs::create_symlink(testkit::bin_dir() / "seekpane_peer", dir / "DeckPlayer");
  HKEY h = nullptr;
  auto set = [&](const char* key, const char* name, const void* data, DWORD size, DWORD type) {
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    RegSetValueExA(h, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(h);
  };
  // An array rather than a pointer, so that sizeof counts the text with its terminating zero, as
  // REG_SZ data should have it.
  const char path[] = "C:\\Program Files\\Deck Test\\DeckPlayer.exe";
  set("SOFTWARE\\Kova Corporation\\Zentaro\\MD", "InstalledPath", path, sizeof path, REG_SZ);
  const DWORD on = 1;
  set("SOFTWARE\\Kova Corporation\\Zentaro\\general", "EnableControlTesslink", &on, 4, REG_DWORD);
  set("SOFTWARE\\Kova Corporation\\Zentaro\\general", "EnableOpticalRec", &on, 4, REG_DWORD);
  ::SendMessage(dlg()->m_hWnd, WM_CLOSE, 0, 0);
  Pump();
  // The window from SetUp was opened before these values were written, so it is closed and a new
  // one opened that starts with them in place.
  Open();
  dlg()->ShowPackageContents(big);
  Select(dlg()->m_listContents, {4, 9, 199});
  ASSERT_TRUE(IsWindowEnabled(Item(IDC_DUBBING)));
  platform::ui::user_click(Item(IDC_DUBBING));
  Pump();
  const fs::path log = platform::home_dir() / "recorder.log";
  std::vector<std::string> lines;
  // Each of the three processes adds its line when it gets to it, so the whole log is read afresh
  // until three lines are there or about ten seconds have passed.
  for (int i = 0; i < 1000 && lines.size() < 3; ++i) {
    lines.clear();
    std::ifstream f(log);
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    if (lines.size() < 3) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The processes may finish in any order. Sorting is by text, which puts order 10 before 200 and
  // 200 before 5.
  std::sort(lines.begin(), lines.end());
  const std::string p = std::to_string(big);
  EXPECT_EQ(lines, (std::vector<std::string>{"/Package:" + p + "|/Order:10|",
                                             "/Package:" + p + "|/Order:200|",
                                             "/Package:" + p + "|/Order:5|"}));
}

}  // namespace
