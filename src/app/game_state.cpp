#include "app/game_state.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_services.h"
#include "ai/nav/nav_world.h"
#include "app/foundation_hooks.h"
#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/level/level_load.h"
#include "app/level/level_package_services.h"
#include "app/profile/campaign_list.h"
#include "app/recording.h"
#include "app/subsystem_lifecycle.h"
#include "audio/audio_services.h"
#include "audio/sound_system.h"
#include "characters/character_services.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/init_sync_buffer.h"
#include "core/debug/log.h"
#include "core/debug/tuning_overlay.h"
#include "core/memory/mem_alloc.h"
#include "core/messages/message_dispatcher.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "effects/effects_services.h"
#include "hud/hud_services.h"
#include "input/controller_input.h"
#include "input/order_cursors.h"
#include "net/net_session.h"
#include "physics/physics_manager.h"
#include "platform/clock/clock.h"
#include "render/level_render.h"
#include "render/render_services.h"
#include "render/renderer.h"
#include "rules/rules_services.h"
#include "rules/unit_reporting.h"
#include "script/actions/behaviour_state.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"
#include "world/world_services.h"

uint8_t LevelLoadFailed = 0;

namespace {
uint32_t g_failed_level_loads = 0;
}  // namespace

uint32_t FailedLevelLoadCount() { return g_failed_level_loads; }
int32_t PresentSuppressCounter = 0;
uint8_t CameraGameTimeFlag = 0;
uint32_t RenderPassTimeMs = 0;

namespace {
CreditsText g_credits;
constexpr int kPausedSoundCategories[2] = {2, 0};
constexpr int kReplayNoticeMaxMs = 5000;
}  // namespace

CGameState::CGameState() : CAppState(CrcStringConst("Game")) {}

CGameState::~CGameState() { CAppStateManager::Get().Unregister(this); }

CGameState& CGameState::Get() {
  static CGameState state;
  return state;
}

namespace {
LevelPackageLoader g_level_package_loader = &LoadLevelPackage;

// Shows the loading screen at a fixed percent.
void ShowLoadingPercent(float percent) { LoadingScreenUpdate(-1.0f, percent); }
}  // namespace

LevelPackageLoader SetLevelPackageLoader(LevelPackageLoader loader) {
  LevelPackageLoader previous = g_level_package_loader;
  g_level_package_loader = loader ? loader : &LoadLevelPackage;
  return previous;
}

void CGameState::Enter() {
  LevelLoadFailed = 0;
  frames_ = 0;
  CGameSetup* setup = CGameSetup::Get();
  if (setup != nullptr) {
    setup->ClearFrontEndRequests();
    setup->SetMissionFlag(false);
    setup->BuildLevelPackagePath();
  }
  // The package load draws the loading screen and fills the textures from
  // the texture packs; the services are the game's only while it runs.
  const LevelPackageServices previous_services = SetLevelPackageServices(GameLevelPackageServices());
  const bool package_loaded = g_level_package_loader(setup != nullptr ? setup->PackageName() : "");
  SetLevelPackageServices(previous_services);
  if (!package_loaded) {
    LevelLoadFailed = 1;
    ++g_failed_level_loads;
    LOG_ERROR(logcat::kApp, "the level package '%s' could not be loaded",
              setup != nullptr ? setup->PackageName() : "");
    CShellFlow::Get().OnPackageFailed(0);
    CloseLoadingScreen();
    return;
  }
  BuildCampaignList();
  // A level that no campaign file lists keeps its one-level campaign.
  if (setup != nullptr && CurrentLevelName[0] != '\0')
    CCampaignList::Get().RestoreSingleLevelCampaign(setup->CampaignId(), CurrentLevelName);
  if (!ControllerMapsPacked()) {
    const uint32_t bytes = LoadControllerMaps();
    InitControllerInput(MemAlloc(bytes), bytes);
  }
  ShowLoadingPercent(40.0f);
  LoadLevelLanguageFiles();
  ShowLoadingPercent(43.0f);
  CMenuFlow* menu = CMenuFlow::StartMenus();
  menu->flags[0] = menu->flags[1] = 0;
  menu->context_on_stack = 0;
  menu->in_game = 1;
  LoadMenuLayout("menu.ui");
  CInitSyncBuffer::Get().BeginLevel();
  ApplyProfileOptions();
  ShowLoadingPercent(44.0f);
  InitLevel();
  ShowLoadingPercent(100.0f);
  drawn_frames_ = 0;
  paused_ = 0;
  CreateLevelLights();
  LevelPackageEndLoading();
  CRenderer* renderer = GetRenderer();
  if (renderer != nullptr && CMovieManager::Get().used == 0 && !renderer->InMovieMode() &&
      renderer->DisplaySetting() != CRenderer::kDisplayIntervalTwoImmediate) {
    renderer->SetDisplaySetting(CRenderer::kDisplayIntervalTwoImmediate);
    renderer->ApplyDisplaySetting();
    renderer->Flush();
    renderer->Flush();
  }
  CInitSyncBuffer::Get().SetEnabled(false);
  CInitSyncBuffer::Get().SetMode(CInitSyncBuffer::kVerifying);
  CNetSession::Get().ResetTimers();
  LoadCreditsFile(g_credits);
  ShowLoadingPercent(100.0f);
  CloseLoadingScreen();
  CreateUIRegistryAndClearVariables();
  PublishShellTexts();
  PublishGameTexts();
  ResetNotificationWidgets(false);
}

