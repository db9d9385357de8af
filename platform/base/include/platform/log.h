// Diagnostics: one line per message on stderr, "zentaro[<pid>] <tag>: <text>".
//
// Levels: debug lines are for whoever chases a fault and are off unless ZENTARO_LOG is
// "debug"; info, warnings and errors are written unless ZENTARO_LOG names a higher level
// ("info", "warning", "error", "none"). Tests capture the lines with
// platform::ScopedLogCapture (platform/log_capture.h) instead of reading stderr.
#pragma once

#include <cstdarg>

namespace platform {

enum class LogLevel : int { kDebug = 0, kInfo = 1, kWarning = 2, kError = 3, kNone = 4 };

// True when a line of `level` would be written (lets a caller skip building costly text).
bool log_enabled(LogLevel level);

// Writes one line (a trailing line end in `fmt` is dropped; long texts are cut at 1 KiB).
void log(LogLevel level, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
void vlog(LogLevel level, const char* tag, const char* fmt, va_list args);

void log_debug(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void log_info(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void log_warning(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void log_error(const char* tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The lowest level written; set_log_level overrides ZENTARO_LOG for the process.
LogLevel log_level();
void set_log_level(LogLevel level);

// Where lines go: `sink(context, level, line)` gets each line without its line end, on
// the thread that logs, one call at a time. nullptr restores stderr.
using LogSink = void (*)(void* context, LogLevel level, const char* line);
void set_log_sink(LogSink sink, void* context);

}  // namespace platform
