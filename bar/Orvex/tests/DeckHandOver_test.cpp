// Recording to MiniDisc from the bar: record mode as the MD side asks for it (over a link
// that answers in place of the changers), and the hand-over of the queue to another
// program standing for the MD player (orvex_md_peer, in its own process).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "DeckLink.h"
#include "Loaders.h"
#include "OrvexDlg.h"
#include "PackedTime.h"
#include "changer_bar.h"
#include "common/RegistryKey.h"
#include "mdplayer/DeckPlayerNames.h"
#include "orvex/OrvexNames.h"
#include "platform/clipboard.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/home.h"
#include "platform/ui.h"
#include "testkit/home.h"

using namespace bartest;
using namespace orvex;
namespace fs = std::filesystem;

namespace {

// A window of this process standing for another program's window: counts WM_CLOSE.
class Published : public CWnd {
 public:
  explicit Published(const char* section, const char* value) {
    CreateEx(0, nullptr, "Published", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    CRegistryKey(kZentaroMaker, kZentaroFamily, section).WriteDword(value, HandleToDword(m_hWnd));
  }
  int closes = 0;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_CLOSE) {
      ++closes;
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

class DeckRecording : public ChangerBar {
 protected:
  void SetUp() override {
    ChangerBar::SetUp();
    if (HasFatalFailure()) return;
    fs::remove(platform::home_dir() / "md_peer.log");
    fs::remove(platform::home_dir() / "md_peer.block");
    unsetenv("MD_PEER_HOLD_MS");
    unsetenv("MD_PEER_NO_IDLE");
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
  void TearDown() override {
    ChangerBar::TearDown();
    if (peerPid > 0) kill(peerPid, SIGKILL);
  }
  void LoadDisc(int tracks) {
    for (int t = 1; t <= tracks; ++t)
      dlg->m_queue.Add(new CPlayItem("CD audio Track " + std::to_string(t), kKindCdAudio, "D:", t,
                                     -1, Pack(t, 3, 2 * t, 0), Pack(t, 3, 2 * t, 0), "", ""));
    dlg->m_queue.SetTitle("Blue Train", 0);
    dlg->m_pNotifier->SetPlayState(kStateStopped);
  }
  bool Recording() const { return dlg->m_pNotifier->m_nRecord != 0; }
  // The MD player's path: the peer program under a name with blanks, beside a program
  // named by the path's first word (which a command line cut at the blank would run).
  fs::path InstallPeer() {
    const fs::path home = platform::home_dir();
    fs::create_directories(home / "Deck Player");
    const fs::path peer = home / "Deck Player" / "md peer";
    if (!fs::exists(peer)) fs::create_symlink(testkit::bin_dir() / "orvex_md_peer", peer);
    std::ofstream(home / "Deck") << "#!/bin/sh\necho decoy >> \"$ZENTARO_HOME/md_peer.log\"\n";
    chmod((home / "Deck").c_str(), 0755);
    CRegistryKey(kZentaroMaker, kZentaroFamily, mdplayer::kSettingsSection)
        .WriteString(mdplayer::kValueInstalledPath, peer.string().c_str());
    return peer;
  }
  // Rebuilds the dialog's deck link (it reads the path when made).
  void NewDeckLink() { dlg->m_pDeckLink = std::make_unique<CDeckLink>(); }
  std::string PeerLog() const {
    std::ifstream in(platform::home_dir() / "md_peer.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Waits (real time, pumping the bar's messages) until the peer's log holds `text`.
  bool WaitLog(const std::string& text, int seconds = 10) {
    for (int i = 0; i < seconds * 100; ++i) {
      Pump();
      const std::string log = PeerLog();
      if (log.find(text) != std::string::npos) {
        const auto at = log.rfind("pid ");
        if (at != std::string::npos) peerPid = std::atoi(log.c_str() + at + 4);
        return true;
      }
      usleep(10000);
    }
    return false;
  }
  bool ClipboardHasBlock() {
    if (!OpenClipboard(nullptr)) return false;
    const bool has = IsClipboardFormatAvailable(RegisterClipboardFormatA(kOrvexClipboardFormat));
    CloseClipboard();
    return has;
  }

  pid_t peerPid = 0;
};

std::string Md(unsigned event, long value) {
  return "SendEventToMd " + std::to_string(static_cast<int>(event)) + " " + std::to_string(value);
}

// Enter (changer 2), the MD side's requests to changer 2 through the relay, leave: the
// changer is locked for the recording and let go after it, the search and playlist
// windows are closed, the MD side hears 0x5000; the MD side's status request asks the
// changer once and the second is answered from what was kept; a request to changer 1 is
// not heard.
TEST_F(DeckRecording, EnteringAsksTheChangerAndLeavingLetsItGo) {
  Published search("SeekPane", "SeekPane_hWnd"), playlist("database", "MainWindowHandle");
  LoadDisc(3);
  ::SendMessage(dlg->m_hWnd, kMsgRecMode, static_cast<WPARAM>(-1), 2 | 0 << 20);
  Pump();
  EXPECT_TRUE(Recording());
  EXPECT_EQ(dlg->m_nChanger, 2);
  EXPECT_EQ(search.closes, 1);
  EXPECT_EQ(playlist.closes, 1);
  EXPECT_EQ(link->Count("LockDevice 2 1"), 1u) << Trace();
  EXPECT_EQ(link->Count(Md(mdplayer::kBarEventLockGranted, 0)), 1u) << Trace();

  link->calls.clear();
  link->Post(0xF2, 0x2020, {});
  link->Post(0xF1, 0x2020, {});
  Pump();
  EXPECT_EQ(Trace(), "StatusReq 2; ");
  link->Post(2, 0x2020, {0x00, 0x00, 0x00, 17, 1});
  link->Post(0xF2, 0x2020, {});
  Pump();
  const unsigned status = 2u << 16 | 0x2020;
  EXPECT_EQ(link->Count(Md(status, 0x1101)), 1u) << Trace();
  EXPECT_EQ(link->Count(Md(0xF2u << 16 | 0x2020, 0x1101)), 1u) << Trace();
  EXPECT_EQ(link->Count("StatusReq"), 1u) << Trace();

  link->calls.clear();
  ::SendMessage(dlg->m_hWnd, kMsgRecMode, static_cast<WPARAM>(-1), 3 << 20);
  Pump();
  EXPECT_FALSE(Recording());
  EXPECT_EQ(link->Count("LockDevice 2 0"), 1u) << Trace();
}

// Cue (request 1 without a package) then continue (request 2): the current item is opened
// and paused with the MD side told it stands ready, then plays for the recording.
TEST_F(DeckRecording, CueThenContinuePlaysTheCurrentItemForTheRecording) {
  LoadDisc(3);
  ::SendMessage(dlg->m_hWnd, kMsgRecMode, static_cast<WPARAM>(-1), 0 << 20);
  ::SendMessage(dlg->m_hWnd, kMsgRecMode, static_cast<WPARAM>(-1), 1 | 1 << 20);
  Pump();
  EXPECT_EQ(dlg->m_nPlayMode, kModeOnce);
  EXPECT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePaused);
  EXPECT_EQ(link->Count(Md(mdplayer::kBarEventCued, mdplayer::kBarEventValue)), 1u) << Trace();
  ::SendMessage(dlg->m_hWnd, kMsgRecMode, static_cast<WPARAM>(-1), 2 << 20);
  Pump();
  EXPECT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePlaying);
  EXPECT_EQ(dlg->m_pNotifier->m_nRecord, 3);
}

// A package travels on the MD player's command line: its id and the order of the current
// item, each one argument, the program the whole installed path (blanks and all); nothing
// goes on the clipboard. A second request while recording changes nothing, and an empty
// queue starts nothing.
TEST_F(DeckRecording, APackageTravelsOnTheCommandLine) {
  driver.Run(false);
  const fs::path peer = InstallPeer();
  NewDeckLink();
  ::SendMessage(dlg->m_hWnd, RegisterWindowMessageA(kWmZqRecAllTrackPost), 0, 0);
  EXPECT_FALSE(Recording()) << "an empty queue changes nothing";
  LoadDisc(6);
  dlg->m_queue.SetPackageId(7);
  dlg->m_queue.SetCurrent(4);
  ::SendMessage(dlg->m_hWnd, RegisterWindowMessageA(kWmZqRecOneTrackPost), 0, 0);
  EXPECT_TRUE(Recording());
  ASSERT_TRUE(WaitLog("published")) << PeerLog();
  EXPECT_EQ(PeerLog().substr(0, PeerLog().find("\npid")),
            "argv\n" + peer.string() + "\n/Package:7\n/Order:5")
      << PeerLog();
  EXPECT_FALSE(ClipboardHasBlock());
  ::SendMessage(dlg->m_hWnd, RegisterWindowMessageA(kWmZqRecAllTrackPost), 0, 0);
  usleep(200000);
  EXPECT_EQ(PeerLog().find("argv", 1), std::string::npos) << "started again:\n" << PeerLog();
}

// A disc's queue with no MD player running: the MD player is started without arguments
// and, once it has applied its start (it holds the hand-over mutex meanwhile), the worker
// puts the queue on the clipboard, byte for byte as the queue makes it, and tells it. The
// bar's window answers while the worker waits.
TEST_F(DeckRecording, ADiscQueueIsHandedOverOnTheClipboardOnceTheMdPlayerIsReady) {
  driver.Run(false);
  setenv("MD_PEER_HOLD_MS", "3000", 1);
  InstallPeer();
  NewDeckLink();
  LoadDisc(12);
  const auto expected = MakeDeckBlock(dlg->m_queue, false, 0).ToBytes();
  ::SendMessage(dlg->m_hWnd, RegisterWindowMessageA(kWmZqRecAllTrackPost), 0, 0);
  ASSERT_TRUE(WaitLog("published")) << PeerLog();
  // The bar's thread is free while the MD player is not ready yet.
  EXPECT_EQ(PeerLog().find("ready"), std::string::npos);
  ULONG_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutA(dlg->m_hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &answer));
  ASSERT_TRUE(WaitLog("block")) << PeerLog() << Trace();
  EXPECT_NE(PeerLog().find("argv\n" + (platform::home_dir() / "Deck Player" / "md peer").string() +
                           "\npid"),
            std::string::npos)
      << PeerLog();
  std::ifstream in(platform::home_dir() / "md_peer.block", std::ios::binary);
  std::vector<char> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(std::memcmp(got.data(), expected.data(), expected.size()), 0);
  const auto block = CPackageListBlock::FromBytes(got.data(), got.size());
  ASSERT_TRUE(block);
  EXPECT_EQ(block->form, 3);
  EXPECT_EQ(block->kind, 2);
  EXPECT_EQ(block->count, 12);
  EXPECT_EQ(block->entries[11].order, 12);
  EXPECT_EQ(block->entries[11].seconds, 3 * 60 + 24);
  EXPECT_EQ(block->entries[0].typeName, "CD Audio");
  EXPECT_EQ(block->entries[0].location, "D:");
  EXPECT_TRUE(boxes.empty()) << Trace();
}

// An MD player already running is handed the queue without a second start.
TEST_F(DeckRecording, AnMdPlayerAlreadyRunningIsNotStartedAgain) {
  driver.Run(false);
  const fs::path peer = InstallPeer();
  platform::kernel::LaunchRequest request{peer.string(), {peer.string()}, ""};
  auto running = platform::kernel::start_process(request);
  ASSERT_TRUE(running);
  ASSERT_TRUE(WaitLog("ready")) << PeerLog();
  NewDeckLink();
  LoadDisc(2);
  dlg->m_queue.SetCurrent(1);
  ::SendMessage(dlg->m_hWnd, RegisterWindowMessageA(kWmZqRecOneTrackPost), 0, 0);
  ASSERT_TRUE(WaitLog("block")) << PeerLog() << Trace();
  EXPECT_EQ(PeerLog().find("argv", 1), std::string::npos) << PeerLog();
  std::ifstream in(platform::home_dir() / "md_peer.block", std::ios::binary);
  std::vector<char> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto block = CPackageListBlock::FromBytes(got.data(), got.size());
  ASSERT_TRUE(block);
  EXPECT_EQ(block->count, 1);
  EXPECT_EQ(block->entries[0].order, 2);
  EXPECT_EQ(block->entries[0].name, "CD audio Track 2");
}

// An MD player that never takes input: after 10 s (on the clock) the worker says
// "MD Player timeout" and nothing is handed over.
TEST_F(DeckRecording, AnMdPlayerThatNeverTakesInputTimesOut) {
  driver.Run(false);
  setenv("MD_PEER_NO_IDLE", "1", 1);
  InstallPeer();
  NewDeckLink();
  LoadDisc(2);
  ::SendMessage(dlg->m_hWnd, RegisterWindowMessageA(kWmZqRecAllTrackPost), 0, 0);
  ASSERT_TRUE(WaitLog("published")) << PeerLog();
  driver.Run(true);
  bool said = false;
  for (int i = 0; i < 1000 && !said; ++i) {
    {
      std::lock_guard lock(boxMutex);
      said = !boxes.empty();
    }
    if (!said) usleep(10000);
  }
  driver.Run(false);
  EXPECT_EQ(Trace(), "[MD Player timeout] ");
  EXPECT_FALSE(ClipboardHasBlock());
  EXPECT_EQ(PeerLog().find("block"), std::string::npos);
}

}  // namespace

// ---- The position slider ----------------------------------------------------------------

class SliderSeeking : public DeckRecording {
 protected:
  // Track 3 of disc 5 in changer 2, 4:05 long, playing.
  void ChangerTrackPlaying() {
    auto* item = new CPlayItem("Track 3", kKindCdAudio, "CD2", 3, 0, Pack(3, 4, 5, 0),
                               Pack(3, 4, 5, 0), "", "");
    item->m_nDisc = 5;
    item->m_nChanger = 2;
    dlg->m_queue.Add(item);
    dlg->m_queue.SetAllDevices("changer");
    dlg->m_engine.Open("CD2", "changer", 3, 5, dlg->m_hWnd);
    dlg->m_nChanger = 2;
    dlg->m_pNotifier->SetPlayState(kStatePlaying);
    link->calls.clear();
  }
};

// A changer's thumb let go at the very end seeks 5 seconds before it, at 0 to second 1;
// the time display stays where the thumb was let go, and further seeks are refused, until
// the changer reports again. Page keys do nothing for a changer disc.
TEST_F(SliderSeeking, AChangerSeeksWithinItsTrackAndWaitsForItsReport) {
  ChangerTrackPlaying();
  EXPECT_EQ(::SendMessage(dlg->m_hWnd, kMsgSeekPosition, 4 * 60 + 5, 1), 0);
  EXPECT_EQ(Trace(), "SeekPlay 2 240; ElapsedTimeReq 2 1; ");
  EXPECT_TRUE(dlg->m_bBusy);
  EXPECT_TRUE(Transport().freezeTime);
  EXPECT_EQ(WholeSeconds(dlg->m_timeDisplay.GetPosition()), 240);
  link->calls.clear();
  ::SendMessage(dlg->m_hWnd, kMsgSeekPosition, 0, 1);
  EXPECT_EQ(Trace(), "") << "refused while the changer has not reported";
  link->Post(2, 0x8201, {0, 0, 0, 1});
  Pump();
  EXPECT_FALSE(dlg->m_bBusy);
  EXPECT_FALSE(Transport().freezeTime);
  ::SendMessage(dlg->m_hWnd, kMsgSeekPosition, 0, 1);
  EXPECT_EQ(Trace(), "SeekPlay 2 1; ElapsedTimeReq 2 1; ");
  link->Post(2, 0x8201, {0, 0, 0, 1});
  Pump();
  link->calls.clear();
  // Moving the thumb shows the time and stops the changer's time reports.
  ::SendMessage(dlg->m_hWnd, kMsgSeekPosition, 75, 0);
  EXPECT_EQ(WholeSeconds(dlg->m_timeDisplay.GetPosition()), 75);
  EXPECT_EQ(::SendMessage(dlg->m_hWnd, kMsgStepPosition, 75, 1), 1);
  EXPECT_EQ(Trace(), "ElapsedTimeReq 2 0; ");
}

// A file's thumb let go exactly at its end ends the item as its own end does (the player's
// notice); elsewhere the file plays on from there. CD audio does not step by page keys.
TEST_F(SliderSeeking, AFileLetGoAtItsEndEndsAsByItself) {
  dlg->m_queue.Add(new CPlayItem("Song", 0, "C:\\Music\\song.wav", 0, 0, Pack(0, 0, 10, 0),
                                 Pack(0, 0, 10, 0), "", ""));
  dlg->m_pNotifier->SetPlayState(kStateStopped);
  dlg->Play(0);
  Pump();
  ASSERT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePlaying);
  EXPECT_EQ(::SendMessage(dlg->m_hWnd, kMsgSeekPosition, 10, 1), 1);
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, dlg->m_hWnd, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE));
  EXPECT_EQ(m.wParam, MCI_NOTIFY_SUCCESSFUL);
  log->calls.clear();
  EXPECT_EQ(::SendMessage(dlg->m_hWnd, kMsgSeekPosition, 4, 1), 1);
  EXPECT_FALSE(PeekMessage(&m, dlg->m_hWnd, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE));
  EXPECT_EQ(dlg->m_pNotifier->m_nPlayState, kStatePlaying);
  std::string calls;
  for (const auto& c : log->calls) calls += c + "; ";
  EXPECT_NE(calls.find("Seek 262144"), std::string::npos) << calls;

  dlg->m_engine.Close();
  dlg->m_engine.Open("D:", "cdaudio", 1, 0, dlg->m_hWnd);
  log->calls.clear();
  EXPECT_EQ(::SendMessage(dlg->m_hWnd, kMsgStepPosition, 4, 0), 0);
  EXPECT_TRUE(log->calls.empty());
}

