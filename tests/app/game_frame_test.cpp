#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/foundation_hooks.h"
#include "app/game_setup.h"
#include "app/game_state.h"
#include "app/game_status.h"
#include "app/level/level_load.h"
#include "app/level/level_package.h"
#include "app/level/sample_level_driver.h"
#include "audio/sound_system.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/time/clock.h"
#include "hud/hud_services.h"
#include "world/hud_presentation_pass.h"
#include "input/controller_rumble.h"
#include "input/order_cursors.h"
#include "net/net_session.h"
#include "physics/physics_manager.h"
#include "platform/clock/clock.h"
#include "render/renderer.h"
#include "shell/shell_data.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"
#include "world/world_services.h"

namespace {

using Names = std::vector<std::string>;

// The sample level "outpost", entered from the front end through the
// program's own request path; each test starts after the level's first frame.
class GameFrameTest : public SampleLevelDriverTest {
 protected:
  void SetUp() override {
    SampleLevelDriverTest::SetUp();
    // The HUD pass's start delay is the run's; these frames come later.
    SetHUDPassDelayForTest(0);
    CGameStatus::Get().Reset();
    CClock::GetGameClock().Init(0);
    CClock::GetGameClock().SetScale(1.0f);
    CClock::GetRealClock().Init(0);
    CameraGameTimeFlag = 0;
    PresentSuppressCounter = 0;
    StartUp();
    EnterGame("outpost");
    ASSERT_EQ(LevelLoadFailed, 0);
    renderer_ = GetRenderer();
    ASSERT_NE(renderer_, nullptr);
    ClearCallTrace();
    SetCallTraceEnabled(true);
  }
  void TearDown() override {
    SetCallTraceEnabled(false);
    ClearCallTrace();
    state().SetPaused(false);
    Quit();
    PresentSuppressCounter = 0;
    CGameStatus::Get().Reset();
    SampleLevelDriverTest::TearDown();
  }
  static CGameState& state() { return CGameState::Get(); }
  static bool Traced(const char* name) {
    const Names& t = CallTrace();
    return std::find(t.begin(), t.end(), name) != t.end();
  }

