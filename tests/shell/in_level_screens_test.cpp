// The callbacks of the screens a level shows over the game: the hint's wrap
// width and images, the spawn icons' row and the
// flow's handling of the map screens and the objectives overlay.
#include "shell/in_level_screens.h"

#include <gtest/gtest.h>

#include "hud/hud_map.h"
#include "input/input_map_table.h"
#include "rules/unit_reporting.h"
#include "script/active_popup.h"
#include "shell/in_level_overlays.h"
#include "shell/shell_flow.h"
#include "ui/button_latches.h"
#include "ui/ui_image.h"
#include "ui/ui_text.h"
#include "world/objectives.h"

namespace {

// Runs the hint, spawn map and objectives updates on small hand-built widget trees, and the flow's
// overlay handler on a set screen number, then checks the widgets and the result left behind.
// Popup, map, flow, objectives and button latches are shared state that each test sets before the
// call. The fixture resets the latches, reports and objectives around every test, and Press
// supplies the buttons an update will read.
class InLevelScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    latches_ = CButtonLatches::Create();
    latches_->SetLocked(false);
    latches_->Reset();
    CreateUnitReportingState();
    CReportList::Get().Clear();
  }
  void TearDown() override {
    latches_->Reset();
    ResetInLevelScreens();
    CReportList::Get().Clear();
    CreateUnitReportingState();
    CObjectiveManager::Get().Reset();
  }
  void Press(std::initializer_list<uint32_t> codes) {
    latches_->Reset();
    for (uint32_t code : codes) latches_->RecordPress(code);
  }
  CButtonLatches* latches_ = nullptr;
};

// Each image before the first "none" takes 64 from the full width of 517, giving 453, 389 and 325.
// An image after a "none" does not count: image, none, image counts 1.
TEST_F(InLevelScreensTest, HintWidthShrinksWithTheImagesBeforeTheFirstNone) {
  const uint32_t img = CrcStringConst("hint_a");
  struct Case {
    bool shown;
    uint32_t images[3];
    int count;
    int32_t width;
  } cases[] = {
      {false, {img, img, img}, 0, 517},
      {true, {kPopupNoImage, img, img}, 0, 517},
      {true, {img, kPopupNoImage, img}, 1, 453},
      {true, {img, img, kPopupNoImage}, 2, 389},
      {true, {img, img, img}, 3, 325},
  };
  for (const Case& c : cases) {
    CActivatePopup popup;
    popup.SetHint(0, c.images);
    SetActivePopup(c.shown ? &popup : nullptr);
    EXPECT_EQ(GetActivePopupImageCount(), c.count);
    EXPECT_EQ(HintWrapWidth(GetActivePopupImageCount()), c.width);
  }
}

TEST_F(InLevelScreensTest, HintUpdateShowsEveryImageOfThePopupAndWrapsByTheCount) {
  CUIWidget* panel = CreateUIWidget(CUIWidget::kKindWidget);
  panel->AddChild(CreateUIWidget(CUIWidget::kKindBox));
  panel->AddChild(CreateUIWidget(CUIWidget::kKindText));
  panel->AddChild(CreateUIWidget(CUIWidget::kKindBoundText));
  // These become children 3 to 5, one for each popup image in order; child 2 is the text whose
  // wrap width the update sets.
  for (int i = 0; i < 3; ++i) panel->AddChild(CreateUIWidget(CUIWidget::kKindImage));
  CActivatePopup popup;
  popup.SetHint(0, {CrcStringConst("hint_a"), kPopupNoImage, CrcStringConst("hint_c")});
  SetActivePopup(&popup);
  HintUpdate(0, panel, false, 0);
  EXPECT_EQ(static_cast<CUIText*>(CUIWidget::GetChild(panel, 2))->wrap_width, 453);
  // The third image shows although the count stops at the "none".
  EXPECT_EQ(static_cast<CUIImage*>(CUIWidget::GetChild(panel, 5))->texture_hash, popup.Image(2));
  // The empty middle slot receives the "none" value itself, so an image from an earlier popup
  // cannot stay there.
  EXPECT_EQ(static_cast<CUIImage*>(CUIWidget::GetChild(panel, 4))->texture_hash, kPopupNoImage);
  delete panel;
}

