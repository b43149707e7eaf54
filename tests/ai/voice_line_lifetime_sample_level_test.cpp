// A soldier's voice line still playing when the level ends: the take-cover
// order sent to Alpha on the sample level "outpost" is answered by its
// leader, and the level is left for the front end while the line plays. The
// line's sound handle goes with the level (the soldier that held it lives in
// the engine heap, which the change of state resets), and a second level
// started in the same process leaves nothing behind either.
#include <gtest/gtest.h>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/level/sample_level_log_test.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "core/debug/console.h"
#include "core/text/crc_string.h"

namespace {

class VoiceLineLifetimeSampleLevelTest : public SampleLevelLogTest {
 protected:
  // Sends the take-cover order to Alpha and plays frames until its leader
  // speaks; answers the leader, or null when he never did.
  CAISoldier* AlphaLeaderAnswersTakeCover() {
    CAITeam* alpha = CAIManager::Get().FindTeamByName(CrcStringConst("Alpha"));
    if (alpha == nullptr) return nullptr;
    log_.clear();
    if (!ExecuteConsoleCommand("Net.Send 5 Alpha -1")) return nullptr;
    for (int frame = 0; frame < 100 && Logged("speaks cue Speech::vo_soldier_") == 0; ++frame) Frame(33);
    return Logged("speaks cue Speech::vo_soldier_") > 0 ? alpha->GetLeaderSoldier() : nullptr;
  }
};

TEST_F(VoiceLineLifetimeSampleLevelTest, ALineStillPlayingWhenTheLevelEndsGoesWithTheLevel) {
  StartUp();
  uint32_t front_end_handles = 0;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first level" : "second level in the same process");
    EnterGame("outpost");
    CAISoldier* leader = AlphaLeaderAnswersTakeCover();
    ASSERT_NE(leader, nullptr) << LogText();
    // Left at once: the line is still playing.
    ASSERT_NE(leader->voice.CurrentLine(), nullptr);
    ASSERT_NE(leader->voice.CurrentLine()->Cue(), nullptr);
    EXPECT_FALSE(leader->voice.CurrentLine()->Cue()->IsIdle());
    ReturnToShell();
    // Back in the front end, every handle alive is one the sound system
    // still lists (the front end's own cues): none is kept by the level's
    // memory that is gone.
    CSoundSystem* sound = CSoundSystem::Get();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(CSoundHandle::LiveHandles(), sound->Handles().size());
    if (run == 0) front_end_handles = CSoundHandle::LiveHandles();
    EXPECT_EQ(CSoundHandle::LiveHandles(), front_end_handles);
  }
  Quit();
}

// A unit taken out of the world in the middle of its line: nothing steps its
// voice any more, so the line stops and its handle goes at once, and the
// lines still waiting are dropped.
TEST_F(VoiceLineLifetimeSampleLevelTest, AUnitDespawnedWhileSpeakingLetsGoOfItsLine) {
  StartUp();
  EnterGame("outpost");
  CAISoldier* leader = AlphaLeaderAnswersTakeCover();
  ASSERT_NE(leader, nullptr) << LogText();
  ASSERT_EQ(leader->name_hash, CrcStringConst("soldier_d"));
  ASSERT_NE(leader->voice.CurrentLine(), nullptr);
  leader->voice.SayAt("WAITING", -1, 0, 9.0f, 0, nullptr);  // waits behind his line
  ASSERT_FALSE(leader->voice.Queue().IsEmpty());
  CSoundSystem* sound = CSoundSystem::Get();
  ASSERT_NE(sound, nullptr);
  const uint32_t speaking = CSoundHandle::LiveHandles();
  ASSERT_TRUE(ExecuteConsoleCommand("Spawn.Despawn soldier_d"));
  for (int frame = 0; frame < 10 && Logged("its unit is out of the world") == 0; ++frame) Frame(33);
  ASSERT_GT(Logged("its unit is out of the world"), 0u) << LogText();
  EXPECT_EQ(leader->voice.CurrentLine(), nullptr);
  EXPECT_TRUE(leader->voice.Queue().IsEmpty());
  EXPECT_LT(CSoundHandle::LiveHandles(), speaking);
  EXPECT_EQ(CSoundHandle::LiveHandles(), sound->Handles().size());
  ReturnToShell();
  Quit();
}

}  // namespace
