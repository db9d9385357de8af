// A disc folder on drive Q: with five MPEG tracks (2 to 6), three segment items and
// audio track 7, and an engine over it whose player is a FakePlayer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fake_player.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "vcd_disc.h"
#include "video/PlayItem.h"
#include "video/PsdVcd.h"
#include "video/VcdCtrl.h"

namespace vcdtest {

class TestVcd : public CVcdCtrl {
 public:
  using CVcdCtrl::CVcdCtrl;
  FakePlayer* fake = nullptr;

 protected:
  std::unique_ptr<CDgvCtrl> MakePlayer(HWND, int) override {
    auto p = std::make_unique<FakePlayer>();
    fake = p.get();
    return p;
  }
};

class Disc : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("vcddisc-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    for (int n = 1; n <= 5; ++n) write(dir / "MPEGAV" / name("AVSEQ%02d.DAT", n), {});
    for (int n = 1; n <= 3; ++n) write(dir / "SEGMENT" / name("ITEM%04d.DAT", n), {});
    write(dir / "CDDA" / "AUDIO07.DAT", {});
    ASSERT_TRUE(platform::path::set_drive('Q', dir));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  static std::string name(const char* fmt, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, n);
    return buf;
  }

  // Writes the disc's descriptors with this PSD (none when empty) and loads an engine.
  TestVcd& Load(const Bytes& psd, Info info = {}) {
    write_disc(dir, info, entries, psd);
    vcd = std::make_unique<TestVcd>(root, nullptr, 1);
    vcd->Load(0xFFFFFFFF);
    return *vcd;
  }

  // The file name of an item ("AVSEQ01.DAT"), "marker" for the refusal marker, "null".
  static std::string Name(CPlayItem* item) {
    if (!item) return "null";
    if (item->IsCantJumpPlayItem()) return "marker";
    const std::string path = item->GetFilePath();
    return path.substr(path.find_last_of('\\') + 1);
  }

  // Plays as a caller does, on the virtual clock in ticks of 500 ms: every item plays
  // to its end at once; a wait is counted down; until nothing is left to play or `max`
  // steps. Returns the steps: the items played and the waits.
  std::vector<std::string> Walk(unsigned first_code, int max = 40) {
    std::vector<std::string> trace;
    CPlayItem* item = vcd->GetNextPlayItem(first_code);
    while (int(trace.size()) < max) {
      if (item && item->IsCantJumpPlayItem()) {
        trace.push_back("marker");
        break;
      }
      if (item) {
        trace.push_back(Name(item));
        item->Play("MPEGVideo", 0x400);
        vcd->fake->mode = kMciModeStop;  // played to its end
        item = vcd->GetNextPlayItem(kTransEndOfItem);
        continue;
      }
      if (vcd->GetWaitTimeClock() == 0) {
        trace.push_back("end");
        break;
      }
      const uint64_t start = clock->now_ms();
      do clock->advance(500);
      while (!vcd->ClockDown(500) && clock->now_ms() - start < 3'600'000);
      trace.push_back("wait " + std::to_string(clock->now_ms() - start));
      item = vcd->GetNextPlayItem(kTransTimeout);
    }
    return trace;
  }

  std::filesystem::path dir;
  const char* root = "Q:\\";
  // Track 2 has entry points at 0, 10 s and 20 s.
  std::vector<Entry> entries = {entry_at(2, 0),    entry_at(2, 750),   entry_at(2, 1500),
                                entry_at(3, 9000), entry_at(4, 18000), entry_at(5, 27000),
                                entry_at(6, 36000)};
  std::unique_ptr<TestVcd> vcd;
  platform::ScopedVirtualClock clock;
};

}  // namespace vcdtest
