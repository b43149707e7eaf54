// The physics manager on a world without a package: contact cues, the
// frame's sub-steps, delayed removals, barrier walls, anchors, the body
// state's size, bodies from templates (layers, motion types, shapes,
// groups), wake-ups and parked joints.
#include "physics/physics_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_kit.h"
#include "platform/physics/kit_change_count.h"
#include "platform/physics/kit_constraints.h"
#include "platform/physics/kit_shapes.h"
#include "platform/physics/kit_world.h"
#include "world/game_object.h"

namespace {

// The template key shared by the shapes, bodies and joints made here. CreateBodiesForObject gets
// the same key, so it finds them.
constexpr uint32_t kKey = 0x5EED0001u;

// The manager is a single shared object, so what one test leaves in it reaches the next. SetUp
// therefore clears the level and the templates before it starts a level, and doesn't rely on the
// previous test's clean-up.
class PhysicsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    physics_.ShutdownLevel();
    physics_.ReleaseTemplates();
    ASSERT_TRUE(physics_.InitLevel());
  }
  void TearDown() override {
    // The bodies go first, while the world they may be in still exists. Only then is the level
    // shut down, and the objects are released after it.
    for (CGameObject* object : objects_) CGameObject::ReleaseBody(object, false);
    physics_.ShutdownLevel();
    // Children are created after their parents, so going backwards releases a child before its
    // parent.
    for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) (*it)->Release();
    physics_.ReleaseTemplates();
    CClock::GetGameClock().SetScale(1.0f);
  }
  // A game object at (x, y, z), under `parent` when given.
  CGameObject* Object(const char* name, float x, float y, float z, CGameObject* parent = nullptr) {
    auto* object = new CGameObject(CrcString(0, name));
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix, which gives the identity. The
    // position then goes into 12 to 14.
    for (int i = 0; i < 16; ++i) object->Local().m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    object->Local().m[12] = x;
    object->Local().m[13] = y;
    object->Local().m[14] = z;
    // Attached before the world matrix is worked out, so with a parent the position counts as
    // relative to it.
    if (parent != nullptr) object->AttachTo(parent);
    object->UpdateWorldMatrix(true);
    // Kept in creation order. Tests index this list, with the root they make first at 0.
    objects_.push_back(object);
    return object;
  }
  // Returns the manager's own record and not the local one, so a test can still change the
  // placement or add hull points before the shape is built.
  PhysicsShapeRecord& Shape(const char* name, uint32_t kind, uint32_t material) {
    PhysicsShapeRecord shape;
    shape.nameHash = CrcString(0, name);
    shape.templateKey = kKey;
    shape.kind = kind;
    shape.material = material;
    shape.halfExtents[0] = shape.halfExtents[1] = shape.halfExtents[2] = 0.5f;
    shape.radius = 0.5f;
    physics_.AddTemplate(shape);
    return *physics_.FindShapeRecord(shape.nameHash, kKey);
  }
  // The node name ties a description to the game object of the same name, since both are hashed
  // with CrcString.
  void Body(const char* node, float mass, std::vector<const char*> shapes, uint32_t flags = 0) {
    PhysicsBodyDescription body;
    body.nodeHash = CrcString(0, node);
    body.templateKey = kKey;
    body.mass = mass;
    body.friction = 0.5f;
    body.flags = flags;
    for (const char* s : shapes) body.shapeHashes.push_back(CrcString(0, s));
    physics_.AddBodyDescription(body);
  }
  CPhysicsManager& physics_ = CPhysicsManager::Get();
  std::vector<CGameObject*> objects_;
};

