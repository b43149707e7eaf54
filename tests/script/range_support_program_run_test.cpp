// The game program on its own path through the range's support, upkeep and
// passage records: the support step gives the Allies two strikes, has
// Alpha's first soldier call one on the target post and changes Bravo's
// grenades; the upkeep step starts the wind west of the yard, fires the
// fog-of-war record, puts the casualty drop's crate away and knocks the hut;
// the passage step closes the east passage beside the yard's low wall to
// Alpha on both its sides: Alpha's way north, straight through the passage
// before, is then planned round it, while the enemy's way still goes
// straight through.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string HashOf(const char* name) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", CrcString(0, name));
  return text;
}

struct PathPoint {
  float x = 0.0f;
  float z = 0.0f;
};

// The points of each "Nav.Path" answer in the log, in the order asked.
std::vector<std::vector<PathPoint>> LoggedPaths(const std::string& log) {
  std::vector<std::vector<PathPoint>> paths;
  const std::regex line(R"(Nav\.Path: (result \d+|\d+ \((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\)))");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
    const std::smatch& match = *it;
    if (match[1].str().rfind("result", 0) == 0) {
      paths.emplace_back();
    } else if (!paths.empty()) {
      paths.back().push_back({std::strtof(match[2].str().c_str(), nullptr), std::strtof(match[4].str().c_str(), nullptr)});
    }
  }
  return paths;
}

// Where a path crosses the line of the yard's low wall (z = 0): the x of
// the first point on it or of the first step over it.
bool CrossingOfTheWall(const std::vector<PathPoint>& path, float* x) {
  for (size_t i = 0; i < path.size(); ++i) {
    if (std::fabs(path[i].z) < 0.5f) {
      *x = path[i].x;
      return true;
    }
    if (i > 0 && (path[i - 1].z < 0.0f) != (path[i].z < 0.0f)) {
      const float t = -path[i - 1].z / (path[i].z - path[i - 1].z);
      *x = path[i - 1].x + t * (path[i].x - path[i - 1].x);
      return true;
    }
  }
  return false;
}

ProgramRunSetup RangeRun(int frames, std::vector<std::string> consoles) {
  ProgramRunSetup setup;
  setup.script = "1 0 insert\n";
  setup.frames = frames;
  setup.launch_command = "range";
  setup.consoles = std::move(consoles);
  return setup;
}

TEST(RangeSupportProgramRun, AlphasWayNorthGoesRoundTheClosedEastPassage) {
  const char* const path = "Nav.Path -5 0 -10 16 0 6";
  const std::string for_alpha = std::string(path) + " for soldier_a";
  const std::string for_enemy = std::string(path) + " for enemy_yard";
  const ProgramRun run = RunGame("range_passage_run", RangeRun(100, {"40:" + for_alpha, "50:Trigger.Set range_passage_closed",
                                                                     "60:" + for_alpha, "61:" + for_enemy}));
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string closed = "cell edge behaviour " + HashOf("range_east_passage") + ": edge ";
  const std::string closed_north = "cell edge behaviour " + HashOf("range_east_passage_north") + ": edge ";
  ExpectStepsInOrder(run.log, {"Trigger.Set range_passage_closed", closed.c_str(), ") closed", closed_north.c_str(),
                               ") closed"});
  ExpectStepsInOrder(run.log, {for_alpha.c_str(), "Nav.Path: result 2 (straight)", for_alpha.c_str(),
                               "Nav.Path: result 1 (graph)", for_enemy.c_str(), "Nav.Path: result 2 (straight)"});
  const std::vector<std::vector<PathPoint>> paths = LoggedPaths(run.log);
  ASSERT_EQ(paths.size(), 3u) << run.log;
  // The east passage is the line z = 0 from x 4 to 20, east of the low
  // wall's end.
  struct Case {
    const char* who;
    size_t path;
    bool through_the_passage;
  };
  const Case cases[] = {
      {"Alpha before the closing", 0, true},
      {"Alpha after the closing", 1, false},
      {"the enemy after the closing", 2, true},
  };
  for (const Case& c : cases) {
    float x = 0.0f;
    ASSERT_TRUE(CrossingOfTheWall(paths[c.path], &x)) << c.who << "\n" << run.log;
    EXPECT_EQ(x > 4.0f && x <= 20.0f, c.through_the_passage) << c.who << ": crosses at x " << x;
  }
}

TEST(RangeSupportProgramRun, TheSupportAndUpkeepStepsActThroughTheAircraftSoldiersSoundAndProps) {
  const ProgramRun run =
      RunGame("range_support_run", RangeRun(120, {"40:Trigger.Set range_support", "50:Trigger.Set range_upkeep",
                                                  "80:Airstrike.Status"}));
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string grant = "airstrike grant " + HashOf("range_strikes") + ": faction " + HashOf("Allies") + " given 2";
  const std::string call = "airstrike call " + HashOf("range_strike_call") + ": unit ";
  const std::string frags = "ammunition behaviour " + HashOf("range_bravo_ammo") + ": 2 soldier(s) of group";
  const std::string smoke = "ammunition behaviour " + HashOf("range_bravo_smoke") + ": 2 soldier(s) of group";
  // The range has no aircraft: the call is made, and refused with the
  // player's message.
  ExpectStepsInOrder(run.log, {"Trigger.Set range_support", grant.c_str(), "airstrike request refused",
                               "AIRSTRIKE_Unavailable", call.c_str(), "unavailable"});
  EXPECT_NE(run.log.find(frags), std::string::npos) << run.log;
  EXPECT_NE(run.log.find(smoke), std::string::npos) << run.log;
  const std::string wind = "ambient sound behaviour " + HashOf("range_wind") + ": emitter " +
                           HashOf("ambient::wind_loop") + " sounds\n";
  const std::string fog = "fog-of-war behaviour " + HashOf("range_fog") + " fired: fog on";
  const std::string hidden = "hide behaviour " + HashOf("range_hide_crate") + ": object " +
                             HashOf("range_casevac_supply") + " hidden";
  const std::string knock = "damage behaviour " + HashOf("range_knock_hut") + ": 20 to object " + HashOf("Hut");
  ExpectStepsInOrder(run.log, {"Trigger.Set range_upkeep", wind.c_str()});
  EXPECT_NE(run.log.find(fog), std::string::npos) << run.log;
  EXPECT_NE(run.log.find(hidden), std::string::npos) << run.log;
  EXPECT_NE(run.log.find(knock), std::string::npos) << run.log;
  for (const char* kind : {"stand-in: CAddAirstrikes", "stand-in: CSetAmmoLevel", "stand-in: CAmbientSound",
                           "stand-in: CToggleFOW", "stand-in: CHideProp", "stand-in: CDamageProp",
                           "stand-in: CActivateCellEdge"})
    EXPECT_EQ(run.log.find(kind), std::string::npos) << kind;
}

}  // namespace
