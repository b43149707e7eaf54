// The program's own run of "outpost" with its spawn and group-order
// records: the encounter is defined from its record and waits on the gate's
// trigger, the limit is decoded, the gate's alarm is raised from the
// console, the group's order (hold the guard area, advance at random)
// reaches the group manager, the encounter switches on and its two Axis
// soldiers come in at the gate node, where the second mans its post on the
// line (its group's AI record waits for the gate post to go down before it
// takes the unit from the post).
#include "shell/program_run_support.h"

namespace {

TEST(SpawnProgramRunTest, TheGateAlarmBringsTheAxisInAndTheirGroupHolds) {
  const ProgramRun run = RunOutpost("spawn_gate", "1 0 insert\n", 900,
                                    {"300:Trigger.Set gate_alarm", "850:Script.BehaviourKinds CCreateSpawnEncounter"});
  ASSERT_TRUE(run.exited_cleanly) << run.log;
  ExpectStepsInOrder(run.log, {
                                  "state Game entered",
                                  "encounter D632E8B8: group C33BE5E1, priority 0, weight 1 to 5, pool 2",
                                  "[CCreateSpawnEncounterDescriptor] name 0xD632E8B8 enabled: created",
                                  "[CSetSpawnCountLimitDescriptor] name 0xC55DC084 enabled: created",
                                  "[CCustomOrderDescriptor] name 0xA794C405 enabled: created",
                                  "[CActivateGroupAIDescriptor] name 0xC8FD0DF3 enabled: created",
                                  "encounter D632E8B8 activated (by its area trigger)",
                                  // Twelve placed scripted units and room for the encounter.
                                  "spawn count limit 15",
                                  "Trigger.Set gate_alarm",
                                  "group 0xC33BE5E1 takes order 0xA794C405: kind 0, move 2, flee 0x00000000",
                                  "area 1 (4.0, 3.0, 3.0)",
                                  "encounter D632E8B8 switched on",
                                  "spawned: core 0FBC65A3 at node 5F568DD5",
                                  "spawned: core 0B7D7814 at node 5F568DD5",
                                  "post 0xF085837B manned by 0x0B7D7814",
                                  // The gate's encounter and the Allies' reserves.
                                  "2 behaviours",
                                  "encounter 0xD632E8B8 pool 0 weight 1-5 activated, on, 2 alive",
                                  "state Shell entered",
                              });
  EXPECT_EQ(run.log.find("names no "), std::string::npos) << run.log;
}

}  // namespace
