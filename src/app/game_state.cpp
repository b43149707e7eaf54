#include "app/game_state.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_services.h"
#include "ai/nav/nav_world.h"
#include "app/exit_status.h"
#include "app/foundation_hooks.h"
#include "app/game_setup.h"
#include "app/game_status.h"
#include "app/level/level_language_files.h"
#include "app/level/level_load.h"
#include "app/level/level_package.h"
#include "app/moment_shots.h"
#include "app/profile/campaign_list.h"
#include "app/recording.h"
#include "app/screen_shots.h"
#include "app/subsystem_lifecycle.h"
#include "audio/audio_services.h"
#include "audio/sound_system.h"
#include "characters/character_services.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/init_sync_buffer.h"
#include "core/debug/log.h"
#include "core/debug/tuning_overlay.h"
#include "core/math/fpu_control.h"
#include "core/memory/mem_alloc.h"
#include "core/messages/message_dispatcher.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "effects/effects_services.h"
#include "hud/hud_services.h"
#include "input/controller_input.h"
#include "input/controller_rumble.h"
#include "input/order_cursors.h"
#include "net/net_session.h"
#include "physics/physics_manager.h"
#include "platform/clock/clock.h"
#include "render/debug/debug_overlay.h"
#include "render/debug/debug_screen.h"
#include "render/fog_effect.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "rules/rules_services.h"
#include "rules/unit_reporting.h"
#include "script/actions/behaviour_state.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "shell/credits_scroll.h"
#include "shell/menu_flow.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"
#include "world/cloth_flag_manager.h"
#include "world/hud_presentation_pass.h"
#include "world/render_services.h"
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
// Shows the loading screen at a fixed percent.
void ShowLoadingPercent(float percent) { LoadingScreenUpdate(-1.0f, percent); }

// The level does not start: the front end takes over (its failure path),
// and the change of state gives back what the load made.
void FailLevelLoad(const char* package, const char* why) {
  LevelLoadFailed = 1;
  SetLevelPackageLoadFailed(true);
  ++g_failed_level_loads;
  LOG_ERROR(logcat::kApp, "the level package '%s' could not be loaded%s", package, why);
  CShellFlow::Get().OnPackageFailed(0);
  CloseLoadingScreen();
}
}  // namespace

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
  // the texture packs.
  const char* package = setup != nullptr ? setup->PackageName() : "";
  if (!LoadLevelPackage(package)) {
    FailLevelLoad(package, "");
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
  // A package whose render records were refused (each named in the log)
  // would play without its meshes or textures: it does not start.
  if (LevelPackageRecordsRefused()) {
    FailLevelLoad(package, ": records of it were refused");
    return;
  }
  ShowLoadingPercent(43.0f);
  // The menu layer starts closed; the flow opens it.
  if (CMenuFlow* menu = CMenuFlow::StartMenus()) {
    menu->SetMenuInputFocus(false, false);
    menu->active = 1;
  }
  LoadMenuLayout("menu.ui");
  CInitSyncBuffer::Get().BeginLevel();
  ApplyProfileOptions();
  SetFpuPrecision(0);
  ShowLoadingPercent(44.0f);
  InitLevel();
  ShowLoadingPercent(100.0f);
  drawn_frames_ = 0;
  paused_ = 0;
  CreateLevelLights();
  LevelPackageEndLoading();
  CRenderer* renderer = GetRenderer();
  if (renderer != nullptr && !renderer->PresentIntervalLocked() && CMovieManager::Get().used == 0 &&
      !renderer->InMovieMode() && renderer->DisplaySetting() != CRenderer::kDisplayIntervalTwoImmediate) {
    renderer->SetDisplaySetting(CRenderer::kDisplayIntervalTwoImmediate);
    renderer->ApplyDisplaySetting();
    renderer->Flush();
    renderer->Flush();
  }
  CInitSyncBuffer::Get().SetEnabled(false);
  CInitSyncBuffer::Get().SetMode(CInitSyncBuffer::kVerifying);
  CNetSession::Get().ResetTimers();
  LoadCreditsFile(CCreditsScroll::Get());
  ShowLoadingPercent(100.0f);
  CloseLoadingScreen();
  CreateUIRegistryAndClearVariables();
  PublishShellTexts();
  PublishGameTexts();
  ResetNotificationWidgets(false);
  NoteLevelStarted();
}

