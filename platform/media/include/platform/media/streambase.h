// The base classes of filters: objects with a delegating IUnknown, filters with states,
// input and output pins that agree on a media type and an allocator, media samples and
// the memory allocator they come from.
//
// Locking, as filters built on these classes expect it: the filter's lock (handed to the
// filter and its pins) guards states and connections; a pin's Receive runs on the
// streaming thread of the pin upstream and takes no filter lock of its own (a filter
// that needs one, like the transform filter, holds its receive lock). A filter stops
// downstream before upstream (the graph does that), so a streaming thread blocked in a
// stopped filter's allocator or Receive wakes with an error and ends.
//
// Objects count against the module that made them: the class factory of a filter
// library (platform/media/filterreg.h) asks each new object to hold its module lock, so
// DllCanUnloadNow answers S_FALSE while any of its objects lives.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/taskmem.h"
#include "platform/media/filter.h"
#include "platform/media/mediatype.h"

using TCHAR = char;
#define NAME(text) (text)
#define NOERROR S_OK

// Returns `ret` from the calling function when `p` is null.
#define CheckPointer(p, ret)          \
  do {                                \
    if ((p) == nullptr) return (ret); \
  } while (0)

// The delegating IUnknown of a class derived from CUnknown: every interface's IUnknown
// goes to the object's owner (the outer object when aggregated, else the object itself).
#define DECLARE_IUNKNOWN                                     \
  HRESULT QueryInterface(REFIID riid, void** ppv) override { \
    return GetOwner()->QueryInterface(riid, ppv);            \
  }                                                          \
  ULONG AddRef() override { return GetOwner()->AddRef(); }   \
  ULONG Release() override { return GetOwner()->Release(); }

// The object's own IUnknown when it is aggregated; the same three slots as IUnknown.
struct INonDelegatingUnknown {
  virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) = 0;
  virtual ULONG NonDelegatingAddRef() = 0;
  virtual ULONG NonDelegatingRelease() = 0;

 protected:
  ~INonDelegatingUnknown() = default;
};
using PNDUNKNOWN = INonDelegatingUnknown*;

// Hands out `unknown` with a reference: what NonDelegatingQueryInterface returns.
HRESULT GetInterface(IUnknown* unknown, void** ppv);

// A recursive lock.
class CCritSec {
 public:
  void Lock() { m_.lock(); }
  void Unlock() { m_.unlock(); }
  CCritSec() = default;
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;

 private:
  std::recursive_mutex m_;
};

class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* lock) : lock_(lock) { lock_->Lock(); }
  ~CAutoLock() { lock_->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* lock_;
};

// A reference time with its arithmetic.
class CRefTime {
 public:
  REFERENCE_TIME m_time = 0;
  CRefTime() = default;
  CRefTime(REFERENCE_TIME t) : m_time(t) {}  // NOLINT: converts as the plain number does
  operator REFERENCE_TIME() const { return m_time; }
  CRefTime& operator=(REFERENCE_TIME t) {
    m_time = t;
    return *this;
  }
  CRefTime& operator+=(REFERENCE_TIME t) {
    m_time += t;
    return *this;
  }
  CRefTime& operator-=(REFERENCE_TIME t) {
    m_time -= t;
    return *this;
  }
  LONG Millisecs() const { return static_cast<LONG>(m_time / 10000); }
  REFERENCE_TIME GetUnits() const { return m_time; }
};
constexpr REFERENCE_TIME UNITS = 10000000;  // a second
constexpr REFERENCE_TIME MILLISECONDS = 10000;
constexpr REFERENCE_TIME MAX_TIME = INT64_MAX;

// Counts the objects alive (for diagnostics).
class CBaseObject {
 public:
  explicit CBaseObject(const TCHAR* name);
  virtual ~CBaseObject();
  CBaseObject(const CBaseObject&) = delete;
  CBaseObject& operator=(const CBaseObject&) = delete;
  static LONG ObjectsActive();
  const TCHAR* Name() const { return m_pName; }

 private:
  const TCHAR* m_pName;
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
 public:
  CUnknown(const TCHAR* name, IUnknown* outer, HRESULT* phr = nullptr);
  ~CUnknown() override;

  // Answers IUnknown (the non-delegating one); a derived class answers its interfaces
  // and calls this for the rest.
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  ULONG NonDelegatingAddRef() override;
  ULONG NonDelegatingRelease() override;

