// The vehicle and medic actions across changes of state: shell, game
// ("outpost", a medic carrying a downed soldier), shell, game ("range", its
// vehicle driving to its point), shell, game (the range again, the drive made
// afresh), shell. Each return to the front end leaves no action behind; the
// next game's actions start from nothing. Under the address sanitizer a
// path, a carry or a clip kept past its level shows as a fault or a leak.
#include <gtest/gtest.h>

#include <string>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/vehicle_medic_sample_fixture.h"

namespace {

class VehicleMedicLifetimeSampleLevelTest : public VehicleMedicSampleTest {
 protected:
  static void ExpectNothingLeft(const CAIActionHandle& handle) {
    EXPECT_EQ(CAIActionManager::Get().UsedSlotCount(), 0);
    EXPECT_EQ(CAIActionManager::Get().Find(handle), nullptr);
  }
};

TEST_F(VehicleMedicLifetimeSampleLevelTest, NeitherTheCarryNorTheDriveOutlivesItsLevel) {
  StartUp();
  CAIMedicTreatAction* treat = EnterOutpostTreating(CAIMedicTreatAction::kStateCarry);
  ASSERT_NE(treat, nullptr) << LogText();
  for (int frame = 0; frame < 10; ++frame) Frame(33);
  ASSERT_EQ(TreatAction(FindSampleSoldierNamed("soldier_b")), treat) << "the carry ended early\n" << LogText();
  const CAIActionHandle carry = treat->GetHandle();
  ReturnToShell();
  ExpectNothingLeft(carry);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the first drive" : "the second drive");
    CAIVehiclePathAction* path = EnterRangeDriving(10);
    ASSERT_NE(path, nullptr) << LogText();
    // Each drive plans and drives afresh.
    EXPECT_EQ(path->phase, CAIVehiclePathAction::kDriving);
    EXPECT_GT(path->path.points.Count(), 1);
    const CAIActionHandle drive = path->GetHandle();
    ReturnToShell();
    ExpectNothingLeft(drive);
  }
  Quit();
}

}  // namespace
