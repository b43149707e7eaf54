// The casualty-evacuation manager's drops: ids from 0 for each level, uses
// and the in-use trigger, a saved drop listed once and only while in use,
// the icon each drop shows, and the markers' rise, spin and models from the
// level's start to its end.
#include <gtest/gtest.h>

#include "core/text/crc_string.h"
#include "hud/world_marker.h"
#include "render/scene_node.h"
#include "rules/casevac_markers.h"
#include "rules/rules_services.h"
#include "script/manual_trigger.h"
#include "script/npc/unit_script_test_support.h"

namespace {

class CasevacDropsTest : public UnitScriptTest {
 protected:
  void SetUp() override {
    UnitScriptTest::SetUp();
    CCasevacManager::Get().ResetLevel();
    CCasevacManager::Get().SetUpLevel();
  }
  void TearDown() override {
    CCasevacManager::Get().ResetLevel();
    UnitScriptTest::TearDown();
  }
  static bool TriggerValue(uint32_t name) {
    bool value = false;
    EXPECT_TRUE(CManualTrigger::GetValueByName(name, value));
    return value;
  }
};

TEST_F(CasevacDropsTest, IdsCountFromZeroForEachLevelAndNoneWhileStopped) {
  CCasevacManager& manager = CCasevacManager::Get();
  CCasevacDrop drop;
  drop.faction = CrcString(0, "Allies");
  // Per level: the ids the drops registered in it get.
  const struct {
    int drops;
    int32_t first, last;
  } levels[] = {{2, 0, 1}, {1, 0, 0}, {3, 0, 2}};
  for (const auto& level : levels) {
    SCOPED_TRACE(level.drops);
    manager.ResetLevel();
    EXPECT_EQ(manager.RegisterDrop(drop), -1) << "no drop is listed between levels";
    EXPECT_EQ(manager.DropCount(), 0);
    manager.SetUpLevel();
    int32_t first = -2, last = -2;
    for (int i = 0; i < level.drops; ++i) {
      last = manager.RegisterDrop(drop);
      if (i == 0) first = last;
    }
    EXPECT_EQ(first, level.first);
    EXPECT_EQ(last, level.last);
    EXPECT_EQ(manager.DropCount(), level.drops);
    for (int i = 0; i < level.drops; ++i) EXPECT_EQ(manager.DropAt(i)->uses, 1);
  }
}

TEST_F(CasevacDropsTest, TheSecondUseSetsTheInUseTriggerAndItsReleaseClearsIt) {
  CCasevacManager& manager = CCasevacManager::Get();
  const uint32_t busy = CrcString(0, "drops_test_busy");
  CTrigger held = CManualTrigger::Create(false, true, busy);
  CCasevacDrop drop;
  drop.in_use_trigger = busy;
  const int32_t id = manager.RegisterDrop(drop);
  ASSERT_EQ(id, 0);
  CCasevacDrop* listed = manager.FindDrop(static_cast<uint32_t>(id));
  ASSERT_NE(listed, nullptr);
  EXPECT_FALSE(TriggerValue(busy)) << "the registration alone is no use";
  listed->AddUse();
  EXPECT_EQ(listed->uses, 2);
  EXPECT_TRUE(TriggerValue(busy));
  EXPECT_TRUE(manager.ReleaseDrop(0));
  EXPECT_EQ(manager.FindDrop(0)->uses, 1);
  EXPECT_FALSE(TriggerValue(busy)) << "back to its registration alone";
  // The last use takes the drop off the list; a further release finds none.
  EXPECT_TRUE(manager.ReleaseDrop(0));
  EXPECT_EQ(manager.FindDrop(0), nullptr);
  EXPECT_EQ(manager.DropCount(), 0);
  EXPECT_FALSE(manager.ReleaseDrop(0));
}

TEST_F(CasevacDropsTest, ALoadedDropIsListedOnceAndOnlyWhileInUse) {
  CCasevacManager& manager = CCasevacManager::Get();
  CCasevacDrop saved;
  saved.id = 4;
  saved.uses = 2;
  saved.radius = 2.0f;
  saved.active = 1;
  ASSERT_TRUE(manager.RestoreDrop(saved));
  saved.uses = 3;
  ASSERT_TRUE(manager.RestoreDrop(saved)) << "the same drop again replaces its entry";
  EXPECT_EQ(manager.DropCount(), 1);
  EXPECT_EQ(manager.FindDrop(4)->uses, 3);
  // A drop saved as listed but with no use is refused and lists nothing.
  CCasevacDrop unused;
  unused.id = 5;
  unused.uses = 0;
  EXPECT_FALSE(manager.RestoreDrop(unused));
  unused.uses = -3;
  EXPECT_FALSE(manager.RestoreDrop(unused));
  EXPECT_EQ(manager.FindDrop(5), nullptr);
  EXPECT_EQ(manager.DropCount(), 1);
}

TEST_F(CasevacDropsTest, TheIconFollowsWhatTheDropCanGiveNow) {
  // resupplies: listed as supplying; unlimited: it can supply whatever its
  // stock; heals: it treats the wounded brought to it.
  const struct {
    uint8_t resupplies, unlimited, heals, evacuates;
    int icon;
  } cases[] = {
      {1, 1, 1, 0, 0},   // supplies and medical help: "UI_casevac"
      {1, 1, 0, 0, 1},   // supplies only: "UI_Casevac_Ammo"
      {0, 0, 1, 0, 2},   // medical help only: "UI_Casevac_Health"
      {0, 0, 0, 1, 2},   // it takes casualties away
      {0, 0, 0, 0, -1},  // neither: no icon
      {1, 0, 0, 0, -1},  // listed as supplying, but nothing to supply from
      {0, 1, 0, 0, -1},  // a stock, but no supply drop
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.resupplies} << int{c.unlimited} << int{c.heals}
                                    << int{c.evacuates});
    CCasevacDrop drop;
    drop.resupplies = c.resupplies;
    drop.unlimited = c.unlimited;
    drop.heals = c.heals;
    drop.evacuates = c.evacuates;
    EXPECT_EQ(CasevacMarkerKind(drop), c.icon);
  }
}

