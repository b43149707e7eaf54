// The camera and cinematic-control behaviours: the scripted view by
// priority and its restore, the cinematic space that holds the soldiers
// walking into its box and hands them back at the first departure, and the
// resume that waits on its trigger list.
#include "script/actions/camera_behaviours.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/ai_soldier.h"
#include "cinematics/camera_system.h"
#include "cinematics/cinematic_manager.h"
#include "core/math/matrix_ops.h"
#include "core/serial/bit_buffer.h"
#include "hud/hud_controller.h"
#include "rules/faction_manager.h"
#include "script/npc/group_manager.h"
#include "script/placed_soldier.h"
#include "script/script_test_support.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// Runs the camera, cinematic-space and resume behaviours against a small level of one player slot,
// one box, two named points and four manual triggers. A test loads its behaviours from text
// parameters, activates or enables them, then drives them by setting triggers, moving soldiers and
// calling Step. The results are read from the behaviours, the soldiers and the shared script,
// camera and cinematic managers. Those managers are reached through Get() and outlive a test, so
// SetUp and TearDown both reset state in them, with the base fixture set up first and torn down
// last.
class CameraBehavioursTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CFactionManager::Get().Reset();
    SlotLevelRecord slot;
    // The records that should get a view give this same name as their GenericString; without the
    // slot they would have nowhere to apply it.
    slot.name = CrcStringConst("cam_slot");
    ASSERT_NE(CFactionManager::Get().CreateSlotFromRecord(slot), nullptr);
    CHUDController::Get().spectator_state = 0;
    // No roster: a slot nobody commands is for this console.
    CPlayerManager::Get().Reset();
    CCameraSystem::Get().Init();
    // The box lies around the origin with half sizes of 3, so a soldier at (1, 0, 1) is inside and
    // one at (40, 0, 0) is well outside. Its target is the group that Place fills.
    std::string error;
    ASSERT_TRUE(LoadTestBoxes("box Group gate_box target gate_squad centre 0 0 0 half 3 3\n", &error)) << error;
    Matrix44 at = *Mat4Identity();
    at.At(3, 0) = 10.0f;
    CScriptManager::Get().AddNamedPoint(at, CrcStringConst("cam_eye"));
    at.At(3, 0) = 20.0f;
    at.At(3, 2) = 5.0f;
    CScriptManager::Get().AddNamedPoint(at, CrcStringConst("cam_truck"));
    for (const char* name : {"restore_a", "restore_b", "kill_space", "resume"}) AddManual(name);
    CCinematicManager::Get().cinematic_space_count = 0;
  }
  void TearDown() override {
    soldiers_.clear();
    CGroupManager::Get().ClearLevel();
    // Place adds member names to gate_squad, so the groups are emptied here to keep one test's
    // soldiers out of the next one's box.
    CGroupManager::Get().groups.clear();
    CPlayerManager::Get().Reset();
    CFactionManager::Get().Reset();
    CCameraSystem::Get().Init();
    ScriptCoreTest::TearDown();
  }
  static CSetCamera* Camera(const char* name, std::vector<std::string> params) {
    return LoadBehaviourRecord<CSetCamera>("[CSetCameraDescriptor]", name, params);
  }
  // Makes a soldier and enters his name in gate_squad, the group gate_box watches; without that
  // entry his moves would not concern the box. The returned reference stays valid when more
  // soldiers are placed, because the vector holds pointers and growing it does not move the
  // soldiers themselves.
  PlacedSoldier& Place(const char* name, Vector3 at) {
    soldiers_.push_back(std::make_unique<PlacedSoldier>(CrcString(0, name), 1, at));
    // Every bit set, so that the ones a space clears show.
    soldiers_.back()->soldier.flag_a = 0xFFFFFFFFu;
    soldiers_.back()->soldier.flag_b = 0xFFFFFFFFu;
    CGroupManager::Get().GetOrCreateGroup(CrcStringConst("gate_squad")).members.push_back(CrcString(0, name));
    return *soldiers_.back();
  }
  std::vector<std::unique_ptr<PlacedSoldier>> soldiers_;
};

