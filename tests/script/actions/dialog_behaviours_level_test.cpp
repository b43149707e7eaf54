// The talk bubble, the ongoing dialogue and the voice-over report on the
// outpost started from the sample data, with records of these kinds loaded
// into the running level: the "talk" action each bubble offers on its unit
// and withdraws for that unit alone when a fire team uses it, the trigger it
// then sets; a dialogue of fire team Alpha handed to the cinematic manager,
// stopped by its kill trigger and reported over; a dialogue without a leader
// that starts nothing; and the report and reminder a voice-over report makes
// current.
#include "script/actions/dialog_behaviours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_actor.h"
#include "app/level/sample_level_log_test.h"
#include "audio/vo_report_manager.h"
#include "cinematics/cinematic_manager.h"
#include "core/text/crc_string.h"
#include "input/order_cursors.h"
#include "script/actions/report_behaviours.h"
#include "script/script_test_support.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

class DialogBehavioursLevelTest : public SampleLevelLogTest {
 protected:
  DialogBehavioursLevelTest() : SampleLevelLogTest(LogLevel::Info) {}
  void SetUp() override {
    SampleLevelLogTest::SetUp();
    StartUp();
    EnterGame("outpost");
    started_ = true;
    // Past the intro movie, into play.
    for (int i = 0; i < 40; ++i) Frame(33);
  }
  void TearDown() override {
    if (started_) {
      ReturnToShell();
      Quit();
    }
    SampleLevelLogTest::TearDown();
  }
  template <class Kind>
  Kind* Enable(const char* header, const char* name, const std::vector<std::string>& params) {
    Kind* made = LoadTestBehaviourRecord<Kind>(header, name, params);
    if (made != nullptr) made->SetEnabled(true);
    return made;
  }
  static CAIActor* Actor(const char* name) {
    CCore* core = CSpawnManager::Get().FindCore(CrcString(0, name));
    return core != nullptr ? core->GetAISoldier() : nullptr;
  }
  static bool IsSet(const char* name) { return CScriptManager::Get().GetTrigger(CrcString(0, name)).IsTrue(); }
  bool started_ = false;
};

TEST_F(DialogBehavioursLevelTest, EachBubbleOffersTalkOnItsUnitAndOnlyTheUsedOneIsWithdrawn) {
  EXPECT_EQ(CrcStringConst("talk"), 0xED61BD46u);
  CCommandCursor& cursor = CCommandCursor::Get();
  const size_t before = cursor.talk_targets.size();
  auto* dan = Enable<CActivateTalkBubble>("[CActivateTalkBubbleDescriptor]", "talk_dan",
                                          {"UnitName = soldier_a", "TriggerToSet = outpost_signal",
                                           "bCinematic = 1", "crcCinematic = talk"});
  auto* luis = Enable<CActivateTalkBubble>("[CActivateTalkBubbleDescriptor]", "talk_luis",
                                           {"UnitName = soldier_b", "TriggerToSet = outpost_signal"});
  auto* nobody = Enable<CActivateTalkBubble>("[CActivateTalkBubbleDescriptor]", "talk_nobody",
                                             {"UnitName = nobody_here", "TriggerToSet = outpost_signal"});
  ASSERT_NE(dan, nullptr);
  ASSERT_NE(luis, nullptr);
  ASSERT_NE(nobody, nullptr);
  for (int i = 0; i < 3; ++i) Frame(33);
  ASSERT_TRUE(dan->Offered()) << LogText();
  ASSERT_TRUE(luis->Offered());
  EXPECT_FALSE(nobody->Offered());
  ASSERT_EQ(cursor.talk_targets.size(), before + 2);
  const CursorTalkTarget& first = cursor.talk_targets[before];
  EXPECT_EQ(first.label_hash, 0xED61BD46u);
  EXPECT_EQ(first.unit_id, Actor("soldier_a")->unique_id);
  EXPECT_EQ(first.value, static_cast<uint32_t>(dan->ScriptId()));
  ASSERT_EQ(dan->OfferedActions().size(), 1u);
  EXPECT_EQ(dan->OfferedActions()[0].first, "talk");
  EXPECT_EQ(dan->OfferedActions()[0].second, CrcStringConst("soldier_a"));
  // A talk to an unlisted soldier does nothing.
  cursor.TalkToTarget(Actor("soldier_c"));
  EXPECT_FALSE(IsSet("outpost_signal"));
  // The fire team talks to Luis: his bubble goes, Dan's stays offered.
  cursor.TalkToTarget(Actor("soldier_b"));
  EXPECT_TRUE(IsSet("outpost_signal"));
  EXPECT_FALSE(luis->Offered());
  EXPECT_TRUE(luis->OfferedActions().empty());
  EXPECT_TRUE(dan->Offered());
  ASSERT_EQ(cursor.talk_targets.size(), before + 1);
  EXPECT_EQ(cursor.talk_targets[before].unit_id, Actor("soldier_a")->unique_id);
  EXPECT_EQ(Logged("talked to unit"), 1u) << LogText();
  // Enabled again, a bubble does not list its unit twice.
  dan->OnActivate();
  EXPECT_EQ(cursor.talk_targets.size(), before + 1);
}

