// The game program on the sample "outpost" won by the pad alone
// ("win.txt"): the squad's three kills and the soldier it lost to the
// garrison's fire reach the score-action log with their weapon and time, the bullets, the kills and the move orders reach the
// Allies' statistics, and the two objectives' points and the weighted kills
// make the total; the feats are awarded from the log at the mission's end
// and the three score pages show the statistics, the ratings and the feat
// awarded; the console lists the statistics, the log, the feats and the
// score times behind the command, cover and ammo ratings.
#include <string>
#include <vector>

#include "game_test_paths.h"
#include "shell/program_run_support.h"

namespace {

// The number after `key` on the line, or `fallback` when the key is not
// there.
int NumberAfter(const std::string& line, const std::string& key, int fallback = -1) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return fallback;
  return std::stoi(line.substr(at + key.size()));
}

// The decimal number after `key` on the line, or -1 when the key is not
// there.
float FloatAfter(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return -1.0f;
  return std::stof(line.substr(at + key.size()));
}

std::string LineHolding(const std::string& log, const std::string& text) {
  const size_t at = log.find(text);
  if (at == std::string::npos) return {};
  const size_t start = log.rfind('\n', at);
  const size_t begin = start == std::string::npos ? 0 : start + 1;
  return log.substr(begin, log.find('\n', at) - begin);
}

