// The physics world in the program's own path: the real level start of the
// sample level "outpost" loads its three collision meshes, registers the
// package's templates, builds the bodies of the world's yard and settles;
// every frame steps the world four sub-steps; rays answer with the level's
// triangles, materials and objects; the crate's pieces fly and come to
// rest; the teardown leaves no kit object.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/level/sample_level_driver.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "physics/collision_layers.h"
#include "physics/physics_body.h"
#include "physics/physics_kit.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit.h"
#include "platform/physics/kit_contact_cache.h"
#include "render/level_render.h"
#include "render/scene_node.h"
#include "world/game_object.h"

namespace {

class PhysicsWorldSampleTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    SetLogLevel(LogLevel::Info);
    SetLogSink([this](LogLevel, const char*, const std::string& text) { log_.push_back(text); });
  }
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(LogLevel::Warning);
    SampleLevelDriverTest::TearDown();
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> log_;
};

VornObject* FindUnder(VornBaseNode* node, uint32_t hash) {
  if (node == nullptr) return nullptr;
  if (node->IsType(kTypeVornObject) && node->NameHash() == hash) return static_cast<VornObject*>(node);
  for (VornBaseNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    if (VornObject* found = FindUnder(child, hash)) return found;
  return nullptr;
}

// A game object of the level's world by name.
CGameObject* WorldObject(const char* name) {
  return CGameObject::FromNode(FindUnder(CLevelRender::Get().world_object, CrcString(0, name)));
}

CPhysicsBody* BodyOf(const char* name) {
  CGameObject* object = WorldObject(name);
  return object != nullptr ? object->GetBody() : nullptr;
}

struct Ray {
  bool struck;
  RayHit hit;
};

Ray Cast(float x, float y, float z, float dx, float dy, float dz, uint32_t layer) {
  const Vector4 from{x, y, z, 1.0f};
  const Vector4 to{x + dx, y + dy, z + dz, 1.0f};
  Ray ray{};
  ray.hit.request = 0xFF;
  ray.struck = CPhysicsManager::Get().CastRay(&from, &to, &ray.hit, layer, 0);
  return ray;
}

TEST_F(PhysicsWorldSampleTest, TheLevelStartBuildsTheWorldFromTheLevelsMeshesAndTemplates) {
  StartUp();
  EnterGame("outpost");
  CPhysicsManager& physics = CPhysicsManager::Get();
  ASSERT_NE(physics.GetWorld(), nullptr);
  EXPECT_TRUE(physics.IsOn());
  // Three meshes on layers 1, 16 and 17, their objects resolved to the
  // world's nodes.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(physics.LevelMesh(i).Loaded()) << i;
  EXPECT_EQ(physics.LevelMesh(0).body->GetCollisionFilterInfo(), 1u);
  EXPECT_EQ(physics.LevelMesh(1).body->GetCollisionFilterInfo(), 16u);
  EXPECT_EQ(physics.LevelMesh(2).body->GetCollisionFilterInfo(), 17u);
  EXPECT_TRUE(Logged("level mesh 1: "));
  EXPECT_TRUE(Logged("physics world settled: 61 steps, 17 template bodies, 3 constraints"));
  // The yard's template, the characters' "ragdoll" (whose shapes wait for
  // the first character), the gore burst's body chunks (whose shapes wait
  // for the first burst), the burning crate's, the jeep's chassis (built
  // with the jeep) and the prop camera's camera prop (whose shape waits for
  // a lost battle to hand the view to it).
  EXPECT_TRUE(Logged("(6 physics templates, 16 shapes)"));
  EXPECT_NE(physics.FindTemplate(CrcStringConst("GB_prp_InGameCamera_physics")), nullptr);
  // The jeep's chassis is dynamic, of its physics block's mass, with no
  // wake-up flags.
  CPhysicsTemplate* jeep = physics.FindTemplate(CrcStringConst("jeep"));
  ASSERT_NE(jeep, nullptr);
  ASSERT_EQ(jeep->bodies.size(), 1u);
  const PhysicsBodyDescription& chassis = jeep->bodies.begin()->second;
  EXPECT_EQ(chassis.nodeHash, CrcStringConst("jeep"));
  EXPECT_EQ(chassis.mass, 1500.0f);
  EXPECT_EQ(chassis.flags, 0u);
  // The package's templates and the yard's thirteen bodies, ids in build
  // order after the three level meshes.
  EXPECT_NE(physics.FindTemplate(CrcStringConst("outpost_physics")), nullptr);
  // The yard's thirteen, the placed watch post's, the crate prop's, the jeep's
  // chassis, the shed window's glass slab and the eleven of each of the ten start soldiers' and two civilians' ragdolls
  // (Alpha's fifth soldier and the two of the indoor garrison among them).
  EXPECT_EQ(physics.TemplateBodyCount(), 17u + 12u * 11u);
  const char* names[] = {"yard_crate", "yard_lid",    "yard_plank", "door_frame", "door_leaf", "mixed_block",
                         "floater",    "spare_post",  "spare_panel", "chain_a",   "chain_b",   "culvert",
                         "lake_crate"};
  for (const char* name : names) {
    CPhysicsBody* body = BodyOf(name);
    ASSERT_NE(body, nullptr) << name;
    EXPECT_GE(body->Id(), 4u) << name;
    EXPECT_EQ(body->GetOwner(), WorldObject(name)) << name;
  }
  // Layers: the floater's mass ends in .123; the mixed block keeps layer 2.
  EXPECT_EQ(BodyOf("floater")->GetCollisionFilterInfo(), uint32_t{collision_layer::kFloatingBody});
  EXPECT_EQ(BodyOf("lake_crate")->GetCollisionFilterInfo(), uint32_t{collision_layer::kFloatingBody});
  EXPECT_EQ(BodyOf("mixed_block")->GetCollisionFilterInfo(), uint32_t{collision_layer::kMovingBody});
  EXPECT_EQ(BodyOf("door_frame")->GetCollisionFilterInfo(), uint32_t{collision_layer::kLevelMesh});
  // The pieces under "p_physics_inactive" wait out of the world; the door's
  // leaf waits fixed for a bullet; their joints wait parked on both bodies.
  EXPECT_FALSE(BodyOf("yard_lid")->IsInWorld());
  EXPECT_FALSE(BodyOf("spare_panel")->IsInWorld());
  EXPECT_TRUE(BodyOf("door_leaf")->IsFixed());
  EXPECT_EQ(BodyOf("door_leaf")->ParkedConstraints().size(), 1u);
  EXPECT_EQ(BodyOf("door_frame")->ParkedConstraints().size(), 1u);
  EXPECT_EQ(BodyOf("spare_post")->ParkedConstraints().size(), 1u);
  EXPECT_TRUE(BodyOf("chain_a")->ParkedConstraints().empty());
  // The crate rests on the ground after the settling.
  EXPECT_NEAR(BodyOf("yard_crate")->GetPosition().y, 0.5f, 0.05f);

  // Each frame steps four sub-steps.
  const uint64_t before = physics.GetWorld()->GetSubstepsTaken();
  for (int i = 0; i < 5; ++i) Frame(33);
  EXPECT_EQ(physics.GetWorld()->GetSubstepsTaken() - before, 20u);

  // Rays: the top of the farmhouse's north wall (material 10, object
  // "bunker"), the ground, the netting over the yard wall only for bodies'
  // layers, the camera screen only for cameras.
  const Ray roof = Cast(0, 20, 12, 0, -40, 0, collision_layer::kSightRay);
  ASSERT_TRUE(roof.struck);
  EXPECT_NEAR(roof.hit.point.y, 3.2f, 1e-3f);
  EXPECT_NEAR(roof.hit.normal.y, 1.0f, 1e-3f);
  EXPECT_EQ(roof.hit.material, 10);
  EXPECT_EQ(roof.hit.kind, 1);
  ASSERT_NE(roof.hit.object, nullptr);
  EXPECT_EQ(roof.hit.object->NameHash(), CrcStringConst("bunker"));
  EXPECT_EQ(roof.hit.body, physics.LevelMesh(0).body);
  const Ray ground = Cast(-50, 10, 50, 0, -20, 0, collision_layer::kSightRay);
  ASSERT_TRUE(ground.struck);
  EXPECT_NEAR(ground.hit.point.y, 0.0f, 1e-3f);
  EXPECT_EQ(ground.hit.material, 12);
  EXPECT_EQ(ground.hit.object->NameHash(), CrcStringConst("ground"));
  const Ray sight = Cast(-10, 2.5f, 0, -15, 0, 0, collision_layer::kSightRay);
  EXPECT_FALSE(sight.struck);
  const Ray moving = Cast(-10, 2.5f, 0, -15, 0, 0, collision_layer::kMovingBody);
  ASSERT_TRUE(moving.struck);
  EXPECT_NEAR(moving.hit.point.x, -20.0f, 1e-3f);
  EXPECT_EQ(moving.hit.material, 11);
  EXPECT_EQ(moving.hit.object, nullptr);  // only the main mesh names objects
  EXPECT_FALSE(Cast(25, 2.5f, 0, 10, 0, 0, collision_layer::kSightRay).struck);
  const Ray camera = Cast(25, 2.5f, 0, 10, 0, 0, collision_layer::kCameraRay);
  ASSERT_TRUE(camera.struck);
  EXPECT_EQ(camera.hit.material, 14);
  // A body: the crate's top, its material and its game object.
  const Ray crate = Cast(-30, 5, 20, 0, -10, 0, collision_layer::kWeaponRay);
  ASSERT_TRUE(crate.struck);
  EXPECT_NEAR(crate.hit.point.y, 1.0f, 0.06f);
  EXPECT_EQ(crate.hit.material, 3);
  EXPECT_EQ(crate.hit.kind, 2);
  EXPECT_EQ(crate.hit.object, static_cast<VornObject*>(WorldObject("yard_crate")));
  EXPECT_EQ(crate.hit.body, BodyOf("yard_crate"));
  // The culvert's mesh from "physics_temp".
  const Ray culvert = Cast(-40, 5, 26, 0, -10, 0, collision_layer::kSightRay);
  ASSERT_TRUE(culvert.struck);
  EXPECT_NEAR(culvert.hit.point.y, 0.5f, 1e-3f);
  EXPECT_EQ(culvert.hit.kind, 1);
  EXPECT_EQ(culvert.hit.object, static_cast<VornObject*>(WorldObject("culvert")));
  // Line tests.
  const Vector4 a{-10, 2.5f, 0, 1}, b{-25, 2.5f, 0, 1};
  EXPECT_FALSE(physics.IsLineBlocked(&a, &b, collision_layer::kSightRay, 0));
  EXPECT_TRUE(physics.IsLineBlocked(&a, &b, collision_layer::kMovingBody, 0));
  ReturnToShell();
  EXPECT_EQ(physics.GetWorld(), nullptr);
  EXPECT_EQ(PhysicsKitBlocksOutstandingAtStop(), 0u);
  EXPECT_EQ(physics.LiveBodyCount(), 0);
  Quit();
}

TEST_F(PhysicsWorldSampleTest, TheDestroyedCratesPiecesFlyAndComeToRestOnTheGround) {
  StartUp();
  EnterGame("outpost");
  CPhysicsManager& physics = CPhysicsManager::Get();
  CPhysicsBody* lid = BodyOf("yard_lid");
  CPhysicsBody* plank = BodyOf("yard_plank");
  ASSERT_NE(lid, nullptr);
  ASSERT_NE(plank, nullptr);
  // The world's copies start with the default flag word: mark the pieces
  // removable (0x8000) as the package's own records are.
  for (const char* name : {"yard_lid", "yard_plank"}) WorldObject(name)->SetFlagWord(0x8007);
  ASSERT_TRUE(ExecuteConsoleCommand("Object.HitPoints yard_crate 100"));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage yard_crate 100"));
  EXPECT_TRUE(Logged("destroyed"));
  ASSERT_TRUE(lid->IsInWorld());
  ASSERT_TRUE(plank->IsInWorld());
  Frame(33);
  EXPECT_GT(std::fabs(lid->GetLinearVelocity().y) + std::fabs(lid->GetLinearVelocity().x), 0.1f);
  // Awake pieces are listed, and wait for their removal (flag 0x8000).
  EXPECT_EQ(physics.PendingRemovals().size(), 2u);
  for (int i = 0; i < 300; ++i) Frame(33);
  for (CPhysicsBody* piece : {lid, plank}) {
    EXPECT_LT(piece->GetPosition().y, 0.4f);
    EXPECT_GT(piece->GetPosition().y, -0.05f);
    EXPECT_LT(std::fabs(piece->GetLinearVelocity().y), 0.05f);
  }
  // The pieces' game objects follow their bodies.
  EXPECT_NEAR(WorldObject("yard_lid")->world.m[13], lid->GetPosition().y, 1e-4f);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Physics.Bodies"));
  EXPECT_TRUE(Logged("waiting body"));
  EXPECT_TRUE(Logged("2 waiting, 149 template bodies"));
  ASSERT_TRUE(ExecuteConsoleCommand("Physics.Ray 0 20 12 0 -40 0"));
  EXPECT_TRUE(Logged("ray on layer 11 struck (0.000, 3.200, 12.000), normal (0.000, 1.000, 0.000), material 10"));
  ASSERT_TRUE(ExecuteConsoleCommand("Physics.Ray 0 300 0 0 1 0"));
  EXPECT_TRUE(Logged("ray on layer 11 struck nothing"));
  ReturnToShell();
  EXPECT_EQ(PhysicsKitBlocksOutstandingAtStop(), 0u);
  Quit();
}

TEST_F(PhysicsWorldSampleTest, ShellGameShellGameWithBodiesAwakeLeavesNoKitObject) {
  StartUp();
  for (int round = 0; round < 2; ++round) {
    EnterGame("outpost");
    ASSERT_TRUE(ExecuteConsoleCommand("Object.HitPoints yard_crate 100"));
    ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage yard_crate 100"));
    CPhysicsManager::Get().SetBodiesEnabled(WorldObject("spare_post"), kWakeScript);
    EXPECT_TRUE(BodyOf("spare_panel")->IsInWorld());
    EXPECT_TRUE(BodyOf("spare_panel")->ParkedConstraints().empty());
    for (int i = 0; i < 3; ++i) Frame(33);
    EXPECT_GT(CPhysicsManager::Get().AwakeBodyCount(), 0u);
    ReturnToShell();
    EXPECT_FALSE(PhysicsKitRunning());
    EXPECT_EQ(PhysicsKitBlocksOutstandingAtStop(), 0u) << round;
    EXPECT_EQ(kit::HookBlocksOutstanding(), 0u);
    EXPECT_FALSE(kit::MemoryHooksSet());
  }
  Quit();
}

TEST_F(PhysicsWorldSampleTest, ThePhysicsSnapshotOfTheSampleLevelTravelsWithBodiesAwake) {
  StartUp();
  EnterGame("outpost");
  CPhysicsManager& physics = CPhysicsManager::Get();
  for (const char* name : {"yard_lid", "yard_plank"}) WorldObject(name)->SetFlagWord(0x8007);
  ASSERT_TRUE(ExecuteConsoleCommand("Object.HitPoints yard_crate 100"));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage yard_crate 100"));
  Frame(33);
  CPhysicsBody* lid = BodyOf("yard_lid");
  const kit::Vec3 position = lid->GetPosition();
  const kit::Vec3 velocity = lid->GetLinearVelocity();
  ASSERT_TRUE(lid->IsActive());
  CBitBuffer buffer(1 << 16);
  ASSERT_TRUE(physics.Serialize(buffer, 4));
  const uint32_t written = buffer.GetPosition();
  for (int i = 0; i < 10; ++i) Frame(33);
  EXPECT_NE(lid->GetPosition().y, position.y);
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(physics.Serialize(buffer, 5));
  EXPECT_EQ(buffer.GetPosition(), written);
  EXPECT_EQ(lid->GetPosition().y, position.y);
  EXPECT_EQ(lid->GetLinearVelocity().x, velocity.x);
  EXPECT_EQ(physics.PendingRemovals().size(), 2u);
  // A snapshot naming a body that does not exist is refused.
  CBitBuffer bad(64);
  bad.WriteBits(40, 16);
  bad.WriteBits(1, 16);
  bad.WriteBits(1, 16);
  bad.WriteBits(999, 16);
  ASSERT_TRUE(bad.SetPosition(0));
  EXPECT_FALSE(physics.Serialize(bad, 5));
  ReturnToShell();
  Quit();
}

// The crate's pieces fall and come to rest on the ground and on each other.
// A physics snapshot taken while they touch, read back after the world has
// moved on, gives the touching pairs their points and impulses back: the
// pieces then step exactly as they did after the save.
TEST_F(PhysicsWorldSampleTest, TheContactsOfTouchingBodiesTravelInThePhysicsSnapshot) {
  StartUp();
  EnterGame("outpost");
  CPhysicsManager& physics = CPhysicsManager::Get();
  for (const char* name : {"yard_lid", "yard_plank"}) WorldObject(name)->SetFlagWord(0x8007);
  ASSERT_TRUE(ExecuteConsoleCommand("Object.HitPoints yard_crate 100"));
  ASSERT_TRUE(ExecuteConsoleCommand("Object.Damage yard_crate 100"));
  for (int i = 0; i < 20; ++i) Frame(33);
  std::vector<kit::ContactManifoldState> cache;
  kit::GetContactCache(physics.GetWorld(), cache);
  ASSERT_FALSE(cache.empty()) << "nothing touches after 20 frames";
  std::vector<CPhysicsBody*> pieces;
  for (const char* name : {"yard_lid", "yard_plank"})
    if (CPhysicsBody* body = BodyOf(name)) pieces.push_back(body);
  ASSERT_FALSE(pieces.empty());
  const auto trace = [&] {
    std::vector<float> values;
    for (int i = 0; i < 30; ++i) {
      Frame(33);
      for (CPhysicsBody* body : pieces) {
        const kit::Vec3 p = body->GetPosition();
        const kit::Vec3 v = body->GetLinearVelocity();
        values.insert(values.end(), {p.x, p.y, p.z, v.x, v.y, v.z});
      }
    }
    return values;
  };
  CBitBuffer buffer(1 << 20);
  ASSERT_TRUE(physics.Serialize(buffer, 4));
  const uint32_t written = buffer.GetPosition();
  const std::vector<float> saved_run = trace();
  ASSERT_TRUE(buffer.SetPosition(0));
  ASSERT_TRUE(physics.Serialize(buffer, 5));
  EXPECT_EQ(buffer.GetPosition(), written);
  // Read back and not yet stepped, the world saves what it read.
  CBitBuffer again(1 << 20);
  ASSERT_TRUE(physics.Serialize(again, 4));
  EXPECT_EQ(again.GetPosition(), written);
  const std::vector<float> read_run = trace();
  ASSERT_EQ(read_run.size(), saved_run.size());
  for (size_t i = 0; i < saved_run.size(); ++i)
    ASSERT_EQ(read_run[i], saved_run[i]) << "value " << i % 6 << " of frame " << i / (6 * pieces.size()) + 1;
  ReturnToShell();
  Quit();
}

// A physics share whose touching pairs are cut, name no body, name one body
// twice, hold no points or too many, or hold a value that is no number is
// refused, saying which.
TEST_F(PhysicsWorldSampleTest, BadTouchingPairsInThePhysicsSnapshotAreRefusedByName) {
  StartUp();
  EnterGame("outpost");
  CPhysicsManager& physics = CPhysicsManager::Get();
  const uint16_t lid = BodyOf("yard_lid")->Id();
  const uint16_t plank = BodyOf("yard_plank")->Id();
  ASSERT_NE(lid, 0);
  ASSERT_NE(plank, 0);
  struct Case {
    const char* name;
    uint32_t pairs;
    uint16_t a, b;
    uint32_t points;
    int points_written;
    float value;
    const char* refusal;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"more pairs than bits", 3000, lid, plank, 1, 1, 0.0f, "more touching pairs than the stream holds"},
      {"unknown body", 1, lid, 999, 1, 1, 0.0f, "a touching pair's id names no body"},
      {"one body twice", 1, lid, lid, 1, 1, 0.0f, "a touching pair names one body twice"},
      {"no points", 1, lid, plank, 0, 1, 0.0f, "a touching pair's point count is not 1 to 4"},
      {"five points", 1, lid, plank, 5, 5, 0.0f, "a touching pair's point count is not 1 to 4"},
      {"points cut", 1, lid, plank, 3, 1, 0.0f, "a touching pair's points run past the end"},
      {"not a number", 1, lid, plank, 1, 1, nan, "a touching pair holds a value that is not a finite number"},
  };
  for (const Case& c : cases) {
    log_.clear();
    CBitBuffer bad(1 << 16);
    bad.WriteBits(physics.NextBodyId(), 16);
    bad.WriteBits(1, 16);  // the next system group
    bad.WriteBits(0, 16);  // no listed bodies
    bad.WriteBits(0, 16);  // no waiting removals
    bad.WriteBits(c.pairs, 16);
    bad.WriteBits(c.a, 16);
    bad.WriteBits(c.b, 16);
    bad.WriteFloat(0.03f);
    bad.WriteFloat(0.03f);
    bad.WriteBits(c.points & 7u, 3);
    for (int p = 0; p < c.points_written; ++p) {
      for (int f = 0; f < kit::ContactPointState::kFloatCount; ++f) bad.WriteFloat(f == 5 ? c.value : 0.5f);
      for (int i = 0; i < kit::ContactPointState::kIntCount; ++i) bad.WriteBits(0, 32);
      bad.WriteBool(true);
    }
    // The stream ends where the writing ended.
    CBitBuffer stream(bad.Data(), (bad.GetPosition() + 7) / 8, false);
    ASSERT_TRUE(stream.SetPosition(0));
    EXPECT_FALSE(physics.Serialize(stream, 5)) << c.name;
    EXPECT_TRUE(Logged(c.refusal)) << c.name;
  }
  ReturnToShell();
  Quit();
}

}  // namespace
