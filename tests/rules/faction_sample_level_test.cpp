// The faction manager in the program's own path: the sample level "outpost"
// builds its factions and slots from its records through the real level
// start, completes them with the defaults, starts their tickets, sets its
// status triggers from the game frame, keeps tickets and reserves through a
// saved snapshot, and leaves nothing to the next level; the console lists
// them, and the input tables answer through it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_actor.h"
#include "app/game_setup.h"
#include "app/level/level_start.h"
#include "app/level/sample_level_log_test.h"
#include "app/world_snapshot.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"
#include "input/input_console.h"
#include "rules/faction_manager.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kFactionSampleLevelAllies = CrcStringConst("Allies");
constexpr uint32_t kAxis = CrcStringConst("Axis");
constexpr uint32_t kAlliesSlot = CrcStringConst("AlliesSlot");

class FactionSampleLevelTest : public SampleLevelLogTest {
 protected:
  FactionSampleLevelTest() : SampleLevelLogTest(LogLevel::Info) {}
  static bool Trigger(const char* name) {
    bool value = false;
    EXPECT_TRUE(CManualTrigger::GetValueByName(CrcString(0, name), value)) << name;
    return value;
  }
};

TEST_F(FactionSampleLevelTest, TheLevelBuildsItsFactionsFromItsRecordsAndThePassSetsTheirTriggers) {
  StartUp();
  EnterGame("outpost");
  const CFactionManager& factions = CFactionManager::Get();
  // The records' two factions and two slots, then "Default" and
  // "SpectatorFaction"; the local player plays the level's own faction, so
  // no "FirstFaction" is made.
  ASSERT_EQ(factions.FactionCount(), 4);
  ASSERT_EQ(factions.SlotCount(), 2);
  EXPECT_EQ(factions.Factions().Head()->value->name, kFactionSampleLevelAllies);
  EXPECT_EQ(factions.FindFaction(CrcStringConst("FirstFaction")), nullptr);
  EXPECT_EQ(factions.default_name, kFactionSampleLevelAllies);
  EXPECT_EQ(GetLocalPlayerFactionHash(), kFactionSampleLevelAllies);
  const CFaction* allies = factions.FindFaction(kFactionSampleLevelAllies);
  ASSERT_NE(allies, nullptr);
  EXPECT_EQ(allies->squad_interface, 1);
  EXPECT_EQ(allies->Alpha(), CrcStringConst("Alpha"));
  EXPECT_EQ(allies->Bravo(), CrcStringConst("Bravo"));
  EXPECT_EQ(allies->colour, 0x00FF8040u);
  EXPECT_EQ(factions.FindFaction(kAxis)->squad_interface, 0);
  const CFactionSlot* slot = factions.FindSlot(kAlliesSlot);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->GetTickets(), 10);
  EXPECT_EQ(factions.FindFactionOfSlot(slot), allies);
  // The tickets started: the group commands went to the Allies' fire teams
  // and to the Axis' slot groups (the gate's group and the garrison).
  EXPECT_EQ(CGroupManager::Get().commanded_groups,
            (std::vector<uint32_t>{CrcStringConst("Alpha"), CrcStringConst("Bravo"), CrcStringConst("AxisGroup"),
                                   CrcStringConst("Garrison")}));
  EXPECT_TRUE(Logged("app: 4 factions, 2 slots; default"));
  EXPECT_TRUE(Logged("squad interface on, fire teams"));
  EXPECT_TRUE(Logged("tickets 10, groups"));

  // The level's group records list the units: their cores are the groups'
  // members from the level start, and carry their slot's faction.
  const CSpawnManager& spawns = CSpawnManager::Get();
  const CCore* guard = spawns.FindCore(CrcStringConst("enemy_1"));
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->GetFaction(), kAxis);
  EXPECT_EQ(factions.FindSlotOfUnit(guard), factions.FindSlot(CrcStringConst("AxisSlot")));
  EXPECT_EQ(spawns.FindCore(CrcStringConst("bravo_2"))->GetFaction(), kFactionSampleLevelAllies);
  EXPECT_EQ(spawns.FindCore(CrcStringConst("bravo_2"))->fire_team_index, 1);
  EXPECT_EQ(spawns.FindCore(CrcStringConst("soldier_d"))->fire_team_index, 0);

  // About a second of frames: one status pass. The Allies' reserves are
  // ready to be brought in on request; no ready spawn group serves the Axis
  // (the gate's encounter waits for the squad), but the squad and the Axis
  // guard placed at the start live, so neither faction is eliminated; the
  // slots still have tickets.
  EXPECT_EQ(factions.StatusPasses(), 0u);
  for (int frame = 0; frame < 40; ++frame) Frame(33);
  EXPECT_GE(factions.StatusPasses(), 1u);
  EXPECT_FALSE(Trigger("allies_cannot_spawn"));
  EXPECT_FALSE(Trigger("allies_out_of_tickets"));
  EXPECT_FALSE(Trigger("allies_eliminated"));
  EXPECT_FALSE(Trigger("axis_eliminated"));
  EXPECT_TRUE(Trigger("axis_cannot_spawn"));
  // The guard down, the garrison still holds the building: the Axis is
  // not eliminated.
  Console("AI.Health enemy_1 2");
  for (int frame = 0; frame < 40; ++frame) Frame(33);
  ASSERT_NE(guard->GetAIActor(), nullptr);
  EXPECT_TRUE(guard->GetAIActor()->IsDown());
  EXPECT_FALSE(Trigger("axis_eliminated"));
  // The garrison down too, the Axis has no unit up and no spawn group to
  // bring one.
  Console("AI.Health garrison_1 2");
  Console("AI.Health garrison_2 2");
  for (int frame = 0; frame < 40; ++frame) Frame(33);
  EXPECT_TRUE(Trigger("axis_eliminated"));
  EXPECT_FALSE(Trigger("allies_eliminated"));
  // The Axis slot's spawn groups are the encounters of its script group: one
  // switched on (that spawns only when asked) with members to bring in at a
  // node lets the slot spawn; once both are in, it cannot spawn again.
  Console("Spawn.Encounter axis_reserve Group=AxisGroup MaxValue=5 AutoSpawnOff=1 GenericString=north_gate");
  for (int frame = 0; frame < 40; ++frame) Frame(33);
  EXPECT_FALSE(Trigger("axis_cannot_spawn"));
  Console("Spawn.Request axis_reserve");
  Console("Spawn.Request axis_reserve");
  EXPECT_EQ(CSpawnManager::Get().FindCore(CrcStringConst("enemy_2"))->spawn_state, kCoreInWorld);
  EXPECT_EQ(CSpawnManager::Get().FindCore(CrcStringConst("enemy_3"))->spawn_state, kCoreInWorld);
  for (int frame = 0; frame < 40; ++frame) Frame(33);
  EXPECT_TRUE(Trigger("axis_cannot_spawn"));

  const std::string listed = Console("Factions.List");
  EXPECT_NE(listed.find("4 factions, 2 slots"), std::string::npos) << listed;
  const std::string gates = Console("Input.Gates");
  EXPECT_NE(gates.find("CineractiveAction: open"), std::string::npos) << gates;
  EXPECT_NE(gates.find("SquadAction: open"), std::string::npos) << gates;
  EXPECT_NE(gates.find("MultiplayerAction: closed"), std::string::npos) << gates;
  const std::string start = Console("Input.Name START_00");
  EXPECT_NE(start.find("control START_00: row 24, button 4, port 0"), std::string::npos) << start;
  EXPECT_NE(start.find("tag START_00: 22 in the digital table"), std::string::npos) << start;
  EXPECT_NE(Console("Input.Name DEBUG_A").find("8 in the debug digital table"), std::string::npos);
  // What the program's first start-up logs of the input registries.
  LogInputRegistries();
  EXPECT_TRUE(Logged("input: 83 input actions (14 gates), 72 radial callbacks, tags 87/18/24/9, 38 controls"));
  Quit();
}

