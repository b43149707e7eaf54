// The AI vehicle on a vehicle of the test's own: its points and answers, the
// hull and turret view cones, the disabled state reached directly and through
// the vehicle's destruction (once only), its saved bit, the second weapon's
// timer and the navigation probes' fallbacks.
#include "ai/ai_vehicle.h"

#include <gtest/gtest.h>

#include <memory>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/actions/unit_actions.h"
#include "ai/ai_manager.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_world.h"
#include "core/math/matrix_ops.h"
#include "ai/ai_test_support.h"
#include "core/serial/bit_buffer.h"
#include "effects/particles/particle_effect_manager.h"
#include "foundation/class_table.h"
#include "physics/vehicle.h"
#include "render/scene_node.h"
#include "rules/rules_test_support.h"
#include "world/mounted_weapon.h"

namespace {

void Place(VornObject* node, float x, float y, float z) {
  Mat4Copy(&node->Local(), Mat4Identity());
  node->Local().m[12] = x;
  node->Local().m[13] = y;
  node->Local().m[14] = z;
}

// A vehicle standing in a frame moved by (10, 0, 0), so that its local and
// world positions differ, facing +x; optionally with a turret turned to +z.
class AIVehicleTest : public RulesTest {
 protected:
  void SetUp() override {
    RulesTest::SetUp();
    CAIManager::Get().TeardownLevel();
    CAIActionManager::Get().ResetForLevel();
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    Rules().relations[0][1] = kRelationHostile;
    Rules().relations[1][0] = kRelationHostile;
    Rules().relations[0][0] = kRelationFriendly;
    frame_ = new VornObject(CrcStringConst("frame"));
    Place(frame_, 10.0f, 0.0f, 0.0f);
    vehicle_ = new CVehicle;
    vehicle_->AttachTo(frame_);
    Place(vehicle_, 3.0f, 1.0f, 4.0f);
    actor_ = CAIVehicle::CreateNamed(CrcStringConst("apc"));
    actor_->Init(0);
    actor_->InitVehicle(vehicle_);
    frame_->UpdateWorldMatrix(true);
  }
  void TearDown() override {
    // The destruction's explosion.
    CParticleEffectManager::Get().Reset();
    CAIActionManager::Get().Teardown();
    DestroyClassTableObject(actor_);
    vehicle_->Release();
    frame_->Release();
    CAIManager::Get().TeardownLevel();
    RulesTest::TearDown();
  }
  // A turret facing +z under the vehicle, found as the vehicle finds it.
  void AddTurret() {
    auto* turret = new VornObject(CrcStringConst("Turret"));
    turret->AttachTo(vehicle_);
    turret->Release();
    Place(turret, 0.0f, 1.0f, 0.0f);
    Matrix44& m = turret->Local();
    m.m[0] = 0.0f;
    m.m[2] = 1.0f;
    m.m[8] = -1.0f;
    m.m[10] = 0.0f;
    auto* gun = new VornObject(CrcStringConst("BMP_Cannon"));
    gun->AttachTo(turret);
    gun->Release();
    vehicle_->SetUpTurret(1.0f);
    frame_->UpdateWorldMatrix(true);
  }
  CAIActionHandle QueuePath() {
    CAIVehiclePathActionRequest request(actor_, Vector3{30.0f, 0.0f, 4.0f});
    const CAIActionHandle handle = CAIVehiclePathAction::Queue(request);
    actor_->AddAction(handle, kChannelKindCode, nullptr, false);
    return handle;
  }

