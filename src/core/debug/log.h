#pragma once
// One small logging facility: a line per message on standard error, with a
// category and a level. The threshold is set once at start-up (--verbose,
// --quiet); tests may capture lines through a sink.
#include <functional>
#include <string>

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

// Categories name the layer that speaks; free text keeps the list open.
namespace logcat {
inline constexpr const char* kApp = "app";
inline constexpr const char* kCore = "core";
inline constexpr const char* kPlatform = "platform";
inline constexpr const char* kFiles = "files";
inline constexpr const char* kRender = "render";
inline constexpr const char* kAudio = "audio";
inline constexpr const char* kInput = "input";
inline constexpr const char* kUI = "ui";
inline constexpr const char* kAI = "ai";
inline constexpr const char* kAnim = "anim";
inline constexpr const char* kHUD = "hud";
inline constexpr const char* kPhysics = "physics";
inline constexpr const char* kScript = "script";
inline constexpr const char* kSpawn = "spawn";
inline constexpr const char* kWorld = "world";
}  // namespace logcat

void SetLogLevel(LogLevel level);
LogLevel GetLogLevel();
bool LogEnabled(LogLevel level);

// Formats printf-style and writes "[level] category: text" as one line.
void LogPrint(LogLevel level, const char* category, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Replaces the output (nullptr restores standard error). Receives whole lines
// without the trailing newline.
using LogSink = std::function<void(LogLevel, const char* category, const std::string& text)>;
void SetLogSink(LogSink sink);

#define LOG_DEBUG(cat, ...) LogPrint(LogLevel::Debug, cat, __VA_ARGS__)
#define LOG_INFO(cat, ...) LogPrint(LogLevel::Info, cat, __VA_ARGS__)
#define LOG_WARN(cat, ...) LogPrint(LogLevel::Warning, cat, __VA_ARGS__)
#define LOG_ERROR(cat, ...) LogPrint(LogLevel::Error, cat, __VA_ARGS__)
