// The bar's speed where a user waits for it, each beside its reference measured in the
// same run:
//  - Play to first sound: the bar's Play of a WAVE item until ALSA's file device receives
//    its first sound, against the media player class alone opening and playing the same
//    file (goal: at most 20 ms more);
//  - the drive command to first sound: WM_USER+101 for a CD image the catalogue knows,
//    until its first track sounds, against the media player class alone opening the
//    drive and playing its first track (goal: at most 300 ms more);
//  - the package command to a filled queue: WM_USER+100 loading (not playing) a package
//    of 500 contents, against the catalogue's package detail of it alone (goal: at most
//    50 ms more);
//  - a second start to the message received: a second start of the real program until its
//    command reaches the running bar's window, against starting /bin/true and seeing it
//    end (goal: at most 100 ms more);
//  - a changer disc's table of contents to playing: a 99-track disc in a changer simulated
//    on a pty behind the port server, from its table of contents to the changer playing
//    track 1 (track times, catalogue lookup, disc data, the queue, the play), against the
//    same requests sent and awaited one by one through the changer link (goal: within 10%);
//  - a tick's display work: the title with 99 track marks drawn again (the current mark
//    blinking) and the time display given its new position, against one BitBlt of the
//    display panel's size onto the window (goal: at most 1 ms).
// The case and its reference run in turn, pair by pair (testkit::Paired); counters: the
// reference's median in ms, the median ratio of the pairs and the median of what the case
// took more than its reference ("over_ms", the figure the goals speak of).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "../tests/catalogue.h"
#include "../tests/program.h"
#include "OrvexDlg.h"
#include "PackedTime.h"
#include "common/MciDevice.h"
#include "common/RegistryKey.h"
#include "devicelink/BusFrames.h"
#include "install/install.h"
#include "orvex/OrvexNames.h"
#include "outside/DiscStamp.h"
#include "platform/com/com.h"
#include "platform/controls/message_box.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/kernel.h"
#include "platform/kernel/serial.h"
#include "platform/media/drives.h"
#include "platform/media/sound_settings.h"
#include "platform/paths.h"
#include "testkit/bench.h"
#include "testkit/bus_sim.h"
#include "testkit/changer_sim.h"
#include "testkit/discs.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"
#include "testkit/pty.h"

namespace {

namespace fs = std::filesystem;

// ALSA's file device over its null device, writing to `played`.
void UseFileDevice(const fs::path& played) {
  platform::media::sound::Settings s;
  s.backend = platform::media::sound::Backend::Alsa;
  s.alsa.config =
      "pcm.out { type file slave.pcm { type null } file \"" + played.string() + "\" format raw }\n";
  s.alsa.playback = "out";
  s.alsa.capture = "out";
  s.alsa.mixer = "none";
  platform::media::sound::write_settings(s);
}

// Pumps messages until the file has sound in it.
bool WaitSound(const fs::path& played) {
  return bartest::PumpUntil([&] {
    std::error_code ec;
    return fs::file_size(played, ec) > 0 && !ec;
  });
}

// Times pairs and reports them with the median of the differences.
class Pairs {
 public:
  // The reference, what must happen between (not timed), then the case; the case's seconds.
  template <typename R, typename B, typename M>
  double Run(R&& reference, B&& between, M&& measure) {
    const double r = paired_.reference(std::forward<R>(reference));
    between();
    const double m = paired_.measure(std::forward<M>(measure));
    over_.push_back((m - r) * 1e3);
    return m;
  }
  void Report(benchmark::State& state) {
    paired_.report(state);
    std::sort(over_.begin(), over_.end());
    const size_t n = over_.size();
    state.counters["over_ms"] = n == 0  ? 0
                                : n % 2 ? over_[n / 2]
                                        : (over_[n / 2 - 1] + over_[n / 2]) / 2;
  }

