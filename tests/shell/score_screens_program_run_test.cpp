// The program's own run of the score screens on the sample "outpost": a won
// mission plays its ending movie and rebuilds the score summary, the overview shows the local faction
// and player with the victory heading, the triggers turn to the performance
// and medal pages, whose medal list holds the feat of the won level and the
// reprimand of a squad that never fired, from the level's "feats.csv".
#include "program_run_support.h"

namespace {

TEST(ScoreScreensProgramRun, AWonMissionShowsItsSummaryPerformanceAndMedals) {
  const ProgramRun run = RunOutpost("score_run",
                                    "1 0 insert\n"
                                    "140 0 down RTRIG\n142 0 up RTRIG\n"
                                    "170 0 down RTRIG\n172 0 up RTRIG\n"
                                    "200 0 down START\n202 0 up START\n",
                                    300, {"60:Mission.End victory"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "lobby: one row for level",
                                  "feats.csv: 32 feat line(s)",
                                  "roster units: ",
                                  "roster: 1 player(s)",
                                  "screen 80 ScoreOverviewUI",
                                  // no soldier fired in the second the mission lasted: the
                                  // reprimand for half the characters never firing
                                  "score summary: 1 faction(s), local medals 0 1 0 0, reprimands 1, ribbons 0",
                                  "score overview: 1 faction row(s), 1 player row(s), heading \"set\"",
                                  "screen 81 ScorePerformanceUI",
                                  "screen 82 ScoreMedalsUI",
                                  "score medals: half_characters_never_fire x1",
                                  "score medals: 2 row(s)",
                                  "scores left: mission won",
                                  // the main campaign's next level waits on the play menu
                                  "screen 42 PlayMenuUI",
                              });
}

}  // namespace
