/*
 * Filters log lines by level, formats them and hands each to an installed sink or else to stderr.
 * The public logging functions pass through vlog, which checks the level before any formatting is
 * done. The level is read from the environment on first use, unless it was set earlier.
 * ScopedLogCapture installs itself as the sink and stores the lines under its own mutex, so other
 * threads may log while a test reads them.
 */
#include "platform/log.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/log_capture.h"

namespace platform {
namespace {

LogLevel level_from_environment() {
  const char* v = std::getenv("ZENTARO_LOG");
  if (!v || !*v) return LogLevel::kInfo;
  struct Name {
    const char* name;
    LogLevel level;
  };
  static const Name kNames[] = {{"debug", LogLevel::kDebug},
                                {"info", LogLevel::kInfo},
                                {"warning", LogLevel::kWarning},
                                {"error", LogLevel::kError},
                                {"none", LogLevel::kNone}};
  // Case does not matter, and an unknown name falls back to info.
  for (const Name& n : kNames)
    if (strcasecmp(v, n.name) == 0) return n.level;
  return LogLevel::kInfo;
}

// -1 until the environment was read.
std::atomic<int> g_level{-1};

// The sink is called under this lock, so that set_log_sink returning means no call of
// the previous sink is still running.
std::mutex& sink_lock() {
  static auto* m = new std::mutex;  // never destroyed: threads may log during exit
  return *m;
}
// The sink and its context are read and changed together under sink_lock(), so that a sink is not
// called with another's context.
LogSink g_sink = nullptr;
void* g_context = nullptr;

// The sink runs with the lock held, so it must not log or change the sink itself: the mutex is not
// recursive.
void write_line(LogLevel level, const char* tag, const char* fmt, va_list args) {
  // Longer messages are cut to 1023 bytes.
  char text[1024];
  std::vsnprintf(text, sizeof text, fmt, args);
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) text[--n] = 0;
  char line[1200];
  std::snprintf(line, sizeof line, "zentaro[%d] %s: %s", static_cast<int>(::getpid()),
                tag ? tag : "", text);
  {
    std::lock_guard g(sink_lock());
    if (g_sink) {
      g_sink(g_context, level, line);
      return;
    }
  }
  // One write per line, so that lines of several threads and processes do not mix.
  n = std::strlen(line);
  // The newline takes the place of the terminating zero; write gets an explicit length and needs
  // none.
  line[n] = '\n';
  (void)!::write(STDERR_FILENO, line, n + 1);
}

}  // namespace

LogLevel log_level() {
  int v = g_level.load(std::memory_order_relaxed);
  if (v < 0) {
    v = static_cast<int>(level_from_environment());
    int expected = -1;
    // If set_log_level or another thread stored a level meanwhile, the exchange fails, `expected`
    // receives that level, and it wins over the environment.
    if (!g_level.compare_exchange_strong(expected, v)) v = expected;
  }
  return static_cast<LogLevel>(v);
}

void set_log_level(LogLevel level) { g_level.store(static_cast<int>(level)); }

// kNone is a threshold, not a level for messages, so a line logged at it is dropped.
bool log_enabled(LogLevel level) { return level != LogLevel::kNone && level >= log_level(); }

void vlog(LogLevel level, const char* tag, const char* fmt, va_list args) {
  if (!log_enabled(level)) return;
  write_line(level, tag, fmt, args);
}

void log(LogLevel level, const char* tag, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vlog(level, tag, fmt, ap);
  va_end(ap);
}

// A variadic function cannot pass its `...` on, so each wrapper makes a va_list for vlog.
#define ZENTARO_LOG_AT(name, level)                  \
  void name(const char* tag, const char* fmt, ...) { \
    va_list ap;                                      \
    va_start(ap, fmt);                               \
    vlog(level, tag, fmt, ap);                       \
    va_end(ap);                                      \
  }
ZENTARO_LOG_AT(log_debug, LogLevel::kDebug)
ZENTARO_LOG_AT(log_info, LogLevel::kInfo)
ZENTARO_LOG_AT(log_warning, LogLevel::kWarning)
ZENTARO_LOG_AT(log_error, LogLevel::kError)
#undef ZENTARO_LOG_AT

void set_log_sink(LogSink sink, void* context) {
  std::lock_guard g(sink_lock());
  g_sink = sink;
  g_context = context;
}

ScopedLogCapture::ScopedLogCapture(LogLevel level) : previous_(log_level()) {
  set_log_level(level);
  set_log_sink(&ScopedLogCapture::sink, this);
}

ScopedLogCapture::~ScopedLogCapture() {
  // Waits for a running sink call to finish; after that no thread can reach this object, and its
  // members may be destroyed.
  set_log_sink(nullptr, nullptr);
  set_log_level(previous_);
}

void ScopedLogCapture::sink(void* context, LogLevel, const char* line) {
  auto* self = static_cast<ScopedLogCapture*>(context);
  std::lock_guard g(self->mu_);
  // `line` lies on the logging thread's stack, so its text is copied here.
  self->lines_.emplace_back(line);
}

std::vector<std::string> ScopedLogCapture::lines() const {
  std::lock_guard g(mu_);
  // Returns a copy made under the lock; later lines do not appear in it.
  return lines_;
}

bool ScopedLogCapture::contains(std::string_view text) const {
  std::lock_guard g(mu_);
  for (const std::string& l : lines_)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace platform
