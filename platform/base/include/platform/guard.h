// Where C++ exceptions meet the suite's result codes: a method answering an HRESULT runs
// its body under hresult_guard, so that no exception leaves it, and a clean-up that
// cannot report anything runs under quietly.
#pragma once

#include <exception>
#include <new>

#include "platform/log.h"
#include "platform/types.h"

namespace platform {

// Carries a failure code out of nested code to the method's guard.
struct HResultError {
  HRESULT hr;
};

[[noreturn]] inline void throw_hresult(HRESULT hr) { throw HResultError{hr}; }
// Throws HResultError for a failure code; lets success codes pass.
inline void check_hresult(HRESULT hr) {
  if (FAILED(hr)) throw HResultError{hr};
}

// Runs `body` (returning an HRESULT). An HResultError gives its code, a memory
// exception E_OUTOFMEMORY and anything else E_FAIL (its text logged at debug level).
template <typename F>
HRESULT hresult_guard(F&& body) noexcept {
  try {
    return body();
  } catch (const HResultError& e) {
    return e.hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    log_debug("guard", "exception: %s", e.what());
    return E_FAIL;
  } catch (...) {
    log_debug("guard", "exception of an unknown kind");
    return E_FAIL;
  }
}

// Runs a clean-up step whose failure nobody could act on (closing a record set, a
// log line that cannot be written): an exception is logged at debug level under `what`
// and dropped. False when it failed.
template <typename F>
bool quietly(const char* what, F&& step) noexcept {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    log_debug("quietly", "%s: %s", what, e.what());
  } catch (...) {
    log_debug("quietly", "%s failed", what);
  }
  return false;
}

}  // namespace platform
