// The link's filter and routing, every command frame's bytes, the answer decoder, the
// waiting commands and the bar link, against the in-process bus.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/RegistryKey.h"
#include "fake_bus.h"
#include "mdplayer/deck/DeckCommands.h"
#include "mdplayer/deck/DeckUnitState.h"
#include "mdplayer/deck/MDDiscModel.h"
#include "mdplayer/deck/OrvexLink.h"
#include "platform/clock.h"

using testkit::Bytes;
using testkit::hex_bytes;
using testkit::to_hex;

namespace {

// A sink that notes what reaches it.
struct Sink : CDeckFrameSink {
  std::vector<std::string> frames;
  void HandleFrame(const BYTE* f) override { frames.push_back(to_hex(Bytes(f, f + f[1]))); }
};

std::vector<BYTE> frame32(const std::string& hex) {
  Bytes b = hex_bytes(hex);
  b.resize(40, 0);
  return b;
}

}  // namespace

TEST(DeckBusLink, KeepsAndRoutesFramesByKindAndAddress) {
  FakeBus bus;
  CDeckBusLink link(FakeBus::Calls());
  Sink g, h, host;
  ASSERT_TRUE(link.Open(false));
  EXPECT_FALSE(link.Open(false));  // connected already: no second connection
  EXPECT_EQ(bus.Connections(), 1);
  EXPECT_EQ(bus.OpenedPort(), nullptr);
  ASSERT_TRUE(link.RegisterDeckSink(&g, 'G'));
  ASSERT_TRUE(link.RegisterDeckSink(&h, 'H'));
  ASSERT_TRUE(link.RegisterHostSink(&host, 0));
  Sink other;
  EXPECT_FALSE(link.RegisterDeckSink(&other, 'G'));  // the first stays
  EXPECT_FALSE(link.RegisterDeckSink(&other, 'A'));
  EXPECT_FALSE(link.RegisterHostSink(&other, 0));
  EXPECT_FALSE(link.DispatchOne());  // nothing queued

  struct Case {
    const char* frame;
    const char* to;  // "g", "h", "host", "all" or "" (dropped)
  };
  const Case cases[] = {
      {"B0 07 50 41 02 02 FF", "host"},  // a server notice about changer A
      {"B0 04 50 FF", "host"},           // the bar's lock grant
      {"B0 07 05 00 20 83 FF", "host"},  // from the bar (address 0)
      {"B0 07 05 42 02 02 FF", "host"},  // about changer B
      {"B0 07 05 47 02 02 FF", ""},      // byte 2 not 'P', byte 3 'G'
      {"90 07 05 47 02 01 FF", "g"},     // the deck 'G'
      {"90 07 06 48 02 01 FF", "h"},     // the deck 'H', byte 2 6
      {"90 07 05 41 02 01 FF", ""},      // a changer's answer
      {"2E 06 10 47 02 FF", "g"},        // the lock state of the deck 'G'
      {"2E 04 01 FF", "all"},            // the port server closes
      {"90 07 07 47 02 01 FF", ""},      // byte 2 7: never queued
      {"90 02 05 47 02 01 FF", ""},      // a length byte too small
      {"90 21 05 47 02 01 FF", ""},      // a length byte past 32
  };
  for (const Case& c : cases) {
    g.frames.clear(), h.frames.clear(), host.frames.clear();
    auto f = frame32(c.frame);
    CDeckBusLink::OnReceive(f.data(), &link);
    while (link.DispatchOne()) {
    }
    const std::string hex = to_hex(hex_bytes(c.frame));
    const std::string to = c.to;
    auto expect = [&](const Sink& s, bool yes, const char* name) {
      EXPECT_EQ(s.frames, yes ? std::vector<std::string>{hex} : std::vector<std::string>{})
          << c.frame << " at " << name;
    };
    expect(g, to == "g" || to == "all", "G");
    expect(h, to == "h" || to == "all", "H");
    expect(host, to == "host" || to == "all", "host");
  }
  // Frames received after Close are gone with the queue.
  auto f = frame32("90 07 05 47 02 01 FF");
  CDeckBusLink::OnReceive(f.data(), &link);
  EXPECT_TRUE(link.Close());
  EXPECT_FALSE(link.Close());
  EXPECT_FALSE(link.DispatchOne());
  EXPECT_FALSE(link.Write(hex_bytes("81 07 05 47 02 01 FF").data()));
}

