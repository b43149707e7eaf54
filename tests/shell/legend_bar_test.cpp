// The legend bar: the legends each kind places and shows, and the
// background scroll of the front end's pages.
#include "shell/legend_bar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/text/crc_string.h"
#include "hud/hud_map.h"
#include "online/online_manager.h"
#include "rules/unit_reporting.h"
#include "shell/menu_flow.h"
#include "shell/shell_backgrounds.h"
#include "shell/shell_flow.h"
#include "ui/console_ui_manager.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_registry.h"
#include "ui/ui_widget_kinds.h"

namespace {

// Screen 3 is a free-standing confirmation; its legend kind is set per case.
constexpr uint32_t kScreen = 3;

// The tests borrow screen 3 in the shared shell flow: its legend kind is saved first and put back
// afterwards, together with the current screen, the sign-in state and the report count that the
// legends depend on.
class LegendBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CMenuSounds::StartMenus();
    // The legends follow the current screen, so the kind set on `kScreen` has an effect only while
    // that screen is current.
    CUIManager::Get().current_screen = kScreen;
    saved_kind_ = CShellFlow::Get().LegendKindOf(kScreen);
    COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedOut;
  }
  void TearDown() override {
    CShellFlow::Get().SetLegendKindOf(kScreen, saved_kind_);
    CUIManager::Get().current_screen = 0;
    COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedOut;
    CReportList::Get().count = 0;
    CMenuSounds::ShutdownMenus();
  }
  // Sets the kind and asks `LegendVisible` for each legend in index order, so expected lists must
  // be in ascending order too. The kind stays set until the next call or `TearDown`. Nothing is
  // placed here: showing and placing are tested apart.
  std::vector<int> Shown(int32_t kind) {
    CShellFlow::Get().SetLegendKindOf(kScreen, kind);
    std::vector<int> shown;
    for (int legend = 0; legend < kLegendCount; ++legend)
      if (LegendVisible(legend)) shown.push_back(legend);
    return shown;
  }
  int32_t saved_kind_ = 0;
};

TEST_F(LegendBarTest, TheSpawnMapsLegendsFollowItsSpawnPointsAndTheirCharacters) {
  CHUDMap& map = CHUDMap::Get();
  map.Reset();
  // With no spawn point on the map, neither of the two spawn legends shows.
  EXPECT_EQ(Shown(26), (std::vector<int>{kLegendAccept, kLegendBack, kLegendZoom}));
  // A point without a unit on offer: the point's legend, not the character's.
  map.spawn_points.push_back(HUDSpawnPoint{CrcStringConst("north"), {}});
  // Index 0 is the point just added; its empty second member means that no unit is on offer there.
  map.selected_spawn_point = 0;
  const std::vector<int> with_point = Shown(26);
  EXPECT_NE(std::find(with_point.begin(), with_point.end(), kLegendSelectSpawn), with_point.end());
  EXPECT_EQ(std::find(with_point.begin(), with_point.end(), kLegendSelectSpawnCharacter), with_point.end());
  // The fixture doesn't reset the map, so the test has to remove its own spawn point.
  map.Reset();
}

TEST_F(LegendBarTest, EachKindShowsItsLegends) {
  EXPECT_EQ(Shown(30), std::vector<int>{});
  EXPECT_EQ(Shown(28), std::vector<int>{});
  EXPECT_EQ(Shown(20), (std::vector<int>{kLegendBack, kLegendObjectives}));
  EXPECT_EQ(Shown(17), (std::vector<int>{kLegendBack, kLegendSelectSlots}));
  EXPECT_EQ(Shown(16), (std::vector<int>{kLegendBack, kLegendSelectFaction}));
  EXPECT_EQ(Shown(10), (std::vector<int>{kLegendAccept}));
  EXPECT_EQ(Shown(25), (std::vector<int>{kLegendMoveMap, kLegendZoom, kLegendSelectTeam}));
  EXPECT_EQ(Shown(4), std::vector<int>{});
  // Signed in, the friends legend joins kinds 30, 28 and 10.
  COnlineManager::Get().sign_in.state = COnlineSignIn::kSignedIn;
  // Only the sign-in state has changed since the first calls: visibility is worked out anew at
  // each query.
  EXPECT_EQ(Shown(30), (std::vector<int>{kLegendFriends}));
  // Kind 28 gains the player info legend as well as the friends legend.
  EXPECT_EQ(Shown(28), (std::vector<int>{kLegendFriends, kLegendPlayerInfo}));
  EXPECT_EQ(Shown(10), (std::vector<int>{kLegendAccept, kLegendFriends}));
  // Kind 20 shows Accept while unit reports are pending.
  CReportList::Get().count = 1;
  // The count alone decides here; no report is filled in.
  EXPECT_EQ(Shown(20), (std::vector<int>{kLegendAccept, kLegendBack, kLegendObjectives}));
}

