/*
 * Drives the subsystems through start-up, end of level, change of state and quit as plain ordered
 * lists of calls. RunInitSubsystems builds the singletons, binds queued message handlers, creates
 * the engine heap and records the renderer's surface level. TeardownLevel empties what a level
 * filled but keeps the singletons, while RunTeardownSubsystems goes further, releasing materials,
 * templates, fonts and controller maps before it restores the recorded surface level and resets
 * the heap. RunQuitSubsystems gives back the storm parts that outlive those teardowns. The surface
 * mark is the state passed from start-up to the later teardowns, so start-up has to run first.
 */
#include "app/subsystem_lifecycle.h"

#include <cstdio>

#include "ai/ai_services.h"
#include "ai/nav/nav_world.h"
#include "app/foundation_hooks.h"
#include "app/game_status.h"
#include "audio/audio_services.h"
#include "audio/sound_system.h"
#include "characters/character_services.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/console.h"
#include "core/debug/init_sync_buffer.h"
#include "core/debug/tuning_overlay.h"
#include "core/messages/message_dispatcher.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "core/time/game_random.h"
#include "effects/ambient/ambient_wind.h"
#include "effects/effects_services.h"
#include "effects/impacts/corpse.h"
#include "hud/hud_compass.h"
#include "hud/hud_services.h"
#include "input/controller_input.h"
#include "input/order_cursors.h"
#include "net/net_session.h"
#include "physics/physics_manager.h"
#include "render/fog_effect.h"
#include "render/level_render.h"
#include "render/renderer.h"
#include "rules/rules_services.h"
#include "rules/unit_reporting.h"
#include "script/actions/behaviour_state.h"
#include "script/npc/group_manager.h"
#include "script/recent_explosions.h"
#include "script/script_manager.h"
#include "shell/in_level_screens.h"
#include "shell/menu_flow.h"
#include "shell/shell_services.h"
#include "ui/button_latches.h"
#include "ui/ui_manager.h"
#include "world/cloth_flag_manager.h"
#include "world/render_services.h"
#include "world/switchable_light.h"
#include "world/world_services.h"

namespace {
// Raised on entry to RunTeardownSubsystems, so it already reads 1 while the first teardown is
// still running.
uint32_t g_teardowns = 0;
// Set once at the end of start-up and only when a renderer exists; otherwise it stays 0.
uint32_t g_surface_mark = 0;

// Builds a singleton through its accessor and records the step.
template <typename F>
void Build(const char* name, F&& accessor) {
  // The name is recorded before the call, so if a step never returns, the last name traced is the
  // step that was running.
  TraceCall(name);
  // The accessor's result is dropped; the call matters for what it builds. Steps that need more
  // than a plain Get pass a lambda instead.
  accessor();
}
}  // namespace

