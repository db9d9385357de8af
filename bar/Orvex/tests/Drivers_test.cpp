// The bar's driver bindings over the stand-ins of the PC's devices, its locks, the changer
// event packing and the help binding.
#include "Drivers.h"

#include <gtest/gtest.h>

#include <array>

#include "ChangerLink.h"
#include "StartLocks.h"
#include "common/RegistryKey.h"
#include "orvex/OrvexNames.h"
#include "outside/calllog.h"
#include "platform/media/drives.h"
#include "platform/registry.h"
#include "platform/shell_notify.h"
#include "platform/ui.h"
#include "testkit/discs.h"
#include "testkit/home.h"

using namespace orvex;

namespace {

// Gives the full path of a library in the lib directory beside the test binaries' own directory.
// The driver settings need such a path: the OutputSwitch test shows that a bare file name is not
// loaded.
std::string Lib(const char* file) {
  return (testkit::bin_dir().parent_path() / "lib" / file).string();
}

// Owns a real window for as long as a test needs a handle to give to a driver's Open; the window
// is destroyed when the object leaves scope.
class Window {
 public:
  Window() {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "OrvexDriverTest";
    RegisterClass(&wc);
    hwnd_ = CreateWindowEx(0, "OrvexDriverTest", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr);
  }
  ~Window() { DestroyWindow(hwnd_); }
  HWND hwnd() const { return hwnd_; }