// Swapping the materials must not change the cue: (3, 8) and (8, 3) both take row 8. Rows go up to
// 15. With 16 or 200 as the larger one there is no row and the cue is 0, even though the other
// material is valid.
TEST(ContactSoundTable, TheLargerMaterialPicksTheRow) {
  struct Case {
    uint32_t a, b, cue;
  } cases[] = {
      {3, 8, 0x45B8E38Bu},  {8, 3, 0x45B8E38Bu},  {15, 4, 0x5E4EF3FFu}, {0, 15, 0x5E4EF3FFu},
      {0, 0, 0x5E4EF3FFu},  {9, 1, 0x9F53AC1Du},  {10, 6, 0x45B8E38Bu}, {14, 14, 0xCD6C3394u},
      {16, 0, 0u},          {3, 200, 0u},
  };
  for (const Case& c : cases) EXPECT_EQ(ContactSoundCue(c.a, c.b), c.cue) << c.a << " " << c.b;
}

TEST_F(PhysicsManagerTest, AFrameTakesFourSubStepsUnlessTheGameRunsAtATenthOrSlower) {
  kit::World* world = physics_.GetWorld();
  ASSERT_NE(world, nullptr);
  struct Case {
    float scale, dt;
    // The limit is inclusive: a scale of 0.1 already drops to one sub-step, while 0.11 still takes
    // four. A frame of zero length takes none.
    uint64_t substeps;
  } cases[] = {{1.0f, 1.0f / 30, 4}, {0.11f, 1.0f / 30, 4}, {0.1f, 1.0f / 30, 1}, {1.0f, 0.0f, 0}};
  for (const Case& c : cases) {
    CClock::GetGameClock().SetScale(c.scale);
    // The world's counter keeps running from case to case, so only the difference belongs to this
    // frame.
    const uint64_t before = world->GetSubstepsTaken();
    physics_.Update(c.dt);
    EXPECT_EQ(world->GetSubstepsTaken() - before, c.substeps) << c.scale << " " << c.dt;
  }
}

TEST_F(PhysicsManagerTest, OfFortyWaitingRemovalsTheFirstNineGoAtOnce) {
  physics_.SettleWorld();
  std::vector<CPhysicsBody*> bodies;
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  // The boxes are 1 wide and 2 apart, so they don't touch each other.
  for (int i = 0; i < 40; ++i) {
    CGameObject* owner = Object("piece", static_cast<float>(i) * 2.0f, 5.0f, 0.0f);
    owner->SetFlagWord(0x8007);
    owner->packedWord = 60;  // 59 seconds to wait
    m.m[12] = static_cast<float>(i) * 2.0f;
    CPhysicsBody* body = MakeBoxBody({0.5f, 0.5f, 0.5f}, m, 3);
    owner->SetBody(body);
    body->SetOwner(owner);
    // The owner keeps the body alive from here on, which is why the list can still be read after
    // bodies have left the world.
    body->RemoveReference();
    physics_.AddBodyToWorld(body, false);
    physics_.OnEntityActivated(body);
    bodies.push_back(body);
  }
  ASSERT_EQ(physics_.PendingRemovals().size(), 40u);
  EXPECT_EQ(bodies[0]->RemovalDelay(), 59.0f);
  // The first nine leave although each had 59 seconds to wait and no time has passed. The length
  // of the queue causes it, not the delay: 40 - 9 leaves 31.
  physics_.Update(0.0f);
  ASSERT_EQ(physics_.PendingRemovals().size(), 31u);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(bodies[i]->IsInWorld(), i >= 9) << i;
    EXPECT_EQ((bodies[i]->Flags() & CPhysicsBody::kFlagRemoved) != 0, i < 9) << i;
  }
  // The rest keep their order, so the tenth body is now at the front.
  EXPECT_EQ(physics_.PendingRemovals()[0], bodies[9]);
  EXPECT_EQ(bodies[9]->RemovalDelay(), 59.0f);  // a paused frame subtracts nothing
  // With 31 waiting, another frame removes nothing more; the early removal isn't a fixed number
  // per frame.
  physics_.Update(0.0f);
  EXPECT_EQ(physics_.PendingRemovals().size(), 31u);
  physics_.Update(1.0f / 30);
  EXPECT_FLOAT_EQ(bodies[9]->RemovalDelay(), 59.0f - 1.0f / 30);
}

