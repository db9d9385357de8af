// The graph with pins: rewiring, enumeration, states and stream time, state transitions
// that take time, and what a transform reports while streaming.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/com/object.h"
#include "platform/media/baseclasses.h"
#include "platform/media/graph.h"
#include "testkit/filters.h"

namespace media = platform::media;
using platform::com::ComPtr;

namespace {

// Skipper and PassThrough both pass kCopy to their base class; no test here puts the two in one
// graph.
constexpr CLSID kCopy = platform::com::guid("{9D1B2C3A-4E5F-4A6B-8C7D-0E1F2A3B4C01}");
constexpr CLSID kSlow = platform::com::guid("{9D1B2C3A-4E5F-4A6B-8C7D-0E1F2A3B4C02}");

// Copies sound through, skipping every tenth sample from the fifth on.
class Skipper final : public CTransformFilter {
 public:
  // The object starts with no references, so make() takes the first one for the caller. Every test
  // gives it back with Release() at its end, apart from the references the graph holds.
  static Skipper* make() {
    auto* f = new Skipper();
    f->NonDelegatingAddRef();
    return f;
  }
  HRESULT CheckInputType(const CMediaType* mt) override {
    return *mt->Type() == MEDIATYPE_Audio ? S_OK : E_INVALIDARG;
  }
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
    return *in == *out ? S_OK : E_INVALIDARG;
  }
  // The only type offered is the one the input pin was connected with, so the input has to be
  // connected before the output. Position 0 gives it and position 1 ends the list.
  HRESULT GetMediaType(int position, CMediaType* mt) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    *mt = m_pInput->CurrentMediaType();
    return S_OK;
  }
  // Two buffers of 4096 bytes, aligned to 1, with no prefix, whatever the next filter asked for.
  // Transform copies a whole input sample into one of them, so a source sample has to fit.
  HRESULT DecideBufferSize(IMemAllocator* a, ALLOCATOR_PROPERTIES* request) override {
    ALLOCATOR_PROPERTIES want{2, 4096, 1, 0}, actual;
    return a->SetProperties(&want, &actual);
  }
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override {
    // The count starts at 0, so samples 5, 15, 25 and so on are dropped: ten of a hundred. S_FALSE
    // is no failure; it tells the base class to deliver nothing, to mark the next sample as a
    // discontinuity and to report a quality change the first time.
    if (count_++ % 10 == 5) return S_FALSE;
    BYTE* a = nullptr;
    BYTE* b = nullptr;
    in->GetPointer(&a);
    out->GetPointer(&b);
    std::memcpy(b, a, static_cast<size_t>(in->GetActualDataLength()));
    out->SetActualDataLength(in->GetActualDataLength());
    return S_OK;
  }

 private:
  Skipper() : CTransformFilter(NAME("skipper"), nullptr, kCopy) {}
  int count_ = 0;
};

// A filter whose pause completes only when told (a renderer waiting for its first
// picture); it records the stream time of the moment it is asked.
class Slow final : public CBaseFilter {
 public:
  static Slow* make() {
    auto* f = new Slow();
    f->NonDelegatingAddRef();
    return f;
  }
  int GetPinCount() override { return 0; }
  CBasePin* GetPin(int) override { return nullptr; }
  // The state is filled in even when the answer is VFW_S_STATE_INTERMEDIATE, so a caller sees
  // State_Paused while the pause is still under way. The wait goes through platform::clock(),
  // which lets a test with a virtual clock see that somebody is waiting.
  HRESULT GetState(DWORD timeout_ms, FILTER_STATE* state) override {
    *state = m_State;
    std::unique_lock l(mu_);
    if (m_State != State_Paused) return S_OK;
    const bool got = platform::clock().wait_for(l, cv_, timeout_ms, [&] { return ready_; });
    return got ? S_OK : VFW_S_STATE_INTERMEDIATE;
  }
  // ready_ is cleared before the base class changes the state; the other way round, GetState could
  // find the filter paused with the flag of an earlier pause still set. mu_ is let go before the
  // base class is called.
  HRESULT Pause() override {
    {
      std::lock_guard g(mu_);
      ready_ = false;
    }
    return CBaseFilter::Pause();
  }
  // Called by the test, also from another thread. Setting the flag under mu_ keeps a waiter from
  // missing the change between its check and its sleep.
  void ready() {
    std::lock_guard g(mu_);
    ready_ = true;
    cv_.notify_all();
  }
  using CBaseFilter::StreamTime;

