/*
 * Passes media samples from an upstream pin through a filter to a downstream one, in two forms:
 * one fills a new output buffer for each sample, the other changes the sample where it lies and
 * copies it first when it must. The pins check connection state and hand type checks, streaming
 * and flushing to the filter, which delivers through its output pin. The output pin refuses a
 * connection until the input has one. m_csFilter guards state changes and flushes, m_csReceive the
 * sample path; where both are held, m_csFilter is taken first.
 */
#include "platform/media/transform.h"

#include <cstring>

#include "platform/media/graph.h"

// ---- CTransformInputPin -------------------------------------------------------------------------

CTransformInputPin::CTransformInputPin(const TCHAR* object_name, CTransformFilter* filter,
                                       HRESULT* phr, LPCWSTR name)
    : CBaseInputPin(object_name, filter, &filter->m_csFilter, phr, name),
      m_pTransformFilter(filter) {}

HRESULT CTransformInputPin::QueryId(LPWSTR* id) { return AMGetWideString(u"In", id); }

// The filter can veto the peer before the base class makes its own checks; the output pin keeps
// the same order.
HRESULT CTransformInputPin::CheckConnect(IPin* pin) {
  const HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CheckConnect(pin);
}

HRESULT CTransformInputPin::BreakConnect() {
  m_pTransformFilter->BreakConnect(PINDIR_INPUT);
  return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* receiver) {
  const HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, receiver);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CompleteConnect(receiver);
}

// The comparison is with S_OK and not FAILED, because S_FALSE from CheckInputType is also a
// refusal and has to reach the caller unchanged.
HRESULT CTransformInputPin::CheckMediaType(const CMediaType* mt) {
  HRESULT hr = m_pTransformFilter->CheckInputType(mt);
  if (hr != S_OK) return hr;
  // With the output connected, the pair must be one the filter can transform.
  CTransformOutputPin* out = m_pTransformFilter->m_pOutput;
  if (out && out->IsConnected())
    return m_pTransformFilter->CheckTransform(mt, &out->CurrentMediaType());
  return hr;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* mt) {
  // The base class stores the type first, so the filter's SetMediaType can already read it through
  // CurrentMediaType.
  const HRESULT hr = CBasePin::SetMediaType(mt);
  if (FAILED(hr)) return hr;
  return m_pTransformFilter->SetMediaType(PINDIR_INPUT, mt);
}

// Receive and EndOfStream both pass through here, so neither reaches the filter's streaming code
// while the output is unconnected.
HRESULT CTransformInputPin::CheckStreaming() {
  CTransformOutputPin* out = m_pTransformFilter->m_pOutput;
  if (!out || !out->IsConnected()) return VFW_E_NOT_CONNECTED;
  return CBaseInputPin::CheckStreaming();
}

// Holds m_csReceive for the whole sample, which is what lets Stop wait for a transform in
// progress. A result other than S_OK, such as S_FALSE during a flush, goes back upstream and the
// filter never sees the sample.
HRESULT CTransformInputPin::Receive(IMediaSample* sample) {
  CAutoLock lock(&m_pTransformFilter->m_csReceive);
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  // Must run before the filter's Receive: the base class records the sample's properties, which
  // the filter then reads through SampleProps.
  hr = CBaseInputPin::Receive(sample);
  if (hr == S_OK) hr = m_pTransformFilter->Receive(sample);
  return hr;
}

HRESULT CTransformInputPin::EndOfStream() {
  // Taking the same lock as Receive keeps the end of stream behind a sample that is still being
  // transformed.
  CAutoLock lock(&m_pTransformFilter->m_csReceive);
  HRESULT hr = CheckStreaming();
  if (hr == S_OK) hr = m_pTransformFilter->EndOfStream();
  return hr;
}