TEST_F(PhysicsManagerTest, BarrierWallsTakeTheFirstSystemGroupOnTheLayerOfSurfaceEleven) {
  EXPECT_EQ(physics_.BarrierSystemGroup(), 1u);
  const Vector4 a{10, 0, 0, 1}, b{10, 0, 10, 1};
  physics_.AddWallBody(&a, &b, 7);
  ASSERT_EQ(physics_.WallBodies().size(), 1u);
  CPhysicsBody* wall = physics_.WallBodies()[0].body;
  ASSERT_NE(wall, nullptr);
  // The high 16 bits are the system group and the low 16 the layer: group 1 and layer 16 give
  // 0x00010010.
  EXPECT_EQ(wall->GetCollisionFilterInfo(), 0x00010010u);
  EXPECT_TRUE(wall->IsFixed());
  EXPECT_EQ(wall->GetProperty(CPhysicsBody::kWallIdProperty), 7u);
  // The wall stands over the middle of the line from a to b, so z is 5, with its centre 3.5 above
  // the points.
  const kit::Vec3 p = wall->GetPosition();
  EXPECT_FLOAT_EQ(p.x, 10.0f);
  EXPECT_FLOAT_EQ(p.y, 3.5f);
  EXPECT_FLOAT_EQ(p.z, 5.0f);
  // A moving body's ray meets it; a sight ray passes.
  const Vector4 from{5, 2, 5, 1}, to{15, 2, 5, 1};
  RayHit hit;
  hit.request = 0x09;
  EXPECT_TRUE(physics_.CastRay(&from, &to, &hit, collision_layer::kMovingBody, 0));
  // The ray meets the near face, slightly before the line at x = 10, because the wall has
  // thickness.
  EXPECT_NEAR(hit.point.x, 9.9f, 0.06f);
  EXPECT_EQ(hit.material, 11);
  EXPECT_FALSE(physics_.IsLineBlocked(&from, &to, collision_layer::kSightRay, 0));
  physics_.RemoveWallBody(7);
  EXPECT_TRUE(physics_.WallBodies().empty());
  // The same ray that met the wall must now pass, so the body has left the world and not only the
  // list.
  EXPECT_FALSE(physics_.IsLineBlocked(&from, &to, collision_layer::kMovingBody, 0));
}

