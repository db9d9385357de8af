/*
 * Implements the base layer for streaming filters: reference-counted objects, a filter with its
 * stopped, paused and running states, the pins that connect filters, and enumerators over pins and
 * media types. A connection starts at the output pin's Connect, which tries media types one at a
 * time until both ends accept one, then agrees on a buffer allocator with the input pin. The
 * filter's Pause and Stop turn its connected pins on and off, which commits and decommits that
 * allocator. While streaming, the output pin hands samples straight to the input pin's Receive.
 * State changes and connection calls take the lock passed to the filter or pin, whereas delivery
 * and flush calls do not.
 */
#include "platform/media/streambase.h"

#include <algorithm>
#include <cstring>

#include "platform/com/taskmem.h"
#include "platform/media/graph.h"

namespace {

// Counts CBaseObject instances across the process; constructors and destructors change it from
// whatever thread they run on, hence the atomic.
std::atomic<LONG> g_objects{0};

// A null string counts as length 0, so AMGetWideString turns it into an empty string instead of
// failing.
size_t wide_length(LPCWSTR s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// Truncates rather than fails: a 200-unit name with capacity 128 gives 127 units and the
// terminator. Capacity must be at least 1, because capacity - 1 would wrap around at 0.
void copy_name(WCHAR* dst, size_t capacity, const std::u16string& name) {
  const size_t n = std::min(name.size(), capacity - 1);
  std::memcpy(dst, name.data(), n * sizeof(WCHAR));
  dst[n] = 0;
}

}  // namespace

// Hands out the pointer with a reference added, which the caller must release. Callers cast to the
// exact interface first, because the pointer is stored as given and a class with several bases has
// a different address for each.
HRESULT GetInterface(IUnknown* unknown, void** ppv) {
  CheckPointer(ppv, E_POINTER);
  *ppv = unknown;
  unknown->AddRef();
  return NOERROR;
}

// The copy belongs to the caller, who frees it with CoTaskMemFree, as FindPin does. For a text of
// 2 units, 3 are allocated so that the terminator fits.
HRESULT AMGetWideString(LPCWSTR text, LPWSTR* out) {
  CheckPointer(out, E_POINTER);
  const size_t n = wide_length(text);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((n + 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  if (n) std::memcpy(copy, text, n * sizeof(WCHAR));
  copy[n] = 0;
  *out = copy;
  return NOERROR;
}

// ---- CBaseObject, CUnknown --------------------------------------------------------------------

CBaseObject::CBaseObject(const TCHAR* name) : m_pName(name) { ++g_objects; }
CBaseObject::~CBaseObject() { --g_objects; }
LONG CBaseObject::ObjectsActive() { return g_objects.load(); }

// Without an outer object m_pUnknown points at the object's own m_own, so code can go through
// m_pUnknown whether or not the object is aggregated.
CUnknown::CUnknown(const TCHAR* name, IUnknown* outer, HRESULT*)
    : CBaseObject(name), m_pUnknown(outer ? outer : &m_own) {}

CUnknown::~CUnknown() {
  if (m_pModuleLocks) --*m_pModuleLocks;
}

// The first non-null counter wins and later calls do nothing, so the single decrement in the
// destructor matches a single increment here.
void CUnknown::CountInModule(std::atomic<LONG>* locks) {
  if (m_pModuleLocks || !locks) return;
  m_pModuleLocks = locks;
  ++*locks;
}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  CheckPointer(ppv, E_POINTER);
  // IUnknown is answered with m_own and not with m_pUnknown, so an outer object that aggregates
  // this one gets the inner identity instead of its own back.
  if (iid == IID_IUnknown) return GetInterface(&m_own, ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// These two hold the object's real count; CBasePin overrides both to count on its filter instead.
ULONG CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(++m_cRef); }

ULONG CUnknown::NonDelegatingRelease() {
  const LONG n = --m_cRef;
  if (n == 0) {
    m_cRef = 1;  // a release while the destructor runs must not destroy twice
    delete this;
    return 0;
  }
  return static_cast<ULONG>(n);
}

// ---- CBaseFilter ------------------------------------------------------------------------------

CBaseFilter::CBaseFilter(const TCHAR* name, IUnknown* outer, CCritSec* lock, REFCLSID clsid,
                         HRESULT* phr)
    : CUnknown(name, outer, phr), m_clsid(clsid), m_pLock(lock) {}

// The clock is the one counted pointer released here; the graph and the sink are held uncounted,
// and the lock is borrowed from whoever built the filter.
CBaseFilter::~CBaseFilter() {
  if (m_pClock) m_pClock->Release();
}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  CheckPointer(ppv, E_POINTER);
  if (iid == IID_IBaseFilter) return GetInterface(static_cast<IBaseFilter*>(this), ppv);
  if (iid == IID_IMediaFilter) return GetInterface(static_cast<IMediaFilter*>(this), ppv);
  if (iid == IID_IPersist) return GetInterface(static_cast<IPersist*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT CBaseFilter::GetClassID(CLSID* clsid) {
  CheckPointer(clsid, E_POINTER);
  *clsid = m_clsid;
  return NOERROR;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  CheckPointer(state, E_POINTER);
  *state = m_State;
  return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(m_pLock);
  // The new clock is referenced before the old one is released, so that setting the same clock
  // again cannot drop its last reference in between.
  if (clock) clock->AddRef();
  if (m_pClock) m_pClock->Release();
  m_pClock = clock;
  return NOERROR;
}

// Having no clock is not an error: the caller then gets a null pointer with NOERROR. Otherwise the
// caller owns a reference.
HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  CheckPointer(clock, E_POINTER);
  CAutoLock lock(m_pLock);
  if (m_pClock) m_pClock->AddRef();
  *clock = m_pClock;
  return NOERROR;
}

// Every connected pin is told to go inactive even if an earlier one fails, and the filter ends up
// stopped in either case. The first failure is what the caller gets back.
HRESULT CBaseFilter::Stop() {
  CAutoLock lock(m_pLock);
  HRESULT result = NOERROR;
  if (m_State != State_Stopped) {
    const int n = GetPinCount();
    for (int i = 0; i < n; ++i) {
      CBasePin* pin = GetPin(i);
      if (pin && pin->IsConnected()) {
        const HRESULT hr = pin->Inactive();
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
      }
    }
  }
  m_State = State_Stopped;
  return result;
}

HRESULT CBaseFilter::Pause() {
  CAutoLock lock(m_pLock);
  // Pins are activated just on the way up from stopped; coming from running, they are already
  // active and the state alone changes.
  if (m_State == State_Stopped) {
    const int n = GetPinCount();
    for (int i = 0; i < n; ++i) {
      CBasePin* pin = GetPin(i);
      if (pin && pin->IsConnected()) {
        const HRESULT hr = pin->Active();
        // An early return leaves m_State as it was, since the state moves to paused after the pins
        // have succeeded.
        if (FAILED(hr)) return hr;
      }
    }
  }
  m_State = State_Paused;
  return S_OK;
}

// From stopped, the filter passes through Pause first, so pins have been activated before their
// Run is called. A second Run while running stores the new start time but does not call the pins
// again.
HRESULT CBaseFilter::Run(REFERENCE_TIME start) {
  CAutoLock lock(m_pLock);
  m_tStart = start;
  if (m_State == State_Stopped) {
    // Pause takes the same lock while it is held here, so the lock must allow its owner to enter
    // again.
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  if (m_State != State_Running) {
    const int n = GetPinCount();
    for (int i = 0; i < n; ++i) {
      CBasePin* pin = GetPin(i);
      if (pin && pin->IsConnected()) {
        const HRESULT hr = pin->Run(start);
        if (FAILED(hr)) return hr;
      }
    }
  }
  m_State = State_Running;
  return S_OK;
}

HRESULT CBaseFilter::StreamTime(CRefTime& stream_time) {
  // The clock and the start are taken together under the lock (Run and SetSyncSource
  // change them under it); the clock is asked with a reference of our own, outside it.
  IReferenceClock* clock = nullptr;
  REFERENCE_TIME start = 0;
  {
    CAutoLock lock(m_pLock);
    clock = m_pClock;
    if (clock) clock->AddRef();
    start = m_tStart;
  }
  if (!clock) return VFW_E_NO_CLOCK;
  REFERENCE_TIME now = 0;
  const HRESULT hr = clock->GetTime(&now);
  clock->Release();
  if (FAILED(hr)) return hr;
  // Stream time is clock time less the start given to Run: a clock at 5,000,000 with a start of
  // 3,000,000 gives 2,000,000, which is 0.2 seconds in 100-nanosecond units.
  stream_time = now - start;
  return S_OK;
}

BOOL CBaseFilter::IsActive() {
  CAutoLock lock(m_pLock);
  return m_State != State_Stopped;
}

BOOL CBaseFilter::IsStopped() { return m_State == State_Stopped; }

HRESULT CBaseFilter::EnumPins(IEnumPins** out) {
  CheckPointer(out, E_POINTER);
  *out = new CEnumPins(this, nullptr);
  return NOERROR;
}

// Matches on the string from QueryId, which CBasePin takes from the pin's name. If two pins share
// a name, the one with the lower index is found.
HRESULT CBaseFilter::FindPin(LPCWSTR id, IPin** out) {
  CheckPointer(id, E_POINTER);
  CheckPointer(out, E_POINTER);
  *out = nullptr;
  CAutoLock lock(m_pLock);
  const std::u16string wanted(id);
  const int n = GetPinCount();
  for (int i = 0; i < n; ++i) {
    CBasePin* pin = GetPin(i);
    if (!pin) continue;
    LPWSTR pin_id = nullptr;
    if (SUCCEEDED(pin->QueryId(&pin_id)) && pin_id) {
      const bool same = wanted == pin_id;
      // The id is a fresh allocation for each pin, so it is freed before the result is acted on;
      // otherwise the matching path would leak it.
      CoTaskMemFree(pin_id);
      if (same) {
        *out = pin;
        pin->AddRef();
        return S_OK;
      }
    }
  }
  return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  CheckPointer(info, E_POINTER);
  copy_name(info->achName, MAX_FILTER_NAME, m_name);
  info->pGraph = m_pGraph;
  // The caller receives a counted graph pointer and must release it, although the filter itself
  // holds the graph uncounted.
  if (m_pGraph) m_pGraph->AddRef();
  return NOERROR;
}

// Called with a graph on joining and with null on leaving; null clears graph, sink and, if no name
// is given, the name. The sink is cleared first so that a graph without an event sink does not
// leave the old one in place.
HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  CAutoLock lock(m_pLock);
  m_pGraph = graph;
  m_pSink = nullptr;
  if (graph) {
    // Neither pointer is counted: the graph holds the filter for as long as it is in it.
    IMediaEventSink* sink = nullptr;
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))) &&
        sink) {
      m_pSink = sink;
      sink->Release();
    }
  }
  m_name = name ? std::u16string(name) : std::u16string();
  return NOERROR;
}

