// The score keeper's statistic weights and their file "score.ini" (section
// "[SCORE]", one signed integer a statistic, keyed by the statistic's name),
// its faction records, and the statistics and names addressed by a unit.
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/files/ini_reader.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "rules/faction_manager.h"
#include "rules/score_keeper.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "world/core.h"

namespace {

// The statistics by id: 0 to 25 each faction's, 26 and 27 the player's.
constexpr const char* kStatisticNames[CScoreKeeper::kStatisticCount] = {
    "INJURED_ENEMY",           "INCAPACITATED_ENEMY", "KILLED_ENEMY",           "INJURED_FRIENDLY",
    "INCAPACITATED_FRIENDLY",  "KILLED_FRIENDLY",     "INJURED_CIVILIAN",       "INCAPACITATED_CIVILIAN",
    "KILLED_CIVILIAN",         "PRECISION_SHOTS",     "PRECISION_KILLS",        "MOST_KILLS_SINGLE_GRENADE",
    "FRAG_GRENADES_USED",      "M203_GRENADES_USED",  "SMOKE_GRENADES_USED",    "RPGS_USED",
    "TANK_SHELLS_USED",        "BULLETS_USED",        "SOLDIERS_AIDED",         "CASEVAC_AMMO_USED",
    "CASEVAC_MEDIC_USED",      "REINFORCEMENTS_USED", "UNITS_SPAWNED",          "RECEIVED_INJURY",
    "RECEIVED_INCAPACITATION", "RECEIVED_CASUALTY",   "PLAYER_NUMBER_OF_MOVES", "PLAYER_MISSION_TIME",
};


}  // namespace

// An id outside 0 to 27 gives null, so callers must test the result before using it as text.
const char* CScoreKeeper::StatisticName(int id) {
  return id >= 0 && id < kStatisticCount ? kStatisticNames[id] : nullptr;
}

// Looks up one key per faction statistic and overwrites that weight in place. The keys come from
// statistic_names, so InitStatisticNames must have run first.
bool CScoreKeeper::LoadScoreWeights(const char* file_name) {
  TraceCall("CScoreKeeper::LoadScoreWeights");
  CFileStream stream(file_name, "rb");
  if (!stream.IsOpen()) {
    // The weights keep what they were: 0 until the file is first read.
    stream.Close();
    LOG_INFO(logcat::kApp, "%s is not there: the score weights stay as they were", file_name);
    return false;
  }
  int read = 0;
  // The two player statistics, ids 26 and 27, lie past this bound and get no weight.
  for (int stat = 0; stat < kFactionStatCount; ++stat) {
    // The key is the statistic's display name, narrowed.
    char key[64];
    int i = 0;
    // Stopping at 63 leaves room for the terminator. The cast loses nothing for the names that
    // InitStatisticNames writes, which are plain ASCII.
    for (; i < 63 && statistic_names[stat][i] != 0; ++i) key[i] = static_cast<char>(statistic_names[stat][i]);
    key[i] = '\0';
    int value = 0;
    // A key that is missing, or whose value is not a number, weighs 0.
    if (IniReadValue(stream, "[SCORE]", key, " = %d", &value) > 0) {
      stat_weights[stat] = value;
      ++read;
    } else {
      // Stored rather than skipped because the file is read repeatedly: a key that has gone must
      // not keep the weight of an earlier read.
      stat_weights[stat] = 0;
    }
  }
  stream.Close();
  LOG_INFO(logcat::kApp, "%s: %d score weights read, %d weigh 0", file_name, read, kFactionStatCount - read);
  return true;
}

// Fills the first free record and counts it. No search is made for an existing row, so two calls
// with the same faction take two records.
bool CScoreKeeper::AddFactionRow(uint32_t faction) {
  TraceCall("CScoreKeeper::AddFactionRow");
  if (faction_count >= kFactionRecords) {
    LOG_WARN(logcat::kApp, "faction 0x%08X gets no score record: all %d are taken", faction, kFactionRecords);
    return false;
  }
  CFactionScore& record = factions[faction_count];
  record.faction = faction;
  record.total = 0;
  CopyRowText(record.name, CFactionScore::kNameChars, GetLocalizedText(faction), CFactionScore::kNameChars - 1);
  // Each new faction reads the weights again.
  LoadScoreWeights();
  // The record is counted only once it is filled. The result of the weight load is ignored, so a
  // faction gets its row even without the file.
  ++faction_count;
  return true;
}

// Widens the built-in names into the table that also supplies the keys for LoadScoreWeights.
void CScoreKeeper::InitStatisticNames() {
  for (int id = 0; id < kStatisticCount; ++id) {
    char16_t* name = statistic_names[id];
    int i = 0;
    // Going through unsigned char keeps a byte of 0x80 or above from being sign-extended into a
    // different UTF-16 unit.
    for (; i < kNameChars - 1 && kStatisticNames[id][i] != '\0'; ++i)
      name[i] = static_cast<char16_t>(static_cast<unsigned char>(kStatisticNames[id][i]));
    // Clearing the whole tail terminates the name and removes what a longer earlier text left
    // behind.
    for (; i < kNameChars; ++i) name[i] = 0;
  }
}

// Takes a snapshot of one faction's statistics for a line. A negative count is shown as 0, so -3
// becomes 0, while the stored statistic keeps its value.
void CScoreKeeper::FillLineValues(uint32_t faction) {
  line_faction = faction;
  for (int k = 0; k < kFactionStatCount; ++k) {
    const int32_t value = GetStat(static_cast<ScoreStat>(k), faction);
    line_values[k] = value < 0 ? 0 : value;
  }
}

// Without a unit the amount goes to faction 0 and is not dropped.
void AddUnitStat(const CCore* unit, CScoreKeeper& keeper, ScoreStat statistic, int32_t amount) {
  CFactionManager::Get();
  keeper.AddStat(statistic, amount, unit != nullptr ? unit->GetFaction() : 0u);
}

void SetUnitStat(const CCore* unit, CScoreKeeper& keeper, ScoreStat statistic, int32_t value) {
  CFactionManager::Get();
  keeper.SetStat(statistic, value, unit != nullptr ? unit->GetFaction() : 0u);
}

// The default faction gets the unknown-faction text even when the manager has a record of it.
const char16_t* GetFactionDisplayName(uint32_t faction) {
  static const uint32_t kDefault = CrcString(0, "Default");
  const CFaction* found = CFactionManager::Get().FindFaction(faction);
  if (found != nullptr && faction != kDefault) return GetLocalizedText(found->display_key);
  return GetLocalizedTextByName("code.unknownFaction");
}

// Null means there is no unit, while a unit whose player has no record gets the unknown-player
// text. Callers must handle both.
const char16_t* GetScoreRecordPlayerName(const CCore* unit) {
  if (unit == nullptr) return nullptr;
  if (const CPlayerRecord* player = CPlayerManager::Get().FindPlayerById(unit->player_id)) return player->name;
  return GetLocalizedTextByName("code.unknownPlayer");
}