// An answer kept from the first ray would pass the "nothing" case but fail the others. Each case
// changes a different thing an answer depends on: position, filter word, membership of the world,
// the shape, the layer table or a step.
TEST_F(PhysicsManagerTest, ARayAskedAgainSeesEveryChangeMadeSinceAndNothingElse) {
  // A box across a ray; after each change the same ray must answer as the
  // changed world does, and with no change in between exactly as before.
  struct Case {
    const char* name;
    std::function<void(CPhysicsBody*)> change;
    // Puts back what outlives the box or what the clean-up needs. Left disabled, the layer pair
    // would make the first ray of the "stepped" case miss.
    std::function<void(CPhysicsBody*)> undo;
    bool hitAfter;
    float xAfter;  // where the ray meets the box after the change
  } cases[] = {
      {"nothing", [](CPhysicsBody*) {}, [](CPhysicsBody*) {}, true, 9.5f},
      {"moved",
       [](CPhysicsBody* b) {
         b->SetPosition({8.0f, 2.0f, 5.0f});
       },
       [](CPhysicsBody*) {}, true, 7.5f},
      // The ray's system group: parts of one group never meet.
      {"filter word", [](CPhysicsBody* b) { b->SetCollisionFilterInfo(16u | 7u << 16); },
       [](CPhysicsBody*) {}, false, 0.0f},
      {"left the world", [this](CPhysicsBody* b) { physics_.GetWorld()->RemoveEntity(b); },
       [this](CPhysicsBody* b) { physics_.GetWorld()->AddEntity(b, false); }, false, 0.0f},
      {"ray-invisible shape",
       [](CPhysicsBody* b) { const_cast<kit::Shape*>(b->GetShape())->SetRayInvisible(true); },
       [](CPhysicsBody* b) { const_cast<kit::Shape*>(b->GetShape())->SetRayInvisible(false); }, false, 0.0f},
      {"layer table", [this](CPhysicsBody*) { physics_.GetFilter()->DisableCollisionsBetween(2, 16); },
       [this](CPhysicsBody*) { physics_.GetFilter()->EnableCollisionsBetween(2, 16); }, false, 0.0f},
      {"stepped",
       [this](CPhysicsBody* b) {
         b->SetMotionType(kit::MotionType::Dynamic);
         b->SetLinearVelocity({-30.0f, 0.0f, 0.0f});
         // At -30 for 0.1 seconds the box moves 3 back, from 10 to 7, so its near face is at 6.5.
         // It falls too little in that time to get out of the ray's way.
         physics_.GetWorld()->StepSubsteps(0.1f, 1);
       },
       [](CPhysicsBody*) {}, true, 6.5f},
  };
  for (const Case& c : cases) {
    Matrix44 m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    m.m[12] = 10.0f;
    m.m[13] = 2.0f;
    m.m[14] = 5.0f;
    CPhysicsBody* box = MakeFixedBoxBody({0.5f, 0.5f, 0.5f}, m, 5);
    // Layer 16 in group 0. The ray below is cast with group 7, so they meet until the filter word
    // case gives the box group 7 as well.
    box->SetCollisionFilterInfo(16);
    physics_.GetWorld()->AddEntity(box, false);
    const Vector4 from{5, 2, 5, 1}, to{15, 2, 5, 1};
    RayHit first;
    first.request = 0x0B;
    ASSERT_TRUE(physics_.CastRay(&from, &to, &first, collision_layer::kMovingBody, 7)) << c.name;
    // The box is centred at x = 10 with half-extent 0.5, so its near face is at 9.5.
    EXPECT_NEAR(first.point.x, 9.5f, 0.06f) << c.name;
    c.change(box);
    RayHit again;
    again.request = 0x0B;
    // Read after the change and before the ray, so a count that moves can only come from the ray
    // itself.
    const uint64_t count = kit::WorldChangeCount();
    EXPECT_EQ(physics_.CastRay(&from, &to, &again, collision_layer::kMovingBody, 7), c.hitAfter) << c.name;
    EXPECT_EQ(kit::WorldChangeCount(), count) << c.name << ": a ray changes nothing";
    if (c.hitAfter) {
      EXPECT_NEAR(again.point.x, c.xAfter, 0.06f) << c.name;
      EXPECT_EQ(again.material, 5) << c.name;
    }
    if (std::string(c.name) == "nothing") {
      // Compared byte by byte: with no change in between, the second answer must be identical and
      // not just close.
      EXPECT_EQ(std::memcmp(&again.point, &first.point, sizeof(first.point)), 0);
      EXPECT_EQ(std::memcmp(&again.normal, &first.normal, sizeof(first.normal)), 0);
    }
    c.undo(box);
    // The box is back in the world by now, even in the case that took it out. It has to leave
    // before the next case puts its own box in the same place.
    if (box->GetWorld() != nullptr) physics_.GetWorld()->RemoveEntity(box);
    box->RemoveReference();
  }
}

