// Reading a disc of 20 tracks with titles in both sets, end to end: the deck controller in
// this process (its window's 55 ms timer pumping the link, as the MD player's main window
// does) through the port server PortHub (a program of its own, which paces the frames it
// writes 150 ms apart) to a simulated deck on a pty. The reference is that pacing, counted
// in the same run: the frames written to the deck times 150 ms. The goal is a ratio within
// 10 % of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "mdplayer/deck/DeckController.h"
#include "platform/classlib/msgmap.h"
#include "platform/classlib/wnd.h"
#include "platform/kernel.h"
#include "testkit/bus_sim.h"
#include "testkit/home.h"
#include "testkit/md_deck_sim.h"
#include "testkit/pty.h"

namespace {

constexpr int kTracks = 20;
constexpr double kPacingMs = 150;
UINT g_md = 0;

// The window the controller reports to; the disc read's end ends the loop.
class ReadWindow : public CWnd {
 public:
  CDeckController* controller = nullptr;
  int result = -1;

 protected:
  void OnTimer(UINT_PTR) { controller->PumpFrame(); }
  LRESULT OnMd(WPARAM w, LPARAM l) {
    if (w == kMdReadDisc) {
      result = static_cast<int>(l);
      PostQuitMessage(0);
    }
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReadWindow, CWnd)
ON_WM_TIMER()
ON_REGISTERED_MESSAGE(g_md, &ReadWindow::OnMd)
END_MESSAGE_MAP()

// The home, the pty with the deck behind it, and the settings that lead the bus client to
// the port server and the port server to the pty.
struct Rig {
  Rig() : bus(pty.master()) {
    platform::kernel::set_serial_device_path("COM2", pty.slave_path());
    CRegistryKey changer(kZentaroMaker, kZentaroFamily, devicelink::kSectionCdChanger);
    changer.WriteString(devicelink::kValuePortHubPath,
                        (testkit::bin_dir() / "PortHub").string().c_str());
    changer.WriteString(devicelink::kValueComPort, "COM2");
    deck.attach(bus);
    testkit::MdSimDisc disc;
    disc.title0 = "BENCH";
    for (int n = 1; n <= kTracks; ++n) {
      testkit::MdSimTrack t;
      t.title0 = "Track " + std::to_string(n);
      t.title2 = "\x83\x67\x83\x89\x83\x62\x83\x4e" + std::to_string(n);
      t.minutes = 3;
      t.seconds = n;
      disc.tracks.push_back(t);
    }
    deck.insert(disc);
    g_md = RegisterWindowMessage(kUnitMdMessage);
  }
  ~Rig() {
    CRegistryKey key(kZentaroMaker, kZentaroFamily, devicelink::kSectionPortHub);
    DWORD h = 0;
    if (key.ReadDword(devicelink::kValueHwnd, h) && h)
      PostMessage(DwordToHandle(h), WM_CLOSE, 0, 0);
    for (int i = 0; i < 300; ++i) {
      HANDLE m = OpenMutexA(SYNCHRONIZE, FALSE, devicelink::kServerMutexName);
      if (!m) break;
      CloseHandle(m);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  testkit::TempHome home;
  testkit::PtyPair pty;
  testkit::BusSimulator bus;
  testkit::MdDeckSim deck;
};

void BM_ReadDiscOf20TracksThroughThePortServer(benchmark::State& state) {
  Rig rig;
  double frames = 0, elapsed_ms = 0;
  for (auto _ : state) {
    CDeckController controller;
    ReadWindow window;
    window.controller = &controller;
    window.CreateEx(0, nullptr, "read", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    // Connecting (and the port server's start) is not measured.
    if (!controller.Start('G', false) || !controller.SetOwnerWindow(&window)) {
      state.SkipWithError("the controller cannot connect");
      return;
    }
    window.SetTimer(1, 55, nullptr);
    const size_t before = rig.deck.commands().size();
    const auto start = std::chrono::steady_clock::now();
    controller.StartReadDisc();
    platform::ui::run_message_loop();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (window.result != 1) {
      state.SkipWithError("the disc was not read");
      return;
    }
    state.SetIterationTime(ms / 1000);
    elapsed_ms += ms;
    frames += static_cast<double>(rig.deck.commands().size() - before);
    controller.Shutdown();
    window.DestroyWindow();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frames"] = frames / n;
  state.counters["reference_ms"] = frames / n * kPacingMs;
  state.counters["ratio"] = elapsed_ms / (frames * kPacingMs);
}
BENCHMARK(BM_ReadDiscOf20TracksThroughThePortServer)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