// Builds everything in one fixed sequence. The constraints visible here are that the script
// manager comes before the pending handlers are bound, and that the surface level is marked after
// all other steps.
void RunInitSubsystems() {
  // 1. The controller-map table's static (filled by the "Game" state's Enter).
  MarkControllerMapTableBuilt();

  // 2.
  Build("CUIManager::Get", CUIManager::Get);
  Build("CGameRandom::Get", CGameRandom::Get);
  Build("CCinematicManager::Get", CCinematicManager::Get);
  Build("CEffectsManager::Get", CEffectsManager::Get);
  Build("CScreenBloom::Get", CScreenBloom::Get);
  // The storm's material and noise volume are made against this start's
  // renderer (a singleton made by an earlier start keeps its noise bytes).
  Build("CParticleStorm::Get", [] { CParticleStorm::Get().MakeRendererParts(); });
  Build("CVOManager::Get", CVOManager::Get);
  Build("CAIManager::Get", CAIManager::Get);
  Build("CNetSession::Get", CNetSession::Get);
  Build("CUnitRoster::Get", CUnitRoster::Get);
  Build("CHUDTint::Get", CHUDTint::Get);

  // 3.
  Build("CDecalManager::CreateShader", [] { CDecalManager::Get().CreateShader(); });

  // 4.
  Build("CSky::Get", CSky::Get);
  Build("CEnvironment::Get", CEnvironment::Get);
  Build("CSkyShader::Get", CSkyShader::Get);
  Build("DeviceHeatEffect::Get", DeviceHeatEffect::Get);
  Build("CScreenFade::Get", CScreenFade::Get);
  Build("CCursorInfo::Get", CCursorInfo::Get);
  Build("CReplayManager::Get", CReplayManager::Get);
  Build("CLevelRender::Get", CLevelRender::Get);
  Build("GetWoundedPoseGraph", GetWoundedPoseGraph);
  Build("CLevelSoundMap::Get", CLevelSoundMap::Get);
  Build("CAudioSettings::Get", CAudioSettings::Get);
  Build("CProjectileManager::Get", CProjectileManager::Get);
  Build("CParticleEffectManager::Get", CParticleEffectManager::Get);
  Build("CImpactManager::Get", CImpactManager::Get);
  Build("CCameraLensFX::Get", CCameraLensFX::Get);
  // Called without Build, so this source traces no name for the step. The same holds for the other
  // direct calls in this sequence, such as BuildNearShotList and BuildPackageManager.
  BuildSimpleShadow();
  Build("CWorldQuery::Get", CWorldQuery::Get);
  Build("CGrenadeCursor::Get", CGrenadeCursor::Get);
  Build("CHUDMarkers::Get", CHUDMarkers::Get);
  Build("CUnitStatusPanel::Get", CUnitStatusPanel::Get);
  Build("CGameStatus::Get", CGameStatus::Get);
  // Both teardown functions clear this table again through ClearSettingsSlotTable, so its contents
  // do not last beyond a level or state.
  BuildSettingsSlotTable();
  Build("CFactionManager::Get", CFactionManager::Get);
  Build("CShellFlow::Get", CShellFlow::Get);
  Build("CInteractiveMusic::Get", CInteractiveMusic::Get);
  Build("CPhysicsManager::Get", CPhysicsManager::Get);
  Build("CInitSyncBuffer::Get", CInitSyncBuffer::Get);
  Build("CHUDController::Get", CHUDController::Get);
  Build("CTargetCursor::Get", CTargetCursor::Get);
  Build("CWorldRegistry::Get", CWorldRegistry::Get);
  Build("CNavWorld::Get", CNavWorld::Get);
  Build("CSpawnManager::Get", CSpawnManager::Get);
  Build("AIScratchBuffer::Get", AIScratchBuffer::Get);
  Build("CNetObjectIds::Get", CNetObjectIds::Get);
  Build("CGPSMap::Get", CGPSMap::Get);
  Build("CAirstrike::Get", CAirstrike::Get);
  BuildNearShotList();
  Build("CAnimProp::GetInstanceList", CAnimProp::GetInstanceList);
  BuildCountdownList();
  Build("AISharedRecord::Get", AISharedRecord::Get);
  Build("CVOReportManager::Get", CVOReportManager::Get);
  Build("CHUDPalette::Get", CHUDPalette::Get);
  Build("CCommandCursor::Get", CCommandCursor::Get);
  Build("CContactTracker::Get", CContactTracker::Get);
  Build("CHUDTextBox::Get", CHUDTextBox::Get);
  BuildPackageManager();
  // CHUDTint::Get already ran in step 2, so moving this line does not change when the tint is
  // first asked for.
  Build("CHUDTint::Get", CHUDTint::Get);
  Build("CMovieManager::Get", CMovieManager::Get);

  // 5.
  Build("CFontManager::Create", CFontManager::Create);
  // The shader step follows Create because it belongs to the font manager made just above.
  CFontManager::CreateFontShader();
  Build("CEffectParams::Get", CEffectParams::Get);
  Build("CVoxelEffect::Get", CVoxelEffect::Get);
  Build("CWater::Get", CWater::Get);
  Build("CMovieSurface::Get", CMovieSurface::Get);
  Build("CButtonLatches::Create", CButtonLatches::Create);

  // The mission-script manager, once every message type has its id: it
  // registers its message handlers, which the next step binds.
  Build("CScriptManager::Get", CScriptManager::Get);

  // 6. Bind the handler registrations that static initialisers queued.
  Build("CMessageDispatcher::ProcessPending", [] { CMessageDispatcher::Get().ProcessPending(); });

  // 7. The engine heap exists from here on.
  CreateEngineHeap();

  // 8.-10.
  CRenderer* renderer = GetRenderer();
  // A start without a renderer is allowed: the heap and the platform region are still created, and
  // only the mode flags and the surface mark are skipped.
  if (renderer != nullptr) renderer->SetModeFlags(true);
  CreatePlatformRegion();
  // Taken last, so that surface memory allocated during start-up lies below the mark and survives
  // each change of state. If the mark were 40 and a level raised the level to 70, the teardown
  // would bring it back to 40.
  if (renderer != nullptr) g_surface_mark = renderer->MarkSurfaceAllocationLevel();
}