 private:
  Slow() : CBaseFilter(NAME("slow"), nullptr, &lock_, kSlow) {}
  CCritSec lock_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool ready_ = true;
};

// `iid` has to be the id of I, since the cast hides a mismatch from the compiler. An interface the
// object lacks gives an empty pointer.
template <class I>
ComPtr<I> ask(IUnknown* o, REFIID iid) {
  I* p = nullptr;
  o->QueryInterface(iid, reinterpret_cast<void**>(&p));
  return ComPtr<I>(p);
}

// GetPin adds no reference, so the result must not be released. On the transform filters pin 0 is
// the input and pin 1 the output.
IPin* pin(CBaseFilter* f, int n) { return f->GetPin(n); }

// Empty when the pin is not connected, which the tests use to check that a connection is gone.
ComPtr<IPin> peer(IPin* p) {
  IPin* other = nullptr;
  p->ConnectedTo(&other);
  return ComPtr<IPin>(other);
}

// One filter graph through three of its interfaces: building, control and events. Each test makes
// its own, so no events are left over from another.
struct Graph {
  ComPtr<IGraphBuilder> gb;
  ComPtr<IMediaControl> mc;
  ComPtr<IMediaEvent> me;
  Graph() {
    IGraphBuilder* g = nullptr;
    EXPECT_EQ(
        media::create_instance(CLSID_FilterGraph, IID_IGraphBuilder, reinterpret_cast<void**>(&g)),
        S_OK);
    gb = ComPtr<IGraphBuilder>(g);
    mc = ask<IMediaControl>(g, IID_IMediaControl);
    me = ask<IMediaEvent>(g, IID_IMediaEvent);
  }
  // The code of the next event, or -1 when none comes within `timeout` milliseconds. 0 only looks
  // at what is queued already; INFINITE waits.
  LONG next_event(LONG timeout) {
    LONG code = 0;
    LONG_PTR p1, p2;
    return me->GetEvent(&code, &p1, &p2, timeout) == S_OK ? code : -1;
  }
};

class PassThrough final : public CTransInPlaceFilter {
 public:
  static PassThrough* make() {
    HRESULT hr = S_OK;
    auto* f = new PassThrough(&hr);
    f->NonDelegatingAddRef();
    return f;
  }
  HRESULT CheckInputType(const CMediaType* mt) override {
    return *mt->Type() == MEDIATYPE_Audio ? S_OK : E_INVALIDARG;
  }
  HRESULT Transform(IMediaSample*) override { return S_OK; }

 private:
  // The final `false` tells the base class that Transform does not change the data.
  explicit PassThrough(HRESULT* phr)
      : CTransInPlaceFilter(NAME("pass"), nullptr, kCopy, phr, false) {}
};

}  // namespace

