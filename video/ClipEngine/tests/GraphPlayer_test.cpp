// The graph player over MPEG files made by ffmpeg, on the virtual clock.
#include "video/DgvFGraph.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/com/com.h"
#include "platform/media/notify.h"
#include "platform/registry.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"
#include "video/PictureMciDevice.h"
#include "video/VcdCtrl.h"

namespace fs = std::filesystem;

namespace {

class VcdGraphPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testkit::make_media_file(dir, {"clip.mpg", 2.0, true}))
        << "ffmpeg could not make the file";
    platform::media::set_notify_sink(
        [this](platform::media::WindowHandle w, UINT m, WPARAM wp, LPARAM lp) {
          std::lock_guard<std::mutex> lock(mu);
          notices.push_back({w, m, wp, lp});
        });
  }
  void TearDown() override {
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
  EXPECT_EQ(player.HandleGraphEvent(), 0);

  // A range: the stop time ends the item.
  ASSERT_EQ(player.Play(0, 1000), 1);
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
    ADD_FAILURE() << "no 64254";
  } catch (const CVcdCtrlException& e) {
    EXPECT_EQ(e.GetCause(), 64254u);
  }
  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  EXPECT_EQ(player.Seek(2500, &out), 1);
  EXPECT_EQ(out, 1) << "past the end: nothing moves";
  EXPECT_EQ(player.GetPlayingPosInMilliSec(), 0);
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

// The filter upstream of a filter's first (input) pin, with a reference; null when none.
IBaseFilter* Upstream(IBaseFilter* filter) {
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
  if (got == 2) two[1]->ConnectedTo(&to);
  for (ULONG i = 0; i < got; ++i) two[i]->Release();
  if (!to) return nullptr;
  PIN_INFO info{};
  to->QueryPinInfo(&info);
  to->Release();
  return info.pFilter;
}

template <class T>
T* Ask(IUnknown* u, REFIID iid) {
  T* p = nullptr;
  return u && SUCCEEDED(u->QueryInterface(iid, reinterpret_cast<void**>(&p))) ? p : nullptr;
}

TEST_F(VcdGraphPlayer, TheChannelSelectionIsKeptInTheSettings) {
  const char* path = "Software\\Kova Corporation\\Zentaro\\Orvex\\VideoWindow";
  auto read = [&](const char* name) {
    HKEY key = nullptr;
    DWORD v = 99, type = 0, size = sizeof v;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
      RegCloseKey(key);
    }
    return v;
  };
  {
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
  static std::string Library(const char* name) {
    return (testkit::bin_dir().parent_path() / "lib" / (std::string("lib") + name + ".so"))
        .string();
  }
  void SetUp() override {
    VcdGraphPlayer::SetUp();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    for (const char* lib : {"effects", "ClarityFilter"})
      ASSERT_EQ(platform::com::register_server_library(Library(lib)), S_OK) << lib;
  }
  void TearDown() override {
    CoUninitialize();
    VcdGraphPlayer::TearDown();
  }
  static std::vector<int> Parameters(IPictureEnhance* enhance) {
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
  for (IBaseFilter* f = nullptr; !channel && filters->Next(1, &f, &got) == S_OK; f->Release())
    channel = Ask<IMpegAudioChannel>(f, IID_IMpegAudioChannel);
  filters->Release();
  ASSERT_TRUE(channel);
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
  LONG value = -1;
  property->GetProperty(1007, &value);
  EXPECT_EQ(value, 0) << "released with 1007 = 0";
  property->Release();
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
    const DWORD v = DWORD(value);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
  RegCloseKey(key);
  CDgvFGraph player(nullptr);
  ASSERT_EQ(player.OpenStream(clip.c_str(), "MPEGVideo", 0x400), 1);
  ASSERT_TRUE(player.GetPictureDevice()->GetEnhance());
  EXPECT_EQ(Parameters(player.GetPictureDevice()->GetEnhance()),
            (std::vector<int>{128, 0, 128, 204, 96, 24, 0, 1, 0}));
}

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

}  // namespace
