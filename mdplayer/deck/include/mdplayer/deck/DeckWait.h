// One wait for an answer from the bus: armed before the frame goes out (so an answer that
// comes before the wait begins still ends it), ended by the first of an answer, a refusal,
// the port server's end, or a cancel; waited for on the platform clock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/types.h"

class CDeckWait {
 public:
  enum Outcome { kPending, kAnswered, kRefused, kServerClosed, kCancelled };

  // Arms the wait; it ends at once as cancelled when `cancelled` is set (checked under the
  // wait's lock, so a cancel either sees the wait armed or the wait sees the cancel).
  void Arm(const std::atomic<bool>& cancelled);
  // Ends an armed, pending wait with `outcome`; anything else is ignored.
  void End(Outcome outcome);
  // Blocks until the wait ended or `timeout_ms` (platform clock; INFINITE without limit)
  // passed, disarms it, and answers how it ended (kPending after the time-out).
  Outcome Wait(DWORD timeout_ms);
  bool Armed() const;

 private:
  mutable std::mutex m_mu;
  std::condition_variable m_cv;
  bool m_armed = false;
  Outcome m_outcome = kPending;
};