  // Where the interfaces' IUnknown calls go: the outer object when aggregated, else the
  // object's own IUnknown (whose calls are the non-delegating ones).
  IUnknown* GetOwner() const { return m_pUnknown; }
  // The object holds a lock of the module whose counter this is until it is destroyed
  // (the class factory of a filter library calls it).
  void CountInModule(std::atomic<LONG>* locks);

 protected:
  std::atomic<LONG> m_cRef{0};

 private:
  // The object's own IUnknown: a real IUnknown (so every call through an IUnknown
  // pointer reaches an object of that type) that forwards to the non-delegating methods.
  class OwnUnknown final : public IUnknown {
   public:
    explicit OwnUnknown(INonDelegatingUnknown* self) : self_(self) {}
    HRESULT QueryInterface(REFIID iid, void** ppv) override {
      return self_->NonDelegatingQueryInterface(iid, ppv);
    }
    ULONG AddRef() override { return self_->NonDelegatingAddRef(); }
    ULONG Release() override { return self_->NonDelegatingRelease(); }

   private:
    INonDelegatingUnknown* self_;
  };

  OwnUnknown m_own{this};
  IUnknown* m_pUnknown;
  std::atomic<LONG>* m_pModuleLocks = nullptr;
};

class CBasePin;
class CBaseInputPin;
class CBaseOutputPin;
class CBaseAllocator;

// A filter: its state, clock, graph and pins. A derived class gives the pins.
class CBaseFilter : public CUnknown, public IBaseFilter {
 public:
  CBaseFilter(const TCHAR* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid,
              HRESULT* phr = nullptr);
  ~CBaseFilter() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;

  // IPersist.
  HRESULT GetClassID(CLSID* clsid) override;
  // IMediaFilter. Pause and Run from stopped activate every connected pin; Stop
  // deactivates them.
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(DWORD timeout_ms, FILTER_STATE* state) override;
  HRESULT SetSyncSource(IReferenceClock* clock) override;
  HRESULT GetSyncSource(IReferenceClock** clock) override;
  // IBaseFilter.
  HRESULT EnumPins(IEnumPins** out) override;
  HRESULT FindPin(LPCWSTR id, IPin** out) override;
  HRESULT QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT QueryVendorInfo(LPWSTR* info) override;

  // The stream time now: the clock's time less the start time (VFW_E_NO_CLOCK without a
  // clock). Any thread may ask: it takes the filter's lock for a moment, as GetSyncSource.
  virtual HRESULT StreamTime(CRefTime& stream_time);
  BOOL IsActive();
  BOOL IsStopped();
  // Reports an event to the graph (the filter's own address as the second parameter of
  // EC_COMPLETE, as the graph counts renderers by it); E_NOTIMPL outside a graph.
  HRESULT NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2);
  IFilterGraph* GetFilterGraph() { return m_pGraph; }
  // Asks the graph to reconnect a pin with the type (or the same type again).
  HRESULT ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* mt);
  virtual LONG GetPinVersion();
  void IncrementPinVersion();

  virtual int GetPinCount() = 0;
  virtual CBasePin* GetPin(int n) = 0;

 protected:
  // Changed under the filter's lock; read without it by streaming threads.
  std::atomic<FILTER_STATE> m_State{State_Stopped};
  IReferenceClock* m_pClock = nullptr;  // with a reference; under the filter's lock
  CRefTime m_tStart;                    // under the filter's lock
  CLSID m_clsid;
  CCritSec* m_pLock;
  std::u16string m_name;
  IFilterGraph* m_pGraph = nullptr;    // no reference: the graph holds the filter
  IMediaEventSink* m_pSink = nullptr;  // no reference
  LONG m_PinVersion = 1;
};

// A pin: its connection, type and direction. Its reference count is its filter's.
class CBasePin : public CUnknown, public IPin, public IQualityControl {
 public:
  CBasePin(const TCHAR* object_name, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
           LPCWSTR name, PIN_DIRECTION dir);
  ~CBasePin() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;
  ULONG NonDelegatingAddRef() override;
  ULONG NonDelegatingRelease() override;

