// Collects the log lines of the process for a test (see platform/log.h).
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log.h"

namespace platform {

class ScopedLogCapture {
 public:
  // Captures every line at `level` and above (debug lines included by default) until
  // the capture ends; then the earlier level and stderr are back.
  explicit ScopedLogCapture(LogLevel level = LogLevel::kDebug);
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::vector<std::string> lines() const;
  // True when a captured line contains `text`.
  bool contains(std::string_view text) const;

 private:
  static void sink(void* context, LogLevel level, const char* line);
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
  LogLevel previous_;
};

}  // namespace platform