HRESULT CBaseFilter::QueryVendorInfo(LPWSTR*) { return E_NOTIMPL; }

HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
  IMediaEventSink* sink = m_pSink;
  if (!sink) return E_NOTIMPL;
  // For a completion event the second parameter is replaced by this filter's IBaseFilter pointer,
  // so whatever the caller passed there is lost.
  if (code == EC_COMPLETE) param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
  return sink->Notify(code, param1, param2);
}

// Needs a filter that is in a graph. With a type given, the pin must also be connected, because
// the other end is looked up from the pin itself.
HRESULT CBaseFilter::ReconnectPin(IPin* pin, const AM_MEDIA_TYPE* mt) {
  if (!m_pGraph) return E_NOINTERFACE;
  // The graph manager's reconnection with a type goes through ConnectDirect after a
  // disconnection of both ends; without a type, Reconnect.
  if (!mt) return m_pGraph->Reconnect(pin);
  IPin* other = nullptr;
  HRESULT hr = pin->ConnectedTo(&other);
  if (FAILED(hr) || !other) return VFW_E_NOT_CONNECTED;
  PIN_DIRECTION dir = PINDIR_INPUT;
  pin->QueryDirection(&dir);
  // Both ends are disconnected because each pin clears just its own side. The reference from
  // ConnectedTo keeps the other pin usable after the first disconnection has dropped the
  // connection's reference.
  m_pGraph->Disconnect(pin);
  m_pGraph->Disconnect(other);
  // ConnectDirect expects the output pin first, so the order of the two depends on which end was
  // passed in.
  hr = dir == PINDIR_OUTPUT ? m_pGraph->ConnectDirect(pin, other, mt)
                            : m_pGraph->ConnectDirect(other, pin, mt);
  other->Release();
  return hr;
}