void CGameState::Exit() {
  if (LevelLoadFailed) return;
  LOG_INFO(logcat::kApp, "level left after %u frames: game clock %u ms, synchronisation value %08X", frames_,
           CClock::GetGameClock().GetTotal(), ComputeRecordingSyncValue());
  FreeCreditsText(g_credits);
  TeardownLevel();
  CMenuFlow::ShutdownMenus();
  paused_ = 0;
  PresentSuppressCounter = 3;
  DestroyCampaignList();
  ReplayNoticeTimerMs = 0;
}

void CGameState::Restart() {
  Exit();
  Enter();
}

void StepRealTime() {
  CClock& real = CClock::GetRealClock();
  real.Elapsed();
  UpdateControllerInput(real.GetLastStep());
  if (CSoundSystem* sound = CSoundSystem::Get()) sound->Update(real.GetLastStepSeconds());
  UpdatePackageManager();
}

void CGameState::Update() {
  // After a failed load the front end takes over; there is no level to run.
  if (LevelLoadFailed) return;
  ++frames_;
  CUIManager::Get().Update(0, 0, 0);
  if (CGameSetup* setup = CGameSetup::Get(); setup != nullptr && setup->AutosavePending()) {
    if (--setup->AutosaveCountdown() <= 0) {
      SaveIndicatorUpdate(true, setup->AutosaveQuiet(), *setup);
      setup->AutosaveCountdown() = 2;
    }
  }
  const bool session_pause = CNetSession::Get().Update();
  StepRealTime();
  CGameStatus& status = CGameStatus::Get();
  status.SetSessionPause(session_pause);
  status.Update();
  RunFrame();
  status.EndFrame();
  status.SetSessionPause(false);
  CNetSession::Get().PaceFrame(CUIManager::Get().PacedFrameFlag() != 0);
}

void CGameState::SetPaused(bool paused) {
  const uint8_t value = paused ? 1 : 0;
  if (value == paused_) return;
  paused_ = value;
  CSoundSystem* sound = CSoundSystem::Get();
  for (int category : kPausedSoundCategories)
    if (sound != nullptr) sound->PauseCategory(category, paused);
  if (paused) {
    CGameStatus::Get().user_pause_request = 1;
    CControllerRumble::StopAll();
  } else {
    CGameStatus::Get().user_pause_request = CReplayManager::Get().paused;
  }
}

void DrawScreenOverlay(const VornCamera*) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  const float w = static_cast<float>(renderer->BackBufferWidth());
  const float h = static_cast<float>(renderer->BackBufferHeight());
  // Pixel space: x right, y down, pixel centres at half a pixel.
  CRenderer::Matrix ortho{};
  ortho[0] = 2.0f / w;
  ortho[5] = -2.0f / h;
  ortho[10] = 1.0f;
  ortho[12] = -1.0f - 1.0f / w;
  ortho[13] = 1.0f + 1.0f / h;
  ortho[15] = 1.0f;
  const CRenderer::Matrix view = renderer->ViewMatrix();
  const CRenderer::Matrix projection = renderer->ProjectionMatrix();
  renderer->SetViewMatrix(CRenderer::Identity());
  renderer->SetProjectionMatrix(ortho);
  CMenuFlow::RenderMenus();
  renderer->SetViewMatrix(view);
  renderer->SetProjectionMatrix(projection);
}