TEST_F(LegendBarTest, PlacementFollowsTheKindAndStaysForKindsThatPlaceNothing) {
  CShellFlow::Get().SetLegendKindOf(kScreen, 10);
  // Placement reads the kind of the current screen, so the kind has to be set before this call.
  PlaceLegends();
  CUIText* accept = LegendWidget(kLegendAccept);
  ASSERT_NE(accept, nullptr);
  // Row 3 of the transform holds the translation: x at index 0, y at index 1.
  EXPECT_EQ(accept->LocalTransform().Row(3)[0], 580.0f);
  EXPECT_EQ(accept->LocalTransform().Row(3)[1], 430.0f);
  EXPECT_EQ(accept->HorizontalAnchor(), CUIWidget::kAnchorEnd);
  // Kind 17: SelectFaction and SelectSlots share (320, 430).
  CShellFlow::Get().SetLegendKindOf(kScreen, 17);
  PlaceLegends();
  // Both legends can share a place because kind 17 shows only SelectSlots; SelectFaction is placed
  // here but stays hidden.
  EXPECT_EQ(LegendWidget(kLegendSelectFaction)->LocalTransform().Row(3)[0], 320.0f);
  EXPECT_EQ(LegendWidget(kLegendSelectSlots)->LocalTransform().Row(3)[0], 320.0f);
  // Kind 5 places nothing: Accept keeps its place.
  CShellFlow::Get().SetLegendKindOf(kScreen, 5);
  PlaceLegends();
  EXPECT_EQ(accept->LocalTransform().Row(3)[0], 580.0f);
  const LegendPlacement* row = nullptr;
  // Kinds without placements give a count of 0, and so do 31 and -1, so a caller can loop over the
  // count without checking the kind first.
  for (int32_t kind : {0, 4, 5, 31, -1}) EXPECT_EQ(LegendRow(kind, &row), 0) << kind;
}

TEST_F(LegendBarTest, TheBarHoldsTheTwentySixLegendsWithTheirKeysAndPredicates) {
  ASSERT_NE(LegendBar(), nullptr);
  EXPECT_EQ(LegendBar()->ChildCount(), kLegendCount);
  const CUIText* spawn = LegendWidget(kLegendSelectSpawn);
  EXPECT_NE(spawn->text_flags & CUIText::kTextWrap, 0);
  EXPECT_EQ(spawn->wrap_width, 1000u);
  EXPECT_EQ(LegendWidget(kLegendAccept)->text_key, CrcStringConst("UI.Legends.Accept"));
  EXPECT_EQ(LegendWidget(kLegendAccept)->font_hash, CrcStringConst("Console"));
  // The top byte is the alpha, 0x8C, over plain white.
  EXPECT_EQ(LegendWidget(kLegendAccept)->Colour(), 0x8CFFFFFFu);
  // Every predicate and every render callback is registered by name.
  for (const LegendDefinition& legend : kLegendDefinitions)
    EXPECT_NE(CUIRegistry::Get().FindVisible(CrcString(0, legend.predicate)), nullptr) << legend.predicate;
  // These names are looked up by their hash, so a renamed or unregistered callback shows up here
  // as null.
  for (const char* name : {"BackGroundScroll", "BackGroundRender", "MainMenuRender", "CreditsRender",
                           "BiosRender", "LoginRender", "StartMenuRender"})
    EXPECT_NE(CUIRegistry::Get().FindRender(CrcString(0, name)), nullptr) << name;
}

// Each render sets the image's rectangle from the scroll position and moves the position on by
// 0.0005, so the first one still draws at 0. The right edge stays one full width after the left:
// 0.0005 and 1.0005.
TEST(ShellBackgrounds, TheScrollSlidesItsImageAndWrapsIntoOneWidth) {
  BackgroundScroll& scroll = ShellBackgroundScroll();
  // The scroll position is shared by the whole program, so the test starts it from 0 and puts it
  // back at the end.
  scroll = BackgroundScroll{};
  CUIImage image;
  const UIRenderCallback render = CUIRegistry::Get().FindRender(CrcStringConst("BackGroundScroll"));
  ASSERT_NE(render, nullptr);
  CUIDrawContext context;
  render(&image, image.WorldTransform(), &context, 0);
  EXPECT_EQ(image.texture_rect[0], 0.0f);
  EXPECT_EQ(image.texture_rect[2], 1.0f);
  EXPECT_EQ(image.texture_rect[3], 1.0f);
  render(&image, image.WorldTransform(), &context, 0);
  EXPECT_EQ(image.texture_rect[0], 0.0005f);
  EXPECT_EQ(image.texture_rect[2], 1.0005f);
  EXPECT_EQ(image.texture_rect[1], 0.0f);
  // With the two renders above this makes 2102 steps of 0.0005, about 1.05 widths.
  for (int i = 0; i < 2100; ++i) render(&image, image.WorldTransform(), &context, 0);
  EXPECT_GE(scroll.u, 0.0f);
  EXPECT_LT(scroll.u, 1.0f);
  // Wrapping takes off one whole width and keeps the rest, about 0.05. The bound leaves room for
  // rounding in the float sum.
  EXPECT_LT(scroll.u, 0.06f);
  scroll = BackgroundScroll{};
}

}  // namespace
