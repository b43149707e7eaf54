// The outpost mission's own strike: "Trigger.Set outpost_strike" sets the
// manual trigger of the mission's airstrike call, whose caller (Alpha's first
// soldier) asks for a strike on the yard's centre. The helicopter flies in,
// fires through its windows with its muzzle flash and tracers, takes its
// targets and flies out; a save taken while its gun fires comes back in a
// fresh level with the same per-frame values to the end of the strike; and
// leaving for the front end twice while the strike fires and the shed
// window's glass is still falling leaves no strike, shard, effect or flag of
// the level behind, while the tuning overlay's items stay valid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/actions/sample_delta_team.h"
#include "core/debug/tuning_overlay.h"
#include "effects/impacts/impact_manager.h"
#include "world/cloth_flag_manager.h"
#include "world/glass_shatter.h"
#include "world/world_services.h"

namespace {

std::string Line(const CTuningItem* item) {
  char buffer[CTuningItem::kTextBufferSize];
  item->Format(buffer, sizeof buffer);
  return buffer;
}

class AirstrikeMissionSampleLevelTest : public SampleDeltaTeamTest {
 protected:
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame(33);
  }
  // Frames of 33 ms until the strike reaches the state (at most `limit`).
  int RunUntil(int32_t state, int limit) {
    int frames = 0;
    while (strike_.state != state && frames < limit) {
      Frame(33);
      ++frames;
    }
    return frames;
  }
  // The mission's call, then frames until the gun fires in its first window.
  void CallAndRunToTheFirstWindow() {
    Frames(3);
    Console("Trigger.Set outpost_strike");
    for (int i = 0; i < 10 && strike_.state == CAirstrike::kIdle; ++i) Frame(33);
    ASSERT_EQ(strike_.state, CAirstrike::kInbound) << LogText();
    RunUntil(CAirstrike::kAttacking, 400);
    ASSERT_EQ(strike_.state, CAirstrike::kAttacking);
    for (int i = 0; i < 120 && strike_.firing == 0; ++i) Frame(33);
    ASSERT_EQ(strike_.firing, 1);
  }
  CAirstrike& strike_ = CAirstrike::Get();
};

TEST_F(AirstrikeMissionSampleLevelTest, TheMissionsStrikeFliesFiresAndASaveWhileItsGunFiresRunsOnInStep) {
  StartUp();
  EnterGame("outpost");
  ASSERT_EQ(strike_.ready, 1);
  ASSERT_NO_FATAL_FAILURE(CallAndRunToTheFirstWindow());
  EXPECT_TRUE(Logged("airstrike call 0x")) << LogText();
  EXPECT_EQ(Logged("airstrike request refused"), 0u) << LogText();
  // The strike aims at the yard's centre from the mission's locator.
  EXPECT_FLOAT_EQ(strike_.target.x, 4.0f);
  EXPECT_FLOAT_EQ(strike_.target.z, 2.0f);

  Snapshot snapshot;
  ASSERT_NO_FATAL_FAILURE(TakeSnapshot(snapshot));
  const uint32_t rounds_at_save = strike_.rounds_fired;
  const uint32_t tracers_at_save = strike_.tracers;
  // The rest of the strike until the aircraft has gone, and a little more.
  int frames = 0;
  std::vector<SyncTrace> uninterrupted;
  while (strike_.state != CAirstrike::kIdle && frames < 1600) {
    const std::vector<SyncTrace> one = RunTraced(1);
    uninterrupted.push_back(one.front());
    ++frames;
  }
  ASSERT_EQ(strike_.state, CAirstrike::kIdle);
  const std::vector<SyncTrace> after = RunTraced(30);
  uninterrupted.insert(uninterrupted.end(), after.begin(), after.end());
  EXPECT_GT(strike_.rounds_fired, rounds_at_save);
  // Every frame of fire draws its first miss with the muzzle flash, and
  // every round its line from the gun.
  EXPECT_GT(strike_.tracers, tracers_at_save);
  EXPECT_TRUE(strike_.helicopter->IsHidden());
  EXPECT_EQ(strike_.windSource, nullptr);
  EXPECT_TRUE(strike_.unitTargets.IsEmpty());
  EXPECT_TRUE(strike_.propTargets.IsEmpty());
  EXPECT_EQ(strike_.last_report, CAirstrike::kStrikeDoneReport);

  ASSERT_NO_FATAL_FAILURE(ReloadSnapshot(snapshot));
  EXPECT_EQ(strike_.state, CAirstrike::kAttacking);
  EXPECT_EQ(strike_.firing, 1);
  const std::vector<SyncTrace> resumed = RunTraced(static_cast<int>(uninterrupted.size()));
  ExpectSameTraces(resumed, uninterrupted);
  EXPECT_EQ(strike_.state, CAirstrike::kIdle);
}

