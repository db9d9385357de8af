// The audio scope in a graph on the virtual clock: what it draws into a window while the
// sound plays and while it is paused, how its format is chosen, and its format page.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "filters/wave_gauge.h"
#include "graph.h"
#include "platform/clock.h"
#include "platform/controls/dialog.h"
#include "platform/controls/listbox.h"
#include "platform/controls/message_box.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/media/propertypage.h"
#include "platform/ui.h"
#include "platform/ui/paint.h"

namespace {

using namespace filters::testing;

// The scope's rectangle inside the test's window.
constexpr int kX = 10, kY = 5, kW = 280, kH = 72;
constexpr COLORREF kOrange = RGB(255, 144, 0), kGrey = RGB(216, 216, 216);

class WaveGauge : public Registered {
 protected:
  void SetUp() override {
    Registered::SetUp();
    window_ = CreateWindowEx(0, "Static", "scope", WS_POPUP | WS_VISIBLE, 0, 0, 320, 100, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window_);
    Registered::TearDown();
  }

  // The rows of the scope's rectangle where a colour is drawn (right of the mode text).
  std::set<int> rows_of(COLORREF color) {
    std::set<int> rows;
    HDC dc = GetWindowDC(window_);
    for (int y = 0; y < kH; ++y)
      for (int x = 150; x < kW; ++x)
        if (GetPixel(dc, kX + x, kY + y) == color) rows.insert(y);
    ReleaseDC(window_, dc);
    return rows;
  }
  std::string picture() {
    std::string p;
    HDC dc = GetWindowDC(window_);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) p += static_cast<char>(GetPixel(dc, kX + x, kY + y) & 0xFF);
    ReleaseDC(window_, dc);
    return p;
  }

  HWND window_ = nullptr;
};

testkit::SyntheticSource::Options pcm(int rate, int channels, int samples) {
  testkit::SyntheticSource::Options so;
  so.type = testkit::pcm_type(rate, channels, 16);
  so.duration = 320000;  // 32 ms a sample
  so.bytes = rate * 32 / 1000 * channels * 2;
  so.samples = samples;
  so.buffers = 2;
  return so;
}

testkit::RecordingSink::Options any_pcm() {
  testkit::RecordingSink::Options ko;
  ko.accept = {CMediaType(&MEDIATYPE_Audio)};
  ko.keep_all_data = true;
  return ko;
}

// Moves the virtual clock on by `ms`, a display period at a time, each once a thread
// waits on the clock.
void advance(platform::VirtualClock& clock, int ms) {
  for (int t = 0; t < ms; t += 20) {
    ASSERT_TRUE(clock.await_waiters(1));
    clock.advance(20);
  }
}

// The display thread draws on its own, a display period after it last woke: until the
// picture shows what is asked, the clock moves on a period at a time (and the test waits,
// in real time, briefly for the thread).
template <class Pred>
bool eventually(platform::VirtualClock& clock, Pred pred) {
  for (int i = 0; i < 100; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (pred()) return true;
    clock.await_waiters(1, 100);
    clock.advance(20);
  }
  return pred();
}

