// The filter base classes: samples flowing through an in-place transform, type
// negotiation, allocators, samples and the reference clock.
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>

#include "platform/clock.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/objects.h"
#include "platform/media/baseclasses.h"
#include "platform/muldiv.h"
#include "testkit/filters.h"

namespace {

// Passed to the filter's constructor and read back through GetClassID in the identity test.
constexpr CLSID kPassThrough = platform::com::guid("{3C1C8E52-0D7A-4F3B-9E55-1B2F0A6C7D10}");

// Passes sound through unchanged, as an in-place transform; refuses other types with
// E_INVALIDARG.
class PassThrough final : public CTransInPlaceFilter {
 public:
  // Returns the filter with one reference that the caller owns and gives up with Release. The
  // object starts with a count of zero, so without the AddRef the first AddRef and Release pair
  // made by anyone else would destroy it.
  static PassThrough* make(bool modifies_data) {
    HRESULT hr = S_OK;
    auto* f = new PassThrough(&hr, modifies_data);
    f->NonDelegatingAddRef();
    return f;
  }
  // The format block is read as a WAVEFORMATEX only after the format type and the pointer have
  // been checked. Rate, channels and sample size are left open; only the PCM tag counts.
  HRESULT CheckInputType(const CMediaType* mt) override {
    if (*mt->Type() != MEDIATYPE_Audio || *mt->FormatType() != FORMAT_WaveFormatEx || !mt->Format())
      return E_INVALIDARG;
    return reinterpret_cast<const WAVEFORMATEX*>(mt->Format())->wFormatTag == WAVE_FORMAT_PCM
               ? S_OK
               : E_INVALIDARG;
  }
  // Leaves the sample untouched and counts it. S_OK lets the base class deliver it downstream,
  // where S_FALSE would drop it.
  HRESULT Transform(IMediaSample*) override {
    ++transformed;
    return S_OK;
  }
  // Atomic because samples can arrive on a streaming thread while the test reads the count on its
  // own.
  std::atomic<int> transformed{0};

 private:
  PassThrough(HRESULT* phr, bool modifies_data)
      : CTransInPlaceFilter(NAME("pass-through"), nullptr, kPassThrough, phr, modifies_data) {}
};

// Takes the upstream filter's last pin as its output and the downstream filter's first pin as its
// input; on the pass-through these are pins 1 and 0. A null type leaves the choice to negotiation,
// while a complete one is the only type tried.
HRESULT connect(CBaseFilter* from, CBaseFilter* to, const AM_MEDIA_TYPE* mt = nullptr) {
  return from->GetPin(from->GetPinCount() - 1)->Connect(to->GetPin(0), mt);
}

// Disconnect clears only the pin it is called on, so both ends need the call. Both filters must be
// stopped by then.
void disconnect(CBaseFilter* from, CBaseFilter* to) {
  from->GetPin(from->GetPinCount() - 1)->Disconnect();
  to->GetPin(0)->Disconnect();
}

}  // namespace