TEST_F(CasevacDropsTest, TheMarkersRiseOverTheFirstSecondSpinAndLetTheirIconsGo) {
  CCasevacManager& manager = CCasevacManager::Get();
  EXPECT_EQ(manager.marker_phase, 0.0f) << "the level's start";
  // The icons of a level: each marker holds one reference, the set the one
  // it was handed.
  VornObject* icons[3] = {new VornObject, new VornObject, new VornObject};
  for (VornObject* icon : icons) icon->AddRef();
  SetCasevacMarkerModels(icons[0], icons[1], icons[2]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CasevacMarkerModel(i), icons[i]);
    EXPECT_EQ(icons[i]->RefCount(), 3);
  }
  const struct {
    float dt, phase, spin;
  } frames[] = {{0.25f, 0.25f, 0.5f}, {0.25f, 0.5f, 1.0f}, {1.0f, 1.0f, 3.0f}, {0.5f, 1.0f, 4.0f}};
  float turned = 0.0f;
  for (const auto& f : frames) {
    SCOPED_TRACE(f.phase);
    manager.UpdateMarkers(f.dt);
    turned += 0.7f * f.dt;
    EXPECT_FLOAT_EQ(manager.marker_phase, f.phase);
    EXPECT_FLOAT_EQ(manager.marker_spin, f.spin);
    EXPECT_NEAR(CasevacMarker(1).spin_angle, turned, 1e-4f);
  }
  // The level's end lets every reference of the markers go.
  manager.ResetLevel();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(CasevacMarkerModel(i), nullptr);
    EXPECT_EQ(icons[i]->RefCount(), 1);
    icons[i]->Release();
  }
  const float spin = manager.marker_spin;
  manager.UpdateMarkers(1.0f);
  EXPECT_EQ(manager.marker_spin, spin) << "no level, no markers";
}

}  // namespace
