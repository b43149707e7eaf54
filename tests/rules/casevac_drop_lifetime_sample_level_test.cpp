// The range's supply drop over two games with the front end between them:
// each game lists the drop under id 0 with its icons and its decal, and
// nothing of the first game (the drop, its decal, the markers' models)
// outlives the change back to the front end.
#include <gtest/gtest.h>

#include <string>

#include "ai/actions/sample_delta_team.h"
#include "hud/world_marker.h"
#include "rules/casevac_markers.h"
#include "rules/rules_services.h"

namespace {

class CasevacDropLifetimeSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  // Into the range, the drop put out and the markers risen; the drop's id.
  int32_t PlayOneGame() {
    EnterGame("range");
    Frame(33);
    EXPECT_NE(Console("Trigger.Set range_casevac_on 1").find("set to true"), std::string::npos);
    for (int frame = 0; frame < 40; ++frame) Frame(33);
    const CCasevacManager& manager = CCasevacManager::Get();
    EXPECT_EQ(manager.DropCount(), 1) << LogText();
    for (int i = 0; i < 3; ++i) EXPECT_NE(CasevacMarkerModel(i), nullptr) << "icon " << i;
    EXPECT_EQ(manager.marker_phase, 1.0f);
    const CCasevacDrop* drop = manager.DropAt(0);
    if (drop == nullptr) return -1;
    EXPECT_GE(drop->decal_id, 0);
    return static_cast<int32_t>(drop->id);
  }
  static void ExpectNothingLeft() {
    const CCasevacManager& manager = CCasevacManager::Get();
    EXPECT_FALSE(manager.LevelActive());
    EXPECT_EQ(manager.DropCount(), 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(CasevacMarkerModel(i), nullptr) << "icon " << i;
      EXPECT_EQ(CasevacMarker(i).model, nullptr) << "marker " << i;
    }
  }
};

TEST_F(CasevacDropLifetimeSampleLevelTest, EachGameListsItsDropFromIdZeroAndLeavesNothingBehind) {
  StartUp();
  EXPECT_EQ(PlayOneGame(), 0);
  ReturnToShell();
  ExpectNothingLeft();
  EXPECT_EQ(PlayOneGame(), 0) << "ids count from 0 again";
  ReturnToShell();
  ExpectNothingLeft();
  Quit();
}

}  // namespace
