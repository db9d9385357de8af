// The graph player over MPEG files made by ffmpeg, on the virtual clock.
#include "video/DgvFGraph.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "outside/FxPane.h"
#include "platform/clock.h"
#include "platform/com/com.h"
#include "platform/controls/input.h"
#include "platform/media/notify.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"
#include "video/ClipEngineApp.h"
#include "video/PictureMciDevice.h"
#include "video/VcdCtrl.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a virtual clock, a two-second clip in a temporary folder and a record of the
// notices sent. The players are locals of the tests, so they are gone before TearDown removes the
// folder.
class VcdGraphPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testkit::make_media_file(dir, {"clip.mpg", 2.0, true}))
        << "ffmpeg could not make the file";
    platform::media::set_notify_sink(
        [this](platform::media::WindowHandle w, UINT m, WPARAM wp, LPARAM lp) {
          // The lock lets the sink be called from a thread other than the test's; Notices takes
          // the same one.
          std::lock_guard<std::mutex> lock(mu);
          notices.push_back({w, m, wp, lp});
        });
  }
  void TearDown() override {
    // The sink captures this fixture, so it has to be taken away before the fixture is destroyed.
    platform::media::set_notify_sink({});
    fs::remove_all(dir);
  }
  size_t Notices() {
    std::lock_guard<std::mutex> lock(mu);
    return notices.size();
  }
  struct Notice {
    platform::media::WindowHandle window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
  };
  platform::ScopedVirtualClock clock;
  fs::path dir = testkit::make_temp_dir();
  std::string clip = (dir / "clip.mpg").string();
  std::mutex mu;
  std::vector<Notice> notices;
};

TEST_F(VcdGraphPlayer, PlaysToTheEndAndTellsTheNotifyWindow) {
  CDgvFGraph player(DwordToHandle(0x1234));
  unsigned mode = 0;
  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  EXPECT_EQ(player.GetOption(), 0x400u);
  EXPECT_NE(player.GetGraphEventHandle(), nullptr);
  player.GetStatusMode(&mode);
  // The numbers are the MCI modes, as the steps below show: 525 when stopped, 526 when playing and
  // 529 when paused.
  EXPECT_EQ(mode, 525u);
  EXPECT_EQ(player.GetStreamLengthInMilliSec(), 2000);

  ASSERT_EQ(player.Play(500, 0), 1);
  player.GetStatusMode(&mode);
  EXPECT_EQ(mode, 526u);
  clock->advance(999);
  EXPECT_EQ(player.GetPlayingPosInMilliSec(), 1000) << "whole seconds: 1.499 s is 1000";
  ASSERT_EQ(player.Pause(), 1);
  player.GetStatusMode(&mode);
  EXPECT_EQ(mode, 529u);
  clock->advance(5000);
  EXPECT_EQ(player.HandleGraphEvent(), 0) << "paused: no end";
  ASSERT_EQ(player.Resume(), 1);
  // The position stood at 1499 ms when paused, and the 5000 ms that passed since must not count.
  // Another 600 ms gives 2099, just past the clip's end at 2000.
  clock->advance(600);
  ASSERT_EQ(player.HandleGraphEvent(), 1);
  ASSERT_EQ(Notices(), 1u);
  EXPECT_EQ(notices[0].window, 0x1234u);
  EXPECT_EQ(notices[0].message, UINT(MM_MCINOTIFY));
  EXPECT_EQ(notices[0].wparam, WPARAM(MCI_NOTIFY_SUCCESSFUL));
  EXPECT_EQ(notices[0].lparam, 0);
  // Stopped and rewound at the end.
  player.GetStatusMode(&mode);
  EXPECT_EQ(mode, 525u);
  EXPECT_EQ(player.GetPlayingPosInMilliSec(), 0);
  // The end is reported once; asking again without a new Play finds nothing.
  EXPECT_EQ(player.HandleGraphEvent(), 0);

  // A range: the stop time ends the item.
  ASSERT_EQ(player.Play(0, 1000), 1);
  // 1001 ms is past the stop time of 1000 but well short of the clip's 2000, so only the stop time
  // can have ended the item.
  clock->advance(1001);
  EXPECT_EQ(player.HandleGraphEvent(), 1);
  EXPECT_EQ(Notices(), 2u);
}

