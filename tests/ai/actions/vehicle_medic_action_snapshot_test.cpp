// World snapshots taken in the middle of the vehicle and medic actions on
// the sample levels, each read back into a fresh load of the level: the
// range's vehicle saved while it drives to its point and while its smoke
// launcher's salvo is under way, the outpost's medic saved while he lifts
// a downed soldier and while he carries him. The resumed run gives the
// uninterrupted run's synchronisation values and AI checksums frame for
// frame, and the action comes back as it was saved. Beside them, what a
// hand-over does to the drive: a path action finished with 2 leaves the
// controller's command as it was, any other end stops the vehicle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_casevac_action.h"
#include "ai/actions/vehicle_medic_sample_fixture.h"

namespace {

constexpr int kTracedFrames = 60;

class VehicleMedicActionSnapshotTest : public VehicleMedicSampleTest {};

TEST_F(VehicleMedicActionSnapshotTest, ASaveMidDriveLoadsToTheSameFramesAndTheVehicleArrives) {
  StartUp();
  CAIVehiclePathAction* path = EnterRangeDriving(10);
  ASSERT_NE(path, nullptr) << LogText();
  CVehicleDriveController* controller = path->Controller();
  ASSERT_NE(controller, nullptr);
  const uint8_t state = controller->GetState();
  const CAIActionHandle handle = path->GetHandle();
  const Vector3 last = path->last_position;
  const float stuck = path->stuck_time;
  const int points = path->path.points.Count();
  ASSERT_GT(points, 1);

  Snapshot driving;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(driving));
  const std::vector<SyncTrace> uninterrupted = RunTraced(kTracedFrames);

  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(driving, "range"));
  EXPECT_FALSE(Logged("saved action table refused")) << LogText();
  auto* read = dynamic_cast<CAIVehiclePathAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read, PathAction());
  EXPECT_EQ(read->phase, CAIVehiclePathAction::kDriving);
  EXPECT_EQ(read->stuck_time, stuck);
  EXPECT_EQ(read->last_position.x, last.x);
  EXPECT_EQ(read->last_position.z, last.z);
  EXPECT_EQ(read->path.points.Count(), points);
  ASSERT_NE(read->Controller(), nullptr);
  EXPECT_EQ(read->Controller()->GetState(), state);
  ExpectSameTraces(RunTraced(kTracedFrames), uninterrupted);
  // The loaded drive still ends where it was going.
  for (int frame = 0; frame < 600 && Logged("vehicle D42FBE6F arrived") == 0; ++frame) Frame(33);
  EXPECT_EQ(Logged("vehicle D42FBE6F arrived"), 1u) << LogText();
  ReturnToShell();
  Quit();
}

TEST_F(VehicleMedicActionSnapshotTest, ASaveBetweenTheShellsOfASmokeSalvoLoadsToTheSameFrames) {
  StartUp();
  EnterGame("range");
  Frame(33);
  const std::string printed = Console("AI.VehicleFire apc -5 0 25 2");
  ASSERT_NE(printed.find("AI.VehicleFire: ordered"), std::string::npos) << printed;
  // On until the first shell is away and the launcher waits for the next.
  CAIVehiclePointFireAction* fire = nullptr;
  for (int frame = 0; frame < 300 && (fire == nullptr || fire->shots_fired == 0); ++frame) {
    Frame(33);
    fire = FireAction();
  }
  ASSERT_NE(fire, nullptr) << LogText();
  ASSERT_EQ(fire->shots_fired, 1u) << LogText();
  ASSERT_EQ(fire->phase, CAIVehiclePointFireAction::kFiring);
  ASSERT_GT(fire->pause_timer, 0.0f);
  const CAIActionHandle handle = fire->GetHandle();
  const float pause = fire->pause_timer;
  const uint32_t left = fire->GetRequest().value2;

  Snapshot salvo;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(salvo));
  const std::vector<SyncTrace> uninterrupted = RunTraced(kTracedFrames);
  // The rest of the salvo fell in the traced frames.
  EXPECT_EQ(FireAction(), nullptr) << LogText();

  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(salvo, "range"));
  auto* read = dynamic_cast<CAIVehiclePointFireAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->phase, CAIVehiclePointFireAction::kFiring);
  EXPECT_EQ(read->pause_timer, pause);
  EXPECT_EQ(read->GetRequest().value2, left);
  EXPECT_EQ(read->GetRequest().value1, CAIVehiclePointFireAction::kWeaponSmoke);
  ExpectSameTraces(RunTraced(kTracedFrames), uninterrupted);
  EXPECT_EQ(FireAction(), nullptr);
  ReturnToShell();
  Quit();
}

