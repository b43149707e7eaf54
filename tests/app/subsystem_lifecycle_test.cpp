/*
 * Runs the engine's start-up, level teardown, state teardown and quit, and checks the order of
 * their steps and what they leave behind. The steps write their names into one call trace, which
 * the tests compare with a full list or search for positions. Other tests put values into the
 * singletons, run a teardown and read the values back. The trace, the singletons and the renderer
 * pointer belong to the whole process, so the fixture prepares them before each test and puts the
 * renderer back after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/subsystem_lifecycle.h"
#include "audio/audio_services.h"
#include "audio/sound_system.h"
#include "core/debug/call_trace.h"
#include "core/memory/memory_manager.h"
#include "core/serial/bit_stream.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "input/order_cursors.h"
#include "platform/clock/clock.h"
#include "render/renderer.h"
#include "rules/rules_services.h"
#include "rules/side_relations.h"
#include "rules/unit_reporting.h"
#include "script/actions/behaviour_state.h"
#include "ui/ui_manager.h"
#include "world/projectile.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

using Names = std::vector<std::string>;

// Tracing is on only between the end of SetUp and the start of TearDown, so the trace holds the
// steps of the test's own body and can be compared whole.
class TracedTest : public ::testing::Test {
 protected:
  // Without a renderer unless a test installs one, so that the renderer's
  // steps appear only where a test asks for them.
  // Singletons whose construction runs a traced step exist before tracing,
  // as after any start-up: the side relations (they reset the sighting
  // caches), the target cursor (it resets itself) and the sound system (the
  // teardown unloads the cinematics' sound banks through it), whichever
  // tests ran before in the same process.
  void SetUp() override {
    // SetRenderer returns the renderer it replaces; it is kept so that TearDown can put it back.
    previous_renderer_ = SetRenderer(nullptr);
    CSideRelations::Get();
    CTargetCursor::Get();
    CSoundSystem::Create();
    // Clearing comes after the singletons above are made, since making them runs traced steps, and
    // before tracing goes on, so each test begins with an empty trace.
    ClearCallTrace();
    SetCallTraceEnabled(true);
  }
  void TearDown() override {
    // Switched off first, so that the clean-up below adds nothing to the trace.
    SetCallTraceEnabled(false);
    ClearCallTrace();
    SetRenderer(previous_renderer_);
    // Back to the runtime heap, so that what later tests allocate is not
    // thrown away by a heap reset here.
    CMemoryManager::Get().DestroyHeap();
  }
  CRenderer* previous_renderer_ = nullptr;
};

// The least that a CSerializable needs to be constructed. It saves nothing; the tests use it only
// for the id it is given and for its place in the list of live objects.
class LiveObject final : public CSerializable {
 public:
  void Serialize(CBitStream&, int) override {}
  const char* GetClassName() const override { return "LiveObject"; }
};

using SubsystemLifecycleTest = TracedTest;

TEST_F(SubsystemLifecycleTest, StartUpBuildsEverySingletonInItsFixedOrderWithTheHeapAfterTheDispatcher) {
  RunInitSubsystems();
  // The whole trace is compared, so a step added, dropped or moved in start-up fails here until
  // this list follows it. A repeated call counts each time: CHUDTint::Get stands here twice.
  // CTargetCursor::Get is expected although SetUp already made the cursor, so a step is recorded
  // for the call and not just for the first construction. At the end the pending messages are
  // processed before the heap is created, and the platform region comes last.
  const Names expected = {
      "CUIManager::Get", "CGameRandom::Get", "CCinematicManager::Get", "CEffectsManager::Get",
      "CScreenBloom::Get", "CParticleStorm::Get", "CVOManager::Get", "CAIManager::Get", "CNetSession::Get",
      "CUnitRoster::Get", "CHUDTint::Get", "CDecalManager::CreateShader", "CSky::Get", "CEnvironment::Get", "CSkyShader::Get",
      "DeviceHeatEffect::Get", "CScreenFade::Get", "CCursorInfo::Get", "CReplayManager::Get", "CLevelRender::Get",
      "GetWoundedPoseGraph", "CLevelSoundMap::Get", "CAudioSettings::Get", "CProjectileManager::Get",
      "CParticleEffectManager::Get", "CImpactManager::Get", "CCameraLensFX::Get", "CSimpleShadow::Get",
      "CWorldQuery::Get", "CGrenadeCursor::Get", "CHUDMarkers::Get", "CUnitStatusPanel::Get", "CGameStatus::Get",
      "CSettingsSlotTable::Get", "CFactionManager::Get", "CShellFlow::Get", "CInteractiveMusic::Get",
      "CPhysicsManager::Get", "CInitSyncBuffer::Get", "CHUDController::Get", "CTargetCursor::Get",
      "CWorldRegistry::Get", "CNavWorld::Get", "CSpawnManager::Get", "AIScratchBuffer::Get", "CNetObjectIds::Get",
      "CGPSMap::Get", "CAirstrike::Get", "CNearShotList::Get", "CAnimProp::GetInstanceList", "CCountdownList::Get",
      "AISharedRecord::Get", "CVOReportManager::Get", "CHUDPalette::Get", "CCommandCursor::Get",
      "CContactTracker::Get", "CHUDTextBox::Get", "CPackageManager::Get", "CHUDTint::Get", "CMovieManager::Get",
      "CFontManager::Create", "CFontManager::CreateFontShader", "CEffectParams::Get", "CVoxelEffect::Get", "CWater::Get", "CMovieSurface::Get",
      "CButtonLatches::Create", "CScriptManager::Get", "CMessageDispatcher::ProcessPending", "CMemoryManager::CreateHeap",
      "CreatePlatformRegion"};
  EXPECT_EQ(CallTrace(), expected);
}

TEST_F(SubsystemLifecycleTest, StartUpSetsTheRendererModeFlagsAndSavesTheSurfaceMark) {
  CConsoleRenderer renderer;
  SetRenderer(&renderer);
  // Set before start-up, because start-up takes the level it finds as its mark: 4096 here. The
  // later 9000 stands for a level's allocations and has to fall back to 4096.
  renderer.SetSurfaceAllocationLevel(4096);
  RunInitSubsystems();
  EXPECT_NE(renderer.ModeFlags(), 0u);
  EXPECT_EQ(SurfaceMemoryMark(), 4096u);
  // A level raises the allocation level; the teardown between states puts
  // it back to the mark.
  renderer.SetSurfaceAllocationLevel(9000);
  RunTeardownSubsystems();
  EXPECT_EQ(renderer.SurfaceAllocationLevel(), 4096u);
  // The program's quit gives back what start-up made against the renderer.
  RunQuitSubsystems();
  // The renderer is a local object, so the global pointer lets go of it before it is destroyed,
  // but only after the quit steps, which still need it.
  SetRenderer(nullptr);
}

TEST_F(SubsystemLifecycleTest, LevelTeardownRunsItsStepsInOrder) {
  TeardownLevel();
  // This is the order without a renderer, so CRenderer::ReleaseLevel is absent; the next test
  // checks where it goes. The sound bank steps are there because SetUp made the sound system,
  // through which the cinematics' banks are unloaded.
  const Names expected = {"CParticleEffectManager::Reset",
                          "CCameraSystem::ResetControllers",
                          "CCameraSystem::Reset",
                          "CCountdownList::ClearTimed",
                          "CDecalManager::Release",
                          "CTreeList::ReleaseLevel",
                          "CTreeFoliage::ReleaseAll",
                          "CSpawnManager::Reset",
                          "CAIManager::ResetForLevel",
                          "CSideRelations::DeleteOwned",
                          "CCoverQueryCache::Reset",
                          "ResetPointRegionCaches",
                          "CGroupManager::ClearLevel",
                          "CFactionManager::Reset",
                          "CTuningOverlay::ForgetVisible",
                          "CWorldRegistry::Clear",
                          "CNearShotList::Empty",
                          "CAirstrike::ResetForLevel",
                          "CImpactManager::Teardown",
                          "HUDTeardownLevel",
                          "CReportList::Clear",
                          "CObjectiveManager::ClearLevel",
                          "CCinematicManager::UnloadCinematics", "CSoundSystem::UnloadSoundBank", "CSoundSystem::UnloadSoundBank",
                          "CScriptManager::ResetLevelData",
                          "CInteractiveMusic::Stop",
                          "CInteractiveMusic::ResetState",
                          "DestroySoundEmitters",
                          "ReleaseLevelState",
                          "CLevelRender::Unload",
                          "CLevelRender::Reset",
                          "CProjectileManager::Reset",
                          "CPhysicsManager::ShutdownLevel",
                          "CGPSMap::ClearLists",
                          "CScoreKeeper::Reset",
                          "CPlayerManager::ResetForLevel",
                          "CUIManager::ClearPlayerSlots",
                          "FreeLocalisedTextBlock",
                          "CCommandCursor::ResetLevelState",
                          "CSky::Release",
                          "CSkyFlat::Release",
                          "CConsole::Clear",
                          "CMessageDispatcher::Shutdown",
                          "DebugDrawShutdown",
                          "CWater::Reset",
                          "CSettingsSlotTable::Clear",
                          "CVoxelEffect::Reset"};
  EXPECT_EQ(CallTrace(), expected);
}

TEST_F(SubsystemLifecycleTest, LevelTeardownWithARendererReleasesItsLevelBeforeTheCommandCursor) {
  CConsoleRenderer renderer;
  SetRenderer(&renderer);
  TeardownLevel();
  SetRenderer(nullptr);
  const Names& trace = CallTrace();
  // Gives the position of the first entry with this name, or the trace's size if there is none. If
  // CRenderer::ReleaseLevel never ran, its position would be the size, which is less than no other
  // position, and the second check below would fail.
  auto at = [&](const char* name) { return std::find(trace.begin(), trace.end(), name) - trace.begin(); };
  EXPECT_LT(at("FreeLocalisedTextBlock"), at("CRenderer::ReleaseLevel"));
  EXPECT_LT(at("CRenderer::ReleaseLevel"), at("CCommandCursor::ResetLevelState"));
}

// The level state that the teardown resets, as one comparable value.
struct LevelStateView {
  uint32_t waiting, active, objectives, projectiles, factions;
  int32_t effect_counter, report_indices[2];
  uint32_t music_words[5];
  int32_t music_marks[3];
  float music_volume;
  uint8_t music_flags[3];
  uint32_t mission_end, level_globals;
  float faction_scale, mission_time;
  uint8_t first_slot_byte;
  // Compares member by member, arrays included, and floats for exact equality, so two views are
  // equal only if no captured value moved at all.
  bool operator==(const LevelStateView&) const = default;
};

// Copies the state out of the singletons into plain values, so a view taken after one teardown
// stays as it was while the next one runs. Some names differ from their source: waiting is the
// spawn queue, active the list of units to despawn now, and faction_scale the faction manager's
// status timer.
LevelStateView Capture() {
  const CInteractiveMusic& music = CInteractiveMusic::Get();
  LevelStateView v{};
  v.waiting = static_cast<uint32_t>(CSpawnManager::Get().spawn_queue.size());
  v.active = static_cast<uint32_t>(CSpawnManager::Get().despawn_now.size());
  v.objectives = static_cast<uint32_t>(CObjectiveManager::Get().Count());
  v.projectiles = static_cast<uint32_t>(CProjectileManager::Get().Count());
  v.factions = static_cast<uint32_t>(CFactionManager::Get().FactionCount());
  v.effect_counter = ProjectileEffectCounter;
  v.report_indices[0] = CReportList::Get().selection;
  v.report_indices[1] = CReportList::Get().chosen_id;
  v.music_words[0] = music.music_hash;
  v.music_words[1] = music.action_cue;
  v.music_words[2] = music.ambient_cue;
  // Pointers are reduced to 1 for set and 0 for null, so that the comparison does not depend on
  // addresses.
  v.music_words[3] = music.action != nullptr;
  v.music_words[4] = music.ambient != nullptr;
  v.music_marks[0] = music.last_sent;
  v.music_marks[1] = music.maximum;
  v.music_marks[2] = music.minimum;
  v.music_volume = music.fader;
  v.music_flags[0] = music.playing;
  v.music_flags[1] = music.muted;
  v.music_flags[2] = music.start_pending;
  v.mission_end = MissionEndState;
  v.level_globals = MissionLevelGlobals;
  v.faction_scale = CFactionManager::Get().StatusTimer();
  v.mission_time = CScoreKeeper::Get().mission_time;
  // Only the first byte is captured, as a sample of the snapshot; the test below writes that same
  // byte.
  v.first_slot_byte = static_cast<uint8_t>(CUIManager::Get().lobby_snapshot[0]);
  return v;
}

TEST_F(SubsystemLifecycleTest, LevelTeardownTwiceFindsEverythingEmptyTheSecondTime) {
  // A level in progress.
  static CCore queued;
  // Static like the one above, because the manager's lists are given the addresses of these
  // objects: they stay valid after the test has returned.
  static CCore leaving;
  CSpawnManager::Get().spawn_queue.push_back(&queued);
  CSpawnManager::Get().despawn_now.push_back(&leaving);
  static CGenericObjective listed[3];
  for (CGenericObjective& objective : listed) CObjectiveManager::Get().Add(&objective);
  // Two projectiles in the live list (the list holds the only reference).
  for (int i = 0; i < 2; ++i) CProjectileManager::Get().live.push_back(new CProjectile());
  const uint32_t no_teams[kFireTeams] = {};
  // Four factions named 1 to 4, without members or teams. With one unit to spawn, one to despawn,
  // three objectives and two projectiles, the set-up adds 1 + 1 + 3 + 2 + 4 = 11 entries.
  for (uint32_t name = 1; name <= 4; ++name)
    CFactionManager::Get().CreateFaction(name, CList<uint32_t>{}, kDefaultFactionColour, no_teams, 0, 0, 0, false);
  CFactionManager::Get().UpdateSlotSpawning(0.75f);
  // The values from here on are chosen to differ from those expected after the teardown, such as 9
  // against 0, 3 against -1 and 0.3 against 1.0. With a value already at its reset state, the
  // check would pass even if nothing had reset it.
  ProjectileEffectCounter = 9;
  CReportList::Get().selection = 3;
  CInteractiveMusic::Get().ambient_cue = 11;
  CInteractiveMusic::Get().fader = 0.3f;
  CInteractiveMusic::Get().start_pending = 0;
  MissionEndState = 1;
  MissionLevelGlobals = 0xABCD;
  CScoreKeeper::Get().mission_time = 12.5f;
  CUIManager::Get().lobby_snapshot[0] = 0x5A;

  // Drops whatever steps the set-up above recorded, so that the first trace covers exactly one
  // teardown, like the second.
  ClearCallTrace();
  TeardownLevel();
  const LevelStateView first = Capture();
  // The counts are unsigned and small, so none can cancel another: the sum is 0 only when all five
  // lists are empty.
  EXPECT_EQ(first.waiting + first.active + first.objectives + first.projectiles + first.factions, 0u);
  EXPECT_EQ(first.effect_counter, 0);
  EXPECT_EQ(first.report_indices[0], -1);
  EXPECT_EQ(first.music_marks[0], -100);
  EXPECT_EQ(first.music_marks[1], 10000);
  EXPECT_EQ(first.music_volume, 1.0f);
  EXPECT_EQ(first.music_flags[2], 1);
  EXPECT_EQ(first.mission_end, 0u);
  EXPECT_EQ(first.level_globals, 0u);
  EXPECT_EQ(first.faction_scale, 1.0f);
  EXPECT_EQ(first.first_slot_byte, 0);
  // A copy, since the trace is cleared and filled again by the second teardown.
  const Names first_trace = CallTrace();

  ClearCallTrace();
  TeardownLevel();
  // The second run starts from a level that is already empty. It must change no captured value and
  // still go through the same steps, so no step may be left out because there is nothing to
  // release.
  EXPECT_EQ(Capture(), first);
  EXPECT_EQ(CallTrace(), first_trace);
}

TEST_F(SubsystemLifecycleTest, StateTeardownRunsItsStepsInOrderAndResetsTheHeapLast) {
  CConsoleRenderer renderer;
  SetRenderer(&renderer);
  // The count runs on through the whole process, so the test compares the difference and not a
  // fixed number.
  const uint32_t before = TeardownCount();
  RunTeardownSubsystems();
  SetRenderer(nullptr);
  EXPECT_EQ(TeardownCount(), before + 1);
  // With a renderer installed its release steps appear among the others. The ids are reset and the
  // heap goes last of all: resetting it throws away everything allocated there, so a step that
  // still releases such objects has to come before it. CTextPanel::Reset is expected four times in
  // a row.
  const Names expected = {"CNetSession::ResetForState",
                          "ReleaseShellMovie",
                          "CCinematicManager::UnloadCinematics", "CSoundSystem::UnloadSoundBank", "CSoundSystem::UnloadSoundBank",
                          "CRenderer::ReleaseTextureTable",
                          "CRenderer::ReleaseLevelTextureSets",
                          "EmptyPackageObjectList",
                          "CParticlePool::ResetAll",
                          "ReleaseWindSources(first)",
                          "ReleaseWindSources(second)",
                          "ReleaseWindResources",
                          "CRenderer::ReleaseNamedSurfaces",
                          "EmptyAnimationSetList",
                          "ReleaseAnimationTables",
                          "ClearCharacterFlags",
                          "CScreenBloom::Release",
                          "FreeDeferredList",
                          "ReleaseCursorInfo",
                          "CReplayManager::Teardown",
                          "CGameStatus::Reset",
                          "CAudioSettings::DeleteMovies",
                          "DebugMaterialsRelease",
                          "ReleaseWidgetLayerMaterial",
                          "CTextPanel::Reset",
                          "CTextPanel::Reset",
                          "CTextPanel::Reset",
                          "CTextPanel::Reset",
                          "CHUDCompass::Teardown",
                          "MissionBehaviourList.Clear",
                          "CCommandCursor::ReleaseMaterial",
                          "CScoreKeeper::Reset",
                          "CEffectsManager::FreeAll",
                          "CParticleEffectManager::ReleaseSharedResourceA",
                          "CParticleEffectManager::FreeTemplateListsA",
                          "ReleaseEffectTemplatesA",
                          "CParticleEffectManager::ReleaseSharedResourceB",
                          "CParticleEffectManager::FreeTemplateListsB",
                          "ReleaseEffectTemplatesB",
                          "CParticleEffectManager::ReleaseSharedResourceC",
                          "CHUDMarkers::ReleaseMaterial",
                          "CUnitStatusPanel::Reset",
                          "ReleaseHUDDrawMaterial",
                          "CLevelSoundMap::Clear",
                          "ReleaseLevelPackage",
                          "ReleaseEffectInstances",
                          "CSettingsSlotTable::Clear",
                          "CVoxelEffect::Reset",
                          "CWater::Reset",
                          "CRenderer::ReleaseLevel",
                          "CRenderer::UnbindTextures",
                          "CRenderer::ReleaseRenderItems",
                          "CRenderer::ReleaseLevelStateCaches",
                          "CFontManager::Shutdown",
                          "CDebugDraw::Shutdown",
                          "DebugDrawShutdown",
                          "CControllerInput::RemoveAllContexts",
                          "ReleaseControllerMaps",
                          "ClearClassTableSnapshotFlag",
                          "CSerializable::ResetIds",
                          "CMemoryManager::ResetHeap"};
  // A copy, because an entry is taken out of it below. Only the exact name CSoundSystem::Reset is
  // removed, so the two UnloadSoundBank steps remain part of the comparison.
  Names trace = CallTrace();
  // The sound system's reset slot runs only when the sound system exists.
  trace.erase(std::remove(trace.begin(), trace.end(), "CSoundSystem::Reset"), trace.end());
  EXPECT_EQ(trace, expected);
}

TEST_F(SubsystemLifecycleTest, FirstObjectAfterAStateTeardownGetsIdTwo) {
  // These two take ids before the teardown and live through it, so the ids checked below show that
  // numbering starts again even while older objects exist.
  auto early = std::make_unique<LiveObject>();
  auto later = std::make_unique<LiveObject>();
  RunTeardownSubsystems();
  auto first = std::make_unique<LiveObject>();
  auto second = std::make_unique<LiveObject>();
  EXPECT_EQ(CSerializable::GetId(first.get()), 2u);
  EXPECT_EQ(CSerializable::GetId(second.get()), 3u);
  // The new list is emptied first. If the older objects changed it on their way out, FirstObject
  // would no longer return null at the end.
  second.reset();
  first.reset();
  // The objects of the earlier list leave the new list alone.
  later.reset();
  early.reset();
  EXPECT_EQ(CSerializable::FirstObject(), nullptr);
}

TEST_F(SubsystemLifecycleTest, ShellToShellRunsTheWholeStateTeardownAndTheHeapReset) {
  // The state manager runs on a clock that moves only when told to, so the steps do not depend on
  // real time. SetClock returns the clock it replaces, which is put back at the end.
  platform::ManualClock clock(100000);
  platform::IClock* previous_clock = platform::SetClock(&clock);
  CAppStateManager& manager = CAppStateManager::Get();
  // The manager is one object for the whole process, so a state left by an earlier test is dropped
  // first.
  manager.ResetForTest();
  manager.SelectState(CrcStringConst("Shell"));
  ASSERT_TRUE(manager.Step());
  // The first Step only enters the front end. Clearing here leaves just the second change in the
  // trace: out of Shell and into Shell again.
  ClearCallTrace();
  // Selecting the state that is already running still counts as a change, so the next Step leaves
  // it and enters it again in full.
  manager.SelectState(CrcStringConst("Shell"));
  ASSERT_TRUE(manager.Step());
  const Names& trace = CallTrace();
  ASSERT_FALSE(trace.empty());
  // The front end's exit lets its menus go and unloads the level renderer,
  // then the state teardown runs.
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0], "CMenuFlow::ShutdownMenus");
  const auto unload = std::find(trace.begin(), trace.end(), "CLevelRender::Unload");
  const auto teardown = std::find(trace.begin(), trace.end(), "CNetSession::ResetForState");
  // Needed before the comparison below: with the teardown missing, its iterator would be the end,
  // and any unload found would pass as earlier. A missing unload is itself the end and fails the
  // comparison.
  ASSERT_NE(teardown, trace.end());
  EXPECT_LT(unload, teardown);
  // Exactly one heap reset for the whole change: a second one could throw away what the newly
  // entered state had already allocated.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "CMemoryManager::ResetHeap"), 1);
  EXPECT_NE(std::find(trace.begin(), trace.end(), "CMemoryManager::ResetHeap"), trace.end());
  manager.ResetForTest();
  // The manual clock is a local object, so the earlier clock must be back in place before the test
  // returns.
  platform::SetClock(previous_clock);
}

}  // namespace