// A start's process replaces the one before, whose handle is let go (not left open for the
// life of the bar).
TEST(DeckLinkAlone, AReplacedProcessIsLetGo) {
  CRegistryKey(kZentaroMaker, kZentaroFamily, mdplayer::kSettingsSection)
      .WriteString(mdplayer::kValueInstalledPath, "/bin/true");
  CDeckLink deck;
  ASSERT_EQ(deck.StartDeckPlayer(""), 1);
  HANDLE first = deck.m_hProcess;
  EXPECT_EQ(WaitForSingleObject(first, 10000), WAIT_OBJECT_0);
  ASSERT_EQ(deck.StartDeckPlayer("/Package:3 /Order:0"), 1);
  EXPECT_NE(deck.m_hProcess, first);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_FAILED) << "the first process's handle is open";
}

// No MD player installed: a disc's hand-over starts nothing and the worker says why.
TEST_F(DeckRecording, WithoutAnMdPlayerTheWorkerSaysItCouldNotWait) {
  driver.Run(false);
  NewDeckLink();
  LoadDisc(2);
  ::SendMessage(dlg->m_hWnd, RegisterWindowMessageA(kWmZqRecAllTrackPost), 0, 0);
  bool said = false;
  for (int i = 0; i < 1000 && !said; ++i) {
    {
      std::lock_guard lock(boxMutex);
      said = !boxes.empty();
    }
    if (!said) usleep(10000);
  }
  EXPECT_EQ(Trace(), "[WaitForInputIdle failed. GetLastError returns(6) handle(0x0)] ");
  EXPECT_FALSE(ClipboardHasBlock());
}