void CGameState::RunFrame() {
  CGameStatus& status = CGameStatus::Get();
  CClock& game = CClock::GetGameClock();
  CClock& real = CClock::GetRealClock();
  CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  const float dt = game.GetLastStepSeconds();
  const float real_dt = real.GetLastStepSeconds();
  const uint32_t frame_start_ms = game.GetTotal();

  // 1. The frame's conditions.
  const bool not_paused = !status.Paused();
  const bool playback = status.HasPlayback();
  const bool movie_playing = CAudioSettings::Get().MovieCount() > 0;
  const bool drawn = (!playback || status.skip_countdown == 0) && !movie_playing;
  bool shown = drawn_frames_ > 1;
  if (playback) {
    if (status.skip_present_once) {
      status.skip_present_once = 0;
      shown = false;
    } else if (status.skip_countdown != status.skip_period - 1) {
      shown = false;
    }
  }
  if (movie_playing) {
    PresentSuppressCounter = 2;
  } else if (PresentSuppressCounter > 0) {
    --PresentSuppressCounter;
    shown = false;
  }
  if (!playback || status.skip_countdown == 0) ++drawn_frames_;
  last_drawn_ = drawn;
  last_shown_ = shown;

  // 2.-6.
  if (not_paused) CScriptManager::Get().Update(dt);
  CCameraSystem::Get().Update(CameraGameTimeFlag ? dt : real_dt);
  if (not_paused) {
    TraceCall("CMessageDispatcher::Update");
    CMessageDispatcher::Get().Update(frame_start_ms);
  }
  CReplayManager::Get().Update(dt);
  CCameraSystem::Get().ApplyToRenderCamera();

  // 7.-9. Occluder depth with colour writes locked off.
  if (renderer != nullptr) {
    if (drawn) renderer->ClearDepthStencil();
    renderer->BeginFrame();
    renderer->LockState(CRenderer::kStateColorWriteEnable, 0);
    if (drawn) CLevelRender::Get().DrawOccluderDepth();
    renderer->UnlockState(CRenderer::kStateColorWriteEnable);
    renderer->KickDevice();
  }

  // 10. The world.
  if (not_paused) {
    CAnimPageCache::Get().AgeSlots();
    CWorldRegistry::Get().Update(dt);
    CScoreKeeper& score = CScoreKeeper::Get();
    if (!CScriptManager::Get().IsStopped()) {
      score.mission_time += dt;
      score.mission_seconds = static_cast<uint32_t>(score.mission_time);
    }
    UpdateScoreTotals();
    UpdateUnitReporting();
    CObjectiveManager::Get().Update();
    Cellmap(*CNavWorld::Get());
    CAIManager::Get().Update(dt);
    if (!CCinematicManager::Get().EventRunning()) CCoverQueryCache::Get().Age(dt);
    TraceCall("CTuningOverlay::Update");
    CTuningOverlay::Get().Update();
    CSpawnManager& spawn = CSpawnManager::Get();
    spawn.UpdateTimers(dt);
    spawn.UpdateCubbyholes(dt);
    spawn.UpdateBehaviours(dt, 0);
    spawn.UpdateEncounters(dt);
    const float excess = spawn.CountWaiting() - (spawn.spawn_limit - spawn.CountActive());
    if (excess > 0.0f) spawn.TrimExcess(static_cast<int>(std::lround(excess)));
    CFactionManager::Get().UpdateSlotSpawning(dt);
    CGroupManager::Get().Update(dt);
    UpdateCountdownList(dt);
    CCinematicManager& cinematics = CCinematicManager::Get();
    cinematics.UpdateCurrent(dt);
    cinematics.ExpireEvents();
    cinematics.UpdateLoads();
    cinematics.UpdatePlaying(dt);
    cinematics.UpdateUnitCinematic();
    cinematics.UpdateQueued(dt);
    cinematics.UpdateFade(dt);
    cinematics.UpdateOverlayBlend(dt);
    CTreeList::UpdateSway(dt);
    CBuilding::UpdateInstances(CBuilding::GetInstanceList(), kBuildingStepSeconds);
    CPhysicsManager::Get().Update(dt);
    DrawSortedWorldPass(CWorldQuery::Get().deferred, dt);
    CImpactManager::Get().UpdateEnvironment(dt);
  }

  // 11.-16.
  if (!paused_) HUDUpdate(real_dt);
  CCommandCursor::Get().Update(real_dt);
  CCursorDisplay::Update(real_dt);
  ReplayNoticeTimerMs =
      std::clamp(ReplayNoticeTimerMs - static_cast<int32_t>(real.GetLastStep()), 0, kReplayNoticeMaxMs);
  CMenuFlow::UpdateMenus(real.GetLastStep());
  if (ScriptSpawnQueueFlag) UpdateScriptSpawnQueue();
  if (not_paused) {
    for (float& timer : HUDWidgetTimers) timer = std::max(0.0f, timer - dt);
    UpdateSoundEmitters(dt);
    CInteractiveMusic::Get().Update(dt);
    CParticleStorm::Get().Update(dt);
    CEffectsManager::Get().Update(dt);
  }

  if (renderer == nullptr) return;

  // 17.-20. The first pass ends; the frame is shown or thrown away.
  if (drawn) {
    CLevelRender::Get().CollectVisibilityResults();
    CLevelRender::Get().UpdateVisibility();
    renderer->ClearDepthStencil();
    renderer->KickDevice();
  }
  renderer->EndFrame();
  if (shown)
    renderer->Flush();
  else
    renderer->ResetFrameHeap();
  renderer->BeginFrame();

  // 21.-23. The level pass.
  if (drawn) {
    renderer->ClearColor(CLevelRender::Get().clear_colour & 0x00FFFFFFu);
    CLevelRender::Get().frame_counters[0] = CLevelRender::Get().frame_counters[1] = 0;
  }
  if (not_paused) {
    CLevelRender::Get().FrameUpdate(dt);
    CWorldRegistry::Get().UpdateRenderables();
  }
  if (drawn) {
    const uint32_t stamp = platform::Clock().TickCount();
    CParticleEffectManager::Get().Update(dt);
    CParticleEffectManager::Get().QueueEffects(camera);
    CContactTracker& contacts = CContactTracker::Get();
    for (uint32_t i = 0; i < contacts.contacts; ++i) contacts.UpdateContactStatusLabel(i, dt);
    CImpactManager::Get().Draw(camera);
    CLevelRender::Get().DrawFrame(dt);
    UpdateInGameCameraProp(camera);
    RenderPassTimeMs = platform::Clock().TickCount() - stamp;
    if (CSideRelations::Get().difficulty != CSideRelations::kHard) {
      CCasevacManager::Get();
      CSavePointManager::Get().Draw();
    }
  }
  renderer->EndFrame();
  renderer->BeginFrame();

  // 25.-28. The screen passes.
  if (drawn) {
    renderer->CopySurface(renderer->GetBackBuffer(), renderer->GetBlurTexture(), 1.0f, 0);
    CParticleEffectManager::Get().DrawMeshParticles(camera);
    CParticleEffectManager::Get().DrawHeatParticles(camera);
    DeviceHeatEffect::Get().Draw(dt);
    CParticleStorm::Get().Draw(camera);
    CCameraLensFX::Get().Draw(camera);
    CScreenFade::Get().Draw(dt);
    ApplyGammaRampIfDirty();
    CCinematicManager::Get().DrawLetterbox(camera);
    CCinematicManager::Get().DrawFade(camera);
    CGPSMap::Get().DrawViews(camera);
    if (!paused_) {
      DrawHUD(camera);
      CTextPanel::Panel(0).Render();
    }
    CAIManager::Get().DrawDebug(camera);
    // The tuning overlay draws only while open; the standard flow never opens it.
    if (CTuningOverlay::Get().IsOpen()) TraceCall("CTuningOverlay::Draw");
  }
  DrawScreenOverlay(camera);
  if (playback && drawn && !paused_) CReplayManager::Get().Draw(camera);
  renderer->EndFrame();
}