LONG CBaseFilter::GetPinVersion() { return m_PinVersion; }
// A filter calls this when its set of pins changes; enumerators remember the number they started
// with and compare against it to notice that they are stale.
void CBaseFilter::IncrementPinVersion() { ++m_PinVersion; }

// ---- CBasePin -----------------------------------------------------------------------------------

CBasePin::CBasePin(const TCHAR* object_name, CBaseFilter* filter, CCritSec* lock, HRESULT*,
                   LPCWSTR name, PIN_DIRECTION dir)
    : CUnknown(object_name, nullptr),
      m_name(name ? name : u""),
      m_dir(dir),
      m_pLock(lock),
      m_pFilter(filter) {}

CBasePin::~CBasePin() {
  if (m_Connected) m_Connected->Release();
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  CheckPointer(ppv, E_POINTER);
  if (iid == IID_IPin) return GetInterface(static_cast<IPin*>(this), ppv);
  if (iid == IID_IQualityControl) return GetInterface(static_cast<IQualityControl*>(this), ppv);
  // Answered here so that a pin's IUnknown is its IPin; the base class would have returned m_own.
  if (iid == IID_IUnknown) return GetInterface(static_cast<IPin*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(iid, ppv);
}

// A pin lives as long as its filter: its references are the filter's.
ULONG CBasePin::NonDelegatingAddRef() { return m_pFilter->AddRef(); }
ULONG CBasePin::NonDelegatingRelease() { return m_pFilter->Release(); }

// The connection is driven from the output side; an input pin refuses and waits for
// ReceiveConnection. A null type means no restriction, while a given one may be partial and then
// serves as a filter on the types tried. The lock stays held through the whole negotiation.
HRESULT CBasePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) {
  CheckPointer(receiver, E_POINTER);
  CAutoLock lock(m_pLock);
  if (m_Connected) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
  if (m_dir != PINDIR_OUTPUT) return E_UNEXPECTED;  // input pins are connected to
  CMediaType partial;
  if (mt) partial = *mt;
  return AgreeMediaType(receiver, mt ? &partial : nullptr);
}