  CRenderer* renderer_ = nullptr;
};

TEST_F(GameFrameTest, AFrameRunsEveryStepInTheFixedOrder) {
  Frame();
  Frame();
  ClearCallTrace();
  Frame();
  Names expected = {
      "CUIManager::Update", "CNetSession::Update", "UpdateControllerInput", "CSoundSystem::Update",
      "CPackageManager::Update",
      // The game frame.
      "CScriptManager::Update",
      // Two of the mission's trigger-making behaviours write their triggers
      // at each evaluation.
      "CManualTrigger::SetByName", "CManualTrigger::SetByName", "CCameraSystem::Update",
      "CMessageDispatcher::Update", "CReplayManager::Update", "CCameraSystem::ApplyToRenderer", "CRenderer::ClearDepthStencil",
      "CRenderer::BeginFrame", "CRenderer::LockState", "CLevelRender::DrawOccluderDepth",
      // The occluders hold the blend colour at the occluder colour.
      "CRenderer::LockState", "CRenderer::UnlockState",
      "CRenderer::UnlockState", "CRenderer::KickDevice", "CAnimPageCache::AgeSlots", "CWorldRegistry::Update", "CAirstrike::Update",
      "UpdateTotals", "CReportList::Update", "CObjectiveManager::Update", "Cellmap", "CAIManager::Update",
      "ResetPointRegionCaches",
      "CTuningOverlay::Update", "CSpawnManager::UpdateNodes", "CSpawnManager::UpdateDespawns",
      // The Axis encounter holds its pool-empty trigger.
      "CSpawnManager::UpdateEncounters", "CManualTrigger::SetByName", "CSpawnManager::ProcessSpawnQueue",
      "CFactionManager::UpdateSlotSpawning", "CGroupManager::Update", "CCountdownList::Update",
      "CCinematicManager::UpdateCurrent", "CCinematicManager::ExpireEvents", "CCinematicManager::UpdateLoads",
      "CCinematicManager::UpdatePlaying", "CCinematicManager::UpdateUnitCinematic",
      "CCinematicManager::UpdateQueued", "CCinematicManager::UpdateFade",
      "CCinematicManager::UpdateOverlayBlend", "CTreeList::UpdateSway", "CTreeFoliage::UpdateWind", "CBuilding::UpdateInstances",
      // The outpost's cloths step after the buildings and before physics.
      "CFlagManager::Update", "CPhysicsManager::Update", "DrawSortedWorldPass", "CDecalManager::UpdateBuffers",
      "CParticleEffectManager::Update",
      // The environment list steps the outpost's tumbleweeds, its distant
      // flock, its paper and its leaves.
      "CImpactManager::UpdateEnvironment", "CTumbleweedEmitter::Update", "CDistantBirdFlock::Update",
      "CAmbientPaper::Update", "CAmbientLeaves::Update", "HUDUpdate",
      "CTeamDeathPanel::Update", "CCommandCursor::Update", "CCursorDisplay::Update", "CMenuFlow::UpdateMenus", "CShellFlow::Update",
      "CUIManager::Update",
      "UpdateSoundEmitters", "CInteractiveMusic::Update", "CParticleStorm::Update", "CEffectsManager::Update",
      "CAIManager::LateUpdate", "CLevelRender::CollectVisibilityResults", "CLevelRender::UpdateVisibility",
      "CRenderer::ClearDepthStencil", "CRenderer::KickDevice", "CRenderer::EndFrame", "CRenderer::Flush",
      "CRenderer::BeginFrame", "CRenderer::ClearColor", "CLevelRender::FrameUpdate",
      "CWorldRegistry::LateUpdate", "CParticleEffectManager::DrawMeshParticles", "CImpactManager::Draw",
      "CLevelRender::DrawFrame",
      "UpdateInGameCameraProp", "CSavePointManager::Draw", "CRenderer::EndFrame", "CRenderer::BeginFrame",
      // The screen copy, and again after the sorted draw for the camp fire's heat.
      "CRenderer::CopySurface", "CRenderer::CopySurface", "CParticleEffectManager::DrawHeatParticles", "DeviceHeatEffect::Draw",
      "DeviceFogEffect::Draw", "CParticleStorm::Draw",
      "CCameraLensFX::Draw", "CScreenFade::Draw", "CCinematicManager::DrawLetterbox",
      "CCinematicManager::DrawFade", "CGPSMap::DrawViews", "HUDPresentationPass", "CHUDMessageList::Render",
      "CHUDMessageList::Render", "CCommandCursor::Draw", "HUDDrawWorldPass", "CCursorInfo::Draw",
      "CRenderer::EndFrame", "CRenderer::LockState", "CRenderer::LockState", "CRenderer::BeginFrame",
      "HUDDrawOverlayPass", "CHUDCompass::Draw", "CCommandCursor::Draw3D", "CRenderer::EndFrame", "CRenderer::UnlockState",
      "CRenderer::UnlockState",
      "CRenderer::BeginFrame",
      "CTextPanel::Render", "CAIManager::DrawDebug", "CTuningOverlay::Draw", "CMenuFlow::RenderMenus",
      "CRenderer::EndFrame"};
  // The command cursor's see-through pass holds ten render states around the
  // ring's second draw and lets them go after it.
  {
    auto at = std::find(expected.begin(), expected.end(), "CCommandCursor::Draw") + 1;
    Names held(10, "CRenderer::LockState");
    held.insert(held.end(), 10, "CRenderer::UnlockState");
    expected.insert(at, held.begin(), held.end());
  }
  // The world pass steps one mover per unit the level started with, and the
  // contact labels one update per known contact; the rest of the order does
  // not depend on the units. The level draw's own
  // passes (its locks, the sky, bloom, the kick-off) are the level render's
  // and are left out here.
  Names steps, level_draw;
  bool in_level_draw = false;
  for (const auto& name : CallTrace()) {
    if (name == "CCharacterMover::Step" || name == "CContactTracker::UpdateContactStatusLabel") continue;
    if (name == "UpdateInGameCameraProp") in_level_draw = false;
    if (in_level_draw) {
      level_draw.push_back(name);
      continue;
    }
    steps.push_back(name);
    if (name == "CLevelRender::DrawFrame") in_level_draw = true;
  }
  EXPECT_EQ(steps, expected);
  for (const char* pass : {"CParticleEffectManager::QueueEffects", "CSky::DrawDome", "DrawDecals",
                           "CImpactManager::DrawMarks", "PickCursorTarget",
                           "CScreenBloom::Render", "CRenderer::KickDevice"})
    EXPECT_NE(std::find(level_draw.begin(), level_draw.end(), pass), level_draw.end()) << pass;
  EXPECT_TRUE(Traced("CCharacterMover::Step"));
  EXPECT_FALSE(renderer_->StateLocked(CRenderer::kStateColorWriteEnable));
}

TEST_F(GameFrameTest, TheFirstTwoFramesAfterEnterAndThreeAfterAnExitAreNotShown) {
  std::vector<bool> shown = {state().LastFrameShown()};
  for (int i = 0; i < 2; ++i) {
    Frame();
    shown.push_back(state().LastFrameShown());
  }
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true}));
  state().Exit();
  EXPECT_EQ(PresentSuppressCounter, 3);
  state().Enter();
  shown.clear();
  for (int i = 0; i < 4; ++i) {
    Frame();
    shown.push_back(state().LastFrameShown());
  }
  EXPECT_EQ(shown, (std::vector<bool>{false, false, false, true}));
}

