// The level's combat tuning ("rules.ini", section "[Rules]") and the random
// draws that read it.
#include <cmath>

#include "ai/ai_actor.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/files/ini_reader.h"
#include "core/time/game_random.h"
#include "rules/cover_query_cache.h"
#include "rules/cover_segment.h"
#include "rules/side_relations.h"

bool CSideRelations::ReadRulesIni(const char* file_name) {
  // Each level starts from the construction state: a file that cannot be
  // opened leaves every value 0.
  ClearCombatTuning(&rules);
  CFileStream stream(file_name, "rb");
  if (!stream.IsOpen()) {
    stream.Close();
    LOG_INFO(kRulesLog, "%s is not in the level: every tuning value is 0 and no cover is built", file_name);
    return false;
  }
  int read = 0;
  const CombatTuningKey* keys = CombatTuningKeys();
  for (int i = 0; i < kCombatTuningKeyCount; ++i) {
    const CombatTuningKey& key = keys[i];
    float& field = key.field(rules);
    // A missing key, and a value that is not a number (also at the end of
    // the file, where the reader answers -1), take the default.
    if (IniReadValue(stream, "[Rules]", key.name, " = %f", &field) <= 0) {
      field = key.default_value;
      LOG_DEBUG(kRulesLog, "%s: %s = %g (default)", file_name, key.name, static_cast<double>(field));
    } else if (!std::isfinite(field)) {
      // "nan" and "inf" scan as numbers; no tuning value can be one.
      LOG_WARN(kRulesLog, "%s: %s = %g is not a finite number; its default %g is used", file_name, key.name,
               static_cast<double>(field), static_cast<double>(key.default_value));
      field = key.default_value;
    } else {
      ++read;
      LOG_DEBUG(kRulesLog, "%s: %s = %g", file_name, key.name, static_cast<double>(field));
    }
  }
  rules.cover_protection_verticalanglelow *= kDegreesToRadians;
  rules.cover_protection_verticalanglemed *= kDegreesToRadians;
  stream.Close();
  LOG_INFO(kRulesLog, "%s: %d tuning keys read, %d defaulted", file_name, read, kCombatTuningKeyCount - read);
  return true;
}

bool CSideRelations::LoadRules(const char* file_name) {
  TraceCall("CSideRelations::LoadRules");
  if (!ReadRulesIni(file_name)) return false;
  flags &= ~1u;
  const int built = BuildCoverSegments(*this);
  LOG_INFO(kRulesLog, "%d cover segments built", built);
  CCoverQueryCache::Get().ResetStatistics();
  return true;
}

float CSideRelations::DrawSecureTime() const {
  // The aid countdown of the NPC scripts draws it: the scripts' generator.
  const float x = CGameRandom::Get().Generator(CGameRandom::kScripts).NextFloat();
  switch (difficulty) {
    case kEasy:
      return rules.securetimerlow_easy + x * (rules.securetimerhigh_easy - rules.securetimerlow_easy);
    case kMedium:
    case kHard:
      return rules.securetimerlow_hard + x * (rules.securetimerhigh_hard - rules.securetimerlow_hard);
    default:
      return 0.0f;
  }
}

namespace {

constexpr uint32_t kRecordFlagBit7 = 0x80;

// The tuning value of the engagement level: levels 1 to 3 their own, any
// other level the fourth.
float ByEngagementLevel(const float (&values)[4], int32_t level) {
  return level >= 1 && level <= 3 ? values[level - 1] : values[3];
}

float DrawPhase(float base) {
  const float x = CGameRandom::Get().Generator(CGameRandom::kAI).NextFloat();
  return base * (0.75f + 0.5f * x);
}

}  // namespace

float CSideRelations::DrawEngagedUpTime(const CAIActor* actor) const {
  const CAILeaderRecord& record = actor->GetLeaderRecord();
  if ((record.flags & kRecordFlagBit7) != 0) return 10.0f;
  if (record.engaged_level == 0) return 0.0f;
  return DrawPhase(ByEngagementLevel(rules.engaged_uptime, record.engaged_level));
}

float CSideRelations::DrawEngagedDuckTime(const CAIActor* actor) const {
  const CAILeaderRecord& record = actor->GetLeaderRecord();
  if (record.engaged_level == 0) return 0.0f;
  return DrawPhase(ByEngagementLevel(rules.engaged_ducktime, record.engaged_level));
}
