/*
 * Filters each message by level, formats it into a fixed buffer, shows it to the live watches, and
 * then hands it to the sink if one is set or else to standard error.
 */
#include "core/debug/log.h"

#include <cstdarg>
#include <cstdio>

#include "core/debug/log_watch.h"

namespace {
LogLevel g_level = LogLevel::Info;

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    default: return "";
  }
}
}  // namespace

void SetLogLevel(LogLevel level) { g_level = level; }
LogLevel GetLogLevel() { return g_level; }
// At a threshold of Warning (2), Info (1) is dropped and Error (3) passes.
bool LogEnabled(LogLevel level) { return level >= g_level && level != LogLevel::Off; }

void LogPrint(LogLevel level, const char* category, const char* format, ...) {
  if (!LogEnabled(level)) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // Cuts longer text to 1023 characters plus the terminator.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // Comes before the sink's early return, so watches see captured lines too.
  ShowLogWatches(category, buffer);
  if (Sink()) {
    Sink()(level, category, buffer);
    return;
  }
  std::fprintf(stderr, "[%s] %s: %s\n", LevelName(level), category ? category : "-", buffer);
}

void SetLogSink(LogSink sink) { Sink() = std::move(sink); }
