// The screens a level shows over the game, on the OpenGL backend and the
// program's own path with a scripted pad: the pause menu with its focus and
// legends; the score overview after a won mission, every column under its
// label inside the safe area; and after a lost mission the failure message
// with the reason the mission gave and the focused first choice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/game_status.h"
#include "core/debug/console.h"
#include "platform/controller/controller_script.h"
#include "render/render_golden_fixture.h"
#include "shell/shell_backgrounds.h"
#include "shell/shell_state.h"
#include "core/text/crc_string.h"
#include "ui/ui_manager.h"
#include "ui/ui_registry.h"

namespace {

constexpr uint32_t kPlay = 61;
constexpr uint32_t kPause = 62;
constexpr uint32_t kScoreOverview = 80;
constexpr uint32_t kFailed = 88;

class GlGoldenLevelScreensTest : public GlGoldenRenderFixture {
 protected:
  void Script(const char* text) {
    platform::ControllerScript script;
    std::vector<std::string> messages;
    platform::ParseControllerScript(text, "level_screens.txt", &script, &messages);
    ASSERT_TRUE(messages.empty());
    pads_ = std::make_unique<platform::ScriptedControllerDevices>(std::move(script));
    previous_ = platform::SetControllerDevices(pads_.get());
    ShellBackgroundScroll() = BackgroundScroll{};
    // The game steps by the fixed step, as the program's deterministic run.
    previous_fixed_step_ = CGameStatus::Get().fixed_step_run;
    CGameStatus::Get().fixed_step_run = 1;
  }
  void TearDown() override {
    if (gl_.device) {
      if (!CShellState::Get().IsActive()) ReturnToShell();
      Quit();
      CGameStatus::Get().fixed_step_run = previous_fixed_step_;
    }
    GlGoldenRenderFixture::TearDown();
    if (pads_) platform::SetControllerDevices(previous_);
  }
  // Frames until the script has at most `left` events to come and the
  // screen is shown, then a few more.
  void RunTo(size_t left, uint32_t screen) {
    for (int i = 0; i < 900 && (pads_->EventsLeft() > left || CUIManager::Get().CurrentScreen() != screen); ++i)
      Frame();
    for (int i = 0; i < 8; ++i) Frame();
    ASSERT_EQ(CUIManager::Get().CurrentScreen(), screen) << LogText();
  }

  std::unique_ptr<platform::ScriptedControllerDevices> pads_;
  platform::IControllerDevices* previous_ = nullptr;
  uint8_t previous_fixed_step_ = 0;
};

TEST_F(GlGoldenLevelScreensTest, ThePauseMenuAndTheScoresOfAWonMission) {
  Script(
      "1 0 insert\n"
      "200 0 down START\n202 0 up START\n"
      "260 0 down ACTION\n262 0 up ACTION\n");
  StartUp();
  EnterGame("outpost");
  RunTo(4, kPlay);
  RunTo(2, kPause);
  const std::vector<uint32_t> pause = gl_.device->CaptureFrame();
  EXPECT_TRUE(platform::MatchesGolden("level_pause_menu", pause, 640, 480));
  RunTo(0, kPlay);
  ASSERT_TRUE(ExecuteConsoleCommand("Mission.End victory"));
  RunTo(0, kScoreOverview);
  for (int i = 0; i < 20; ++i) Frame();
  const std::vector<uint32_t> score = gl_.device->CaptureFrame();
  EXPECT_TRUE(Logged("mission end: won")) << LogText();
  // The player's row: his name at the left edge of the table and his seven
  // numbers in their columns, all of it between x 40 and 600.
  EXPECT_GT(Differing(score, 60, 180, 140, 200, At(score, 50, 190)), 10u);
  for (uint32_t x : {240u, 310u, 345u, 380u, 415u, 485u, 575u})
    EXPECT_GT(Differing(score, x - 12, 180, x + 12, 200, At(score, 50, 190)), 4u) << x;
  EXPECT_TRUE(platform::MatchesGolden("score_won", score, 640, 480));
}

TEST_F(GlGoldenLevelScreensTest, TheFailureMessageOfALostMissionSaysWhy) {
  Script(
      "1 0 insert\n"
      "300 0 down ACTION\n302 0 up ACTION\n");
  StartUp();
  EnterGame("outpost");
  RunTo(2, kPlay);
  ASSERT_TRUE(ExecuteConsoleCommand("Trigger.Set tDefeat"));
  RunTo(2, kScoreOverview);
  RunTo(0, kFailed);
  for (int i = 0; i < 20; ++i) Frame();
  const std::vector<uint32_t> failed = gl_.device->CaptureFrame();
  EXPECT_TRUE(Logged("mission end: lost")) << LogText();
  // The reason is the text the mission's defeat named.
  const char16_t* reason = CUIRegistry::Get().FindText(CrcStringConst("GameFailedText"));
  ASSERT_NE(reason, nullptr);
  EXPECT_EQ(std::u16string(reason), u"The outpost could not be taken");
  // The reason in its frame (y 130 to 210): text over the frame's colour.
  EXPECT_GT(Differing(failed, 80, 150, 560, 180, At(failed, 70, 140)), 100u);
  EXPECT_TRUE(platform::MatchesGolden("failure_lost", failed, 640, 480));
}

}  // namespace