TEST(DeckBusLink, ReadsAFrameNoFurtherThanItsLength) {
  FakeBus bus;
  CDeckBusLink link(FakeBus::Calls());
  Sink g;
  ASSERT_TRUE(link.RegisterDeckSink(&g, 'G'));
  // The direct transport hands the frame and one zero byte: nothing past it is read (the
  // buffer here ends there, so a read past it would be caught by the sanitizers).
  Bytes exact = hex_bytes("90 07 05 47 02 01 FF 00");
  CDeckBusLink::OnReceive(exact.data(), &link);
  ASSERT_TRUE(link.DispatchOne());
  EXPECT_EQ(g.frames, (std::vector<std::string>{"900705470201FF"}));
  // The built-in unit's port is opened only when asked.
  ASSERT_TRUE(link.Open(true));
  EXPECT_STREQ(bus.OpenedPort(), "TUVO_MD");
  // The port server's window, as it publishes it.
  DWORD window = 0;
  EXPECT_FALSE(CPortHubSettings().GetWindow(window));
  ASSERT_TRUE(CRegistryKey(kZentaroMaker, kZentaroFamily, "PortHub").WriteDword("hWnd", 0x1234));
  ASSERT_TRUE(CPortHubSettings().GetWindow(window));
  EXPECT_EQ(window, 0x1234u);
}

namespace {

struct ProtocolFixture : ::testing::Test {
  ProtocolFixture() {
    link.Open(false);
    proto.Attach(&link, &model, &unit);
  }
  std::string Sent(std::function<bool(CDeckProtocol&)> send) {
    bus.ClearWritten();
    if (!send(proto)) return "refused";
    auto w = bus.WrittenHex();
    return w.size() == 1 ? w[0] : "?";
  }
  void Answer(const std::string& hex) {
    auto f = frame32(hex);
    proto.HandleFrame(f.data());
  }
  FakeBus bus;
  CDeckBusLink link{FakeBus::Calls()};
  CMDDiscModel model;
  CDeckUnitState unit;
  CDeckCommands proto;
};

}  // namespace