// Takes m_csFilter and not m_csReceive, so a flush can begin while Receive is still busy with a
// sample. The pin itself enters the flushing state before the flush goes downstream, so new
// samples are turned away first.
HRESULT CTransformInputPin::BeginFlush() {
  CAutoLock lock(&m_pTransformFilter->m_csFilter);
  if (!IsConnected() || !m_pTransformFilter->m_pOutput->IsConnected()) return VFW_E_NOT_CONNECTED;
  const HRESULT hr = CBaseInputPin::BeginFlush();
  if (FAILED(hr)) return hr;
  return m_pTransformFilter->BeginFlush();
}

HRESULT CTransformInputPin::EndFlush() {
  CAutoLock lock(&m_pTransformFilter->m_csFilter);
  if (!IsConnected() || !m_pTransformFilter->m_pOutput->IsConnected()) return VFW_E_NOT_CONNECTED;
  // The reverse of BeginFlush: downstream leaves the flush first, and this pin accepts samples
  // again after that. Otherwise a new sample could reach a downstream filter that is still
  // flushing.
  const HRESULT hr = m_pTransformFilter->EndFlush();
  if (FAILED(hr)) return hr;
  return CBaseInputPin::EndFlush();
}

HRESULT CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CBasePin::NewSegment(start, stop, rate);
  return m_pTransformFilter->NewSegment(start, stop, rate);
}

// ---- CTransformOutputPin ------------------------------------------------------------------------

CTransformOutputPin::CTransformOutputPin(const TCHAR* object_name, CTransformFilter* filter,
                                         HRESULT* phr, LPCWSTR name)
    : CBaseOutputPin(object_name, filter, &filter->m_csFilter, phr, name),
      m_pTransformFilter(filter) {}

CTransformOutputPin::~CTransformOutputPin() = default;

HRESULT CTransformOutputPin::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  return CBaseOutputPin::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT CTransformOutputPin::QueryId(LPWSTR* id) { return AMGetWideString(u"Out", id); }

HRESULT CTransformOutputPin::CheckConnect(IPin* pin) {
  CTransformInputPin* in = m_pTransformFilter->m_pInput;
  // The output types depend on the input type, so there is nothing to negotiate until the input is
  // connected.
  if (!in || !in->IsConnected()) return E_UNEXPECTED;
  const HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pin);
  if (FAILED(hr)) return hr;
  return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CTransformOutputPin::BreakConnect() {
  m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
  return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receiver) {
  const HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, receiver);
  if (FAILED(hr)) return hr;
  return CBaseOutputPin::CompleteConnect(receiver);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator,
                                              ALLOCATOR_PROPERTIES* request) {
  return m_pTransformFilter->DecideBufferSize(allocator, request);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* mt) {
  CTransformInputPin* in = m_pTransformFilter->m_pInput;
  if (!in || !in->IsConnected()) return E_INVALIDARG;
  // Checks the pair against the type the input has now; the input pin makes the matching check
  // when its own type changes under a connected output.
  return m_pTransformFilter->CheckTransform(&in->CurrentMediaType(), mt);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* mt) {
  const HRESULT hr = CBasePin::SetMediaType(mt);
  if (FAILED(hr)) return hr;
  return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, mt);
}

// Without a connected input the list is empty. VFW_S_NO_MORE_ITEMS is a success code, so an
// enumerator just ends there.
HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* mt) {
  CTransformInputPin* in = m_pTransformFilter->m_pInput;
  if (in && in->IsConnected()) return m_pTransformFilter->GetMediaType(position, mt);
  return VFW_S_NO_MORE_ITEMS;
}

// S_FALSE from AlterQuality means the filter did not deal with the message, which then travels on
// upstream through the input pin. Any other result, errors included, ends it here.
HRESULT CTransformOutputPin::Notify(IBaseFilter*, Quality q) {
  const HRESULT hr = m_pTransformFilter->AlterQuality(q);
  if (hr != S_FALSE) return hr;
  return m_pTransformFilter->m_pInput->PassNotify(q);
}