TEST_F(AirstrikeMissionSampleLevelTest, ShellGameShellGameWhileTheStrikeFiresAndTheGlassFallsLeavesNothingBehind) {
  StartUp();
  CTuningGroup* tanks = nullptr;
  std::string first_line;
  for (int game = 0; game < 2; ++game) {
    EnterGame("outpost");
    ASSERT_EQ(strike_.ready, 1);
    if (game == 0) {
      // The driving tuning's group, registered by our console command.
      Console("Tuning.Tanks");
      tanks = CTuningOverlay::Get().FindRoot("Tanks");
      ASSERT_NE(tanks, nullptr);
      ASSERT_FALSE(tanks->Children().empty());
      first_line = Line(tanks->Children()[0]);
    }
    EXPECT_EQ(CGlassShatter::LiveCount(), 0);
    ASSERT_EQ(CFlagManager::Get().Flags().size(), 2u);
    ASSERT_NO_FATAL_FAILURE(CallAndRunToTheFirstWindow());
    // Both panes of the shed window broken while the gun fires: their glass
    // is in the air when the game ends.
    Console("Weapon.Fire M4 -34.45 1.5 28 -34.45 1.5 32");
    Frames(55);  // the burst's 1.66 s
    Console("Weapon.Fire M4 -33.55 1.5 28 -33.55 1.5 32");
    Frames(3);
    EXPECT_EQ(Logged("window 806A91FB: pane "), static_cast<size_t>(2 * (game + 1))) << LogText();
    ASSERT_GE(CGlassShatter::LiveCount(), 1);
    ASSERT_EQ(strike_.state, CAirstrike::kAttacking);

    ReturnToShell();
    EXPECT_EQ(CGlassShatter::LiveCount(), 0);
    EXPECT_TRUE(CFlagManager::Get().Flags().empty());
    EXPECT_EQ(strike_.state, CAirstrike::kIdle);
    EXPECT_EQ(strike_.ready, 0);
    EXPECT_EQ(strike_.helicopter, nullptr);
    EXPECT_EQ(strike_.animNode, nullptr);
    EXPECT_EQ(strike_.requester, nullptr);
    EXPECT_EQ(strike_.windSource, nullptr);
    EXPECT_EQ(strike_.gunSound, nullptr);
    EXPECT_EQ(strike_.engineSound, nullptr);
    EXPECT_EQ(strike_.soundSource, nullptr);
    EXPECT_TRUE(strike_.unitTargets.IsEmpty());
    EXPECT_TRUE(strike_.propTargets.IsEmpty());
    EXPECT_TRUE(strike_.allowances.empty());
    // The tuning items are where they were, whole, and say what they said.
    EXPECT_EQ(CTuningOverlay::Get().FindRoot("Tanks"), tanks);
    EXPECT_EQ(Line(tanks->Children()[0]), first_line);
    EXPECT_EQ(tanks->Children()[0]->Parent(), tanks);
  }
}

}  // namespace
