// The soldier's equip-stationary action on the sample level "outpost": the
// firing position behind a mount, a soldier walking to the yard's gun
// emplacement from the console and one taking it where he stands; a weapon
// the level does not hold is refused.
#include <gtest/gtest.h>

#include <string>

#include "ai/actions/action_geometry.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_actions.h"
#include "core/serial/bit_buffer.h"
#include "world/prop.h"

namespace {

constexpr uint32_t kGun = CrcStringConst("gun_emplacement");

TEST(SoldierEquipStationaryFiringPositionTest, ItLiesBehindTheMountAlongItsThirdAxis) {
  struct Case {
    Vector3 axis;
    Vector3 at;
    Vector3 position;
    Vector3 facing;
  };
  const Case cases[] = {
      {Vector3{0, 0, 1}, Vector3{16, 0, -4}, Vector3{16, 0, -4.117f}, Vector3{0, 0, 1}},
      {Vector3{1, 0, 0}, Vector3{2, 1, 3}, Vector3{1.883f, 1, 3}, Vector3{1, 0, 0}},
      // A tilted axis: the facing loses its height.
      {Vector3{0, 0.6f, 0.8f}, Vector3{0, 0, 0}, Vector3{0, -0.0702f, -0.0936f}, Vector3{0, 0, 1}},
  };
  for (const Case& c : cases) {
    Matrix44 m{};
    m.m[8] = c.axis.x, m.m[9] = c.axis.y, m.m[10] = c.axis.z;
    m.m[12] = c.at.x, m.m[13] = c.at.y, m.m[14] = c.at.z, m.m[15] = 1.0f;
    Vector3 position;
    Vector3 facing;
    CAISoldierEquipStationaryAction::FiringPosition(m, position, facing);
    EXPECT_NEAR(position.x, c.position.x, 1e-5f);
    EXPECT_NEAR(position.y, c.position.y, 1e-5f);
    EXPECT_NEAR(position.z, c.position.z, 1e-5f);
    EXPECT_NEAR(facing.x, c.facing.x, 1e-5f);
    EXPECT_NEAR(facing.y, 0.0f, 1e-6f);
    EXPECT_NEAR(facing.z, c.facing.z, 1e-5f);
  }
}

class SoldierEquipStationaryTest : public SampleDeltaTeamTest {};

TEST_F(SoldierEquipStationaryTest, ASoldierWalksToTheEmplacementOrTakesItWhereHeStands) {
  CAITeam* team = EnterOutpostWithTeamInYard();
  ASSERT_NE(team, nullptr);
  QuietenSenses(team);
  CProp* gun = CWorldRegistry::Get().FindObject(kGun);
  ASSERT_NE(gun, nullptr);
  Vector3 firing;
  Vector3 facing;
  CAISoldierEquipStationaryAction::FiringPosition(gun->world, firing, facing);
  CAISoldier* walker = team->FindMemberBySlot(1, false);
  ASSERT_NE(walker, nullptr);
  PlaceSampleSoldier(walker, Vector3{12.0f, 0.0f, -4.0f});
  Frame(33);
  const std::string command =
      "AI.Queue " + std::to_string(CSerializable::GetId(walker->GetUnit())) + " CAISoldierEquipStationaryAction gun_emplacement 1";
  const std::string said = Console(command.c_str());
  ASSERT_NE(said.find("queued CAISoldierEquipStationaryAction"), std::string::npos) << said;
  auto* equip = FirstAction<CAISoldierEquipStationaryAction>(walker);
  ASSERT_NE(equip, nullptr);
  EXPECT_EQ(equip->weapon, gun);
  // Saved and read back, the weapon is the same object.
  CBitBuffer buffer(8192);
  ASSERT_TRUE(equip->Serialize(buffer, 2));
  const uint32_t end = buffer.GetPosition();
  auto* copy = static_cast<CAISoldierEquipStationaryAction*>(
      CAIActionManager::Get().CreateByHash(CAISoldierEquipStationaryAction::ClassHash()));
  CBitBuffer reader(buffer.Data(), (end + 7) / 8, false);
  ASSERT_TRUE(copy->Serialize(reader, 3));
  EXPECT_EQ(copy->weapon, gun);
  CAIActionManager::DestroyAction(copy);
  const int frames = RunWhile<CAISoldierEquipStationaryAction>(walker, 600);
  EXPECT_LT(frames, 600) << LogText();
  EXPECT_LT(AIHorizontalDistance(walker->GetPosition(), firing), 0.6f) << LogText();
  EXPECT_EQ(walker->Character()->VehicleNameHash(), kGun);
  // His walk ends in the gunner's pose.
  EXPECT_EQ(walker->Character()->Pose(), CAISoldierEquipStationaryAction::kOnWeaponPose);
  EXPECT_EQ(Logged("walks to weapon"), 1u);
  // Where he stands: the action never runs a step.
  CAISoldier* stander = team->FindMemberBySlot(2, false);
  ASSERT_NE(stander, nullptr);
  CAISoldierEquipStationaryActionRequest here(stander, kGun, false);
  const CAIActionHandle handle = CAISoldierEquipStationaryAction::Queue(here);
  stander->AddAction(handle, kChannelKindCode, nullptr, false);
  CAIAction* at_once = CAIActionManager::Get().Find(handle);
  ASSERT_NE(at_once, nullptr);
  Frame(33);
  EXPECT_TRUE(at_once->IsFinished());
  EXPECT_EQ(stander->Character()->Pose(), CAISoldierEquipStationaryAction::kOnWeaponPose);
  EXPECT_EQ(Logged("where he stands (pose 26)"), 1u);
  // No such weapon: refused.
  CAISoldierEquipStationaryActionRequest none(stander, CrcStringConst("no_such_gun"), true);
  EXPECT_TRUE(CAISoldierEquipStationaryAction::Queue(none).IsNone());
}

}  // namespace
