/*
 * Hands out a fixed pool of reusable media samples, each a reference-counted wrapper around a
 * memory block with times, flags and an optional media type. SetProperties fixes the pool's shape,
 * Commit has Alloc build it, GetBuffer takes a sample off the free list, and the sample's last
 * Release brings it back through ReleaseBuffer. Decommit makes GetBuffer fail at once, while
 * samples already out stay valid until they return. One mutex guards the lists, the count of
 * samples out and the commit state, and a condition variable wakes callers waiting for a free
 * sample.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/media/streambase.h"

// ---- CMediaSample -----------------------------------------------------------------------------

CMediaSample::CMediaSample(const TCHAR*, CBaseAllocator* allocator, HRESULT* phr, BYTE* buffer,
                           LONG length)
    : m_pBuffer(buffer), m_cbBuffer(length), m_pAllocator(allocator) {
  if (!allocator && phr) *phr = VFW_E_NEED_OWNER;
}

CMediaSample::~CMediaSample() {
  if (m_pMediaType) DeleteMediaType(m_pMediaType);
}

HRESULT CMediaSample::QueryInterface(REFIID iid, void** ppv) {
  CheckPointer(ppv, E_POINTER);
  if (iid == IID_IMediaSample || iid == IID_IUnknown)
    return GetInterface(static_cast<IMediaSample*>(this), ppv);
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef() { return static_cast<ULONG>(++m_cRef); }

// The count is copied to a local because the sample may not be touched after ReleaseBuffer:
// another thread may already have taken it from the free list and set its count to 1, or the
// allocator may have gone and deleted it.
ULONG CMediaSample::Release() {
  const LONG n = --m_cRef;
  if (n == 0) {
    // Back to the allocator, which clears it before handing it out again.
    if (m_pAllocator) m_pAllocator->ReleaseBuffer(this);
  }
  return static_cast<ULONG>(n);
}

// Gives the next user a sample without the last one's flags, times or type. The buffer pointer and
// size are left as they are, so a change made through SetPointer survives reuse.
void CMediaSample::Reset() {
  m_dwFlags = 0;
  m_dwTypeSpecificFlags = 0;
  m_lActual = 0;
  m_Start = m_End = 0;
  m_MediaStart = m_MediaEnd = 0;
  if (m_pMediaType) {
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
  }
}

HRESULT CMediaSample::SetPointer(BYTE* buffer, LONG length) {
  if (length < 0) return VFW_E_BUFFER_OVERFLOW;
  m_pBuffer = buffer;
  m_cbBuffer = length;
  // Keeps the rule that the data length never exceeds the buffer: with 500 bytes of data, a switch
  // to a 300-byte buffer leaves 300.
  m_lActual = std::min(m_lActual, length);
  return NOERROR;
}

HRESULT CMediaSample::GetPointer(BYTE** buffer) {
  CheckPointer(buffer, E_POINTER);
  *buffer = m_pBuffer;
  return NOERROR;
}

LONG CMediaSample::GetSize() { return m_cbBuffer; }

HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (!(m_dwFlags & Sample_TimeValid)) return VFW_E_SAMPLE_TIME_NOT_SET;
  CheckPointer(start, E_POINTER);
  CheckPointer(end, E_POINTER);
  *start = m_Start;
  // With only a start time set, the end is made up as one unit later and the result is still a
  // success code: start 400000 gives end 400001 and VFW_S_NO_STOP_TIME.
  if (!(m_dwFlags & Sample_StopValid)) {
    *end = m_Start + 1;
    return VFW_S_NO_STOP_TIME;
  }
  *end = m_End;
  return NOERROR;
}

// A null start clears both times; a start alone is allowed and drops an earlier stop time, which
// GetTime then replaces.
HRESULT CMediaSample::SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (!start) {
    if (end) return E_POINTER;  // an end without a start
    m_dwFlags &= ~(Sample_TimeValid | Sample_StopValid);
    return NOERROR;
  }
  m_Start = *start;
  m_dwFlags |= Sample_TimeValid;
  if (end) {
    m_End = *end;
    m_dwFlags |= Sample_StopValid;
  } else {
    m_dwFlags &= ~Sample_StopValid;
  }
  return NOERROR;
}

HRESULT CMediaSample::IsSyncPoint() { return (m_dwFlags & Sample_SyncPoint) ? S_OK : S_FALSE; }
HRESULT CMediaSample::SetSyncPoint(BOOL sync) {
  m_dwFlags = sync ? (m_dwFlags | Sample_SyncPoint) : (m_dwFlags & ~Sample_SyncPoint);
  return NOERROR;
}
HRESULT CMediaSample::IsPreroll() { return (m_dwFlags & Sample_Preroll) ? S_OK : S_FALSE; }
HRESULT CMediaSample::SetPreroll(BOOL preroll) {
  m_dwFlags = preroll ? (m_dwFlags | Sample_Preroll) : (m_dwFlags & ~Sample_Preroll);
  return NOERROR;
}
HRESULT CMediaSample::IsDiscontinuity() {
  return (m_dwFlags & Sample_Discontinuity) ? S_OK : S_FALSE;
}
HRESULT CMediaSample::SetDiscontinuity(BOOL discontinuity) {
  m_dwFlags =
      discontinuity ? (m_dwFlags | Sample_Discontinuity) : (m_dwFlags & ~Sample_Discontinuity);
  return NOERROR;
}

LONG CMediaSample::GetActualDataLength() { return m_lActual; }

HRESULT CMediaSample::SetActualDataLength(LONG length) {
  if (length < 0 || length > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  m_lActual = length;
  return NOERROR;
}

// S_FALSE with a null result means the type has not changed. Otherwise the caller gets its own
// copy and must free it with DeleteMediaType.
HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** mt) {
  CheckPointer(mt, E_POINTER);
  *mt = nullptr;
  if (!(m_dwFlags & Sample_TypeChanged) || !m_pMediaType) return S_FALSE;
  *mt = CreateMediaType(m_pMediaType);
  return *mt ? NOERROR : E_OUTOFMEMORY;
}

HRESULT CMediaSample::SetMediaType(AM_MEDIA_TYPE* mt) {
  if (m_pMediaType) {
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
  }
  if (!mt) {
    m_dwFlags &= ~Sample_TypeChanged;
    return NOERROR;
  }
  m_pMediaType = CreateMediaType(mt);
  if (!m_pMediaType) {
    m_dwFlags &= ~Sample_TypeChanged;
    return E_OUTOFMEMORY;
  }
  m_dwFlags |= Sample_TypeChanged;
  return NOERROR;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (!(m_dwFlags & Sample_MediaTimeValid)) return VFW_E_MEDIA_TIME_NOT_SET;
  CheckPointer(start, E_POINTER);
  CheckPointer(end, E_POINTER);
  *start = m_MediaStart;
  *end = m_MediaEnd;
  return NOERROR;
}

HRESULT CMediaSample::SetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (!start) {
    if (end) return E_POINTER;
    m_dwFlags &= ~Sample_MediaTimeValid;
    return NOERROR;
  }
  // Unlike SetTime, a media start needs its end, since a single flag covers both values.
  CheckPointer(end, E_POINTER);
  m_MediaStart = *start;
  m_MediaEnd = *end;
  m_dwFlags |= Sample_MediaTimeValid;
  return NOERROR;
}

// ---- CBaseAllocator -----------------------------------------------------------------------------

CBaseAllocator::CBaseAllocator(const TCHAR* name, IUnknown* outer, HRESULT* phr, BOOL, BOOL)
    : CUnknown(name, outer, phr) {}

CBaseAllocator::~CBaseAllocator() {
  // Derived allocators free their buffers first; the samples themselves go here.
  for (CMediaSample* s : m_lAll) delete s;
}

HRESULT CBaseAllocator::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  CheckPointer(ppv, E_POINTER);
  if (iid == IID_IMemAllocator) return GetInterface(static_cast<IMemAllocator*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  CheckPointer(request, E_POINTER);
  CheckPointer(actual, E_POINTER);
  std::lock_guard g(m_mu);
  if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
  // Buffers still out have the old size, so the properties stay fixed until the last one is back.
  if (m_lOut > 0) return VFW_E_BUFFERS_OUTSTANDING;
  if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0) return E_INVALIDARG;
  const LONG align = request->cbAlign == 0 ? 1 : request->cbAlign;
  // A power of two shares no bit with the number below it: 8 & 7 is 0 and passes, 12 & 11 is 8 and
  // is refused.
  if (align < 0 || (align & (align - 1)) != 0) return VFW_E_BADALIGN;
  m_lCount = request->cBuffers;
  m_lSize = request->cbBuffer;
  m_lAlignment = align;
  m_lPrefix = request->cbPrefix;
  // Set even when the values are the same as before, so the next Commit always builds the pool
  // anew.
  m_bChanged = TRUE;
  *actual = ALLOCATOR_PROPERTIES{m_lCount, m_lSize, m_lAlignment, m_lPrefix};
  return NOERROR;
}

HRESULT CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
  CheckPointer(props, E_POINTER);
  std::lock_guard g(m_mu);
  *props = ALLOCATOR_PROPERTIES{m_lCount, m_lSize, m_lAlignment, m_lPrefix};
  return NOERROR;
}

HRESULT CBaseAllocator::Commit() {
  std::unique_lock lock(m_mu);
  if (m_bCommitted) return NOERROR;
  // A new Commit cancels a pending Decommit, so the last sample coming back no longer triggers
  // Free.
  m_bDecommitInProgress = FALSE;
  if (m_lCount <= 0 || m_lSize <= 0) return VFW_E_SIZENOTSET;
  // Buffers still there from before (all back, or some still out): kept when the
  // properties did not change.
  if (m_bChanged || m_lAll.empty()) {
    // Alloc may delete the existing samples, so none may be in use when the pool is rebuilt.
    if (m_lOut > 0) return VFW_E_BUFFERS_OUTSTANDING;
    const HRESULT hr = Alloc();
    if (FAILED(hr)) return hr;
    m_bChanged = FALSE;
  }
  m_bCommitted = TRUE;
  return NOERROR;
}

HRESULT CBaseAllocator::Decommit() {
  std::unique_lock lock(m_mu);
  if (!m_bCommitted) return NOERROR;
  m_bCommitted = FALSE;
  m_bDecommitInProgress = TRUE;
  m_cv.notify_all();  // GetBuffer waiters fail
  FreeIfUnused(lock);
  return NOERROR;
}

// Runs Free once, when the last sample is back after a Decommit: with three out, only the third
// return gets there. The unused parameter shows that the caller must hold m_mu, so an override of
// Free must not lock it again.
void CBaseAllocator::FreeIfUnused(std::unique_lock<std::mutex>&) {
  if (m_bDecommitInProgress && m_lOut == 0) {
    m_bDecommitInProgress = FALSE;
    Free();
  }
}

HRESULT CBaseAllocator::Alloc() { return NOERROR; }

HRESULT CBaseAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*,
                                  DWORD flags) {
  CheckPointer(sample, E_POINTER);
  *sample = nullptr;
  std::unique_lock lock(m_mu);
  // The state is checked again after each wake-up, because a Decommit may have caused it or
  // another thread may have taken the sample first.
  for (;;) {
    if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
    if (!m_lFree.empty()) break;
    if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
    m_cv.wait(lock);
  }
  CMediaSample* s = m_lFree.back();
  m_lFree.pop_back();
  ++m_lOut;
  s->Reset();
  // Set directly, as a pooled sample rests at count 0; this one reference belongs to the caller.
  s->m_cRef = 1;
  // An outstanding sample keeps its allocator.
  NonDelegatingAddRef();
  *sample = s;
  return NOERROR;
}

// Reached from the sample's last Release. The sample must come from this allocator, since it is
// cast and put on the free list unchecked.
HRESULT CBaseAllocator::ReleaseBuffer(IMediaSample* sample) {
  CheckPointer(sample, E_POINTER);
  {
    std::unique_lock lock(m_mu);
    m_lFree.push_back(static_cast<CMediaSample*>(sample));
    --m_lOut;
    m_cv.notify_one();
    FreeIfUnused(lock);
  }
  // Gives back the reference taken in GetBuffer. It comes after the lock's scope because it may
  // destroy the allocator, and the mutex with it.
  NonDelegatingRelease();
  return NOERROR;
}

// ---- CMemAllocator ------------------------------------------------------------------------------

namespace {
constexpr LONG kMinAlignment = 16;
}

CMemAllocator::CMemAllocator(const TCHAR* name, IUnknown* outer, HRESULT* phr)
    : CBaseAllocator(name, outer, phr, TRUE, FALSE) {}

// Frees the blocks, which the base class does not know about, and empties m_lAll, so the base
// destructor finds no sample to delete twice.
CMemAllocator::~CMemAllocator() {
  std::lock_guard g(m_mu);
  ReallyFree();
}

CUnknown* CMemAllocator::CreateInstance(IUnknown* outer, HRESULT* phr) {
  auto* a = new (std::nothrow) CMemAllocator(NAME("memory allocator"), outer, phr);
  if (!a && phr) *phr = E_OUTOFMEMORY;
  return a;
}

HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  CheckPointer(request, E_POINTER);
  CheckPointer(actual, E_POINTER);
  ALLOCATOR_PROPERTIES adjusted = *request;
  if (adjusted.cbAlign == 0) adjusted.cbAlign = 1;
  // The size is rounded so that prefix and buffer keep the alignment.
  if (adjusted.cbAlign > 0 && (adjusted.cbAlign & (adjusted.cbAlign - 1)) == 0 &&
      adjusted.cbBuffer > 0) {
    // Summed in 64 bits, as size plus prefix can pass the range of LONG. For size 1000, prefix 4
    // and alignment 16 the total 1004 is rounded to 1008, and the buffer grows to 1004. A bad
    // alignment skips this step and is refused by the base class.
    const int64_t total = int64_t{adjusted.cbBuffer} + adjusted.cbPrefix;
    const int64_t rounded = (total + adjusted.cbAlign - 1) / adjusted.cbAlign * adjusted.cbAlign;
    if (rounded > INT32_MAX) return E_OUTOFMEMORY;
    adjusted.cbBuffer = static_cast<LONG>(rounded - adjusted.cbPrefix);
  }
  return CBaseAllocator::SetProperties(&adjusted, actual);
}

// Builds the whole pool or nothing: a failure at any block frees the ones before it. Commit calls
// it with m_mu held and no sample out.
HRESULT CMemAllocator::Alloc() {
  ReallyFree();
  const size_t align = static_cast<size_t>(std::max(m_lAlignment, kMinAlignment));
  // aligned_alloc wants a size that is a multiple of the alignment. This matters when the request
  // was for less than kMinAlignment: size 1000 with alignment 1 and no prefix takes a block of
  // 1008.
  const size_t bytes =
      (static_cast<size_t>(m_lSize) + static_cast<size_t>(m_lPrefix) + align - 1) / align * align;
  for (LONG i = 0; i < m_lCount; ++i) {
    BYTE* block = static_cast<BYTE*>(std::aligned_alloc(align, bytes));
    if (!block) {
      ReallyFree();
      return E_OUTOFMEMORY;
    }
    // Recorded before the sample exists, so that ReallyFree also finds this block if creating the
    // sample fails.
    m_buffers.push_back(block);
    HRESULT hr = S_OK;
    // The sample's buffer starts after the prefix, so it is the block's start that is aligned, and
    // the prefix bytes lie just below the pointer users get.
    auto* s = new (std::nothrow)
        CMediaSample(NAME("memory sample"), this, &hr, block + m_lPrefix, m_lSize);
    if (!s) {
      ReallyFree();
      return E_OUTOFMEMORY;
    }
    m_lAll.push_back(s);
    m_lFree.push_back(s);
  }
  return NOERROR;
}

void CMemAllocator::Free() {
  // Buffers are kept until the properties change or the allocator goes: a later Commit
  // with the same properties reuses them.
}

// Deletes the samples whatever their reference count, so none may be in use. The free list holds
// the same pointers as m_lAll and is only cleared.
void CMemAllocator::ReallyFree() {
  for (CMediaSample* s : m_lAll) delete s;
  m_lAll.clear();
  m_lFree.clear();
  for (BYTE* b : m_buffers) std::free(b);
  m_buffers.clear();
}

HRESULT CreateMemoryAllocator(IMemAllocator** allocator) {
  CheckPointer(allocator, E_POINTER);
  *allocator = nullptr;
  HRESULT hr = S_OK;
  auto* a = new (std::nothrow) CMemAllocator(NAME("memory allocator"), nullptr, &hr);
  if (!a) return E_OUTOFMEMORY;
  return a->NonDelegatingQueryInterface(IID_IMemAllocator, reinterpret_cast<void**>(allocator));
}
