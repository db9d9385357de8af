// Reference clocks: a time that never runs backwards, in 100-nanosecond units, and
// advice: an event set at a time, or a semaphore released at a time and then once every
// period. The system clock runs on platform::clock() (a test's virtual clock drives it);
// its advice fires on the process's timer queue.
#pragma once

#include <map>
#include <mutex>

#include "platform/media/streambase.h"

class CBaseReferenceClock : public CUnknown, public IReferenceClock {
 public:
  CBaseReferenceClock(const TCHAR* name, IUnknown* outer, HRESULT* phr);
  ~CBaseReferenceClock() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** ppv) override;

  // Never less than a time handed out before.
  HRESULT GetTime(REFERENCE_TIME* time) override;
  // E_INVALIDARG for a null event or a time at or below 0; a time already passed sets
  // the event at once.
  HRESULT AdviseTime(REFERENCE_TIME base, REFERENCE_TIME stream, HEVENT event,
                     DWORD_PTR* cookie) override;
  // E_INVALIDARG for a null semaphore, a start at or below 0 or a period at or below 0.
  HRESULT AdvisePeriodic(REFERENCE_TIME start, REFERENCE_TIME period, HSEMAPHORE semaphore,
                         DWORD_PTR* cookie) override;
  // S_FALSE when the cookie names no pending advice.
  HRESULT Unadvise(DWORD_PTR cookie) override;

 protected:
  // The underlying time; GetTime keeps it from running backwards.
  virtual REFERENCE_TIME GetPrivateTime() = 0;

 private:
  struct Advice {
    REFERENCE_TIME due;
    REFERENCE_TIME period;  // 0: once
    HEVENT event;           // an event (once) or a semaphore (periodic)
    uint64_t timer;         // the timer queue's id
  };
  void Schedule(DWORD_PTR cookie, Advice& advice);
  void Fire(DWORD_PTR cookie);

  std::mutex m_mu;
  REFERENCE_TIME m_rtLastGotTime = 0;
  DWORD_PTR m_nextCookie = 1;
  std::map<DWORD_PTR, Advice> m_advice;
};

// The clock of the platform: its milliseconds as reference time.
class CSystemClock : public CBaseReferenceClock {
 public:
  CSystemClock(const TCHAR* name, IUnknown* outer, HRESULT* phr);
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);

 protected:
  REFERENCE_TIME GetPrivateTime() override;
};
