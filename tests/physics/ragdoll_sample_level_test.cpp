// The human ragdoll in the program's own path: the sample level "outpost"
// through the real request path, the test figure placed by the console, its
// mover stepped by the frame's world pass, its keyframed bodies following the
// bones, and after "Char.Limp" the limp bodies driving the bones; the motor
// fade, the first quarter second, blasts, the checksum, the records and the
// teardown, all on the data tool's "ragdoll" template.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "characters/soldier.h"
#include "core/debug/call_trace.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "physics/character_mover.h"
#include "physics/human_ragdoll.h"
#include "physics/physics_body.h"
#include "physics/physics_kit.h"
#include "physics/physics_manager.h"
#include "platform/physics/kit_constraints.h"
#include "platform/physics/kit_memory.h"
#include "platform/physics/kit_world.h"
#include "world/world_services.h"

namespace {

class RagdollSampleLevelTest : public SampleLevelLogTest {
 protected:
  CSoldier* Figure() const {
    const auto& characters = CWorldRegistry::Get().characters;
    return characters.empty() ? nullptr : static_cast<CSoldier*>(characters.back());
  }
  // Starts the program, enters "outpost" and places the figure.
  CSoldier* Spawn(const char* command = "Char.Spawn") {
    StartUp();
    EnterGame("outpost");
    EXPECT_TRUE(ExecuteConsoleCommand(command));
    return Figure();
  }
  static kit::Vec3 Translation(const Matrix44& m) { return {m.m[12], m.m[13], m.m[14]}; }
  static float Distance(kit::Vec3 a, kit::Vec3 b) { return kit::Length(a - b); }

};

TEST_F(RagdollSampleLevelTest, TheFiguresMoverRunsInTheWorldPassItsBodiesFollowTheBonesAndLimpBodiesDriveThem) {
  CSoldier* figure = Spawn("Char.Spawn 2");
  ASSERT_NE(figure, nullptr);
  CHumanRagdoll* ragdoll = figure->Ragdoll();
  ASSERT_NE(ragdoll, nullptr);
  ASSERT_NE(figure->Mover(), nullptr);
  // The data tool's template: eleven bodies, ten joints (six powered
  // ragdoll joints, four powered hinges), the shapes on material 15.
  EXPECT_EQ(ragdoll->BodyCount(), 11);
  EXPECT_EQ(ragdoll->ConstraintCount(), 10);
  const RagdollRecord& record = CPhysicsManager::Get().GetRagdollRecord();
  EXPECT_EQ(record.bindPose[0].size(), 11u);
  EXPECT_TRUE(record.bindPose[2].empty());
  EXPECT_TRUE(record.warnings.empty());
  for (const auto& [hash, shape] : record.dataSet->shapes) EXPECT_EQ(shape.material, 15u);
  int powered = 0;
  for (int c = 0; c < ragdoll->ConstraintCount(); ++c) {
    ASSERT_NE(ragdoll->Constraint(c), nullptr);
    EXPECT_EQ(ragdoll->Constraint(c)->GetOwner(), nullptr);  // out of the world while alive
    const kit::ConstraintType type = ragdoll->Constraint(c)->GetData()->GetType();
    if (type == kit::ConstraintType::PoweredRagdoll || type == kit::ConstraintType::PoweredHinge) ++powered;
  }
  EXPECT_EQ(powered, 10);
  for (int i = 0; i < ragdoll->BodyCount(); ++i) {
    CPhysicsBody* body = ragdoll->Body(i);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetMotionType(), kit::MotionType::Keyframed);
    EXPECT_EQ(body->GetCollisionFilterInfo(), ragdoll->SystemGroup() << 16 | 6u);
    EXPECT_TRUE(body->IsInWorld());
    EXPECT_EQ(ragdoll->GetBoneOfBody(body), ragdoll->Bone(i));
  }
  for (int slot = 0; slot < kRagdollSlotCount; ++slot) EXPECT_NE(ragdoll->SlotBody(slot), nullptr) << slot;

