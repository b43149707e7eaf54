// The single soldier's pickup and the medic's treat on the sample level
// "outpost": a soldier of Alpha is downed; another walks to his side, lifts
// him and carries him, then puts him down; a pickup cut short on the way
// lets the casualty go; a medic ordered from the console walks to a downed
// soldier, lifts him and carries him back to where he stood.
#include <gtest/gtest.h>

#include <string>

#include "ai/actions/action_geometry.h"
#include "ai/actions/carry_clips.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/medic_casevac_action.h"
#include "ai/actions/medic_treat_action.h"
#include "rules/rules_services.h"
#include "ai/actions/sample_delta_team.h"
#include "ai/actions/soldier_pickup_action.h"
#include "ai/ai_soldier.h"
#include "characters/soldier.h"
#include "world/game_object.h"

namespace {

class CarryActionsSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CAISoldier* Named(const char* name) { return FindSampleSoldierNamed(name); }
  // The outpost with the named soldier down and settled; null when he
  // cannot be downed.
  CAISoldier* EnterWithSoldierDown(const char* name) {
    StartUp();
    EnterGame("outpost");
    CAISoldier* casualty = Named(name);
    if (casualty == nullptr || !DownSampleSoldier(casualty, [this] { Frame(33); })) return nullptr;
    return casualty;
  }
  static CAIActionHandle QueuePickup(CAISoldier* carrier, CAISoldier* casualty, uint32_t mode) {
    CAISoldierPickupActionRequest request(carrier);
    request.object = casualty != nullptr ? casualty->GetUnit() : nullptr;
    request.mode = mode;
    const CAIActionHandle handle = CAISoldierPickupAction::Queue(request);
    carrier->AddAction(handle, kChannelKindCode, nullptr, false);
    return handle;
  }
  template <class T>
  static T* Find(const CAIActionHandle& handle) {
    return static_cast<T*>(CAIActionManager::Get().Find(handle));
  }
};

TEST_F(CarryActionsSampleLevelTest, ASoldierWalksToHisComradeLiftsHimCarriesHimAndPutsHimDown) {
  CAISoldier* casualty = EnterWithSoldierDown("soldier_d");
  ASSERT_NE(casualty, nullptr);
  CAISoldier* carrier = Named("soldier_b");
  ASSERT_NE(carrier, nullptr);
  const CAIActionHandle handle = QueuePickup(carrier, casualty, 0);
  ASSERT_GE(handle.slot, 0) << LogText();
  // The carrier is engaged and the casualty cared for from the queue on.
  EXPECT_NE(carrier->flag_a & CAISoldierPickupAction::kCarrierEngaged, 0u);
  EXPECT_NE(casualty->flag_a & kSoldierCarried, 0u);
  // A second pickup of a casualty already cared for is refused.
  CAISoldier* other = Named("soldier_e");
  ASSERT_NE(other, nullptr);
  CAISoldierPickupActionRequest again(other);
  again.object = casualty->GetUnit();
  EXPECT_LT(CAISoldierPickupAction::Queue(again).slot, 0);

  bool walked = false, lifted = false;
  for (int frame = 0; frame < 900 && Find<CAISoldierPickupAction>(handle) != nullptr &&
                      !Find<CAISoldierPickupAction>(handle)->IsFinished();
       ++frame) {
    Frame(33);
    const CAISoldierPickupAction* pickup = Find<CAISoldierPickupAction>(handle);
    if (pickup == nullptr) break;
    walked = walked || pickup->phase == CAISoldierPickupAction::kPhaseArrive;
    if (pickup->phase >= CAISoldierPickupAction::kPhaseClips && !lifted) {
      lifted = true;
      // While the lift clips run a cancel is refused.
      EXPECT_FALSE(const_cast<CAISoldierPickupAction*>(pickup)->Finish(kFinishInterrupted));
    }
  }
  EXPECT_TRUE(walked) << LogText();
  EXPECT_TRUE(lifted) << LogText();
  EXPECT_EQ(Logged("soldier pickup over"), 1u) << LogText();
  EXPECT_TRUE(carrier->IsCarrying());
  EXPECT_EQ(carrier->linked_object, casualty->GetUnit());
  // The marks are cleared when the pickup ends; the carrier is free again.
  EXPECT_EQ(carrier->flag_a & (CAISoldierPickupAction::kCarrierLifting | CAISoldierPickupAction::kCarrierEngaged |
                               CAISoldierPickupAction::kCarrierStarted),
            0u);
  EXPECT_NE(carrier->flag_b & CAISoldierPickupAction::kCarrierFreeB, 0u);

  // The drop: no evacuation point here, so the casualty is only put down
  // and stays down, out of care.
  const CAIActionHandle drop = QueuePickup(carrier, nullptr, 1);
  ASSERT_GE(drop.slot, 0) << LogText();
  EXPECT_EQ(Find<CAISoldierPickupAction>(drop)->GetRequest().object, casualty->GetUnit());
  for (int frame = 0; frame < 300 && Logged("soldier pickup over") < 2; ++frame) Frame(33);
  EXPECT_EQ(Logged("soldier pickup over"), 2u) << LogText();
  EXPECT_FALSE(carrier->IsCarrying());
  EXPECT_EQ(casualty->flag_a & kSoldierCarried, 0u);
  EXPECT_TRUE(casualty->IsDownOrDead());
  EXPECT_EQ(Logged("stand-in: CAISoldierPickupAction"), 0u);
}

