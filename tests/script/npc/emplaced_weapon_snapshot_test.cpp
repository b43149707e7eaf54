// A whole-world snapshot of "range" taken while the drill's gunner mans the
// hut's gun emplacement reads into a fresh load of the level with the
// gunner still on the gun: his character keeps the gunner's pose and the
// weapon it is assigned, the loaded world runs on frame for frame with the
// same script and AI checksums as the run that was not saved, and his goal
// tree, rebuilt from his order, goes on fighting from the gun instead of
// taking it again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ai/actions/soldier_equip_stationary_action.h"
#include "characters/human.h"
#include "script/manual_trigger.h"
#include "script/trigger_snapshot_test.h"

namespace {

constexpr uint32_t kGunner = CrcStringConst("range_gunner");
constexpr uint32_t kGun = CrcStringConst("range_hut_gun");

class EmplacedWeaponSnapshotTest : public TriggerSnapshotTest {
 protected:
  EmplacedWeaponSnapshotTest() : TriggerSnapshotTest(LogLevel::Debug) {}

  static CHuman* Gunner() {
    for (CHuman* human : CWorldRegistry::Get().characters) {
      if (human->NameHash() == kGunner) return human;
    }
    return nullptr;
  }
  static bool OnGun() {
    const CHuman* gunner = Gunner();
    return gunner != nullptr && gunner->Pose() == CAISoldierEquipStationaryAction::kOnWeaponPose;
  }
};

TEST_F(EmplacedWeaponSnapshotTest, AGunnerSavedOnTheGunIsOnItAfterLoading) {
  StartUp();
  EnterGame("range");
  for (int i = 0; i < 100; ++i) Frame(33);
  CManualTrigger::SetByName(CrcString(0, "range_goals_go"), true, 0);
  for (int i = 0; i < 30; ++i) Frame(33);
  CManualTrigger::SetByName(CrcString(0, "range_goals_orders"), true, 0);
  // He walks to the gun and mans it (the bound only keeps a broken run
  // from going on for ever).
  int frames = 0;
  while (!OnGun() && frames < 900) {
    Frame(33);
    ++frames;
  }
  ASSERT_TRUE(OnGun()) << LogText();
  // One more frame: his next decision is made on the gun.
  Frame(33);
  ASSERT_TRUE(OnGun());
  ASSERT_EQ(Gunner()->VehicleNameHash(), kGun);
  EXPECT_EQ(Logged("takes the mounted weapon"), 1u);
  const uint32_t script_sum = CScriptManager::Get().ComputeSyncChecksum();
  const uint32_t ai_sum = CAIManager::Get().ComputeChecksum();
  std::vector<uint8_t> bytes = SaveSnapshot();
  ASSERT_FALSE(bytes.empty());
  const auto unsaved = RunSync(20);

  ReturnToShell();
  EnterGame("range");
  ASSERT_FALSE(OnGun()) << "a fresh range has nobody on the gun";
  CBitBuffer reading(bytes.data(), bytes.size(), false);
  ASSERT_TRUE(LoadWorldSnapshot(reading, CClassTable::Get())) << LogText();
  ASSERT_TRUE(OnGun());
  EXPECT_EQ(Gunner()->VehicleNameHash(), kGun);
  EXPECT_EQ(CScriptManager::Get().ComputeSyncChecksum(), script_sum);
  EXPECT_EQ(CAIManager::Get().ComputeChecksum(), ai_sum);
  const size_t takes_before = Logged("takes the mounted weapon");
  const auto resumed = RunSync(20);
  ExpectSameSyncRun(resumed, unsaved);
  // The loaded gunner does not take the gun again.
  EXPECT_EQ(Logged("takes the mounted weapon"), takes_before);
  EXPECT_NE(Core("range_gunner"), nullptr);
  Quit();
}

}  // namespace