TEST_F(WaveGauge, DrawsWhatIsHeardNowAndSilenceWhilePaused) {
  platform::ScopedVirtualClock clock;
  for (int channels : {2, 1}) {
    SCOPED_TRACE(channels);
    ComPtr<IBaseFilter> f = create<IBaseFilter>(CLSID_WaveGauge, IID_IBaseFilter);
    ComPtr<IKovaWaveGauge> gauge = ask<IKovaWaveGauge>(f.get(), IID_IKovaWaveGauge);
    ASSERT_EQ(gauge->SetWindow(window_), S_OK);
    ASSERT_EQ(gauge->SetRect(kX, kY, kW, kH), S_OK);
    ASSERT_EQ(gauge->SetMode(1), S_OK);
    Chain chain(f.get(), pcm(8000, channels, 40), any_pcm());
    ASSERT_EQ(chain.out_result, S_OK);
    ComPtr<IMediaControl> mc = ask<IMediaControl>(chain.graph.get(), IID_IMediaControl);
    ASSERT_EQ(mc->Run(), S_OK);
    ASSERT_TRUE(chain.sink->wait_for_end());  // every sample captured, none heard yet

    // Half a second in, the wave of the sound then: traces off the centre line; the right
    // one only for stereo.
    advance(*clock, 500);
    EXPECT_TRUE(eventually(*clock, [&] { return rows_of(kOrange).size() > 4; }));
    const std::string at_half = picture();
    EXPECT_EQ(rows_of(kGrey).empty(), channels == 1);
    advance(*clock, 300);
    EXPECT_TRUE(eventually(*clock, [&] { return picture() != at_half; }));  // it follows the clock

    // Paused: the wave of the entry being heard, drawn as silence - flat on the centre line.
    ASSERT_EQ(mc->Pause(), S_OK);
    advance(*clock, 40);
    auto flat = [&] {
      const auto rows = rows_of(kOrange);
      return !rows.empty() && rows.size() <= 2 && *rows.rbegin() - *rows.begin() <= 1;
    };
    EXPECT_TRUE(eventually(*clock, flat));

    // Spectrum and level of the sound at the same place once it runs again.
    ASSERT_EQ(gauge->SetMode(2), S_OK);
    ASSERT_EQ(mc->Run(), S_OK);
    advance(*clock, 100);
    EXPECT_TRUE(
        eventually(*clock, [&] { return !rows_of(RGB(255, 72, 0)).empty(); }));  // the bars' caps
    EXPECT_FALSE(rows_of(kOrange).empty());                                      // the bars
    ASSERT_EQ(gauge->SetMode(3), S_OK);
    advance(*clock, 40);
    // Segments, lit or not, two pixels thick on a 3-pixel pitch from the base line up.
    auto segments = [&] {
      auto rows = rows_of(kOrange);
      rows.merge(rows_of(RGB(127, 90, 0)));
      return rows.count(kH - 8) && rows.count(kH - 9) && !rows.count(kH - 10) &&
             rows.count(kH - 11);
    };
    EXPECT_TRUE(eventually(*clock, segments));
    ASSERT_EQ(mc->Stop(), S_OK);
    // Stopped: the picture is cleared.
    EXPECT_TRUE(rows_of(kOrange).empty());
  }
}

TEST_F(WaveGauge, PassesSoundOnUnchangedWithOrWithoutAWindow) {
  for (bool window : {false, true}) {
    ComPtr<IBaseFilter> f = create<IBaseFilter>(CLSID_WaveGauge, IID_IBaseFilter);
    if (window) ask<IKovaWaveGauge>(f.get(), IID_IKovaWaveGauge)->SetWindow(window_);
    Chain chain(f.get(), pcm(8000, 1, 5), any_pcm());
    ASSERT_EQ(chain.out_result, S_OK);
    const auto got = chain.play();
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 5; ++i)
      for (size_t k = 0; k < got[i].data.size(); ++k)
        ASSERT_EQ(got[i].data[k], testkit::SyntheticSource::byte_of(i, static_cast<int>(k)));
  }
}

TEST_F(WaveGauge, StoppingWhatNeverRanReturns) {
  ComPtr<IBaseFilter> f = create<IBaseFilter>(CLSID_WaveGauge, IID_IBaseFilter);
  Chain chain(f.get(), pcm(8000, 1, 5), any_pcm());
  ComPtr<IMediaControl> mc = ask<IMediaControl>(chain.graph.get(), IID_IMediaControl);
  ASSERT_EQ(mc->Pause(), S_OK);
  EXPECT_EQ(mc->Stop(), S_OK);
  EXPECT_EQ(f->Stop(), S_OK);
}