TEST(FilterBase, HundredSamplesPassAnInPlaceTransformWithTimesAndFlagsIntact) {
  struct Case {
    const char* what;
    bool sink_owns_allocator;  // the sink refuses the upstream allocator: samples are copied
  } cases[] = {{"one allocator end to end", false}, {"copied into the sink's allocator", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::SyntheticSource::Options so;
    so.samples = 100;
    // Samples 0, 3, 6 and so on are sync points and samples 0 and 1 are preroll; the checks in the
    // loop below repeat these numbers.
    so.sync_every = 3;
    so.preroll = 2;
    so.align = 32;
    auto* source = testkit::SyntheticSource::make(so);
    auto* pass = PassThrough::make(true);
    testkit::RecordingSink::Options ko;
    ko.accept = {testkit::pcm_type()};
    ko.own_allocator_only = c.sink_owns_allocator;
    ko.keep_all_data = true;
    auto* sink = testkit::RecordingSink::make(ko);

    // The source side comes first, because the pass-through's output carries the type that its
    // input agreed on.
    ASSERT_EQ(connect(source, pass), S_OK);
    ASSERT_EQ(connect(pass, sink), S_OK);
    EXPECT_TRUE(sink->connection_type() == testkit::pcm_type());
    // Filters start from the sink upwards, so that each is ready to receive before the source
    // begins to push.
    for (CBaseFilter* f : {static_cast<CBaseFilter*>(sink), static_cast<CBaseFilter*>(pass),
                           static_cast<CBaseFilter*>(source)})
      ASSERT_EQ(f->Run(0), S_OK);
    // Stopping before the end of the stream arrives could discard samples still on their way.
    ASSERT_TRUE(sink->wait_for_end());
    for (CBaseFilter* f : {static_cast<CBaseFilter*>(sink), static_cast<CBaseFilter*>(pass),
                           static_cast<CBaseFilter*>(source)})
      f->Stop();
    EXPECT_EQ(source->delivery_error(), S_OK);

    const auto got = sink->samples();
    ASSERT_EQ(got.size(), 100u);
    // Each sample must pass Transform exactly once, whether it travels in a shared buffer or is
    // copied into the sink's.
    EXPECT_EQ(pass->transformed, 100);
    for (int i = 0; i < 100; ++i) {
      SCOPED_TRACE(i);
      const testkit::Received& r = got[static_cast<size_t>(i)];
      EXPECT_EQ(r.time, S_OK);
      // Samples follow each other without a gap: sample 2 runs from 2 to 3 durations, while its
      // media time simply counts samples, from 2 to 3.
      EXPECT_EQ(r.start, i * so.duration);
      EXPECT_EQ(r.end, (i + 1) * so.duration);
      EXPECT_TRUE(r.media_time);
      EXPECT_EQ(r.media_start, i);
      EXPECT_EQ(r.media_end, i + 1);
      EXPECT_EQ(r.sync, i % 3 == 0);
      EXPECT_EQ(r.preroll, i < 2);
      EXPECT_EQ(r.discontinuity, i == 0);
      ASSERT_EQ(r.length, so.bytes);
      // The expected byte depends on both the sample number and the offset, so data from another
      // sample or a shifted copy is noticed. Every 37th byte is compared.
      for (int k = 0; k < so.bytes; k += 37)
        EXPECT_EQ(r.data[static_cast<size_t>(k)], testkit::SyntheticSource::byte_of(i, k));
    }
    // Connected pins hold references to each other, so the links are undone before the filters are
    // released.
    disconnect(source, pass);
    disconnect(pass, sink);
    source->Release();
    pass->Release();
    sink->Release();
  }
}

TEST(FilterBase, TypesThePinsCannotAgreeOnAreRefused) {
  const CMediaType picture = testkit::video_type(MEDIASUBTYPE_RGB32, 64, 48, 32);
  testkit::SyntheticSource::Options so;
  so.type = picture;
  auto* video_source = testkit::SyntheticSource::make(so);
  auto* sound_source = testkit::SyntheticSource::make({});
  auto* pass = PassThrough::make(false);
  testkit::RecordingSink::Options ko;
  ko.accept = {testkit::video_type(MEDIASUBTYPE_RGB32, 64, 48, 32)};
  auto* picture_sink = testkit::RecordingSink::make(ko);

  // The filter's input check refuses the picture: given or negotiated.
  EXPECT_EQ(connect(video_source, pass, &picture), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(connect(video_source, pass), VFW_E_NO_ACCEPTABLE_TYPES);
  // CheckInputType answers E_INVALIDARG here, which QueryAccept reports as S_FALSE.
  EXPECT_EQ(pass->GetPin(0)->QueryAccept(&picture), S_FALSE);
  const CMediaType sound = testkit::pcm_type();
  EXPECT_EQ(pass->GetPin(0)->QueryAccept(&sound), S_OK);
  EXPECT_FALSE(pass->GetPin(0)->IsConnected());
  // The input accepts sound; the output then carries sound only, which the sink refuses.
  ASSERT_EQ(connect(sound_source, pass), S_OK);
  EXPECT_EQ(connect(pass, picture_sink, &picture), VFW_E_TYPE_NOT_ACCEPTED);
  // Only the refusal is checked here, not the code that negotiation ends with.
  EXPECT_NE(connect(pass, picture_sink), S_OK);
  EXPECT_FALSE(picture_sink->GetPin(0)->IsConnected());
  // A connected pin refuses a second connection; a running filter refuses to disconnect.
  EXPECT_EQ(connect(sound_source, pass), VFW_E_ALREADY_CONNECTED);
  // Pausing is enough to leave the stopped state, and the connection is then locked until Stop.
  ASSERT_EQ(pass->Pause(), S_OK);
  EXPECT_EQ(pass->GetPin(0)->Disconnect(), VFW_E_NOT_STOPPED);
  pass->Stop();
  AM_MEDIA_TYPE mt;
  // The caller receives a copy with its own format block, which FreeMediaType releases; the
  // structure itself is on the stack.
  ASSERT_EQ(pass->GetPin(0)->ConnectionMediaType(&mt), S_OK);
  EXPECT_EQ(mt.majortype, MEDIATYPE_Audio);
  FreeMediaType(mt);
  // The output was refused by the sink above, so it has no type to report.
  EXPECT_EQ(pass->GetPin(1)->ConnectionMediaType(&mt), VFW_E_NOT_CONNECTED);

  disconnect(sound_source, pass);
  video_source->Release();
  sound_source->Release();
  pass->Release();
  picture_sink->Release();
}

TEST(FilterBase, PinsAndFiltersAnswerTheirIdentities) {
  auto* pass = PassThrough::make(true);
  IPin* pin = nullptr;
  // FindPin hands out a reference, released once the pin's questions are answered.
  ASSERT_EQ(pass->FindPin(u"In", &pin), S_OK);
  PIN_DIRECTION dir;
  pin->QueryDirection(&dir);
  EXPECT_EQ(dir, PINDIR_INPUT);
  LPWSTR id = nullptr;
  ASSERT_EQ(pin->QueryId(&id), S_OK);
  EXPECT_EQ(std::u16string(id), u"In");
  // QueryId allocates the string with the COM task allocator and leaves freeing it to the caller.
  CoTaskMemFree(id);
  PIN_INFO info;
  ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
  EXPECT_EQ(info.pFilter, static_cast<IBaseFilter*>(pass));
  // The filter pointer in PIN_INFO carries a reference of its own; without this Release the filter
  // would never be destroyed.
  info.pFilter->Release();
  pin->Release();
  EXPECT_EQ(pass->FindPin(u"Nothing", &pin), VFW_E_NOT_FOUND);

  IEnumPins* pins = nullptr;
  ASSERT_EQ(pass->EnumPins(&pins), S_OK);
  IPin* got[3] = {};
  ULONG n = 0;
  // Asking for three pins when there are two gives S_FALSE with n = 2. Only the first two entries
  // are filled, so only those are released.
  EXPECT_EQ(pins->Next(3, got, &n), S_FALSE);
  ASSERT_EQ(n, 2u);
  got[1]->QueryDirection(&dir);
  EXPECT_EQ(dir, PINDIR_OUTPUT);
  got[0]->Release();
  got[1]->Release();
  pins->Release();

  CLSID clsid{};
  pass->GetClassID(&clsid);
  EXPECT_EQ(clsid, kPassThrough);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(pass->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(&unknown)), S_OK);
  unknown->Release();
  // A filter is not an allocator. A failed query gives no reference, so nothing is released after
  // it.
  EXPECT_EQ(pass->QueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(&unknown)),
            E_NOINTERFACE);
  pass->Release();
}