TEST_F(GameFrameTest, AUserPauseStopsTheWorldButKeepsCamerasHudCursorsMenusAndDrawing) {
  Frame();
  Frame();
  CGameStatus::Get().user_pause_request = 1;
  ClearCallTrace();
  Frame();
  for (const char* stopped :
       {"CScriptManager::Update", "CAIManager::Update", "CPhysicsManager::Update", "CSpawnManager::UpdateNodes",
        "CCinematicManager::UpdatePlaying", "CEffectsManager::Update", "CParticleStorm::Update",
        "CMessageDispatcher::Update", "CBuilding::UpdateInstances"})
    EXPECT_FALSE(Traced(stopped)) << stopped;
  for (const char* running :
       {"CCameraSystem::Update", "CReplayManager::Update", "HUDUpdate", "CCommandCursor::Update",
        "CCursorDisplay::Update", "CMenuFlow::UpdateMenus", "CLevelRender::DrawFrame", "HUDDrawWorldPass",
        "CRenderer::Flush"})
    EXPECT_TRUE(Traced(running)) << running;
  EXPECT_EQ(CClock::GetGameClock().GetLastStep(), 0u);
}

TEST_F(GameFrameTest, StatePauseHidesTheHudAtOnceAndStopsTheWorldFromTheNextStatusUpdate) {
  Frame();
  Frame();
  CControllerRumble& rumble = CControllerRumble::Get();
  rumble.ResetForTests();
  rumble.Play(0.5f, 2.0f, 0.5f, 3.0f);
  ClearCallTrace();
  state().SetPaused(true);
  EXPECT_TRUE(CSoundSystem::Get()->CategoryPaused(2));
  EXPECT_TRUE(CSoundSystem::Get()->CategoryPaused(0));
  EXPECT_TRUE(Traced("CControllerRumble::StopAll"));
  EXPECT_EQ(rumble.channels[0].left_strength, 0.0f);
  EXPECT_EQ(rumble.channels[0].right_duration, 0.0f);
  EXPECT_EQ(CGameStatus::Get().user_pause_request, 1);
  Frame();
  EXPECT_FALSE(Traced("HUDUpdate"));
  EXPECT_FALSE(Traced("HUDDrawWorldPass"));
  EXPECT_FALSE(Traced("CAIManager::Update"));
  // Resuming takes the replay controls' own pause.
  CReplayManager::Get().paused = 1;
  state().SetPaused(false);
  EXPECT_EQ(CGameStatus::Get().user_pause_request, 1);
  EXPECT_FALSE(CSoundSystem::Get()->CategoryPaused(2));
  CReplayManager::Get().paused = 0;
}

