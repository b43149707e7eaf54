// The score keeper's statistic weights and their file "score.ini" (section
// "[SCORE]", one signed integer a statistic, keyed by the statistic's name).
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/file_stream.h"
#include "core/files/ini_reader.h"
#include "rules/rules_services.h"

namespace {

// The statistics by id: 0 to 25 each faction's, 26 and 27 the player's.
constexpr const char* kStatisticNames[CScoreKeeper::kStatisticNameCount] = {
    "INJURED_ENEMY",           "INCAPACITATED_ENEMY", "KILLED_ENEMY",           "INJURED_FRIENDLY",
    "INCAPACITATED_FRIENDLY",  "KILLED_FRIENDLY",     "INJURED_CIVILIAN",       "INCAPACITATED_CIVILIAN",
    "KILLED_CIVILIAN",         "PRECISION_SHOTS",     "PRECISION_KILLS",        "MOST_KILLS_SINGLE_GRENADE",
    "FRAG_GRENADES_USED",      "M203_GRENADES_USED",  "SMOKE_GRENADES_USED",    "RPGS_USED",
    "TANK_SHELLS_USED",        "BULLETS_USED",        "SOLDIERS_AIDED",         "CASEVAC_AMMO_USED",
    "CASEVAC_MEDIC_USED",      "REINFORCEMENTS_USED", "UNITS_SPAWNED",          "RECEIVED_INJURY",
    "RECEIVED_INCAPACITATION", "RECEIVED_CASUALTY",   "PLAYER_NUMBER_OF_MOVES", "PLAYER_MISSION_TIME",
};

}  // namespace

const char* CScoreKeeper::StatisticName(int id) {
  return id >= 0 && id < kStatisticNameCount ? kStatisticNames[id] : nullptr;
}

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
  for (int stat = 0; stat < kWeightedStatCount; ++stat) {
    int value = 0;
    // A key that is missing, or whose value is not a number, weighs 0.
    if (IniReadValue(stream, "[SCORE]", kStatisticNames[stat], " = %d", &value) > 0) {
      stat_weights[stat] = value;
      ++read;
    } else {
      stat_weights[stat] = 0;
    }
  }
  stream.Close();
  LOG_INFO(logcat::kApp, "%s: %d score weights read, %d weigh 0", file_name, read, kWeightedStatCount - read);
  return true;
}
