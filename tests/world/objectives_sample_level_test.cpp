// The sample level "outpost" on the program's own path: its light tree is
// read from "level.ltr" and lights the level's entries through queries, the
// frames step the world pass and lay the HUD over the scene, objectives
// added through the console appear in the objectives screen's texts, and the
// change back to the front end empties the list and the texts.
#include <gtest/gtest.h>

#include <string>

#include "app/level/sample_level_log_test.h"
#include "core/debug/call_trace.h"
#include "core/debug/console.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/animation/anim_command.h"
#include "characters/human.h"
#include "core/text/crc_string.h"
#include "hud/hud_team_records.h"
#include "hud/selected_team.h"
#include "render/level_render.h"
#include "ui/ui_registry.h"
#include "world/hud_presentation_pass.h"
#include "world/light_tree.h"
#include "world/objectives.h"

namespace {

using ObjectivesSampleLevelTest = SampleLevelLogTest;

std::u16string TextOf(const char* variable) {
  const char16_t* text = CUIRegistry::Get().FindText(CrcString(0, variable));
  return text != nullptr ? std::u16string(text) : std::u16string(u"(none)");
}

size_t Count(const char* name) {
  size_t n = 0;
  for (const std::string& call : CallTrace()) n += call == name;
  return n;
}

TEST_F(ObjectivesSampleLevelTest, TheOutpostLightsFromItsTreeAndShowsConsoleObjectives) {
  StartUp();
  EnterGame("outpost");
  // The data tool's tree over the package's two point lights.
  EXPECT_EQ(Logged("level \"outpost\": \"level.ltr\" 2 items"), 1u) << LogText();
  const LightTreeHolder* tree = CLevelRender::Get().LightTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->item_count, 2);
  EXPECT_GE(tree->node_count, 1);

  ClearCallTrace();
  SetCallTraceEnabled(true);
  for (int i = 0; i < 6; ++i) Frame(33);
  // Entry lighting starts each frame's lookups on the tree.
  EXPECT_GE(Count("CLightTree::BeginFrame"), 1u);
  // The lamp at (12, 3, -4) with range 25 is found near its place, the one
  // at (-8, 2, 6) with range 15 near its own.
  const LightTreeItem* found[4];
  int32_t count = 0;
  CLightTree::Query(*tree, 0, found, 4, &count, Vector3{12, 3, -4}, 0.5f);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(found[0]->light, 1u);
  *CLightTree::LightFlags(*tree, 1) &= ~kLightFoundInQuery;
  count = 0;
  CLightTree::Query(*tree, 0, found, 4, &count, Vector3{-8, 2, 6}, 0.5f);
  ASSERT_GE(count, 1);
  for (int32_t k = 0; k < count; ++k) *CLightTree::LightFlags(*tree, found[k]->light) &= ~kLightFoundInQuery;
  // The world pass and the HUD pass ran once a game frame.
  EXPECT_EQ(Count("DrawSortedWorldPass"), Count("CDecalManager::UpdateBuffers"));
  EXPECT_GE(Count("DrawSortedWorldPass"), 1u);
  EXPECT_GE(Count("HUDPresentationPass"), 1u);
  SetCallTraceEnabled(false);
  ClearCallTrace();

  // Two objectives from the level's text keys, as the console adds them,
  // after the two that the level's mission lists.
  CObjectiveManager& manager = CObjectiveManager::Get();
  const int32_t mission = manager.Count();
  ASSERT_EQ(mission, 2);
  ASSERT_TRUE(ExecuteConsoleCommand("Objective.Add outpost.objective.1"));
  ASSERT_TRUE(ExecuteConsoleCommand("Objective.Add outpost.objective.2 secondary"));
  ASSERT_EQ(manager.Count(), mission + 2);
  EXPECT_EQ(manager.At(mission)->GetName(), CrcString(0, "GenericObject_1"));
  EXPECT_EQ(Logged("objective added"), 2u);
  Frame(33);
  // The frame selected the first one; the screen's texts carry them all.
  EXPECT_EQ(manager.current_index, 0);
  manager.PublishTexts();
  EXPECT_EQ(TextOf("ObjectiveText1"), u"Reach the yard of the outpost");
  EXPECT_EQ(TextOf("ObjectiveText3"), u"Hold the outpost until relieved.");
  EXPECT_EQ(TextOf("ObjectiveText4"), u"Keep the supply crates intact.");
  const char16_t* published = CUIRegistry::Get().FindText(CrcString(0, "ObjectiveText3"));

