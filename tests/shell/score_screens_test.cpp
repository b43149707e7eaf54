// The score overview's bindings: "ObjectiveText%d" names the mission's list
// on the objectives screen and the keeper's scored objectives on the scores.
// Each screen binds its own texts as it opens, so the one shown reads its own
// whichever opened before it. The statistics block's total is that of the
// faction whose lines it shows.
#include <gtest/gtest.h>

#include "core/text/crc_string.h"
#include "rules/rules_services.h"
#include "shell/score_summary.h"
#include "shell/shell_services.h"
#include "ui/ui_registry.h"
#include "ui/ui_widget.h"
#include "world/objectives.h"

namespace {

// One objective of the mission's list, shown to every unit.
class ListedObjective : public CObjective {
 public:
  uint32_t GetName() const override { return 1; }
  Vector3 GetPosition() const override { return Vector3{0, 0, 0}; }
  bool IsActive() const override { return true; }
  void SetActive(bool) override {}
  uint32_t GetDescription() const override { return 0x100; }
  uint32_t GetShortDescription() const override { return 0x100; }
  uint32_t GetGroup() const override { return kObjectiveGroupAny; }
  bool IsSecondary() const override { return false; }
  bool IsForUnit(const CGameObject*) const override { return true; }
};

class ScoreScreenBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CObjectiveManager::Get().Reset();
    CFactionManager::Get().Reset();
    CScoreKeeper::Get().Reset();
    saved_faction_ = CPlayerManager::Get().current_faction;
  }
  void TearDown() override {
    CObjectiveManager::Get().Reset();
    CFactionManager::Get().Reset();
    CScoreKeeper::Get().Reset();
    CPlayerManager::Get().Reset();
    CPlayerManager::Get().current_faction = saved_faction_;
    // The program's bindings are the keeper's again, as after start-up.
    CScoreKeeper::Get().RegisterScoreScreenVariables();
  }
  static char16_t* Bound(const char* name) { return CUIRegistry::Get().FindText(CrcString(0, name)); }
  static void OpenScoreOverview() {
    UIUpdateCallback update = CUIRegistry::Get().FindUpdate(CrcString(0, "ScoreOverViewUpdate"));
    ASSERT_NE(update, nullptr);
    CUIWidget* screen = CreateUIWidget(CUIWidget::kKindPage);
    ASSERT_NE(screen, nullptr);
    update(0, screen, false, 0);
    delete screen;
  }
  uint32_t saved_faction_ = 0;
};

TEST_F(ScoreScreenBindingsTest, ObjectivesThenScoresThenObjectivesEachShowTheirOwnTexts) {
  ListedObjective listed;
  CObjectiveManager::Get().Add(&listed);
  CScoreKeeper& keeper = CScoreKeeper::Get();
  ASSERT_NE(keeper.AddObjective(CrcString(0, "points_of_the_yard"), 100, 0), nullptr);

  CObjectiveManager::Get().PublishTexts();
  char16_t* list_text = Bound("ObjectiveText1");
  ASSERT_NE(list_text, nullptr);
  EXPECT_NE(list_text, keeper.objectives[0].text);

  OpenScoreOverview();
  EXPECT_EQ(Bound("ObjectiveText1"), keeper.objectives[0].text);
  EXPECT_EQ(Bound("ObjectiveText2"), keeper.objectives[1].text);
  EXPECT_EQ(CUIRegistry::Get().FindNumber(CrcString(0, "Objective1")), &keeper.objectives[0].points);

  CObjectiveManager::Get().PublishTexts();
  EXPECT_EQ(Bound("ObjectiveText1"), list_text);
  // A position the list does not fill keeps the scores' binding.
  EXPECT_EQ(Bound("ObjectiveText2"), keeper.objectives[1].text);
}

TEST_F(ScoreScreenBindingsTest, TheTotalBesideTheLinesIsTheirFactionsNotTheFirstRecords) {
  constexpr uint32_t kAxis = CrcStringConst("Axis");
  constexpr uint32_t kAllies = CrcStringConst("Allies");
  const uint32_t teams[kFireTeams] = {};
  for (uint32_t faction : {kAxis, kAllies})
    CFactionManager::Get().CreateFaction(faction, CList<uint32_t>{}, 0, teams, 0, 0, faction + 1, false);
  CScoreKeeper& keeper = CScoreKeeper::Get();
  ASSERT_TRUE(keeper.AddFactionRow(kAxis));
  ASSERT_TRUE(keeper.AddFactionRow(kAllies));
  keeper.factions[0].total = 40;
  keeper.factions[1].total = 355;
  keeper.AddStat(kStatKilledEnemy, 3, kAllies);
  CPlayerManager::Get().current_faction = kAllies;
  auto* local = new CPlayerRecord(CPlayerRecord::Blank{});
  local->faction = kAllies;
  CPlayerManager::Get().records.push_back(local);
  keeper.EndMission(kAllies);

  OpenScoreOverview();
  EXPECT_EQ(keeper.line_faction, kAllies);
  EXPECT_EQ(keeper.line_values[kStatKilledEnemy], 3);
  const int32_t* total = CUIRegistry::Get().FindNumber(CrcString(0, "ScoreOverViewTotal"));
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total, &keeper.factions[1].total);
  EXPECT_EQ(*total, 355);
}

}  // namespace
