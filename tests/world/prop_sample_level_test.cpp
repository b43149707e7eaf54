// Props, animated props, gates and swinging parts on the program's own path:
// the sample level "outpost" through the real package request builds them
// from its records (refusing the short and the unknown one), the registry
// steps them every frame, the console opens and closes the gate and swings
// the shed's door, a damaged crate burns, and a snapshot brings it all back
// in a fresh level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "app/level/sample_level_log_test.h"
#include "app/world_snapshot.h"
#include "audio/sound_handle.h"
#include "characters/animation/anim_store.h"
#include "characters/human.h"
#include "core/debug/console.h"
#include "core/serial/bit_buffer.h"
#include "effects/particles/particle_effect.h"
#include "foundation/class_table.h"
#include "foundation/class_table.h"
#include "physics/physics_body.h"
#include "physics/physics_manager.h"
#include "render/renderer.h"
#include "world/anim_prop.h"
#include "world/mounted_weapon.h"
#include "world/prop.h"
#include "world/prop_record.h"
#include "world/world_services.h"

namespace {

class PropSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CProp* Prop(const char* name) { return CWorldRegistry::Get().FindObject(CrcString(0, name)); }
  static CAnimProp* AnimProp(const char* name) {
    return dynamic_cast<CAnimProp*>(CWorldRegistry::Get().FindAnimProp(CrcString(0, name)));
  }
  static CAnimGate* Gate() { return dynamic_cast<CAnimGate*>(AnimProp("yard_gate")); }
  // A 'PROP' record body of the given fields.
  static std::vector<uint8_t> PropBody(const char* name, uint32_t tint, float percent, uint8_t destructible,
                                       const char* model = "prop_crate") {
    std::vector<uint8_t> b(100, 0);
    auto put = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto putf = [&](size_t at, float f) {
      uint32_t v;
      std::memcpy(&v, &f, 4);
      put(at, v);
    };
    for (int i = 0; i < 4; ++i) putf(static_cast<size_t>(20 * i), 1.0f);
    putf(48, 30.0f);
    putf(56, 30.0f);
    put(64, CrcString(0, name));
    put(68, CrcString(0, model));
    put(72, tint);
    put(76, 0xFFFFFFFFu);
    putf(80, percent);
    putf(88, 12.9f);
    b[92] = destructible;
    b[97] = 7;
    return b;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
};

TEST_F(PropSampleLevelTest, TheOutpostBuildsItsPropsAndRefusesTheShortAndTheUnknownRecords) {
  StartUp();
  EnterGame("outpost");
  // The short 'PROP' and 'SWPN' and the unknown 'APRP' are named and skipped.
  EXPECT_TRUE(Logged("'PROP' record at offset")) << LogText();
  EXPECT_TRUE(Logged("bytes, it needs 100"));
  EXPECT_TRUE(Logged("bytes, it needs 116"));
  EXPECT_TRUE(Logged("animated prop record at offset"));
  EXPECT_TRUE(Logged("is unknown"));
  EXPECT_EQ(AnimProp("odd_prop"), nullptr);

  CProp* crate = Prop("prop_crate");
  ASSERT_NE(crate, nullptr);
  EXPECT_TRUE(Logged("prop 0x") || Logged("built: model"));
  EXPECT_EQ(crate->HitPoints(), 50);
  EXPECT_EQ(crate->MaxHitPoints(), 100);
  EXPECT_EQ(crate->Tint(), 0xFFAABBCCu);
  EXPECT_EQ(crate->FadeDistance(), 12);
  ASSERT_NE(crate->Region(), nullptr);
  EXPECT_NE(crate->Region()->Flags() & 0x200u, 0u);
  EXPECT_NE(crate->GetBody(), nullptr);
  EXPECT_TRUE(crate->HasEffectPoint());
  EXPECT_NEAR(crate->EffectPoint().y, 0.6f, 1e-6f);
  EXPECT_EQ(crate->WorldPosition().x, -16.0f);

  CProp* emplacement = Prop("gun_emplacement");
  ASSERT_NE(emplacement, nullptr);
  ASSERT_NE(emplacement->GetMountedWeapon(), nullptr);
  EXPECT_EQ(emplacement->GetMountedWeapon()->Parent()->NameHash(), CrcStringConst("gun_position"));

  // The fan has "slow" and "main" but no "default": it plays "slow" once,
  // then repeats "loop".
  CAnimProp* fan = AnimProp("fan");
  ASSERT_NE(fan, nullptr);
  ASSERT_NE(fan->GetAnimSet(), nullptr);
  ASSERT_NE(fan->CurrentTrack(), nullptr);
  EXPECT_EQ(fan->CurrentTrack()->id, CrcStringConst("slow"));
  EXPECT_EQ(fan->LoopTrack()->id, CrcStringConst("loop"));
  EXPECT_EQ(fan->AnimFlags() & CAnimProp::kLooping, 0u);
  const float before = fan->Time();
  Frame();
  EXPECT_GT(fan->Time(), before);
  Frames(70);
  EXPECT_EQ(fan->CurrentTrack()->id, CrcStringConst("loop"));
  EXPECT_NE(fan->AnimFlags() & CAnimProp::kLooping, 0u);
  // The hub turned with the track.
  const VornObject* hub = fan->BoneNode(fan->FindBone(CrcStringConst("fan_hub")));
  ASSERT_NE(hub, nullptr);
  EXPECT_GT(std::fabs(hub->Local().m[1]) + std::fabs(hub->Local().m[4]), 0.0f);

  ASSERT_NE(AnimProp("grass_patch"), nullptr);
  EXPECT_TRUE(GrassShaderCreated());
  ASSERT_NE(Gate(), nullptr);
  EXPECT_EQ(Gate()->GetState(), CAnimGate::kShut);
  ASSERT_NE(Gate()->Region(), nullptr);
  EXPECT_TRUE(Gate()->Region()->IsEnabled());
  ReturnToShell();
  Quit();
}

TEST_F(PropSampleLevelTest, HitPointsFromTheRecordsPercentAndTheTintsTopByte) {
  StartUp();
  EnterGame("outpost");
  struct Case {
    const char* name;
    float percent;
    uint32_t tint;
    uint8_t destructible;
    int hit_points;
    uint32_t expected_tint;
  };
  // Each product is rounded to float on its own: 10 % of 100 is 9.
  for (const Case& c : {Case{"pct_10", 10.0f, 0x00AABBCCu, 1, 9, 0xFFAABBCCu},
                        Case{"pct_33", 33.0f, 0x12345678u, 1, 33, 0xFF345678u},
                        Case{"pct_50", 50.0f, 0u, 1, 50, 0u}, Case{"fixed", 50.0f, 0u, 0, -1, 0u}}) {
    const std::vector<uint8_t> body = PropBody(c.name, c.tint, c.percent, c.destructible);
    CProp* prop = BuildPropFromRecord(body.data(), static_cast<uint32_t>(body.size()));
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->HitPoints(), c.hit_points) << c.name;
    EXPECT_EQ(prop->Tint(), c.expected_tint) << c.name;
    EXPECT_EQ(prop->FadeDistance(), 12);
    // The renderer's object tint is the prop's while it draws, and is put
    // back after.
    if (CRenderer* renderer = GetRenderer()) {
      renderer->SetObjectTint(0x01020304u);
      prop->Render(0);
      EXPECT_EQ(renderer->ObjectTint(), 0x01020304u);
    }
    prop->Release();
  }
  // A non-destructible prop is never knocked loose by damage.
  CProp* fixed = Prop("fixed");
  ASSERT_NE(fixed, nullptr);
  fixed->Damage(CGameObject::kDamageScript, 500, 0, nullptr);
  EXPECT_EQ(fixed->HitPoints(), -1);
  EXPECT_EQ(fixed->FlagWord() & CGameObject::kFlagBodyActivated, 0);
  ReturnToShell();
  Quit();
}