// One try with one full type, in fixed order: check the peer, check the type, record the
// connection, set the type, ask the receiver, then complete. Any failure undoes what was done, so
// the caller can go straight on to another type.
HRESULT CBasePin::AttemptConnection(IPin* receiver, const CMediaType* mt) {
  HRESULT hr = CheckConnect(receiver);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  hr = CheckMediaType(mt);
  // Exactly NOERROR means acceptance. S_FALSE is a success code but counts as a refusal, and the
  // branch below turns it into VFW_E_TYPE_NOT_ACCEPTED.
  if (hr == NOERROR) {
    m_Connected = receiver;
    m_Connected->AddRef();
    hr = SetMediaType(mt);
    if (SUCCEEDED(hr)) {
      hr = receiver->ReceiveConnection(static_cast<IPin*>(this), mt);
      if (SUCCEEDED(hr)) {
        hr = CompleteConnect(receiver);
        if (SUCCEEDED(hr)) return hr;
        // The receiver has already recorded this pin as its peer, so it must be told to let go
        // before this side clears its own pointer.
        receiver->Disconnect();
      }
    }
  } else if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) {
    hr = VFW_E_TYPE_NOT_ACCEPTED;
  }
  if (m_Connected) {
    m_Connected->Release();
    m_Connected = nullptr;
  }
  // Runs even when no peer was recorded, because CheckConnect may have acquired something: an
  // output pin keeps the receiver's IMemInputPin from there. The next try fetches it again.
  BreakConnect();
  return hr;
}

HRESULT CBasePin::TryMediaTypes(IPin* receiver, const CMediaType* partial, IEnumMediaTypes* types) {
  if (!types) return E_FAIL;
  types->Reset();
  HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
  for (;;) {
    AM_MEDIA_TYPE* mt = nullptr;
    ULONG got = 0;
    if (types->Next(1, &mt, &got) != S_OK || got != 1 || !mt) break;
    CMediaType candidate(*mt);
    // The enumerator's type is owned here and freed as soon as it has been copied, so every later
    // exit from the loop is free of it.
    DeleteMediaType(mt);
    if (!partial || candidate.MatchesPartial(partial)) {
      const HRESULT hr = AttemptConnection(receiver, &candidate);
      if (SUCCEEDED(hr)) return hr;
      // Keep a reason more telling than "no type", as long as no better one came.
      if (hr != E_FAIL && hr != E_INVALIDARG && hr != VFW_E_TYPE_NOT_ACCEPTED) result = hr;
    }
  }
  return result;
}

HRESULT CBasePin::AgreeMediaType(IPin* receiver, const CMediaType* mt) {
  // A fully given type is tried alone.
  if (mt && !mt->IsPartiallySpecified()) return AttemptConnection(receiver, mt);
  HRESULT result = VFW_E_NO_ACCEPTABLE_TYPES;
  for (int pass = 0; pass < 2; ++pass) {
    // With m_bTryMyTypesFirst set, pass 0 uses this pin's types and pass 1 the receiver's; when it
    // is clear, the comparison swaps them.
    const bool mine = (pass == 0) == m_bTryMyTypesFirst;
    IEnumMediaTypes* types = nullptr;
    const HRESULT got = mine ? EnumMediaTypes(&types) : receiver->EnumMediaTypes(&types);
    // A side that cannot list its types is skipped and not treated as a failure, so the other
    // side's list still gets its turn.
    if (FAILED(got) || !types) continue;
    const HRESULT hr = TryMediaTypes(receiver, mt, types);
    types->Release();
    if (SUCCEEDED(hr)) return hr;
    if (hr != VFW_E_NO_ACCEPTABLE_TYPES) result = hr;
  }
  return result;
}

// The receiving half of AttemptConnection, called by the output pin with a full type. It checks
// and records in the same order but calls nothing on the connector beyond what CheckConnect and
// CompleteConnect do.
HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
  CheckPointer(connector, E_POINTER);
  CheckPointer(mt, E_POINTER);
  CAutoLock lock(m_pLock);
  if (m_Connected) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  const CMediaType type(*mt);
  hr = CheckMediaType(&type);
  if (hr != NOERROR) {
    BreakConnect();
    // Plain refusals are folded into VFW_E_TYPE_NOT_ACCEPTED, which TryMediaTypes treats as a
    // reason to move on without recording it; more specific errors pass through unchanged.
    return SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG ? VFW_E_TYPE_NOT_ACCEPTED : hr;
  }
  m_Connected = connector;
  m_Connected->AddRef();
  hr = SetMediaType(&type);
  if (SUCCEEDED(hr)) {
    hr = CompleteConnect(connector);
    if (SUCCEEDED(hr)) return NOERROR;
  }
  m_Connected->Release();
  m_Connected = nullptr;
  BreakConnect();
  return hr;
}