TEST_F(ProtocolFixture, EverySenderWritesItsFrameForEitherDeck) {
  using S = std::function<bool(CDeckProtocol&)>;
  const std::string text30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  const std::pair<S, const char*> senders[] = {
      {[](auto& p) { return p.PowerOn(); }, "810705__0102FF"},
      {[](auto& p) { return p.PowerOff(); }, "810705__0103FF"},
      {[](auto& p) { return p.Play(); }, "810705__0201FF"},
      {[](auto& p) { return p.Stop(); }, "810705__0202FF"},
      {[](auto& p) { return p.Pause(); }, "810705__0203FF"},
      {[](auto& p) { return p.Command0206(); }, "810705__0206FF"},
      {[](auto& p) { return p.FastRewind(); }, "810705__0213FF"},
      {[](auto& p) { return p.FastForward(); }, "810705__0214FF"},
      {[](auto& p) { return p.SearchEnd(); }, "810605__00FF"},
      {[](auto& p) { return p.Previous(); }, "810705__0215FF"},
      {[](auto& p) { return p.Next(); }, "810705__0216FF"},
      {[](auto& p) { return p.Record(); }, "810705__0221FF"},
      {[](auto& p) { return p.Eject(); }, "810705__0240FF"},
      {[](auto& p) { return p.SyncSwitch1Off(); }, "810705__0282FF"},
      {[](auto& p) { return p.SyncSwitch1On(); }, "810705__0283FF"},
      {[](auto& p) { return p.SyncSwitch2Off(); }, "810705__0284FF"},
      {[](auto& p) { return p.SyncSwitch2On(); }, "810705__0285FF"},
      {[](auto& p) { return p.PlayTrack(1, 5); },
       "810905__034201"
       "05FF"},
      {[](auto& p) { return p.RequestTrackReport(); }, "810705__0710FF"},
      {[](auto& p) { return p.DivideStart(); }, "810705__0A01FF"},
      {[](auto& p) { return p.DivideExecute(); }, "810705__0A02FF"},
      {[](auto& p) { return p.EditCancel(); }, "810705__0A03FF"},
      {[](auto& p) { return p.EraseTrack(0); }, "810805__0A0400FF"},
      {[](auto& p) { return p.MoveTrack(2, 4); }, "810905__0A050204FF"},
      {[](auto& p) { return p.DivideAdjust(-2); }, "810805__0A08FEFF"},
      {[](auto& p) { return p.CombineSelect(3, 4); }, "810905__0A090304FF"},
      {[](auto& p) { return p.Combine(3, 4); }, "810905__0A0A0304FF"},
      {[](auto& p) { return p.ABEraseStart(); }, "810705__0A0BFF"},
      {[](auto& p) { return p.ABEraseMoveA(5); }, "810805__0A0C05FF"},
      {[](auto& p) { return p.ABEraseSetA(); }, "810705__0A0DFF"},
      {[](auto& p) { return p.ABEraseNearB(); }, "810705__0A0EFF"},
      {[](auto& p) { return p.ABEraseMoveB(-128); }, "810805__0A0F80FF"},
      {[](auto& p) { return p.ABEraseSetB(); }, "810705__0A10FF"},
      {[](auto& p) { return p.RemoteOn(); }, "810705__1001FF"},
      {[](auto& p) { return p.RemoteOff(); }, "810705__1002FF"},
      {[](auto& p) { return p.RequestStatus(); }, "810705__2020FF"},
      {[](auto& p) { return p.RequestName(); }, "810705__2022FF"},
      {[](auto& p) { return p.RequestToc(1); }, "810805__204401FF"},
      {[](auto& p) { return p.RequestTrackTime(1, 7); }, "810905__20450107FF"},
      {[](auto& p) { return p.RequestDiscTitle(1); }, "810905__204D0101FF"},
      {[](auto& p) { return p.RequestTrackTitle(3, 0); }, "810905__204E0300FF"},
      {[](auto& p) { return p.RequestRemainTime(1); }, "810805__205401FF"},
      {[](auto& p) { return p.RequestRemainTime(0); }, "refused"},
      {[](auto& p) { return p.RequestTitleSpace(1, 3); }, "810905__20550103FF"},
      {[](auto& p) { return p.WriteTrackTitleFirst(3, 2, "ABC"); },
       "811805__2076030200414243"
       "0000000000000000000000FF"},
      {[&](auto& p) { return p.WriteDiscTitleFirst(0, text30); },
       "811805__2074010000"
       "4142434445464748494A4B4C4D4EFF"},
      {[&](auto& p) { return p.WriteDiscTitleNext(2, text30.substr(14)); },
       "811805__207502"
       "4F505152535455565758595A30313233FF"},
      {[](auto& p) { return p.WriteTrackTitleNext(3, ""); },
       "811805__207703"
       "00000000000000000000000000000000FF"},
  };
  for (int address : {'G', 'H'}) {
    proto.SetDeviceAddress(address);
    for (const auto& [send, expected] : senders) {
      std::string want = expected;
      if (auto at = want.find("__"); at != std::string::npos)
        want.replace(at, 2, address == 'G' ? "47" : "48");
      EXPECT_EQ(Sent(send), want);
    }
  }
  // No device: nothing goes out.
  proto.ResetDeviceAddress();
  for (const auto& [send, expected] : senders) EXPECT_EQ(Sent(send), "refused") << expected;
}

