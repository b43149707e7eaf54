// The grenade-thrown trigger (the kind, the plane, the throw kept until an
// actions-cancelled message) and the casualty-evacuation point triggers by
// point id; each one's saved fields, bit by bit, and a load into a fresh
// object of its factory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "rules/rules_services.h"
#include "script/casevac_point_triggers.h"
#include "script/cursor_direction_triggers.h"
#include "script/grenade_thrown_trigger.h"
#include "script/script_registries.h"
#include "script/script_test_support.h"

namespace {

class GrenadeCasevacTriggersTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CCasevacManager::Get().SetUpLevel();
  }
  void TearDown() override {
    CCasevacManager::Get().ResetLevel();
    ScriptCoreTest::TearDown();
  }
  static CGrenadeThrownMessage Throw(uint32_t kind, float x, float y, float z) {
    CGrenadeThrownMessage message{};
    message.first_word = 77;
    message.position[0] = x;
    message.position[1] = y;
    message.position[2] = z;
    message.projectile_kind = kind;
    return message;
  }
  static uint32_t Float(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
  }
  // The fields pass 4 writes after the expression's four state bits, read
  // back as (value, width) in order.
  static void ExpectPassFour(CExpression* expression, const std::vector<std::pair<uint32_t, int>>& fields) {
    CBitBuffer buffer(512);
    expression->Serialize(buffer, 4);
    const uint32_t written = buffer.GetPosition();
    buffer.SetPosition(0);
    buffer.ReadBits(4);
    uint32_t width = 4;
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(buffer.ReadBits(fields[i].second), fields[i].first) << expression->GetClassName() << " field " << i;
      width += fields[i].second;
    }
    EXPECT_EQ(written, width) << expression->GetClassName();
  }
  // Pass 4 of the trigger read by pass 5 into a fresh object of its factory.
  static CExpression* LoadCopy(CExpression* expression) {
    CBitBuffer buffer(512);
    expression->Serialize(buffer, 4);
    buffer.SetPosition(0);
    CExpression* copy = FindExpressionFactory(expression->GetType())(buffer);
    copy->Serialize(buffer, 5);
    return copy;
  }
};

TEST_F(GrenadeCasevacTriggersTest, AGrenadeTriggerTakesThrowsOfItsKindOnTheRightSideOfItsPlane) {
  CTrigger anywhere = CAIGrenadeThrownTrigger::Create(2, nullptr, CAIGrenadeThrownTrigger::kNoPlane);
  const Vector3 up_z{0.0f, 0.0f, 1.0f};
  CTrigger beyond = CAIGrenadeThrownTrigger::Create(2, &up_z, 10.0f);
  auto* any = static_cast<CAIGrenadeThrownTrigger*>(anywhere.Get());
  auto* plane = static_cast<CAIGrenadeThrownTrigger*>(beyond.Get());
  EXPECT_FALSE(any->Evaluate(0.033f));
  struct Case {
    uint32_t kind;
    float z;
    bool any, beyond;
  };
  const Case cases[] = {
      {2, 12.0f, true, true},    // in front of the plane
      {2, 10.0f, true, true},    // on it
      {2, 8.0f, true, false},    // behind it
      {1, 12.0f, false, false},  // another kind replaces the match
      {2, -500.0f, true, false},
  };
  for (const Case& c : cases) {
    const CGrenadeThrownMessage message = Throw(c.kind, 3.0f, 1.0f, c.z);
    any->OnGrenadeThrown(message);
    plane->OnGrenadeThrown(message);
    EXPECT_EQ(any->Evaluate(0.033f), c.any) << c.kind << " at z " << c.z;
    EXPECT_EQ(plane->Evaluate(0.033f), c.beyond) << c.kind << " at z " << c.z;
    // Evaluating does not forget the throw.
    EXPECT_EQ(any->Evaluate(0.033f), c.any);
  }
  // Any actor's cancelled actions do.
  any->OnActorCancelled(AIActionsCancelledMessage{});
  EXPECT_FALSE(any->Evaluate(0.033f));
  // A reset keeps the kind and drops the plane.
  plane->OnGrenadeThrown(Throw(2, 0.0f, 0.0f, 1.0f));
  EXPECT_FALSE(plane->Evaluate(0.033f));
  plane->Reset();
  EXPECT_EQ(plane->KindFilter(), 2u);
  EXPECT_EQ(plane->PlaneOffset(), CAIGrenadeThrownTrigger::kNoPlane);
  EXPECT_FALSE(plane->Received());
  plane->OnGrenadeThrown(Throw(2, 0.0f, 0.0f, 1.0f));
  EXPECT_TRUE(plane->Evaluate(0.033f));
}