TEST_F(CarryActionsSampleLevelTest, APickupCutShortOnTheWayLetsTheCasualtyGo) {
  CAISoldier* casualty = EnterWithSoldierDown("soldier_d");
  ASSERT_NE(casualty, nullptr);
  CAISoldier* carrier = Named("soldier_b");
  ASSERT_NE(carrier, nullptr);
  const CAIActionHandle handle = QueuePickup(carrier, casualty, 0);
  ASSERT_GE(handle.slot, 0);
  for (int frame = 0; frame < 5; ++frame) Frame(33);
  CAISoldierPickupAction* pickup = Find<CAISoldierPickupAction>(handle);
  ASSERT_NE(pickup, nullptr);
  ASSERT_EQ(pickup->phase, CAISoldierPickupAction::kPhaseArrive);
  EXPECT_TRUE(pickup->Finish(kFinishInterrupted));
  EXPECT_EQ(casualty->flag_a & kSoldierCarried, 0u);
  EXPECT_FALSE(carrier->IsCarrying());
  EXPECT_EQ(carrier->flag_a & CAISoldierPickupAction::kCarrierEngaged, 0u);
}

// The turn-over or the aid clip: a casualty whose neck's first axis points
// up at all (its y above 0) lies face down and is turned over first
// ("sld1_carrySecure_flip"); at 0 or below he is lifted from the aid pose
// ("sld1_carrySecure_toAid").
TEST_F(CarryActionsSampleLevelTest, ACasualtyIsTurnedOverOnlyWhenHisNeckPointsUp) {
  CAISoldier* casualty = EnterWithSoldierDown("soldier_d");
  ASSERT_NE(casualty, nullptr);
  VornObject* neck = casualty->SoldierCharacter()->BoneNodeSlot(kBoneNodeUpperNeck);
  ASSERT_NE(neck, nullptr);
  const struct {
    float y;
    bool face_down;
  } cases[] = {{0.5f, true}, {1.0e-6f, true}, {0.0f, false}, {-0.0f, false}, {-0.5f, false}};
  const float kept = neck->world.Row(0)[1];
  for (const auto& c : cases) {
    neck->world.Row(0)[1] = c.y;
    EXPECT_EQ(AICasualtyLiesFaceDown(casualty), c.face_down) << c.y;
  }
  neck->world.Row(0)[1] = kept;
  EXPECT_FALSE(AICasualtyLiesFaceDown(nullptr));
  EXPECT_NE(kCarryFlipClip, kCarryToAidClip);
  EXPECT_EQ(kCarryFlipClip, CrcStringConst("sld1_carrySecure_flip"));
  EXPECT_EQ(kCarryToAidClip, CrcStringConst("sld1_carrySecure_toAid"));
}