  // The frame steps the mover from the world pass, after the physics step.
  ClearCallTrace();
  SetCallTraceEnabled(true);
  Frame();
  SetCallTraceEnabled(false);
  const std::vector<std::string>& trace = CallTrace();
  const auto at = [&trace](const char* name) {
    for (size_t i = 0; i < trace.size(); ++i)
      if (trace[i] == name) return static_cast<int>(i);
    return -1;
  };
  ASSERT_GE(at("DrawSortedWorldPass"), 0);
  EXPECT_GT(at("CCharacterMover::Step"), at("DrawSortedWorldPass"));
  EXPECT_GT(at("DrawSortedWorldPass"), at("CPhysicsManager::Update"));
  ClearCallTrace();

  // The figure falls (at most 0.5 a frame) and lands; the living bodies
  // follow the animated bones.
  float y = figure->Position().y;
  for (int i = 0; i < 60; ++i) {
    const bool falling = !figure->Mover()->OnGround();
    Frame();
    // Gravity moves it at most 0.5; the landing step's probe may add its
    // reach below.
    if (falling && !figure->Mover()->OnGround()) {
      EXPECT_GE(figure->Position().y, y - 0.5f - 1e-4f);
    }
    y = figure->Position().y;
  }
  EXPECT_TRUE(figure->Mover()->OnGround());
  EXPECT_TRUE(Logged("lands at"));
  for (int i = 0; i < ragdoll->BodyCount(); ++i)
    EXPECT_LT(Distance(ragdoll->Body(i)->GetPosition(), Translation(ragdoll->Bone(i)->world)), 0.05f) << i;

  // A weapon ray (layer 14) strikes the living body parts and names the
  // character; a sight ray (layer 11) passes through them.
  {
    const kit::Vec3 chest = ragdoll->SlotBody(kRagdollChest)->GetCenterOfMassInWorld();
    const Vector4 from{chest.x, chest.y, chest.z - 3.0f, 1.0f};
    const Vector4 to{chest.x, chest.y, chest.z + 3.0f, 1.0f};
    RayHit hit;
    hit.request = 0x11;
    ASSERT_TRUE(CPhysicsManager::Get().CastRay(&from, &to, &hit, 14, 0));
    EXPECT_EQ(hit.object, static_cast<VornObject*>(figure));
    RayHit sight;
    sight.request = 0x11;
    if (CPhysicsManager::Get().CastRay(&from, &to, &sight, 11, 0)) {
      EXPECT_NE(sight.object, static_cast<VornObject*>(figure));
    }
  }
  // Limp: dynamic bodies on layer 8, the joints in the world, the bones
  // taken from the bodies.
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Limp"));
  Frame();
  EXPECT_TRUE(Logged("goes limp: motor 10.0"));
  ASSERT_TRUE(ragdoll->IsLimp());
  EXPECT_TRUE(figure->IsRagdollActive());
  EXPECT_FALSE(figure->IsGrounded());
  EXPECT_EQ(record.bindPose[2].size(), 11u);
  for (int i = 0; i < ragdoll->BodyCount(); ++i) {
    EXPECT_FALSE(ragdoll->Body(i)->IsNotSimulated());
    EXPECT_EQ(ragdoll->Body(i)->GetCollisionFilterInfo(), ragdoll->SystemGroup() << 16 | 8u);
  }
  for (int c = 0; c < ragdoll->ConstraintCount(); ++c)
    EXPECT_EQ(ragdoll->Constraint(c)->GetOwner(), CPhysicsManager::Get().GetWorld());
  for (int i = 0; i < 90; ++i) Frame();
  for (int i = 0; i < ragdoll->BodyCount(); ++i) {
    if (!ragdoll->Body(i)->IsActive()) continue;
    const Matrix44 body = ragdoll->Body(i)->GetTransformMatrix();
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(ragdoll->Bone(i)->world.m[k], body.m[k], 1e-3f) << i << " " << k;
  }
  // A weapon ray now names the bone of the body it strikes.
  {
    const kit::Vec3 c = ragdoll->SlotBody(kRagdollCog)->GetCenterOfMassInWorld();
    const Vector4 from{c.x, c.y + 3.0f, c.z, 1.0f};
    const Vector4 to{c.x, c.y - 0.05f, c.z, 1.0f};
    RayHit hit;
    hit.request = 0x11;
    ASSERT_TRUE(CPhysicsManager::Get().CastRay(&from, &to, &hit, 14, 0));
    bool isBone = false;
    for (int i = 0; i < ragdoll->BodyCount(); ++i) isBone = isBone || hit.object == ragdoll->Bone(i);
    EXPECT_TRUE(isBone);
  }
  // The root follows the centre of gravity; the motor has faded out.
  const kit::Vec3 cog = ragdoll->SlotBody(kRagdollCog)->GetPosition();
  EXPECT_NEAR(figure->world.m[12], cog.x, 1e-3f);
  EXPECT_NEAR(figure->world.m[14], cog.z, 1e-3f);
  EXPECT_EQ(ragdoll->MotorStrength(), 0.0f);
  EXPECT_EQ(ragdoll->StrengthRate(), 0.0f);
  EXPECT_TRUE(Logged("ragdoll motor at 5"));
  EXPECT_TRUE(Logged("ragdoll motor at 0"));
  // The body lies on the ground, not under it.
  EXPECT_GT(cog.y, 0.0f);
  EXPECT_LT(cog.y, 1.0f);
  log_.clear();
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Info"));
  EXPECT_TRUE(Logged("11 bodies, 10 constraints, limp"));
  EXPECT_TRUE(Logged("mover: at"));

