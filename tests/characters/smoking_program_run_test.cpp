// The real program on the sample level "outpost": the bystander, a
// civilian, goes through a smoke by the clip events a smoking clip marks
// (given here from the debug console): cigarette in hand, the lighter lit
// in the left hand (its light listed by the level render, held by the
// civilian), put out (the light leaves the list), the cigarette to the
// mouth, smoke and a breath of it; then the lighter is lit again and left
// burning when the program ends: the light is given back with the
// character, and the run ends cleanly (the address sanitizer sees the
// light freed before the level's memory).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

TEST(SmokingProgramRun, TheBystanderLightsSmokesAndGivesTheLighterBack) {
  const ProgramRun run = RunOutpost("smoking_run", "1 0 insert\n", 140,
                                    {"60:Char.Event bystander 0xD2386E48", "61:Char.Event bystander 0x4221774B left",
                                     "62:Render.Lights", "70:Char.Event bystander 0xD18044D7", "72:Render.Lights",
                                     "73:Char.Event bystander 0xBF41E968", "74:Char.Event bystander 0x5B78AF22",
                                     "76:Char.Event bystander 0x4FB2C534", "100:Char.Event bystander 0x4221774B"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  char who[32];
  std::snprintf(who, sizeof who, "character 0x%08X: ", CrcString(0, "bystander"));
  const std::string me(who);
  const std::string in_hand = me + "cigarette in the right hand";
  const std::string lit_left = me + "lighter lit in the left hand (light added, radius 0.30)";
  const std::string put_out = me + "lighter put out (light released)";
  const std::string mouth = me + "cigarette in the mouth";
  const std::string smoke = me + "smoke from the cigarette";
  const std::string breath = me + "exhales";
  const std::string lit_right = me + "lighter lit in the right hand (light added, radius 0.30)";
  const std::string given_back = me + "lighter put out (light released";
  ExpectStepsInOrder(run.log, {in_hand.c_str(), lit_left.c_str(), "console: Render.Lights: ",
                               // the lighter's light: held by the list and the
                               // civilian, radius 0.3, in the hand
                               "      2     0     0.300", "(0.59 0.43 0.04 1.00) owned", put_out.c_str(),
                               "console: Render.Lights: ", mouth.c_str(), smoke.c_str(), breath.c_str(),
                               lit_right.c_str(), given_back.c_str()});
  // After it was put out the light is not listed any more.
  const size_t first = run.log.find("console: Render.Lights: ");
  const size_t second = run.log.find("console: Render.Lights: ", first + 1);
  ASSERT_NE(second, std::string::npos);
  const std::string after = run.log.substr(second, run.log.find(mouth, second) - second);
  EXPECT_EQ(after.find("(0.59 0.43 0.04 1.00)"), std::string::npos) << after;
  EXPECT_EQ(run.log.find("no smoking prop template"), std::string::npos) << run.log;
}

}  // namespace
