/*
 * Turns two constant tables into text files and stores them in a package as resident files. The
 * weight table becomes "KEY = N" lines under one section heading, and the feat table becomes
 * comma-separated rows under a comment line. The text is made first as a string, then copied to
 * bytes for the writer. Nothing is kept between calls, so the same tables give the same files each
 * time.
 */
#include "content/sample_score_files.h"

#include <cstdio>
#include <vector>

#include "content/package_writer.h"

namespace {

// One row of kFeats. The table fills the fields by position, so reordering them here means
// reordering each row too.
struct SampleFeat {
  const char* name;
  const char* kind;
  int red, green, blue;
};

// Every feat in index order, with its kind keyword and colour.
constexpr SampleFeat kFeats[] = {
    {"finish_authentic", "MEDAL_A", 255, 215, 0},
    {"half_kills_with_precision", "MEDAL_B", 192, 192, 192},
    {"level_won_authentic_no_losses", "MEDAL_A", 255, 215, 0},
    {"tank_kill_grenades", "MEDAL_C", 205, 127, 50},
    {"multikill_8", "MEDAL_A", 255, 215, 0},
    {"killstreak_10", "MEDAL_A", 255, 215, 0},
    {"half_characters_never_fire", "REPRIMAND", 200, 40, 40},
    {"level_won_no_loads", "MEDAL_B", 192, 192, 192},
    {"kill_tank_solo", "MEDAL_B", 192, 192, 192},
    {"multiplayer_ownage", "MEDAL_D", 80, 160, 255},
    {"finish_sgtmajor", "MEDAL_B", 192, 192, 192},
    {"multikill_4", "MEDAL_B", 192, 192, 192},
    {"killstreak_6", "MEDAL_B", 192, 192, 192},
    {"casevac_all_wounded", "MEDAL_C", 205, 127, 50},
    {"tank_kill_rpg", "MEDAL_C", 205, 127, 50},
    {"finish_sgt", "MEDAL_C", 205, 127, 50},
    {"level_won_single_survivor", "MEDAL_C", 205, 127, 50},
    {"multikill_3", "MEDAL_C", 205, 127, 50},
    {"killstreak_4", "MEDAL_C", 205, 127, 50},
    {"no_civ_deaths", "MEDAL_D", 80, 160, 255},
    {"level_won_no_special", "MEDAL_D", 80, 160, 255},
    {"tank_kill_airstrike", "MEDAL_D", 80, 160, 255},
    {"enemy_kill_crush", "MEDAL_D", 80, 160, 255},
    {"level_won", "MEDAL_D", 80, 160, 255},
    {"own_kvl1", "MEDAL_D", 80, 160, 255},
    {"win_ldr", "MEDAL_D", 80, 160, 255},
    {"multikill_2", "MEDAL_D", 80, 160, 255},
    {"killstreak_2", "MEDAL_D", 80, 160, 255},
    {"civ_overkill", "REPRIMAND", 200, 40, 40},
    {"teamkill", "REPRIMAND", 200, 40, 40},
    {"level_lost_no_kills", "REPRIMAND", 200, 40, 40},
};

// The statistics the sample file weighs; the others are left out.
constexpr struct {
  const char* key;
  // Signed: a negative weight is written with its minus sign, as in "KILLED_FRIENDLY = -25".
  int weight;
} kWeights[] = {
    {"INJURED_ENEMY", 2},          {"INCAPACITATED_ENEMY", 5},   {"KILLED_ENEMY", 10},
    {"INCAPACITATED_FRIENDLY", -10}, {"KILLED_FRIENDLY", -25},   {"INJURED_CIVILIAN", -5},
    {"INCAPACITATED_CIVILIAN", -20}, {"KILLED_CIVILIAN", -50},   {"PRECISION_SHOTS", 1},
    {"PRECISION_KILLS", 5},        {"MOST_KILLS_SINGLE_GRENADE", 5}, {"FRAG_GRENADES_USED", 0},
    {"SMOKE_GRENADES_USED", 0},    {"BULLETS_USED", 0},          {"SOLDIERS_AIDED", 5},
    {"CASEVAC_AMMO_USED", -1},     {"REINFORCEMENTS_USED", -5},  {"UNITS_SPAWNED", 0},
    {"RECEIVED_INCAPACITATION", -5}, {"RECEIVED_CASUALTY", -10},
};

// Copies the characters alone; no terminating zero is added to the file.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

std::string SampleFeatTextKey(const char* feat) { return std::string("feat.") + feat; }

std::string SampleScoreIni() {
  std::string text = "[SCORE]\n";
  // Table order becomes line order. A weight of 0 still gets its own line, such as "BULLETS_USED =
  // 0".
  for (const auto& weight : kWeights) text += std::string(weight.key) + " = " + std::to_string(weight.weight) + "\n";
  return text;
}

// Writes the feats in table order and then a second "teamkill" row, whose 255,0,0 differs from the
// table's 200,40,40, so a reader that keeps the first copy shows the wrong colour.
std::string SampleFeatsCsv() {
  std::string text = "# feat,name text key,image key,kind,red,green,blue\n";
  for (const SampleFeat& feat : kFeats) {
    char line[256];
    // snprintf would cut a row that outgrows the buffer and lose its newline; the longest row now
    // is under 100 characters.
    std::snprintf(line, sizeof line, "%s,%s,<NONE>,%s,%d,%d,%d\n", feat.name, SampleFeatTextKey(feat.name).c_str(),
                  feat.kind, feat.red, feat.green, feat.blue);
    text += line;
  }
  // A repeated line: the later one holds.
  text += "teamkill,feat.teamkill,<NONE>,REPRIMAND,255,0,0\n";
  return text;
}

void AddSampleScoreFiles(LevelPackageWriter& writer) {
  writer.AddResidentFile("score.ini", Bytes(SampleScoreIni()));
  writer.AddResidentFile("feats.csv", Bytes(SampleFeatsCsv()));
}