TEST_F(GrenadeCasevacTriggersTest, EvacuationPointTriggersFollowThePointOfTheirId) {
  CCasevacManager& manager = CCasevacManager::Get();
  CCasevacPoint listed;
  listed.id = 4;
  listed.active = 1;
  ASSERT_NE(manager.AddPoint(listed), nullptr);
  CCasevacPoint* point = manager.FindPoint(4);
  ASSERT_NE(point, nullptr);
  struct Case {
    const char* what;
    int32_t id;
    bool free, wounded;
  };
  const Case none[] = {{"no point id", -1, true, false}, {"an id no point has", 9, true, false}};
  for (const Case& c : none) {
    EXPECT_EQ(CCASEVACFreeTrigger::Create(c.id).Get()->Evaluate(0.033f), c.free) << c.what;
    EXPECT_EQ(CCASEVACWoundedTrigger::Create(c.id).Get()->Evaluate(0.033f), c.wounded) << c.what;
  }
  CTrigger free = CCASEVACFreeTrigger::Create(4);
  CTrigger wounded = CCASEVACWoundedTrigger::Create(4);
  EXPECT_TRUE(free.Get()->Evaluate(0.033f));
  EXPECT_FALSE(wounded.Get()->Evaluate(0.033f));
  // Wounded waiting without a live medic: held, and the point still free.
  point->wounded.push_back(1234);
  EXPECT_TRUE(wounded.Get()->Evaluate(0.033f));
  EXPECT_TRUE(free.Get()->Evaluate(0.033f));
  // Past its second state the point is busy whoever serves it.
  point->state = 2;
  EXPECT_FALSE(free.Get()->Evaluate(0.033f));
  point->state = 1;
  EXPECT_TRUE(free.Get()->Evaluate(0.033f));
  // A point that leaves the list is none.
  ASSERT_TRUE(manager.RemovePoint(4));
  EXPECT_TRUE(free.Get()->Evaluate(0.033f));
  EXPECT_FALSE(wounded.Get()->Evaluate(0.033f));
}