  // IPin.
  HRESULT Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) override;
  HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
  HRESULT Disconnect() override;
  HRESULT ConnectedTo(IPin** pin) override;
  HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
  HRESULT QueryPinInfo(PIN_INFO* info) override;
  HRESULT QueryDirection(PIN_DIRECTION* dir) override;
  HRESULT QueryId(LPWSTR* id) override;
  HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) override;
  HRESULT EnumMediaTypes(IEnumMediaTypes** out) override;
  HRESULT QueryInternalConnections(IPin** pins, ULONG* count) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override = 0;
  HRESULT EndFlush() override = 0;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  // IQualityControl.
  HRESULT Notify(IBaseFilter* self, Quality q) override;
  HRESULT SetSink(IQualityControl* sink) override;

  BOOL IsConnected() { return m_Connected != nullptr; }
  BOOL IsStopped() { return m_pFilter->IsStopped(); }
  IPin* GetConnected() { return m_Connected; }
  const CMediaType& CurrentMediaType() { return m_mt; }
  REFERENCE_TIME CurrentStopTime() { return m_tStop; }
  REFERENCE_TIME CurrentStartTime() { return m_tStart; }
  double CurrentRate() { return m_dRate; }
  LPCWSTR Name() { return m_name.c_str(); }
  BOOL CanReconnectWhenActive() { return m_bCanReconnectWhenActive; }
  void SetReconnectWhenActive(bool can) { m_bCanReconnectWhenActive = can; }

  // What a derived pin decides.
  virtual HRESULT CheckMediaType(const CMediaType* mt) = 0;
  virtual HRESULT SetMediaType(const CMediaType* mt);
  virtual HRESULT CheckConnect(IPin* pin);
  virtual HRESULT BreakConnect();
  virtual HRESULT CompleteConnect(IPin* receiver);
  // The pin's preferred types by position: S_OK, VFW_S_NO_MORE_ITEMS past the last.
  virtual HRESULT GetMediaType(int position, CMediaType* mt);
  virtual LONG GetMediaTypeVersion();
  void IncrementTypeVersion();
  virtual HRESULT Active();
  virtual HRESULT Inactive();
  virtual HRESULT Run(REFERENCE_TIME start);
  HRESULT DisconnectInternal();

 protected:
  HRESULT AgreeMediaType(IPin* receiver, const CMediaType* mt);
  HRESULT TryMediaTypes(IPin* receiver, const CMediaType* partial, IEnumMediaTypes* types);
  HRESULT AttemptConnection(IPin* receiver, const CMediaType* mt);

  std::u16string m_name;
  IPin* m_Connected = nullptr;  // with a reference
  PIN_DIRECTION m_dir;
  CCritSec* m_pLock;
  std::atomic<bool> m_bRunTimeError{false};  // set and read by streaming threads
  bool m_bCanReconnectWhenActive = false;
  bool m_bTryMyTypesFirst = false;
  CBaseFilter* m_pFilter;
  IQualityControl* m_pQSink = nullptr;  // no reference
  std::atomic<LONG> m_TypeVersion{1};
  CMediaType m_mt;
  CRefTime m_tStart;
  CRefTime m_tStop = MAX_TIME;
  double m_dRate = 1.0;
};

// What a sample carries, as an input pin reads it on arrival.
struct AM_SAMPLE2_PROPERTIES {
  DWORD cbData = 0;
  DWORD dwTypeSpecificFlags = 0;
  DWORD dwSampleFlags = 0;
  LONG lActual = 0;
  REFERENCE_TIME tStart = 0;
  REFERENCE_TIME tStop = 0;
  DWORD dwStreamId = 0;
  AM_MEDIA_TYPE* pMediaType = nullptr;
  BYTE* pbBuffer = nullptr;
  LONG cbBuffer = 0;
};
constexpr DWORD AM_SAMPLE_SPLICEPOINT = 0x01;
constexpr DWORD AM_SAMPLE_PREROLL = 0x02;
constexpr DWORD AM_SAMPLE_DATADISCONTINUITY = 0x04;
constexpr DWORD AM_SAMPLE_TYPECHANGED = 0x08;
constexpr DWORD AM_SAMPLE_TIMEVALID = 0x10;
constexpr DWORD AM_SAMPLE_TIMEDISCONTINUITY = 0x40;
constexpr DWORD AM_SAMPLE_STOPVALID = 0x100;
constexpr DWORD AM_SAMPLE_ENDOFSTREAM = 0x200;
constexpr DWORD AM_STREAM_MEDIA = 0;
constexpr DWORD AM_STREAM_CONTROL = 1;

