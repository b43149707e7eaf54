// The AI prop on props of the test's own: where it stands, the aim point
// with and without its "targetposition" node and its body (the aim ray
// against the prop and against another object in the way), dead and down
// from the hit points, and its saved body flag.
#include "ai/ai_prop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/ai_tuning.h"
#include "ai/ai_test_support.h"
#include "core/serial/bit_buffer.h"
#include "foundation/class_table.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_world.h"
#include "render/scene_node.h"
#include "world/game_object.h"

namespace {

// Starts from an all-zero matrix, so the four diagonal ones must be set to get an identity; the
// translation sits in elements 12 to 14.
Matrix44 At(float x, float y, float z) {
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  return m;
}

class AIPropTest : public ::testing::Test {
 protected:
  // The tuning and the physics manager are singletons shared by all tests, so both are reset here.
  // ShutdownLevel comes first in case an earlier test left a level open. A failed InitLevel skips
  // the test body, but TearDown still runs.
  void SetUp() override {
    CAITuning::Get().SetDefaults();
    CAITuning::Get().PostProcess();
    physics_.ShutdownLevel();
    ASSERT_TRUE(physics_.InitLevel());
  }
  // The order matters: actors go while the objects they point to still exist, bodies are released
  // while the physics world is still up, and the objects are released last, newest first.
  void TearDown() override {
    for (CAIProp* actor : actors_) DestroyClassTableObject(actor);
    for (CGameObject* object : objects_) CGameObject::ReleaseBody(object, false);
    physics_.ShutdownLevel();
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) (*it)->Release();
  }
  // The fixture keeps the creation reference until TearDown, so tests must not release the object
  // themselves. The world matrix is updated at once because GiveBody places the box from it.
  CGameObject* Object(float x, float y, float z) {
    auto* object = new CGameObject(CrcStringConst("prop"));
    object->Local() = At(x, y, z);
    object->UpdateWorldMatrix(true);
    objects_.push_back(object);
    return object;
  }
  // A fixed box of half size 0.5 on the object, in the physics world.
  void GiveBody(CGameObject* object) {
    CPhysicsBody* body = MakeFixedBoxBody({0.5f, 0.5f, 0.5f}, object->world, 3);
    body->SetCollisionFilterInfo(collision_layer::kMovingBody);
    object->SetBody(body);
    body->SetOwner(object);
    // Gives up the creation reference. The object must hold the body by now, since AddEntity still
    // uses it.
    body->RemoveReference();
    physics_.GetWorld()->AddEntity(body, false);
  }
  // The node shooters aim at, at the offset from the prop.
  static void AddTargetNode(CGameObject* object, float x, float y, float z) {
    auto* node = new VornObject(CAIProp::kTargetNodeName);
    node->AttachTo(object);
    // The attachment keeps the node alive from here on; the parent's update below then carries the
    // new offset into the node's world matrix.
    node->Release();
    node->Local() = At(x, y, z);
    object->UpdateWorldMatrix(true);
  }
  // Tests add the target node and the body before calling this, so that Setup sees the finished
  // object.
  CAIProp* Actor(CGameObject* object, uint16_t side = 1) {
    CAIProp* actor = CAIProp::CreateNamed(CrcStringConst("prop"));
    actor->Setup(side, object);
    actors_.push_back(actor);
    return actor;
  }

  CPhysicsManager& physics_ = CPhysicsManager::Get();
  std::vector<CGameObject*> objects_;
  std::vector<CAIProp*> actors_;
};

TEST_F(AIPropTest, APropWithoutNodeOrBodyStandsAndIsAimedAtWhereItsObjectIs) {
  CGameObject* object = Object(4.0f, 1.0f, -2.0f);
  CAIProp* actor = Actor(object, 3);
  EXPECT_EQ(actor->side, 3u);
  EXPECT_EQ(actor->GetPropObject(), object);
  EXPECT_EQ(object->GetAIActor(), actor);
  EXPECT_EQ(actor->AsProp(), actor);
  EXPECT_EQ(actor->AsVehicle(), nullptr);
  EXPECT_TRUE(actor->IsReady(0));
  EXPECT_STREQ(actor->GetClassName(), "CAIProp");
  EXPECT_EQ(actor->PropFlags(), 0u);
  EXPECT_EQ(actor->GetTargetNode(), nullptr);
  for (const Vector3& p : {actor->GetPosition(), actor->GetEyePosition(), actor->GetBodyPosition(),
                           actor->GetAimPoint()}) {
    EXPECT_EQ(p.x, 4.0f);
    EXPECT_EQ(p.y, 1.0f);
    EXPECT_EQ(p.z, -2.0f);
  }
  // The shooter is 16 units away along x, but with no body there is no surface to find, so the aim
  // point stays at x = 4.
  const Vector3 shooter{20.0f, 1.0f, -2.0f};
  EXPECT_EQ(actor->GetAimPointFor(&shooter).x, 4.0f);
}