TEST_F(PhysicsManagerTest, AnAnchoredBodyOnlyRattlesAlongItsOwnAxisOne) {
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  m.m[13] = 50.0f;
  CPhysicsBody* body = MakeBoxBody({0.5f, 0.5f, 0.5f}, m, 5);
  physics_.GetWorld()->AddEntity(body, true);
  physics_.AnchorBody(body);
  kit::ConstraintInstance* anchor = body->Anchor();
  ASSERT_NE(anchor, nullptr);
  physics_.AnchorBody(body);  // a second anchor is never made
  EXPECT_EQ(body->Anchor(), anchor);
  // Axis 1 may slide 0.2 either way, while axis 0 starts at 0 and leaves no play. The limits are
  // compared exactly, so a rounded constant would fail.
  auto* data = static_cast<kit::GenericData*>(anchor->GetData());
  EXPECT_EQ(data->linearMin[1], -0.2f);
  EXPECT_EQ(data->linearMax[1], 0.2f);
  EXPECT_EQ(data->linearMin[0], 0.0f);
  EXPECT_EQ(data->twistLimit, 0.04712389f);
  EXPECT_EQ(data->coneLimit, 0.25132743f);
  // The other end is the world's fixed body, so the anchor holds the body to a place and not to a
  // neighbour.
  EXPECT_EQ(anchor->GetEntityA(), physics_.GetWorld()->GetFixedRigidBody());
  // Gravity and a sideways push: at most 0.2 down, nothing sideways.
  body->ApplyLinearImpulse({20.0f, 0.0f, 0.0f});
  // Two seconds in 240 sub-steps, long enough for a body that isn't held to drift well out of
  // these bounds. The extra 0.02 allows for the solver's give.
  for (int i = 0; i < 60; ++i) physics_.GetWorld()->StepSubsteps(1.0f / 30, 4);
  EXPECT_NEAR(body->GetPosition().x, 0.0f, 0.02f);
  EXPECT_GE(body->GetPosition().y, 50.0f - 0.2f - 0.02f);
  // A fixed body is never anchored; releasing twice is harmless.
  physics_.ReleaseAnchor(body);
  EXPECT_FALSE(body->IsAnchored());
  physics_.ReleaseAnchor(body);
  physics_.GetWorld()->RemoveEntity(body);
  body->RemoveReference();
}