class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(const TCHAR* object_name, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                LPCWSTR name);
  ~CBaseInputPin() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;

  // IMemInputPin.
  HRESULT GetAllocator(IMemAllocator** allocator) override;
  HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL read_only) override;
  HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
  // Checks the pin may stream and reads the sample's properties into m_SampleProps; a
  // changed type the pin does not accept stops the stream with EC_ERRORABORT.
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
  HRESULT ReceiveCanBlock() override;

  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT BreakConnect() override;
  HRESULT Inactive() override;
  HRESULT Notify(IBaseFilter* self, Quality q) override;

  BOOL IsReadOnly() { return m_bReadOnly; }
  BOOL IsFlushing() { return m_bFlushing; }
  // S_OK when samples may flow; S_FALSE while flushing; an error otherwise.
  HRESULT CheckStreaming();
  HRESULT PassNotify(Quality& q);
  AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }
  // The allocator agreed on (no reference added).
  IMemAllocator* PeekAllocator() const { return m_pAllocator; }

 protected:
  IMemAllocator* m_pAllocator = nullptr;  // with a reference
  BYTE m_bReadOnly = FALSE;
  std::atomic<BYTE> m_bFlushing{FALSE};
  AM_SAMPLE2_PROPERTIES m_SampleProps;
};

class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(const TCHAR* object_name, CBaseFilter* filter, CCritSec* lock, HRESULT* phr,
                 LPCWSTR name);
  ~CBaseOutputPin() override;

  HRESULT CompleteConnect(IPin* receiver) override;
  // Asks the input pin for its allocator (else makes one of ours), sizes it with
  // DecideBufferSize and tells the input pin.
  virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
  virtual HRESULT InitAllocator(IMemAllocator** allocator);
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  virtual HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                    REFERENCE_TIME* end, DWORD flags);
  virtual HRESULT Deliver(IMediaSample* sample);
  virtual HRESULT DeliverEndOfStream();
  virtual HRESULT DeliverBeginFlush();
  virtual HRESULT DeliverEndFlush();
  virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT BreakConnect() override;
  HRESULT CheckConnect(IPin* pin) override;
  // An output pin receives no stream calls.
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;

  IMemInputPin* ConnectedIMemInputPin() { return m_pInputPin; }
  IMemAllocator* Allocator() { return m_pAllocator; }

 protected:
  IMemAllocator* m_pAllocator = nullptr;  // with a reference
  IMemInputPin* m_pInputPin = nullptr;    // with a reference
};

// Enumerates a filter's pins (holding the filter).
class CEnumPins final : public IEnumPins {
 public:
  CEnumPins(CBaseFilter* filter, const CEnumPins* copy);
  HRESULT QueryInterface(REFIID iid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumPins** out) override;

 private:
  ~CEnumPins();
  bool AreWeOutOfSync() { return m_pFilter->GetPinVersion() != m_Version; }
  std::atomic<ULONG> m_cRef{1};
  int m_Position = 0;
  int m_PinCount;
  CBaseFilter* m_pFilter;
  LONG m_Version;
};

// Enumerates a pin's preferred types (holding the pin).
class CEnumMediaTypes final : public IEnumMediaTypes {
 public:
  CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* copy);
  HRESULT QueryInterface(REFIID iid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumMediaTypes** out) override;

 private:
  ~CEnumMediaTypes();
  bool AreWeOutOfSync() { return m_pPin->GetMediaTypeVersion() != m_Version; }
  std::atomic<ULONG> m_cRef{1};
  int m_Position = 0;
  CBasePin* m_pPin;
  LONG m_Version;
};

// A buffer of an allocator with its times and flags. Released by its last holder, it
// goes back to the allocator.
class CMediaSample : public IMediaSample {
 public:
  CMediaSample(const TCHAR* name, CBaseAllocator* allocator, HRESULT* phr, BYTE* buffer = nullptr,
               LONG length = 0);
  virtual ~CMediaSample();
  CMediaSample(const CMediaSample&) = delete;
  CMediaSample& operator=(const CMediaSample&) = delete;