TEST_F(WaveGauge, TakesPcmOnlyAndTheTypeSelected) {
  ComPtr<IBaseFilter> f = create<IBaseFilter>(CLSID_WaveGauge, IID_IBaseFilter);
  ComPtr<IPin> in = pin(f.get(), PINDIR_INPUT);
  CMediaType stereo = testkit::pcm_type(44100, 2, 16);
  EXPECT_EQ(in->QueryAccept(&stereo), S_OK);
  CMediaType video = testkit::video_type(MEDIASUBTYPE_RGB24, 16, 16, 24);
  EXPECT_NE(in->QueryAccept(&video), S_OK);
  // Frames of no width would divide the capture by zero.
  CMediaType broken = testkit::pcm_type(8000, 1, 16);
  reinterpret_cast<WAVEFORMATEX*>(broken.Format())->nBlockAlign = 0;
  EXPECT_NE(in->QueryAccept(&broken), S_OK);

  ComPtr<IScopeFormat> format = ask<IScopeFormat>(f.get(), IID_IScopeFormat);
  CMediaType mono = testkit::pcm_type(8000, 1, 16);
  ASSERT_EQ(format->SetMediaType(&mono), S_OK);
  EXPECT_NE(in->QueryAccept(&stereo), S_OK);
  EXPECT_EQ(in->QueryAccept(&mono), S_OK);
  ASSERT_EQ(format->SetMediaType(nullptr), S_OK);
  EXPECT_EQ(in->QueryAccept(&stereo), S_OK);

  // Connected to a source that offers only mono: stereo cannot be had from it.
  Chain chain(f.get(), pcm(8000, 1, 200), any_pcm());
  ASSERT_EQ(chain.out_result, S_OK);
  EXPECT_EQ(format->SetMediaType(&stereo), VFW_E_TYPE_NOT_ACCEPTED);
  const auto calls = platform::ui::message_box_calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().text, "Upstream filter cannot provide this type");
  EXPECT_EQ(calls.back().caption, "Format Selection");
  CMediaType* selected = nullptr;
  format->GetMediaType(&selected);
  EXPECT_FALSE(selected->IsValid());

  ComPtr<IMediaControl> mc = ask<IMediaControl>(chain.graph.get(), IID_IMediaControl);
  ASSERT_EQ(mc->Run(), S_OK);
  FILTER_STATE state;
  format->GetState(&state);
  EXPECT_EQ(state, State_Running);
  EXPECT_EQ(format->SetMediaType(&mono), E_UNEXPECTED);
  mc->Stop();
}

TEST_F(WaveGauge, TheFormatPageListsTheUpstreamTypes) {
  using namespace wave_gauge;
  ComPtr<IBaseFilter> f = create<IBaseFilter>(CLSID_WaveGauge, IID_IBaseFilter);
  Chain chain(f.get(), pcm(44100, 2, 200), any_pcm());
  ASSERT_EQ(chain.out_result, S_OK);
  ComPtr<IScopeFormat> format = ask<IScopeFormat>(f.get(), IID_IScopeFormat);
  platform::media::PropertyPageHost host;
  ASSERT_EQ(host.open(CLSID_WaveGaugePropertyPage, f.get()), S_OK);
  EXPECT_EQ(host.title(), "NullIP");
  ASSERT_EQ(host.activate(), S_OK);
  HWND page = host.page_window();
  HWND list = GetDlgItem(page, kTypeList);
  ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 2);
  char text[256] = {};
  SendMessage(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Any Media Type/Sub Type");
  SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::string(text), "Major Type:  " + media_guid_name(MEDIATYPE_Audio) +
                                   " - Sub Type:  " + media_guid_name(MEDIASUBTYPE_PCM) +
                                   " - Format:  PCM: 44.100 KHz 16 bit stereo ");
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
  EXPECT_TRUE(IsWindowEnabled(list));

  // Picking the type selects it in the filter; entry 0 returns to any type.
  SendMessage(list, LB_SETCURSEL, 1, 0);
  SendMessage(page, WM_COMMAND, MAKEWPARAM(kTypeList, LBN_SELCHANGE),
              reinterpret_cast<LPARAM>(list));
  EXPECT_TRUE(host.dirty());
  ASSERT_EQ(host.apply(), S_OK);
  CMediaType* selected = nullptr;
  format->GetMediaType(&selected);
  EXPECT_EQ(*selected, testkit::pcm_type(44100, 2, 16));
  SendMessage(list, LB_SETCURSEL, 0, 0);
  SendMessage(page, WM_COMMAND, MAKEWPARAM(kTypeList, LBN_SELCHANGE),
              reinterpret_cast<LPARAM>(list));
  ASSERT_EQ(host.apply(), S_OK);
  EXPECT_FALSE(selected->IsValid());
  EXPECT_EQ(host.close(), S_OK);

  // Shown while the graph runs, the list stays disabled.
  ComPtr<IMediaControl> mc = ask<IMediaControl>(chain.graph.get(), IID_IMediaControl);
  ASSERT_EQ(mc->Run(), S_OK);
  platform::media::PropertyPageHost running;
  ASSERT_EQ(running.open(CLSID_WaveGaugePropertyPage, f.get()), S_OK);
  ASSERT_EQ(running.activate(), S_OK);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(running.page_window(), kTypeList)));
  EXPECT_EQ(SendMessage(GetDlgItem(running.page_window(), kTypeList), LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(running.close(), S_OK);
  mc->Stop();
}

}  // namespace
