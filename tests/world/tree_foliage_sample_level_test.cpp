// The sample level "outpost" on the program's own path: its placement records
// of the two vegetation kinds build foliage from the trees' locators, the
// frames sway and draw the cards and lay the HUD over the scene with both of
// the HUD manager's draws, and the change back to the front end releases the
// foliage before the level's memory goes; a second level start builds the
// same cards again.
#include <gtest/gtest.h>

#include <string>

#include "app/level/sample_level_log_test.h"
#include "core/debug/call_trace.h"
#include "core/time/game_random.h"
#include "render/renderer.h"
#include "world/tree_foliage.h"

namespace {

using TreeFoliageSampleLevelTest = SampleLevelLogTest;

size_t TreeFoliageSampleLevelCount(const char* name) {
  size_t n = 0;
  for (const std::string& call : CallTrace()) n += call == name;
  return n;
}

TEST_F(TreeFoliageSampleLevelTest, TheOutpostsTreesAreBuiltSwayedDrawnAndReleased) {
  StartUp();
  EnterGame("outpost");
  // Two trees of three detail sets and a bush of the second kind.
  ASSERT_EQ(CTreeFoliage::List().size(), 3u) << LogText();
  EXPECT_EQ(Logged("foliage of 13 cards (sets 8, 3, 2)"), 1u) << LogText();
  EXPECT_EQ(Logged("foliage of 7 cards (sets 5, 1, 1)"), 1u) << LogText();
  EXPECT_EQ(Logged("foliage of 4 cards (sets 4, 0, 0)"), 1u) << LogText();
  const CTreeFoliage& tree = *CTreeFoliage::List()[0];
  EXPECT_EQ(tree.draw_distance, 45.0f);  // its placement's distance 40 + 5
  ASSERT_NE(tree.leaf_texture, nullptr);  // the atlas known by its hash
  ASSERT_NE(tree.material, nullptr);
  const CTreeFoliage& bush = *CTreeFoliage::List()[2];
  EXPECT_EQ(bush.cards[0].half_size, 0.25f);
  EXPECT_FALSE(bush.cards[0].Sways());
  const uint32_t first_cards = tree.cards[0].packed;

  ClearCallTrace();
  SetCallTraceEnabled(true);
  const float phase = tree.wind_phase;
  const uint64_t drawn = CTreeFoliage::CardsDrawn();
  for (int i = 0; i < 8; ++i) Frame(33);
  SetCallTraceEnabled(false);
  // The wind moved the sway once a frame; the cards were drawn.
  EXPECT_GT(tree.wind_phase, phase);
  EXPECT_EQ(TreeFoliageSampleLevelCount("CTreeFoliage::UpdateWind"), TreeFoliageSampleLevelCount("DrawSortedWorldPass"));
  EXPECT_GT(CTreeFoliage::CardsDrawn(), drawn);
  // The HUD pass drew over the frames past its start delay: the messages,
  // the cursor, both HUD draws and the cursor's 3-D part in the bracket.
  EXPECT_GE(TreeFoliageSampleLevelCount("HUDDrawWorldPass"), 1u);
  EXPECT_EQ(TreeFoliageSampleLevelCount("HUDDrawOverlayPass"), TreeFoliageSampleLevelCount("HUDDrawWorldPass"));
  EXPECT_EQ(TreeFoliageSampleLevelCount("CCommandCursor::Draw3D"), TreeFoliageSampleLevelCount("HUDDrawWorldPass"));
  EXPECT_EQ(TreeFoliageSampleLevelCount("CHUDMessageList::Render"), 2 * TreeFoliageSampleLevelCount("HUDDrawWorldPass"));
  EXPECT_GE(TreeFoliageSampleLevelCount("GrenadeCursorPass"), 1u);
  ClearCallTrace();

  // Back to the front end: the foliage is gone with the level.
  ReturnToShell();
  EXPECT_TRUE(CTreeFoliage::List().empty());
  // The next start builds the same trees from the same draws.
  EnterGame("outpost");
  ASSERT_EQ(CTreeFoliage::List().size(), 3u);
  EXPECT_EQ(CTreeFoliage::List()[0]->cards[0].packed, first_cards);
  ReturnToShell();
  Quit();
}

}  // namespace