TEST_F(InLevelScreensTest, SpawnIconsStandCentredAndFollowTheSelectedPoint) {
  EXPECT_FLOAT_EQ(SpawnIconRowX(1), 320.0f);
  // Each icon beyond the first moves the start 16 to the left, which keeps the row centred on 320:
  // three icons start at 320 - 2 * 16 = 288.
  EXPECT_FLOAT_EQ(SpawnIconRowX(3), 288.0f);

  CUIWidget* map = CreateUIWidget(CUIWidget::kKindWidget);
  // Holds the templates as the map's child 0: its child 1 is the spawn icon, whose own child 0 is
  // the image. The row to be filled is the map's child 1.
  CUIWidget* templates = CreateUIWidget(CUIWidget::kKindWidget);
  templates->AddChild(CreateUIWidget(CUIWidget::kKindText));
  CUIWidget* icon = CreateUIWidget(CUIWidget::kKindWidget);
  icon->AddChild(CreateUIWidget(CUIWidget::kKindImage));
  templates->AddChild(icon);
  map->AddChild(templates);
  CUIWidget* row = CreateUIWidget(CUIWidget::kKindWidget);
  map->AddChild(row);

  CHUDMap& hud_map = CHUDMap::Get();
  hud_map.spawn_points = {{1, {11, 12, 13}}, {2, {21}}};
  struct Case {
    int32_t selected;
    int children;
    // Index 5 lies past the two spawn points, so the row must be emptied; its x is still the 320
    // of the case before.
    float x;
  } cases[] = {{0, 3, 288.0f}, {1, 1, 320.0f}, {5, 0, 320.0f}};
  for (const Case& c : cases) {
    hud_map.selected_spawn_point = c.selected;
    // The call number is 1, not 0, so the row must follow a changed selection on later calls as
    // well.
    SpawnMapUpdate(0, row, false, 1);
    EXPECT_EQ(row->ChildCount(), c.children) << c.selected;
    EXPECT_FLOAT_EQ(row->LocalTransform().Row(3)[0], c.x) << c.selected;
  }
  // Back from an empty row to the first point, whose icons must be built again, beginning with
  // texture 11.
  hud_map.selected_spawn_point = 0;
  SpawnMapUpdate(0, row, false, 1);
  const CUIWidget* first = CUIWidget::GetChild(CUIWidget::GetChild(row, 0), 0);
  EXPECT_EQ(static_cast<const CUIImage*>(first)->texture_hash, 11u);
  EXPECT_EQ(CUIWidget::GetChild(row, 0)->VisibilityMode(), CUIWidget::kAlways);
  delete map;
}

TEST_F(InLevelScreensTest, MapScreensLeaveWhenClosedAndGoBackOnTheOtherMode) {
  struct Case {
    uint32_t screen;
    uint8_t open;
    uint32_t mode;
    // A closed map proceeds; an open map in the other screen's mode goes back so that the right
    // screen can follow; an open map in its own mode leaves the result alone. Screen 85 belongs to
    // the radar and 86 to the spawn map.
    uint32_t result;
  } cases[] = {
      {85, 0, CHUDMap::kModeRadar, kShellResultProceed}, {85, 1, CHUDMap::kModeSpawn, kShellResultBack},
      {85, 1, CHUDMap::kModeRadar, kShellResultNothing}, {86, 1, CHUDMap::kModeRadar, kShellResultBack},
      {86, 1, CHUDMap::kModeSpawn, kShellResultNothing},
  };
  CShellFlow& flow = CShellFlow::Get();
  for (const Case& c : cases) {
    CHUDMap::Get().open = c.open;
    CHUDMap::Get().mode = c.mode;
    flow.screen = c.screen;
    // Cleared for each case so that the result of the case before cannot pass for this one's.
    flow.result = kShellResultNothing;
    // True means the screen is one of the overlays, even when nothing happens on it; the play
    // screen 61 below answers false.
    ASSERT_TRUE(HandleOverlayScreen(flow, nullptr));
    EXPECT_EQ(flow.result, c.result) << c.screen << " " << int(c.open) << " " << c.mode;
  }
  flow.screen = 61;
  EXPECT_FALSE(HandleOverlayScreen(flow, nullptr));
  // The flow outlives this test, so no pending result is left in it.
  flow.result = kShellResultNothing;
}

TEST_F(InLevelScreensTest, WithoutAnActiveObjectiveTheOverlayReadsNoKey) {
  CUIWidget* panel = CreateUIWidget(CUIWidget::kKindBox);
  panel->AddChild(CreateUIWidget(CUIWidget::kKindText));
  CObjectiveManager& objectives = CObjectiveManager::Get();
  ASSERT_EQ(objectives.CountFlagged(), 0);
  // Back is pressed before the first update, so the request staying unset shows that the key was
  // ignored, not that it was missing.
  Press({kMenuBack});
  ObjectivesUpdate(0, panel, false, 0);
  EXPECT_FALSE(objectives.leave_requested);
  EXPECT_EQ(objectives.current_index, -1);

  CGenericObjective objective;
  objective.description = CrcStringConst("outpost.objective.1");
  objective.active = 1;
  objectives.Add(&objective);
  // Pressed afresh, so this update has its own press to read now that an objective is active.
  Press({kMenuBack});
  ObjectivesUpdate(0, panel, false, 0);
  EXPECT_TRUE(objectives.leave_requested);
  EXPECT_EQ(static_cast<CUIText*>(CUIWidget::GetChild(panel, 0))->text_key, objective.description);
  // The manager was given the address of a local object, so it is taken out before that object
  // goes out of scope.
  objectives.Remove(&objective);
  delete panel;
}

}  // namespace
