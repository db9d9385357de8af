// Critical sections: recursive locks (the owning thread may enter again), and the scope
// that holds one.
#pragma once

#include <mutex>

struct CRITICAL_SECTION {
  std::recursive_mutex m;
};

namespace platform {

// Enters a critical section for the life of the scope.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CRITICAL_SECTION& cs) : cs_(cs) { cs_.m.lock(); }
  ~CriticalSectionLock() { cs_.m.unlock(); }
  CriticalSectionLock(const CriticalSectionLock&) = delete;
  CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

 private:
  CRITICAL_SECTION& cs_;
};

}  // namespace platform