  VornObject* frame_ = nullptr;
  CVehicle* vehicle_ = nullptr;
  CAIVehicle* actor_ = nullptr;
};

TEST_F(AIVehicleTest, ItsPointsAreTheVehiclesWorldAndLocalPositionsAndItSensesFarWithoutTheSightPenalty) {
  const Vector3 eye = actor_->GetEyePosition();
  EXPECT_EQ(eye.x, 13.0f);
  EXPECT_EQ(eye.y, 1.0f);
  EXPECT_EQ(eye.z, 4.0f);
  const Vector3 fire = actor_->GetFirePoint();
  EXPECT_EQ(fire.x, 13.0f);
  EXPECT_EQ(fire.y, 3.0f);
  EXPECT_EQ(fire.z, 4.0f);
  EXPECT_EQ(actor_->GetShotOrigin().y, 3.0f);
  // The position is the local matrix's translation.
  const Vector3 at = actor_->GetPosition();
  EXPECT_EQ(at.x, 3.0f);
  EXPECT_EQ(at.y, 1.0f);
  EXPECT_EQ(at.z, 4.0f);
  Vector3 aim{0.0f, 7.0f, 0.0f};
  actor_->AdjustAimHeight(aim);
  EXPECT_EQ(aim.y, 1.0f);
  EXPECT_EQ(actor_->GetScannerValue(), 10000.0f);
  EXPECT_NE(actor_->threat_list.sensing_flags & kSenseNoSightPenalty, 0u);
  EXPECT_STREQ(actor_->GetClassName(), "CAIVehicle");
  EXPECT_EQ(actor_->AsVehicle(), actor_);
  EXPECT_EQ(actor_->GetVehicleObject(), vehicle_);
  EXPECT_EQ(vehicle_->GetAIActor(), actor_);
  EXPECT_TRUE(actor_->IsReady(0));
  EXPECT_FALSE(actor_->IsDead());
  EXPECT_FALSE(actor_->IsIncapacitated());
  // It can target an actor of a hostile side only.
  RulesTestUnit enemy(1, Vector3{0.0f, 0.0f, 0.0f});
  RulesTestUnit friendly(0, Vector3{0.0f, 0.0f, 0.0f});
  enemy.soldier.threat_list.SetSide(1);
  friendly.soldier.threat_list.SetSide(0);
  EXPECT_TRUE(actor_->CanTarget(&enemy.soldier));
  EXPECT_FALSE(actor_->CanTarget(&friendly.soldier));
}

TEST_F(AIVehicleTest, TheHullConeTestsTheFlatDirectionAgainstTheHullsFirstAxis) {
  struct Case {
    Vector3 point;
    float cosine;
    bool seen;
  };
  // The eye stands at (13, 1, 4), the hull faces +x.
  const Case cases[] = {
      {{23.0f, 1.0f, 4.0f}, 0.5f, true},     // straight ahead
      {{23.0f, 60.0f, 4.0f}, 0.99f, true},   // high above ahead: the height does not count
      {{13.0f, 1.0f, 14.0f}, 0.5f, false},   // to the side
      {{13.0f, 1.0f, 14.0f}, 0.0f, true},    // to the side, a half-round cone
      {{3.0f, 1.0f, 4.0f}, -0.5f, false},    // behind
      {{3.0f, 1.0f, 4.0f}, -1.5f, true},     // behind, the all-round cosine
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.z << " cosine " << c.cosine);
    EXPECT_EQ(actor_->IsInFieldOfView(c.point, c.cosine, false, nullptr), c.seen);
    // Without a turret node the turret axis is the hull's.
    EXPECT_EQ(actor_->IsInFieldOfView(c.point, c.cosine, true, nullptr), c.seen);
  }
  // A given reference is used as it stands, not normalised.
  const Vector3 twice{2.0f, 0.0f, 0.0f};
  EXPECT_TRUE(actor_->IsInFieldOfView(Vector3{23.0f, 1.0f, 4.0f}, 1.5f, false, &twice));
}

TEST_F(AIVehicleTest, ATurretedVehicleLooksAlongItsTurretUnlessTheFacingIsOverridden) {
  AddTurret();
  ASSERT_TRUE(vehicle_->HasTurretNode());
  const Vector3 side{13.0f, 1.0f, 14.0f};
  const Vector3 ahead{23.0f, 1.0f, 4.0f};
  EXPECT_TRUE(actor_->IsInFieldOfView(side, 0.5f, true, nullptr));
  EXPECT_FALSE(actor_->IsInFieldOfView(ahead, 0.5f, true, nullptr));
  // Not asked for the turret, or overridden: the hull.
  EXPECT_FALSE(actor_->IsInFieldOfView(side, 0.5f, false, nullptr));
  actor_->actor_flags |= kActorFacingOverride;
  EXPECT_FALSE(actor_->IsInFieldOfView(side, 0.5f, true, nullptr));
  EXPECT_TRUE(actor_->IsInFieldOfView(ahead, 0.5f, true, nullptr));
}