TEST_F(VcdGraphPlayer, SeeksAndRefusals) {
  CDgvFGraph player(nullptr);
  int out = -1;
  EXPECT_EQ(player.Play(0, 0), 0) << "nothing open";
  EXPECT_EQ(player.GetPlayingPosInMilliSec(), -1);
  EXPECT_EQ(player.HandleGraphEvent(), 0);
  EXPECT_EQ(player.GetAuSel(), 2);
  try {
    player.OpenStream((dir / "none.mpg").string().c_str(), "MPEGVideo", 0x400);
    // Reached only if OpenStream returns, so a missing exception fails the test instead of passing
    // unnoticed.
    ADD_FAILURE() << "no 64254";
  } catch (const CVcdCtrlException& e) {
    EXPECT_EQ(e.GetCause(), 64254u);
  }
  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  // The return value is 1 for each of these seeks, so it is the output argument that tells whether
  // the target was refused: 1 for 2500, which lies past the end.
  EXPECT_EQ(player.Seek(2500, &out), 1);
  EXPECT_EQ(out, 1) << "past the end: nothing moves";
  EXPECT_EQ(player.GetPlayingPosInMilliSec(), 0);
  // A target of -1 goes to the end of the stream, so the position becomes the full length of 2000.
  EXPECT_EQ(player.Seek(-1, &out), 1);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(player.GetPlayingPosInMilliSec(), 2000);
  EXPECT_EQ(player.Seek(1000, &out), 1);
  EXPECT_EQ(player.GetPlayingPosInMilliSec(), 1000);
  EXPECT_EQ(player.DgvPut(0, 240), 0);
  EXPECT_EQ(player.DgvPut(352, 240), 1);
  EXPECT_EQ(player.Close(), 1);
  EXPECT_EQ(player.GetState(), CDgvFGraph::StateClosed);
  EXPECT_EQ(player.GetGraphEventHandle(), nullptr);
}

TEST_F(VcdGraphPlayer, AnAudioItemJoinsTheGraphOfTheItemBefore) {
  // A still-picture disc's audio item: a program stream that carries MPEG audio alone.
  const std::string tone = (dir / "tone.mpg").string();
  ASSERT_TRUE(testkit::ffmpeg({"-f", "lavfi", "-i", "sine=sample_rate=44100:duration=3", "-c:a",
                               "mp2", "-f", "mpeg", tone}));
  CDgvFGraph player(nullptr);
  unsigned mode = 0;
  // As the players do: stop, ask whether the file is MPEG audio, open, play.
  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  ASSERT_EQ(player.Play(0, 0), 1);
  clock->advance(500);
  player.Stop();
  ASSERT_EQ(player.CheckMpegAudio(tone.c_str()), 1);
  // Kept only to compare with the graph after the next OpenStream; equal pointers show that the
  // player did not build a new one.
  IGraphBuilder* graph = player.GetGraph();
  ASSERT_EQ(player.OpenStream(tone.c_str(), "MPEGVideo", 0x400), 1);
  EXPECT_EQ(player.GetGraph(), graph) << "rendered into the graph it has";
  ASSERT_EQ(player.Play(0, 0), 1);
  player.GetStatusMode(&mode);
  EXPECT_EQ(mode, 526u);

  // Opened while the item before still plays: the graph is stopped for it, and the
  // item plays instead of failing to render.
  clock->advance(500);
  EXPECT_NO_THROW(player.OpenStream(tone.c_str(), "MPEGVideo", 0x400));
  player.GetStatusMode(&mode);
  EXPECT_EQ(mode, 525u);
  ASSERT_EQ(player.Play(0, 0), 1);

  // Its end is told as a video item's is, so that the play list goes on.
  clock->advance(3100);
  // The tone lasts three seconds and was started from 0, so 3100 ms takes it past its end. This is
  // the first item here to run out, which is why one notice is expected in all.
  EXPECT_EQ(player.HandleGraphEvent(), 1);
  EXPECT_EQ(Notices(), 1u);
  player.GetStatusMode(&mode);
  EXPECT_EQ(mode, 525u);
}

// The filter upstream of a filter's first (input) pin, with a reference; null when none.
IBaseFilter* Upstream(IBaseFilter* filter) {
  // The filter must have at least one pin. The enumerator and both pins are released here, but
  // QueryPinInfo adds a reference to the filter it reports, and that one passes to the caller.
  IEnumPins* pins = nullptr;
  IPin* in = nullptr;
  ULONG got = 0;
  filter->EnumPins(&pins);
  pins->Next(1, &in, &got);
  pins->Release();
  IPin* from = nullptr;
  in->ConnectedTo(&from);
  in->Release();
  if (!from) return nullptr;
  PIN_INFO info{};
  from->QueryPinInfo(&info);
  from->Release();
  return info.pFilter;
}

