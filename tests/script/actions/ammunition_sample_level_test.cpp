// The ammunition behaviour on the sample level "range": its support step
// halves Bravo's grenades (the fraction dropped) and gives a smoke grenade
// more, once for the pool Bravo's soldiers share; amounts that would leave the grenade counts outside 0..99
// end at those bounds; and a unit of another control kind than a soldier's
// is left as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/level/sample_level_log_test.h"
#include "core/text/crc_string.h"
#include "script/actions/airstrike_behaviours.h"
#include "script/script_test_support.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class AmmunitionSampleLevelTest : public SampleLevelLogTest {
 protected:
  struct Grenades {
    int32_t frag;
    int32_t smoke;
  };
  static Grenades Of(const CCore& core) {
    int32_t record[CCore::kAmmunitionWords];
    core.GetAmmunition(record);
    return {record[CCore::kAmmoFragWord], record[CCore::kAmmoSmokeWord]};
  }
  static CCore* Core(const char* name) { return CSpawnManager::Get().FindCore(CrcString(0, name)); }
};

TEST_F(AmmunitionSampleLevelTest, TheRangesSupportStepHalvesBravosFragsAndAddsASmoke) {
  StartUp();
  EnterGame("range");
  for (int i = 0; i < 3; ++i) Frame(33);
  std::vector<Grenades> before;
  for (const char* name : {"bravo_1", "bravo_2"}) {
    CCore* core = Core(name);
    ASSERT_NE(core, nullptr) << name;
    ASSERT_EQ(core->control_kind, kCoreControlSoldier) << name;
    before.push_back(Of(*core));
  }
  Console("Trigger.Set range_support");
  for (int i = 0; i < 3; ++i) Frame(33);
  // Bravo's two draw their grenades from their team's one pool: each
  // record changes that pool once, not once for each of them (halved, the
  // fraction dropped, and one smoke grenade more).
  ASSERT_EQ(before[0].frag, before[1].frag);
  ASSERT_EQ(before[0].smoke, before[1].smoke);
  const char* names[] = {"bravo_1", "bravo_2"};
  for (size_t i = 0; i < 2; ++i) {
    const Grenades now = Of(*Core(names[i]));
    EXPECT_EQ(now.frag, before[i].frag / 2) << names[i];
    EXPECT_EQ(now.smoke, std::min(before[i].smoke + 1, 99)) << names[i];
  }
  EXPECT_GT(before[0].frag, 0) << "the halving shows on a count above 0";
  ReturnToShell();
  Quit();
}

TEST_F(AmmunitionSampleLevelTest, GrenadeCountsEndWithinTheirBoundsAndOtherControlKindsAreSkipped) {
  StartUp();
  EnterGame("range");
  for (int i = 0; i < 3; ++i) Frame(33);
  CCore* core = Core("soldier_a");
  ASSERT_NE(core, nullptr);
  struct Case {
    std::vector<std::string> params;
    Grenades expected;
  };
  const Case cases[] = {
      {{"ChangeFrag = 1", "Frag = 500", "ChangeSmoke = 1", "Smoke = 250"}, {99, 99}},
      {{"ChangeFrag = 1", "Frag = -500", "ChangeSmoke = 1", "Smoke = -3"}, {0, 96}},
      {{"Multiply = MULTIPLY", "ChangeSmoke = 1", "Smoke = 0"}, {0, 0}},
      {{"ChangeFrag = 1", "Frag = 3", "ChangeSmoke = 1", "Smoke = 2"}, {3, 2}},
      // Only the counts asked for change.
      {{"ChangeSmoke = 1", "Smoke = 1"}, {3, 3}},
      {{"Multiply = MULTIPLY", "ChangeFrag = 1", "Frag = 0.5"}, {1, 3}},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto* ammo = LoadTestBehaviourRecord<CSetAmmoLevel>("[CSetAmmoLevelDescriptor]",
                                                        ("ammo_case_" + std::to_string(n++)).c_str(), c.params);
    ASSERT_NE(ammo, nullptr);
    EXPECT_TRUE(ammo->ChangeMember(*core));
    const Grenades now = Of(*core);
    EXPECT_EQ(now.frag, c.expected.frag) << c.params.front();
    EXPECT_EQ(now.smoke, c.expected.smoke) << c.params.front();
  }
  // A unit of another control kind keeps its ammunition.
  auto* more = LoadTestBehaviourRecord<CSetAmmoLevel>("[CSetAmmoLevelDescriptor]", "ammo_other_kind",
                                                      {"Group = Alpha", "ChangeFrag = 1", "Frag = 5"});
  ASSERT_NE(more, nullptr);
  const uint32_t kind = core->control_kind;
  core->control_kind = kCoreControlSoldier + 1;
  EXPECT_FALSE(more->ChangeMember(*core));
  EXPECT_EQ(Of(*core).frag, 1);
  core->control_kind = kind;
  EXPECT_TRUE(more->ChangeMember(*core));
  EXPECT_EQ(Of(*core).frag, 6);
  ReturnToShell();
  Quit();
}

}  // namespace
