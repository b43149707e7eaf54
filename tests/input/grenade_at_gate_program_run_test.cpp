// The game program on the sample level "outpost" with the first part of the
// winning pad script: Alpha is sent to the gate's approach, and once there the
// right trigger held and let go throws a grenade from the pad. The thrower
// kneels, takes the grenade into his hand and lobs it (the cursor opens at
// its range fraction between the thrower's limits), and it explodes far
// enough out that none of the squad is caught in the blast.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "shell/program_run_support.h"

namespace {

// The pad script "win.txt" up to the move to the gate's approach, then the
// grenade: the right trigger held, the stick pushed to throw farther, and
// the trigger let go.
constexpr const char* kGrenadeAtTheGate =
    "1 0 insert\n"
    "150 0 down RIGHT\n152 0 up RIGHT\n160 0 down UP\n162 0 up UP\n"
    "180 0 axis LSTICK_X -32767\n206 0 axis LSTICK_X 0\n230 0 down ACTION\n232 0 up ACTION\n"
    "600 0 down X\n603 0 down XTRA1\n605 0 up XTRA1\n607 0 up X\n"
    "900 0 axis LSTICK_X 32767\n910 0 axis LSTICK_X 0\n914 0 axis LSTICK_Y 32767\n935 0 axis LSTICK_Y 0\n"
    "938 0 axis LSTICK_X 32767\n940 0 axis LSTICK_X 0\n950 0 down ACTION\n952 0 up ACTION\n"
    "1200 0 down RTRIG\n1205 0 axis LSTICK_Y 32767\n1215 0 axis LSTICK_Y 0\n1230 0 up RTRIG\n";

TEST(GrenadeAtGateProgramRun, TheThrowerAtTheGateTakesThrowsAndTheGrenadeExplodesClearOfTheSquad) {
  ProgramRunSetup setup;
  setup.script = kGrenadeAtTheGate;
  setup.frames = 1560;
  setup.launch_command = "outpost";
  const ProgramRun run = RunGame("grenade_at_gate_run", setup);
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  const std::string& log = run.log;
  const size_t gate = log.find("level trigger gate_approach (Box, CBoxTrigger) turned true");
  ASSERT_NE(gate, std::string::npos) << "the squad never reached the gate's approach";
  const size_t order = log.find("grenade order: queued CAISoldierGrenadeAction", gate);
  ASSERT_NE(order, std::string::npos) << log.substr(gate, 20000);
  // The throw clip plays to its end: the grenade comes into the hand and
  // leaves it.
  ExpectStepsInOrder(log.substr(order), {"grenade: unit", "takes a grenade (kind 2)", "throws its grenade",
                                         "detonates at", "explosion of kind 0 at"});
  const size_t thrown = log.find("throws its grenade", order);
  ASSERT_NE(thrown, std::string::npos);
  float launch[3] = {0.0f, 0.0f, 0.0f};
  ASSERT_EQ(std::sscanf(log.c_str() + log.find('(', thrown), "(%f, %f, %f)", &launch[0], &launch[1], &launch[2]), 3);
  // A lob: the elevation lies between its limits (15 to 85 degrees), not flat.
  const float flat = launch[0] * launch[0] + launch[2] * launch[2];
  EXPECT_GT(launch[1], 0.0f);
  EXPECT_GT(launch[1] * launch[1], flat * 0.0717967f) << "below 15 degrees";  // tan(15 degrees) squared
  const size_t blast = log.find("explosion of kind 0 at", thrown);
  const size_t summary = log.find(": parts 1FF,", blast);
  ASSERT_NE(summary, std::string::npos);
  const std::string line = log.substr(summary, log.find('\n', summary) - summary);
  EXPECT_NE(line.find(" 0 hit"), std::string::npos) << line;
  EXPECT_EQ(log.find("explosion hits soldier", blast), std::string::npos) << line;
}

}  // namespace