TEST_F(ProtocolFixture, AnswersUpdateTheUnitAndTheModel) {
  model.AppendTracks(3);
  int v = 0;
  // Status: no disc, power off, a play state outside 0-8.
  Answer("90 0C 05 47 20 20 3A 00 00 00 00 FF");
  EXPECT_EQ(unit.PeekNoDisc(), 1);
  EXPECT_EQ(unit.PeekPowerOff(), 1);
  EXPECT_EQ(unit.PeekPlayState(), -1);
  // Input 2 is not an input: the earlier value stays.
  Answer("90 0C 05 47 20 20 00 A0 A3 00 02 FF");
  ASSERT_TRUE(unit.GetInput(v));
  EXPECT_EQ(v, 3);
  Answer("90 0C 05 47 20 20 00 A0 A2 00 02 FF");
  ASSERT_TRUE(unit.GetInput(v));
  EXPECT_EQ(v, 3);
  EXPECT_EQ(unit.PeekMono(), 1);
  EXPECT_EQ(unit.PeekWritable(), 1);
  // A table of contents from track 1 to track 0 holds no track.
  Answer("90 0D 05 47 20 60 01 01 00 10 00 00 FF");
  ASSERT_TRUE(model.GetTrackCount(v));
  EXPECT_EQ(v, 0);
  model.DeleteAllTracks();
  model.AppendTracks(3);
  // A first disc-title packet of an unknown set changes no title.
  Answer("90 18 05 47 20 58 01 01 00 41 42 43 00 00 00 00 00 00 00 00 00 00 00 FF");
  EXPECT_EQ(model.GetDiscAsciiTitle(), "");
  EXPECT_EQ(model.GetDiscSecondTitle(), "");
  // A full first packet gives 14 characters.
  Answer("90 18 05 47 20 5A 02 00 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E FF");
  std::string t;
  model.GetTrackAsciiTitle(1, t);
  EXPECT_EQ(t, "ABCDEFGHIJKLMN");
  // 40 01 and 40 02 change nothing.
  Answer("90 07 05 47 40 01 FF");
  Answer("90 07 05 47 40 02 FF");
  EXPECT_EQ(unit.PeekPlayState(), 0);
  // Track report flags are stored inverted.
  Answer("90 09 05 47 20 10 04 05 FF");
  int a = 0, b = 0, c = 0;
  unit.GetReportFlagA(a), unit.GetReportFlagB(b), unit.GetReportFlagC(c);
  EXPECT_EQ(a * 100 + b * 10 + c, 10);
  // A recording date names its track from 0.
  Answer("90 0E 05 47 20 24 02 18 03 04 05 06 07 FF");
  int y, mo, d, h, mi, s;
  ASSERT_TRUE(model.GetTrackDate(2, y, mo, d, h, mi, s));
  EXPECT_EQ(y * 100 + mo, 2403);
  // A status cut short sets only the fields it holds.
  Answer("90 08 05 47 20 20 05 FF");
  EXPECT_EQ(unit.PeekPlayState(), 5);
  EXPECT_EQ(unit.PeekWritable(), 1);
}

TEST_F(ProtocolFixture, TitleReadsEndAtTheFirstPacketWithItsLastByteZero) {
  proto.SetDeviceAddress('G');
  model.AppendTracks(3);
  const std::string p1 = "90 18 05 47 20 5A 02 00 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E FF";
  const std::string p2 = "90 18 05 47 20 5B 02 4F 50 51 52 53 54 55 56 57 58 59 5A 30 31 32 33 FF";
  const std::string p3 = "90 18 05 47 20 5B 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 FF";
  for (const auto& packets : {std::vector<std::string>{p1, p2, p3}, {p1, p3}}) {
    auto read = std::async(std::launch::async, [&] { return proto.ReadTrackTitle0(5000, 2); });
    for (size_t i = 0; i < packets.size(); ++i) {
      // Not done while a packet was full.
      EXPECT_EQ(read.wait_for(std::chrono::milliseconds(i ? 20 : 0)), std::future_status::timeout);
      Answer(packets[i]);
    }
    EXPECT_TRUE(read.get());
  }
  std::string t;
  model.GetTrackAsciiTitle(1, t);
  EXPECT_EQ(t, "ABCDEFGHIJKLMN");  // the second run: 14 characters, then an empty packet
}