TEST(GraphPins, RewiringPutsATransformBetweenTwoConnectedFilters) {
  Graph g;
  auto* source = testkit::SyntheticSource::make({});
  auto* pass = PassThrough::make();
  auto* sink = testkit::RecordingSink::make({});
  ASSERT_EQ(g.gb->AddFilter(source, u"Source"), S_OK);
  ASSERT_EQ(g.gb->AddFilter(sink, u"Sink"), S_OK);
  ASSERT_EQ(g.gb->AddFilter(pass, nullptr), S_OK);  // named by the graph
  ASSERT_EQ(g.gb->Connect(pin(source, 0), pin(sink, 0)), S_OK);
  EXPECT_EQ(g.gb->Connect(pin(source, 0), pin(sink, 0)), VFW_E_ALREADY_CONNECTED);

  // As a player inserts picture filters: both ends taken apart, then wired through.
  ASSERT_EQ(g.gb->Disconnect(pin(sink, 0)), S_OK);
  ASSERT_EQ(g.gb->Disconnect(pin(source, 0)), S_OK);
  // Disconnect frees only the pin it is given, so each end needed its own call above. On a pin
  // that is already free it answers S_FALSE.
  EXPECT_EQ(g.gb->Disconnect(pin(source, 0)), S_FALSE);
  ASSERT_EQ(g.gb->Connect(pin(source, 0), pin(pass, 0)), S_OK);
  ASSERT_EQ(g.gb->Connect(pin(pass, 1), pin(sink, 0)), S_OK);
  EXPECT_EQ(peer(pin(sink, 0)).get(), pin(pass, 1));
  // Reconnect breaks the connection and makes it again between the same two pins, so the peer must
  // be the source's pin as before.
  ASSERT_EQ(g.gb->Reconnect(pin(pass, 0)), S_OK);
  EXPECT_EQ(peer(pin(pass, 0)).get(), pin(source, 0));
  EXPECT_EQ(g.gb->Reconnect(pin(sink, 0)), S_OK);

  // A pin of a filter outside the graph is refused.
  auto* stranger = testkit::RecordingSink::make({});
  EXPECT_EQ(g.gb->ConnectDirect(pin(source, 0), pin(stranger, 0), nullptr), VFW_E_NOT_IN_GRAPH);
  stranger->Release();

  ComPtr<IEnumFilters> e;
  ASSERT_EQ(g.gb->EnumFilters(reinterpret_cast<IEnumFilters**>(e.out())), S_OK);
  IBaseFilter* filters[16] = {};
  ULONG n = 0;
  // S_FALSE means fewer filters than the 16 asked for, not a failure. Each one returned carries a
  // reference, released below.
  EXPECT_EQ(e->Next(16, filters, &n), S_FALSE);
  ASSERT_EQ(n, 3u);
  FILTER_INFO info;
  // The third filter is the one added last, without a name. The info carries a reference to the
  // graph that the caller has to release.
  filters[2]->QueryFilterInfo(&info);
  EXPECT_EQ(std::u16string(info.achName), u"Filter");  // a name the graph made
  EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(g.gb.get()));
  info.pGraph->Release();
  for (ULONG i = 0; i < n; ++i) filters[i]->Release();

  // Samples run the new way.
  ComPtr<IMediaFilter> mf = ask<IMediaFilter>(g.gb.get(), IID_IMediaFilter);
  // With no clock to wait for, the samples run through as fast as they are made.
  ASSERT_EQ(mf->SetSyncSource(nullptr), S_OK);
  ASSERT_EQ(g.mc->Run(), S_OK);
  EXPECT_EQ(g.next_event(INFINITE), EC_COMPLETE);
  EXPECT_EQ(sink->samples().size(), 100u);
  // The end of the stream does not stop the graph: until Stop() is called it still counts as
  // running and its pins stay connected.
  EXPECT_EQ(g.gb->Disconnect(pin(pass, 0)), VFW_E_NOT_STOPPED);
  ASSERT_EQ(g.mc->Stop(), S_OK);
  // Removing a filter takes its connections with it.
  ASSERT_EQ(g.gb->RemoveFilter(pass), S_OK);
  EXPECT_FALSE(peer(pin(source, 0)));
  EXPECT_FALSE(peer(pin(sink, 0)));
  source->Release();
  pass->Release();
  sink->Release();
}

TEST(GraphPins, StreamTimeHoldsWhilePausedAndStateChangesMayTakeTime) {
  platform::ScopedVirtualClock vc;
  Graph g;
  auto* slow = Slow::make();
  ASSERT_EQ(g.gb->AddFilter(slow, u"Slow"), S_OK);
  ComPtr<IMediaFilter> mf = ask<IMediaFilter>(g.gb.get(), IID_IMediaFilter);
  ComPtr<IReferenceClock> clock;
  ASSERT_EQ(mf->GetSyncSource(reinterpret_cast<IReferenceClock**>(clock.out())), S_OK);
  ASSERT_TRUE(clock);  // the system clock unless the owner chose another

  ASSERT_EQ(g.mc->Run(), S_OK);
  vc->advance(500);
  ASSERT_EQ(g.mc->Pause(), S_OK);
  OAFilterState s = -1;
  // Slow holds its pause open until ready() is called, and a timeout of 0 does not wait for that.
  EXPECT_EQ(g.mc->GetState(0, &s), VFW_S_STATE_INTERMEDIATE);
  EXPECT_EQ(s, State_Paused);
  slow->ready();
  EXPECT_EQ(g.mc->GetState(0, &s), S_OK);
  vc->advance(1000);
  ASSERT_EQ(g.mc->Run(), S_OK);
  // 500 ms running, 1000 ms paused and 250 ms running make a stream time of 500 + 250 = 750 ms,
  // not 1750.
  vc->advance(250);
  CRefTime t;
  ASSERT_EQ(slow->StreamTime(t), S_OK);
  EXPECT_EQ(t.Millisecs(), 750);  // the pause did not count

  // Stopping when ready waits for the pause to complete.
  std::thread ready([&] {
    // StopWhenReady pauses first, which clears ready_. Calling ready() before that would be lost
    // and the wait would never end, so this thread holds back until somebody waits on the clock.
    vc->await_waiters(1);
    slow->ready();
  });
  ASSERT_EQ(g.mc->StopWhenReady(), S_OK);
  ready.join();
  ASSERT_EQ(g.mc->GetState(0, &s), S_OK);
  EXPECT_EQ(s, State_Stopped);
  slow->Release();
}

