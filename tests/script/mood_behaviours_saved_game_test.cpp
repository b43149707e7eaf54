// Saved games of the sample levels taken while the script's hand is on the
// world: the outpost with its alarm's music state on the stack, the range
// with the east passage beside its low wall closed to Alpha. Started again
// from the saved game, each run goes on in step with the run that was never
// saved, frame for frame, and holds what was saved: the state on top
// driving the music, both sides of the passage on the applied list and
// closed in the navigation.
#include <gtest/gtest.h>


#include "ai/nav/nav_world.h"
#include "app/level/sample_level_log_test.h"
#include "app/saved_game_resume.h"
#include "audio/interactive_music.h"
#include "core/text/crc_string.h"
#include "script/actions/music_behaviours.h"
#include "script/actions/prop_behaviours.h"
#include "script/script_manager.h"

namespace {

class MoodBehavioursSavedGameTest : public SavedGameResumeTest<SampleLevelLogTest> {
 protected:
  // How many script steps the kept log shows since it was last cleared.
  size_t ScriptSteps() const { return Logged("script step: "); }
};

constexpr int kFramesBeforeSave = 20;
constexpr int kFramesAfterSave = 60;

TEST_F(MoodBehavioursSavedGameTest, AnOutpostSavedWithTheAlarmsMusicStatePushedGoesOnInStep) {
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < kFramesBeforeSave; ++i) Frame(33);
  Console("Trigger.Set outpost_alarm");
  for (int i = 0; i < 5; ++i) Frame(33);
  const CSetMusicState* pushed = CSetMusicState::Top();
  ASSERT_NE(pushed, nullptr) << LogText();
  const uint32_t name = pushed->NameHash();
  ASSERT_EQ(CInteractiveMusic::Get().minimum, 6000);
  SaveAndResumeInStep("outpost", kFramesAfterSave, [name] {
    const CSetMusicState* top = CSetMusicState::Top();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->NameHash(), name);
    EXPECT_EQ(CInteractiveMusic::Get().maximum, 10000);
    EXPECT_EQ(CInteractiveMusic::Get().minimum, 6000);
  });
  // The resumed run stepped its scripts every frame.
  EXPECT_EQ(ScriptSteps(), static_cast<size_t>(kFramesAfterSave));
  ReturnToShell();
  Quit();
}

TEST_F(MoodBehavioursSavedGameTest, ARangeSavedWithItsEastPassageClosedGoesOnInStep) {
  StartUp();
  EnterGame("range");
  for (int i = 0; i < kFramesBeforeSave; ++i) Frame(33);
  Console("Trigger.Set range_passage_closed");
  for (int i = 0; i < 5; ++i) Frame(33);
  ASSERT_EQ(CActivateCellEdge::AppliedList().size(), 2u) << LogText();
  SaveAndResumeInStep("range", kFramesAfterSave, [] {
    // Both sides of the passage are applied again and closed to Alpha.
    ASSERT_EQ(CActivateCellEdge::AppliedList().size(), 2u);
    for (const char* cell : {"YardSouth", "YardNorth"}) {
      const CNavCell* edge =
          CNavWorld::FindCellById(CNavWorld::Get(), CActivateCellEdge::EdgeKey(CrcString(0, cell), 2));
      ASSERT_NE(edge, nullptr) << cell;
      EXPECT_EQ(edge->GroupId(), CrcStringConst("Alpha")) << cell;
    }
  });
  // The resumed run stepped its scripts every frame.
  EXPECT_EQ(ScriptSteps(), static_cast<size_t>(kFramesAfterSave));
  ReturnToShell();
  Quit();
}

// A mortar series saved just after its first blast comes back with its next
// blast pending, fires the rest of it on time and goes on in step.
TEST_F(MoodBehavioursSavedGameTest, ARangeSavedBetweenTwoBlastsOfItsMortarSeriesFiresTheRestOfIt) {
  StartUp();
  EnterGame("range");
  for (int i = 0; i < kFramesBeforeSave; ++i) Frame(33);
  Console("Trigger.Set range_drill");
  for (int i = 0; i < 5 && Logged(": blast 1 of kind") == 0; ++i) Frame(33);
  ASSERT_EQ(Logged(": blast 1 of kind"), 1u) << LogText();
  ASSERT_EQ(Logged(": blast 2 of kind"), 0u) << LogText();
  // A second between blasts: 31 frames for each of the two left, and a few
  // more.
  SaveAndResumeInStep("range", 70, [] {});
  EXPECT_EQ(Logged(": blast 1 of kind"), 0u) << LogText();
  EXPECT_EQ(Logged(": blast 2 of kind"), 1u) << LogText();
  EXPECT_EQ(Logged(": blast 3 of kind"), 1u) << LogText();
  ReturnToShell();
  Quit();
}

}  // namespace
