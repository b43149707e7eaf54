// The health table: "health.ini", section "[Health]", one "Key = value" line
// per health class. The section line is compared whole and without regard
// to case; the section runs to the end of the file. A key is the text
// before the first '=' without its trailing spaces (leading spaces stay and
// are hashed); the value is the decimal number after the spaces that follow
// the '=' (0 when it is not a number). The first line of a key wins.
#include <cstdlib>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/text/crc_string.h"
#include "world/world_services.h"

namespace {

constexpr int kLineBuffer = 256;

bool EqualsIgnoringCase(const char* text, const char* word) {
  for (; *text != '\0' && *word != '\0'; ++text, ++word) {
    char a = *text;
    char b = *word;
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return *text == '\0' && *word == '\0';
}

// A section line that only a carriage return or trailing spaces keep from
// matching: the section never starts, which the data tool must avoid.
bool AlmostSectionLine(const char* line) {
  size_t length = std::strlen(line);
  while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\r' || line[length - 1] == '\t')) --length;
  if (length != 8) return false;
  char trimmed[9];
  std::memcpy(trimmed, line, 8);
  trimmed[8] = '\0';
  return EqualsIgnoringCase(trimmed, "[Health]");
}

// One entry line; false when it has no '=' or starts with one.
bool ReadEntry(const char* line, CTreeMap<float>& table) {
  const char* equals = std::strchr(line, '=');
  if (equals == nullptr || equals == line) return false;
  size_t key_length = static_cast<size_t>(equals - line);
  while (key_length > 0 && line[key_length - 1] == ' ') --key_length;
  char key[kLineBuffer];
  std::memcpy(key, line, key_length);
  key[key_length] = '\0';
  const char* value = equals + 1;
  while (*value == ' ') ++value;
  const float health = static_cast<float>(std::strtod(value, nullptr));
  table.Insert(CrcString(0, key), health);
  return true;
}

}  // namespace

HealthTableReadResult ReadHealthLines(CFileStream& stream, CTreeMap<float>& table) {
  HealthTableReadResult result;
  char line[kLineBuffer];
  bool in_section = false;
  for (;;) {
    line[0] = '\0';
    if (stream.ReadLine(line, kLineBuffer) == nullptr) {
      if (line[0] != '\0') {
        // The line reader answers nothing for a last line without a line
        // feed: that line is not read.
        LOG_WARN("world", "health.ini: the last line has no line feed and is not read: \"%.40s\"", line);
        ++result.warnings;
      }
      break;
    }
    if (line[0] == '\0') continue;
    if (!in_section) {
      if (EqualsIgnoringCase(line, "[Health]")) {
        in_section = true;
      } else if (AlmostSectionLine(line)) {
        LOG_WARN("world", "health.ini: \"[Health]\" followed by spaces or a carriage return does not start the section");
        ++result.warnings;
      }
      continue;
    }
    if (ReadEntry(line, table)) ++result.entries;
  }
  return result;
}

bool CWorldRegistry::LoadHealthTable() {
  TraceCall("LoadHealthTable");
  CFileStream stream(kHealthFileName, "rt");
  if (!stream.IsOpen()) {
    LOG_INFO("world", "%s: not in the level's packages, every health class counts as %.0f", kHealthFileName,
             static_cast<double>(kDefaultHealth));
    return false;
  }
  health_.ReleaseAll();
  const HealthTableReadResult read = ReadHealthLines(stream, health_);
  stream.Close();
  LOG_INFO("world", "%s: %d entry lines, %d health classes", kHealthFileName, read.entries, health_.Count());
  return true;
}