TEST_F(GameFrameTest, ASessionPauseStopsTheWorldButLeavesTheHudDrawn) {
  Frame();
  Frame();
  // A network game whose run limit the current turn has reached: the session
  // holds the game.
  CNetSession& session = CNetSession::Get();
  session.slots.AddPlayer(NetPlayerSlot{}, true);
  session.mode = CNetSession::kModeInSession;
  CUIManager::Get().in_multiplayer = 1;
  ClearCallTrace();
  Frame();
  EXPECT_EQ(session.hold, 1);
  CUIManager::Get().in_multiplayer = 0;
  session.mode = CNetSession::kModeIdle;
  session.slots.Clear();
  session.ResetGameMessageState();
  EXPECT_FALSE(Traced("CAIManager::Update"));
  EXPECT_TRUE(Traced("HUDUpdate"));
  EXPECT_TRUE(Traced("HUDDrawWorldPass"));
  EXPECT_EQ(CGameStatus::Get().session_pause, 0);
  EXPECT_FALSE(CClock::GetGameClock().IsPaused());
}

TEST_F(GameFrameTest, BuildingsAlwaysStepOneThirtiethAndPhysicsUsesFourSubStepsUnlessSlowMotion) {
  Frame(20);
  EXPECT_EQ(CBuilding::last_step, 0.033333335f);
  const float dt = CClock::GetGameClock().GetLastStepSeconds();
  ASSERT_GT(dt, 0.0f);
  EXPECT_EQ(CPhysicsManager::Get().last_substep, dt / 4.0f);
  CClock::GetGameClock().SetScale(0.1f);
  Frame(60);
  EXPECT_EQ(CBuilding::last_step, 0.033333335f);
  EXPECT_EQ(CPhysicsManager::Get().last_substep, CClock::GetGameClock().GetLastStepSeconds());
}

TEST_F(GameFrameTest, TheCameraFollowsRealTimeUnlessTheScriptsAskForGameTime) {
  CGameStatus::Get().user_pause_request = 1;
  Frame();
  Frame(40);
  EXPECT_EQ(CClock::GetGameClock().GetLastStep(), 0u);
  EXPECT_EQ(CCameraSystem::Get().last_step, CClock::GetRealClock().GetLastStepSeconds());
  EXPECT_GT(CCameraSystem::Get().last_step, 0.0f);
  CameraGameTimeFlag = 1;
  Frame(40);
  EXPECT_EQ(CCameraSystem::Get().last_step, 0.0f);
  CameraGameTimeFlag = 0;
}

// A level whose package is missing: the state keeps the load-failed flag,
// tells the front end, which is selected and entered in the same step, and
// the level's Update and Exit do nothing.
TEST_F(GameFrameTest, AFailedLevelLoadHandsBackToTheFrontEndAndSkipsUpdateAndExit) {
  ReturnToShell();
  const uint32_t before = CShellFlow::Get().updates;
  CGameSetup::Get()->RequestPackage("nolevel");
  CAppStateManager::Get().SelectState(CrcStringConst("Game"));
  Frame(33);
  EXPECT_EQ(LevelLoadFailed, 1);
  // The flow was told at once and has acted on it: the front end was
  // requested the usual way and no level is loading in its place.
  EXPECT_GT(CShellFlow::Get().updates, before);
  EXPECT_FALSE(CShellData::Get().Flag(kShellFlagLoadFailed));
  EXPECT_TRUE(CGameSetup::Get()->FrontEndRequested());
  EXPECT_EQ(CAppStateManager::Get().Current(), &CShellState::Get());
  ClearCallTrace();
  state().Update();
  state().Exit();
  EXPECT_TRUE(CallTrace().empty());
  EnterGame("outpost");
  EXPECT_EQ(LevelLoadFailed, 0);
}

TEST_F(GameFrameTest, AutosaveRunsTwoFramesAfterTheRequest) {
  CGameSetup* setup = CGameSetup::Get();
  SaveIndicatorUpdate(false, true, *setup);
  Frame();
  EXPECT_TRUE(setup->AutosavePending());
  Frame();
  EXPECT_FALSE(setup->AutosavePending());
  EXPECT_EQ(setup->AutosaveCountdown(), 2);
}

}  // namespace