TEST_F(CarryActionsSampleLevelTest, AMedicWalksToTheCasualtyLiftsHimAndCarriesHimBack) {
  CAISoldier* casualty = EnterWithSoldierDown("soldier_d");
  ASSERT_NE(casualty, nullptr);
  CAISoldier* medic = Named("soldier_b");
  ASSERT_NE(medic, nullptr);
  // The medic stands 4 m east of the casualty.
  const Vector3 lying = casualty->GetPosition();
  PlaceSampleSoldier(medic, Vector3{lying.x + 4.0f, 0.0f, lying.z});
  Frame(33);
  const Vector3 home = medic->GetPosition();
  const std::string printed = Console("AI.MedicTreat soldier_b soldier_d");
  ASSERT_NE(printed.find("AI.MedicTreat: medic"), std::string::npos) << printed;
  for (int frame = 0; frame < 1500 && Logged("medic treat over") == 0 && Logged("medic treat cut short") == 0;
       ++frame) {
    Frame(33);
  }
  EXPECT_EQ(Logged("medic treat over"), 1u) << LogText();
  EXPECT_GE(Logged("walks to casualty"), 1u) << LogText();
  EXPECT_EQ(Logged("lifts casualty"), 1u) << LogText();
  EXPECT_EQ(Logged("has carried casualty"), 1u) << LogText();
  // The medic is back where he stood (within the walk's reach), the casualty
  // beside him.
  EXPECT_LT(AIHorizontalDistance(medic->GetPosition(), home), 1.5f);
  EXPECT_LT(AIHorizontalDistance(casualty->GetPosition(), home), 2.0f);
  EXPECT_EQ(Logged("stand-in: CAIMedicTreatAction"), 0u);
}

TEST_F(CarryActionsSampleLevelTest, AMedicCarriesTheWoundedHandedToHisDropNearestFirstAndWalksHome) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* near = Named("soldier_d");
  CAISoldier* far = Named("soldier_e");
  CAISoldier* medic = Named("soldier_b");
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  ASSERT_NE(medic, nullptr);
  const Vector3 home = medic->GetPosition();
  PlaceSampleSoldier(far, Vector3{home.x + 6.0f, 0.0f, home.z});
  PlaceSampleSoldier(near, Vector3{home.x + 2.5f, 0.0f, home.z});
  ASSERT_TRUE(DownSampleSoldier(near, [this] { Frame(33); }));
  ASSERT_TRUE(DownSampleSoldier(far, [this] { Frame(33); }));
  CCasevacDrop record;
  record.faction = medic->GetUnit()->faction_hash;
  record.position = home;
  record.radius = 3.0f;
  record.active = 1;
  record.carry_point = Vector3{home.x - 1.0f, 0.0f, home.z};
  record.medic_unit = CSerializable::GetId(medic->GetUnit());
  const int32_t id = CCasevacManager::Get().RegisterDrop(record);
  ASSERT_GE(id, 0);
  // Their units' ids, taken now: a casualty carried off leaves play.
  const uint32_t near_id = CSerializable::GetId(near->GetUnit());
  const uint32_t far_id = CSerializable::GetId(far->GetUnit());
  // The farther one is handed over first; the medic still takes the nearer
  // one first.
  ASSERT_TRUE(CCasevacManager::Get().QueueForMedic(static_cast<uint32_t>(id), far->GetUnit()));
  ASSERT_TRUE(CCasevacManager::Get().QueueForMedic(static_cast<uint32_t>(id), near->GetUnit()));
  EXPECT_EQ(CCasevacManager::Get().FindDrop(static_cast<uint32_t>(id))->medic_assigned, 1u);
  EXPECT_EQ(Logged("medic script: medic"), 1u) << LogText();
  for (int frame = 0; frame < 3000 && Logged("medic evacuation over") == 0 && Logged("medic evacuation cut short") == 0;
       ++frame) {
    Frame(33);
  }
  EXPECT_EQ(Logged("medic evacuation over"), 1u) << LogText();
  const std::string log = LogText();
  const size_t first = log.find("has carried casualty " + std::to_string(near_id));
  const size_t second = log.find("has carried casualty " + std::to_string(far_id));
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);
  EXPECT_EQ(Logged("is home"), 1u);
  EXPECT_EQ(CCasevacManager::Get().FindDrop(static_cast<uint32_t>(id))->medic_assigned, 0u);
  EXPECT_TRUE(CCasevacManager::Get().FindDrop(static_cast<uint32_t>(id))->casualties.empty());
  EXPECT_LT(AIHorizontalDistance(medic->GetPosition(), home), 1.5f);
}

}  // namespace