TEST_F(AIPropTest, TheTargetNodeIsTheBasePointAndABodyRaisesItWithoutAShooter) {
  CGameObject* object = Object(4.0f, 0.0f, 0.0f);
  AddTargetNode(object, 0.0f, 1.5f, 0.0f);
  CAIProp* plain = Actor(object);
  ASSERT_NE(plain->GetTargetNode(), nullptr);
  // The object's height 0 plus the node's offset 1.5; the prop's own position does not move with
  // the node.
  EXPECT_EQ(plain->GetAimPoint().y, 1.5f);
  EXPECT_EQ(plain->GetPosition().y, 0.0f);

  CGameObject* heavy = Object(-4.0f, 0.0f, 0.0f);
  GiveBody(heavy);
  CAIProp* bodied = Actor(heavy);
  EXPECT_EQ(bodied->PropFlags(), CAIProp::kFlagHadBody);
  const Vector3 aim = bodied->GetAimPoint();
  EXPECT_EQ(aim.x, -4.0f);
  // This prop has no target node and its origin is at height 0, so the whole 2.0 is the raise. The
  // box itself reaches only to 0.5.
  EXPECT_EQ(aim.y, 2.0f);
  EXPECT_EQ(aim.z, 0.0f);
}

TEST_F(AIPropTest, TheAimRayGivesThePropsOwnSurfaceTowardTheShooterAndTheBasePointWhenSomethingElseIsInTheWay) {
  // The node stands behind the box, seen from a shooter at +x.
  CGameObject* object = Object(0.0f, 1.0f, 0.0f);
  // The node lands at world x = -1, half a unit short of the box, which spans -0.5 to 0.5.
  AddTargetNode(object, -1.0f, 0.0f, 0.0f);
  GiveBody(object);
  CAIProp* actor = Actor(object);
  const Vector3 shooter{10.0f, 1.0f, 0.0f};
  const Vector3 surface = actor->GetAimPointFor(&shooter);
  // The box's face at x = -0.5, stepped 0.1 toward the shooter.
  EXPECT_NEAR(surface.x, -0.4f, 0.06f);
  EXPECT_EQ(surface.y, 1.0f);
  EXPECT_NEAR(surface.z, 0.0f, 1e-4f);

  // Another object between the node and the prop: the base point.
  CGameObject* wall = Object(-0.8f, 1.0f, 0.0f);
  // Spans x from -0.9 to -0.7, between the node at -1 and the prop's face at -0.5. GiveBody's half
  // size of 0.5 would span -1.3 to -0.3 and swallow the node.
  CPhysicsBody* body = MakeFixedBoxBody({0.1f, 1.0f, 1.0f}, wall->world, 3);
  body->SetCollisionFilterInfo(collision_layer::kMovingBody);
  wall->SetBody(body);
  body->SetOwner(wall);
  body->RemoveReference();
  physics_.GetWorld()->AddEntity(body, false);
  const Vector3 base = actor->GetAimPointFor(&shooter);
  EXPECT_EQ(base.x, -1.0f);
  EXPECT_EQ(base.y, 1.0f);
  EXPECT_EQ(base.z, 0.0f);
}

TEST_F(AIPropTest, OnlyHitPointsOfExactlyZeroMakeThePropDeadAndDown) {
  struct Case {
    int16_t hit_points;
    bool dead;
  };
  // The -1 case tells a test for exactly zero from one for zero or less: a negative count still
  // reads as alive.
  const Case cases[] = {{0, true}, {-1, false}, {1, false}, {50, false}};
  CGameObject* object = Object(0.0f, 0.0f, 0.0f);
  CAIProp* actor = Actor(object);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hit_points);
    object->hit_points = c.hit_points;
    EXPECT_EQ(actor->IsDead(), c.dead);
    EXPECT_EQ(actor->IsDown(), c.dead);
    EXPECT_EQ(actor->IsIncapacitated(), c.dead);
  }
  // Damage stops at 0, so a destroyed prop is dead.
  object->hit_points = 10;
  object->SetHitPoints(10, 10, 1);
  // 25 damage on 10 points would leave -15, which would not count as dead; the stop at 0 is what
  // makes the prop die.
  ASSERT_TRUE(object->DamageAt(CGameObject::kDamageBullet, 25, object->WorldPosition(), 0, nullptr));
  EXPECT_EQ(object->HitPoints(), 0);
  EXPECT_TRUE(actor->IsDead());
}

TEST_F(AIPropTest, TheBodyFlagIsSavedAndAShortStreamIsRefused) {
  CGameObject* object = Object(0.0f, 0.0f, 0.0f);
  GiveBody(object);
  CAIProp* actor = Actor(object);
  CBitBuffer buffer(4096);
  // Mode 4 writes the record and mode 5 reads it back.
  ASSERT_TRUE(actor->SerializeActor(buffer, 4));
  const uint32_t written = buffer.GetPosition();
  // Never set up with an object, so its flag and its side can come only from the stream.
  CAIProp copy;
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(copy.SerializeActor(buffer, 5));
  // The read must consume exactly what was written, or whatever follows in a longer stream would
  // be misread.
  EXPECT_EQ(buffer.GetPosition(), written);
  EXPECT_EQ(copy.PropFlags(), CAIProp::kFlagHadBody);
  EXPECT_EQ(copy.side, 1u);

  uint32_t start = 0;
  // One bit less than the full record, the smallest cut that must make the read fail.
  std::unique_ptr<CBitBuffer> exact = TruncatedStream(buffer, written - 1, &start);
  ASSERT_TRUE(exact->SetPosition(start));
  CAIProp refused;
  EXPECT_FALSE(refused.SerializeActor(*exact, 5));
}

}  // namespace