TEST_F(PropSampleLevelTest, HidingTwiceTakesTheBodyOutOnceAndTheRegionFollows) {
  StartUp();
  EnterGame("outpost");
  CProp* crate = Prop("prop_crate");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(crate->GetBody(), nullptr);
  ASSERT_TRUE(crate->GetBody()->IsInWorld());
  crate->SetHidden(true);
  EXPECT_FALSE(crate->GetBody()->IsInWorld());
  EXPECT_FALSE(crate->Region()->IsEnabled());
  EXPECT_FALSE(crate->RemoveBodyFromWorld());  // already out: the second hide removes nothing
  crate->SetHidden(true);
  EXPECT_FALSE(crate->GetBody()->IsInWorld());
  crate->SetHidden(false);
  EXPECT_TRUE(crate->GetBody()->IsInWorld());
  EXPECT_TRUE(crate->Region()->IsEnabled());
  ReturnToShell();
  Quit();
}

TEST_F(PropSampleLevelTest, ADamagedCrateBurnsFullThenLiteThenGoes) {
  StartUp();
  EnterGame("outpost");
  CProp* crate = Prop("prop_crate");
  ASSERT_NE(crate, nullptr);
  ASSERT_TRUE(crate->Damage(CGameObject::kDamageScript, 100, 0, nullptr));
  EXPECT_EQ(crate->HitPoints(), 0);
  // Knocked loose: the flagged region is let go, the effect runs with its
  // sound.
  EXPECT_EQ(crate->Region(), nullptr);
  ASSERT_NE(crate->Effect(), nullptr);
  EXPECT_FALSE(crate->EffectLite());
  EXPECT_NE(crate->Effect()->Parent(), nullptr);
  EXPECT_EQ(crate->Effect()->Parent(), crate);
  EXPECT_EQ(crate->Effect()->rate, 0.5f);
  EXPECT_FALSE(crate->ActivateBody());  // once only
  // The clock: full until 30 s, lite (silent) until 60 s, then nothing.
  struct Step {
    float dt;
    bool running, lite;
  };
  for (const Step& s : {Step{29.0f, true, false}, Step{0.99f, true, false}, Step{0.02f, true, true},
                        Step{29.0f, true, true}, Step{1.0f, false, true}}) {
    crate->UpdateDamageEffect(s.dt);
    EXPECT_EQ(crate->Effect() != nullptr, s.running) << crate->EffectTimer();
    if (s.running) {
      EXPECT_EQ(crate->EffectLite(), s.lite) << crate->EffectTimer();
    }
    if (s.lite) {
      EXPECT_EQ(crate->EffectSound(), nullptr);
    }
  }
  // An undamaged prop knocked loose starts nothing.
  const std::vector<uint8_t> body = PropBody("whole_crate", 0, 100.0f, 1);
  CProp* whole = BuildPropFromRecord(body.data(), static_cast<uint32_t>(body.size()));
  ASSERT_NE(whole, nullptr);
  EXPECT_TRUE(whole->ActivateBody());
  EXPECT_EQ(whole->Effect(), nullptr);
  whole->Release();
  ReturnToShell();
  Quit();
}