TEST_F(CameraBehavioursTest, TheViewGoesByStrictPriorityAndOnlyItsOwnerGivesItBack) {
  CScriptManager& scripts = CScriptManager::Get();
  EXPECT_EQ(scripts.camera_priority, -1.0f);
  // The two rivals share every parameter but the end trigger, so their priorities tie at 0.0 and
  // each can be ended separately.
  const std::vector<std::string> view = {"Location = cam_eye", "Direction = cam_truck", "GenericString = cam_slot",
                                         "Priority = 0.0", "BlendFactor = 0.5"};
  std::vector<std::string> first_params = view;
  first_params.push_back("EndOnTrigger = restore_a");
  std::vector<std::string> second_params = view;
  second_params.push_back("EndOnTrigger = restore_b");
  CSetCamera* first = Camera("first", first_params);
  CSetCamera* second = Camera("second", second_params);
  // Priority 9 would beat any view in this test, which leaves the absent GenericString as the
  // reason it is refused.
  CSetCamera* nobody = Camera("nobody", {"Location = cam_eye", "Direction = cam_truck", "Priority = 9"});
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(nobody, nullptr);
  // Without slots the view never applies.
  nobody->Activate(true);
  EXPECT_EQ(scripts.camera_behaviour, nullptr);
  // 0.0 beats the -1.0 of no view.
  first->Activate(true);
  EXPECT_TRUE(first->IsCurrent());
  EXPECT_EQ(scripts.camera_priority, 0.0f);
  EXPECT_EQ(scripts.scripted_view, 1);
  // The camera system is checked along with the script manager's fields: slot 4 has the bone
  // controller while the view holds and 0 once it is given back.
  EXPECT_EQ(CCameraSystem::Get().GetSlotController(4), CCameraSystem::kBone);
  // An equal priority does not take over.
  second->Activate(true);
  EXPECT_TRUE(first->IsCurrent());
  // The first's end gives the view back although the second still waits.
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("restore_a"), true, 0));
  // Setting the trigger does not itself restore the view. The restore waits as a pending callback,
  // and it is the steps that let it run.
  Step();
  Step();
  EXPECT_EQ(scripts.camera_behaviour, nullptr);
  EXPECT_EQ(scripts.camera_priority, -1.0f);
  EXPECT_EQ(scripts.scripted_view, 0);
  EXPECT_EQ(CCameraSystem::Get().GetSlotController(4), 0);
  // The second's end finds no view of its own: nothing changes.
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("restore_b"), true, 0));
  Step();
  Step();
  EXPECT_EQ(scripts.camera_priority, -1.0f);
}

TEST_F(CameraBehavioursTest, PointsThatGiveNoViewLeaveTheViewAndStillScheduleTheRestore) {
  // The pairs are a missing direction point, a missing location point, and one point used for
  // both, which leaves no direction to look in.
  const char* pairs[][2] = {{"cam_eye", "nowhere"}, {"nowhere", "cam_truck"}, {"cam_eye", "cam_eye"}};
  for (const auto& pair : pairs) {
    CSetCamera* camera =
        Camera("odd", {std::string("Location = ") + pair[0], std::string("Direction = ") + pair[1],
                       "GenericString = cam_slot", "EndOnTrigger = restore_a"});
    ASSERT_NE(camera, nullptr);
    // Counted anew in each round, because restore_a is never set here and the restores of earlier
    // rounds may still be pending. Only the growth by one is meaningful.
    const size_t pending = CScriptManager::Get().PendingCallbackCount();
    camera->Activate(true);
    EXPECT_FALSE(camera->IsCurrent()) << pair[0] << " " << pair[1];
    EXPECT_EQ(CScriptManager::Get().camera_priority, -1.0f);
    EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), pending + 1);
  }
}

TEST_F(CameraBehavioursTest, TheCurrentViewComesBackFromASave) {
  CSetCamera* saved =
      Camera("saved", {"Location = cam_eye", "Direction = cam_truck", "GenericString = cam_slot", "Priority = 2"});
  saved->Activate(true);
  ASSERT_TRUE(saved->IsCurrent());
  CBitBuffer out(64);
  saved->Serialize(out, 4);
  CScriptManager& scripts = CScriptManager::Get();
  // The manager's three view fields are put back to their no-view values by hand, so the checks
  // after the load can pass only if Serialize sets them again.
  scripts.camera_behaviour = nullptr;
  scripts.camera_priority = -1.0f;
  scripts.scripted_view = 0;
  // A second buffer over the written bytes reads from their start, so the first one need not be
  // rewound. Pass 4 wrote the state and pass 5 reads it.
  CBitBuffer in(out.Data(), 64, false);
  saved->Serialize(in, 5);
  EXPECT_TRUE(saved->IsCurrent());
  EXPECT_EQ(scripts.camera_priority, 2.0f);
  EXPECT_EQ(scripts.scripted_view, 1);
  // The level reset forgets the view.
  scripts.ResetLevelData();
  EXPECT_EQ(scripts.camera_behaviour, nullptr);
  EXPECT_EQ(scripts.camera_priority, -1.0f);
}

