// The program's own path on the sample data: start-up, the front end
// ("Shell" with its package Shell.pak), the sample level "outpost" through
// the front end's package request, and back. Nothing is installed in place
// of the program's subsystems: what each step hands over is looked at where
// its owner keeps it.
#include <gtest/gtest.h>

#include "platform/graphics/shader_program_ids.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/cheat_codes.h"
#include "app/console_schedule.h"
#include "app/game_state.h"
#include "app/level/sample_level_driver.h"
#include "app/program_start.h"
#include "audio/sound_system.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/debug/tuning_overlay.h"
#include "core/locale/localized_text.h"
#include "core/text/wide_text.h"
#include "core/time/clock.h"
#include "foundation/profile/profile_manager.h"
#include "hud/hud_services.h"
#include "input/controller_input.h"
#include "input/input_context.h"
#include "input/input_map_table.h"
#include "net/net_session.h"
#include "platform/signature/scoped_signature_service.h"
#include "render/level_render.h"
#include "render/palette_table.h"
#include "render/renderer.h"
#include "shell/menu_flow.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"

namespace {

class ProgramPathTest : public SampleLevelDriverTest {
 protected:
  void TearDown() override {
    CTuningOverlay::Get().SetOpen(false);
    CNetSession::Get().mode = 0;
    SampleLevelDriverTest::TearDown();
  }
  static std::u16string Text(const char* key) { return GetLocalizedTextByName(key); }
  // The packed maps' block starts with its magic.
  static uint32_t PackedMagic() {
    const uint8_t* b = ControllerMapsBlock();
    return b == nullptr ? 0u : (b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
  }
  static const void* Texture(const char* name) { return GetRenderer()->LookupTexture(CrcString(0, name)); }

  // As the program's start does, profiles are signed.
  ScopedSignatureService signatures_;
};

TEST_F(ProgramPathTest, TheFrontEndLoadsItsPackageAndSetsItUp) {
  StartUp();
  // Shell.pak was read through its copy on the utility drive.
  EXPECT_TRUE(ExistsHost('Z', "Shell.pak"));
  EXPECT_EQ(Text("code.waitfeedback.title"), u"Waiting for the other players");
  EXPECT_NE(Texture("shell_backdrop"), nullptr);
  // The front end's package has no palettes and loads no level cinematics.
  EXPECT_EQ(GetPaletteTable().count, 0);
  EXPECT_EQ(CCinematicManager::Get().CinematicFilesAsked(),
            std::vector<std::string>{"D:\\Cinematics\\common.CIN"});
  // The controls file was found and kept, the bonus list read.
  ASSERT_TRUE(ControllerMapsPacked());
  ASSERT_GT(ControllerMapsBytes(), 0u);
  EXPECT_EQ(PackedMagic(), CInputMapTable::kMagic);
  // Every frame of the front end steps the real clock.
  const uint32_t total = CClock::GetRealClock().GetTotal();
  Frame(40);
  EXPECT_GE(CClock::GetRealClock().GetTotal(), total + 39);  // counter rounding
  EXPECT_LE(CClock::GetRealClock().GetTotal(), total + 40);
  Quit();
}

TEST_F(ProgramPathTest, TheLevelHandsItsPackageToItsOwnersAndTheChangeBackReleasesIt) {
  StartUp();
  // The profile's options, one of them out of range.
  CProfileManager* profiles = CProfileManager::Get();
  ASSERT_NE(profiles, nullptr);
  VideoOptions video = profiles->GetOptions()->video;
  video.brightness = 1000;
  video.subtitles = 1;
  profiles->SetVideoOptions(video);
  AudioOptions audio = profiles->GetOptions()->audio;
  audio.effectsVolume = 0.25f;
  audio.voiceVolume = 7.0f;
  audio.voiceThroughSpeakers = 1;
  profiles->SetAudioOptions(audio);

  EnterGame("outpost");
  ASSERT_EQ(LevelLoadFailed, 0);

  // The package's palettes, cinematic files, lights, named textures and texts.
  EXPECT_EQ(GetPaletteTable().count, 2);
  EXPECT_EQ(CCinematicManager::Get().CinematicFilesAsked(),
            (std::vector<std::string>{"D:\\Cinematics\\common.CIN", "D:\\Cinematics\\outpost.CIN"}));
  const CLevelRender& level = CLevelRender::Get();
  EXPECT_EQ(level.LevelDataLights().size(), 2u);
  EXPECT_TRUE(level.global_lights.sun);
  EXPECT_TRUE(level.global_lights.fill);
  EXPECT_TRUE(level.global_lights.ambient);
  EXPECT_NE(Texture("ground_sand"), nullptr);
  EXPECT_NE(Texture("crate_wood"), nullptr);
  EXPECT_EQ(Texture("shell_backdrop"), nullptr);  // the front end's went with its package
  EXPECT_EQ(Text("outpost.objective.1"), u"Hold the outpost until relieved.");
  EXPECT_TRUE(CSoundSystem::Get()->Initialised());

  // The controls file of the level, read at the state's entry.
  ASSERT_TRUE(ControllerMapsPacked());
  EXPECT_EQ(PackedMagic(), CInputMapTable::kMagic);

  // The profile's options reached the globals, brought into range.
  EXPECT_EQ(CurrentVideoOptions().brightness, 255u);
  EXPECT_EQ(GetGammaState().high, 255);
  EXPECT_TRUE(CTextPanel::subtitles);
  EXPECT_EQ(CurrentAudioOptions().effectsVolume, 0.25f);
  EXPECT_EQ(CurrentAudioOptions().voiceVolume, 1.0f);
  EXPECT_EQ(CSoundSystem::Get()->CategoryVolume(3), 0.25f);
  EXPECT_EQ(CSoundSystem::Get()->CategoryVolume(0), 1.0f);
  EXPECT_TRUE(CUIManager::Get().VoiceFlag());

  // An input context pushed during the level is gone after the change.
  CInputContext context;
  CControllerInput::Get().Stacks().main.Push(&context);
  for (int i = 0; i < 5; ++i) Frame(33);
  ReturnToShell();
  // Only the front end's menu context and its attract context on top,
  // pushed as the front end started.
  const CInputContextStack& main_stack = CControllerInput::Get().Stacks().main;
  EXPECT_FALSE(main_stack.Contains(&context));
  ASSERT_NE(CMenuFlow::Get(), nullptr);
  EXPECT_EQ(main_stack.Top(), &CMenuFlow::Get()->attract_context);
  EXPECT_TRUE(main_stack.Contains(&CMenuFlow::Get()->menu_context));
  EXPECT_TRUE(CControllerInput::Get().Stacks().overlay.IsEmpty());

  // The change back released the level's package with its registrations.
  EXPECT_EQ(GetPaletteTable().count, 0);
  EXPECT_EQ(Texture("ground_sand"), nullptr);
  EXPECT_TRUE(level.DynamicLights().empty());
  EXPECT_TRUE(level.LevelDataLights().empty());
  EXPECT_EQ(Text("outpost.objective.1"), u"");
  EXPECT_EQ(Text("code.waitfeedback.title"), u"Waiting for the other players");
  Quit();
}

// While open, the tuning overlay draws its text in the "CONSOLE" font.
TEST_F(ProgramPathTest, TheTuningOverlayIsDrawnWhenOpen) {
  StartUp();
  EnterGame("outpost");
  device_.SetRecordCalls(true);
  uint32_t pixel_program = 0;
  auto text_draws = [&] {
    size_t n = 0;
    for (const platform::DeviceCall& call : device_.Calls()) {
      if (call.op == platform::DeviceOp::kSetPixelShader) pixel_program = call.args[0];
      n += call.op == platform::DeviceOp::kDrawIndexedVertices &&
           pixel_program == shader_program::kFontPixelProgram;
    }
    device_.ClearCalls();
    return n;
  };
  // A closed overlay draws no text: what a frame draws is the HUD's own
  // (the roster's team labels).
  Frame(33);
  const size_t hud_text = text_draws();
  Frame(33);
  EXPECT_EQ(text_draws(), hud_text);
  CTuningOverlay::Get().SetOpen(true);
  Frame(33);  // the world's step brings the overlay up to date
  Frame(33);
  EXPECT_GT(text_draws(), hud_text);
  CTuningOverlay::Get().SetOpen(false);
  device_.SetRecordCalls(false);
  Quit();
}

// Cheats: never in the network game types, whatever the flags; the
// level-opening code changes the program's current profile and saves it.
TEST_F(ProgramPathTest, CheatsFollowTheSessionAndChangeTheProgramsProfile) {
  StartUp();
  CCheatCodeManager& cheats = CCheatCodeManager::Get();
  NarrowToWide(cheats.GetEntryText(), kCheatEntryCapacity, "OPENALLDOORS");
  ASSERT_TRUE(cheats.ApplyCode());
  CProfileManager* profiles = CProfileManager::Get();
  EXPECT_EQ(profiles->GetCurrentRecord()->LevelMask(), 0xFFFFFFFFu);
  ProfileRecord stored;
  bool changed = false;
  ASSERT_TRUE(profiles->Load(profiles->GetCurrentName().Text(), &stored, &changed));
  EXPECT_EQ(stored.LevelMask(), 0xFFFFFFFFu);

  EnterGame("outpost");
  EXPECT_TRUE(cheats.IsCheatActive(kCheatRestart));
  for (uint32_t type : {3u, 4u, 6u}) {
    CNetSession::Get().mode = type;
    EXPECT_FALSE(cheats.IsCheatActive(kCheatRestart)) << type;
  }
  CNetSession::Get().mode = 0;
  Quit();
}

// A verbose run names a stand-in once however often it is reached, and the
// outpost's path reaches none any more.
TEST_F(ProgramPathTest, TheVerboseLogNamesAStandInOnceAndTheOutpostsPathHasNone) {
  std::map<std::string, int> named;
  const LogLevel level = GetLogLevel();
  SetLogLevel(LogLevel::Debug);
  SetLogSink([&named](LogLevel, const char*, const std::string& text) {
    if (text.rfind("stand-in: ", 0) == 0) ++named[text.substr(10)];
  });
  ClearStandInsNoted();
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 30; ++i) Frame(33);
  ReturnToShell();
  Quit();
  NoteStandIn("ProgramPathTest::Probe");
  NoteStandIn("ProgramPathTest::Probe");
  SetLogSink(nullptr);
  SetLogLevel(level);
  EXPECT_EQ(named["ProgramPathTest::Probe"], 1);
  named.erase("ProgramPathTest::Probe");
  std::string left;
  for (const auto& [name, count] : named) left += name + " (" + std::to_string(count) + ") ";
  EXPECT_TRUE(named.empty()) << left;
}

// Console commands on the command line: at a frame, or held for the level
// a start command loads.
class ProgramConsoleTest : public ProgramPathTest {
 protected:
  std::vector<std::string> Run(const std::vector<std::string>& commands, const char* start_command) {
    std::vector<std::string> lines;
    const LogLevel level = GetLogLevel();
    SetLogLevel(LogLevel::Info);
    SetLogSink([&lines](LogLevel, const char*, const std::string& text) {
      if (text.rfind("frame ", 0) == 0) lines.push_back(text);
    });
    launch_ = start_command != nullptr ? platform::FixedLaunchData::CommandLine(start_command)
                                       : platform::FixedLaunchData{};
    const uint32_t steps_before = CAppStateManager::Get().StepCount();
    EXPECT_EQ(RunProgram(0, commands), 0);
    SetLogSink(nullptr);
    SetLogLevel(level);
    // The log counts the state manager's steps over the whole process: count
    // them from this run's first.
    for (std::string& line : lines) {
      const unsigned long step = std::stoul(line.substr(6));
      line = "frame " + std::to_string(step - steps_before) + line.substr(line.find(':'));
    }
    return lines;
  }
};

TEST_F(ProgramConsoleTest, FramedCommandsRunBeforeTheirFrame) {
  // The boot screen takes the start command on the front end's first
  // frame; the loading screen enters "Game" two frames later.
  const std::vector<std::string> lines = Run({"5:Game.Restart", "7:Game.Quit"}, "outpost");
  EXPECT_EQ(lines, (std::vector<std::string>{"frame 1: state Shell entered", "frame 4: state Game entered",
                                             "frame 5: state Game restarted", "frame 7: quit"}));
}

TEST_F(ProgramConsoleTest, WithAStartCommandPlainCommandsWaitForTheLevelsFirstFrame) {
  const std::vector<std::string> lines = Run({"Game.Quit"}, "outpost");
  EXPECT_EQ(lines, (std::vector<std::string>{"frame 1: state Shell entered", "frame 4: state Game entered",
                                             "frame 5: quit"}));
}

TEST_F(ProgramConsoleTest, WithoutOnePlainCommandsRunAfterStartUp) {
  EXPECT_EQ(Run({"Game.Quit"}, nullptr), std::vector<std::string>{"frame 1: quit"});
}

TEST(ConsoleCommandLine, TheFrameFormIsCheckedAndSplit) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t frame;
    const char* command;
  };
  const Case cases[] = {
      {"Game.Restart", true, 0, "Game.Restart"},
      {"120:Game.Restart", true, 120, "Game.Restart"},
      {"cinematic.debugtext on", true, 0, "cinematic.debugtext on"},
      {"7:cinematic.debugtext 0", true, 7, "cinematic.debugtext 0"},
      {"0:Game.Quit", false, 0, ""},
      {"4294967296:Game.Quit", false, 0, ""},
      {"12:", false, 0, ""},
      {":Game.Quit", true, 0, ":Game.Quit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ConsoleCommandLine line;
    std::string error;
    EXPECT_EQ(ParseConsoleCommandLine(c.text, &line, &error), c.ok);
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(line.frame, c.frame);
    EXPECT_EQ(line.turn, 0u);
    EXPECT_EQ(line.command, c.command);
  }
  // "tTURN:" gives the game-clock turn instead of a frame.
  const Case turns[] = {
      {"t40:GameMode.Objects", true, 40, "GameMode.Objects"},
      {"t0:GameMode.Objects", false, 0, ""},
      {"t7:", false, 0, ""},
      {"t:GameMode.Objects", true, 0, "t:GameMode.Objects"},
      {"tune 3", true, 0, "tune 3"},
  };
  for (const Case& c : turns) {
    SCOPED_TRACE(c.text);
    ConsoleCommandLine line;
    std::string error;
    EXPECT_EQ(ParseConsoleCommandLine(c.text, &line, &error), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(line.turn, c.frame);
    EXPECT_EQ(line.frame, 0u);
    EXPECT_EQ(line.command, c.command);
  }
}

// The cinematics' console entries reach the cinematic manager.
TEST(CinematicConsoleEntries, SwitchesAndKillCamCommandsSetTheManager) {
  RegisterAppConsoleCommands();
  CCinematicManager& cinematics = CCinematicManager::Get();
  auto animations = [&] { return cinematics.animations; };
  auto debug_text = [&] { return cinematics.debug_text; };
  auto kill_cam_disabled = [&] { return cinematics.kill_cam.disabled != 0; };
  auto opfor = [&] { return cinematics.kill_cam.opfor != 0; };
  const struct {
    const char* line;
    std::function<bool()> value;
    bool expected;
  } cases[] = {
      {"cinematic.animations off", animations, false},
      {"cinematic.animations on", animations, true},
      {"cinematic.debugtext 0", debug_text, false},
      {"cinematic.debugtext yes", debug_text, true},
      {"cinematic.disablekillcam", kill_cam_disabled, true},
      {"cinematic.enablekillcam", kill_cam_disabled, false},
      {"cinematic.enableopforkillcam", opfor, true},
      {"cinematic.disableopforkillcam", opfor, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(ExecuteConsoleCommand(c.line));
    EXPECT_EQ(c.value(), c.expected);
  }
}

}  // namespace