// Does not check that the filter is stopped and takes no lock; Disconnect does both. BreakConnect
// runs while m_Connected is still set, and if it fails the connection stays.
HRESULT CBasePin::DisconnectInternal() {
  if (!m_Connected) return S_FALSE;
  const HRESULT hr = BreakConnect();
  if (FAILED(hr)) return hr;
  m_Connected->Release();
  m_Connected = nullptr;
  return S_OK;
}

HRESULT CBasePin::Disconnect() {
  CAutoLock lock(m_pLock);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  return DisconnectInternal();
}

HRESULT CBasePin::ConnectedTo(IPin** pin) {
  CheckPointer(pin, E_POINTER);
  CAutoLock lock(m_pLock);
  *pin = m_Connected;
  if (!m_Connected) return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
  CheckPointer(mt, E_POINTER);
  CAutoLock lock(m_pLock);
  // m_mt is not cleared on disconnection, so the type of an earlier connection is hidden here
  // behind an empty one.
  if (!m_Connected) {
    *mt = AM_MEDIA_TYPE{};
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(mt, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
  CheckPointer(info, E_POINTER);
  info->pFilter = m_pFilter;
  // The caller must release pFilter when done with the information.
  if (m_pFilter) m_pFilter->AddRef();
  copy_name(info->achName, MAX_PIN_NAME, m_name);
  info->dir = m_dir;
  return NOERROR;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* dir) {
  CheckPointer(dir, E_POINTER);
  *dir = m_dir;
  return NOERROR;
}

HRESULT CBasePin::QueryId(LPWSTR* id) { return AMGetWideString(m_name.c_str(), id); }

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* mt) {
  CheckPointer(mt, E_POINTER);
  const CMediaType type(*mt);
  const HRESULT hr = CheckMediaType(&type);
  // A query has no failures to report, just yes or no, so an error from CheckMediaType becomes
  // S_FALSE.
  return FAILED(hr) ? S_FALSE : hr;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** out) {
  CheckPointer(out, E_POINTER);
  *out = new CEnumMediaTypes(this, nullptr);
  return NOERROR;
}

HRESULT CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }
HRESULT CBasePin::EndOfStream() { return S_OK; }

HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  m_tStart = start;
  m_tStop = stop;
  m_dRate = rate;
  return S_OK;
}

HRESULT CBasePin::Notify(IBaseFilter*, Quality) { return E_NOTIMPL; }

HRESULT CBasePin::SetSink(IQualityControl* sink) {
  CAutoLock lock(m_pLock);
  // The sink is stored without a reference, so it must outlive its use here or be replaced with
  // null.
  m_pQSink = sink;
  return NOERROR;
}

HRESULT CBasePin::SetMediaType(const CMediaType* mt) { return m_mt.Set(*mt); }

HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION dir;
  pin->QueryDirection(&dir);
  // A connection needs one input and one output, so a peer with the same direction as this pin is
  // refused.
  return dir == m_dir ? VFW_E_INVALID_DIRECTION : NOERROR;
}

HRESULT CBasePin::BreakConnect() { return NOERROR; }
HRESULT CBasePin::CompleteConnect(IPin*) { return NOERROR; }
// The enumerator stops at the first answer that is not S_OK, so a pin that does not override this
// offers no types of its own.
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return E_UNEXPECTED; }
LONG CBasePin::GetMediaTypeVersion() { return m_TypeVersion; }
void CBasePin::IncrementTypeVersion() { ++m_TypeVersion; }
HRESULT CBasePin::Active() { return NOERROR; }
// Clears the runtime error so that an earlier failure does not block the next start.
HRESULT CBasePin::Inactive() {
  m_bRunTimeError = false;
  return NOERROR;
}
HRESULT CBasePin::Run(REFERENCE_TIME) { return NOERROR; }

// ---- CBaseInputPin ------------------------------------------------------------------------------

CBaseInputPin::CBaseInputPin(const TCHAR* object_name, CBaseFilter* filter, CCritSec* lock,
                             HRESULT* phr, LPCWSTR name)
    : CBasePin(object_name, filter, lock, phr, name, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
  if (m_pAllocator) m_pAllocator->Release();
}

HRESULT CBaseInputPin::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  CheckPointer(ppv, E_POINTER);
  if (iid == IID_IMemInputPin) return GetInterface(static_cast<IMemInputPin*>(this), ppv);
  return CBasePin::NonDelegatingQueryInterface(iid, ppv);
}

// The allocator is created on first request and kept, so later calls return the same one. The pin
// holds one reference and the caller gets another.
HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  CheckPointer(allocator, E_POINTER);
  CAutoLock lock(m_pLock);
  if (!m_pAllocator) {
    const HRESULT hr = CreateMemoryAllocator(&m_pAllocator);
    if (FAILED(hr)) return hr;
  }
  m_pAllocator->AddRef();
  *allocator = m_pAllocator;
  return NOERROR;
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL read_only) {
  CheckPointer(allocator, E_POINTER);
  CAutoLock lock(m_pLock);
  // The caller often passes back the very allocator GetAllocator returned, so it is referenced
  // before the old pointer is released.
  allocator->AddRef();
  if (m_pAllocator) m_pAllocator->Release();
  m_pAllocator = allocator;
  m_bReadOnly = static_cast<BYTE>(read_only ? TRUE : FALSE);
  return NOERROR;
}