TEST_F(CameraBehavioursTest, ASpaceHoldsWhoEntersAndEndsAtTheFirstDeparture) {
  CCinematicManager& manager = CCinematicManager::Get();
  PlacedSoldier& first = Place("s1", Vector3{40, 0, 0});
  PlacedSoldier& second = Place("s2", Vector3{40, 0, 0});
  PlacedSoldier& late = Place("s3", Vector3{40, 0, 0});
  auto* space = LoadBehaviourRecord<CCinematicSpace>(
      "[CCinematicSpaceDescriptor]", "gate", {"CinematicBox = gate_box", "KillTrigger = kill_space"});
  ASSERT_NE(space, nullptr);
  space->Activate(true);
  ASSERT_TRUE(space->HoldsBox());
  // These steps run with all three soldiers outside, showing that an active space takes nobody
  // merely for being in the target group.
  Step();
  Step();
  EXPECT_TRUE(space->TakenUnits().empty());
  first.MoveTo(Vector3{1, 0, 1});
  Step();
  ASSERT_EQ(space->TakenUnits().size(), 1u);
  EXPECT_EQ(manager.cinematic_space_count, 1);
  EXPECT_EQ(first.soldier.in_cinematic_space, 1);
  // The mask is 0x80020000, bits 31 and 17. Place set every bit, so a zero here means the space
  // cleared them, and the full value after the kill trigger means it put them back.
  EXPECT_EQ(first.soldier.flag_a & ((1u << 31) | (1u << 17)), 0u);
  EXPECT_EQ(first.soldier.flag_b & 1u, 0u);
  // The kill trigger hands back but the check goes on.
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("kill_space"), true, 0));
  Step();
  Step();
  EXPECT_EQ(manager.cinematic_space_count, 0);
  EXPECT_EQ(first.soldier.flag_a, 0xFFFFFFFFu);
  second.MoveTo(Vector3{-1, 0, 0});
  Step();
  // The count is 2, not 1: the first soldier was handed back by the kill trigger but stays on the
  // list of taken units.
  EXPECT_EQ(space->TakenUnits().size(), 2u);
  EXPECT_EQ(second.soldier.in_cinematic_space, 1);

  // Saved and read back while checking: the units and the box come back.
  CBitBuffer out(64);
  // The state is read back into the same object, which already lists two units. Finding two again
  // afterwards shows that loading replaces the list and does not append to it.
  space->Serialize(out, 4);
  CBitBuffer in(out.Data(), 64, false);
  space->Serialize(in, 5);
  space->OnAfterLoad();
  EXPECT_TRUE(space->HoldsBox());
  EXPECT_EQ(space->TakenUnits().size(), 2u);

  // The first departure ends the space: everyone is handed back.
  first.MoveTo(Vector3{40, 0, 0});
  // The first soldier is no longer held, yet he is still listed, so his leaving the box counts as
  // the departure that frees the second.
  Step();
  EXPECT_EQ(manager.cinematic_space_count, 0);
  EXPECT_EQ(second.soldier.in_cinematic_space, 0);
  EXPECT_EQ(second.soldier.flag_b & 1u, 1u);
  // One entering after the end is not taken.
  late.MoveTo(Vector3{0, 0, 0});
  Step();
  Step();
  EXPECT_EQ(late.soldier.in_cinematic_space, 0);
  EXPECT_EQ(space->TakenUnits().size(), 2u);
}

TEST_F(CameraBehavioursTest, AResumeWaitsOnItsTriggerListAndDoesNothing) {
  auto* resume = LoadBehaviourRecord<CResumeCinematic>("[CResumeCinematicDescriptor]", "resume", {"Trigger = resume 0"});
  ASSERT_NE(resume, nullptr);
  resume->SetEnabled(true);
  ASSERT_FALSE(resume->Condition().IsEmpty());
  // An exact count works here because this test schedules nothing else: enabling the behaviour
  // adds its one wait, and the trigger later uses it up.
  EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), 1u);
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("resume"), true, 0));
  Step();
  Step();
  EXPECT_EQ(CScriptManager::Get().PendingCallbackCount(), 0u);
}

}  // namespace
