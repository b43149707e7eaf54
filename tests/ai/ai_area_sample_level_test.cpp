// The AI areas of a level: an explosion in a region one of them covers
// alerts the area's standing occupants and empties its pending list.
#include "ai/ai_area.h"

#include <gtest/gtest.h>

#include "ai/ai_soldier.h"
#include "ai/nav/nav_world.h"
#include "app/level/sample_level_log_test.h"
#include "core/text/crc_string.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class AIAreaSampleLevelTest : public SampleLevelLogTest {
 protected:
  static CCore* Core(const char* name) { return CSpawnManager::Get().FindCore(CrcString(0, name)); }
  static CAISoldier* Soldier(const CCore* core) {
    return core != nullptr && core->GetAIActor() != nullptr ? static_cast<CAISoldier*>(core->GetAIActor()->AsSoldier())
                                                            : nullptr;
  }
  static const CNavRegion* RegionAt(const Vector3& at) {
    const Vector4 point{at.x, at.y, at.z, 1.0f};
    return CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &point, nullptr, 2.0f);
  }
};

TEST_F(AIAreaSampleLevelTest, AnExplosionAlertsTheStandingOccupantsOfTheAreaThatHoldsItsRegion) {
  StartUp();
  EnterGame("outpost");
  EXPECT_TRUE(CAIArea::Areas().empty());  // the sample level makes none
  CCore* standing = Core("soldier_a");
  CCore* downed = Core("soldier_b");
  CCore* coming = Core("soldier_c");
  ASSERT_NE(Soldier(standing), nullptr);
  ASSERT_NE(Soldier(downed), nullptr);
  ASSERT_NE(Soldier(coming), nullptr);
  const CNavRegion* region = RegionAt(Soldier(standing)->GetPosition());
  ASSERT_NE(region, nullptr);
  // No area yet: nobody is alerted.
  CAIArea::OnExplosion(region);
  EXPECT_EQ(Soldier(standing)->flag_a & CAIArea::kAlertedByExplosion, 0u);

  CAIArea& area = CAIArea::Add();
  area.regions.push_back(region);
  // An area nobody holds: nothing happens.
  CAIArea::OnExplosion(region);
  EXPECT_EQ(Soldier(standing)->flag_a & CAIArea::kAlertedByExplosion, 0u);

  area.group = std::make_unique<CAIAreaGroup>();
  area.group->occupants = {standing, downed, nullptr};
  area.group->pending = {coming};
  Soldier(downed)->down = true;
  const uint32_t coming_flags = Soldier(coming)->flag_a;
  // A region no area holds, and no region at all, change nothing.
  const CNavRegion* elsewhere = RegionAt(Vector3{10.0f, 0.0f, 8.0f});
  ASSERT_NE(elsewhere, nullptr);
  ASSERT_NE(elsewhere, region);
  CAIArea::OnExplosion(elsewhere);
  CAIArea::OnExplosion(nullptr);
  EXPECT_EQ(area.group->pending.size(), 1u);
  EXPECT_EQ(Soldier(standing)->flag_a & CAIArea::kAlertedByExplosion, 0u);
  EXPECT_EQ(CAIArea::FindByRegion(nullptr), nullptr);
  EXPECT_EQ(CAIArea::FindByRegion(elsewhere), nullptr);

  CAIArea::OnExplosion(region);
  EXPECT_NE(Soldier(standing)->flag_a & CAIArea::kAlertedByExplosion, 0u);
  EXPECT_EQ(Soldier(downed)->flag_a & CAIArea::kAlertedByExplosion, 0u);  // down: left alone
  EXPECT_EQ(Soldier(coming)->flag_a, coming_flags);                      // pending, not an occupant
  EXPECT_TRUE(area.group->pending.empty());
  EXPECT_EQ(CAIArea::FindByRegion(region), &area);
  Soldier(downed)->down = false;

  // The AI's level teardown lets the areas go with the navigation world.
  ReturnToShell();
  EXPECT_TRUE(CAIArea::Areas().empty());
  Quit();
}

}  // namespace