TEST_F(ProtocolFixture, ARefusalFailsEveryWaitButRemoteAndTheSyncSwitches) {
  proto.SetDeviceAddress('G');
  struct Case {
    const char* what;
    std::function<bool()> wait;
    bool refused_gives;
  };
  const Case cases[] = {
      {"erase", [&] { return proto.EraseTrackWait(5000, 2); }, false},
      {"combine", [&] { return proto.CombineWait(5000, 1, 2); }, false},
      {"move", [&] { return proto.MoveTrackWait(5000, 1, 2); }, false},
      {"read toc", [&] { return proto.ReadToc(5000, 1); }, false},
      {"track time", [&] { return proto.ReadTrackTime(5000, 1, 1); }, false},
      {"name", [&] { return proto.ReadName(5000); }, false},
      {"remote on", [&] { return proto.RemoteOnWait(5000); }, true},
      {"switch 1", [&] { return proto.SyncSwitch1OnWait(5000); }, true},
      {"switch 2", [&] { return proto.SyncSwitch2OffWait(5000); }, true},
  };
  for (const Case& c : cases) {
    auto w = std::async(std::launch::async, c.wait);
    // The refusal counts even when it comes before the wait begins: the wait was armed
    // before its frame went out.
    while (bus.Written().empty()) std::this_thread::yield();
    Answer("90 07 05 47 40 03 FF");
    EXPECT_EQ(w.get(), c.refused_gives) << c.what;
    bus.ClearWritten();
  }
}