  HRESULT QueryInterface(REFIID iid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetPointer(BYTE** buffer) override;
  LONG GetSize() override;
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT IsSyncPoint() override;
  HRESULT SetSyncPoint(BOOL sync) override;
  HRESULT IsPreroll() override;
  HRESULT SetPreroll(BOOL preroll) override;
  LONG GetActualDataLength() override;
  HRESULT SetActualDataLength(LONG length) override;
  HRESULT GetMediaType(AM_MEDIA_TYPE** mt) override;
  HRESULT SetMediaType(AM_MEDIA_TYPE* mt) override;
  HRESULT IsDiscontinuity() override;
  HRESULT SetDiscontinuity(BOOL discontinuity) override;
  HRESULT GetMediaTime(LONGLONG* start, LONGLONG* end) override;
  HRESULT SetMediaTime(LONGLONG* start, LONGLONG* end) override;

  // Gives the sample another buffer (for allocators that place their own).
  HRESULT SetPointer(BYTE* buffer, LONG length);
  // Clears times, flags, the type and the length (done when the allocator hands it out).
  void Reset();

 protected:
  friend class CBaseAllocator;
  friend class CMemAllocator;
  enum : DWORD {
    Sample_SyncPoint = 0x01,
    Sample_Preroll = 0x02,
    Sample_Discontinuity = 0x04,
    Sample_TypeChanged = 0x08,
    Sample_TimeValid = 0x10,
    Sample_MediaTimeValid = 0x20,
    Sample_StopValid = 0x100,
  };
  DWORD m_dwFlags = 0;
  DWORD m_dwTypeSpecificFlags = 0;
  BYTE* m_pBuffer;
  LONG m_lActual = 0;
  LONG m_cbBuffer;
  CBaseAllocator* m_pAllocator;
  REFERENCE_TIME m_Start = 0;
  REFERENCE_TIME m_End = 0;
  LONGLONG m_MediaStart = 0;
  LONGLONG m_MediaEnd = 0;
  AM_MEDIA_TYPE* m_pMediaType = nullptr;
  std::atomic<LONG> m_cRef{0};
};

// The bookkeeping of an allocator: properties, commit state and the free samples;
// GetBuffer waits for a free one. A derived class makes and frees the buffers.
class CBaseAllocator : public CUnknown, public IMemAllocator {
 public:
  CBaseAllocator(const TCHAR* name, IUnknown* outer, HRESULT* phr, BOOL event = TRUE,
                 BOOL enable_release_callback = FALSE);
  ~CBaseAllocator() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;

  HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) override;
  HRESULT Commit() override;
  HRESULT Decommit() override;
  // Waits for a free sample (AM_GBF_NOWAIT: VFW_E_TIMEOUT instead); VFW_E_NOT_COMMITTED
  // when not committed, or decommitted while waiting.
  HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end,
                    DWORD flags) override;
  HRESULT ReleaseBuffer(IMediaSample* sample) override;

  BOOL IsCommitted() const { return m_bCommitted; }

 protected:
  // Makes the buffers of the current properties (on Commit).
  virtual HRESULT Alloc();
  // Frees them (once decommitted and every sample is back).
  virtual void Free() = 0;

  std::mutex m_mu;  // guards the fields below
  std::condition_variable m_cv;
  std::vector<CMediaSample*> m_lFree;  // samples not handed out
  std::vector<CMediaSample*> m_lAll;   // every sample made
  LONG m_lCount = 0;                   // buffers
  LONG m_lSize = 0;                    // bytes each
  LONG m_lAlignment = 1;
  LONG m_lPrefix = 0;
  BOOL m_bChanged = FALSE;  // properties changed since the buffers were made
  BOOL m_bCommitted = FALSE;
  BOOL m_bDecommitInProgress = FALSE;
  LONG m_lOut = 0;  // samples handed out

 private:
  void FreeIfUnused(std::unique_lock<std::mutex>& lock);
};

// An allocator of buffers in memory, aligned as asked (at least to 16 bytes).
class CMemAllocator : public CBaseAllocator {
 public:
  CMemAllocator(const TCHAR* name, IUnknown* outer, HRESULT* phr);
  ~CMemAllocator() override;
  HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

 protected:
  HRESULT Alloc() override;
  void Free() override;
  void ReallyFree();

  std::vector<BYTE*> m_buffers;
};

// A new memory allocator with one reference.
HRESULT CreateMemoryAllocator(IMemAllocator** allocator);

// The task-allocated wide copy of `text` for out-parameters; E_OUTOFMEMORY.
HRESULT AMGetWideString(LPCWSTR text, LPWSTR* out);
