#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "platform/clock.h"
#include "platform/com/bstr.h"
#include "platform/kernel/handles.h"
#include "platform/media/graph.h"
#include "platform/media/mci.h"
#include "platform/media/renderer.h"
#include "platform/media/source.h"
#include "platform/media/streambase.h"
#include "platform/text.h"
#include "testkit/generated_media.h"
#include "testkit/home.h"

namespace media = platform::media;
namespace fs = std::filesystem;

namespace {

// Holds one interface and releases it.
template <class T>
struct Ptr {
  T* p = nullptr;
  ~Ptr() {
    // A pointer stays null when the call meant to fill it fails, so there may be nothing to
    // release.
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  // Meant for an empty Ptr: a pointer already held would be overwritten without being released.
  void** out() { return reinterpret_cast<void**>(&p); }
};

// One filter graph seen through the six interfaces the tests use. Each Ptr owns its own reference,
// and members are destroyed in reverse order, so gb, the one the others were queried from, is
// released last.
struct Graph {
  Ptr<IGraphBuilder> gb;
  Ptr<IMediaControl> mc;
  Ptr<IMediaEvent> me;
  Ptr<IMediaPosition> mp;
  Ptr<IVideoWindow> vw;
  Ptr<IBasicAudio> ba;
  Graph() {
    EXPECT_EQ(media::create_instance(CLSID_FilterGraph, IID_IGraphBuilder, gb.out()), S_OK);
    gb->QueryInterface(IID_IMediaControl, mc.out());
    gb->QueryInterface(IID_IMediaEvent, me.out());
    gb->QueryInterface(IID_IMediaPosition, mp.out());
    gb->QueryInterface(IID_IVideoWindow, vw.out());
    gb->QueryInterface(IID_IBasicAudio, ba.out());
  }
  HRESULT render(const fs::path& p) {
    // RenderFile takes UTF-16; w keeps the converted text alive for the length of the call.
    const std::u16string w = platform::text::utf8_to_utf16(p.string());
    return gb->RenderFile(w.c_str(), nullptr);
  }
  double position() {
    // Starts at -1, so a call that fails or writes nothing cannot pass for a position at the start
    // of the medium.
    double t = -1;
    EXPECT_EQ(mp->get_CurrentPosition(&t), S_OK);
    return t;
  }
  // Takes the next event off the queue and returns its code, or -1 if none comes within the
  // timeout; the default of 0 only polls. The parameters are freed here, so a test that needs them
  // has to call GetEvent itself.
  LONG next_event(LONG timeout = 0) {
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    if (me->GetEvent(&code, &p1, &p2, timeout) != S_OK) return -1;
    me->FreeEventParams(code, p1, p2);
    return code;
  }
};

// Gives each test its own virtual clock and folder. MCI devices belong to the process and not to a
// Graph, so those a test leaves open are closed in TearDown, while the clock and the folder still
// exist.
class GraphTest : public testing::Test {
 protected:
  void TearDown() override { media::close_all_mci_devices(); }
  platform::ScopedVirtualClock clock_;
  fs::path dir_ = testkit::make_temp_dir();
};

}  // namespace

TEST_F(GraphTest, FilesOfEachKindRenderReportTheirLengthAndRunToCompletion) {
  for (const auto& f : testkit::media_files()) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(testkit::make_media_file(dir_, f))
        << "ffmpeg could not make the file (run scripts/setup)";
    media::MediaInfo info;
    ASSERT_EQ(media::probe_file((dir_ / f.name).string(), &info), media::ProbeError::None);
    // The generated length may be slightly off the requested one, so this check has a tolerance;
    // the graph must then match the probed length exactly.
    EXPECT_NEAR(info.duration, f.seconds, 0.1);
    EXPECT_EQ(info.has_video(), f.video);
    EXPECT_TRUE(info.has_audio());

    Graph g;
    ASSERT_EQ(g.render(dir_ / f.name), S_OK);
    double length = 0;
    ASSERT_EQ(g.mp->get_Duration(&length), S_OK);
    EXPECT_DOUBLE_EQ(length, info.duration);
    LONG w = 0;
    // A file without video refuses the window calls with E_NOINTERFACE, although the interface
    // itself was handed out.
    EXPECT_EQ(g.vw->get_Width(&w), f.video ? S_OK : E_NOINTERFACE);
    if (f.video) {
      EXPECT_EQ(w, 160);
    }
    // Starts at 1 so that the 0 expected below, which is full volume, must have been written by
    // the call.
    LONG volume = 1;
    EXPECT_EQ(g.ba->get_Volume(&volume), S_OK);
    EXPECT_EQ(volume, 0);

    OAEVENT handle = 0;
    ASSERT_EQ(g.me->GetEventHandle(&handle), S_OK);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(g.mc->Run(), S_OK);
    // Stops 50 ms short of the end and then steps 100 ms: for a length of 2.0 s the clock reads
    // 1950 ms, with no event yet, then 2050 ms, past the end. The position must still be the
    // length, not 2.05.
    clock_->advance(static_cast<uint64_t>(length * 1000) - 50);
    EXPECT_EQ(g.next_event(), -1);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0), WAIT_TIMEOUT);
    clock_->advance(100);
    EXPECT_DOUBLE_EQ(g.position(), length);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0), WAIT_OBJECT_0);
    EXPECT_EQ(g.next_event(), EC_COMPLETE);
    // Reading the only queued event resets the handle, so a loop that waits on it does not spin.
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), 0), WAIT_TIMEOUT);
    OAFilterState st = -1;
    EXPECT_EQ(g.mc->GetState(5, &st), S_OK);
    EXPECT_EQ(st, State_Running);  // the graph stays running at the end, as owners expect

    // The MCI devices see the same lengths.
    MCI_OPEN_PARMSA op{};
    const std::string element = (dir_ / f.name).string();
    op.lpstrElementName = element.c_str();
    ASSERT_EQ(
        mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&op)),
        0u);
    MCI_STATUS_PARMS sp{};
    sp.dwItem = MCI_STATUS_LENGTH;
    ASSERT_EQ(mciSendCommandA(op.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM,
                              reinterpret_cast<DWORD_PTR>(&sp)),
              0u);
    // MCI gives whole milliseconds with the fraction cut off, not rounded: 2.0266 s would read as
    // 2026.
    EXPECT_EQ(sp.dwReturn, static_cast<DWORD_PTR>(info.duration * 1000));
  }
}