// The filter downstream of a filter's second (output) pin, with a reference.
IBaseFilter* Downstream(IBaseFilter* filter) {
  IEnumPins* pins = nullptr;
  IPin* two[2] = {};
  ULONG got = 0;
  filter->EnumPins(&pins);
  pins->Next(2, two, &got);
  pins->Release();
  IPin* to = nullptr;
  // A filter with a single pin has no output to follow, so it yields null, as does an output pin
  // that is not connected.
  if (got == 2) two[1]->ConnectedTo(&to);
  for (ULONG i = 0; i < got; ++i) two[i]->Release();
  if (!to) return nullptr;
  PIN_INFO info{};
  to->QueryPinInfo(&info);
  to->Release();
  return info.pFilter;
}

// Null goes through: a null object or a refused interface both give null, so callers can test the
// result alone. On success the caller owns a reference and must release it.
template <class T>
T* Ask(IUnknown* u, REFIID iid) {
  T* p = nullptr;
  return u && SUCCEEDED(u->QueryInterface(iid, reinterpret_cast<void**>(&p))) ? p : nullptr;
}

TEST_F(VcdGraphPlayer, TheChannelSelectionIsKeptInTheSettings) {
  const char* path = "Software\\Kova Corporation\\Zentaro\\Orvex\\VideoWindow";
  auto read = [&](const char* name) {
    HKEY key = nullptr;
    // 99 is not a value the test expects, so a missing key or a missing value shows up as a failed
    // comparison and not as a saved 0.
    DWORD v = 99, type = 0, size = sizeof v;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
      RegCloseKey(key);
    }
    return v;
  };
  {
    // The inner scope ends this player before the settings are read, and the later player is a
    // fresh object, so the selection it reports can only have come from the settings.
    CDgvFGraph player(nullptr);
    EXPECT_EQ(player.GetAuSel(), 2) << "both channels without a saved value";
    player.SetAuSel(1);
  }
  EXPECT_EQ(read("audio_select"), 1u);
  EXPECT_EQ(read("effect_window"), 0u);
  CDgvFGraph again(nullptr);
  EXPECT_EQ(again.GetAuSel(), 1);
}