TEST_F(AIVehicleTest, DisablingFinishesTheActionsEmptiesTheThreatsAndRunsOnceAlsoThroughTheDestruction) {
  QueuePath();
  actor_->Update(0.033f);
  ASSERT_NE(actor_->FindVehiclePathAction(), nullptr);
  CAIThreatEntry entry;
  entry.Init(nullptr, nullptr);
  entry.target_id = 7;
  actor_->threat_list.Entries().InsertSorted(entry);
  ASSERT_EQ(actor_->threat_list.Count(), 1);

  CAIVehicle::OnDisabled(actor_);
  EXPECT_TRUE(actor_->IsDisabled());
  EXPECT_TRUE(actor_->IsDead());
  EXPECT_TRUE(actor_->IsDown());
  EXPECT_TRUE(actor_->IsIncapacitated());
  EXPECT_FALSE(actor_->IsActive());
  EXPECT_EQ(actor_->threat_list.Count(), 0);
  EXPECT_EQ(actor_->FindVehiclePathAction(), nullptr);
  // The vehicle itself was destroyed, once.
  EXPECT_EQ(vehicle_->state_word, CVehicle::kStateDestroyed);
  EXPECT_FALSE(vehicle_->ActivateBody());

  // A second call and later updates change nothing: no action starts.
  const CAIActionHandle later = QueuePath();
  CAIVehicle::OnDisabled(actor_);
  actor_->Update(0.033f);
  actor_->Update(0.033f);
  EXPECT_TRUE(actor_->IsDisabled());
  const CAIAction* waiting = CAIActionManager::Get().Find(later);
  ASSERT_NE(waiting, nullptr);
  EXPECT_FALSE(waiting->HasFlag(kActionStarted));
}

TEST_F(AIVehicleTest, TheVehiclesDestructionDisablesItsAIVehicle) {
  QueuePath();
  actor_->Update(0.033f);
  ASSERT_TRUE(vehicle_->ActivateBody());
  EXPECT_TRUE(actor_->IsDisabled());
  EXPECT_FALSE(actor_->IsActive());
  EXPECT_EQ(actor_->FindVehiclePathAction(), nullptr);
}

TEST_F(AIVehicleTest, TheDisabledFlagIsSavedAsOneBitAndAShortStreamIsRefused) {
  CAIVehicle::OnDisabled(actor_);
  CBitBuffer buffer(4096);
  ASSERT_TRUE(actor_->SerializeActor(buffer, 4));
  const uint32_t written = buffer.GetPosition();
  CAIVehicle copy;
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(copy.SerializeActor(buffer, 5));
  EXPECT_EQ(buffer.GetPosition(), written);
  EXPECT_TRUE(copy.IsDisabled());
  EXPECT_TRUE(copy.IsDead());
  EXPECT_FALSE(copy.IsActive());
  // The copy loads disabled and stays silent.
  copy.Update(0.033f);
  EXPECT_EQ(copy.threat_list.Count(), 0);

  // The same share without its last bit does not read.
  uint32_t start = 0;
  std::unique_ptr<CBitBuffer> exact = TruncatedStream(buffer, written - 1, &start);
  ASSERT_TRUE(exact->SetPosition(start));
  CAIVehicle refused;
  EXPECT_FALSE(refused.SerializeActor(*exact, 5));
}

TEST_F(AIVehicleTest, TheSecondWeaponIsBusyWhileItsShotTimerRuns) {
  EXPECT_FALSE(actor_->IsSecondWeaponBusy());
  AddTurret();
  CMountedWeapon* second = vehicle_->TurretWeapon(1);
  ASSERT_NE(second, nullptr);
  second->shotTimer = 0.0f;
  EXPECT_FALSE(actor_->IsSecondWeaponBusy());
  second->shotTimer = 0.25f;
  EXPECT_TRUE(actor_->IsSecondWeaponBusy());
}

TEST_F(AIVehicleTest, WithoutNavigationNoPointIsClearAndTheSearchAnswersThePointItself) {
  EXPECT_FALSE(CAIVehicle::IsPointClear(Vector3{0.0f, 0.0f, 0.0f}, 3.0f));
  const Vector3 found = CAIVehicle::FindClearPointNear(*actor_, Vector3{20.0f, 0.0f, 5.0f}, 2.0f);
  EXPECT_EQ(found.x, 20.0f);
  EXPECT_EQ(found.y, 0.0f);
  EXPECT_EQ(found.z, 5.0f);
}

}  // namespace