HRESULT CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

HRESULT CBaseInputPin::BreakConnect() {
  if (m_pAllocator) {
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = nullptr;
  }
  return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
  m_bRunTimeError = false;
  m_bFlushing = FALSE;
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Decommit();
}

// The order decides which answer wins: during a flush the result is S_FALSE even if a runtime
// error is set. Since S_FALSE is a success code, callers must compare with S_OK and not use
// SUCCEEDED.
HRESULT CBaseInputPin::CheckStreaming() {
  if (!IsConnected()) return VFW_E_NOT_CONNECTED;
  if (IsStopped()) return VFW_E_WRONG_STATE;
  if (m_bFlushing) return S_FALSE;
  if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
  return S_OK;
}

// Base part of receiving a sample: checks that the pin may stream, records the sample's properties
// in m_SampleProps and applies a type change that travels with the sample. It does not process the
// data itself.
HRESULT CBaseInputPin::Receive(IMediaSample* sample) {
  CheckPointer(sample, E_POINTER);
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  AM_SAMPLE2_PROPERTIES& p = m_SampleProps;
  // Flags are added with |= below, so the structure is emptied first; otherwise those of the
  // previous sample would carry over.
  p = AM_SAMPLE2_PROPERTIES{};
  p.cbData = sizeof p;
  p.dwStreamId = AM_STREAM_MEDIA;
  p.lActual = sample->GetActualDataLength();
  p.cbBuffer = sample->GetSize();
  sample->GetPointer(&p.pbBuffer);
  const HRESULT time = sample->GetTime(&p.tStart, &p.tStop);
  if (SUCCEEDED(time)) {
    p.dwSampleFlags |= AM_SAMPLE_TIMEVALID;
    // A success code other than S_OK means the sample has a start time but no stop time, so only
    // the start is marked valid.
    if (time == S_OK) p.dwSampleFlags |= AM_SAMPLE_STOPVALID;
  }
  // These queries answer no with S_FALSE, which SUCCEEDED would take for yes.
  if (sample->IsSyncPoint() == S_OK) p.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
  if (sample->IsPreroll() == S_OK) p.dwSampleFlags |= AM_SAMPLE_PREROLL;
  if (sample->IsDiscontinuity() == S_OK) p.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
  AM_MEDIA_TYPE* changed = nullptr;
  // A sample carries a type just when the format changes from that sample on; the type is copied,
  // then freed here.
  if (sample->GetMediaType(&changed) == S_OK && changed) {
    p.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
    const CMediaType type(*changed);
    DeleteMediaType(changed);
    hr = CheckMediaType(&type);
    if (hr != S_OK) {
      // A type the pin cannot take ends the stream: the graph hears why, then the filters
      // downstream hear the end (before the pin refuses everything, its end included).
      m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
      EndOfStream();
      m_bRunTimeError = true;
      return VFW_E_INVALIDMEDIATYPE;
    }
    SetMediaType(&type);
  }
  return S_OK;
}

// Stops at the first sample not taken and reports how many were. If the second of three returns
// S_FALSE, processed is 1 and the result S_FALSE.
HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  CheckPointer(samples, E_POINTER);
  CheckPointer(processed, E_POINTER);
  *processed = 0;
  HRESULT hr = S_OK;
  while (count-- > 0) {
    hr = Receive(samples[*processed]);
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

// S_OK here means that Receive may block, which is the cautious answer for a caller deciding
// whether it needs its own thread.
HRESULT CBaseInputPin::ReceiveCanBlock() { return S_OK; }

HRESULT CBaseInputPin::BeginFlush() {
  m_bFlushing = TRUE;
  return S_OK;
}

// Ending a flush also clears the runtime error, so a stream that was aborted can start again, for
// example after a seek.
HRESULT CBaseInputPin::EndFlush() {
  m_bFlushing = FALSE;
  m_bRunTimeError = false;
  return S_OK;
}

// Quality messages go to the sink set by SetSink if there is one, otherwise upstream to the
// connected output pin.
HRESULT CBaseInputPin::PassNotify(Quality& q) {
  if (m_pQSink) return m_pQSink->Notify(m_pFilter, q);
  if (!m_Connected) return VFW_E_NOT_FOUND;
  IQualityControl* upstream = nullptr;
  if (FAILED(
          m_Connected->QueryInterface(IID_IQualityControl, reinterpret_cast<void**>(&upstream))) ||
      !upstream)
    return VFW_E_NOT_FOUND;
  const HRESULT hr = upstream->Notify(m_pFilter, q);
  upstream->Release();
  return hr;
}

HRESULT CBaseInputPin::Notify(IBaseFilter*, Quality) { return NOERROR; }

// ---- CBaseOutputPin -----------------------------------------------------------------------------

CBaseOutputPin::CBaseOutputPin(const TCHAR* object_name, CBaseFilter* filter, CCritSec* lock,
                               HRESULT* phr, LPCWSTR name)
    : CBasePin(object_name, filter, lock, phr, name, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
  if (m_pAllocator) m_pAllocator->Release();
  if (m_pInputPin) m_pInputPin->Release();
}

// Runs after the receiver has accepted the connection. m_pInputPin was filled in by CheckConnect,
// and a failure here makes AttemptConnection undo both sides.
HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
  return DecideAllocator(m_pInputPin, &m_pAllocator);
}