  // Back to the front end: the list is empty and the texts are cleared in
  // their own buffers (nothing points into the level's freed texts).
  ReturnToShell();
  EXPECT_EQ(manager.Count(), 0);
  EXPECT_EQ(manager.current_index, -1);
  EXPECT_EQ(published[0], u'\0');
  EXPECT_EQ(CLevelRender::Get().LightTree(), nullptr);

  // The next level's generic names count from 1 again.
  EnterGame("outpost");
  ASSERT_TRUE(ExecuteConsoleCommand("Objective.Add outpost.objective.2"));
  ASSERT_EQ(manager.Count(), mission + 1);
  EXPECT_EQ(manager.At(mission)->GetName(), CrcString(0, "GenericObject_1"));
  ReturnToShell();
  Quit();
}

TEST_F(ObjectivesSampleLevelTest, TheRangesDamagedTreeIsRefusedByName) {
  StartUp();
  EnterGame("range");
  EXPECT_EQ(Logged("level \"range\": \"level.ltr\" refused (item index out of range)"), 1u) << LogText();
  const LightTreeHolder* tree = CLevelRender::Get().LightTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->node_count, 0);
  Frame(33);
  Frame(33);
  ReturnToShell();
  Quit();
}

// A request to show the objectives waits for the player's fire team: a new
// order of the player on the HUD's record of the team with its leader's
// animation queue free (empty, or an idle bound to 36).
TEST_F(ObjectivesSampleLevelTest, AShowRequestWaitsUntilTheLeaderOfThePlayersTeamIsFree) {
  StartUp();
  EnterGame("outpost");
  CObjectiveManager& manager = CObjectiveManager::Get();
  CAITeam* team = GetSelectedTeam();
  ASSERT_NE(team, nullptr);
  CAISoldier* leader = team->GetLeaderSoldier();
  ASSERT_NE(leader, nullptr);
  auto* human = dynamic_cast<CHuman*>(leader->GetUnit());
  ASSERT_NE(human, nullptr);
  CHUDTeamRecord* record = HUDTeamRecordOf(team);
  ASSERT_NE(record, nullptr);
  ASSERT_FALSE(leader->IsCharacterLinked());
  CAnimCommand* head = human->QueueHead();
  ASSERT_NE(head, nullptr);
  const CAnimCommand kept = *head;
  enum Queue { kEmpty, kIdleBound, kIdleOther, kMoving };
  struct Row {
    bool new_order;
    Queue queue;
    bool shown;
  };
  // The queue is emptied by the last rows only.
  const Row rows[] = {{true, kIdleBound, true},  {false, kIdleBound, false}, {true, kIdleOther, false},
                      {true, kMoving, false},    {true, kEmpty, true},       {false, kEmpty, false}};
  for (const Row& row : rows) {
    if (row.new_order) record->order_flags |= kTeamRecordNewOrder;
    else record->order_flags &= ~kTeamRecordNewOrder;
    if (row.queue == kEmpty) {
      human->ClearAnimationQueue();
    } else {
      head->kind = row.queue == kMoving ? anim_kind::kMoveCycle : anim_kind::kIdle;
      head->id = row.queue == kIdleBound ? 36 : 7;
    }
    manager.SetDisplayRequest(false, true);
    manager.SetDisplayRequest(true, false);
    manager.Update();
    EXPECT_EQ(manager.display_shown != 0, row.shown) << row.new_order << " " << row.queue;
    // Hiding is at once.
    manager.SetDisplayRequest(false, false);
    manager.Update();
    EXPECT_EQ(manager.display_shown, 0);
    if (row.queue != kEmpty) *head = kept;
  }
  ReturnToShell();
  Quit();
}

}  // namespace