void CGameState::Exit() {
  if (LevelLoadFailed) return;
  LOG_INFO(logcat::kApp, "level left after %u frames: game clock %u ms, synchronisation value %08X", frames_,
           CClock::GetGameClock().GetTotal(), ComputeRecordingSyncValue());
  FreeCreditsText(CCreditsScroll::Get());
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
  // A fixed-step run counts a frame in which time moved as one fixed step of
  // real time: the virtual time that loads and their waits took depends on
  // the packages' sizes and must not reach the cameras, the command cursor
  // or the pad.
  const uint32_t before = real.GetTotal();
  real.Elapsed();
  if (CGameStatus::Get().fixed_step_run && real.GetLastStep() != 0) {
    real.Init(before);
    real.Step(CGameStatus::kFixedGameStepMs);
  }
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
    CControllerRumble::Get().StopAll();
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

// The frame's inputs: the two clocks' last steps, the game clock's total at
// the frame's start, the renderer and its main camera, and the three
// conditions.
struct CGameState::FrameContext {
  float dt = 0.0f;
  float real_dt = 0.0f;
  uint32_t real_ms = 0;
  uint32_t start_ms = 0;
  CRenderer* renderer = nullptr;
  const VornCamera* camera = nullptr;
  bool not_paused = false;
  bool playback = false;
  bool drawn = false;
  bool shown = false;
};

void CGameState::RunFrame() {
  FrameContext frame;
  DecideFrameConditions(frame);                        // 1.
  UpdateScriptsAndCameras(frame);                      // 2.-6.
  DrawOccluderDepthPass(frame);                        // 7.-9.
  if (frame.not_paused) UpdateWorld(frame);            // 10.
  UpdateInterface(frame);                              // 11.-15.
  if (frame.not_paused) UpdateSoundAndEffects(frame);  // 16.
  // The AI's late update, after the world step, drawn or not.
  if (frame.not_paused) CAIManager::Get().LateUpdate(frame.camera);
  if (frame.renderer == nullptr) return;
  EndFirstPass(frame);      // 17.-20.
  DrawLevelPass(frame);     // 21.-24.
  DrawScreenPasses(frame);  // 25.-28.
}

// Not paused, drawn and shown. A playback draws one frame of its skip period
// and shows it unless a present is to be skipped; a movie suppresses the
// next two presents, and the counter left by an Exit suppresses the first
// frames of a level.
void CGameState::DecideFrameConditions(FrameContext& frame) {
  CGameStatus& status = CGameStatus::Get();
  CClock& game = CClock::GetGameClock();
  CClock& real = CClock::GetRealClock();
  frame.renderer = GetRenderer();
  frame.camera = frame.renderer != nullptr ? frame.renderer->MainCamera() : nullptr;
  frame.dt = game.GetLastStepSeconds();
  frame.real_dt = real.GetLastStepSeconds();
  frame.real_ms = real.GetLastStep();
  frame.start_ms = game.GetTotal();

  frame.not_paused = !status.Paused();
  frame.playback = status.HasPlayback();
  const bool movie_playing = CAudioSettings::Get().MovieCount() > 0;
  frame.drawn = (!frame.playback || status.skip_countdown == 0) && !movie_playing;
  frame.shown = drawn_frames_ > 1;
  if (frame.playback) {
    if (status.skip_present_once) {
      status.skip_present_once = 0;
      frame.shown = false;
    } else if (status.skip_countdown != status.skip_period - 1) {
      frame.shown = false;
    }
  }
  if (movie_playing) {
    PresentSuppressCounter = 2;
  } else if (PresentSuppressCounter > 0) {
    --PresentSuppressCounter;
    frame.shown = false;
  }
  if (!frame.playback || status.skip_countdown == 0) ++drawn_frames_;
  last_drawn_ = frame.drawn;
  last_shown_ = frame.shown;
}

// Scripts, cameras, the message dispatcher and the replay controls; the
// active camera's view goes to the renderer.
void CGameState::UpdateScriptsAndCameras(const FrameContext& frame) {
  if (frame.not_paused) CScriptManager::Get().Update(frame.dt);
  CCameraSystem::Get().Update(CameraGameTimeFlag ? frame.dt : frame.real_dt);
  if (frame.not_paused) {
    TraceCall("CMessageDispatcher::Update");
    CMessageDispatcher::Get().Update(frame.start_ms);
  }
  CReplayManager::Get().Update(frame.dt);
  CCameraSystem::Get().ApplyToRenderCamera();
}

// The occluders into depth with colour writes locked off.
void CGameState::DrawOccluderDepthPass(const FrameContext& frame) {
  CRenderer* renderer = frame.renderer;
  if (renderer == nullptr) return;
  if (frame.drawn) renderer->ClearDepthStencil();
  renderer->BeginFrame();
  renderer->LockState(CRenderer::kStateColorWriteEnable, 0);
  if (frame.drawn) CLevelRender::Get().DrawOccluderDepth();
  renderer->UnlockState(CRenderer::kStateColorWriteEnable);
  renderer->KickDevice();
}

// The world's step: animation pages, objects, the mission clock and score,
// objectives, navigation, the AI, cover queries, tuning, spawning, factions,
// groups, countdowns, cinematics, vegetation, buildings, physics, the sorted
// world pass and impacts.
void CGameState::UpdateWorld(const FrameContext& frame) {
  const float dt = frame.dt;
  CAnimPageCache::Get().AgeSlots();
  CWorldRegistry::Get().Update(dt);
  CScoreKeeper::Get().Update(dt);
  UpdateUnitReporting();
  CObjectiveManager::Get().Update();
  Cellmap(*CNavWorld::Get());
  CAIManager::Get().Update(dt);
  if (!CCinematicManager::Get().EventRunning()) CCoverQueryCache::Get().Age(dt);
  TraceCall("CTuningOverlay::Update");
  CTuningOverlay::Get().Update();
  UpdateSpawning(dt);
  CFactionManager::Get().UpdateSlotSpawning(dt);
  CGroupManager::Get().Update(dt);
  UpdateCountdownList(dt);
  UpdateCinematics(dt);
  CTreeList::UpdateSway(dt);
  CBuilding::UpdateInstances(CBuilding::GetInstanceList(), kBuildingStepSeconds);
  CFlagManager::Get().Update(dt);
  CPhysicsManager::Get().Update(dt);
  DrawSortedWorldPass(CWorldQuery::Get().deferred, dt);
  CImpactManager::Get().UpdateEnvironment(dt);
}

// The spawn manager's frame step: nodes, despawns, encounters, the spawn
// queue, then the surplus over the live limit is sent away (the faction
// slots follow in the world step).
void CGameState::UpdateSpawning(float dt) {
  CSpawnManager& spawn = CSpawnManager::Get();
  spawn.UpdateNodes(dt);
  spawn.UpdateDespawns(dt);
  spawn.UpdateEncounters(dt, 0);
  spawn.ProcessSpawnQueue(dt);
  if (const int surplus = spawn.SurplusToCull(); surplus > 0) spawn.CullSurplus(surplus);
}

void CGameState::UpdateCinematics(float dt) {
  CCinematicManager& cinematics = CCinematicManager::Get();
  cinematics.UpdateCurrent(dt);
  cinematics.ExpireEvents();
  cinematics.UpdateLoads();
  cinematics.UpdatePlaying(dt);
  cinematics.UpdateUnitCinematic(dt);
  cinematics.UpdateQueued(dt);
  cinematics.UpdateFade(dt);
  cinematics.UpdateOverlayBlend(dt);
}

// The HUD (unless the state is paused), the cursors, the replay notice, the
// in-game menus and the script spawn queue, all by real time.
void CGameState::UpdateInterface(const FrameContext& frame) {
  if (!paused_) HUDUpdate(frame.real_dt);
  CCommandCursor::Get().Update(frame.real_dt);
  CCursorDisplay::Update(frame.real_dt);
  ReplayNoticeTimerMs =
      std::clamp(ReplayNoticeTimerMs - static_cast<int32_t>(frame.real_ms), 0, kReplayNoticeMaxMs);
  CMenuFlow::UpdateMenus(frame.real_ms);
  if (ScriptSpawnQueueFlag) UpdateScriptSpawnQueue();
}

// The HUD's widget timers, positional sound, music, the particle storm and
// the effects.
void CGameState::UpdateSoundAndEffects(const FrameContext& frame) {
  for (float& timer : HUDWidgetTimers) timer = std::max(0.0f, timer - frame.dt);
  UpdateSoundEmitters(frame.dt);
  CInteractiveMusic::Get().Update(frame.dt);
  CParticleStorm::Get().Update(frame.dt);
  CEffectsManager::Get().Update(frame.dt);
}

// Visibility, then the first pass ends: the frame is shown or thrown away.
void CGameState::EndFirstPass(const FrameContext& frame) {
  CRenderer* renderer = frame.renderer;
  if (frame.drawn) {
    CLevelRender::Get().CollectVisibilityResults();
    CLevelRender::Get().UpdateVisibility();
    renderer->ClearDepthStencil();
    renderer->KickDevice();
  }
  renderer->EndFrame();
  if (frame.shown) {
    renderer->Flush();
    // The level's screens (play, pause, scores) are pictured as the
    // front end's are.
    TakeScreenShotOnChange(CUIManager::Get().CurrentScreen());
    TakeMomentShots(frame.dt);
  } else
    renderer->ResetFrameHeap();
  renderer->BeginFrame();
}

// The level pass: the clear, the level render's update, the renderables,
// and when drawn the particles, contact labels, impacts, the level itself,
// the camera prop and the save points.
void CGameState::DrawLevelPass(const FrameContext& frame) {
  CRenderer* renderer = frame.renderer;
  CLevelRender& level = CLevelRender::Get();
  if (frame.drawn) {
    renderer->ClearColor(level.clear_colour & 0x00FFFFFFu);
    level.EmptyFrameLists();
  }
  if (frame.not_paused) {
    level.FrameUpdate(frame.dt);
    CWorldRegistry::Get().LateUpdate();
  }
  if (frame.drawn) {
    // A moment's picture is drawn from its own camera (given back at the
    // end of the screen passes).
    BeginMomentShotView();
    const uint32_t stamp = platform::Clock().TickCount();
    // Model particles queue their meshes' subsets for the level draw.
    CParticleEffectManager::Get().DrawMeshParticles(frame.camera);
    CContactTracker& contacts = CContactTracker::Get();
    for (uint32_t i = 0; i < contacts.contacts; ++i) contacts.UpdateContactStatusLabel(i, frame.dt);
    CImpactManager::Get().Draw(frame.camera);
    level.DrawFrame(frame.dt);
    UpdateInGameCameraProp(frame.camera);
    RenderPassTimeMs = platform::Clock().TickCount() - stamp;
    if (CSideRelations::Get().difficulty != CSideRelations::kHard) {
      CCasevacManager::Get().DrawMarkers(frame.dt);
      CSavePointManager::Get().Update(frame.dt);
      CSavePointManager::Get().Draw();
    }
  }
  renderer->EndFrame();
  renderer->BeginFrame();
}

// The screen passes: the copy into the blur surface, sprite particles, heat, the
// storm, lens effects, the fade and gamma, the cinematic overlays, the GPS
// map, the HUD, the AI's debug drawing, the debug overlay's shapes and text
// and the tuning overlay; then the
// menu layer and the replay controls.
void CGameState::DrawScreenPasses(const FrameContext& frame) {
  CRenderer* renderer = frame.renderer;
  const VornCamera* camera = frame.camera;
  if (frame.drawn) {
    renderer->CopySurface(renderer->GetBackBuffer(), renderer->GetBlurTexture(), 1.0f, 0);
    renderer->DrawSortedList();
    // The heat fans draw the blur surface over what they cover: copy again
    // once the sprites are drawn, or each fan would cut them out of the
    // picture. The copy above stays what the sorted draw samples.
    if (CParticleEffectManager::Get().CountHeatParticles() > 0)
      renderer->CopySurface(renderer->GetBackBuffer(), renderer->GetBlurTexture(), 1.0f, 0);
    CParticleEffectManager::Get().DrawHeatParticles(camera);
    DeviceHeatEffect::Get().Draw(frame.dt);
    DeviceFogEffect::Get().Draw(frame.dt);
    CParticleStorm::Get().Draw(camera);
    CCameraLensFX::Get().Draw(camera);
    CScreenFade::Get().Draw(frame.dt);
    ApplyGammaRampIfDirty();
    CCinematicManager::Get().DrawLetterbox(camera);
    CCinematicManager::Get().DrawFade(camera);
    CGPSMap::Get().DrawViews(camera);
    if (!paused_) {
      HUDPresentationPass(camera);
      CTextPanel::Panel(0).Render();
    }
    CAIManager::Get().DrawDebug(camera);
    CScriptManager::Get().DrawDebug();
    DrawDebugScreen();
  }
  // The frame's draws into the world are done: the camera's own projection
  // and view come back (the level was drawn from the view of the frame
  // before), so what reads the camera until the next frame's draw sees the
  // view the camera system published.
  EndMomentShotView();
  CLevelRender::Get().RestoreCameraProjection();
  CLevelRender::Get().RestoreLiveCamera();
  DrawScreenOverlay(camera);
  if (frame.playback && frame.drawn && !paused_) CReplayManager::Get().Draw(camera);
  renderer->EndFrame();
}