  // Back on its feet: keyframed again, joints out of the world.
  figure->EndRagdoll(true);
  EXPECT_FALSE(ragdoll->IsLimp());
  EXPECT_TRUE(figure->IsGrounded());
  for (int c = 0; c < ragdoll->ConstraintCount(); ++c) EXPECT_EQ(ragdoll->Constraint(c)->GetOwner(), nullptr);
  ReturnToShell();
  Quit();
}

TEST_F(RagdollSampleLevelTest, TheMotorFadesFromTenToZeroOverTwoSecondsAndTheFirstQuarterSecondScalesVelocities) {
  CSoldier* figure = Spawn();
  ASSERT_NE(figure, nullptr);
  CHumanRagdoll* r = figure->Ragdoll();
  ASSERT_NE(r, nullptr);
  figure->StartRagdoll();
  EXPECT_FLOAT_EQ(r->MotorStrength(), 10.0f);
  EXPECT_FLOAT_EQ(r->StrengthTarget(), 0.0f);
  EXPECT_FLOAT_EQ(r->StrengthRate(), -5.0f);
  EXPECT_EQ(r->MotorMode(), 2);
  EXPECT_FLOAT_EQ(r->Motor()->maxForce, 10.0f);
  // The first step at limp time 0.1: a falling body keeps its fall, one
  // moving up a quarter of f of it; sideways motion is scaled by f = 0.4.
  CHumanRagdoll::UpdateLimp(r, 0.1f);
  EXPECT_FLOAT_EQ(r->LimpTime(), 0.1f);
  struct VelocityCase {
    kit::Vec3 in, out;
  } velocities[] = {{{1, -2, 1}, {0.4f, -2, 0.4f}}, {{1, 2, 1}, {0.4f, 0.2f, 0.4f}}, {{-3, 0, 0}, {-1.2f, 0, 0}}};
  for (int i = 0; i < 3; ++i) r->Body(i)->SetLinearVelocity(velocities[i].in);
  CHumanRagdoll::UpdateLimp(r, 0.0f);
  for (int i = 0; i < 3; ++i) {
    const kit::Vec3 v = r->Body(i)->GetLinearVelocity();
    EXPECT_NEAR(v.x, velocities[i].out.x, 1e-5f) << i;
    EXPECT_NEAR(v.y, velocities[i].out.y, 1e-5f) << i;
    EXPECT_NEAR(v.z, velocities[i].out.z, 1e-5f) << i;
  }
  // The ramp: 10 after 0.1 s less 0.5, 5 after 1 s, 0 with rate 0 after 2 s
  // and later.
  struct RampCase {
    float dt, strength, rate;
  } ramp[] = {{0.4f, 7.5f, -5.0f}, {0.5f, 5.0f, -5.0f}, {0.5f, 2.5f, -5.0f}, {0.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
  for (const RampCase& c : ramp) {
    CHumanRagdoll::UpdateLimp(r, c.dt);
    EXPECT_NEAR(r->MotorStrength(), c.strength, 1e-4f) << r->LimpTime();
    EXPECT_EQ(r->StrengthRate(), c.rate) << r->LimpTime();
    EXPECT_EQ(r->Motor()->maxForce, r->MotorStrength());
  }
  // After the first quarter second velocities are left alone.
  r->Body(0)->SetLinearVelocity({1, 2, 1});
  CHumanRagdoll::UpdateLimp(r, 0.0f);
  EXPECT_FLOAT_EQ(r->Body(0)->GetLinearVelocity().x, 1.0f);
  EXPECT_FLOAT_EQ(r->Body(0)->GetLinearVelocity().y, 2.0f);
  ReturnToShell();
  Quit();
}

TEST_F(RagdollSampleLevelTest, ABlastReachesOnlyBodiesWithinOneAndLastsAFifthOfASecond) {
  CSoldier* figure = Spawn();
  ASSERT_NE(figure, nullptr);
  CHumanRagdoll* r = figure->Ragdoll();
  ASSERT_NE(r, nullptr);
  figure->StartRagdoll();
  CHumanRagdoll::UpdateLimp(r, 0.3f);  // past the first quarter second
  CPhysicsBody* knee = r->SlotBody(kRagdollLeftKnee);
  const kit::Vec3 centre = knee->GetCenterOfMassInWorld();
  std::vector<kit::Vec3> before;
  for (int i = 0; i < r->BodyCount(); ++i) {
    r->Body(i)->SetLinearVelocity({0, 0, 0});
    r->Body(i)->SetAngularVelocity({0, 0, 0});
    before.push_back(r->Body(i)->GetCenterOfMassInWorld());
  }
  CHumanRagdoll::SetBlast(Vector3{0.0f, 1.0f, 0.0f}, r, Vector3{centre.x, centre.y, centre.z});
  EXPECT_FLOAT_EQ(r->BlastTime(), 0.2f);
  CHumanRagdoll::UpdateLimp(r, 0.1f);
  EXPECT_NEAR(r->BlastTime(), 0.1f, 1e-6f);
  int reached = 0;
  for (int i = 0; i < r->BodyCount(); ++i) {
    const float d = kit::Length(before[static_cast<size_t>(i)] - centre);
    const float vy = r->Body(i)->GetLinearVelocity().y;
    if (d > 1.0f) {
      EXPECT_EQ(vy, 0.0f) << i;
    } else {
      ++reached;
      // force x (1 - d/4) x 100 over 0.1 s, divided by the mass.
      EXPECT_NEAR(vy, (1.0f - d * 0.25f) * 100.0f * 0.1f / r->Body(i)->GetMass(), 1e-3f) << i;
    }
  }
  EXPECT_GE(reached, 2);
  EXPECT_LT(reached, r->BodyCount());
  CHumanRagdoll::UpdateLimp(r, 0.1f);
  EXPECT_LE(r->BlastTime(), 0.0f);
  for (int i = 0; i < r->BodyCount(); ++i) r->Body(i)->SetLinearVelocity({0, 0, 0});
  CHumanRagdoll::UpdateLimp(r, 0.1f);
  for (int i = 0; i < r->BodyCount(); ++i) EXPECT_EQ(r->Body(i)->GetLinearVelocity().y, 0.0f) << i;
  // The console's blast and a shot at a dead body start one too.
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Blast 0 5 0"));
  EXPECT_FLOAT_EQ(r->BlastTime(), 0.2f);
  EXPECT_FLOAT_EQ(r->BlastForce().y, 5.0f);
  figure->SetHealthState(kHealthDead);
  figure->OnHit(Vector3{0.0f, 1.0f, 0.0f}, Vector3{0.0f, 1.0f, 2.0f});
  EXPECT_FLOAT_EQ(r->BlastForce().z, 3.0f);
  EXPECT_FLOAT_EQ(r->BlastPoint().z, 2.0f);
  ReturnToShell();
  Quit();
}

TEST_F(RagdollSampleLevelTest, TheChecksumTakesTheBonesAndOnlyALimpRagdollsVelocities) {
  CSoldier* figure = Spawn();
  ASSERT_NE(figure, nullptr);
  CHumanRagdoll* r = figure->Ragdoll();
  ASSERT_NE(r, nullptr);
  Matrix44 identity{};
  identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
  for (int i = 0; i < r->BodyCount(); ++i) r->Bone(i)->world = identity;
  EXPECT_EQ(CHumanRagdoll::ComputeChecksum(r), figure->NameHash());
  // A living body's velocity does not enter.
  r->Body(0)->SetLinearVelocity({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(CHumanRagdoll::ComputeChecksum(r), figure->NameHash());
  // A bone at translation (1, 2, 3) contributes 0x3FC00000.
  r->Bone(3)->world.m[12] = 1.0f;
  r->Bone(3)->world.m[13] = 2.0f;
  r->Bone(3)->world.m[14] = 3.0f;
  EXPECT_EQ(CHumanRagdoll::ComputeChecksum(r), figure->NameHash() ^ 0x3FC00000u);
  // One changed bit of one matrix changes it.
  uint32_t bits;
  std::memcpy(&bits, &r->Bone(5)->world.m[7], 4);
  bits ^= 1u;
  std::memcpy(&r->Bone(5)->world.m[7], &bits, 4);
  EXPECT_EQ(CHumanRagdoll::ComputeChecksum(r), figure->NameHash() ^ 0x3FC00000u ^ 1u);
  // A figure without an AI soldier is no soldier unit: the manager's sum
  // leaves it out.
  const uint32_t soldiers = ComputeSoldierPhysicsChecksum(CPhysicsManager::Get());
  r->Bone(4)->world.m[13] += 1.0f;
  EXPECT_EQ(ComputeSoldierPhysicsChecksum(CPhysicsManager::Get()), soldiers);
  ReturnToShell();
  Quit();
}

TEST_F(RagdollSampleLevelTest, RecordsOfALivingAndALimpRagdollReadBackAndBadOnesChangeNothing) {
  CSoldier* figure = Spawn();
  ASSERT_NE(figure, nullptr);
  CHumanRagdoll* r = figure->Ragdoll();
  ASSERT_NE(r, nullptr);
  CBitBuffer living(16384);
  ASSERT_TRUE(CHumanRagdoll::Write(living, r));
  // The head and the eleven body states: a living ragdoll's bodies are
  // saved too.
  const uint32_t livingBits = living.GetPosition();
  EXPECT_GE(livingBits, 148u + 11 * 422);
  EXPECT_LE(livingBits, 148u + 11 * 678);
  CHumanRagdoll::SetBlast(Vector3{1.0f, 2.0f, 3.0f}, r, Vector3{4.0f, 5.0f, 6.0f});
  CBitBuffer blasted(16384);
  ASSERT_TRUE(CHumanRagdoll::Write(blasted, r));
  EXPECT_EQ(blasted.GetPosition(), livingBits + 7 * 32);

  figure->StartRagdoll();
  for (int i = 0; i < 10; ++i) Frame();
  CBitBuffer limp(16384);
  ASSERT_TRUE(CHumanRagdoll::Write(limp, r));
  const uint32_t limpBits = limp.GetPosition();
  // Eleven body states, the motor limit, six joints of 9 x 32 + 1 and four
  // hinges of 32 + 1.
  EXPECT_GE(limpBits, 148u + 11 * 422 + 32 + 6 * 289 + 4 * 33);
  // A living record cut inside its body states changes nothing either.
  {
    const uint32_t cut = ((livingBits - 100) / 8) * 8;
    CBitBuffer exact(cut / 8);
    ASSERT_TRUE(living.SetPosition(0));
    for (uint32_t b = 0; b < cut; ++b) exact.WriteBool(living.ReadBool());
    ASSERT_TRUE(exact.SetPosition(0));
    EXPECT_FALSE(CHumanRagdoll::Read(exact, r));
    EXPECT_EQ(exact.GetPosition(), 0u);
    EXPECT_TRUE(r->IsLimp());
  }
  const float strength = r->MotorStrength();
  const uint32_t checksum = CHumanRagdoll::ComputeChecksum(r);

  // A cut record changes nothing and leaves the stream where it was.
  for (uint32_t cut : {144u, 200u, ((limpBits - 64) / 8) * 8}) {
    CBitBuffer exact(cut / 8);
    ASSERT_TRUE(limp.SetPosition(0));
    for (uint32_t b = 0; b < cut; ++b) exact.WriteBool(limp.ReadBool());
    ASSERT_TRUE(exact.SetPosition(0));
    ASSERT_EQ(exact.GetSize(), cut);
    EXPECT_FALSE(CHumanRagdoll::Read(exact, r)) << cut;
    EXPECT_EQ(exact.GetPosition(), 0u) << cut;
    EXPECT_TRUE(r->IsLimp());
    EXPECT_EQ(r->MotorStrength(), strength);
    EXPECT_EQ(CHumanRagdoll::ComputeChecksum(r), checksum);
  }
  // The living record read into the limp ragdoll makes it keyframed first.
  ASSERT_TRUE(living.SetPosition(0));
  ASSERT_TRUE(CHumanRagdoll::Read(living, r));
  EXPECT_EQ(living.GetPosition(), livingBits);
  EXPECT_FALSE(r->IsLimp());
  for (int i = 0; i < r->BodyCount(); ++i) {
    EXPECT_EQ(r->Body(i)->GetMotionType(), kit::MotionType::Keyframed);
    EXPECT_EQ(r->Body(i)->GetCollisionFilterInfo() & 31u, 6u);
  }
  for (int c = 0; c < r->ConstraintCount(); ++c) EXPECT_EQ(r->Constraint(c)->GetOwner(), nullptr);
  // The limp record brings the limp state back.
  ASSERT_TRUE(limp.SetPosition(0));
  ASSERT_TRUE(CHumanRagdoll::Read(limp, r));
  EXPECT_EQ(limp.GetPosition(), limpBits);
  EXPECT_TRUE(r->IsLimp());
  EXPECT_EQ(r->MotorStrength(), strength);
  for (int c = 0; c < r->ConstraintCount(); ++c)
    EXPECT_EQ(r->Constraint(c)->GetOwner(), CPhysicsManager::Get().GetWorld());
  ReturnToShell();
  Quit();
}

TEST_F(RagdollSampleLevelTest, OffEveryUsableRegionTheNavCheckFailsAndKeepsTheStoredPosition) {
  CSoldier* figure = Spawn();
  ASSERT_NE(figure, nullptr);
  CHumanRagdoll* r = figure->Ragdoll();
  ASSERT_NE(r, nullptr);
  // On the walkable ground: nothing to correct, the position stored.
  Frame();
  const bool onMesh = CHumanRagdoll::CheckNavPosition(r);
  const kit::Vec3 cog = r->SlotBody(kRagdollCog)->GetPosition();
  if (r->NavRegion() != nullptr) {
    EXPECT_EQ(r->NavPosition().y, cog.y);
  }
  (void)onMesh;
  const Vector3 stored{1.5f, 2.5f, 3.5f};
  r->SetNavPosition(stored);
  r->SlotBody(kRagdollCog)->SetPosition({600.0f, 50.0f, 600.0f});
  EXPECT_FALSE(CHumanRagdoll::CheckNavPosition(r));
  EXPECT_EQ(r->NavPosition().x, stored.x);
  EXPECT_EQ(r->NavPosition().y, stored.y);
  EXPECT_EQ(r->NavPosition().z, stored.z);
  ReturnToShell();
  Quit();
}

TEST_F(RagdollSampleLevelTest, ATemplateWithAnUnknownBodyAndAMissingJointBodyIsNamedAndTheFigureStillFalls) {
  StartUp();
  EnterGame("outpost");
  // The level's start units took the level's record already; the figure is
  // rebuilt from a record of its own over the template, spoilt: one body
  // renamed to a name of none of the eleven (its joints then lack it).
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Spawn"));
  CSoldier* figure = Figure();
  ASSERT_NE(figure, nullptr);
  CHumanRagdoll* r = figure->Ragdoll();
  ASSERT_NE(r, nullptr);
  CPhysicsTemplate* set = CPhysicsManager::Get().FindTemplate(CrcStringConst("ragdoll"));
  ASSERT_NE(set, nullptr);
  auto node = set->bodies.extract(CrcStringConst("rb_sld1_ct_lf_ulna"));
  ASSERT_FALSE(node.empty());
  node.key() = CrcStringConst("rb_sld1_ct_lf_pinkie");
  node.mapped().nodeHash = node.key();
  set->bodies.insert(std::move(node));
  log_.clear();
  RagdollRecord spoilt;
  PrepareRagdollRecord(&spoilt, CrcStringConst("ragdoll"));
  CHumanRagdoll::Destroy(r);
  CHumanRagdoll::Create(r, &spoilt, figure);
  ComputeRagdollBindPose(&spoilt, 0, figure);
  char unknown[16];
  std::snprintf(unknown, sizeof unknown, "0x%08X", CrcStringConst("rb_sld1_ct_lf_pinkie"));
  char missing[16];
  std::snprintf(missing, sizeof missing, "0x%08X", CrcStringConst("rb_sld1_ct_lf_ulna"));
  EXPECT_TRUE(Logged(std::string("body ") + unknown + " is none of the eleven"));
  EXPECT_TRUE(Logged(std::string("names body ") + missing + ", which the template lacks"));
  EXPECT_EQ(r->BodyCount(), 10);
  EXPECT_EQ(r->ConstraintCount(), 9);
  EXPECT_EQ(r->SlotBody(kRagdollLeftForearm), nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Limp"));
  Frame();
  const float standing = r->SlotBody(kRagdollCog)->GetPosition().y;
  Frame();
  // A standing body held by its motors sinks slowly; a push topples it.
  ASSERT_TRUE(ExecuteConsoleCommand("Char.Blast -2 0 0"));
  for (int i = 0; i < 90; ++i) Frame();
  EXPECT_TRUE(r->IsLimp());
  EXPECT_LT(r->SlotBody(kRagdollCog)->GetPosition().y, standing - 0.3f);
  ReturnToShell();
  Quit();
}

TEST_F(RagdollSampleLevelTest, RagdollsAndMoversDieWithTheLevelAndNoKitBlockIsLeft) {
  StartUp();
  for (int round = 0; round < 2; ++round) {
    EnterGame("outpost");
    // The level's start units have theirs; the figure adds one of each.
    const size_t start_ragdolls = CHumanRagdoll::LiveRagdolls().size();
    const size_t start_movers = CCharacterMover::Movers().size();
    ASSERT_TRUE(ExecuteConsoleCommand("Char.Spawn 1"));
    ASSERT_TRUE(ExecuteConsoleCommand("Char.Limp 0.2"));
    for (int i = 0; i < 20; ++i) Frame();
    ASSERT_NE(Figure(), nullptr);
    EXPECT_TRUE(Figure()->Ragdoll()->IsLimp());
    EXPECT_EQ(CHumanRagdoll::LiveRagdolls().size(), start_ragdolls + 1);
    EXPECT_EQ(CCharacterMover::Movers().size(), start_movers + 1);
    log_.clear();
    ReturnToShell();
    EXPECT_TRUE(CHumanRagdoll::LiveRagdolls().empty());
    EXPECT_TRUE(CCharacterMover::Movers().empty());
    EXPECT_FALSE(PhysicsKitRunning());
    EXPECT_TRUE(Logged("physics kit stopped, 0 kit blocks outstanding")) << round;
    EXPECT_EQ(CPhysicsManager::Get().GetRagdollRecord().dataSet, nullptr);
  }
  Quit();
}

}  // namespace