TEST_F(PhysicsManagerTest, ABodysStateTakes422BitsAsleepAnd678Awake) {
  Matrix44 m{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  m.m[13] = 10.0f;
  CPhysicsBody* body = MakeBoxBody({0.5f, 0.5f, 0.5f}, m, 5);
  CBitBuffer out(256);
  body->WriteState(out);  // out of a world: asleep
  EXPECT_EQ(out.GetPosition(), 422u);
  physics_.GetWorld()->AddEntity(body, true);
  body->SetLinearVelocity({1.0f, 2.0f, 3.0f});
  CBitBuffer awake(256);
  body->WriteState(awake);
  // An awake body adds 256 bits to the 422. Both sizes are pinned because a reader has to consume
  // exactly what was written.
  EXPECT_EQ(awake.GetPosition(), 678u);
  // Read back onto the body moved elsewhere.
  body->SetPosition({4.0f, 4.0f, 4.0f});
  body->SetLinearVelocity({0.0f, 0.0f, 0.0f});
  // Rewinds to the first bit, since writing left the position at the end.
  ASSERT_TRUE(awake.SetPosition(0));
  body->ReadState(awake);
  // The read ends on the bit where the write ended. If they differed, anything stored after this
  // body would be read from the wrong place.
  EXPECT_EQ(awake.GetPosition(), 678u);
  EXPECT_EQ(body->GetPosition().y, 10.0f);
  EXPECT_EQ(body->GetLinearVelocity().z, 3.0f);
  physics_.GetWorld()->RemoveEntity(body);
  body->RemoveReference();
}

TEST_F(PhysicsManagerTest, TemplateBodiesTakeTheirLayerAndMotionFromTheirShapesAndMass) {
  Shape("ball", 1, 0);
  Shape("ball2", 1, 0);
  Shape("cube", 0, 5);
  Shape("net", 0, 11);
  Shape("glass", 0, 14);
  // The first two rows show that 12.123 isn't an upper limit on mass: 12.125 gives layer 2, but so
  // do the lighter cubes of 4 and 5. Only a mass very close to 12.123 selects layer 3. Mass 0
  // makes a body fixed, and one ball alone gets sphere inertia, while two balls already count as a
  // box.
  struct Case {
    const char* node;
    float mass;
    std::vector<const char*> shapes;
    uint32_t layer;
    kit::MotionType motion;
  } cases[] = {
      {"float", 12.123f, {"cube"}, 3, kit::MotionType::BoxInertia},
      {"heavy", 12.125f, {"cube"}, 2, kit::MotionType::BoxInertia},
      {"one_ball", 4.0f, {"ball"}, 2, kit::MotionType::SphereInertia},
      {"two_balls", 4.0f, {"ball", "ball2"}, 2, kit::MotionType::BoxInertia},
      {"ball_box", 4.0f, {"ball", "cube"}, 2, kit::MotionType::BoxInertia},
      {"mixed", 5.0f, {"cube", "net"}, 2, kit::MotionType::BoxInertia},
      {"netting", 5.0f, {"net"}, 16, kit::MotionType::BoxInertia},
      {"screen", 0.0f, {"glass"}, 17, kit::MotionType::Fixed},
      {"wall", 0.0f, {"cube"}, 1, kit::MotionType::Fixed},
  };
  CGameObject* root = Object("root", 0, 0, 0);
  float x = 0.0f;
  for (const Case& c : cases) {
    Body(c.node, c.mass, c.shapes);
    // Each object stands 3 further along x, so the unit-sized bodies start clear of each other.
    Object(c.node, x += 3.0f, 10.0f, 0.0f, root);
  }
  Body("nothing", 5.0f, {"missing"});
  Object("nothing", -3.0f, 10.0f, 0.0f, root);
  // The last argument is the system group. With 0 the filter word is just the layer, which is what
  // the table lists.
  physics_.CreateBodiesForObject(root, kKey, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The root is at index 0, so case i is at i + 1, and the mixed body of case 5 is at 6 below.
    CPhysicsBody* body = objects_[i + 1]->GetBody();
    ASSERT_NE(body, nullptr) << cases[i].node;
    EXPECT_EQ(body->GetCollisionFilterInfo(), cases[i].layer) << cases[i].node;
    EXPECT_EQ(body->GetMotionType(), cases[i].motion) << cases[i].node;
    EXPECT_TRUE(body->IsInWorld()) << cases[i].node;
  }
  EXPECT_EQ(objects_.back()->GetBody(), nullptr);  // a body without a shape is not built
  // The mixed body's children keep their own layers.
  const auto* list = static_cast<const kit::ListShape*>(objects_[6]->GetBody()->GetShape());
  ASSERT_EQ(list->GetType(), kit::ShapeType::List);
  EXPECT_EQ(list->GetChildFilterInfo(0), 2u);
  EXPECT_EQ(list->GetChildFilterInfo(1), 16u);
}

TEST_F(PhysicsManagerTest, AShapeIsPlacedOnlyWhenItsPlacementIsNotTheIdentity) {
  PhysicsShapeRecord& plain = Shape("plain", 0, 0);
  PhysicsShapeRecord& moved = Shape("moved", 0, 0);
  // Set before BuildShape, because the record keeps the first shape it builds and a later change
  // wouldn't reach it.
  moved.translation[1] = 1.0f;
  PhysicsShapeRecord& hull = Shape("hull", 3, 0);
  hull.translation[1] = 1.0f;
  // The bits of i pick the signs, which gives the 8 corners of a unit cube: i = 5 has bits 0 and 2
  // set and becomes (0.5, -0.5, 0.5).
  for (int i = 0; i < 8; ++i)
    hull.hullVertices.insert(hull.hullVertices.end(), {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f,
                                                       (i & 4) ? 0.5f : -0.5f});
  kit::Shape* a = physics_.BuildShape(plain);
  kit::Shape* b = physics_.BuildShape(moved);
  kit::Shape* c = physics_.BuildShape(hull);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->GetType(), kit::ShapeType::Box);
  EXPECT_EQ(b->GetType(), kit::ShapeType::Transform);
  // A convex hull that is only moved gets the lighter translate wrapper, while the moved box above
  // gets a full transform.
  EXPECT_EQ(c->GetType(), kit::ShapeType::ConvexTranslate);
  // Built once: the record keeps it.
  kit::Shape* again = physics_.BuildShape(plain);
  EXPECT_EQ(again, a);
  // Each BuildShape call hands out a reference of its own, so the plain shape is released twice,
  // once as a and once as again.
  for (kit::Shape* s : {a, b, c, again}) s->RemoveReference();
}

