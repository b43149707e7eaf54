// The reader of the voice-over tables ("VOAI.csv"). The file is three
// sections, each started by a header line that is skipped: events, lines
// and relations. The first two end at a blank line (further blank lines are
// skipped); the third at a blank line or the end of the file. Fields are cut
// as the C library's strtok cuts them, so an empty field does not exist and
// the next one takes its place; numbers read their leading digits (0 when
// there are none); names are compared by hash, so case never matters.
//
// The file comes from outside: a line is at most 1023 characters (a longer
// one goes on as the next line), a last line without a line feed is not
// read, numbers that do not parse or are not finite read as 0, integers are
// clamped, and a line short of its fields stops the load with an error that
// names the file and the line. What was read before stays in the tables.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "audio/vo_manager.h"
#include "audio/vo_text_lines.h"
#include "characters/soldier.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/text/crc_string.h"
#include "core/text/text_fields.h"
#include "world/game_object.h"

namespace {

constexpr size_t kLineBytes = kVOLineBytes;

float ReadFloat(const char* field) {
  const float value = std::strtof(field, nullptr);
  return std::isfinite(value) ? value : 0.0f;
}

int32_t ReadInteger(const char* field) {
  errno = 0;
  const long value = std::strtol(field, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The AI soldier of the level's soldier character of that name, or null.
CAISoldier* FindSpeaker(const char* name) {
  const CSoldier* character = CAIManager::Get().FindSoldierCharacterByName(CrcString(0, name));
  CAIActor* actor = character != nullptr ? character->GetAIActor() : nullptr;
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

// The text of a sound column: cut at the first "*name" (any case); "none"
// (any case) is no sound.
void CopySoundName(char* out, const char* field) {
  size_t length = std::strlen(field);
  for (size_t i = 0; i + 5 <= length; ++i) {
    if (strncasecmp(field + i, "*name", 5) == 0) {
      length = i;
      break;
    }
  }
  if (length >= CVOLine::kSoundNameSize) length = CVOLine::kSoundNameSize - 1;
  std::memcpy(out, field, length);
  out[length] = '\0';
  if (strcasecmp(out, "none") == 0) out[0] = '\0';
}

struct ReadCounts {
  int events = 0;
  int lines = 0;
  int dropped = 0;
  int relations = 0;
};

class TableReader {
 public:
  TableReader(CVOManager& manager, const std::string& text, const char* file_name)
      : manager_(manager), lines_(text), file_name_(file_name != nullptr ? file_name : CVOManager::kFileName) {}

  bool Read(ReadCounts& counts) {
    char line[kLineBytes];
    if (!lines_.Next(line)) return Fail("no header line");
    for (int section = 1; section <= 3; ++section) {
      if (section > 1) {
        // Blank lines, then the section's header.
        do {
          if (!lines_.Next(line)) {
            if (section == 3) return true;
            return Fail("the file ends before the section of " + std::string(section == 2 ? "lines" : "relations"));
          }
        } while (line[0] == '\0');
      }
      for (;;) {
        if (!lines_.Next(line)) {
          if (section == 3) return true;
          return Fail("the file ends inside the section of " + std::string(section == 1 ? "events" : "lines"));
        }
        if (line[0] == '\0') break;
        const bool read = section == 1 ? ReadEvent(line, counts) : section == 2 ? ReadLine(line, counts)
                                                                               : ReadRelation(line, counts);
        if (!read) return false;
      }
    }
    return true;
  }

  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& why) {
    error_ = std::string(file_name_) + ": line " + std::to_string(lines_.Number()) + ": " + why;
    return false;
  }

  bool ReadEvent(char* text, ReadCounts& counts) {
    char* cursor = text;
    char* fields[7];
    for (int i = 0; i < 7; ++i) {
      fields[i] = NextTextField(&cursor, ",");
      if (fields[i] == nullptr) return Fail("an event needs 7 fields, it has " + std::to_string(i));
    }
    CVOEvent& event = manager_.Events().PushBackEmpty()->value;
    event.name = CrcString(0, fields[0]);
    event.threshold = ReadFloat(fields[1]);
    event.decay = ReadFloat(fields[2]);
    event.cooldown = ReadFloat(fields[3]);
    event.priority_bonus = ReadFloat(fields[4]);
    event.chance_bonus = ReadFloat(fields[5]);
    event.flags = ReadInteger(fields[6]);
    event.payload.priority_bonus = event.priority_bonus;
    event.payload.chance_bonus = event.chance_bonus;
    event.payload.event = event.name;
    InitVOEventPayload(event.payload);
    // The stimuli: NAME:WEIGHT pairs separated by ";". A name without its
    // weight is left out.
    const char* name = NextTextField(&cursor, ":,");
    while (name != nullptr) {
      const char* weight = NextTextField(&cursor, ";");
      if (weight == nullptr) break;
      event.stimuli.PushBack(VOStimulus{CrcString(0, name), ReadFloat(weight)});
      name = NextTextField(&cursor, ":");
    }
    ++counts.events;
    return true;
  }

  bool ReadLine(char* text, ReadCounts& counts) {
    char* cursor = text;
    const char* speaker = NextTextField(&cursor, ",");
    if (speaker == nullptr) return Fail("a line needs 8 fields, it has 0");
    uint32_t role = 0;
    uint32_t unit_id = 0;
    if (speaker[0] == '*') {
      role = CrcString(0, speaker + 1);
    } else {
      const CAISoldier* soldier = FindSpeaker(speaker);
      CGameObject* unit = soldier != nullptr ? soldier->GetUnit() : nullptr;
      if (unit == nullptr) {
        ++counts.dropped;
        return true;
      }
      unit_id = CSerializable::GetId(unit);
    }
    const char* event_name = NextTextField(&cursor, ",");
    if (event_name == nullptr) return Fail("a line needs 8 fields, it has 1");
    CVOEvent* event = manager_.FindEvent(CrcString(0, event_name));
    if (event == nullptr) {
      ++counts.dropped;
      return true;
    }
    char* fields[6];
    for (int i = 0; i < 6; ++i) {
      fields[i] = NextTextField(&cursor, ",");
      if (fields[i] == nullptr) return Fail("a line needs 8 fields, it has " + std::to_string(i + 2));
    }
    CVOLine& line = event->lines.PushBackEmpty()->value;
    line.role = role;
    if (unit_id != 0) line.speakers.PushBack(unit_id);
    line.kind = CrcString(0, fields[0]);
    CopySoundName(line.sound, fields[1]);
    line.priority = ReadFloat(fields[2]);
    line.chance = ReadFloat(fields[3]);
    line.flags = ReadInteger(fields[4]);
    line.delay = ReadFloat(fields[5]);
    const char* follow_up = NextTextField(&cursor, ",");
    line.follow_up = follow_up != nullptr ? CrcString(0, follow_up) : 0;
    ++counts.lines;
    return true;
  }

  bool ReadRelation(char* text, ReadCounts& counts) {
    char* cursor = text;
    const char* first = NextTextField(&cursor, ",");
    if (first == nullptr) return Fail("a relation needs its soldier's name");
    const CAISoldier* a = FindSpeaker(first);
    if (a == nullptr) {
      ++counts.dropped;
      return true;
    }
    for (;;) {
      const char* name = NextTextField(&cursor, ":,");
      if (name == nullptr) break;
      const CAISoldier* b = FindSpeaker(name);
      if (b == nullptr) break;
      const char* value = NextTextField(&cursor, ";,");
      if (value == nullptr) break;
      manager_.PushRelation(VORelation{a, b, ReadFloat(value)});
      ++counts.relations;
    }
    return true;
  }

  CVOManager& manager_;
  VOTextLines lines_;
  const char* file_name_;
  std::string error_;
};

}  // namespace

bool CVOManager::LoadFromText(const std::string& text, const char* file_name) {
  flags |= kTablesLoaded;
  TableReader reader(*this, text, file_name);
  ReadCounts counts;
  const bool read = reader.Read(counts);
  load_error_ = read ? std::string() : reader.Error();
  if (!read) LOG_ERROR("audio", "voice-over table refused: %s", load_error_.c_str());
  LOG_INFO("audio", "voice-over table %s loaded: %d events, %d lines, %d relations, %d lines dropped%s",
           file_name != nullptr ? file_name : kFileName, counts.events, counts.lines, counts.relations, counts.dropped,
           read ? "" : " (stopped early)");
  return read;
}

bool CVOManager::Load() {
  TraceCall("CVOManager::Load");
  flags |= kTablesLoaded;
  CFileStream stream(kFileName, "rt");
  if (!stream.IsOpen()) {
    load_error_ = std::string(kFileName) + ": not found";
    LOG_WARN("audio", "voice-over table %s not found: no soldier speaks a table line", kFileName);
    return false;
  }
  std::string text(stream.GetSize(), '\0');
  text.resize(stream.Read(text.data(), 1, text.size()));
  stream.Close();
  return LoadFromText(text, kFileName);
}