// Clears level contents while leaving the singletons in place for the next level. A new system
// that holds level state needs its own reset here, or its data carries over into the next level.
void TeardownLevel() {
  // 1. The id counter restarts at its first value; ids 0 and 1 are never
  //    handed out.
  CSerializable::SetHighestId(1);
  // 2.-4.
  CParticleEffectManager::Get().Reset();
  CAmbientWind::ClearLevelDirection();
  CCameraSystem::Get().ResetControllers();
  CCameraSystem::Get().Reset();
  ClearCountdownList();
  // 5.
  CDecalManager::Get().Release();
  CTreeList::ReleaseLevel();
  // Only the entries go; the list itself was built at start-up and is used again by the next
  // level.
  CAnimProp::GetInstanceList().Clear();
  CAnimGate::ResetGateList();
  CLODObject::ResetLists();
  // 6.-7.
  CSpawnManager::Get().Reset();
  CAIManager::Get().ResetForLevel();
  CNetObjectIds::Get().Reset();
  CSideRelations::Get().DeleteOwned();
  CCoverQueryCache::Get().Reset();
  ResetPointRegionCaches();
  // 8.-11.
  CGroupManager::Get().ClearLevel();
  CFactionManager::Get().DeleteAll();
  CBuilding::GetInstanceList().Clear();
  CFlagManager::Get().ReleaseLevel();
  TraceCall("CTuningOverlay::ForgetVisible");
  CTuningOverlay::Get().ForgetVisible();
  // 12.-13.
  CWorldRegistry::Get().Clear();
  CSwitchableLight::ResetList();
  EmptyNearShotList();
  CAirstrike::Get().ResetForLevel();
  CImpactManager::Get().Teardown();
  CCorpse::RemoveAll();
  HUDTeardownLevel();
  // 14.-16.
  CReportList::Get().Clear();
  CObjectiveManager::Get().ClearLevel();
  CCinematicManager::Get().UnloadCinematics();
  CScriptManager::Get().ResetLevelData();
  // 17.-19.
  CInteractiveMusic::Get().Stop();
  // The state is reset only after Stop, so the music is not still running on it.
  CInteractiveMusic::Get().ResetState();
  DestroySoundEmitters();
  ReleaseLevelState();
  // 20.-22.
  CLevelRender::Get().Unload();
  CLevelRender::Get().Reset();
  CProjectileManager::Get().Reset();
  // Physics closes after the props, factions, buildings, corpses and projectiles above have been
  // cleared, so a removal that still needs the physics level finds it there.
  CPhysicsManager::Get().ShutdownLevel();
  // 23.-25.
  CGPSMap::Get().ClearLists();
  // This and MissionLevelGlobals are plain variables, so they are zeroed directly instead of
  // through a manager's reset.
  MissionEndState = 0;
  CScoreKeeper::Get().Reset();
  CPlayerManager::Get().ResetForLevel();
  ResetInLevelScreens();
  // 26.
  CUIManager::Get().ClearPlayerSlots();
  MissionLevelGlobals = 0;
  FreeLocalisedTextBlock();
  // 27.-29.
  if (CRenderer* renderer = GetRenderer()) renderer->ReleaseLevel();
  // This release and those after it run with or without a renderer; only ReleaseLevel above
  // depends on one.
  CScreenFade::Get().ReleaseMaterial();
  DeviceHeatEffect::Get().Release();
  DeviceFogEffect::Get().Release();
  CCommandCursor::Get().ResetLevelState();
  CSky::Get().Release();
  // 30.-32.
  TraceCall("CConsole::Clear");
  CConsole::Get().Clear();
  TraceCall("CMessageDispatcher::Shutdown");
  // The dispatcher outlasts the manager resets above. After it only debug drawing, the water, the
  // settings slots and the voxel pointer are left to clear.
  CMessageDispatcher::Get().Shutdown();
  DebugDrawShutdown();
  // 33. The shell volumes go with the level (a restart loads it again);
  //     the slots' clear resets the volumetric table too.
  CWater::Get().Reset();
  ClearSettingsSlotTable();
  // Drops the pointer without freeing anything, so that no later code follows it into the level
  // that has gone.
  VoxelEffectGlobal = nullptr;
}