// Tries the input pin's allocator first and then one created here. Each must be sized by
// DecideBufferSize and accepted by NotifyAllocator; on success the caller keeps the reference in
// *allocator, and on failure that is null.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  CheckPointer(pin, E_POINTER);
  *allocator = nullptr;
  ALLOCATOR_PROPERTIES props;
  pin->GetAllocatorRequirements(&props);
  // Zero would be no usable alignment, so it becomes 1, meaning no constraint.
  if (props.cbAlign == 0) props.cbAlign = 1;
  HRESULT hr = pin->GetAllocator(allocator);
  if (SUCCEEDED(hr) && *allocator) {
    hr = DecideBufferSize(*allocator, &props);
    if (SUCCEEDED(hr)) {
      hr = pin->NotifyAllocator(*allocator, FALSE);
      if (SUCCEEDED(hr)) return NOERROR;
    }
  }
  if (*allocator) {
    (*allocator)->Release();
    *allocator = nullptr;
  }
  // The input pin has no allocator, or its own could not be sized: one of ours.
  hr = InitAllocator(allocator);
  if (SUCCEEDED(hr)) {
    hr = DecideBufferSize(*allocator, &props);
    if (SUCCEEDED(hr)) {
      hr = pin->NotifyAllocator(*allocator, FALSE);
      if (SUCCEEDED(hr)) return NOERROR;
    }
  }
  if (*allocator) {
    (*allocator)->Release();
    *allocator = nullptr;
  }
  return hr;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) {
  return CreateMemoryAllocator(allocator);
}

// Besides the direction check, this fetches the receiver's IMemInputPin, which allocator
// negotiation and Deliver both rely on. A pin without that interface cannot be connected.
HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  // A pointer left from an earlier check is released before QueryInterface writes over it.
  if (m_pInputPin) {
    m_pInputPin->Release();
    m_pInputPin = nullptr;
  }
  hr = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
  if (FAILED(hr) || !m_pInputPin) {
    m_pInputPin = nullptr;
    return E_NOINTERFACE;
  }
  return NOERROR;
}

HRESULT CBaseOutputPin::BreakConnect() {
  if (m_pAllocator) {
    m_pAllocator->Decommit();
    m_pAllocator->Release();
    m_pAllocator = nullptr;
  }
  if (m_pInputPin) {
    m_pInputPin->Release();
    m_pInputPin = nullptr;
  }
  return NOERROR;
}

// The allocator must have been committed by Active for a buffer to be had. On success the caller
// owns the sample's reference.
HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                          REFERENCE_TIME* end, DWORD flags) {
  CheckPointer(sample, E_POINTER);
  *sample = nullptr;
  IMemAllocator* allocator = m_pAllocator;
  if (!allocator) return VFW_E_NO_ALLOCATOR;
  return allocator->GetBuffer(sample, start, end, flags);
}

// The receiver's result is passed back as it is, so a caller should stop sending on S_FALSE as
// well as on errors.
HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  IMemInputPin* pin = m_pInputPin;
  if (!pin) return VFW_E_NOT_CONNECTED;
  return pin->Receive(sample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  IPin* pin = m_Connected;
  if (!pin) return VFW_E_NOT_CONNECTED;
  return pin->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  IPin* pin = m_Connected;
  if (!pin) return VFW_E_NOT_CONNECTED;
  return pin->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  IPin* pin = m_Connected;
  if (!pin) return VFW_E_NOT_CONNECTED;
  return pin->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  IPin* pin = m_Connected;
  if (!pin) return VFW_E_NOT_CONNECTED;
  return pin->NewSegment(start, stop, rate);
}

// Commit makes the buffers available, so this must succeed before the first GetDeliveryBuffer; the
// filter's Pause calls it for connected pins.
HRESULT CBaseOutputPin::Active() {
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
  m_bRunTimeError = false;
  if (!m_pAllocator) return VFW_E_NO_ALLOCATOR;
  // Decommitting also makes a thread waiting in GetBuffer return with an error, so a blocked
  // producer can finish.
  return m_pAllocator->Decommit();
}

// These calls travel downstream and arrive at input pins; an output pin sends them through the
// Deliver methods and never expects to receive them.
HRESULT CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }
HRESULT CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }
HRESULT CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }

// ---- Enumerators --------------------------------------------------------------------------------