TEST(FilterBase, AllocatorsAlignCountAndBlock) {
  IMemAllocator* a = nullptr;
  ASSERT_EQ(CreateMemoryAllocator(&a), S_OK);
  ALLOCATOR_PROPERTIES want{2, 1000, 32, 0}, actual;
  IMediaSample* s = nullptr;
  // Even a blocking call fails at once here: before Commit there are no buffers to wait for.
  EXPECT_EQ(a->GetBuffer(&s, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
  // An alignment must be a power of two, which 24 is not.
  ALLOCATOR_PROPERTIES bad{2, 1000, 24, 0};
  EXPECT_EQ(a->SetProperties(&bad, &actual), VFW_E_BADALIGN);
  ASSERT_EQ(a->SetProperties(&want, &actual), S_OK);
  EXPECT_EQ(actual.cBuffers, 2);
  EXPECT_EQ(actual.cbBuffer, 1024);  // rounded up to the alignment
  EXPECT_EQ(actual.cbAlign, 32);
  ASSERT_EQ(a->Commit(), S_OK);
  // The buffers now exist, so their size and count stay fixed until a decommit.
  EXPECT_EQ(a->SetProperties(&want, &actual), VFW_E_ALREADY_COMMITTED);

  IMediaSample* first = nullptr;
  IMediaSample* second = nullptr;
  ASSERT_EQ(a->GetBuffer(&first, nullptr, nullptr, 0), S_OK);
  ASSERT_EQ(a->GetBuffer(&second, nullptr, nullptr, 0), S_OK);
  for (IMediaSample* x : {first, second}) {
    BYTE* p = nullptr;
    x->GetPointer(&p);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    EXPECT_EQ(x->GetSize(), 1024);
  }
  // Both buffers are out, so the call that may not wait reports a timeout instead of blocking.
  EXPECT_EQ(a->GetBuffer(&s, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
  // A waiting GetBuffer gets the first sample given back; another is woken by Decommit.
  std::thread waiter([&] {
    IMediaSample* x = nullptr;
    EXPECT_EQ(a->GetBuffer(&x, nullptr, nullptr, 0), S_OK);
    x->Release();
  });
  // The second sample is still held here, so the waiter can only be served by this one.
  first->Release();
  waiter.join();
  std::thread blocked([&] {
    IMediaSample* x = nullptr;
    ASSERT_EQ(a->GetBuffer(&x, nullptr, nullptr, 0), S_OK);  // the one free buffer
    IMediaSample* y = nullptr;
    EXPECT_EQ(a->GetBuffer(&y, nullptr, nullptr, 0),
              VFW_E_NOT_COMMITTED);  // waits until decommitted
    x->Release();
  });
  // A successful call means the thread has not taken the free buffer yet, so it is given back and
  // tried again. Decommitting sooner could make the thread's first GetBuffer fail, which has to
  // succeed.
  while (a->GetBuffer(&s, nullptr, nullptr, AM_GBF_NOWAIT) == S_OK)
    s->Release();  // until the thread holds it
  // The thread's second GetBuffer ends with the same code whether it is already waiting or starts
  // only after this call, so the order of the two does not matter.
  EXPECT_EQ(a->Decommit(), S_OK);
  blocked.join();
  second->Release();  // a sample outlives the decommit and returns quietly
  a->Release();
}

TEST(FilterBase, SamplesKeepTimesFlagsAndLengths) {
  IMemAllocator* a = nullptr;
  ASSERT_EQ(CreateMemoryAllocator(&a), S_OK);
  // With a single buffer, the second GetBuffer below must hand out the same sample again, which is
  // what shows that its state was reset.
  ALLOCATOR_PROPERTIES want{1, 100, 1, 0}, actual;
  ASSERT_EQ(a->SetProperties(&want, &actual), S_OK);
  ASSERT_EQ(a->Commit(), S_OK);
  IMediaSample* s = nullptr;
  ASSERT_EQ(a->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
  REFERENCE_TIME start = 0, end = 0;
  EXPECT_EQ(s->GetTime(&start, &end), VFW_E_SAMPLE_TIME_NOT_SET);
  start = 10;
  ASSERT_EQ(s->SetTime(&start, nullptr), S_OK);
  // With only a start time set, the end is reported as the start plus one unit: 10 gives 11.
  EXPECT_EQ(s->GetTime(&start, &end), VFW_S_NO_STOP_TIME);
  EXPECT_EQ(end, 11);
  LONGLONG ms = 0, me = 0;
  EXPECT_EQ(s->GetMediaTime(&ms, &me), VFW_E_MEDIA_TIME_NOT_SET);
  // The length may reach the buffer size of 100 but not pass it.
  EXPECT_EQ(s->SetActualDataLength(101), VFW_E_BUFFER_OVERFLOW);
  EXPECT_EQ(s->SetActualDataLength(100), S_OK);
  EXPECT_EQ(s->IsSyncPoint(), S_FALSE);
  s->SetSyncPoint(TRUE);
  EXPECT_EQ(s->IsSyncPoint(), S_OK);
  AM_MEDIA_TYPE* changed = nullptr;
  // S_FALSE means that the sample carries no type change, so there is nothing to free.
  EXPECT_EQ(s->GetMediaType(&changed), S_FALSE);
  CMediaType pcm = testkit::pcm_type();
  s->SetMediaType(&pcm);
  ASSERT_EQ(s->GetMediaType(&changed), S_OK);
  EXPECT_TRUE(CMediaType(*changed) == pcm);
  // GetMediaType returned an allocated copy, so both the structure and its format block are freed
  // here.
  DeleteMediaType(changed);
  s->Release();
  // Handed out again, the sample starts clean.
  ASSERT_EQ(a->GetBuffer(&s, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(s->GetTime(&start, &end), VFW_E_SAMPLE_TIME_NOT_SET);
  EXPECT_EQ(s->IsSyncPoint(), S_FALSE);
  EXPECT_EQ(s->GetActualDataLength(), 0);
  EXPECT_EQ(s->GetMediaType(&changed), S_FALSE);
  s->Release();
  a->Decommit();
  a->Release();
}

TEST(FilterBase, MediaTypesAndFormatBlocks) {
  // These sizes are binary layout that format blocks depend on. Three 4-byte masks make 88 + 12 =
  // 100, and 256 palette entries of 4 bytes make 88 + 1024 = 1112. WAVEFORMATEX is packed; with
  // normal alignment it would take 20 bytes.
  EXPECT_EQ(sizeof(VIDEOINFOHEADER), 88u);
  EXPECT_EQ(SIZE_VIDEOHEADER + SIZE_MASKS, 100u);  // the RGB565 block with its masks
  EXPECT_EQ(offsetof(VIDEOINFO, bmiColors) + SIZE_PALETTE, 1112u);
  EXPECT_EQ(sizeof(WAVEFORMATEX), 18u);
  // The first field of these GUIDs is a four-character code in little-endian order: 0x32595559
  // holds the bytes Y, U, Y, 2.
  EXPECT_EQ(MEDIATYPE_Audio, platform::com::guid("{73647561-0000-0010-8000-00AA00389B71}"));
  EXPECT_EQ(MEDIASUBTYPE_YUY2, platform::com::guid("{32595559-0000-0010-8000-00AA00389B71}"));
  EXPECT_EQ(media_guid_name(MEDIASUBTYPE_RGB565), "RGB565");
  EXPECT_EQ(media_guid_name(FORMAT_WaveFormatEx), "WaveFormatEx");

  // A row of 175 pixels takes 525 bytes, which is padded to 528.
  const CMediaType a = testkit::video_type(MEDIASUBTYPE_RGB24, 175, 120, 24);
  EXPECT_EQ(HEADER(a.Format())->biSizeImage, 528u * 120u);  // rows padded to 4 bytes
  CMediaType b(a);
  EXPECT_TRUE(a == b);
  EXPECT_NE(a.Format(), b.Format());  // a deep copy
  // Only a field inside the format block changes, so the comparison has to look at the block's
  // contents.
  HEADER(b.Format())->biWidth = 176;
  EXPECT_FALSE(a == b);
  // A partial type with no subtype matches any; once a subtype is set it must be equal, and YUY2
  // is not RGB24.
  CMediaType partial(&MEDIATYPE_Video);
  EXPECT_TRUE(a.MatchesPartial(&partial));
  partial.SetSubtype(&MEDIASUBTYPE_YUY2);
  EXPECT_FALSE(a.MatchesPartial(&partial));
  b.ReallocFormatBuffer(SIZE_VIDEOHEADER + SIZE_MASKS);
  EXPECT_EQ(b.FormatLength(), 100u);
  EXPECT_EQ(HEADER(b.Format())->biWidth, 176);  // kept

  // Results round to the nearest, with halves going away from zero: 5 / 2 gives 3 and -5 / 2 gives
  // -3. A zero divisor or a result too large for 32 bits gives -1. The product itself may exceed
  // 32 bits, as 115200 * 80000000 does, as long as the quotient fits.
  struct Case {
    int a, b, c, want;
  } cases[] = {
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {7, 3, 0, -1},
      {1 << 20, 1 << 20, 1, -1},
      {115200, 80000000, 400000, 23040000},
      {10, 10, -3, -33},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(FilterBase, TheSystemClockAdvisesOnThePlatformClock) {
  platform::ScopedVirtualClock vc;
  HRESULT hr = S_OK;
  CUnknown* unknown = CSystemClock::CreateInstance(nullptr, &hr);
  IReferenceClock* clock = nullptr;
  // The new object has no references yet; this query takes the first, and the clock's Release at
  // the end drops it.
  ASSERT_EQ(
      unknown->NonDelegatingQueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&clock)),
      S_OK);
  REFERENCE_TIME now = 0, later = 0;
  ASSERT_EQ(clock->GetTime(&now), S_OK);
  // Reference time counts units of 100 ns, so a millisecond is 10000 of them.
  EXPECT_EQ(now, static_cast<REFERENCE_TIME>(vc->now_ms()) * 10000);

  // Both events reset themselves when a wait succeeds, so each can be used again below without
  // clearing it.
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE fence = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE semaphore = CreateSemaphoreA(nullptr, 0, 1000, nullptr);
  auto h = [](HANDLE x) { return reinterpret_cast<HEVENT>(x); };
  DWORD_PTR cookie = 0, periodic = 0, fence_cookie = 0;
  // Advice needs something to signal, and periodic advice needs a period above zero.
  EXPECT_EQ(clock->AdviseTime(now, 0, 0, &cookie), E_INVALIDARG);
  EXPECT_EQ(clock->AdvisePeriodic(now, 0, h(semaphore), &periodic), E_INVALIDARG);
  ASSERT_EQ(clock->AdviseTime(now, 5000 * MILLISECONDS, h(event), &cookie), S_OK);
  ASSERT_EQ(
      clock->AdvisePeriodic(now + 10 * MILLISECONDS, 10 * MILLISECONDS, h(semaphore), &periodic),
      S_OK);

  // Stops one millisecond short of the 5-second advice.
  vc->advance(4999);
  // Advice due now fires after everything due earlier: once it did, the 5-second event
  // would have been set had it been due.
  ASSERT_EQ(clock->GetTime(&later), S_OK);
  ASSERT_EQ(clock->AdviseTime(later, 0, h(fence), &fence_cookie), S_OK);
  ASSERT_EQ(WaitForSingleObject(fence, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  vc->advance(1);
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);

  // The periodic advice released the semaphore once for each 10 ms that passed.
  EXPECT_EQ(clock->Unadvise(periodic), S_OK);
  LONG count = 0;
  while (WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0) ++count;
  // By 4999 ms the advice has fired 499 times. The firing at 5000 ms may come before or after the
  // Unadvise, so 500 is right as well.
  EXPECT_GE(count, 499);
  EXPECT_LE(count, 500);
  // The cookie was used up by the first call, so there is nothing left to cancel.
  EXPECT_EQ(clock->Unadvise(periodic), S_FALSE);

  // Taken back in time, an advice never fires.
  ASSERT_EQ(clock->AdviseTime(later, 20 * MILLISECONDS, h(event), &cookie), S_OK);
  EXPECT_EQ(clock->Unadvise(cookie), S_OK);
  // The cancelled advice was due 20 ms after the 4999 ms reading, at 5019. The clock now moves
  // from 5000 to 5030, past that point.
  vc->advance(30);
  ASSERT_EQ(clock->GetTime(&later), S_OK);
  ASSERT_EQ(clock->AdviseTime(later, 0, h(fence), &fence_cookie), S_OK);
  ASSERT_EQ(WaitForSingleObject(fence, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

  clock->Release();
  CloseHandle(event);
  CloseHandle(fence);
  CloseHandle(semaphore);
}