TEST(GraphPins, StreamTimeMayBeAskedOnAStreamingThreadWhileTheStartAndTheClockChange) {
  // A renderer asks for the stream time on its own thread while the graph runs, pauses,
  // runs again from another start and hands the filter another clock: the old clock goes
  // with its last reference, which the filter held.
  platform::ScopedVirtualClock vc;
  auto* slow = Slow::make();
  std::atomic<bool> done{false};
  std::atomic<int> timed{0};
  std::thread streaming([&] {
    while (!done.load()) {
      CRefTime t;
      // Two answers are right, depending on the moment: a time, or VFW_E_NO_CLOCK while the filter
      // has no clock.
      const HRESULT hr = slow->StreamTime(t);
      if (hr == S_OK)
        ++timed;
      else
        EXPECT_EQ(hr, VFW_E_NO_CLOCK);
    }
  });
  // At least 300 rounds, and more until the other thread has read the time 100 times, since it may
  // be slow to start. The upper limit keeps a failure from looping forever.
  for (int i = 0; i < 100'000 && (i < 300 || timed.load() < 100); ++i) {
    HRESULT hr = S_OK;
    // A new clock each round. Once the test releases its own reference, the next SetSyncSource
    // drops the last one, perhaps just as the other thread asks for the time.
    CUnknown* made = CSystemClock::CreateInstance(nullptr, &hr);
    IReferenceClock* clock = nullptr;
    EXPECT_EQ(
        made->NonDelegatingQueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&clock)),
        S_OK);
    EXPECT_EQ(slow->SetSyncSource(clock), S_OK);
    clock->Release();  // the filter's reference is the only one left
    EXPECT_EQ(slow->Run(i * MILLISECONDS), S_OK);
    vc->advance(1);
    EXPECT_EQ(slow->Pause(), S_OK);
    // Rounds 0, 3, 6 and so on also take the clock away, so the filter is asked while it has none.
    if (i % 3 == 0) {
      EXPECT_EQ(slow->SetSyncSource(nullptr), S_OK);
    }
  }
  done = true;
  streaming.join();
  EXPECT_GE(timed.load(), 100);
  EXPECT_EQ(slow->Stop(), S_OK);
  EXPECT_EQ(slow->SetSyncSource(nullptr), S_OK);
  slow->Release();
}

TEST(GraphPins, ASkippedSampleIsADiscontinuityAndTheQualityChangeIsReportedOnce) {
  Graph g;
  auto* source = testkit::SyntheticSource::make({});
  auto* skipper = Skipper::make();
  auto* sink = testkit::RecordingSink::make({});
  for (CBaseFilter* f : {static_cast<CBaseFilter*>(source), static_cast<CBaseFilter*>(skipper),
                         static_cast<CBaseFilter*>(sink)})
    ASSERT_EQ(g.gb->AddFilter(f, nullptr), S_OK);
  ASSERT_EQ(g.gb->Connect(pin(source, 0), pin(skipper, 0)), S_OK);
  ASSERT_EQ(g.gb->Connect(pin(skipper, 1), pin(sink, 0)), S_OK);
  ask<IMediaFilter>(g.gb.get(), IID_IMediaFilter)->SetSyncSource(nullptr);
  ASSERT_EQ(g.mc->Run(), S_OK);
  // Ten samples are skipped but only the first skip is reported: one quality change, then the end,
  // then an empty queue.
  EXPECT_EQ(g.next_event(INFINITE), EC_QUALITY_CHANGE);
  EXPECT_EQ(g.next_event(INFINITE), EC_COMPLETE);
  EXPECT_EQ(g.next_event(0), -1);
  g.mc->Stop();
  const auto got = sink->samples();
  // 100 samples less the ten skipped. Up to the next skip, sample n stands at index n - 1: sample
  // 14 at 13; then sample 16 at 14.
  ASSERT_EQ(got.size(), 90u);
  // Sample 5 was skipped: sample 6 follows it as a discontinuity with its own times.
  EXPECT_EQ(got[5].start, 6 * 320000);
  EXPECT_TRUE(got[5].discontinuity);
  EXPECT_FALSE(got[6].discontinuity);
  // The first sample of a stream is a discontinuity too, with nothing skipped before it.
  EXPECT_TRUE(got[0].discontinuity);
  source->Release();
  skipper->Release();
  sink->Release();
}
