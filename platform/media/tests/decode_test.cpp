// Rendering files through the file source, the decoders and the renderers: the graph a
// file gets, playing on the virtual clock, rewiring, the decoded pictures against the
// encoder program's own decoding, seeking, and damaged files.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "../src/filters/media_filters.h"
#include "pictures.h"
#include "platform/clock.h"
#include "platform/com/object.h"
#include "platform/gdi/dc.h"
#include "platform/media/baseclasses.h"
#include "platform/media/graph.h"
#include "platform/text.h"
#include "platform/ui/messages.h"
#include "platform/ui/metrics.h"
#include "platform/ui/paint.h"
#include "platform/ui/queues.h"
#include "platform/ui/windows.h"
#include "sound_fixtures.h"
#include "testkit/filters.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"

namespace media = platform::media;
namespace fs = std::filesystem;
using platform::com::ComPtr;

namespace {

template <class I>
ComPtr<I> ask(IUnknown* o, REFIID iid) {
  I* p = nullptr;
  if (o) o->QueryInterface(iid, reinterpret_cast<void**>(&p));
  return ComPtr<I>(p);
}

std::vector<ComPtr<IPin>> pins_of(IBaseFilter* f) {
  std::vector<ComPtr<IPin>> out;
  ComPtr<IEnumPins> e;
  f->EnumPins(reinterpret_cast<IEnumPins**>(e.out()));
  IPin* p = nullptr;
  while (e->Next(1, &p, nullptr) == S_OK) out.emplace_back(p);
  return out;
}

ComPtr<IPin> peer(IPin* p) {
  IPin* other = nullptr;
  p->ConnectedTo(&other);
  return ComPtr<IPin>(other);
}

ComPtr<IBaseFilter> owner(IPin* p) {
  PIN_INFO info;
  if (FAILED(p->QueryPinInfo(&info))) return {};
  return ComPtr<IBaseFilter>(info.pFilter);
}

CLSID class_of(IBaseFilter* f) {
  CLSID c{};
  f->GetClassID(&c);
  return c;
}

struct Graph {
  ComPtr<IGraphBuilder> gb;
  ComPtr<IMediaControl> mc;
  ComPtr<IMediaEvent> me;
  ComPtr<IMediaPosition> mp;
  Graph() {
    IGraphBuilder* g = nullptr;
    EXPECT_EQ(
        media::create_instance(CLSID_FilterGraph, IID_IGraphBuilder, reinterpret_cast<void**>(&g)),
        S_OK);
    gb = ComPtr<IGraphBuilder>(g);
    mc = ask<IMediaControl>(g, IID_IMediaControl);
    me = ask<IMediaEvent>(g, IID_IMediaEvent);
    mp = ask<IMediaPosition>(g, IID_IMediaPosition);
  }
  HRESULT render(const fs::path& p) {
    const std::u16string w = platform::text::utf8_to_utf16(p.string());
    return gb->RenderFile(w.c_str(), nullptr);
  }
  void no_clock() { ask<IMediaFilter>(gb.get(), IID_IMediaFilter)->SetSyncSource(nullptr); }
  LONG next_event(LONG timeout, LONG_PTR* param = nullptr) {
    LONG code = 0;
    LONG_PTR p1, p2;
    if (me->GetEvent(&code, &p1, &p2, timeout) != S_OK) return -1;
    if (param) *param = p1;
    return code;
  }
  std::vector<ComPtr<IBaseFilter>> filters() {
    std::vector<ComPtr<IBaseFilter>> out;
    ComPtr<IEnumFilters> e;
    gb->EnumFilters(reinterpret_cast<IEnumFilters**>(e.out()));
    IBaseFilter* f = nullptr;
    while (e->Next(1, &f, nullptr) == S_OK) out.emplace_back(f);
    return out;
  }
  ComPtr<IBaseFilter> find(REFCLSID c) {
    for (auto& f : filters())
      if (class_of(f.get()) == c) return f;
    return {};
  }
  // The video renderer as a player finds it: the filter with exactly one pin, an input
  // connected with the video type.
  ComPtr<IBaseFilter> video_renderer() { return renderer(MEDIATYPE_Video); }
  ComPtr<IBaseFilter> renderer(REFGUID major) {
    for (auto& f : filters()) {
      auto pins = pins_of(f.get());
      if (pins.size() != 1) continue;
      PIN_DIRECTION d;
      pins[0]->QueryDirection(&d);
      AM_MEDIA_TYPE mt;
      if (d != PINDIR_INPUT || pins[0]->ConnectionMediaType(&mt) != S_OK) continue;
      const bool wanted = mt.majortype == major;
      FreeMediaType(mt);
      if (wanted) return f;
    }
    return {};
  }
};

// Counts the pictures that pass, changing nothing; from the one after `fail_after` on, it
// fails them without a word to the graph.
class Counter final : public CTransInPlaceFilter {
 public:
  static Counter* make() {
    HRESULT hr = S_OK;
    auto* f = new Counter(&hr);
    f->NonDelegatingAddRef();
    return f;
  }
  HRESULT CheckInputType(const CMediaType* mt) override {
    return *mt->Type() == MEDIATYPE_Video ? S_OK : E_INVALIDARG;
  }
  HRESULT Transform(IMediaSample*) override { return ++count > fail_after ? E_FAIL : S_OK; }
  std::atomic<int> count{0};
  int fail_after = INT_MAX;