 private:
  testkit::Paired paired_;
  std::vector<double> over_;
};

void BM_PlayToFirstSound(benchmark::State& state) {
  testkit::TempHome home;
  setenv("ZENTARO_DISPLAY", "headless", 1);
  CoInitialize(nullptr);
  platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
  const fs::path dir = testkit::make_temp_dir("orvex-bench");
  testkit::make_media_file(dir, {"tone.wav", 2.0, false});
  platform::path::set_drive('M', dir);
  const fs::path played = dir / "played.raw";
  UseFileDevice(played);
  auto dlg = std::make_unique<COrvexDlg>();
  dlg->Create(nullptr);
  bartest::Pump();  // the bar's own start command first
  Pairs pairs;
  for (auto _ : state) {
    CMciDevice player(CMciDevice::BarOptions());
    fs::remove(played);
    auto reference = [&] {
      player.SetDeviceType("sound");
      player.Open("M:\\tone.wav");
      player.Play();
      WaitSound(played);
    };
    auto measured = [&] {
      dlg->Play(0);
      WaitSound(played);
    };
    auto between = [&] {
      player.Stop();
      player.Close();
      fs::remove(played);
      dlg->ResetToIdle();
      dlg->m_queue.Add(new CPlayItem("tone", 0, "M:\\tone.wav", 0, 0, orvex::Pack(1, 0, 2, 0),
                                     orvex::Pack(1, 0, 2, 0), "", ""));
      dlg->m_pNotifier->SetPlayState(orvex::kStateStopped);
    };
    state.SetIterationTime(pairs.Run(reference, between, measured));
    dlg->m_engine.Stop(1);
    dlg->m_engine.Close();
  }
  pairs.Report(state);
  dlg->DestroyWindow();
  dlg.reset();
  CoUninitialize();
}
BENCHMARK(BM_PlayToFirstSound)->Iterations(9)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_DriveCommandToFirstSound(benchmark::State& state) {
  testkit::TempHome home;
  setenv("ZENTARO_DISPLAY", "headless", 1);
  CoInitialize(nullptr);
  platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
  const fs::path dir = testkit::make_temp_dir("orvex-bench");
  const fs::path played = dir / "played.raw";
  UseFileDevice(played);
  platform::media::add_optical_drive('D');
  platform::media::insert_disc('D', testkit::cd_image(dir / "cd", {4.0, 4.0, 4.0}));
  CDiscStamp stamp;
  stamp.SetDrive("D:");
  CString key;
  stamp.GetMediaKeyStr(key);
  {
    bartest::Catalogue db;
    const long id = db.Package("Known disc", "CD Audio");
    for (int t = 1; t <= 3; ++t)
      db.Content(id, {"Song " + std::to_string(t), "CD Audio", 4.0,
                      "Track0" + std::to_string(t) + ".cda", key});
  }
  auto dlg = std::make_unique<COrvexDlg>();
  dlg->Create(nullptr);
  bartest::Pump();
  Pairs pairs;
  for (auto _ : state) {
    CMciDevice player(CMciDevice::BarOptions());
    fs::remove(played);
    auto reference = [&] {
      player.SetDeviceType("cdaudio");
      player.Open("D:");
      player.PlayRange(1, 0, 0);
      WaitSound(played);
    };
    auto between = [&] {
      player.Stop();
      player.Close();
      fs::remove(played);
    };
    auto measured = [&] {
      dlg->SendMessage(orvex::kMsgPlayDrive, 4, 1);
      WaitSound(played);
    };
    state.SetIterationTime(pairs.Run(reference, between, measured));
    if (dlg->m_queue.GetCount() != 3) state.SkipWithError("the disc was not loaded");
    dlg->Stop();
    dlg->m_engine.Close();
  }
  pairs.Report(state);
  dlg->DestroyWindow();
  dlg.reset();
  CoUninitialize();
}
BENCHMARK(BM_DriveCommandToFirstSound)
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_PackageCommandToQueue(benchmark::State& state) {
  testkit::TempHome home;
  setenv("ZENTARO_DISPLAY", "headless", 1);
  CoInitialize(nullptr);
  platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
  bartest::Catalogue db;
  const long id = db.Package("Five hundred");
  db.Sql("BEGIN");
  for (int i = 1; i <= 500; ++i)
    db.Content(
        id, {"Track " + std::to_string(i), "WAVE", 60.0 + i, "M:\\t" + std::to_string(i) + ".wav"});
  db.Sql("COMMIT");
  auto dlg = std::make_unique<COrvexDlg>();
  dlg->Create(nullptr);
  bartest::Pump();
  IAVDBRoot* root = dlg->GetCatalogRoot();
  IAVDBShortcut* shortcut = nullptr;
  if (!root || FAILED(root->CreateShortcut(&shortcut))) {
    state.SkipWithError("no catalogue");
    return;
  }
  Pairs pairs;
  for (auto _ : state) {
    auto reference = [&] {
      AVDBPkgDetailInfo* detail = nullptr;
      shortcut->GetPackageDetail(id, &detail);
      shortcut->FreePackageDetail(&detail);
    };
    auto measured = [&] {
      dlg->SendMessage(orvex::kMsgPlayPackage, static_cast<WPARAM>(id),
                       static_cast<LPARAM>(0xF1000001u));
    };
    state.SetIterationTime(pairs.Run(
        reference, [] {}, measured));
    if (dlg->m_queue.GetCount() != 500) state.SkipWithError("the package was not loaded");
  }
  pairs.Report(state);
  shortcut->Release();
  dlg->DestroyWindow();
  dlg.reset();
  CoUninitialize();
}
BENCHMARK(BM_PackageCommandToQueue)->Iterations(11)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ChangerTocToPlaying(benchmark::State& state) {
  testkit::TempHome home;
  setenv("ZENTARO_DISPLAY", "headless", 1);
  CoInitialize(nullptr);
  platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
  bartest::Catalogue db;
  testkit::PtyPair pty;
  platform::kernel::set_serial_device_path("COM2", pty.slave_path());
  {
    CRegistryKey key(kZentaroMaker, kZentaroFamily, devicelink::kSectionCdChanger);
    key.WriteString(devicelink::kValuePortHubPath,
                    (testkit::bin_dir() / "PortHub").string().c_str());
    key.WriteString(devicelink::kValueComPort, "COM2");
  }
  testkit::BusSimulator sim(pty.master());
  testkit::ChangerSim changer('B');
  testkit::SimDisc disc;
  const uint8_t toc[5] = {1, 99, 49, 30, 0};
  std::copy(std::begin(toc), std::end(toc), disc.toc);
  for (int t = 0; t < 99; ++t) disc.tracks.push_back({0, 30});
  changer.insert(5, disc);
  sim.set_model(changer.model());
  auto dlg = std::make_unique<COrvexDlg>();
  dlg->Create(nullptr);
  dlg->m_bAutoRegMusicCD = 0;
  bartest::Pump();
  // The disc goes into the player once, as the drive command does; its table of contents
  // is kept for the runs.
  dlg->SendMessage(orvex::kMsgPlayDrive, 102, 5 << 16 | 1);
  if (!bartest::PumpUntil([&] { return dlg->m_queue.GetCount() == 99; }, 60)) {
    state.SkipWithError("the disc was not loaded");
    return;
  }
  const CIndexCharData record = dlg->m_tocRecord;
  CChangerLink& link = dlg->m_changerLink;
  auto ask = [&](orvex::ChangerAnswer answer, BOOL* flag, const std::function<int()>& request) {
    return dlg->RequestChangerAnswer(answer, flag, 100, request) == 1;
  };
  Pairs pairs;
  for (auto _ : state) {
    auto stop = [&] {
      dlg->Stop();
      bartest::PumpUntil([&] { return changer.mode() == testkit::ChangerSim::Mode::Stop; }, 10);
    };
    bool ok = true;
    auto reference = [&] {
      for (int t = 1; t <= 99; ++t)
        ok = ask(orvex::kEventTrackTime, &dlg->m_bTrackTimeAnswer,
                 [&] { return link.TrackTimeReq(2, t); }) &&
             ok;
      ok = ask(orvex::kEventDiscData, &dlg->m_bDiscDataAnswer,
               [&] { return link.DiscDataReq(2); }) &&
           ok;
      ok = ask(orvex::kEventModel, nullptr, [&] { return link.ModelReq(2); }) && ok;
      ok = ask(orvex::kEventStatus, &dlg->m_bStatusAnswer, [&] { return link.StatusReq(2); }) && ok;
      ok = ask(orvex::kEventPlaying, &dlg->m_bPlayingAnswer,
               [&] { return link.OneTrackPlay(2, 1, 5, 1); }) &&
           ok;
    };
    auto measured = [&] {
      dlg->m_tocRecord = record;
      dlg->m_nChanger = 2;
      dlg->m_nChangerDisc = 5;
      dlg->m_nChangerTrack = 1;
      dlg->RetrieveChangerDiscData(2);
    };
    state.SetIterationTime(pairs.Run(reference, stop, measured));
    if (!ok) state.SkipWithError("the changer did not answer the requests");
    if (dlg->m_queue.GetCount() != 99 || dlg->m_pNotifier->m_nPlayState != orvex::kStatePlaying)
      state.SkipWithError("the disc did not play");
    stop();
  }
  pairs.Report(state);
  dlg->DestroyWindow();
  dlg.reset();
  CoUninitialize();
}
BENCHMARK(BM_ChangerTocToPlaying)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SecondStartToMessage(benchmark::State& state) {
  testkit::TempHome home;
  setenv("ZENTARO_DISPLAY", "headless", 1);
  platform::registry::set_machine_writable(true);
  // An installed home where the bar may start: the file types are written.
  if (!install::install()) {
    state.SkipWithError("the installation step failed");
    return;
  }
  platform::registry::Key::create(HKEY_LOCAL_MACHINE,
                                  "Software\\Kova Corporation\\Zentaro\\FileTypes");
  bartest::SetDword(HKEY_CURRENT_USER, bartest::kBarKey, "DisableCUIL", 1);
  bartest::Recorder bar;
  HANDLE instance = CreateMutexA(nullptr, TRUE, orvex::kInstanceMutex);
  bartest::SetDword(HKEY_CURRENT_USER, bartest::kBarKey, orvex::kValueHwnd,
                    HandleToDword(bar.hwnd()));
  Pairs pairs;
  for (auto _ : state) {
    std::unique_ptr<bartest::Child> second;
    state.SetIterationTime(pairs.Run(
        [&] {
          bartest::Child truth("/bin/true", {});
          truth.Wait();
        },
        [&] { bar.messages.clear(); },
        [&] {
          second =
              std::make_unique<bartest::Child>("Orvex", std::vector<std::string>{"/Package:7"});
          bartest::PumpUntil([&] { return !bar.messages.empty(); });
        }));
    second->Wait();
  }
  pairs.Report(state);
  CloseHandle(instance);
}
BENCHMARK(BM_SecondStartToMessage)->Iterations(11)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

void BM_TickDisplayWork(benchmark::State& state) {
  testkit::TempHome home;
  setenv("ZENTARO_DISPLAY", "headless", 1);
  CoInitialize(nullptr);
  platform::ui::set_message_box_hook([](const platform::ui::MessageBoxCall&) { return IDOK; });
  auto dlg = std::make_unique<COrvexDlg>();
  dlg->Create(nullptr);
  bartest::Pump();
  CTitleDisplay& title = dlg->m_titleDisplay;
  for (int i = 0; i < 99; ++i) title.AddTrack(180);
  for (int i = 0; i < 40; ++i) title.SetPlayed(i, 1);
  title.SetCurrent(40);
  title.SetBlink(1);
  title.SetTitle("The Complete Sessions, Disc Four (Remastered)");
  dlg->m_timeDisplay.SetLength(orvex::Pack(41, 5, 0, 0));
  HDC window = ::GetDC(dlg->m_hWnd);
  HDC memory = CreateCompatibleDC(window);
  HBITMAP panel = CreateCompatibleBitmap(window, 386, 55);
  HGDIOBJ old = SelectObject(memory, panel);
  testkit::Paired paired;
  int seconds = 0;
  for (auto _ : state) {
    paired.reference([&] { BitBlt(window, 5, 4, 386, 55, memory, 0, 0, SRCCOPY); });
    state.SetIterationTime(paired.measure([&] {
      title.Redraw();
      ::UpdateWindow(title.m_hWnd);
      ++seconds;
      dlg->m_timeDisplay.SetPosition(orvex::Pack(41, seconds / 60 % 60, seconds % 60, 0));
    }));
  }
  paired.report(state);
  SelectObject(memory, old);
  DeleteObject(panel);
  DeleteDC(memory);
  ::ReleaseDC(dlg->m_hWnd, window);
  dlg->DestroyWindow();
  dlg.reset();
  CoUninitialize();
}
BENCHMARK(BM_TickDisplayWork)->Iterations(300)->Unit(benchmark::kMicrosecond)->UseManualTime();