TEST_F(DialogBehavioursLevelTest, ADialogueOfAlphaIsOngoingUntilItsKillTriggerAndThenReportedOver) {
  CCinematicManager& manager = CCinematicManager::Get();
  const uint32_t next = manager.next_group_id;
  auto* dialogue = Enable<COngoingDialogBehavior>(
      "[COngoingDialogBehaviorDescriptor]", "alpha_talks",
      {"Fireteam = Alpha", "GenericString = talk", "GenericString = no_such_clip", "KillTrigger = outpost_alarm",
       "EndTrigger = outpost_signal", "MinStateTime = 1.0", "MinDelay = 2.0"});
  ASSERT_NE(dialogue, nullptr);
  for (int i = 0; i < 3; ++i) Frame(33);
  ASSERT_EQ(dialogue->DialogueId(), static_cast<int32_t>(next)) << LogText();
  EXPECT_EQ(dialogue->Clips().Count(), 2);
  ASSERT_TRUE(manager.IsDialogOngoing(next)) << LogText();
  const CAmbientCinematicGroup* group = nullptr;
  for (const CAmbientCinematicGroup* g : manager.groups)
    if (g->id == next) group = g;
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->team_name_hash, CrcStringConst("Alpha"));
  EXPECT_EQ(group->timing[0], 1.0f);
  EXPECT_EQ(group->timing[1], 2.0f);
  EXPECT_EQ(group->members.Count(), 1);
  for (int i = 0; i < 5; ++i) Frame(33);
  EXPECT_FALSE(IsSet("outpost_signal"));
  ASSERT_TRUE(CManualTrigger::SetByName(CrcStringConst("outpost_alarm"), true, 0));
  for (int i = 0; i < 5; ++i) Frame(33);
  EXPECT_FALSE(manager.IsDialogOngoing(next));
  EXPECT_TRUE(IsSet("outpost_signal")) << LogText();
  EXPECT_EQ(Logged("dialogue " + std::to_string(next) + " stopped"), 1u);
}

TEST_F(DialogBehavioursLevelTest, ADialogueWithoutALeaderStartsNothingAndNeverEnds) {
  CCinematicManager& manager = CCinematicManager::Get();
  const size_t groups = static_cast<size_t>(manager.groups.Count());
  auto* dialogue = Enable<COngoingDialogBehavior>("[COngoingDialogBehaviorDescriptor]", "nobody_talks",
                                                  {"Fireteam = NoSuchTeam", "GenericString = talk",
                                                   "EndTrigger = outpost_signal"});
  ASSERT_NE(dialogue, nullptr);
  for (int i = 0; i < 10; ++i) Frame(33);
  EXPECT_GE(dialogue->DialogueId(), 0);
  EXPECT_EQ(static_cast<size_t>(manager.groups.Count()), groups);
  EXPECT_FALSE(IsSet("outpost_signal"));
  EXPECT_EQ(Logged("not found; no dialogue"), 1u) << LogText();
}

TEST_F(DialogBehavioursLevelTest, AVoiceOverReportMakesItsReportAndReminderCurrent) {
  struct Case {
    std::vector<std::string> params;
    uint32_t report;
    uint32_t hint;
  };
  const Case cases[] = {
      {{"reportCRC = gate_report"}, CrcStringConst("gate_report"), 0},
      {{"reportCRC = gate_report", "reminderCRC = regroup_reminder"}, CrcStringConst("gate_report"),
       CrcStringConst("regroup_reminder")},
      // Only a reminder: the report set before is cleared first.
      {{"reminderCRC = regroup_reminder"}, 0, CrcStringConst("regroup_reminder")},
      // A reminder the table lacks clears the report just set.
      {{"reportCRC = gate_report", "reminderCRC = no_such_entry"}, 0, 0},
  };
  CVOReportManager& reports = CVOReportManager::Get();
  int n = 0;
  for (const Case& c : cases) {
    reports.SetReport(CrcStringConst("gate_report"), false);
    auto* vo = Enable<CActivateVOReport>("[CActivateVOReportDescriptor]", ("vo_" + std::to_string(n++)).c_str(),
                                         c.params);
    ASSERT_NE(vo, nullptr);
    for (int i = 0; i < 3; ++i) Frame(33);
    EXPECT_EQ(reports.CurrentReportName(), c.report) << c.params[0];
    EXPECT_EQ(reports.CurrentHintName(), c.hint) << c.params[0];
  }
}

}  // namespace
