// Which placed object a prop behaviour acts on when several of the world
// registry's maps know its name: the object map (0), the level-object map
// (1) and the animated-prop map (2), tried in each kind's own order, the
// first hit winning; and the damage call the damage kind makes on what it
// found (type mask 4, its amount, a metre above the object, weapon kind 7,
// no attacker).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/text/crc_string.h"
#include "script/actions/prop_behaviours.h"
#include "script/script_test_support.h"
#include "world/anim_prop.h"
#include "world/game_object.h"
#include "world/prop.h"
#include "world/world_services.h"

namespace {

// A level object that keeps the damage calls it gets.
class DamageRecorder final : public CGameObject {
 public:
  struct Call {
    uint32_t mask;
    int32_t amount;
    Vector3 point;
    int32_t weapon_kind;
    const CGameObject* attacker;
  };
  bool DamageAt(uint32_t mask, int32_t amount, const Vector3& point, int32_t weapon_kind,
                CGameObject* attacker) override {
    calls.push_back({mask, amount, point, weapon_kind, attacker});
    return true;
  }
  std::vector<Call> calls;
};

class PropBehaviourLookupsTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CWorldRegistry::Get().Clear();
    prop_ = new CProp;
    anim_ = new CAnimProp;
    level_ = new DamageRecorder;
    level_->SetPosition(Vector3{2.0f, 3.0f, 4.0f});
  }
  void TearDown() override {
    CWorldRegistry::Get().Clear();
    prop_->Release();
    anim_->Release();
    level_->Release();
    ScriptCoreTest::TearDown();
  }
  // Registers the three objects under the name, each in its map when asked.
  void Place(const char* name, bool in_object_map, bool in_anim_map, bool in_level_map) {
    const uint32_t hash = CrcString(0, name);
    CWorldRegistry& registry = CWorldRegistry::Get();
    if (in_object_map) {
      prop_->SetNameHash(hash);
      registry.AddProp(prop_);
    }
    if (in_anim_map) {
      anim_->SetNameHash(hash);
      registry.AddAnimProp(anim_);
    }
    if (in_level_map) {
      level_->SetNameHash(hash);
      registry.AddLevelObject(level_);
    }
  }
  VornObject* ObjectOf(int map) const {
    if (map == 0) return prop_;
    if (map == 1) return level_;
    if (map == 2) return anim_;
    return nullptr;
  }
  CProp* prop_ = nullptr;
  CAnimProp* anim_ = nullptr;
  DamageRecorder* level_ = nullptr;
};

TEST_F(PropBehaviourLookupsTest, EachKindTriesItsMapsInItsOwnOrder) {
  struct Case {
    const char* name;
    bool in_object_map, in_anim_map, in_level_map;
    std::initializer_list<int> order;
    int found;  // the map whose object is found, -1 for none
  };
  // The hiding kind's order, the damage and physics kinds' order, the
  // animated-prop and gate kinds' single map.
  const Case cases[] = {
      {"all_hide", true, true, true, {0, 2, 1}, 0},     {"anim_level_hide", false, true, true, {0, 2, 1}, 2},
      {"level_hide", false, false, true, {0, 2, 1}, 1}, {"all_damage", true, true, true, {0, 1}, 0},
      {"anim_level_damage", false, true, true, {0, 1}, 1}, {"anim_damage", false, true, false, {0, 1}, -1},
      {"all_gate", true, true, true, {2}, 2},           {"object_gate", true, false, true, {2}, -1},
  };
  for (const Case& c : cases) {
    CWorldRegistry::Get().Clear();
    Place(c.name, c.in_object_map, c.in_anim_map, c.in_level_map);
    EXPECT_EQ(FindPlacedObject(CrcString(0, c.name), c.order), ObjectOf(c.found)) << c.name;
  }
}

TEST_F(PropBehaviourLookupsTest, HidingFindsTheAnimatedPropBeforeTheLevelObject) {
  Place("barrel", false, true, true);
  auto* hide = LoadBehaviourRecord<CHideProp>("[CHidePropDescriptor]", "hide", {"Prop = barrel", "Hide = 1"});
  ASSERT_NE(hide, nullptr);
  hide->Activate(true);
  EXPECT_NE(anim_->flags & VornObject::kFlagHidden, 0u);
  EXPECT_EQ(level_->flags & VornObject::kFlagHidden, 0u);
  // The undo of a re-arm shows it again.
  hide->Activate(false);
  EXPECT_EQ(anim_->flags & VornObject::kFlagHidden, 0u);
}

TEST_F(PropBehaviourLookupsTest, DamageSkipsTheAnimatedPropAndHitsAMetreAboveTheLevelObject) {
  Place("barrel", false, true, true);
  auto* damage =
      LoadBehaviourRecord<CDamageProp>("[CDamagePropDescriptor]", "damage", {"Prop = barrel", "Damage = 35"});
  ASSERT_NE(damage, nullptr);
  // An activation that is not on does nothing.
  damage->Activate(false);
  EXPECT_TRUE(level_->calls.empty());
  damage->Activate(true);
  ASSERT_EQ(level_->calls.size(), 1u);
  const DamageRecorder::Call& call = level_->calls.front();
  EXPECT_EQ(call.mask, 4u);
  EXPECT_EQ(call.amount, 35);
  EXPECT_FLOAT_EQ(call.point.x, 2.0f);
  EXPECT_FLOAT_EQ(call.point.y, 4.0f);
  EXPECT_FLOAT_EQ(call.point.z, 4.0f);
  EXPECT_EQ(call.weapon_kind, 7);
  EXPECT_EQ(call.attacker, nullptr);
  // A name of nothing is skipped.
  auto* none = LoadBehaviourRecord<CDamageProp>("[CDamagePropDescriptor]", "none", {"Prop = nothing", "Damage = 5"});
  none->Activate(true);
  EXPECT_EQ(level_->calls.size(), 1u);
}

}  // namespace