// ---- CTransformFilter ---------------------------------------------------------------------------

CTransformFilter::CTransformFilter(const TCHAR* name, IUnknown* outer, REFCLSID clsid)
    : CBaseFilter(name, outer, &m_csFilter, clsid) {}

// The filter owns both pins. They are still null if GetPin was never called, which delete accepts.
CTransformFilter::~CTransformFilter() {
  delete m_pInput;
  delete m_pOutput;
}

// The pins are made on the first call, whatever n is, and as a pair, so testing m_pInput is enough
// to know whether both exist. Code that runs before that has to allow for null pins.
CBasePin* CTransformFilter::GetPin(int n) {
  if (!m_pInput) {
    HRESULT hr = S_OK;
    m_pInput = new CTransformInputPin(NAME("Transform input pin"), this, &hr, u"XForm In");
    m_pOutput = new CTransformOutputPin(NAME("Transform output pin"), this, &hr, u"XForm Out");
  }
  if (n == 0) return m_pInput;
  if (n == 1) return m_pOutput;
  return nullptr;
}

// Matches the ids that QueryId gives out, not the pin names passed to the constructors. GetPin is
// virtual, so the in-place filter gets its own pin types here. An unknown id sets *out to null; a
// found pin carries a reference that the caller must release.
HRESULT CTransformFilter::FindPin(LPCWSTR id, IPin** out) {
  CheckPointer(id, E_POINTER);
  CheckPointer(out, E_POINTER);
  const std::u16string wanted(id);
  CBasePin* pin = nullptr;
  if (wanted == u"In")
    pin = GetPin(0);
  else if (wanted == u"Out")
    pin = GetPin(1);
  *out = pin;
  if (!pin) return VFW_E_NOT_FOUND;
  pin->AddRef();
  return S_OK;
}

HRESULT CTransformFilter::Stop() {
  CAutoLock lock(&m_csFilter);
  if (m_State == State_Stopped) return NOERROR;
  // Pause calls StartStreaming just when both pins are connected, so with one missing there is no
  // streaming to undo and StopStreaming is not called.
  if (!m_pInput || !m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
    m_State = State_Stopped;
    m_bEOSDelivered = FALSE;
    return NOERROR;
  }
  // The input first: its allocator's decommit wakes a streaming thread waiting for a
  // buffer upstream. Then wait for a sample being transformed.
  m_pInput->Inactive();
  // Taken after the input is inactive: a Receive in progress holds this lock until it is done, and
  // later ones are refused by CheckStreaming. StopStreaming therefore never overlaps a transform.
  CAutoLock receive(&m_csReceive);
  m_pOutput->Inactive();
  const HRESULT hr = StopStreaming();
  // When StopStreaming fails, the state and the end-of-stream mark stay as they were and the
  // caller gets the error.
  if (SUCCEEDED(hr)) {
    m_State = State_Stopped;
    m_bEOSDelivered = FALSE;
  }
  return hr;
}

// Has three cases: no input, where the end of stream is sent on; no output, where just the state
// changes; and both connected, where streaming starts if the filter was stopped. Going from
// running to paused does not call StartStreaming again.
HRESULT CTransformFilter::Pause() {
  CAutoLock lock(&m_csFilter);
  HRESULT hr = NOERROR;
  if (m_State == State_Paused) return NOERROR;
  if (!m_pInput || !m_pInput->IsConnected()) {
    // Nothing will come: the filters downstream hear the end at once.
    if (m_pOutput && m_pOutput->IsConnected() && !m_bEOSDelivered) {
      // m_bEOSDelivered keeps this to one delivery until Stop or EndFlush clears it.
      m_pOutput->DeliverEndOfStream();
      m_bEOSDelivered = TRUE;
    }
    m_State = State_Paused;
  } else if (!m_pOutput->IsConnected()) {
    m_State = State_Paused;
  } else {
    if (m_State == State_Stopped) {
      // StartStreaming comes before CBaseFilter::Pause, which activates the pins, so a derived
      // filter is ready before the first sample can arrive. If it fails, the pins are not
      // activated and the state stays stopped.
      CAutoLock receive(&m_csReceive);
      hr = StartStreaming();
    }
    if (SUCCEEDED(hr)) hr = CBaseFilter::Pause();
  }
  // A new run starts without a pending discontinuity, and the quality event may be sent once more.
  m_bSampleSkipped = FALSE;
  m_bQualityChanged = FALSE;
  return hr;
}