TEST_F(GraphTest, WaitingOnTheEventHandleSeesTheEndWithoutPolling) {
  ASSERT_TRUE(testkit::make_media_file(dir_, {"tone.wav", 2.0, false}));
  Graph g;
  ASSERT_EQ(g.render(dir_ / "tone.wav"), S_OK);
  OAEVENT handle = 0;
  ASSERT_EQ(g.me->GetEventHandle(&handle), S_OK);
  ASSERT_EQ(g.mc->Run(), S_OK);
  // Goes half a second past the end of the 2 s tone before anything waits.
  clock_->advance(2500);
  // Only the renderer's own timer can set the handle here: nobody asks the graph.
  EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), INFINITE), WAIT_OBJECT_0);
  LONG code = 0;
  // The end has already been queued, so a timeout of 0 is enough to collect it.
  EXPECT_EQ(g.me->WaitForCompletion(0, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
}

TEST_F(GraphTest, PositionStateStopTimeAndRate) {
  ASSERT_TRUE(testkit::make_media_file(dir_, {"clip.mpg", 2.0, true}));
  Graph g;
  ASSERT_EQ(g.render(dir_ / "clip.mpg"), S_OK);
  OAFilterState st = -1;
  ASSERT_EQ(g.mc->GetState(0, &st), S_OK);
  EXPECT_EQ(st, State_Stopped);
  ASSERT_EQ(g.mc->Run(), S_OK);
  clock_->advance(500);
  EXPECT_DOUBLE_EQ(g.position(), 0.5);
  ASSERT_EQ(g.mc->Pause(), S_OK);
  // Time that passes while paused must not count, however long it is.
  clock_->advance(5000);
  EXPECT_DOUBLE_EQ(g.position(), 0.5);
  ASSERT_EQ(g.mc->GetState(50, &st), S_OK);
  EXPECT_EQ(st, State_Paused);
  ASSERT_EQ(g.mp->put_CurrentPosition(1.0), S_OK);
  ASSERT_EQ(g.mp->put_StopTime(1.25), S_OK);
  ASSERT_EQ(g.mp->put_Rate(0.5), S_OK);
  ASSERT_EQ(g.mc->Run(), S_OK);
  // At half rate 400 ms of clock time play 0.2 s, from 1.0 to 1.2. The next 100 ms play 0.05 s and
  // land exactly on the stop time of 1.25, which completes the graph well before the end of the
  // file.
  clock_->advance(400);
  EXPECT_DOUBLE_EQ(g.position(), 1.2);
  clock_->advance(100);
  EXPECT_EQ(g.next_event(), EC_COMPLETE);
  EXPECT_DOUBLE_EQ(g.position(), 1.25);
  ASSERT_EQ(g.mc->StopWhenReady(), S_OK);
  ASSERT_EQ(g.mc->GetState(0, &st), S_OK);
  EXPECT_EQ(st, State_Stopped);
  EXPECT_DOUBLE_EQ(g.position(), 1.25);  // stopping keeps the position
  EXPECT_EQ(g.mp->put_CurrentPosition(-1), E_INVALIDARG);
  EXPECT_EQ(g.mp->put_Rate(0), E_INVALIDARG);
  // The stop time of 1.25 is still set here and does not hold back the seek.
  ASSERT_EQ(g.mp->put_CurrentPosition(99), S_OK);  // past the end: at the end
  EXPECT_NEAR(g.position(), 2.0, 0.1);
}

TEST_F(GraphTest, VideoWindowAndAudioProperties) {
  ASSERT_TRUE(testkit::make_media_file(dir_, {"clip.avi", 1.5, true}));
  Graph g;
  ASSERT_EQ(g.render(dir_ / "clip.avi"), S_OK);
  LONG v = 0;
  ASSERT_EQ(g.vw->get_Visible(&v), S_OK);
  EXPECT_EQ(v, OAFALSE);
  ASSERT_EQ(g.vw->put_Owner(0x777), S_OK);
  ASSERT_EQ(g.vw->put_MessageDrain(0x777), S_OK);
  ASSERT_EQ(g.vw->SetWindowPosition(10, 20, 300, 200), S_OK);
  // Changes the width alone: 300 becomes 320 and the other three values stay. The refused height
  // in the next call must leave 200 in place.
  ASSERT_EQ(g.vw->put_Width(320), S_OK);
  EXPECT_EQ(g.vw->put_Height(-1), E_INVALIDARG);
  LONG l, t, w, h;
  ASSERT_EQ(g.vw->GetWindowPosition(&l, &t, &w, &h), S_OK);
  EXPECT_EQ((std::vector<LONG>{l, t, w, h}), (std::vector<LONG>{10, 20, 320, 200}));
  OAHWND owner = 0;
  ASSERT_EQ(g.vw->get_Owner(&owner), S_OK);
  EXPECT_EQ(owner, 0x777);
  BSTR caption = nullptr;
  ASSERT_EQ(g.vw->get_Caption(&caption), S_OK);
  EXPECT_EQ(platform::com::utf8_from_bstr(caption), "clip.avi");
  // The caller owns the returned BSTR and has to free it.
  SysFreeString(caption);
  ASSERT_EQ(g.mc->Run(), S_OK);  // auto-show
  ASSERT_EQ(g.vw->get_Visible(&v), S_OK);
  EXPECT_EQ(v, OATRUE);
  // Volume goes down to -10000 and balance from -10000 to 10000, so both values are just one step
  // outside.
  EXPECT_EQ(g.ba->put_Volume(-10001), E_INVALIDARG);
  EXPECT_EQ(g.ba->put_Balance(10001), E_INVALIDARG);
  ASSERT_EQ(g.ba->put_Balance(-5000), S_OK);
  ASSERT_EQ(g.ba->get_Balance(&v), S_OK);
  EXPECT_EQ(v, -5000);
}

TEST_F(GraphTest, BadInputNeverCrashesAndGivesClearErrors) {
  ASSERT_TRUE(testkit::make_media_file(dir_, {"clip.mpg", 2.0, true}));
  ASSERT_TRUE(testkit::make_media_file(dir_, {"tone.mp3", 3.0, false}));
  // Writes the first part of one file under a new name, as an interrupted copy would leave it.
  auto cut = [&](const char* from, const char* to, double fraction) {
    std::ifstream in(dir_ / from, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(dir_ / to, std::ios::binary)
        << data.substr(0, static_cast<size_t>(data.size() * fraction));
  };
  cut("clip.mpg", "half.mpg", 0.5);
  cut("tone.mp3", "half.mp3", 0.5);
  cut("clip.mpg", "head.mpg", 0.002);
  std::ofstream(dir_ / "empty.wav").close();
  std::ofstream(dir_ / "noise.mpg", std::ios::binary) << std::string(4096, '\x5A');
  // A WAVE header whose data chunk claims ten times the samples the file holds.
  auto le32 = [](uint32_t v) {
    // Lowest byte first, as RIFF needs: 16000 is 0x3E80 and becomes 80 3E 00 00.
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  };
  auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const std::string samples(16000, '\0');  // 1 s of 8 kHz, 16-bit mono
  // At 16000 bytes a second the claimed 160000 bytes would be 10 s, but only 1 s follows. The
  // limit of 1.05 s below therefore fails if the length is taken from the header.
  std::ofstream(dir_ / "lying.wav", std::ios::binary)
      << "RIFF" << le32(36 + 160000) << "WAVE"
      << "fmt " << le32(16) << le16(1) << le16(1) << le32(8000) << le32(16000) << le16(2)
      << le16(16) << "data" << le32(160000) << samples;

  struct Case {
    const char* file;
    HRESULT want;  // S_OK: renders, with at most `max_seconds`
    double max_seconds;
  } cases[] = {
      {"half.mpg", S_OK, 1.5},
      {"half.mp3", S_OK, 2.0},
      {"lying.wav", S_OK, 1.05},
      {"empty.wav", VFW_E_UNKNOWN_FILE_TYPE, 0},
      {"noise.mpg", VFW_E_UNKNOWN_FILE_TYPE, 0},
      {"missing.avi", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Graph g;
    EXPECT_EQ(g.render(dir_ / c.file), c.want);
    double d = -1;
    if (c.want == S_OK) {
      ASSERT_EQ(g.mp->get_Duration(&d), S_OK);
      EXPECT_GT(d, 0.0);
      EXPECT_LE(d, c.max_seconds);
      ASSERT_EQ(g.mc->Run(), S_OK);
      // The cast drops the fraction of a millisecond, so the extra 10 ms make sure that the end is
      // passed.
      clock_->advance(static_cast<uint64_t>(d * 1000) + 10);
      EXPECT_EQ(g.next_event(), EC_COMPLETE);
    } else {
      EXPECT_EQ(g.mp->get_Duration(&d), E_NOTIMPL);  // a failed render leaves nothing to play
    }
  }
  {  // a few bytes of a header: refused or a short medium, never a crash
    Graph g;
    const HRESULT hr = g.render(dir_ / "head.mpg");
    EXPECT_TRUE(hr == S_OK || hr == VFW_E_UNKNOWN_FILE_TYPE) << std::hex << hr;
  }
  Graph g;
  const std::u16string no_drive = u"Q:\\movie.mpg";
  EXPECT_EQ(g.gb->RenderFile(no_drive.c_str(), nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(g.gb->RenderFile(nullptr, nullptr), E_POINTER);
  // The file source opens local files only: a URL is no file.
  const std::u16string url = u"http://127.0.0.1:9/a.mpg";
  EXPECT_EQ(g.gb->RenderFile(url.c_str(), nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // MCI reports the same cases with its own codes.
  MCI_OPEN_PARMSA op{};
  const std::string noise = (dir_ / "noise.mpg").string();
  op.lpstrElementName = noise.c_str();
  EXPECT_EQ(
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&op)),
      MCIERR_INVALID_FILE);
  op.lpstrElementName = "Q:\\movie.mpg";
  EXPECT_EQ(
      mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&op)),
      MCIERR_FILE_NOT_FOUND);
}

namespace {

// A renderer that fails as soon as it runs: the seam a decoding renderer reports through.
class FailingRenderer final : public media::Renderer {
 public:
  // Keeps the callback that run() calls, so open has to come first.
  HRESULT open(const fs::path&, const media::MediaInfo&, EndCallback cb) override {
    cb_ = std::move(cb);
    return S_OK;
  }
  // Reports the failure before run() returns, so the graph gets the callback while it is still
  // inside its own Run call.
  void run() override { cb_(E_FAIL); }
  void pause() override {}
  void stop() override {}
  void seek(double) override {}
  void set_stop(double) override {}
  void set_rate(double) override {}
  double position() override { return 0; }
  void set_volume(LONG) override {}
  void set_balance(LONG) override {}

 private:
  EndCallback cb_;
};

// A filter that records what the graph asks of it.
class RecordingFilter final : public CBaseFilter {
 public:
  // The base class is built before lock_, so at this point it can only keep the address and must
  // not lock it.
  explicit RecordingFilter(std::string* log)
      : CBaseFilter(NAME("recording"), nullptr, &lock_, CLSID_NULL), log_(log) {
    // The base class starts with a count of zero; this is the reference that the class factory
    // hands to its caller.
    NonDelegatingAddRef();
  }
  // Marks the moment the last reference goes. The log is written here too, so it has to outlive
  // the filter.
  ~RecordingFilter() override { *log_ += "gone;"; }
  int GetPinCount() override { return 0; }
  CBasePin* GetPin(int) override { return nullptr; }
  HRESULT Stop() override { return note("stop", CBaseFilter::Stop()); }
  HRESULT Pause() override { return note("pause", CBaseFilter::Pause()); }
  HRESULT Run(REFERENCE_TIME t) override {
    m_tStart = t;
    m_State = State_Running;  // no pins to start: the base class would pause first
    return note("run", S_OK);
  }
  HRESULT JoinFilterGraph(IFilterGraph* g, LPCWSTR name) override {
    // A null graph means the filter is being removed; the name is read only when joining.
    return note(g ? "join " + platform::com::utf8_from_olestr(name) : "leave",
                CBaseFilter::JoinFilterGraph(g, name));
  }

 private:
  // The base class call is an argument, so it has finished by the time the entry is added, and its
  // result is passed through unchanged.
  HRESULT note(const std::string& s, HRESULT hr) {
    *log_ += s + ";";
    return hr;
  }
  CCritSec lock_;
  std::string* log_;
};

constexpr CLSID kRecordingFilter = platform::com::guid("{0B7D6C2E-5C1E-4C9B-8E0F-3A1B2C3D4E5F}");

}  // namespace

TEST_F(GraphTest, RendererFailureAbortsAndOwnersRaiseEvents) {
  ASSERT_TRUE(testkit::make_media_file(dir_, {"tone.wav", 2.0, false}));
  // The factory applies to graphs in general, not to one of them, so it is reset before the second
  // graph renders.
  media::set_renderer_factory(
      [](const media::MediaInfo&) { return std::make_unique<FailingRenderer>(); });
  {
    Graph g;
    ASSERT_EQ(g.render(dir_ / "tone.wav"), S_OK);
    ASSERT_EQ(g.mc->Run(), S_OK);
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Calls GetEvent directly because p1, which carries the renderer's error code, is checked too.
    ASSERT_EQ(g.me->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, EC_ERRORABORT);
    EXPECT_EQ(p1, E_FAIL);
  }
  media::set_renderer_factory(nullptr);
  Graph g;
  ASSERT_EQ(g.render(dir_ / "tone.wav"), S_OK);
  // An owner can put its own event in the queue through an interface of the graph. This graph
  // never runs, so no other event can follow it.
  ASSERT_EQ(media::raise_graph_event(g.mc.p, EC_USERABORT, 0, 0), S_OK);
  EXPECT_EQ(g.next_event(), EC_USERABORT);
  EXPECT_EQ(g.next_event(), -1);
}

TEST_F(GraphTest, FiltersByClassIdJoinTheGraphAndFollowItsState) {
  void* unknown = nullptr;
  EXPECT_EQ(media::create_instance(kRecordingFilter, IID_IBaseFilter, &unknown),
            REGDB_E_CLASSNOTREG);
  std::string log;
  // The factory refers to the local log, so the class is unregistered at the end of the test,
  // before the log goes.
  media::register_filter_class(kRecordingFilter, [&](IBaseFilter** out) {
    *out = new RecordingFilter(&log);
    return S_OK;
  });
  {
    // Declared before f, so it is destroyed after it. The graph then holds the last reference,
    // which is why the log ends with "leave" and then "gone".
    Graph g;
    Ptr<IBaseFilter> f;
    ASSERT_EQ(media::create_instance(kRecordingFilter, IID_IBaseFilter, f.out()), S_OK);
    const std::u16string name = u"Effects";
    ASSERT_EQ(g.gb->AddFilter(f.p, name.c_str()), S_OK);
    // The refused second add must not reach the filter: the log below holds a single join.
    EXPECT_EQ(g.gb->AddFilter(f.p, name.c_str()), VFW_E_DUPLICATE_NAME);
    Ptr<IBaseFilter> found;
    ASSERT_EQ(g.gb->FindFilterByName(name.c_str(), &found.p), S_OK);
    EXPECT_EQ(found.p, f.p);
    g.mc->Run();
    g.mc->Pause();
    g.mc->Stop();
  }
  EXPECT_EQ(log, "join Effects;run;pause;stop;leave;gone;");
  media::register_filter_class(kRecordingFilter, nullptr);
}

TEST_F(GraphTest, MidiFilesRenderThroughTheGraph) {
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  // The length is given because the data holds zero bytes: without it the string would end at the
  // first byte and be empty.
  const std::string track =
      std::string("\x00\x90\x3C\x40\x83\x00\x80\x3C\x00\x00\xFF\x2F\x00", 13);  // 384 ticks
  std::ofstream(dir_ / "song.mid", std::ios::binary)
      << "MThd" << be32(6) << std::string("\x00\x00\x00\x01\x00\x60", 6) << "MTrk"
      << be32(track.size()) << track;
  Graph g;
  ASSERT_EQ(g.render(dir_ / "song.mid"), S_OK);
  double d = 0;
  ASSERT_EQ(g.mp->get_Duration(&d), S_OK);
  EXPECT_DOUBLE_EQ(d, 2.0);
}

TEST_F(GraphTest, DamagedFilesNeverCrashTheGraphOrTheDevices) {
  std::mt19937 random(20261216);  // fixed: the same damage every run
  int rendered = 0, refused = 0;
  for (const auto& f : testkit::media_files()) {
    ASSERT_TRUE(testkit::make_media_file(dir_, f));
    std::ifstream in(dir_ / f.name, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), {});
    for (int variant = 0; variant < 12; ++variant) {
      std::string bad = good;
      // Damage goes into the first 4096 bytes, where headers are, or anywhere in a smaller file.
      const size_t head = std::min<size_t>(bad.size(), 4096);
      for (int i = 0; i < 8; ++i) bad[random() % head] = static_cast<char>(random());
      // The new size can be anything from 0 to the full size, so a variant may be empty or not cut
      // at all, and the cut may remove some of the changed bytes.
      bad.resize(random() % (bad.size() + 1));
      const fs::path path =
          dir_ / ("damaged" + std::to_string(variant) + fs::path(f.name).extension().string());
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bad;
      SCOPED_TRACE(path.filename().string() + " from " + f.name);

      Graph g;
      const HRESULT hr = g.render(path);
      if (FAILED(hr)) {
        // Damage may be refused with these two codes only; another error, such as file not found,
        // would be wrong for a file that exists.
        EXPECT_TRUE(hr == VFW_E_UNKNOWN_FILE_TYPE || hr == VFW_E_INVALID_FILE_FORMAT)
            << std::hex << hr;
        ++refused;
      } else {
        double d = -1;
        ASSERT_EQ(g.mp->get_Duration(&d), S_OK);
        ASSERT_TRUE(std::isfinite(d) && d >= 0) << d;
        ASSERT_EQ(g.mc->Run(), S_OK);
        // A damaged header can claim a huge length, so it is capped at a million seconds to keep
        // the conversion in range. The added second passes the end of media shorter than that,
        // including those of length 0.
        clock_->advance(static_cast<uint64_t>(std::min(d, 1.0e6) * 1000) + 1000);
        EXPECT_EQ(g.next_event(), EC_COMPLETE);
        ++rendered;
      }
      MCI_OPEN_PARMSA op{};
      const std::string element = path.string();
      // Naming the device sends each damaged file to the same one, whatever its extension.
      op.lpstrDeviceType = "MPEGVideo";
      op.lpstrElementName = element.c_str();
      const MCIERROR e = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT,
                                         reinterpret_cast<DWORD_PTR>(&op));
      EXPECT_TRUE(e == 0 || e == MCIERR_INVALID_FILE) << e;
      // Closed at once, so that devices do not pile up over twelve variants of each file.
      if (e == 0) mciSendCommandA(op.wDeviceID, MCI_CLOSE, 0, 0);
    }
  }
  // Both outcomes occur, so the damage reaches past the checks in front.
  EXPECT_GT(rendered, 0);
  EXPECT_GT(refused, 0);
}
