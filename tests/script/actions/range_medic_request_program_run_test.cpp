// The program's own run of "range" with no pad script: Alpha's second
// soldier goes down and the player's pick-up order for him (from the
// console, as the move order aimed at a wounded soldier travels) reaches the
// level's medic-request point, which spawns the medic at the nearest free
// spawn node; the medic walks over, treats the casualty and carries him to
// the node's next point, while the casualty's carrying is mirrored in its
// trigger.
#include <cstdio>
#include <string>

#include "core/text/crc_string.h"
#include "shell/program_run_support.h"

namespace {

std::string MedicHex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

TEST(RangeMedicRequestProgramRunTest, APickUpOrderForADownedSoldierSpawnsTheMedicWhoTreatsHim) {
  ProgramRunSetup setup;
  setup.frames = 900;
  setup.launch_command = "range";
  setup.consoles = {"20:Casevac.Drops", "30:Char.Wound 2 soldier_b", "240:AI.Recover Alpha soldier_b",
                    "880:Script.BehaviourKinds", "885:Casevac.Drops"};
  const ProgramRun run = RunGame("range_medic_request", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string point = "casevac here 0x" + MedicHex(CrcString(0, "range_casevac_here"));
  const std::string medic = "medic 0x" + MedicHex(CrcString(0, "range_medic"));
  const std::string sent = point + ": " + medic + " sent for 0x" + MedicHex(CrcString(0, "soldier_b"));
  const std::string treats = point + ": " + medic + " treats 0x" + MedicHex(CrcString(0, "soldier_b"));
  const std::string done = point + ": " + medic + " done, taken out";
  const std::string gone = "despawned: core " + MedicHex(CrcString(0, "range_medic"));
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "1 medic request point(s)",
                                  "Char.Wound: 1 soldiers to health state 2",
                                  "AI.Recover: order for team",
                                  sent.c_str(),
                                  "a medic comes for him",
                                  treats.c_str(),
                                  "walks to casualty",
                                  "lifts casualty",
                                  "has carried casualty",
                                  done.c_str(),
                                  gone.c_str(),
                                  "CCASEVACHere",
                                  "1 medic request point(s)",
                              });
  EXPECT_EQ(run.log.find("queued CAITeamPickupAction"), std::string::npos)
      << "the medic comes instead of the team: " << run.log;
}

}  // namespace