// Some steps repeat work of TeardownLevel, among them the cinematic unload, the score reset, the
// water reset and the renderer's level release. Those calls must therefore tolerate finding their
// system already empty when a level has just been taken down.
void RunTeardownSubsystems() {
  ++g_teardowns;
  // Fetched once and used throughout; when it is null, the three renderer blocks below are skipped
  // and all other steps still run.
  CRenderer* renderer = GetRenderer();
  // 1.-3.
  CNetSession::Get().ResetForState();
  ReleaseShellMovie();
  CCinematicManager::Get().UnloadCinematics();
  // 4.
  if (renderer != nullptr) {
    renderer->ReleaseTextureTable();
    renderer->ReleaseLevelTextureSets();
  }
  // 5.-7.
  EmptyPackageObjectList();
  // Only the lists go here; the shared resources and template sets of the same manager wait until
  // step 21.
  CParticleEffectManager::Get().ClearLists();
  ReleaseWindSources(WindSourceArray::kFirst);
  ReleaseWindSources(WindSourceArray::kSecond);
  ReleaseWindResources();
  // 8.-10.
  if (renderer != nullptr) renderer->ReleaseNamedSurfaces();
  EmptyAnimationSetList();
  ReleaseAnimationTables();
  ClearCharacterFlags();
  CScreenBloom::Get().Release();
  // 11.-14.
  CEffectsManager::Get();
  FreeDeferredList(CWorldQuery::Get().deferred);
  // The returned object is unused; the accessor simply runs before the matching release function.
  // CGrenadeCursor::Get below follows the same pattern.
  CCursorInfo::Get();
  ReleaseCursorInfo();
  CReplayManager::Get().Teardown();
  // 15. Game status.
  TraceCall("CGameStatus::Reset");
  CGameStatus::Get().Reset();
  // 16.-17.
  CAudioSettings::Get().DeleteMovies();
  DebugMaterialsRelease();
  // 18. HUD text panels.
  ReleaseWidgetLayerMaterial();
  for (int i = 0; i < CTextPanel::kPanels; ++i) CTextPanel::Panel(i).Reset();
  CHUDCompass::Get().Teardown();
  // 19.-20.
  MissionBehaviourList.Clear();
  ClearRecentExplosions();
  CGrenadeCursor::Get();
  ReleaseGrenadePathMaterial();
  CCommandCursor::Get().ReleaseMaterial();
  CScoreKeeper::Get().Reset();
  // 21. Effects manager list, then the particle-effect manager's shared
  //     resources and template sets.
  CEffectsManager::Get().FreeAll();
  CParticleEffectManager& particles = CParticleEffectManager::Get();
  // Sets 0 and 1 each go in the same order: shared resource, template lists, then effect templates
  // (A for 0, B for 1). Index 2 has only a shared resource to release here.
  particles.ReleaseSharedResource(0);
  particles.FreeTemplateLists(0);
  ReleaseEffectTemplatesA();
  particles.ReleaseSharedResource(1);
  particles.FreeTemplateLists(1);
  ReleaseEffectTemplatesB();
  particles.ReleaseSharedResource(2);
  // 22.
  CHUDMarkers::Get().ReleaseMaterial();
  CUnitStatusPanel::Get().Reset();
  ReleaseHUDDrawMaterial();
  // 23.-26.
  if (CSoundSystem* sound = CSoundSystem::Get()) sound->Reset();
  CLevelSoundMap::Get().Clear();
  ReleaseLevelPackage();
  ReleaseEffectInstances();
  ClearSettingsSlotTable();
  CWater::Get().Reset();
  // 27. Renderer: level release and unbind, the transient state caches, the
  //     light-map set and the fonts, then the surface level back to the mark.
  if (renderer != nullptr) {
    // Logged before the releases below, so that the figures describe the state that is ending and
    // not caches already emptied.
    renderer->LogCacheUse("at the change of state");
    renderer->ReleaseLevel();
    renderer->UnbindTextures();
    renderer->ReleaseRenderItems();
    renderer->ReleaseLevelStateCaches();
    // Comes after the level, texture bindings, render items and state caches are released.
    // Lowering the level earlier would open memory for reuse while those still referred to it.
    renderer->SetSurfaceAllocationLevel(g_surface_mark);
  }
  LevelLightMapSet = nullptr;
  // Releases the level's share only. The parts made by MakeRendererParts at start-up stay until
  // RunQuitSubsystems, since start-up does not run again between states.
  CParticleStorm::Get().ReleaseLevelParts();
  CFontManager::Shutdown();
  CDebugDraw::Shutdown();
  VoxelEffectSurface = nullptr;
  // 28.-29.
  DebugDrawShutdown();
  // Contexts are removed before the controller maps are released, so no active context is left
  // relying on a map that has gone.
  CControllerInput::Get().RemoveAllContexts();
  ReleaseControllerMaps();
  // 30. Class table and the live-object list: the next object gets id 2.
  ClearClassTableSnapshotFlag();
  TraceCall("CSerializable::ResetIds");
  // Objects and their ids have to be finished with by this point, because the heap reset that
  // follows takes back the memory behind anything still allocated there.
  CSerializable::ResetIds();
  // 31. Last.
  ResetEngineHeap();
}

// Counterpart of the MakeRendererParts step in RunInitSubsystems; calling it between two states
// would leave the storm without parts that nothing here makes again.
void RunQuitSubsystems() { CParticleStorm::Get().ReleaseRendererParts(); }

uint32_t TeardownCount() { return g_teardowns; }

// Reads 0 until start-up has finished, and stays 0 when there was no renderer to mark.
uint32_t SurfaceMemoryMark() { return g_surface_mark; }

// Known hashes return string literals, which stay valid; any other hash returns a shared buffer.
const char* StateDisplayName(uint32_t name_hash) {
  if (name_hash == CrcStringConst("Shell")) return "Shell";
  if (name_hash == CrcStringConst("Game")) return "Game";
  // Overwritten by the next unknown hash, so copy the text if it is to be kept; two unknown names
  // in one log call would both show the same value.
  static char text[16];
  // Pads to eight digits: 0x1A2B becomes "0x00001A2B", ten characters and a closing zero, which
  // fits the 16 bytes.
  std::snprintf(text, sizeof text, "0x%08X", name_hash);
  return text;
}