// The times of the logged kills, in log order.
std::vector<float> KillTimes(const std::string& log) {
  std::vector<float> times;
  const std::string kill = "score: action 1: Soldier killed Soldier by ";
  for (size_t at = log.find(kill); at != std::string::npos; at = log.find(kill, at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    const size_t time = line.find(" at time ");
    if (time != std::string::npos) times.push_back(std::stof(line.substr(time + 9)));
  }
  return times;
}

TEST(ScoreVictoryProgramRun, ThePadsWinReachesTheLogStatisticsFeatsAndRatings) {
  ProgramRunSetup setup;
  setup.script_path = GAME_TEST_BINARY_DIR "/data/win.txt";
  setup.frames = 2400;
  setup.launch_command = "outpost";
  // After the mission's end, while the overview is shown.
  setup.consoles = {"2150:Score.Stats", "2160:Score.Log", "2170:Score.Feats", "2180:Score.Ratings"};
  const ProgramRun run = RunGame("score_victory", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  // The first fire team's leader firing is written to the mission's trigger.
  EXPECT_NE(run.log.find("writes true to tTeamFiring"), std::string::npos);
  ExpectStepsInOrder(log, {
                              "score.ini: 16 score weights read, 10 weigh 0",
                              "feats.csv: 32 feat line(s)",
                              // one of the squad downed by the garrison's fire from the
                              // farmhouse (the log's second kind of action)
                              "score: action 2: Soldier killed Soldier by bullet at (-12.6, -4.0) at time ",
                              // the guard at the farmhouse, then the two gunners at the gate:
                              // the first by the squad's fire, the second by its grenade
                              "score: action 1: Soldier killed Soldier by bullet at (10.0, 8.0) at time ",
                              "score: action 1: Soldier killed Soldier by bullet at (10.0, 14.0) at time ",
                              "score: action 1: Soldier killed Soldier by grenade at (10.0, 14.0) at time ",
                              "mission over: won at ",
                              "screen 80 ScoreOverviewUI",
                              // no civilian was hit among the level's civilians
                              "score: feat 19 no_civ_deaths awarded 1 time(s) to target 0",
                              "score statistics: KILLED_ENEMY 3, INJURED_ENEMY 0, BULLETS_USED ",
                              "Score.Stats: faction 0xE531A8FF total ",
                              "Score.Stats:   KILLED_ENEMY 3",
                              "Score.Stats:   MOST_KILLS_SINGLE_GRENADE 1",
                              "Score.Stats:   FRAG_GRENADES_USED 1",
                              "Score.Stats: PLAYER_NUMBER_OF_MOVES 4, PLAYER_MISSION_TIME ",
                              "Score.Log: 4 action(s)",
                              "Score.Feats:   feat 19 no_civ_deaths x1",
                              "screen 81 ScorePerformanceUI",
                              "score performance: player 0 rating ",
                              "screen 82 ScoreMedalsUI",
                              "score medals: no_civ_deaths x1",
                              // the medal's icon and the feat's picture from the sample data
                              "score medals: 1 row(s), 2 picture(s) shown",
                              // the profile's record of the level takes the mission in
                              "profile level score: 1 finish(es), average rating ",
                              "scores left: mission won",
                              "state Shell entered",
                          });
  // The kills come in the order they were made, each before the end.
  const std::vector<float> times = KillTimes(log);
  ASSERT_EQ(times.size(), 3u) << log;
  EXPECT_GT(times[0], 0.0f);
  EXPECT_LT(times[0], times[1]);
  EXPECT_LT(times[1], times[2]);
  const std::string over = LineHolding(log, "mission over: won at ");
  EXPECT_LT(times[2], std::stof(over.substr(over.find(" at ") + 4))) << over;

  // The overview's figures: bullets fired, the whole seconds played, both
  // objectives achieved, and the total of the sample weights (15 a killed
  // enemy, 10 the most kills of one grenade, -10 the squad's soldier the
  // garrison's fire downed; bullets and moves weigh nothing) and the
  // objectives' points.
  const std::string stats = LineHolding(log, "score statistics: ");
  EXPECT_GT(NumberAfter(stats, "BULLETS_USED "), 0) << stats;
  EXPECT_GT(NumberAfter(stats, "PLAYER_MISSION_TIME "), 0) << stats;
  EXPECT_NE(stats.find("objective 1 100 point(s) achieved, objective 2 200 point(s) achieved"), std::string::npos)
      << stats;
  EXPECT_EQ(NumberAfter(stats, "RECEIVED_INCAPACITATION "), 1) << stats;
  EXPECT_EQ(NumberAfter(stats, "total "), 3 * 15 + 1 * 10 - 1 * 10 + 100 + 200) << stats;
  EXPECT_EQ(NumberAfter(LineHolding(log, "Score.Stats: faction 0xE531A8FF total "), "total "),
            NumberAfter(stats, "total "));
  // The player's target holds the bullets its soldiers fired and its kills.
  const std::string target = LineHolding(log, "Score.Feats: target 0 (");
  EXPECT_EQ(NumberAfter(target, "Kills: "), 3) << target;
  EXPECT_EQ(NumberAfter(target, "BulletsUsed: "), NumberAfter(stats, "BULLETS_USED ")) << target;

  // The performance page: a won mission's kill rate gives a Kill
  // percentage; the rating is the mean of the five categories, and the
  // Geneva penalty is 0 without civilian casualties.
  const std::string shown = LineHolding(log, "score performance: player 0 rating ");
  const int kill = NumberAfter(shown, "kill ");
  EXPECT_GT(kill, 0) << shown;
  const int sum = kill + NumberAfter(shown, "command ") + NumberAfter(shown, "cover ") +
                  NumberAfter(shown, "precision ") + NumberAfter(shown, "ammo ");
  EXPECT_EQ(NumberAfter(shown, "rating "), sum / 5) << shown;
  EXPECT_EQ(NumberAfter(shown, "geneva "), 0) << shown;
  // The command, cover and ammo ratings come from the seconds the AI
  // counted on the squad's units: time with an order running, in contact
  // (and the part of it in the open), firing (and the part of it into a
  // target's full cover). Each is above 0 in this fight, the lost parts
  // below their bases, and the page shows what they give at the mission's
  // length factor.
  const std::string counted = LineHolding(log, "Score.Ratings: target 0 unit ");
  ASSERT_FALSE(counted.empty()) << log;
  const float unit = FloatAfter(counted, "unit ");
  const float action = FloatAfter(counted, "action ");
  const float cover = FloatAfter(counted, "cover ");
  const float lost_cover = FloatAfter(counted.substr(counted.find("cover ")), "lost ");
  const float ammo = FloatAfter(counted, "ammo ");
  const float lost_ammo = FloatAfter(counted.substr(counted.find("ammo ")), "lost ");
  const float factor = FloatAfter(counted, "length factor ");
  EXPECT_GT(unit, 0.0f) << counted;
  EXPECT_GT(action, 0.0f) << counted;
  EXPECT_LT(action, unit) << counted;
  EXPECT_GT(cover, lost_cover) << counted;
  EXPECT_GT(ammo, lost_ammo) << counted;
  EXPECT_GT(factor, 0.1f) << counted;
  EXPECT_LT(factor, 1.0f) << counted;
  const int command = NumberAfter(shown, "command ");
  const int cover_rating = NumberAfter(shown, "cover ");
  const int ammo_rating = NumberAfter(shown, "ammo ");
  EXPECT_GT(command, 0) << shown;
  EXPECT_GT(cover_rating, 0) << shown;
  EXPECT_GT(ammo_rating, 0) << shown;
  // Against the pars 0.65, 0.95 and 0.95 of a won mission (the times are
  // printed to two places, so a percentage may differ by one).
  EXPECT_NEAR(command, 100.0f * (action / unit * factor) / 0.65f, 1.0f) << counted << "\n" << shown;
  EXPECT_NEAR(cover_rating, 100.0f * ((cover - lost_cover) / cover * factor) / 0.95f, 1.0f) << counted << "\n"
                                                                                            << shown;
  EXPECT_NEAR(ammo_rating, 100.0f * ((ammo - lost_ammo) / ammo * factor) / 0.95f, 1.0f) << counted << "\n"
                                                                                        << shown;
  // The console's ratings are the page's.
  const std::string listed = LineHolding(log, "Score.Ratings: target 0 rating ");
  EXPECT_EQ(listed.substr(listed.find("rating ")), shown.substr(shown.find("rating "))) << listed << "\n"
                                                                                        << shown;
  // The profile's level record holds the page's rating and the feat.
  const std::string profile = LineHolding(log, "profile level score: ");
  EXPECT_EQ(FloatAfter(profile, "average rating "), static_cast<float>(NumberAfter(shown, "rating ")))
      << profile;
  EXPECT_NE(profile.find(", 1 feat(s)"), std::string::npos) << profile;
  EXPECT_EQ(CountInLog(log, "stand-in: CScoreKeeper"), 0u);
}

}  // namespace