TEST_F(GrenadeCasevacTriggersTest, EachClassSavesItsFieldsInItsOrderAndLoadsThemBack) {
  const Vector3 normal{0.0f, 1.0f, 0.0f};
  CTrigger grenade = CAIGrenadeThrownTrigger::Create(0x12345, &normal, 2.5f);
  auto* thrown = static_cast<CAIGrenadeThrownTrigger*>(grenade.Get());
  // Kept in the 8 bits a save holds: a throw of 0x12345 is one of 0x45.
  EXPECT_EQ(thrown->KindFilter(), 0x45u);
  thrown->OnGrenadeThrown(Throw(0x12345, 0.0f, 5.0f, 0.0f));
  EXPECT_TRUE(thrown->Evaluate(0.033f));
  thrown->OnActorCancelled(AIActionsCancelledMessage{});
  // Not received: no throw written.
  ExpectPassFour(thrown, {{0, 1}, {0, 32}, {Float(1.0f), 32}, {0, 32}, {0x45, 8}, {Float(2.5f), 32}});
  thrown->OnGrenadeThrown(Throw(0x45, 1.0f, 2.0f, 3.0f));
  ExpectPassFour(thrown, {{1, 1},
                          {0x45, 8},
                          {Float(1.0f), 32},
                          {Float(2.0f), 32},
                          {Float(3.0f), 32},
                          {0, 32},
                          {Float(1.0f), 32},
                          {0, 32},
                          {0x45, 8},
                          {Float(2.5f), 32}});
  auto* grenade_copy = static_cast<CAIGrenadeThrownTrigger*>(LoadCopy(thrown));
  EXPECT_TRUE(grenade_copy->Received());
  EXPECT_EQ(grenade_copy->ThrownKind(), 0x45u);
  EXPECT_EQ(grenade_copy->ThrownPosition().z, 3.0f);
  EXPECT_EQ(grenade_copy->PlaneNormal().y, 1.0f);
  EXPECT_EQ(grenade_copy->KindFilter(), 0x45u);
  EXPECT_EQ(grenade_copy->PlaneOffset(), 2.5f);
  grenade_copy->Release();

  CTrigger free = CCASEVACFreeTrigger::Create(-1);
  CTrigger wounded = CCASEVACWoundedTrigger::Create(7);
  ExpectPassFour(free.Get(), {{0xFFFFFFFFu, 32}});
  ExpectPassFour(wounded.Get(), {{7, 32}});
  auto* wounded_copy = static_cast<CCASEVACWoundedTrigger*>(LoadCopy(wounded.Get()));
  EXPECT_EQ(wounded_copy->PointId(), 7);
  wounded_copy->Release();

  CTrigger camera = CCameraDirectionTrigger::Create(Vector3{1.0f, 2.0f, -3.0f}, 0.5f);
  CTrigger sector = CFireSectorTargetTrigger::Create(Vector3{4.0f, 0.0f, 0.0f}, -1.0f);
  ExpectPassFour(camera.Get(), {{Float(1.0f), 32}, {Float(2.0f), 32}, {Float(-3.0f), 32}, {Float(0.5f), 32}});
  ExpectPassFour(sector.Get(), {{Float(4.0f), 32}, {0, 32}, {0, 32}, {Float(-1.0f), 32}});
  auto* camera_copy = static_cast<CCameraDirectionTrigger*>(LoadCopy(camera.Get()));
  EXPECT_EQ(camera_copy->Point().z, -3.0f);
  EXPECT_EQ(camera_copy->MinCos(), 0.5f);
  camera_copy->Release();

  CTrigger facing(new CFacingDirectionTrigger(nullptr, Vector3{0.0f, 0.0f, -1.0f}, 0.25f));
  ExpectPassFour(facing.Get(), {{0, 32}, {0, 32}, {Float(-1.0f), 32}, {Float(0.25f), 32}});
  // No fire team and no named point: nothing placed, the defaults saved.
  CTrigger locator = CCursorLocatorTrigger::CreateByName(CrcString(0, "nowhere"), 3, 2.0f);
  std::vector<std::pair<uint32_t, int>> fields = {{0, 32}, {Float(4.0f), 32}};
  for (int i = 0; i < 12; ++i) fields.emplace_back(0, 32);
  for (auto field : std::vector<std::pair<uint32_t, int>>{{0, 32}, {0, 1}, {3, 32}, {0, 4}}) fields.push_back(field);
  ExpectPassFour(locator.Get(), fields);
  auto* locator_copy = static_cast<CCursorLocatorTrigger*>(LoadCopy(locator.Get()));
  EXPECT_EQ(locator_copy->RegionKind(), 3);
  EXPECT_EQ(locator_copy->RadiusSquared(), 4.0f);
  locator_copy->Release();
}

TEST_F(GrenadeCasevacTriggersTest, EveryNewClassHasItsFactory) {
  for (const char* name : {"CCursorLocatorTrigger", "CFacingDirectionTrigger", "CCameraDirectionTrigger",
                           "CFireSectorTargetTrigger", "CAIGrenadeThrownTrigger", "CCASEVACFreeTrigger",
                           "CCASEVACWoundedTrigger"})
    EXPECT_NE(FindExpressionFactory(CrcString(0, name)), nullptr) << name;
}

}  // namespace