 private:
  HWND hwnd_;
};

TEST(OutputSwitch, SwitchesSavedAreGivenBackOnce) {
  Window w;
  {
    COutputSwitch none;  // no setting: every call answers 0
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_FALSE(none.Open(w.hwnd(), -1));
    EXPECT_FALSE(none.SaveSwitches());
    EXPECT_FALSE(none.RestoreSwitches());
  }
  CRegistryKey(kZentaroMaker, "NerithZQ", "Shared Dlls")
      .WriteString("OutputSwitch.dll", "OutputSwitch.dll");
  // Nothing here asks for a load, unlike COpticalSelector with its Load, so a new object is made
  // after each change of the setting.
  EXPECT_FALSE(COutputSwitch().IsLoaded()) << "a bare name is not loaded";
  CRegistryKey(kZentaroMaker, "NerithZQ", "Shared Dlls")
      .WriteString("OutputSwitch.dll", Lib("libOutputSwitch.so"));
  COutputSwitch sw;
  ASSERT_TRUE(sw.IsLoaded());
  ASSERT_TRUE(sw.Open(w.hwnd(), -1));
  EXPECT_FALSE(sw.RestoreSwitches()) << "nothing saved yet";
  ASSERT_TRUE(sw.SetSWsEx(5, 3, 7, 0));
  // The save holds 5, 3, 7. SetSW1 below changes only the first switch, giving 2, 3, 7, so the
  // restore has to bring back the 5 and leave the other two as they were.
  ASSERT_TRUE(sw.SaveSwitches());
  ASSERT_TRUE(sw.LockSWs(1, 0));
  ASSERT_TRUE(sw.SetSW1(2, 0));  // recording from the CD drive
  std::array<int, 3> now{};
  ASSERT_TRUE(sw.GetSWsEx(now.data(), 0));
  EXPECT_EQ(now, (std::array<int, 3>{2, 3, 7}));
  EXPECT_TRUE(sw.RestoreSwitches());
  ASSERT_TRUE(sw.GetSWsEx(now.data(), 0));
  EXPECT_EQ(now, (std::array<int, 3>{5, 3, 7}));
  // A restore uses up the saved switches, so a second one answers false just as one before any
  // save does.
  EXPECT_FALSE(sw.RestoreSwitches()) << "a second restore does nothing";
  EXPECT_TRUE(sw.Close());
  // The call log shows that Close reached the library and what it answered, not merely that the
  // binding returned true.
  EXPECT_EQ(outside::read_calls("OutputSwitch").back(), "QelSNDOUTCloseDriver() = 1");
}

TEST(OpticalSelector, LoadedOnlyWhenOpticalRecordingIsOffered) {
  platform::registry::set_machine_writable(true);
  platform::registry::Key::create(HKEY_LOCAL_MACHINE,
                                  "System\\CurrentControlSet\\Services\\OpticalSelector")
      .set_string("DllInstalledPath", Lib("libOpticalSelector.so"));
  {
    // The library's path is already set here but EnableOpticalRec has not been written: a missing
    // value counts as off, the same as the 0 tested next.
    COpticalSelector missing;
    missing.Load();
    EXPECT_FALSE(missing.IsLoaded());
  }
  CRegistryKey(kZentaroMaker, kZentaroFamily, "general").WriteDword("EnableOpticalRec", 0);
  {
    COpticalSelector off;
    off.Load();
    EXPECT_FALSE(off.IsLoaded());
    EXPECT_FALSE(off.Lock(1));
  }
  CRegistryKey(kZentaroMaker, kZentaroFamily, "general").WriteDword("EnableOpticalRec", 1);
  COpticalSelector on;
  on.Load();
  ASSERT_TRUE(on.IsLoaded());
  EXPECT_TRUE(on.SetState(1, 1));
  // Starts at a value that is not the expected one, so the check fails if GetState answers true
  // without writing.
  int state = -1;
  EXPECT_TRUE(on.GetState(&state));
  EXPECT_EQ(state, 1);
}

// The holder keeps its last good analysis together with the drive text it was asked for. The same
// text is answered from that without reading the drive, so a change of disc goes unnoticed until
// Forget, another drive text or a failure.
TEST(DiscAnalysis, TheSameDriveIsAnalysedOnceUntilItFailsOrIsForgotten) {
  ASSERT_TRUE(platform::media::add_optical_drive('D'));
  const auto dir = testkit::make_temp_dir();
  const auto disc = testkit::audio_cd(dir / "cd", {60, 30}, "KEY 1");
  const auto other = testkit::audio_cd(dir / "other", {20, 20, 20}, "KEY 2");
  ASSERT_TRUE(platform::media::insert_disc('D', disc));
  CDiscAnalysisHolder holder;
  EXPECT_EQ(holder.Analyse("D:"), 1);
  EXPECT_EQ(holder.Sense().WhatIs(), 32);
  CString first, key;
  holder.Sense().GetMediaKey(first);
  // Taken out: the last analysis of the same drive still stands.
  platform::media::eject_disc('D');
  EXPECT_EQ(holder.Analyse("D:"), 1);
  // Another drive text analyses again, and so does a drive after a failed analysis.
  EXPECT_NE(holder.Analyse("E:"), 1);
  // D: was good before, but the request for E: displaced that result, so the now empty drive is
  // really read and fails.
  EXPECT_NE(holder.Analyse("D:"), 1);
  ASSERT_TRUE(platform::media::insert_disc('D', disc));
  // A failure is not kept: the same text as in the failed call reads the drive again and finds the
  // disc.
  EXPECT_EQ(holder.Analyse("D:"), 1);
  // Another disc put in: read once the holder is told to forget.
  platform::media::eject_disc('D');
  ASSERT_TRUE(platform::media::insert_disc('D', other));
  // Without this the next call would be answered from the first disc's analysis, as the text is
  // still "D:", and the media key would not change.
  holder.Forget();
  EXPECT_EQ(holder.Analyse("D:"), 1);
  holder.Sense().GetMediaKey(key);
  EXPECT_NE(key, first) << "the first disc's analysis was kept";
  platform::media::eject_disc('D');
}

TEST(DisplayProbes, AnNtClassSystemHasNoDisplayNode) {
  CString text;
  EXPECT_FALSE(GetDisplayDeviceDesc(text));
  EXPECT_FALSE(GetMonitorName(text));
  EXPECT_EQ(outside::read_calls("DiskQuery").back(), "Get32DisplayDevNode() = 0");

  std::array<BYTE, 256> edid{};
  EXPECT_FALSE(MonitorNameFromEdid(edid.data(), edid.size(), text)) << "no 0xFC block";
  const char name[] = "iWLX 17\n  ";
  // EDID descriptors are 18 bytes each and start at byte 54, so the third is at 54 + 36 = 90. Its
  // byte 3 holds the type, 0xFC for a monitor name, and the text starts at byte 5.
  BYTE* block = edid.data() + 54 + 2 * 18;  // the third descriptor
  block[3] = 0xFC;
  std::copy(name, name + 13, block + 5);
  ASSERT_TRUE(MonitorNameFromEdid(edid.data(), edid.size(), text));
  EXPECT_EQ(text, "iWLX 17");
  EXPECT_EQ(HexDigit(10), 'a');
  // Only the low four bits count: 0x1F gives 15, hence 'f'.
  EXPECT_EQ(HexDigit(0x1F), 'f');
}

// Takes nest: an inner release keeps the outer take's lock.
TEST(RecModeLock, NestedTakesAreCounted) {
  CRecModeLock lock;
  EXPECT_EQ(CRecModeLock::IsRecModeLocked(), 0);
  EXPECT_EQ(lock.SetRecModeLock(0), 0) << "nothing to give back";
  EXPECT_EQ(lock.SetRecModeLock(1), 1);
  EXPECT_EQ(lock.SetRecModeLock(1), 1);
  // The count goes from 2 to 1, so the release succeeds while the lock stays taken; only the next
  // release frees it.
  EXPECT_EQ(lock.SetRecModeLock(0), 1);
  EXPECT_EQ(CRecModeLock::IsRecModeLocked(), 1);
  EXPECT_EQ(lock.SetRecModeLock(0), 1);
  EXPECT_EQ(CRecModeLock::IsRecModeLocked(), 0);
  // Held by another part of the process: the take stands without a handle of its own.
  CRecModeLock other;
  other.SetRecModeLock(1);
  // The take succeeds although the other object holds the lock, and the release that pairs with it
  // must leave that object's lock in place.
  EXPECT_EQ(lock.SetRecModeLock(1), 1);
  EXPECT_EQ(lock.SetRecModeLock(0), 1);
  EXPECT_EQ(CRecModeLock::IsRecModeLocked(), 1);
  other.SetRecModeLock(0);
  EXPECT_EQ(CRecModeLock::IsRecModeLocked(), 0);
}

TEST(ChangerEvents, AnswersArePackedForTheBarsWindow) {
  struct Case {
    unsigned event;
    std::array<unsigned char, 8> data;
    WPARAM w;
    LPARAM l;
  };
  // A disc number or capacity gets one byte in the packed value, so above 200 it travels less 200,
  // with bit 24 of wParam set. Bytes 0x01 0x2C are 300 and go as 100; bytes 1 and 5 are 261 and go
  // as 61. Exactly 200 goes unchanged without the bit.
  const Case cases[] = {
      // model: capacity 300 travels as 100 with bit 24
      {2u << 16 | 0x2010, {0, 0x01, 0x2C, 0x21}, 1u << 24 | 2u << 16 | 0x2010, 100 << 8 | 0x21},
      {1u << 16 | 0x2010, {0, 0, 200, 3}, 1u << 16 | 0x2010, 200 << 8 | 3},
      // status of disc 250: 50 and bit 24
      {1u << 16 | 0x2020,
       {0x10, 0x02, 0, 250, 9},
       1u << 24 | 1u << 16 | 0x2020,
       0x10 << 24 | 0x02 << 16 | 50 << 8 | 9},
      // position: disc, track, minutes, seconds
      {3u << 16 | 0x2050, {0, 17, 4, 2, 33}, 3u << 16 | 0x2050, 17 << 24 | 4 << 16 | 2 << 8 | 33},
      {3u << 16 | 0x2062,
       {1, 5, 12, 3, 7},
       1u << 24 | 3u << 16 | 0x2062,
       61 << 24 | 12 << 16 | 3 << 8 | 7},
      // any other answer: its first four bytes
      {0xF2u << 16 | 0x2021, {1, 2, 3, 4}, 0xF2u << 16 | 0x2021, 0x01020304},
  };
  for (const Case& c : cases) {
    WPARAM w = 0;
    LPARAM l = 0;
    PackChangerEvent(c.event, c.data.data(), &w, &l);
    EXPECT_EQ(w, c.w) << std::hex << c.event;
    EXPECT_EQ(l, c.l) << std::hex << c.event;
  }
  WPARAM w = 0;
  // Starts at 1 so that the 0 checked below must have been written by the call, which has to
  // accept a null answer.
  LPARAM l = 1;
  PackChangerEvent(1u << 16 | 0x2060, nullptr, &w, &l);
  EXPECT_EQ(l, 0) << "an answer that did not come";
}

TEST(ChangerEvents, ElapsedTimeReportsAreNotSentToTheMdPlayer) {
  CChangerLink link;
  EXPECT_EQ(link.SendEventToMd(0x2051, 5), 0);
  // The 0 alone would not tell a dropped report from a call that answered 0; that no link exists
  // afterwards does.
  EXPECT_FALSE(link.HasLink()) << "swallowed without a call";
}

TEST(Help, TheHelpControlIsBoundOnceByName) {
  // Clears what was recorded earlier, so the count of one below covers this call alone.
  platform::ui::clear_help_calls();
  CallHtmlHelp(nullptr, "C:\\Help\\Zentaro.chm", HH_HELP_CONTEXT, 4711);
  const auto calls = platform::ui::help_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file, "C:\\Help\\Zentaro.chm");
  EXPECT_EQ(calls[0].data, 4711u);
}

}  // namespace