TEST_F(ProtocolFixture, RemoteWaitsEndOnlyOnTheLockStateTheyAskFor) {
  proto.SetDeviceAddress('G');
  auto on = std::async(std::launch::async, [&] { return proto.RemoteOnWait(5000); });
  while (bus.Written().empty()) std::this_thread::yield();
  Answer("2E 06 10 47 00 FF");  // a lock notice without remote mode: not the answer
  Answer("2E 06 10 47 01 FF");
  EXPECT_EQ(on.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  Answer("2E 06 10 47 03 FF");
  EXPECT_TRUE(on.get());
  bus.ClearWritten();
  auto off = std::async(std::launch::async, [&] { return proto.RemoteOffWait(5000); });
  while (bus.Written().empty()) std::this_thread::yield();
  Answer("2E 06 10 47 02 FF");
  EXPECT_EQ(off.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
  Answer("2E 06 10 47 00 FF");
  EXPECT_TRUE(off.get());
}

TEST_F(ProtocolFixture, WaitsFailOnTimeOutServerClosingAndCancel) {
  proto.SetDeviceAddress('G');
  {
    platform::ScopedVirtualClock clock;
    auto w = std::async(std::launch::async, [&] { return proto.ReadToc(10000, 1); });
    ASSERT_TRUE(clock->await_waiters(1));
    clock->advance(9999);
    EXPECT_EQ(w.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    clock->advance(1);
    EXPECT_FALSE(w.get());
  }
  bus.ClearWritten();
  auto closing = std::async(std::launch::async, [&] { return proto.ReadToc(INFINITE, 1); });
  while (bus.Written().empty()) std::this_thread::yield();
  Answer("2E 04 01 FF");
  EXPECT_FALSE(closing.get());
  // A write that fails is reported at once.
  bus.SetFailWrite([](const Bytes&) { return true; });
  EXPECT_FALSE(proto.ReadToc(INFINITE, 1));
  bus.SetFailWrite(nullptr);
  bus.ClearWritten();
  auto cancelled = std::async(std::launch::async, [&] { return proto.ReadName(INFINITE); });
  while (bus.Written().empty()) std::this_thread::yield();
  proto.Cancel();
  EXPECT_FALSE(cancelled.get());
  EXPECT_FALSE(proto.ReadName(INFINITE));  // and every later one
}

namespace {

struct BarFixture : ::testing::Test {
  BarFixture() {
    link.Open(false);
    bar.AttachLink(&link);
    bar.SetBarAddress(0);
  }
  void Answer(const std::string& hex) {
    auto f = frame32(hex);
    bar.HandleFrame(f.data());
  }
  FakeBus bus;
  CDeckBusLink link{FakeBus::Calls()};
  COrvexLinkSync bar;
};

}  // namespace

TEST_F(BarFixture, FramesToTheBar) {
  EXPECT_TRUE(bar.SendOrvexStop());
  EXPECT_TRUE(bar.SendOrvexPause());
  EXPECT_TRUE(bar.SendOrvexCommand81(0x41));
  EXPECT_TRUE(bar.OrvexPlayPause(42, 3));
  EXPECT_TRUE(bar.LockOrvex('B'));
  EXPECT_TRUE(bar.UnlockOrvex('G'));
  EXPECT_FALSE(bar.LockOrvex(128));
  EXPECT_EQ(bus.WrittenHex(), (std::vector<std::string>{"A10705000202FF", "A10705000203FF",
                                                        "A10705410281FF", "A10B82010000002A0003FF",
                                                        "A1061002"
                                                        "01FF",
                                                        "A1061000"
                                                        "02FF"}));
  bar.SetBarAddress(COrvexLink::kNoAddress);
  EXPECT_FALSE(bar.SendOrvexStop());
}

TEST_F(BarFixture, TheBarsEventsCountOnlyWhileAwaitedOrLocked) {
  // A grant nobody waits for locks nothing, and the bar's events before a lock are ignored.
  Answer("B0 04 50 FF");
  EXPECT_EQ(bar.State(), 0);
  EXPECT_FALSE(bar.LockAndWait(5000, 128));  // no device: false at once
  auto lock = std::async(std::launch::async, [&] { return bar.LockAndWait(5000, 0); });
  while (bus.Written().empty()) std::this_thread::yield();
  Answer("B0 07 05 00 82 02 FF");  // not locked yet: the stop report is ignored
  EXPECT_EQ(bar.State(), 0);
  Answer("B0 04 50 FF");
  EXPECT_TRUE(lock.get());
  EXPECT_EQ(bar.State(), 1);

  // Our own stop ends a pending cue wait at once, as done.
  auto cue = std::async(std::launch::async, [&] { return bar.PlayPauseAndWait(INFINITE, 42, 3); });
  while (bus.Written().size() < 2) std::this_thread::yield();
  EXPECT_TRUE(bar.SendOrvexStop());
  EXPECT_TRUE(cue.get());
  EXPECT_TRUE(bar.IsReleased());

  // The bar's end of the content, and its stop report, end the play wait.
  bus.ClearWritten();
  auto play = std::async(std::launch::async, [&] { return bar.PauseAndWait(INFINITE); });
  while (bus.Written().empty()) std::this_thread::yield();
  Answer("B0 07 05 00 20 83 FF");
  EXPECT_TRUE(play.get());
  // A frame that cannot be written fails the wait.
  bus.SetFailWrite([](const Bytes&) { return true; });
  EXPECT_FALSE(bar.PauseAndWait(INFINITE));
  EXPECT_FALSE(bar.LockAndWait(INFINITE, 0));
  bus.SetFailWrite(nullptr);
  // Released: the bar's events no longer count.
  EXPECT_TRUE(bar.Unlock(0, 0));
  bus.ClearWritten();
  {
    platform::ScopedVirtualClock clock;
    auto late = std::async(std::launch::async, [&] { return bar.PauseAndWait(1000); });
    while (bus.Written().empty()) std::this_thread::yield();
    Answer("B0 07 05 00 20 83 FF");
    ASSERT_TRUE(clock->await_waiters(1));
    clock->advance(1000);
    EXPECT_FALSE(late.get());
  }
  // The port server's end fails a pending wait.
  auto closing = std::async(std::launch::async, [&] { return bar.LockAndWait(INFINITE, 0); });
  while (bus.Written().size() < 2) std::this_thread::yield();
  Answer("2E 04 01 FF");
  EXPECT_FALSE(closing.get());
}