TEST_F(VehicleMedicActionSnapshotTest, SavesMidLiftAndMidCarryOfTheMedicLoadToTheSameFrames) {
  StartUp();
  CAIMedicTreatAction* treat = EnterOutpostTreating(CAIMedicTreatAction::kStateLift);
  ASSERT_NE(treat, nullptr) << LogText();
  CAISoldier* medic = FindSampleSoldierNamed("soldier_b");
  const uint32_t medic_name = medic->name_hash;
  const CAIActionHandle handle = treat->GetHandle();
  Snapshot lifting;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(lifting));
  std::vector<SyncTrace> after_lift;
  Snapshot carrying;
  std::vector<SyncTrace> after_carry;
  int carry_frame = -1;
  int carried_frames = 0;
  for (int frame = 0; frame < 900 && (frame < kTracedFrames || carry_frame < 0 || frame <= carry_frame + kTracedFrames);
       ++frame) {
    Frame(33);
    const SyncTrace trace{ComputeRecordingSyncValue(), CAIManager::Get().ComputeChecksum()};
    if (frame < kTracedFrames) after_lift.push_back(trace);
    if (carry_frame >= 0) after_carry.push_back(trace);
    // Ten frames into the carry, he is saved again.
    const CAIMedicTreatAction* now = TreatAction(medic);
    if (carry_frame < 0 && now != nullptr && now->state == CAIMedicTreatAction::kStateCarry &&
        ++carried_frames == 10) {
      carry_frame = frame;
      ASSERT_NO_FATAL_FAILURE(TakeSnapshot(carrying));
    }
  }
  ASSERT_GE(carry_frame, 0) << LogText();
  ASSERT_EQ(static_cast<int>(after_carry.size()), kTracedFrames);

  // Mid-carry read back: the medic still carries him.
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(carrying));
  EXPECT_FALSE(Logged("saved action table refused")) << LogText();
  medic = FindSampleSoldierNamed("soldier_b");
  ASSERT_NE(medic, nullptr);
  EXPECT_EQ(medic->name_hash, medic_name);
  const CAIMedicTreatAction* carried = TreatAction(medic);
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(carried->state, CAIMedicTreatAction::kStateCarry);
  EXPECT_EQ(carried->Casualty(), FindSampleSoldierNamed("soldier_d"));
  ExpectSameTraces(RunTraced(kTracedFrames), after_carry);

  // Mid-lift read back.
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(lifting));
  auto* read = dynamic_cast<CAIMedicTreatAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->state, CAIMedicTreatAction::kStateLift);
  ExpectSameTraces(RunTraced(kTracedFrames), after_lift);
  ReturnToShell();
  Quit();
}

// The soldier's casualty evacuation, which nothing in play queues: a
// snapshot holding one on its way to the outpost's approach drop, loaded,
// runs on to the drop, the restock and its end as the saved game did.
TEST_F(VehicleMedicActionSnapshotTest, ASoldierEvacuationHeldByASnapshotRunsOnAfterTheLoad) {
  StartUp();
  EnterGame("outpost");
  ASSERT_NE(Console("Trigger.Set casevac_on").find("casevac_on"), std::string::npos);
  for (int frame = 0; frame < 30; ++frame) Frame(33);
  ASSERT_NE(Console("AI.SoldierCasevac soldier_a 0").find("soldier sent to drop 0"), std::string::npos) << LogText();
  CAISoldier* soldier = FindSampleSoldierNamed("soldier_a");
  ASSERT_NE(soldier, nullptr);
  // Saved on its first frame, on its way to the drop.
  const CAISoldierCASEVACAction* going = nullptr;
  for (int frame = 0; frame < 10 && going == nullptr; ++frame) {
    Frame(33);
    going = FirstAction<CAISoldierCASEVACAction>(soldier);
  }
  ASSERT_NE(going, nullptr) << LogText();
  ASSERT_EQ(Logged(" done at drop 0"), 0u) << LogText();
  const uint32_t phase = going->phase;
  const CAIActionHandle handle = going->GetHandle();
  Snapshot walking;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(walking));
  const std::vector<SyncTrace> uninterrupted = RunTraced(kTracedFrames);

  log_.clear();
  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(walking));
  EXPECT_FALSE(Logged("saved action table refused")) << LogText();
  auto* read = dynamic_cast<CAISoldierCASEVACAction*>(CAIActionManager::Get().Find(handle));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->phase, phase);
  EXPECT_EQ(read, FirstAction<CAISoldierCASEVACAction>(FindSampleSoldierNamed("soldier_a")));
  ExpectSameTraces(RunTraced(kTracedFrames), uninterrupted);
  for (int frame = 0; frame < 600 && Logged(" done at drop 0") == 0; ++frame) Frame(33);
  EXPECT_EQ(Logged(" restocks at drop 0"), 1u) << LogText();
  EXPECT_EQ(Logged(" done at drop 0"), 1u) << LogText();
  ReturnToShell();
  Quit();
}

TEST_F(VehicleMedicActionSnapshotTest, AHandOverLeavesTheDriveAndAnyOtherEndStopsIt) {
  StartUp();
  CAIVehiclePathAction* path = EnterRangeDriving(5);
  ASSERT_NE(path, nullptr) << LogText();
  CVehicleDriveController* controller = path->Controller();
  ASSERT_NE(controller, nullptr);
  const uint8_t driving = controller->GetState();
  ASSERT_NE(driving, CVehicleDriveController::kStopping);
  ASSERT_NE(driving, CVehicleDriveController::kIdle);
  controller->extra_min_throttle = 0.25f;
  path->Finish(kFinishHandOver);
  EXPECT_TRUE(path->IsFinished());
  EXPECT_EQ(controller->GetState(), driving);
  EXPECT_EQ(controller->extra_min_throttle, 0.25f);
  // The vehicle keeps going on its own; a second order, ended normally,
  // stops it with no extra throttle left.
  Frame(33);
  EXPECT_EQ(controller->GetState(), driving);
  ASSERT_NE(Console("AI.VehicleMove apc -6 0 17").find("ordered"), std::string::npos);
  CAIVehiclePathAction* second = nullptr;
  for (int frame = 0; frame < 60 && (second == nullptr || second->phase != CAIVehiclePathAction::kDriving); ++frame) {
    Frame(33);
    second = PathAction();
  }
  ASSERT_NE(second, nullptr) << LogText();
  ASSERT_EQ(second->phase, CAIVehiclePathAction::kDriving);
  second->Controller()->extra_min_throttle = 0.25f;
  second->Finish(kFinishNormal);
  EXPECT_EQ(second->Controller()->GetState(), CVehicleDriveController::kStopping);
  EXPECT_EQ(second->Controller()->extra_min_throttle, 0.0f);
  ReturnToShell();
  Quit();
}

}  // namespace