// The suite's picture filter libraries, registered as an installation registers them.
class VcdPictureFilters : public VcdGraphPlayer {
 protected:
  // The libraries are looked up in the lib folder that sits beside the folder of the test program.
  static std::string Library(const char* name) {
    return (testkit::bin_dir().parent_path() / "lib" / (std::string("lib") + name + ".so"))
        .string();
  }
  void SetUp() override {
    VcdGraphPlayer::SetUp();
    // COM has to be initialised before the libraries are registered. TearDown goes the other way
    // round, ending COM before the base fixture cleans up.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    for (const char* lib : {"effects", "ClarityFilter"})
      ASSERT_EQ(platform::com::register_server_library(Library(lib)), S_OK) << lib;
  }
  void TearDown() override {
    CoUninitialize();
    VcdGraphPlayer::TearDown();
  }
  static std::vector<int> Parameters(IPictureEnhance* enhance) {
    // Filled with -1 so that a parameter the filter does not write stands out in the comparison.
    std::vector<int> v(9, -1);
    enhance->GetParameters(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    return v;
  }
};

TEST_F(VcdPictureFilters, TheDecoderFeedsEffectsThenEnhancementThenTheRenderer) {
  CDgvFGraph player(DwordToHandle(0x1234));
  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  CPictureMciDevice* picture = player.GetPictureDevice();
  ASSERT_TRUE(picture && picture->GetEffects() && picture->GetEnhance());
  IBaseFilter* effects = Ask<IBaseFilter>(picture->GetEffects(), IID_IBaseFilter);
  IBaseFilter* enhance = Ask<IBaseFilter>(picture->GetEnhance(), IID_IBaseFilter);
  ASSERT_TRUE(effects && enhance);
  // Follows the real pin connections in both directions from the two known filters, so the test
  // checks the order in the graph: decoder, effects, enhancement, renderer.
  IBaseFilter* before_enhance = Upstream(enhance);
  EXPECT_EQ(before_enhance, effects);
  IBaseFilter* decoder = Upstream(effects);
  IBaseFilter* renderer = Downstream(enhance);
  ASSERT_TRUE(decoder && renderer);
  IEnumPins* pins = nullptr;
  IPin* renderer_pins[2] = {};
  ULONG count = 0;
  renderer->EnumPins(&pins);
  pins->Next(2, renderer_pins, &count);
  pins->Release();
  EXPECT_EQ(count, 1u) << "the renderer has one pin";
  for (ULONG i = 0; i < count; ++i) renderer_pins[i]->Release();
  // The decoder was told its properties, and the default channel selection (both).
  auto* property = Ask<IMpegDecoderProperty>(decoder, IID_IMpegDecoderProperty);
  ASSERT_TRUE(property);
  for (auto [id, want] : {std::pair{1007, 1}, {1009, 0}, {1010, 0}, {1011, 1}, {1017, 1}}) {
    LONG value = -1;
    EXPECT_EQ(property->GetProperty(id, &value), S_OK);
    EXPECT_EQ(value, want) << id;
  }
  EXPECT_EQ(Parameters(picture->GetEnhance()), (std::vector<int>{256, 0, 128, 180, 0, 0, 0, 1, 0}))
      << "the adjustment of an empty registry";
  // The audio channel follows the selection: left, right, both.
  IMpegAudioChannel* channel = nullptr;
  IEnumFilters* filters = nullptr;
  player.GetGraph()->EnumFilters(&filters);
  ULONG got = 0;
  // channel is tested before Next, so no further filter is fetched once one has answered. The
  // loop's step releases each filter, the matching one included; channel keeps its own reference.
  for (IBaseFilter* f = nullptr; !channel && filters->Next(1, &f, &got) == S_OK; f->Release())
    channel = Ask<IMpegAudioChannel>(f, IID_IMpegAudioChannel);
  filters->Release();
  ASSERT_TRUE(channel);
  // Each pair is a selection and the channel value it must give. Selection 5 lies outside the
  // three choices and gives the same 0 as 2, both channels.
  for (auto [selection, want] : {std::pair{0, 1}, {1, 2}, {2, 0}, {5, 0}}) {
    player.SetAuSel(selection);
    LONG value = -1;
    channel->GetChannel(&value);
    EXPECT_EQ(value, want) << selection;
  }
  channel->Release();

  // The picture goes through both filters to the end of the stream.
  ASSERT_EQ(player.Play(0, 0), 1);
  clock->advance(2100);
  EXPECT_EQ(player.HandleGraphEvent(), 1);
  player.Close();
  // The reference held in property keeps the decoder alive after Close, so it can still be asked
  // what it was told on release.
  LONG value = -1;
  property->GetProperty(1007, &value);
  EXPECT_EQ(value, 0) << "released with 1007 = 0";
  property->Release();
  // before_enhance is the same filter as effects, but Upstream returned it with a reference of its
  // own, so both are released.
  for (IBaseFilter* f : {effects, enhance, before_enhance, decoder, renderer}) f->Release();
}

TEST_F(VcdPictureFilters, TheAdjustmentComesFromTheBarsSettings) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\Orvex", 0,
                            nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (auto [name, value] : {std::pair{"AdjustImagePicture", 0},
                             {"AdjustImageHue", 16},
                             {"AdjustImageSharpness", 2},
                             {"AdjustImageGamma", 3}}) {
    // The list holds ints, while the registry value needs the bytes of a DWORD. The values are
    // written before the player exists, so they are there whenever it reads them.
    const DWORD v = DWORD(value);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
  RegCloseKey(key);
  CDgvFGraph player(nullptr);
  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  ASSERT_TRUE(player.GetPictureDevice()->GetEnhance());
  // Against the list for an empty registry, the first, fourth, fifth and sixth parameters differ;
  // the others keep their defaults.
  EXPECT_EQ(Parameters(player.GetPictureDevice()->GetEnhance()),
            (std::vector<int>{128, 0, 128, 204, 96, 24, 0, 1, 0}));
}

// SetUp registers both libraries for each test, so taking one away here does not carry over to the
// next. The effects filter object still exists, but it must stay unconnected while the clip plays
// to its end.
TEST_F(VcdPictureFilters, WithoutTheEnhancementFilterThePictureStillPlays) {
  // An installation without the enhancement filter's library.
  ASSERT_EQ(platform::com::register_server_library(Library("ClarityFilter"), true), S_OK);
  CDgvFGraph player(DwordToHandle(7));
  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  CPictureMciDevice* picture = player.GetPictureDevice();
  EXPECT_EQ(picture->GetEnhance(), nullptr);
  IBaseFilter* effects = Ask<IBaseFilter>(picture->GetEffects(), IID_IBaseFilter);
  ASSERT_TRUE(effects);
  EXPECT_EQ(Downstream(effects), nullptr) << "the effects filter stays out of the chain";
  effects->Release();
  ASSERT_EQ(player.Play(0, 0), 1);
  clock->advance(2100);
  EXPECT_EQ(player.HandleGraphEvent(), 1);
}

// Records what reaches the notify window.
std::vector<MSG>* g_received = nullptr;
LRESULT NotifyProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Messages obtained from RegisterWindowMessage have numbers from 0xC000 up, so this keeps the
  // effect messages and leaves out ordinary window traffic such as painting and moving.
  if (g_received && msg >= 0xC000) g_received->push_back(MSG{h, msg, w, l, 0, {}});
  return DefWindowProc(h, msg, w, l);
}