// A derived filter has to override this unless, like the in-place filter, it replaces Receive and
// so never calls the two-sample form.
HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) { return E_UNEXPECTED; }
HRESULT CTransformFilter::StartStreaming() { return NOERROR; }
HRESULT CTransformFilter::StopStreaming() { return NOERROR; }
// S_FALSE by default makes the output pin's Notify pass the message upstream.
HRESULT CTransformFilter::AlterQuality(Quality) { return S_FALSE; }
HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION, const CMediaType*) { return NOERROR; }
HRESULT CTransformFilter::CheckConnect(PIN_DIRECTION, IPin*) { return NOERROR; }
HRESULT CTransformFilter::BreakConnect(PIN_DIRECTION) { return NOERROR; }
HRESULT CTransformFilter::CompleteConnect(PIN_DIRECTION, IPin*) { return NOERROR; }

// Gets an output buffer and copies the input sample's times and marks to it, but not its data,
// which is left to Transform. On success the caller owns one reference to *out; on failure *out is
// null.
HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* sample, IMediaSample** out) {
  CheckPointer(out, E_POINTER);
  *out = nullptr;
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  // These are hints for the allocator. For instance, a sample without a splice point that follows
  // a skipped one is requested with both flags.
  const DWORD flags = (m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0) |
                      (!(props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) ? AM_GBF_NOTASYNCPOINT : 0);
  REFERENCE_TIME start = props->tStart, stop = props->tStop;
  const bool timed = props->dwSampleFlags & AM_SAMPLE_TIMEVALID;
  IMediaSample* s = nullptr;
  HRESULT hr =
      m_pOutput->GetDeliveryBuffer(&s, timed ? &start : nullptr, timed ? &stop : nullptr, flags);
  if (FAILED(hr)) return hr;
  // A sample may have a start without a valid stop; the null pointer then keeps the meaningless
  // stop value off the output.
  if (timed) s->SetTime(&start, (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &stop : nullptr);
  if (props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) s->SetSyncPoint(TRUE);
  // A skipped sample leaves a gap, so the next delivered one is marked even if its input was
  // continuous.
  if ((props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) || m_bSampleSkipped)
    s->SetDiscontinuity(TRUE);
  if (props->dwSampleFlags & AM_SAMPLE_PREROLL) s->SetPreroll(TRUE);
  LONGLONG media_start = 0, media_end = 0;
  if (sample->GetMediaTime(&media_start, &media_end) == NOERROR)
    s->SetMediaTime(&media_start, &media_end);
  *out = s;
  return S_OK;
}

// Runs under m_csReceive, taken by the input pin. If samples 1 and 2 are skipped and 3 and 4
// delivered, the graph gets one event, 3 is marked as a discontinuity and 4 gets no such mark from
// the skip.
HRESULT CTransformFilter::Receive(IMediaSample* sample) {
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  // Samples of other streams, such as control data, go on untouched; they are not of the type that
  // Transform expects.
  if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(sample);
  IMediaSample* out = nullptr;
  HRESULT hr = InitializeOutputSample(sample, &out);
  if (FAILED(hr)) return hr;
  hr = Transform(sample, out);
  if (FAILED(hr)) {
    out->Release();
    return hr;
  }
  if (hr == NOERROR) {
    hr = m_pOutput->Deliver(out);
    m_bSampleSkipped = FALSE;
  } else {
    // S_FALSE: the filter skipped the sample; the next one is a discontinuity, and the
    // graph hears of the change in quality once.
    m_bSampleSkipped = TRUE;
    if (!m_bQualityChanged) {
      NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
      m_bQualityChanged = TRUE;
    }
    // A skip is no error for the upstream filter: S_FALSE returned from Receive would tell it to
    // stop sending.
    hr = NOERROR;
  }
  // Drops the reference from InitializeOutputSample; a downstream filter that keeps the sample
  // holds its own.
  out->Release();
  return hr;
}

HRESULT CTransformFilter::EndOfStream() {
  if (!m_pOutput) return VFW_E_NOT_CONNECTED;
  // Set before delivery, so a later Pause without an input does not announce the end a second
  // time.
  m_bEOSDelivered = TRUE;
  return m_pOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush() {
  if (!m_pOutput) return VFW_E_NOT_CONNECTED;
  return m_pOutput->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush() {
  if (!m_pOutput) return VFW_E_NOT_CONNECTED;
  // Data may follow the flush, so the stream counts as not ended and a new end can be delivered.
  m_bEOSDelivered = FALSE;
  return m_pOutput->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (m_pOutput && m_pOutput->IsConnected()) return m_pOutput->DeliverNewSegment(start, stop, rate);
  return S_OK;
}

// ---- CTransInPlaceInputPin ----------------------------------------------------------------------

CTransInPlaceInputPin::CTransInPlaceInputPin(const TCHAR* object_name, CTransInPlaceFilter* filter,
                                             HRESULT* phr, LPCWSTR name)
    : CTransformInputPin(object_name, filter, phr, name), m_pTIPFilter(filter) {}

// Proposes the downstream pin's allocator when there is one, so that both connections can share
// buffers and samples need no copy. If there is none, or the request fails, the pin offers its
// own.
HRESULT CTransInPlaceInputPin::GetAllocator(IMemAllocator** allocator) {
  CheckPointer(allocator, E_POINTER);
  CAutoLock lock(m_pLock);
  CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
  if (out && out->IsConnected() && out->ConnectedIMemInputPin()) {
    const HRESULT hr = out->ConnectedIMemInputPin()->GetAllocator(allocator);
    if (SUCCEEDED(hr)) {
      // Keep it: the upstream pin will name it in NotifyAllocator.
      return hr;
    }
  }
  return CTransformInputPin::GetAllocator(allocator);
}

// Settles how samples will travel when the output is already connected; DecideAllocator on the
// output pin does so when the output connects later. The read-only mark is kept because Receive
// and DecideAllocator consult it.
HRESULT CTransInPlaceInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL read_only) {
  CheckPointer(allocator, E_POINTER);
  CAutoLock lock(m_pLock);
  m_bReadOnly = static_cast<BYTE>(read_only ? TRUE : FALSE);
  CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
  if (out && out->IsConnected() && out->ConnectedIMemInputPin() && out->Allocator() != allocator) {
    // Offer the upstream allocator downstream, so samples pass straight through; when the
    // downstream pin refuses it, the output pin keeps its own and samples are copied.
    const bool copy = read_only && m_pTIPFilter->m_bModifiesData;
    // A filter that modifies data may not write into read-only buffers, so the output then keeps
    // its own allocator. After a successful offer both pins hold the same one and
    // UsingDifferentAllocators returns false.
    if (!copy && SUCCEEDED(out->ConnectedIMemInputPin()->NotifyAllocator(allocator, read_only)))
      out->SetAllocator(allocator);
  }
  // Adding the new reference before releasing the old one matters when the same allocator is named
  // twice: the other order could destroy it in between.
  allocator->AddRef();
  if (m_pAllocator) m_pAllocator->Release();
  m_pAllocator = allocator;
  return NOERROR;
}

// Lists the types of the pin beyond the output, since a type chosen here has to suit that side as
// well. The output pin mirrors this with the upstream pin.
HRESULT CTransInPlaceInputPin::EnumMediaTypes(IEnumMediaTypes** out) {
  CheckPointer(out, E_POINTER);
  *out = nullptr;
  CTransInPlaceOutputPin* pin = m_pTIPFilter->OutputPin();
  if (!pin || !pin->IsConnected()) return VFW_E_NOT_CONNECTED;
  return pin->GetConnected()->EnumMediaTypes(out);
}

HRESULT CTransInPlaceInputPin::CheckMediaType(const CMediaType* mt) {
  const HRESULT hr = m_pTIPFilter->CheckInputType(mt);
  if (hr != S_OK) return hr;
  CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
  // QueryAccept answers S_FALSE for a type it refuses, which is a success code, so just S_OK
  // counts as acceptance.
  if (out && out->IsConnected())
    return out->GetConnected()->QueryAccept(mt) == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CTransInPlaceInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) {
  CheckPointer(props, E_POINTER);
  CTransInPlaceOutputPin* out = m_pTIPFilter->OutputPin();
  if (out && out->IsConnected() && out->ConnectedIMemInputPin())
    return out->ConnectedIMemInputPin()->GetAllocatorRequirements(props);
  // With nothing connected downstream there are no requirements to report, and E_NOTIMPL tells the
  // upstream pin so.
  return E_NOTIMPL;
}

// ---- CTransInPlaceOutputPin ---------------------------------------------------------------------

CTransInPlaceOutputPin::CTransInPlaceOutputPin(const TCHAR* object_name,
                                               CTransInPlaceFilter* filter, HRESULT* phr,
                                               LPCWSTR name)
    : CTransformOutputPin(object_name, filter, phr, name), m_pTIPFilter(filter) {}

HRESULT CTransInPlaceOutputPin::EnumMediaTypes(IEnumMediaTypes** out) {
  CheckPointer(out, E_POINTER);
  *out = nullptr;
  CTransInPlaceInputPin* in = m_pTIPFilter->InputPin();
  if (!in || !in->IsConnected()) return VFW_E_NOT_CONNECTED;
  return in->GetConnected()->EnumMediaTypes(out);
}

// A type equal to the input's current one needs no question upstream. A different one is allowed
// if the upstream pin accepts it, because CompleteConnect will then reconnect the input with that
// type.
HRESULT CTransInPlaceOutputPin::CheckMediaType(const CMediaType* mt) {
  CTransInPlaceInputPin* in = m_pTIPFilter->InputPin();
  if (!in || !in->IsConnected()) return VFW_E_NOT_CONNECTED;
  const HRESULT hr = m_pTIPFilter->CheckInputType(mt);
  if (hr != S_OK) return hr;
  // The filter passes the type on unchanged: the upstream pin must be able to give it.
  if (in->CurrentMediaType() != *mt && in->GetConnected()->QueryAccept(mt) != S_OK)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

// Tries the upstream allocator first, handing on its read-only mark, so samples can pass straight
// through. If there is none, the data must be copied, or the downstream pin refuses, the usual
// negotiation follows, and it sizes the buffers through DecideBufferSize.
HRESULT CTransInPlaceOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  CheckPointer(pin, E_POINTER);
  *allocator = nullptr;
  CTransInPlaceInputPin* in = m_pTIPFilter->InputPin();
  IMemAllocator* upstream = in ? in->PeekAllocator() : nullptr;
  const bool copy = in && in->IsReadOnly() && m_pTIPFilter->m_bModifiesData;
  if (upstream && !copy && SUCCEEDED(pin->NotifyAllocator(upstream, in->IsReadOnly()))) {
    // The caller receives its own reference, besides the one the input pin holds.
    upstream->AddRef();
    *allocator = upstream;
    return NOERROR;
  }
  return CTransformOutputPin::DecideAllocator(pin, allocator);
}

// Called by the input pin's NotifyAllocator once the downstream pin has agreed. The allocator must
// not be null, and the new reference is added before the old is released, in case they are the
// same.
void CTransInPlaceOutputPin::SetAllocator(IMemAllocator* allocator) {
  allocator->AddRef();
  if (m_pAllocator) m_pAllocator->Release();
  m_pAllocator = allocator;
}

// ---- CTransInPlaceFilter ------------------------------------------------------------------------

CTransInPlaceFilter::CTransInPlaceFilter(const TCHAR* name, IUnknown* outer, REFCLSID clsid,
                                         HRESULT*, bool modifies_data)
    : CTransformFilter(name, outer, clsid), m_bModifiesData(modifies_data) {}

CBasePin* CTransInPlaceFilter::GetPin(int n) {
  if (!m_pInput) {
    HRESULT hr = S_OK;
    m_pInput = new CTransInPlaceInputPin(NAME("TransInPlace input pin"), this, &hr, u"Input");
    m_pOutput = new CTransInPlaceOutputPin(NAME("TransInPlace output pin"), this, &hr, u"Output");
  }
  if (n == 0) return m_pInput;
  if (n == 1) return m_pOutput;
  return nullptr;
}

// Takes the larger of the request and the upstream value for each property. A request of 1 buffer
// of 0 bytes, with 4 buffers of 4096 bytes upstream, becomes 4 of 4096; the request itself is not
// changed.
HRESULT CTransInPlaceFilter::DecideBufferSize(IMemAllocator* allocator,
                                              ALLOCATOR_PROPERTIES* request) {
  // As the upstream buffers are: the samples may have to be copied into ours.
  ALLOCATOR_PROPERTIES want = *request;
  IMemAllocator* upstream = InputPin() ? InputPin()->PeekAllocator() : nullptr;
  if (upstream) {
    ALLOCATOR_PROPERTIES up;
    if (SUCCEEDED(upstream->GetProperties(&up))) {
      want.cBuffers = std::max(want.cBuffers, up.cBuffers);
      want.cbBuffer = std::max(want.cbBuffer, up.cbBuffer);
      want.cbAlign = std::max(want.cbAlign, up.cbAlign);
      want.cbPrefix = std::max(want.cbPrefix, up.cbPrefix);
    }
  }
  // With no upstream allocator and an empty request this asks for 1 buffer of 1 byte, as counts
  // and sizes of zero are not usable.
  if (want.cBuffers <= 0) want.cBuffers = 1;
  if (want.cbBuffer <= 0) want.cbBuffer = 1;
  ALLOCATOR_PROPERTIES actual;
  const HRESULT hr = allocator->SetProperties(&want, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may succeed and still grant less. If 4 buffers of 4096 bytes were wanted, 4 of
  // 8192 pass and 3 of 8192 fail.
  return actual.cBuffers < want.cBuffers || actual.cbBuffer < want.cbBuffer ? E_FAIL : NOERROR;
}

HRESULT CTransInPlaceFilter::CompleteConnect(PIN_DIRECTION direction, IPin* receiver) {
  // The two sides carry one type: when the side connected earlier has another, it is
  // connected again (through the graph) with the new one.
  CTransformInputPin* in = m_pInput;
  CTransformOutputPin* out = m_pOutput;
  if (!in || !out) return NOERROR;
  // Once both types are equal neither branch applies, so the reconnection does not set off another
  // one.
  if (direction == PINDIR_OUTPUT && in->IsConnected() &&
      in->CurrentMediaType() != out->CurrentMediaType())
    return ReconnectPin(in, &out->CurrentMediaType());
  if (direction == PINDIR_INPUT && out->IsConnected() &&
      in->CurrentMediaType() != out->CurrentMediaType())
    return ReconnectPin(out, &in->CurrentMediaType());
  return NOERROR;
}

bool CTransInPlaceFilter::TypesMatch() {
  return m_pInput && m_pOutput && m_pInput->CurrentMediaType() == m_pOutput->CurrentMediaType();
}

// Compares the pointers, so both pins must exist. A difference means the sample's buffer is not
// one the downstream pin agreed to, and Receive has to copy.
bool CTransInPlaceFilter::UsingDifferentAllocators() {
  return InputPin()->PeekAllocator() != OutputPin()->Allocator();
}

// Makes a copy in a buffer from the output's allocator, with data, times and marks. The caller
// owns the result; null means that no buffer was available or the data did not fit.
IMediaSample* CTransInPlaceFilter::Copy(IMediaSample* source) {
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  REFERENCE_TIME start = props->tStart, stop = props->tStop;
  const bool timed = props->dwSampleFlags & AM_SAMPLE_TIMEVALID;
  IMediaSample* dest = nullptr;
  const DWORD flags = (m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0) |
                      (!(props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) ? AM_GBF_NOTASYNCPOINT : 0);
  if (FAILED(OutputPin()->GetDeliveryBuffer(&dest, timed ? &start : nullptr,
                                            timed ? &stop : nullptr, flags)) ||
      !dest)
    return nullptr;
  const LONG length = source->GetActualDataLength();
  // Data that does not fit is refused as a whole, not cut short: 5000 bytes for a 4096-byte buffer
  // give null.
  if (length > dest->GetSize()) {
    dest->Release();
    return nullptr;
  }
  BYTE* from = nullptr;
  BYTE* to = nullptr;
  source->GetPointer(&from);
  dest->GetPointer(&to);
  if (length > 0) std::memcpy(to, from, static_cast<size_t>(length));
  // The buffer is often larger than the data, so the receiver needs the real length.
  dest->SetActualDataLength(length);
  if (timed) dest->SetTime(&start, (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &stop : nullptr);
  dest->SetSyncPoint(source->IsSyncPoint() == S_OK);
  dest->SetPreroll(source->IsPreroll() == S_OK);
  dest->SetDiscontinuity(source->IsDiscontinuity() == S_OK || m_bSampleSkipped);
  LONGLONG media_start = 0, media_end = 0;
  if (source->GetMediaTime(&media_start, &media_end) == NOERROR)
    dest->SetMediaTime(&media_start, &media_end);
  // A sample carries a type just when the format changes at that point. GetMediaType hands out a
  // copy that belongs to this method, so it is freed after SetMediaType has taken its own.
  AM_MEDIA_TYPE* changed = nullptr;
  if (source->GetMediaType(&changed) == S_OK && changed) {
    dest->SetMediaType(changed);
    DeleteMediaType(changed);
  }
  return dest;
}

// Transforms the sample itself or a copy of it. Samples of other streams go on untouched, as in
// the base filter.
HRESULT CTransInPlaceFilter::Receive(IMediaSample* sample) {
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(sample);
  IMediaSample* work = sample;
  // Two reasons for a copy: the buffer comes from an allocator the downstream side does not share,
  // or it is read-only and the filter would write to it.
  if (UsingDifferentAllocators() || (m_pInput->IsReadOnly() && m_bModifiesData)) {
    work = Copy(sample);
    if (!work) return m_pOutput->Allocator() ? E_UNEXPECTED : VFW_E_NO_ALLOCATOR;
  }
  HRESULT hr = Transform(work);
  if (hr == S_OK) {
    hr = m_pOutput->Deliver(work);
    m_bSampleSkipped = FALSE;
  } else if (hr == S_FALSE) {
    // The filter skipped the sample: the next one is a discontinuity, and the graph
    // hears of the change in quality once.
    m_bSampleSkipped = TRUE;
    if (!m_bQualityChanged) {
      NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
      m_bQualityChanged = TRUE;
    }
    hr = NOERROR;
  }
  // A copy is owned here and released on each path, a failed transform included; the sample itself
  // belongs to the caller and must not be.
  if (work != sample) work->Release();
  return hr;
}