TEST_F(FactionSampleLevelTest, ASavedSnapshotKeepsTicketsAndReservesAndTheNextLevelInheritsNothing) {
  StartUp();
  EnterGame("outpost");
  CFactionManager& factions = CFactionManager::Get();
  factions.FindSlot(kAlliesSlot)->SetTickets(4);
  factions.FindFaction(kFactionSampleLevelAllies)->SetReserves(3);
  factions.FindFaction(kFactionSampleLevelAllies)->reserves_mode = kReservesFirst;
  Frame(33);
  std::vector<uint8_t> bytes(CGameSetup::kSnapshotBytes);
  CBitBuffer snapshot(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  ReturnToShell();
  // The teardown empties the manager and its default name.
  EXPECT_EQ(factions.FactionCount(), 0);
  EXPECT_EQ(factions.default_name, 0u);

  EnterGame("outpost");
  EXPECT_EQ(factions.FindSlot(kAlliesSlot)->GetTickets(), 10);
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get()));
  EXPECT_EQ(factions.FindSlot(kAlliesSlot)->GetTickets(), 4);
  EXPECT_EQ(factions.FindFaction(kFactionSampleLevelAllies)->GetReserves(), 3);
  EXPECT_EQ(factions.FindFaction(kFactionSampleLevelAllies)->reserves_mode, kReservesFirst);
  Frame(33);
  ReturnToShell();

  // The range has factions of the same names but slots of its own: the
  // outpost's slots and the saved tickets are gone. Besides its two, the
  // two defaults; the front end's single-player row names the campaign's
  // "Allies", so no first faction is made for the local player.
  EnterGame("range");
  EXPECT_EQ(factions.FindSlot(kAlliesSlot), nullptr);
  ASSERT_NE(factions.FindSlot(CrcStringConst("RangeAlliesSlot")), nullptr);
  EXPECT_EQ(factions.FindSlot(CrcStringConst("RangeAlliesSlot"))->GetTickets(), 10);
  ASSERT_NE(factions.FindFaction(kAxis), nullptr);
  EXPECT_EQ(factions.FindFaction(CrcStringConst("FirstFaction")), nullptr);
  EXPECT_EQ(factions.FactionCount(), 4);
  Quit();
}

}  // namespace