class VcdEffectWindow : public VcdPictureFilters {
 protected:
  void SetUp() override {
    VcdPictureFilters::SetUp();
    WNDCLASS wc{};
    wc.lpfnWndProc = NotifyProc;
    wc.lpszClassName = "VcdNotify";
    RegisterClass(&wc);
    // The place matters to the tests: a left edge at 400 leaves room for the effect window beside
    // the video, and a top of 120 is the line it must align with.
    owner = CreateWindowEx(0, "VcdNotify", "Video", WS_POPUP | WS_VISIBLE, 400, 120, 352, 240,
                           nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    g_received = &received;
  }
  void TearDown() override {
    // Cleared before the window is destroyed, because NotifyProc still runs for the messages that
    // DestroyWindow sends and writes through this pointer.
    g_received = nullptr;
    DestroyWindow(owner);
    // The players kept the window's state in the settings; the next test starts without.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Kova Corporation\\Zentaro\\Orvex\\VideoWindow");
    VcdPictureFilters::TearDown();
  }
  // Delivers what was posted; the last registered message that reached the owner.
  MSG Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    // The record is not emptied between calls, so if nothing new has arrived this returns the last
    // message of an earlier call. With no message at all it returns an empty MSG.
    return received.empty() ? MSG{} : received.back();
  }
  static void Click(CFxPane* pane, int id) {
    platform::ui::user_click(GetDlgItem(pane->m_hWnd, id));
  }
  static int FilterMode(CDgvFGraph& player) {
    int mode = -1;
    player.GetPictureDevice()->GetEffects()->GetEffectMode(&mode);
    return mode;
  }
  static int FilterValue(CDgvFGraph& player) {
    // Starts at a value that no test expects, so a filter that does not answer is noticed.
    int value = -99;
    player.GetPictureDevice()->GetEffects()->GetEffectValue(&value);
    return value;
  }

  HWND owner = nullptr;
  std::vector<MSG> received;
};