TEST_F(PropSampleLevelTest, APropLeavingItsAnchorIsAnObstacleTheWalkersSteerRoundUntilItSettles) {
  StartUp();
  EnterGame("outpost");
  // A crate on the yard's open ground (its footprint the outline 0) with a
  // dynamic body held by an anchor.
  std::vector<uint8_t> body = PropBody("loose_crate", 0, 100.0f, 0);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) body[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto putf = [&](size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put(at, v);
  };
  putf(48, 4.0f);
  putf(52, 0.5f);
  putf(56, 2.0f);
  put(76, 0);
  body[93] = 0;
  body[94] = 1;
  CProp* crate = BuildPropFromRecord(body.data(), static_cast<uint32_t>(body.size()));
  ASSERT_NE(crate, nullptr);
  crate->Release();
  ASSERT_NE(crate->Region(), nullptr);
  // The level's physics has no moving body for the crate's model: the test
  // gives it a half-metre box held by an anchor, and moves the crate along
  // with it as the physics moves a prop of a level's own body.
  ASSERT_EQ(crate->GetBody(), nullptr);
  CPhysicsBody* physics = MakeBoxBody(Vector3{0.5f, 0.5f, 0.5f}, crate->world, 0);
  ASSERT_NE(physics, nullptr);
  crate->SetBody(physics);
  physics->SetOwner(crate);
  physics->RemoveReference();
  CPhysicsManager::Get().AddBodyToWorld(physics, true);
  CPhysicsManager::Get().AnchorBody(physics);
  ASSERT_TRUE(physics->IsAnchored());
  Frames(3);
  CAIManager& ai = CAIManager::Get();
  EXPECT_EQ(ai.ObstacleProps().Find(crate), nullptr) << "anchored: no obstacle";
  EXPECT_TRUE(crate->StepObstacle());
  // Knocked loose and sliding east at 3 m/s.
  CPhysicsManager::Get().ReleaseAnchor(physics);
  physics->Wake();
  auto slide = [&] {
    physics->SetLinearVelocityVector(Vector4{3.0f, 0.0f, 0.0f, 0.0f});
    crate->Local().m[12] += 0.1f;
    crate->UpdateWorldMatrix(true);
    Frame(33);
  };
  bool listed = false;
  for (int i = 0; i < 5 && !listed; ++i) {
    slide();
    listed = ai.ObstacleProps().Find(crate) != nullptr;
  }
  ASSERT_TRUE(listed) << LogText();
  EXPECT_EQ(ai.ObstacleOutlines().size(), 1u);
  EXPECT_FALSE(crate->StepObstacle());
  // A soldier standing where the crate now is steps out of its outline.
  CAIActor* soldier = FirstLevelAISoldier();
  ASSERT_NE(soldier, nullptr);
  auto* character = static_cast<CHuman*>(soldier->GetUnit());
  const Vector3 at = crate->WorldPosition();
  character->SetPositionAndHeading(Vector3{at.x, 0.0f, at.z});
  slide();
  ASSERT_NE(ai.ObstacleProps().Find(crate), nullptr);
  const Vector4 now{character->Position().x, 0.0f, character->Position().z, 1.0f};
  Vector4 out{};
  EXPECT_FALSE(CNavWorld::AvoidObstacles(CNavWorld::Get(), &now, 0.29f, &out, ai.ObstacleOutlines(), nullptr))
      << "still inside the crate's outline at (" << now.x << ", " << now.z << ")";
  // Lying still it is no obstacle; held again by its anchor it leaves the
  // list.
  physics->SetLinearVelocityVector(Vector4{0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_TRUE(crate->StepObstacle());
  CPhysicsManager::Get().AnchorBody(physics);
  bool settled = false;
  for (int i = 0; i < 5 && !settled; ++i) {
    Frame(33);
    settled = ai.ObstacleProps().Find(crate) == nullptr;
  }
  EXPECT_TRUE(settled) << LogText();
  EXPECT_TRUE(ai.ObstacleOutlines().empty());
  CPhysicsManager::Get().ReleaseAnchor(physics);
  ReturnToShell();
  EXPECT_TRUE(ai.ObstacleProps().IsEmpty());
  Quit();
}

TEST_F(PropSampleLevelTest, TheShedDoorSwingsOpenAndBackFromTheConsole) {
  StartUp();
  EnterGame("outpost");
  CProp* shed = Prop("shed");
  ASSERT_NE(shed, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Prop.Swing shed shed_door 1.5 2"));
  ASSERT_EQ(shed->Swings().Count(), 1);
  const CPartSwing& record = shed->Swings().Head()->value;
  EXPECT_FLOAT_EQ(record.time_left, 0.75f);
  EXPECT_FALSE(shed->OpenPart(2.0f, 1.5f, CrcStringConst("shed_door"), Vector3{0, 1, 0}));  // already listed
  EXPECT_FALSE(shed->OpenPart(2.0f, 1.5f, CrcStringConst("no_such_node"), Vector3{0, 1, 0}));
  Frames(40);  // 1.3 s: the swing has run out
  ASSERT_EQ(shed->Swings().Count(), 1);
  EXPECT_EQ(shed->Swings().Head()->value.finished, 1);
  const VornObject* door = shed->FindInSubtree(CrcStringConst("shed_door"));
  ASSERT_NE(door, nullptr);
  // Turned by 1.5 rad about y: the first row is (cos, 0, -sin).
  EXPECT_NEAR(door->Local().m[0], std::cos(1.5f), 1e-4f);
  EXPECT_NEAR(door->Local().m[2], -std::sin(1.5f), 1e-4f);
  ASSERT_TRUE(ExecuteConsoleCommand("Prop.Swing shed shed_door 1.5 2"));
  EXPECT_EQ(shed->Swings().Head()->value.closing, 1);
  EXPECT_EQ(shed->Swings().Head()->value.rate, -2.0f);
  Frames(40);
  EXPECT_EQ(shed->Swings().Count(), 0);
  EXPECT_NEAR(door->Local().m[0], 1.0f, 1e-4f);
  EXPECT_NEAR(door->Local().m[2], 0.0f, 1e-4f);
  ReturnToShell();
  Quit();
}

TEST_F(PropSampleLevelTest, GateCommandsFromEachState) {
  StartUp();
  EnterGame("outpost");
  CAnimGate* gate = Gate();
  ASSERT_NE(gate, nullptr);
  ASSERT_GE(gate->GetAnimSet()->track_count, 2);
  // Shut: close refused, open taken (opening track 0 from time 0).
  EXPECT_FALSE(gate->Command(CAnimGate::kCommandClose));
  EXPECT_FALSE(gate->Command(1));
  EXPECT_TRUE(gate->Command(CAnimGate::kCommandOpen));
  EXPECT_EQ(gate->GetState(), CAnimGate::kOpening);
  EXPECT_EQ(gate->CurrentTrack()->id, CrcStringConst("open"));
  EXPECT_EQ(gate->Time(), 0.0f);
  // Opening: both refused.
  EXPECT_FALSE(gate->Command(CAnimGate::kCommandOpen));
  EXPECT_FALSE(gate->Command(CAnimGate::kCommandClose));
  Frame();
  EXPECT_NE(gate->Sound(), nullptr);
  Frames(70);
  EXPECT_EQ(gate->GetState(), CAnimGate::kOpen);
  EXPECT_FALSE(gate->Region()->IsEnabled());
  EXPECT_EQ(gate->Sound(), nullptr);
  EXPECT_TRUE(Logged("opening -> open"));
  // Open: open refused, close taken; with nobody in the gateway it goes on
  // to closing at once and then shut.
  EXPECT_FALSE(gate->Command(CAnimGate::kCommandOpen));
  EXPECT_TRUE(gate->Command(CAnimGate::kCommandClose));
  EXPECT_EQ(gate->GetState(), CAnimGate::kCloseRequested);
  EXPECT_FALSE(gate->Command(CAnimGate::kCommandClose));
  Frame();
  EXPECT_EQ(gate->GetState(), CAnimGate::kClosing);
  EXPECT_TRUE(gate->Region()->IsEnabled());
  EXPECT_EQ(gate->CurrentTrack()->id, CrcStringConst("close"));
  Frames(70);
  EXPECT_EQ(gate->GetState(), CAnimGate::kShut);
  ReturnToShell();
  Quit();
}

TEST_F(PropSampleLevelTest, ACloseWaitsUntilTheLastSoldierOfTheTeamHasPassed) {
  StartUp();
  EnterGame("outpost");
  CAnimGate* gate = Gate();
  ASSERT_NE(gate, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Gate.Open yard_gate"));
  Frames(70);
  ASSERT_EQ(gate->GetState(), CAnimGate::kOpen);
  // A live soldier with a team of at least two.
  CGameObject* first = nullptr;
  CAITeam* team = nullptr;
  for (CSerializable* o = CSerializable::FirstObject(); o != nullptr && team == nullptr; o = CSerializable::NextObject(o)) {
    auto* unit = dynamic_cast<CGameObject*>(o);
    if (unit == nullptr || unit->GetAIActor() == nullptr) continue;
    auto* soldier = dynamic_cast<CAISoldier*>(unit->GetAIActor()->AsSoldier());
    if (soldier == nullptr || soldier->GetTeam() == nullptr || soldier->GetTeam()->members.Count() < 2) continue;
    first = unit;
    team = soldier->GetTeam();
  }
  ASSERT_NE(team, nullptr);
  const Vector3 inside{15.0f, 0.0f, -8.0f};
  const Vector3 beyond{15.0f, 0.0f, -11.0f};
  // The first soldier steps into the gateway: it must wait and is listed.
  first->SetPosition(inside);
  EXPECT_TRUE(CAnimGate::CheckUnit(first));
  EXPECT_EQ(gate->InGateway().Count(), 1);
  ASSERT_TRUE(ExecuteConsoleCommand("Gate.Close yard_gate"));
  EXPECT_EQ(gate->GetState(), CAnimGate::kCloseRequested);
  first->SetPosition(beyond);
  Frame();
  // It has passed, but its team-mates have not: the gate waits, and every
  // soldier that has not passed is told to wait.
  EXPECT_EQ(gate->Passed().Count(), 1);
  EXPECT_EQ(gate->GetState(), CAnimGate::kCloseRequested);
  for (CGameObject* member : team->members) {
    if (member == first) continue;
    EXPECT_TRUE(CAnimGate::CheckUnit(member));
    member->SetPosition(inside);
    CAnimGate::CheckUnit(member);
    Frame();
    EXPECT_NE(gate->GetState(), CAnimGate::kClosing);
    member->SetPosition(beyond);
    Frame();
  }
  Frame();
  EXPECT_EQ(gate->GetState(), CAnimGate::kClosing) << gate->Passed().Count() << " passed of " << team->members.Count();
  EXPECT_FALSE(CAnimGate::CheckUnit(first));
  Frames(70);
  EXPECT_EQ(gate->GetState(), CAnimGate::kShut);
  EXPECT_EQ(gate->Passed().Count(), 0);
  ReturnToShell();
  Quit();
}

TEST_F(PropSampleLevelTest, ASnapshotMidSwingBringsBackTheDoorTheGateAndTheBurningCrate) {
  StartUp();
  EnterGame("outpost");
  CProp* shed = Prop("shed");
  CProp* crate = Prop("prop_crate");
  ASSERT_NE(shed, nullptr);
  ASSERT_NE(crate, nullptr);
  ASSERT_TRUE(ExecuteConsoleCommand("Prop.Swing shed shed_door 1.5 2"));
  ASSERT_TRUE(ExecuteConsoleCommand("Gate.Open yard_gate"));
  Frames(10);
  ASSERT_TRUE(crate->Damage(CGameObject::kDamageScript, 100, 0, nullptr));
  crate->UpdateDamageEffect(31.7f);  // 31.7 s is saved as 31, lite
  const CPartSwing swing = shed->Swings().Head()->value;
  const Matrix44 door = swing.node->Local();
  const float gate_time = Gate()->Time();
  const int32_t gate_state = Gate()->GetState();
  std::vector<uint8_t> storage(1 << 17);
  CBitBuffer snapshot(storage.data(), storage.size(), false);
  ASSERT_TRUE(SaveWorldSnapshot(snapshot, CClassTable::Get()));
  ReturnToShell();

  EnterGame("outpost");
  ASSERT_TRUE(snapshot.SetPosition(0));
  ASSERT_TRUE(LoadWorldSnapshot(snapshot, CClassTable::Get()));
  shed = Prop("shed");
  crate = Prop("prop_crate");
  ASSERT_EQ(shed->Swings().Count(), 1);
  const CPartSwing& back = shed->Swings().Head()->value;
  EXPECT_EQ(back.time_left, swing.time_left);
  EXPECT_EQ(back.rate, swing.rate);
  EXPECT_EQ(back.finished, swing.finished);
  EXPECT_EQ(std::memcmp(back.node->Local().m, door.m, sizeof door.m), 0);
  EXPECT_EQ(Gate()->GetState(), gate_state);
  EXPECT_EQ(Gate()->Time(), gate_time);
  EXPECT_EQ(crate->HitPoints(), 0);
  ASSERT_NE(crate->Effect(), nullptr);
  EXPECT_TRUE(crate->EffectLite());
  EXPECT_EQ(crate->EffectTimer(), 31.0f);
  EXPECT_EQ(crate->Tint(), 0xFFAABBCCu);
  // The swing and the gate go on to their ends in the restored level.
  Frames(80);
  EXPECT_EQ(shed->Swings().Head()->value.finished, 1);
  EXPECT_EQ(Gate()->GetState(), CAnimGate::kOpen);
  ReturnToShell();
  Quit();
}

TEST_F(PropSampleLevelTest, ShellGameShellGameWithTheGateMovingLeavesNothingBehind) {
  StartUp();
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Gate.Open yard_gate"));
  ASSERT_TRUE(ExecuteConsoleCommand("Prop.Swing shed shed_door 1.5 2"));
  Frames(10);
  ASSERT_EQ(Gate()->GetState(), CAnimGate::kOpening);
  ASSERT_NE(Gate()->Sound(), nullptr);
  EXPECT_GT(CLODObject::FadeList().Count(), 0);
  // Leaving mid-swing with the gate moving: the props, their lists and
  // their regions go before the level's memory does.
  ReturnToShell();
  EXPECT_EQ(CAnimGate::GateList().Count(), 0);
  EXPECT_EQ(CAnimProp::GetInstanceList().Count(), 0);
  EXPECT_EQ(CLODObject::FadeList().Count(), 0);
  EXPECT_EQ(CLODObject::SkyList().Count(), 0);
  EXPECT_EQ(CWorldRegistry::Get().PropCount(), 0);
  EXPECT_EQ(CWorldRegistry::Get().AnimPropCount(), 0);
  // The grass shader outlives the level.
  EXPECT_TRUE(GrassShaderCreated());

  EnterGame("outpost");
  ASSERT_NE(Gate(), nullptr);
  EXPECT_EQ(Gate()->GetState(), CAnimGate::kShut);
  EXPECT_EQ(CAnimGate::GateList().Count(), 1);
  CAnimProp* grass = AnimProp("grass_patch");
  ASSERT_NE(grass, nullptr);
  EXPECT_TRUE(GrassShaderCreated());
  const float before = grass->Time();
  ASSERT_TRUE(ExecuteConsoleCommand("Gate.Open yard_gate"));
  Frames(80);
  EXPECT_NE(grass->Time(), before);
  EXPECT_EQ(Gate()->GetState(), CAnimGate::kOpen);
  ReturnToShell();
  EXPECT_EQ(CAnimGate::GateList().Count(), 0);
  Quit();
}

TEST_F(PropSampleLevelTest, ASlidingCrateWithoutTheListenerLetsItsRegionGoAndAForcedPlaceTakesItBack) {
  StartUp();
  EnterGame("outpost");
  CProp* crate = Prop("prop_crate");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(crate->Region(), nullptr);
  ASSERT_NE(crate->GetBody(), nullptr);
  ASSERT_FALSE(crate->GetBody()->IsAnchored());
  ASSERT_NE(crate->Region()->GetOwner(), 0u);
  ASSERT_TRUE(crate->Region()->IsEnabled());
  const Vector3 was = crate->WorldPosition();
  struct Slide {
    float dz, dt;
    bool enabled;
  };
  // 0.5 m in a second is above 0.2 m/s: the owned region goes off; 0.15 m
  // in a second is not, and a step of no time has no speed at all.
  // The region is handed to the AI to look at again, once.
  const int32_t listed = CAIManager::Get().RegionsToRecheck().Count();
  for (const Slide& s : {Slide{0.15f, 1.0f, true}, Slide{0.5f, 1.0f, false}, Slide{0.0f, 0.0f, false},
                         Slide{0.5f, 1.0f, false}}) {
    crate->Local().m[14] = crate->WorldPosition().z + s.dz;
    crate->UpdateWorldMatrix(true);
    crate->Update(s.dt, false);
    EXPECT_EQ(crate->Region()->IsEnabled(), s.enabled) << s.dz;
    EXPECT_EQ(crate->FootprintPosition().z, was.z) << s.dz;
  }
  EXPECT_EQ(CAIManager::Get().RegionsToRecheck().Count(), listed + 1);
  EXPECT_NE(CAIManager::Get().RegionsToRecheck().Find(crate->Region()), nullptr);
  // A forced place puts the footprint where the crate is and tells the
  // world pass.
  PropNavigationChanged = 0;
  crate->Update(1.0f / 30.0f, true);
  EXPECT_TRUE(crate->Region()->IsEnabled());
  EXPECT_EQ(crate->FootprintPosition().z, crate->WorldPosition().z);
  EXPECT_NE(PropNavigationChanged, 0);
  ReturnToShell();
  EXPECT_EQ(CAIManager::Get().RegionsToRecheck().Count(), 0);
  Quit();
}

// An anchored crate (a moving body held by its collision listener) that is
// pushed 0.3 along x has its footprint placed again in that frame and tells
// the world pass; a push of 0.15 leaves the footprint where it was.
TEST_F(PropSampleLevelTest, AnAnchoredCratePushedPastTheToleranceTakesItsFootprintAlong) {
  StartUp();
  EnterGame("outpost");
  CProp* crate = Prop("prop_crate");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(crate->Region(), nullptr);
  // The crate's fixed body cannot be anchored: give it a moving one.
  crate->RemoveBodyFromWorld();
  CPhysicsBody* body = MakeBoxBody(Vector3{0.5f, 0.5f, 0.5f}, crate->world, 8);
  crate->SetBody(body);
  body->SetOwner(crate);
  body->RemoveReference();
  CPhysicsManager::Get().AddBodyToWorld(body, true);
  CPhysicsManager::Get().AnchorBody(body);
  ASSERT_TRUE(body->IsAnchored());
  struct Push {
    float dx;
    bool placed;
  };
  for (const Push& push : {Push{0.3f, true}, Push{0.15f, false}, Push{0.0f, false}}) {
    const Vector3 footprint = crate->FootprintPosition();
    crate->Local().m[12] = footprint.x + push.dx;
    crate->UpdateWorldMatrix(true);
    PropNavigationChanged = 0;
    crate->Update(1.0f / 30.0f, false);
    EXPECT_EQ(PropNavigationChanged != 0, push.placed) << push.dx;
    EXPECT_FLOAT_EQ(crate->FootprintPosition().x, push.placed ? crate->WorldPosition().x : footprint.x) << push.dx;
    // Anchored, the footprint blocks either way.
    EXPECT_TRUE(crate->Region()->IsEnabled()) << push.dx;
  }
  // The body is the test's, not the level's: it leaves its anchor and the
  // world before the level ends.
  EXPECT_TRUE(crate->RemoveBodyFromWorld());
  EXPECT_FALSE(body->IsAnchored());
  ReturnToShell();
  Quit();
}

}  // namespace