CEnumPins::CEnumPins(CBaseFilter* filter, const CEnumPins* copy) : m_pFilter(filter) {
  // The filter is kept alive for as long as the enumerator exists.
  m_pFilter->AddRef();
  // A clone takes over the version along with the position, so it goes stale at the same moment as
  // the original.
  if (copy) {
    m_Position = copy->m_Position;
    m_PinCount = copy->m_PinCount;
    m_Version = copy->m_Version;
  } else {
    m_PinCount = filter->GetPinCount();
    m_Version = filter->GetPinVersion();
  }
}

CEnumPins::~CEnumPins() { m_pFilter->Release(); }

HRESULT CEnumPins::QueryInterface(REFIID iid, void** ppv) {
  CheckPointer(ppv, E_POINTER);
  if (iid == IID_IEnumPins || iid == IID_IUnknown)
    return GetInterface(static_cast<IEnumPins*>(this), ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CEnumPins::AddRef() { return ++m_cRef; }

ULONG CEnumPins::Release() {
  const ULONG n = --m_cRef;
  if (n == 0) delete this;
  return n;
}

HRESULT CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
  CheckPointer(pins, E_POINTER);
  // When more than one item is asked for, the caller needs the count to know how many entries were
  // filled, so fetched may be null just for a single one.
  if (count > 1 && !fetched) return E_INVALIDARG;
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG got = 0;
  while (got < count && m_Position < m_PinCount) {
    CBasePin* pin = m_pFilter->GetPin(m_Position++);
    if (!pin) break;
    pins[got] = pin;
    pin->AddRef();
    ++got;
  }
  if (fetched) *fetched = got;
  // With 3 pins and the position at 2, asking for 2 gives one pin, a count of 1 and S_FALSE.
  return got == count ? S_OK : S_FALSE;
}

HRESULT CEnumPins::Skip(ULONG count) {
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  const ULONG left = static_cast<ULONG>(m_PinCount - m_Position);
  // All or nothing: with 3 pins and the position at 1, two are left, so skipping 3 returns S_FALSE
  // and the position stays.
  if (count > left) return S_FALSE;
  m_Position += static_cast<int>(count);
  return S_OK;
}

// The way back for a stale enumerator: it takes the filter's current version and pin count and
// starts over.
HRESULT CEnumPins::Reset() {
  m_Version = m_pFilter->GetPinVersion();
  m_PinCount = m_pFilter->GetPinCount();
  m_Position = 0;
  return S_OK;
}

HRESULT CEnumPins::Clone(IEnumPins** out) {
  CheckPointer(out, E_POINTER);
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  *out = new CEnumPins(m_pFilter, this);
  return S_OK;
}

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* copy) : m_pPin(pin) {
  m_pPin->AddRef();
  if (copy) {
    m_Position = copy->m_Position;
    m_Version = copy->m_Version;
  } else {
    m_Version = pin->GetMediaTypeVersion();
  }
}

CEnumMediaTypes::~CEnumMediaTypes() { m_pPin->Release(); }

HRESULT CEnumMediaTypes::QueryInterface(REFIID iid, void** ppv) {
  CheckPointer(ppv, E_POINTER);
  if (iid == IID_IEnumMediaTypes || iid == IID_IUnknown)
    return GetInterface(static_cast<IEnumMediaTypes*>(this), ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CEnumMediaTypes::AddRef() { return ++m_cRef; }

ULONG CEnumMediaTypes::Release() {
  const ULONG n = --m_cRef;
  if (n == 0) delete this;
  return n;
}

// The number of types is not known in advance, so the pin is asked index by index until it stops
// answering S_OK. Each returned type belongs to the caller, who frees it with DeleteMediaType.
HRESULT CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
  CheckPointer(types, E_POINTER);
  if (count > 1 && !fetched) return E_INVALIDARG;
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG got = 0;
  while (got < count) {
    CMediaType mt;
    if (m_pPin->GetMediaType(m_Position, &mt) != S_OK) break;
    ++m_Position;
    AM_MEDIA_TYPE* copy = CreateMediaType(&mt);
    if (!copy) break;
    types[got++] = copy;
  }
  if (fetched) *fetched = got;
  return got == count ? S_OK : S_FALSE;
}

// Moves forward one type at a time, since the total is unknown. Unlike the pin enumerator, it
// stays at the end of the list when fewer are left than asked for.
HRESULT CEnumMediaTypes::Skip(ULONG count) {
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  while (count > 0) {
    CMediaType mt;
    if (m_pPin->GetMediaType(m_Position, &mt) != S_OK) return S_FALSE;
    ++m_Position;
    --count;
  }
  return S_OK;
}

// Also brings a stale enumerator back into step; TryMediaTypes calls it before reading so that it
// sees the list from the start.
HRESULT CEnumMediaTypes::Reset() {
  m_Position = 0;
  m_Version = m_pPin->GetMediaTypeVersion();
  return S_OK;
}

HRESULT CEnumMediaTypes::Clone(IEnumMediaTypes** out) {
  CheckPointer(out, E_POINTER);
  if (AreWeOutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  *out = new CEnumMediaTypes(m_pPin, this);
  return S_OK;
}