TEST_F(VcdEffectWindow, TheUsersChoiceReachesTheEffectsFilter) {
  // The system gives the same number for the same name, so the test can find the messages by name
  // and compare them with what the application object holds.
  const UINT operation = RegisterWindowMessage("WM_EFFECT_OPERATION");
  const UINT off = RegisterWindowMessage("WM_EFFECT_OFF");
  CDgvFGraph player(owner);
  EXPECT_EQ(CClipEngineApp::Get().GetEffectOperationMessage(), operation);
  EXPECT_EQ(CClipEngineApp::Get().GetEffectOffMessage(), off);
  EXPECT_EQ(player.ShowFxPane(), 0) << "no graph";
  EXPECT_EQ(player.CreateFxPane(owner), 0) << "off in the settings: made, not shown";
  CFxPane* pane = player.GetFxPane();
  ASSERT_TRUE(pane->m_hWnd);
  EXPECT_FALSE(IsWindowVisible(pane->m_hWnd));
  {
    // the black-and-white choice reads with its ampersand (a single one would be taken as
    // the mark of an access key and not shown)
    char caption[64] = {};
    GetDlgItemText(pane->m_hWnd, CFxPane::kFirstEffect + 8, caption, sizeof caption);
    std::string shown;
    for (const char* c = caption; *c; ++c) {
      // Reads the caption as a window shows it: of a doubled ampersand one is kept, and a single
      // one is dropped. "Black && White" becomes "Black & White", while a caption with one
      // ampersand would lose it and fail the comparison.
      if (*c == '&' && c[1]) ++c;
      shown += *c;
    }
    EXPECT_EQ(shown, "Black & White") << "caption \"" << caption << "\"";
  }

  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  ASSERT_EQ(player.ShowFxPane(), 1);
  EXPECT_TRUE(IsWindowVisible(pane->m_hWnd));
  RECT r{};
  GetWindowRect(pane->m_hWnd, &r);
  // The owner's left edge is at 400, so the effect window's right edge touches it.
  EXPECT_EQ(r.right, 400) << "left of the video";
  EXPECT_EQ(r.top, 120) << "top-aligned with it";

  // Sepia, two steps stronger: each change is posted, and the player hands it on.
  Click(pane, CFxPane::kFirstEffect + 9);
  MSG m = Pump();
  EXPECT_EQ(m.hwnd, owner);
  EXPECT_EQ(m.message, operation);
  EXPECT_EQ(player.OnEffectOperation(m.wParam, m.lParam), 9);
  EXPECT_EQ(FilterMode(player), 9);
  Click(pane, CFxPane::kStronger);
  Click(pane, CFxPane::kStronger);
  EXPECT_EQ(Pump().message, operation);
  // Two clicks were posted but one call is enough, and it is given zeros in place of the message's
  // own parameters; the filter must still end up with the full strength of 2.
  player.OnEffectOperation(0, 0);
  EXPECT_EQ(FilterValue(player), 2);

  // Close: the window goes, the owner hears of it, the effect stays.
  Click(pane, IDCANCEL);
  m = Pump();
  EXPECT_EQ(m.message, off);
  EXPECT_FALSE(IsWindowVisible(pane->m_hWnd));
  EXPECT_EQ(player.OnEffectOff(m.wParam, m.lParam), 0);
  EXPECT_EQ(player.GetEffectMode(), 9);

  // A new stream gets the chosen effect at once.
  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  // No effect message was handed on after this stream was opened, so mode and strength must have
  // been set while opening it.
  EXPECT_EQ(FilterMode(player), 9);
  EXPECT_EQ(FilterValue(player), 2);
}

TEST_F(VcdEffectWindow, TheWindowIsKeptOnAcrossPlayersAndGoesWithThem) {
  {
    // This player ends with the block, so the fact that its window was shown can reach the next
    // player only through what was kept.
    CDgvFGraph player(owner);
    ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
    ASSERT_EQ(player.ShowFxPane(), 1);
    EXPECT_EQ(player.ShowFxPane(), 1) << "already shown";
  }
  // The next player shows it as soon as the window is made; near the screen's left edge
  // it sits at the video's own left.
  MoveWindow(owner, 40, 60, 352, 240, FALSE);
  CVcdCtrl vcd("Q:\\", owner, 1);
  vcd.Load(CVcdCtrl::LoadPlayer);
  // The cast holds because the control was made with 1 as its last argument, which selects the
  // graph player; the control made with 0 further down has none.
  auto* player = static_cast<CDgvFGraph*>(vcd.GetDgvCtrl());
  ASSERT_EQ(vcd.CreateFxPane(owner), 1);
  // The handle is copied because it is still needed after the window is destroyed, to ask IsWindow
  // about it.
  HWND pane = player->GetFxPane()->m_hWnd;
  EXPECT_TRUE(IsWindowVisible(pane));
  RECT r{};
  GetWindowRect(pane, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(vcd.GetEffectMode(), 0);

  // While a stream is open the window is only hidden; without one it goes.
  ASSERT_EQ(player->OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  // The result is 1 both for hiding and for destroying, so the checks on the handle are what tell
  // the two apart: hidden while the stream is open, gone once it is closed.
  EXPECT_EQ(vcd.DestroyFxPane(), 1);
  EXPECT_TRUE(IsWindow(pane));
  EXPECT_FALSE(IsWindowVisible(pane));
  player->Close();
  EXPECT_EQ(vcd.DestroyFxPane(), 1);
  EXPECT_FALSE(IsWindow(pane));
  EXPECT_EQ(vcd.DestroyFxPane(), 0) << "no window left";

  // Without the graph player there is no effect window.
  CVcdCtrl mci("Q:\\", owner, 0);
  mci.Load(CVcdCtrl::LoadPlayer);
  EXPECT_EQ(mci.CreateFxPane(owner), 0);
  EXPECT_EQ(mci.DestroyFxPane(), 0);
  // -1 says there is no effect window to ask, as against 0 from the graph player above, where no
  // effect was chosen.
  EXPECT_EQ(mci.GetEffectMode(), -1);
}

}  // namespace