 private:
  explicit Counter(HRESULT* phr)
      : CTransInPlaceFilter(NAME("counter"), nullptr,
                            platform::com::guid("{5E0C1D2B-3A49-4F58-8E67-7D8C9B0A1F22}"), phr,
                            false) {}
};

uint64_t rendered(IBaseFilter* renderer, REFERENCE_TIME* last = nullptr) {
  auto r = ask<media::detail::IRenderedSamples>(renderer, media::detail::IRenderedSamples::kIID);
  uint64_t n = 0;
  if (r) r->GetRendered(&n, last);
  return n;
}

// Waits (real time) until a renderer has taken `n` samples.
bool wait_rendered(IBaseFilter* renderer, uint64_t n) {
  for (int i = 0; i < 5000; ++i) {
    if (rendered(renderer) >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class DecodeTest : public testing::Test {
 protected:
  fs::path make(const testkit::MediaFile& f) {
    EXPECT_TRUE(testkit::make_media_file(dir_, f)) << "ffmpeg could not make " << f.name;
    return dir_ / f.name;
  }
  // Picture `n` of a 160x120 clip as the encoder program decodes it: BGRA, top row first.
  std::string encoder_picture(const fs::path& clip, int n) {
    return mediatest::encoder_picture(dir_, clip, n);
  }
  fs::path dir_ = testkit::make_temp_dir();
};

}  // namespace

TEST_F(DecodeTest, AFileGetsASourceDecodersAndRenderersAndPlaysToItsEndOnTheClock) {
  platform::ScopedVirtualClock vc;
  const fs::path clip = make({"clip.mpg", 2.0, true});
  Graph g;
  ASSERT_EQ(g.render(clip), S_OK);
  // source -> video decoder -> video renderer, source -> audio decoder -> audio renderer
  ComPtr<IBaseFilter> source = g.find(media::detail::CLSID_FileSource);
  ASSERT_TRUE(source);
  FILTER_INFO info;
  source->QueryFilterInfo(&info);
  info.pGraph->Release();
  EXPECT_EQ(platform::text::utf16_to_utf8(info.achName), clip.string());
  std::vector<std::vector<CLSID>> chains;
  for (auto& p : pins_of(source.get())) {
    std::vector<CLSID> chain;
    ComPtr<IPin> at = p;
    while (ComPtr<IPin> next = peer(at.get())) {
      ComPtr<IBaseFilter> f = owner(next.get());
      chain.push_back(class_of(f.get()));
      at.reset();
      for (auto& q : pins_of(f.get())) {
        PIN_DIRECTION d;
        q->QueryDirection(&d);
        if (d == PINDIR_OUTPUT) at = q;
      }
      if (!at) break;
    }
    chains.push_back(chain);
  }
  using namespace media::detail;
  EXPECT_EQ(chains, (std::vector<std::vector<CLSID>>{{CLSID_VideoDecoder, CLSID_VideoRenderer},
                                                     {CLSID_AudioDecoder, CLSID_AudioRenderer}}));
  ComPtr<IBaseFilter> video = g.video_renderer(), audio = g.find(CLSID_AudioRenderer);
  ASSERT_TRUE(video && audio);
  AM_MEDIA_TYPE mt;
  ASSERT_EQ(pins_of(video.get())[0]->ConnectionMediaType(&mt), S_OK);
  EXPECT_EQ(mt.subtype, MEDIASUBTYPE_RGB32);  // shown as it comes
  EXPECT_EQ(HEADER(mt.pbFormat)->biWidth, 160);
  FreeMediaType(mt);
  // The decoders answer the interfaces players look for.
  EXPECT_TRUE(
      ask<IMpegDecoderProperty>(g.find(CLSID_VideoDecoder).get(), IID_IMpegDecoderProperty));
  EXPECT_TRUE(ask<IMpegAudioChannel>(g.find(CLSID_AudioDecoder).get(), IID_IMpegAudioChannel));

  // The renderers take each sample at its time on the clock; paused, the first picture.
  ASSERT_EQ(g.mc->Pause(), S_OK);
  ASSERT_TRUE(wait_rendered(video.get(), 1));
  ASSERT_EQ(g.mc->Run(), S_OK);
  vc->advance(1000);
  ASSERT_TRUE(wait_rendered(video.get(), 25));
  REFERENCE_TIME last = 0;
  const uint64_t seen = rendered(video.get(), &last);
  EXPECT_LE(seen, 27u);  // nothing ahead of its time
  EXPECT_LE(last, 10'000'000);
  EXPECT_EQ(g.next_event(0), -1);
  double length = 0;
  g.mp->get_Duration(&length);
  vc->advance(static_cast<uint64_t>(length * 1000) - 1000 + 1);
  EXPECT_EQ(g.next_event(0), EC_COMPLETE);
  ASSERT_TRUE(wait_rendered(video.get(), 50));
  ASSERT_TRUE(wait_rendered(audio.get(), 10));
}

TEST_F(DecodeTest, AGraphWithoutTheDecoderInterfacesPlays) {
  platform::ScopedVirtualClock vc;
  const fs::path tone = make({"tone.wav", 2.0, false});
  Graph g;
  ASSERT_EQ(g.render(tone), S_OK);
  int decoder_properties = 0;
  for (auto& f : g.filters())
    if (ask<IMpegDecoderProperty>(f.get(), IID_IMpegDecoderProperty)) ++decoder_properties;
  EXPECT_EQ(decoder_properties, 0);
  ASSERT_EQ(g.mc->Run(), S_OK);
  vc->advance(2100);
  EXPECT_EQ(g.next_event(0), EC_COMPLETE);
}

TEST_F(DecodeTest, ATransformInsertedBetweenDecoderAndRendererSeesEveryPicture) {
  platform::ScopedVirtualClock vc;
  const fs::path clip = make({"clip.mpg", 2.0, true});
  Graph g;
  ASSERT_EQ(g.render(clip), S_OK);
  ComPtr<IBaseFilter> renderer = g.video_renderer();
  ASSERT_TRUE(renderer);
  ComPtr<IPin> r = pins_of(renderer.get())[0];
  ComPtr<IPin> d = peer(r.get());
  auto* counter = Counter::make();
  ASSERT_EQ(g.gb->AddFilter(counter, nullptr), S_OK);
  ASSERT_EQ(g.gb->Disconnect(r.get()), S_OK);
  ASSERT_EQ(g.gb->Disconnect(d.get()), S_OK);
  ASSERT_EQ(g.gb->Connect(d.get(), counter->GetPin(0)), S_OK);
  ASSERT_EQ(g.gb->Connect(counter->GetPin(1), r.get()), S_OK);
  EXPECT_EQ(g.video_renderer().get(), renderer.get());

  ASSERT_EQ(g.mc->Run(), S_OK);
  vc->advance(2100);
  EXPECT_EQ(g.next_event(0), EC_COMPLETE);
  ASSERT_TRUE(wait_rendered(renderer.get(), 50));
  EXPECT_EQ(counter->count, 50);
  g.mc->Stop();
  counter->Release();
}

TEST_F(DecodeTest, AStreamAFilterFailsWithoutAWordEndsTheRunAndTheOtherStreamsPlayOn) {
  // 100 pictures: more than the file source queues for one stream.
  const fs::path clip = make({"clip.mpg", 4.0, true});
  Graph g;
  ASSERT_EQ(g.render(clip), S_OK);
  ComPtr<IBaseFilter> sound = g.renderer(MEDIATYPE_Audio);
  ASSERT_TRUE(sound);
  // Between the file source and the video decoder: fails the sixth picture on.
  ComPtr<IBaseFilter> decoder = owner(peer(pins_of(g.video_renderer().get())[0].get()).get());
  ComPtr<IPin> in;
  for (auto& p : pins_of(decoder.get())) {
    PIN_DIRECTION d;
    p->QueryDirection(&d);
    if (d == PINDIR_INPUT) in = p;
  }
  ComPtr<IPin> out = peer(in.get());
  auto* failing = Counter::make();
  failing->fail_after = 5;
  ASSERT_EQ(g.gb->AddFilter(failing, nullptr), S_OK);
  ASSERT_EQ(g.gb->Disconnect(in.get()), S_OK);
  ASSERT_EQ(g.gb->Disconnect(out.get()), S_OK);
  ASSERT_EQ(g.gb->Connect(out.get(), failing->GetPin(0)), S_OK);
  ASSERT_EQ(g.gb->Connect(failing->GetPin(1), in.get()), S_OK);

  g.no_clock();
  ASSERT_EQ(g.mc->Run(), S_OK);
  LONG_PTR why = 0;
  EXPECT_EQ(g.next_event(10'000, &why), EC_ERRORABORT) << "the run never ended";
  EXPECT_EQ(why, E_FAIL);
  // The sound is read and played to its end all the same.
  REFERENCE_TIME last = 0;
  for (int i = 0; i < 10'000 && last < 39 * UNITS / 10; ++i) {
    rendered(sound.get(), &last);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GE(last, 39 * UNITS / 10) << "the last sound played starts at " << last;
  g.mc->Stop();
  failing->Release();
}

// Picture `n` of a clip as the video decoder gives it to a sink that takes 32-bit RGB only
// (rows bottom-up), each picture's start time in `starts`.
void decoder_picture(const fs::path& clip, size_t n, std::vector<uint8_t>* picture,
                     std::vector<REFERENCE_TIME>* starts = nullptr) {
  // The renderer goes; a sink that takes 32-bit RGB only comes in its place.
  Graph g;
  ASSERT_EQ(g.render(clip), S_OK);
  ComPtr<IBaseFilter> renderer = g.video_renderer();
  ComPtr<IPin> d = peer(pins_of(renderer.get())[0].get());
  ASSERT_EQ(g.gb->RemoveFilter(renderer.get()), S_OK);
  testkit::RecordingSink::Options o;
  CMediaType rgb32(&MEDIATYPE_Video);
  rgb32.SetSubtype(&MEDIASUBTYPE_RGB32);
  rgb32.SetFormatType(&GUID_NULL);
  o.accept = {rgb32};
  o.keep_all_data = true;
  auto* sink = testkit::RecordingSink::make(o);
  ASSERT_EQ(g.gb->AddFilter(sink, u"Sink"), S_OK);
  ASSERT_EQ(g.gb->Connect(d.get(), sink->GetPin(0)), S_OK);
  EXPECT_EQ(sink->connection_type().subtype, MEDIASUBTYPE_RGB32);

  g.no_clock();
  EXPECT_EQ(g.mc->Run(), S_OK);
  EXPECT_EQ(g.next_event(INFINITE), EC_COMPLETE);
  g.mc->Stop();
  const auto got = sink->samples();
  sink->Release();
  if (starts)
    for (const auto& sample : got) starts->push_back(sample.start);
  if (got.size() > n) *picture = got[n].data;
}

TEST_F(DecodeTest, DecodedPictureFiftyEqualsTheEncoderProgramsOwnDecoding) {
  const fs::path clip = make({"clip.mpg", 3.0, true});
  const std::string want = encoder_picture(clip, 50);
  ASSERT_EQ(want.size(), 160u * 120u * 4u);
  std::vector<REFERENCE_TIME> starts;
  std::vector<uint8_t> frame;
  decoder_picture(clip, 50, &frame, &starts);
  ASSERT_GE(starts.size(), 75u);
  ASSERT_EQ(frame.size(), want.size());
  int worst = 0;
  for (int y = 0; y < 120; ++y)  // our rows run bottom-up
    for (int x = 0; x < 160 * 4; ++x) {
      if (x % 4 == 3) continue;  // the unused fourth byte
      const int a = frame[static_cast<size_t>((119 - y) * 640 + x)];
      const int b = static_cast<uint8_t>(want[static_cast<size_t>(y * 640 + x)]);
      worst = std::max(worst, std::abs(a - b));
    }
  EXPECT_LE(worst, 2);
  EXPECT_EQ(starts[51] - starts[50], 400000);  // 25 pictures a second
}

// A picture shown at its own size is the decoder's picture exactly.
TEST_F(DecodeTest, APictureShownAtItsOwnSizeIsTheDecodersPictureExactly) {
  const fs::path clip = make({"clip.mpg", 3.0, true});
  std::vector<uint8_t> want;
  decoder_picture(clip, 50, &want);
  ASSERT_EQ(want.size(), 160u * 120u * 4u);
  platform::ScopedVirtualClock vc;
  HWND player = mediatest::make_player_window();
  Graph g;
  ASSERT_EQ(g.render(clip), S_OK);
  auto vw = ask<IVideoWindow>(g.gb.get(), IID_IVideoWindow);
  ASSERT_TRUE(vw);
  ASSERT_EQ(vw->put_Owner(reinterpret_cast<OAHWND>(player)), S_OK);
  ASSERT_EQ(vw->put_WindowStyle(static_cast<LONG>(WS_CHILD)), S_OK);
  ASSERT_EQ(vw->SetWindowPosition(10, 20, 160, 120), S_OK);
  ComPtr<IBaseFilter> renderer = g.video_renderer();
  ASSERT_EQ(g.mc->Run(), S_OK);
  vc->advance(2020);  // picture 50 is due at 2 s, picture 51 at 2.04 s
  ASSERT_TRUE(wait_rendered(renderer.get(), 51));
  const platform::gdi::Surface got = mediatest::capture(GetWindow(player, GW_CHILD));
  ASSERT_EQ(got.width, 160);
  ASSERT_EQ(got.height, 120);
  int differing = 0;
  for (int y = 0; y < 120; ++y)  // the decoder's rows run bottom-up
    for (int x = 0; x < 160; ++x) {
      const uint8_t* p = &want[static_cast<size_t>((119 - y) * 640 + x * 4)];
      const uint32_t bgr = p[0] | p[1] << 8 | p[2] << 16;
      if ((got.at(x, y) & 0xFFFFFF) != bgr) ++differing;
    }
  EXPECT_EQ(differing, 0);
  g.mc->Stop();
  DestroyWindow(player);
}

TEST_F(DecodeTest, SeekingWhileRunningFlushesAndGoesOnFromThere) {
  platform::ScopedVirtualClock vc;
  const fs::path clip = make({"clip.mpg", 3.0, true});
  Graph g;
  ASSERT_EQ(g.render(clip), S_OK);
  ComPtr<IBaseFilter> video = g.video_renderer();
  ASSERT_EQ(g.mc->Run(), S_OK);
  vc->advance(500);
  ASSERT_TRUE(wait_rendered(video.get(), 12));
  ASSERT_EQ(g.mp->put_CurrentPosition(2.0), S_OK);
  double pos = 0;
  g.mp->get_CurrentPosition(&pos);
  EXPECT_DOUBLE_EQ(pos, 2.0);
  // The stream starts again at 2 s: the pictures taken are those of its first 40 ms.
  const uint64_t before = rendered(video.get());
  vc->advance(40);
  ASSERT_TRUE(wait_rendered(video.get(), before + 1));
  REFERENCE_TIME last = -1;
  rendered(video.get(), &last);
  EXPECT_GT(last, -400000);
  EXPECT_LE(last, 400000);
  double length = 0;
  g.mp->get_Duration(&length);
  vc->advance(static_cast<uint64_t>((length - 2.0) * 1000));
  EXPECT_EQ(g.next_event(0), EC_COMPLETE);
  ASSERT_TRUE(wait_rendered(video.get(), before + 24));
  // Stopped and run again, it goes on from where it stopped.
  ASSERT_EQ(g.mc->Stop(), S_OK);
  ASSERT_EQ(g.mp->put_CurrentPosition(1.0), S_OK);
  ASSERT_EQ(g.mc->Run(), S_OK);
  vc->advance(static_cast<uint64_t>((length - 1.0) * 1000) + 1);
  EXPECT_EQ(g.next_event(0), EC_COMPLETE);
}

TEST_F(DecodeTest, DamagedAndTruncatedFilesEndWithAnEventNeverACrash) {
  const fs::path clip = make({"clip.mpg", 2.0, true});
  const fs::path avi = make({"clip.avi", 1.5, true});
  const fs::path mp3 = make({"tone.mp3", 3.0, false});
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  auto write = [&](const char* name, const std::string& data) {
    std::ofstream(dir_ / name, std::ios::binary) << data;
    return dir_ / name;
  };
  std::mt19937 random(31);
  auto garble = [&](std::string data, size_t from, size_t to, double share) {
    for (size_t i = from; i < std::min(to, data.size()); ++i)
      if (std::uniform_real_distribution<>(0, 1)(random) < share)
        data[i] = static_cast<char>(random());
    return data;
  };
  const std::string mpg = bytes(clip), av = bytes(avi), tone = bytes(mp3);
  // The first 7.9 KB of the clip with a stream map before its first picture naming the
  // pictures H.264: the stream changes to a type no decoder takes as it starts (while the
  // graph is still paused to run).
  const std::string map("\0\0\1\xBC\0\x0E\x80\x01\0\0\0\x04\x1B\xE0\0\0\0\0\0\0", 20);
  const size_t first_picture = mpg.find(std::string("\0\0\1\xE0", 4));
  ASSERT_NE(first_picture, std::string::npos);
  const std::string mapped =
      (mpg.substr(0, first_picture) + map + mpg.substr(first_picture)).substr(0, 8090);
  struct Case {
    fs::path file;
    LONG end;  // the event the graph ends with; 0: either
  } cases[] = {
      {write("half.mpg", mpg.substr(0, mpg.size() / 2)), EC_COMPLETE},
      {write("mapped.mpg", mapped), EC_ERRORABORT},
      {write("cut.mp3", tone.substr(0, tone.size() / 3 + 7)), EC_COMPLETE},
      {write("dotted.mpg", garble(mpg, 2048, mpg.size(), 0.002)), 0},
      {write("noisy.avi", garble(av, 4096, av.size(), 0.3)), 0},
      {write("noisy.mp3", garble(tone, 1024, tone.size(), 0.5)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    Graph g;
    const HRESULT hr = g.render(c.file);
    if (FAILED(hr)) {
      EXPECT_TRUE(hr == VFW_E_UNKNOWN_FILE_TYPE || hr == VFW_E_INVALID_FILE_FORMAT ||
                  hr == VFW_E_UNSUPPORTED_STREAM)
          << std::hex << hr;
      continue;
    }
    g.no_clock();
    ASSERT_EQ(g.mc->Run(), S_OK);
    const LONG code = g.next_event(10'000);
    ASSERT_NE(code, -1) << "the run never ended";
    if (c.end)
      EXPECT_EQ(code, c.end);
    else
      EXPECT_TRUE(code == EC_COMPLETE || code == EC_ERRORABORT) << code;
    g.mc->Stop();
  }
}

// ---- The video window
// ----------------------------------------------------------------------------

using mediatest::capture;
using mediatest::make_player_window;

// The window in a player's window, the picture of the clip's time in it, letterboxed when
// the window has another shape; full screen and back; messages to the drain; closing it.
TEST_F(DecodeTest, PicturesAreDrawnIntoTheVideoWindowAtTheirTime) {
  platform::ScopedVirtualClock vc;
  const fs::path clip = make({"clip.mpg", 3.0, true});
  const std::string want = encoder_picture(clip, 50);
  ASSERT_EQ(want.size(), 160u * 120u * 4u);
  HWND player = make_player_window();
  ASSERT_TRUE(player);

  Graph g;
  ASSERT_EQ(g.render(clip), S_OK);
  auto vw = ask<IVideoWindow>(g.gb.get(), IID_IVideoWindow);
  ASSERT_TRUE(vw);
  ASSERT_EQ(vw->put_Owner(reinterpret_cast<OAHWND>(player)), S_OK);
  ASSERT_EQ(vw->put_WindowStyle(static_cast<LONG>(WS_CHILD | WS_CLIPSIBLINGS)), S_OK);
  ASSERT_EQ(vw->SetWindowPosition(10, 20, 160, 120), S_OK);
  ASSERT_EQ(vw->put_MessageDrain(reinterpret_cast<OAHWND>(player)), S_OK);
  HWND video = GetWindow(player, GW_CHILD);
  ASSERT_TRUE(video);
  EXPECT_FALSE(IsWindowVisible(video));  // shown by the run (auto-show)

  ComPtr<IBaseFilter> renderer = g.video_renderer();
  ASSERT_EQ(g.mc->Run(), S_OK);
  EXPECT_TRUE(IsWindowVisible(video));
  vc->advance(2020);  // picture 50 is due at 2 s, picture 51 at 2.04 s
  ASSERT_TRUE(wait_rendered(renderer.get(), 51));
  REFERENCE_TIME last = 0;
  EXPECT_EQ(rendered(renderer.get(), &last), 51u);
  EXPECT_NEAR(static_cast<double>(last), 20'000'000,
              200'000);  // the file's pictures start a little after 0
  RECT r;
  GetWindowRect(video, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 50);
  platform::gdi::Surface got = capture(video);
  ASSERT_EQ(got.width, 160);
  ASSERT_EQ(got.height, 120);
  EXPECT_LE(mediatest::worst_difference(got, want, 160, 120), 2);

  // Paused the picture stays; a wider window gets bands of the border colour at both sides.
  ASSERT_EQ(g.mc->Pause(), S_OK);
  ASSERT_EQ(vw->put_BorderColor(0x0000FF00), S_OK);  // green, 0x00BBGGRR
  ASSERT_EQ(vw->SetWindowPosition(0, 0, 320, 120), S_OK);
  UpdateWindow(video);
  got = capture(video);
  ASSERT_EQ(got.width, 320);
  for (int x : {0, 79, 240, 319}) EXPECT_EQ(got.at(x, 60) & 0xFFFFFF, 0x00FF00u) << x;
  EXPECT_EQ(got.at(80, 0) & 0xFFFFFF, static_cast<uint32_t>(static_cast<uint8_t>(want[0]) |
                                                            static_cast<uint8_t>(want[1]) << 8 |
                                                            static_cast<uint8_t>(want[2]) << 16))
      << "the picture's first pixel at the band's edge";

  // Full screen: a topmost window without a frame over the whole monitor; back again into
  // the player at its place.
  MONITORINFO mi;
  mi.cbSize = sizeof mi;
  GetMonitorInfo(MonitorFromWindow(player, MONITOR_DEFAULTTOPRIMARY), &mi);
  ASSERT_EQ(vw->put_FullScreenMode(OATRUE), S_OK);
  GetWindowRect(video, &r);
  EXPECT_EQ(r.left, mi.rcMonitor.left);
  EXPECT_EQ(r.top, mi.rcMonitor.top);
  EXPECT_EQ(r.right, mi.rcMonitor.right);
  EXPECT_EQ(r.bottom, mi.rcMonitor.bottom);
  EXPECT_EQ(GetAncestor(video, GA_PARENT), GetDesktopWindow());
  EXPECT_TRUE(GetWindowLong(video, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLong(video, GWL_STYLE) & (WS_CHILD | WS_CAPTION | WS_THICKFRAME));
  EXPECT_TRUE(IsWindowVisible(video));
  ASSERT_EQ(vw->put_FullScreenMode(OAFALSE), S_OK);
  EXPECT_EQ(GetAncestor(video, GA_PARENT), player);
  GetWindowRect(video, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.right - r.left, 320);
  EXPECT_FALSE(GetWindowLong(video, GWL_EXSTYLE) & WS_EX_TOPMOST);

  // Mouse and keys go on to the drain.
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, player, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
  SendMessage(video, WM_LBUTTONDOWN, 1, 0x00050007);
  ASSERT_TRUE(PeekMessage(&m, player, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
  EXPECT_EQ(m.lParam, 0x00050007);

  // Closing the window ends the run.
  ASSERT_EQ(g.mc->Run(), S_OK);
  SendMessage(video, WM_CLOSE, 0, 0);
  EXPECT_EQ(g.next_event(0), EC_USERABORT);
  EXPECT_FALSE(IsWindowVisible(video));
  g.mc->Stop();
  DestroyWindow(player);
}

// The sound renderer plays into the output device: through ALSA's file device the whole
// sound of a file arrives, its length within one period (20 ms) of the file's; from a
// position sought, only the sound from there on (the source starts reading a little
// before the position).
TEST_F(DecodeTest, TheSoundOfAFileArrivesInTheOutputDevice) {
  testkit::TempHome home;
  const fs::path tone = make({"tone.wav", 2.0, false});  // 8,000 Hz, mono, 16-bit
  for (const double from : {0.0, 1.5}) {
    SCOPED_TRACE(from);
    const fs::path played =
        home.path() / ("played" + std::to_string(static_cast<int>(from * 10)) + ".raw");
    platform::media::sound::write_settings(soundtest::alsa_files(played, "/dev/null"));
    {
      // Without a clock the renderer writes as fast as the device takes, and ends when the
      // device has played everything.
      Graph g;
      ASSERT_EQ(g.render(tone), S_OK);
      g.no_clock();
      if (from > 0) {
        ASSERT_EQ(g.mp->put_CurrentPosition(from), S_OK);
      }
      ASSERT_EQ(g.mc->Run(), S_OK);
      EXPECT_EQ(g.next_event(INFINITE), EC_COMPLETE);
      g.mc->Stop();
    }
    const auto bytes = static_cast<double>(fs::file_size(played));
    EXPECT_NEAR(bytes, (2.0 - from) * 8000 * 2, 8000 * 2 / 50.0);
  }
}

// A sound device that disappears while a file plays ends the run with an error event, and
// the graph still stops at once.
TEST_F(DecodeTest, ASoundDeviceThatDisappearsWhilePlayingEndsTheRunWithAnError) {
  testkit::TempHome home;
  platform::media::sound::Settings settings;
  settings.backend = platform::media::sound::Backend::Simulated;
  platform::media::sound::SimulatedDevice out;
  out.source = "";
  out.fail = "gone 50";  // 50 ms of sound played
  settings.outputs = {out};
  platform::media::sound::write_settings(settings);
  platform::ScopedVirtualClock vc;
  const fs::path clip = make({"clip.mpg", 6.0, true});
  Graph g;
  ASSERT_EQ(g.render(clip), S_OK);
  ASSERT_EQ(g.mc->Run(), S_OK);
  // The clock moves on in small steps, so that the device plays what it was given.
  LONG_PTR why = 0;
  LONG code = -1;
  for (int step = 0; step < 500 && code == -1; ++step) {
    vc->advance(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    code = g.next_event(0, &why);
  }
  EXPECT_EQ(code, EC_ERRORABORT);
  EXPECT_EQ(static_cast<HRESULT>(why), VFW_E_NO_AUDIO_HARDWARE);
  EXPECT_EQ(g.mc->Stop(), S_OK);
}

// With a sound device the graph runs on the sound renderer's clock: the time of the sound
// being heard. The sound is written ahead into the device's buffer, and each picture is
// shown when the sound of its time is heard, within one picture interval, also after a
// pause.
TEST_F(DecodeTest, PicturesAreShownWithTheSoundBeingHeard) {
  testkit::TempHome home;
  const fs::path written = home.path() / "written.raw";
  platform::media::sound::Settings settings;
  settings.backend = platform::media::sound::Backend::Simulated;
  platform::media::sound::SimulatedDevice out;
  out.source = written.string();
  settings.outputs = {out};
  platform::media::sound::write_settings(settings);
  platform::ScopedVirtualClock vc;
  const fs::path clip = make({"clip.mpg", 3.0, true});
  Graph g;
  ASSERT_EQ(g.render(clip), S_OK);
  ComPtr<IBaseFilter> sound = g.find(media::detail::CLSID_AudioRenderer);
  ComPtr<IBaseFilter> video = g.video_renderer();
  ASSERT_TRUE(sound && video);
  auto own = ask<IReferenceClock>(sound.get(), IID_IReferenceClock);
  ASSERT_TRUE(own);
  IReferenceClock* used = nullptr;
  ASSERT_EQ(ask<IMediaFilter>(g.gb.get(), IID_IMediaFilter)->GetSyncSource(&used), S_OK);
  ComPtr<IReferenceClock> graph_clock(used);
  EXPECT_EQ(graph_clock.get(), own.get());

  const REFERENCE_TIME t0 = static_cast<REFERENCE_TIME>(platform::clock().now_ms()) * MILLISECONDS;
  REFERENCE_TIME paused_for = 0;
  constexpr double kBytesPerMs = 44100 * 2 / 1000.0;  // the clip's sound: mono, 16-bit
  auto written_ms = [&] {
    std::error_code ec;
    const auto n = fs::file_size(written, ec);
    return ec ? 0.0 : static_cast<double>(n) / kBytesPerMs;
  };
  // Moves the clock on in small steps. After each the streams get (real) time to fill the
  // device's 100 ms buffer again, so that it never runs dry. The stream time heard.
  int played_ms = 0;
  auto play_for = [&](int ms) {
    for (int step = 0; step < ms / 10; ++step) {
      vc->advance(10);
      played_ms += 10;
      for (int i = 0; i < 200 && written_ms() < played_ms + 90; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    REFERENCE_TIME now = 0;
    graph_clock->GetTime(&now);
    return now - t0 - paused_for;
  };
  constexpr REFERENCE_TIME kInterval = 400'000;  // 25 pictures a second
  auto check_sync = [&](REFERENCE_TIME heard) {
    SCOPED_TRACE(heard);
    // The pictures due by now (this file's pictures start 10.9 ms after 0).
    const uint64_t due = static_cast<uint64_t>((heard - 109'000) / kInterval) + 1;
    ASSERT_TRUE(wait_rendered(video.get(), due));
    REFERENCE_TIME last = 0;
    rendered(video.get(), &last);
    EXPECT_LE(last, heard);
    EXPECT_GT(last, heard - kInterval);
  };
  ASSERT_EQ(g.mc->Run(), S_OK);
  const REFERENCE_TIME heard = play_for(1000);
  EXPECT_NEAR(static_cast<double>(heard), 10'000'000, kInterval);
  check_sync(heard);
  // The device's buffer is kept full ahead of what is heard.
  EXPECT_GE(written_ms(), heard / 1e4 + 90);

  ASSERT_EQ(g.mc->Pause(), S_OK);
  vc->advance(500);
  paused_for = 500 * MILLISECONDS;
  ASSERT_EQ(g.mc->Run(), S_OK);
  const REFERENCE_TIME after = play_for(500);
  EXPECT_NEAR(static_cast<double>(after), 15'000'000, kInterval);
  check_sync(after);
  EXPECT_EQ(g.mc->Stop(), S_OK);
}