TEST_F(PhysicsManagerTest, ANewGroupIsTakenOnceForAllBodiesOfOneObject) {
  Shape("cube", 0, 0);
  Body("part_a", 2.0f, {"cube"});
  Body("part_b", 2.0f, {"cube"});
  CGameObject* root = Object("machine", 0, 0, 0);
  CGameObject* a = Object("part_a", 0, 5, 0, root);
  CGameObject* b = Object("part_b", 2, 5, 0, root);
  // Taking a group here tells the test which number comes next.
  const uint16_t next = physics_.TakeSystemGroup();
  // A group of -1 asks for a new one. If next is 2, both parts get group 3 and the filter word
  // 0x00030002.
  physics_.CreateBodiesForObject(root, kKey, -1);
  ASSERT_TRUE(a->GetBody() && b->GetBody());
  EXPECT_EQ(a->GetBody()->GetCollisionFilterInfo(), static_cast<uint32_t>(next + 1) << 16 | 2u);
  EXPECT_EQ(b->GetBody()->GetCollisionFilterInfo(), a->GetBody()->GetCollisionFilterInfo());
  // Only one number was used in between, however many bodies were built. A group per body would
  // give next + 3 here.
  EXPECT_EQ(physics_.TakeSystemGroup(), next + 2);
}

TEST_F(PhysicsManagerTest, WakeUpsMatchTheirKindAndSkipPropsAndFlaggedChildren) {
  Shape("cube", 0, 0);
  // With flag 0x08 these bodies start fixed in spite of their mass of 5, and the weapon wake-up is
  // the kind that frees them.
  Body("leaf", 5.0f, {"cube"}, 0x08);
  Body("skipped", 5.0f, {"cube"}, 0x08);
  Body("below_skipped", 5.0f, {"cube"}, 0x08);
  CGameObject* root = Object("door", 0, 0, 0);
  CGameObject* leaf = Object("leaf", 0, 5, 0, root);
  CGameObject* skipped = Object("skipped", 3, 5, 0, root);
  // Has to be set before the bodies are created, because it decides where CreateBodiesForObject
  // stops going down the tree.
  skipped->SetFlagWord(0x0407);
  CGameObject* below = Object("below_skipped", 3, 8, 0, skipped);
  physics_.CreateBodiesForObject(root, kKey, 0);
  ASSERT_NE(leaf->GetBody(), nullptr);
  // The flagged child is a physics root: its bodies are built on their own.
  EXPECT_EQ(skipped->GetBody(), nullptr);
  physics_.CreateBodiesForObject(skipped, kKey, 0);
  ASSERT_TRUE(skipped->GetBody() && below->GetBody());
  EXPECT_TRUE(leaf->GetBody()->IsFixed());
  // The wrong kind of wake-up must leave the leaf as it is, so the next call shows that the kind
  // matters.
  physics_.SetBodiesEnabled(root, kWakeExplosion);
  EXPECT_TRUE(leaf->GetBody()->IsFixed());
  physics_.SetBodiesEnabled(root, kWakeWeapon);
  EXPECT_FALSE(leaf->GetBody()->IsFixed());
  EXPECT_TRUE(skipped->GetBody()->IsFixed());
  EXPECT_TRUE(below->GetBody()->IsFixed());  // nothing below a skipped child
  // Woken itself, the flagged child wakes its own children.
  physics_.SetBodiesEnabled(skipped, kWakeWeapon);
  EXPECT_FALSE(skipped->GetBody()->IsFixed());
  EXPECT_FALSE(below->GetBody()->IsFixed());
}

