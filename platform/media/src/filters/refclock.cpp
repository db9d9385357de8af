/*
 * Keeps reference time and signals callers' events or semaphores when a requested time comes.
 * AdviseTime and AdvisePeriodic store an entry under a cookie and hand it to Schedule, which sets
 * a timer on the shared queue; that timer runs Fire, which looks the cookie up again and signals.
 * The mutex m_mu guards the table of entries, the next cookie and the last time given out.
 * CSystemClock supplies the time from the platform clock.
 */
#include "platform/media/refclock.h"

#include "platform/clock.h"
#include "platform/kernel/objects.h"
#include "platform/kernel/timer_queue.h"

namespace {

// The platform clock's millisecond at which a reference time has come.
uint64_t due_ms(REFERENCE_TIME t) {
  if (t <= 0) return 0;
  // Rounds up so that a timer is not set before its time: one unit past 5 ms gives 6, exactly 5 ms
  // gives 5.
  return static_cast<uint64_t>((t + MILLISECONDS - 1) / MILLISECONDS);
}

}  // namespace

CBaseReferenceClock::CBaseReferenceClock(const TCHAR* name, IUnknown* outer, HRESULT* phr)
    : CUnknown(name, outer, phr) {}

CBaseReferenceClock::~CBaseReferenceClock() {
  // No advice fires once the clock is gone.
  platform::kernel::timer_queue().cancel_all(this);
}

HRESULT CBaseReferenceClock::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  CheckPointer(ppv, E_POINTER);
  if (iid == IID_IReferenceClock) return GetInterface(static_cast<IReferenceClock*>(this), ppv);
  return CUnknown::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT CBaseReferenceClock::GetTime(REFERENCE_TIME* time) {
  CheckPointer(time, E_POINTER);
  const REFERENCE_TIME now = GetPrivateTime();
  std::lock_guard g(m_mu);
  // Time never runs backwards for callers: after 500 was returned, a reading of 480 still yields
  // 500.
  if (now > m_rtLastGotTime) m_rtLastGotTime = now;
  *time = m_rtLastGotTime;
  return S_OK;
}

// Call with m_mu held: Fire takes the same lock, so it cannot use the entry before its timer is
// stored.
void CBaseReferenceClock::Schedule(DWORD_PTR cookie, Advice& advice) {
  advice.timer = platform::kernel::timer_queue().schedule_at(
      due_ms(advice.due), [this, cookie] { Fire(cookie); }, this);
}

void CBaseReferenceClock::Fire(DWORD_PTR cookie) {
  HEVENT target = 0;
  bool periodic = false;
  {
    std::lock_guard g(m_mu);
    auto it = m_advice.find(cookie);
    if (it == m_advice.end()) return;  // taken back meanwhile
    target = it->second.event;
    periodic = it->second.period > 0;
    if (periodic) {
      // Steps from the previous due time, not from now, so late callbacks add no drift: 1000 with
      // period 40 gives 1040, then 1080.
      it->second.due += it->second.period;
      Schedule(cookie, it->second);
    } else {
      m_advice.erase(it);
    }
  }
  HANDLE h = reinterpret_cast<HANDLE>(target);
  if (periodic)
    ReleaseSemaphore(h, 1, nullptr);
  else
    SetEvent(h);
}

HRESULT CBaseReferenceClock::AdviseTime(REFERENCE_TIME base, REFERENCE_TIME stream, HEVENT event,
                                        DWORD_PTR* cookie) {
  CheckPointer(cookie, E_POINTER);
  *cookie = 0;
  if (!event) return E_INVALIDARG;
  const REFERENCE_TIME due = base + stream;
  if (due <= 0 || stream < 0) return E_INVALIDARG;
  std::lock_guard g(m_mu);
  const DWORD_PTR id = m_nextCookie++;
  // A period of 0 marks a one-shot, which Fire erases.
  Advice& a = m_advice[id] = Advice{due, 0, event, 0};
  Schedule(id, a);
  *cookie = id;
  return S_OK;
}

HRESULT CBaseReferenceClock::AdvisePeriodic(REFERENCE_TIME start, REFERENCE_TIME period,
                                            HSEMAPHORE semaphore, DWORD_PTR* cookie) {
  CheckPointer(cookie, E_POINTER);
  *cookie = 0;
  if (!semaphore || start <= 0 || period <= 0) return E_INVALIDARG;
  std::lock_guard g(m_mu);
  const DWORD_PTR id = m_nextCookie++;
  Advice& a = m_advice[id] = Advice{start, period, semaphore, 0};
  Schedule(id, a);
  *cookie = id;
  return S_OK;
}

HRESULT CBaseReferenceClock::Unadvise(DWORD_PTR cookie) {
  std::lock_guard g(m_mu);
  auto it = m_advice.find(cookie);
  // A one-shot that has already fired also ends here.
  if (it == m_advice.end()) return S_FALSE;
  platform::kernel::timer_queue().cancel(it->second.timer);
  m_advice.erase(it);
  return S_OK;
}

CSystemClock::CSystemClock(const TCHAR* name, IUnknown* outer, HRESULT* phr)
    : CBaseReferenceClock(name, outer, phr) {}

CUnknown* CSystemClock::CreateInstance(IUnknown* outer, HRESULT* phr) {
  auto* c = new (std::nothrow) CSystemClock(NAME("system clock"), outer, phr);
  if (!c && phr) *phr = E_OUTOFMEMORY;
  return c;
}

REFERENCE_TIME CSystemClock::GetPrivateTime() {
  return static_cast<REFERENCE_TIME>(platform::clock().now_ms()) * MILLISECONDS;
}