TEST_F(PhysicsManagerTest, AJointToAnInactivePieceWaitsOnBothAndOnlyJointsBetweenBodiesArePutAside) {
  Shape("cube", 0, 0);
  Body("post", 4.0f, {"cube"});
  Body("panel", 2.0f, {"cube"});
  Body("link", 2.0f, {"cube"});
  PhysicsConstraintDescription joint;
  joint.kind = 2;
  joint.nodeA = CrcString(0, "post");
  joint.nodeB = CrcString(0, "panel");
  joint.templateKey = kKey;
  physics_.AddConstraintDescription(joint);
  // The same description is used again with another second node, which gives two joints that both
  // start at the post.
  joint.nodeB = CrcString(0, "link");
  physics_.AddConstraintDescription(joint);
  CGameObject* root = Object("rig", 0, 0, 0);
  CGameObject* post = Object("post", 0, 20, 0, root);
  // This node sits between the post and the panel and marks what is below it as inactive, so the
  // panel gets a body that stays out of the world.
  auto* inactive = new VornObject(CrcStringConst("p_physics_inactive"));
  inactive->AttachTo(post);
  // Once attached, the node is kept by its parent. It isn't in objects_, so TearDown doesn't
  // release it.
  inactive->Release();
  CGameObject* panel = Object("panel", 1.2f, 0, 0, static_cast<CGameObject*>(nullptr));
  panel->AttachTo(inactive);
  CGameObject* link = Object("link", 0, 22, 0, root);
  // The panel's world matrix was worked out before it had a parent. It has to be updated again
  // before bodies are placed from it.
  root->UpdateWorldMatrix(true);
  physics_.CreateBodiesForObject(root, kKey, 0);
  CPhysicsBody* postBody = post->GetBody();
  CPhysicsBody* panelBody = panel->GetBody();
  ASSERT_TRUE(postBody && panelBody && link->GetBody());
  EXPECT_FALSE(panelBody->IsInWorld());
  // The waiting joint is listed on both bodies, so whichever comes into the world last can find
  // it.
  EXPECT_EQ(postBody->ParkedConstraints().size(), 1u);
  EXPECT_EQ(panelBody->ParkedConstraints().size(), 1u);
  EXPECT_EQ(physics_.GetWorld()->GetNumConstraints(), 1);  // post-link
  // The script's wake-up puts the panel in; the joint follows.
  physics_.SetBodiesEnabled(root, kWakeScript);
  EXPECT_TRUE(panelBody->IsInWorld());
  EXPECT_TRUE(postBody->ParkedConstraints().empty());
  EXPECT_TRUE(panelBody->ParkedConstraints().empty());
  EXPECT_EQ(physics_.GetWorld()->GetNumConstraints(), 2);
  // Taking the post out parks its two joints, never its anchor.
  physics_.AnchorBody(postBody);
  ASSERT_TRUE(postBody->IsAnchored());
  physics_.RemoveBodyFromWorld(postBody);
  EXPECT_FALSE(postBody->IsInWorld());
  // The two are the joints to the panel and to the link. A third entry would mean the anchor had
  // been parked as well.
  EXPECT_EQ(postBody->ParkedConstraints().size(), 2u);
  // The link never left the world, but its joint needs both bodies, so the link lists it as parked
  // too.
  EXPECT_EQ(link->GetBody()->ParkedConstraints().size(), 1u);
  physics_.AddBodyToWorld(postBody, false);
  EXPECT_TRUE(postBody->ParkedConstraints().empty());
}

}  // namespace
