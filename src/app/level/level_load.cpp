/*
 * Brings a level from its mounted package to the point of play, reporting progress to the loading
 * screen on the way. CGameState::InitLevel runs one fixed sequence: subsystems are reset, sound
 * banks and objects loaded, then AI, physics and vehicles set up on those objects. After that the
 * world comes from a start snapshot or from a fresh start, and `restored` carries that choice
 * through the later steps. The snapshot travels in the global GameSetupSnapshotBuffer, which is
 * released before recording or playback begins. Failures go to a replaceable handler, and the code
 * after each call copes with a handler that returns.
 */
#include "app/level/level_load.h"

#include <cstdio>
#include <cstring>

#include "ai/ai_graph_pools.h"
#include "ai/ai_services.h"
#include "ai/core_registry.h"
#include "ai/nav/nav_world.h"
#include "app/exit_status.h"
#include "app/foundation_hooks.h"
#include "app/game_setup.h"
#include "app/game_state.h"
#include "app/game_status.h"
#include "app/level/downloaded_content.h"
#include "app/level/level_package.h"
#include "app/level/level_start.h"
#include "app/level/loading_screen.h"
#include "app/level/package_contents.h"
#include "app/level/texture_pack.h"
#include "app/profile/campaign_list.h"
#include "app/program_start.h"
#include "app/recording.h"
#include "app/world_snapshot.h"
#include "audio/audio_services.h"
#include "audio/sound_system.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "render/debug/debug_overlay.h"
#include "render/debug/fatal_exception.h"
#include "core/debug/log.h"
#include "core/debug/tuning_overlay.h"
#include "core/files/disk_error.h"
#include "core/files/package_chain.h"
#include "core/files/raw_file.h"
#include "app/level/level_language_files.h"
#include "core/locale/localized_text.h"
#include "core/messages/message_dispatcher.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "core/time/game_random.h"
#include "effects/effects_services.h"
#include "hud/hud_compass.h"
#include "hud/hud_services.h"
#include "hud/replay_manager.h"
#include "input/controller_input.h"
#include "net/net_session.h"
#include "physics/physics_manager.h"
#include "platform/fs/file_system.h"
#include "render/level_render.h"
#include "world/cloth_flag_manager.h"
#include "world/render_services.h"
#include "render/renderer.h"
#include "rules/rules_services.h"
#include "script/manual_trigger.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/group_manager.h"
#include "script/script_manager.h"
#include "shell/campaign_options.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"
#include "world/projectile.h"
#include "world/spawn_roster.h"
#include "world/weapon_post.h"
#include "world/world_services.h"

namespace {

// Not null at any time: the setter swaps a null for the default, so the call sites need no check.
MissionLoadFailedHandler g_mission_load_failed = &RaiseMissionLoadFailed;

// Shows a fixed percent on the loading screen.
void Percent(float percent, const char* trace) {
  TraceCall(trace);
  LoadingScreenUpdate(-1.0f, percent);
}
// The next step reports fractions of the phase from `from` to `to`.
void Phase(float from, float to, const char* trace) {
  TraceCall(trace);
  // The phase's end goes first and its start second. Percent passes -1 in place of an end.
  LoadingScreenUpdate(to, from);
}

// The level record's fields the sequence reads (name, chapter number and
// flag word).
struct LevelFacts {
  const char* name = nullptr;
  uint32_t chapter = 0;
  uint32_t flags = 0;
  const char* campaign_file = nullptr;
};

// Takes a null setup, an unknown campaign or an unknown level and then leaves the defaults. The
// strings are borrowed from the campaign list's records, so the result must not outlive them.
LevelFacts FindLevelFacts(const CGameSetup* setup) {
  LevelFacts facts;
  const CCampaignList& list = CCampaignList::Get();
  const CampaignEntry* campaign = list.FindCampaign(setup != nullptr ? setup->CampaignId() : 0);
  const LevelRecord* level = CCampaignList::FindLevel(campaign, setup != nullptr ? setup->LevelId() : 0);
  if (level != nullptr) {
    // An empty name becomes null, so later code has a single test for "no name".
    facts.name = level->name[0] != '\0' ? level->name : nullptr;
    facts.chapter = level->chapterNumber;
    facts.flags = level->flags;
  }
  if (campaign != nullptr && campaign->Data() != nullptr) facts.campaign_file = campaign->Data()->Path();
  return facts;
}

void LoadLevelWaveBanks(const LevelFacts& facts, const CampaignEntry* campaign) {
  CSoundSystem* sound = CSoundSystem::Get();
  if (sound == nullptr) return;
  sound->LoadWaveBankFromMemory("UI-Mem");
  sound->LoadWaveBankFromMemory("Ingame-Mem");
  Percent(45.0f, "LS 45");
  sound->LoadWaveBank("Music-DVD", kMusicBankStreaming);
  sound->LoadWaveBank("Ingame-HD", kLevelBankStreaming);
  sound->LoadWaveBank("SpeechCommon-HD", kLevelBankStreaming);
  if ((facts.flags & kLevelFlagChapterSpeech) != 0) {
    char name[64];
    // Chapter 3 gives "SpeechChapter3-HD".
    std::snprintf(name, sizeof name, "SpeechChapter%u-HD", facts.chapter);
    sound->LoadWaveBank(name, kLevelBankStreaming);
  }
  if ((facts.flags & kLevelFlagCampaignWaveBank) != 0) {
    // The campaign's own content directory wins, then the download selected for play. With
    // neither, null makes CampaignWaveBankPath derive the name from the campaign file.
    const char* directory = campaign != nullptr && campaign->ContentName() != nullptr
                                ? campaign->ContentName()
                                : (!DownloadedCampaignDirectory.IsEmpty() ? DownloadedCampaignDirectory.Text() : nullptr);
    const std::string path = CampaignWaveBankPath(directory, kContentRoot, facts.campaign_file);
    if (!path.empty()) sound->LoadWaveBank(path.c_str(), kLevelBankStreaming);
  }
}

// The start snapshot of a saved game or a recording; true when the world
// was restored from it.
bool RestoreFromSnapshot(CGameSetup* setup) {
  if (setup == nullptr) return false;
  bool loaded = false;
  if (setup->SavedGameFlag()) {
    // A saved game of another level of the campaign leaves the saved-game
    // flag clear: its snapshot is not restored into this level.
    const bool read = setup->PrepareRecordBuffer(false);
    loaded = read && setup->SavedGameFlag();
  } else if (setup->StartFromRecordingFlag()) {
    loaded = setup->LoadRecordingSnapshot();
  }
  // Only a world actually restored skips the fresh start; otherwise the
  // level starts as new.
  if (!loaded || GameSetupSnapshotBuffer == nullptr) return false;
  // There are three outcomes: restored, refused with the level untouched, and refused after the
  // level was partly changed. Only the middle one may quietly become a fresh start.
  if (LoadWorldSnapshot(*GameSetupSnapshotBuffer)) return true;
  if (WorldSnapshotLoadChangedLevel()) {
    // Refused halfway: the level is neither the saved one nor a new one.
    static char message[96];
    // The buffer is static, so the text stays valid for a handler that keeps the pointer.
    std::snprintf(message, sizeof message, "%s: its start snapshot does not read", kMissionLoadFailed);
    LOG_ERROR(logcat::kApp, "%s", message);
    g_mission_load_failed(message);
    return false;
  }
  LOG_WARN(logcat::kApp, "the level's start snapshot is refused (see above): the level starts anew");
  return false;
}

void CopySnapshotToTemporaryFile() {
  CBitBuffer* snapshot = GameSetupSnapshotBuffer;
  if (snapshot == nullptr) return;
  CRawFile file;
  if (!file.Open(kTemporaryReplayPath, false, false)) {
    LOG_WARN(logcat::kFiles, "%s cannot be created; the start is not copied", kTemporaryReplayPath);
  } else {
    snapshot->SetPosition(0);
    // GetSize counts bits: 8000 becomes 1000 bytes.
    const uint32_t bytes = snapshot->GetSize() / 8;
    if (file.Write(snapshot->Data(), bytes) != bytes) LOG_WARN(logcat::kFiles, "%s: short write", kTemporaryReplayPath);
    file.Close();
  }
  // The buffer is released even when the file could not be created, so callers must not use the
  // snapshot after this function.
  DeleteGameSetupSnapshotBuffer();
}

void StartRecordingOrPlayback(CGameSetup* setup, bool restored) {
  CGameStatus& status = CGameStatus::Get();
  // A game started from a recording takes its spawn data and slots from the recording's header and
  // returns before the code that would start a new recording.
  if (setup != nullptr && setup->StartFromRecordingFlag()) {
    setup->StartFromRecording(setup->RecordingName());
    if (status.ReadPlaybackHeader()) {
      const RecordingHeader& header = GetPlaybackHeader();
      // A header without a player record passes null, so its unused block is not taken for spawn
      // data.
      ApplySessionSpawnData((header.flags & kRecordingHasPlayerRecord) != 0 ? header.block : nullptr, sizeof header.block);
      CNetSlotTable slots(header.slot_table);
      CPlayerManager::Get().SetSlots(header.slot_table);
      slots.Init();
    }
    return;
  }
  // After a restore the generators and slots stay as they are. For a new level this runs ahead of
  // InitLevel's spawning steps, so seeds and slots are in place before the first core spawns.
  if (!restored) {
    CGameRandom::Get().SeedAll();
    uint8_t lobby[CUIManager::kLobbySnapshotBytes];
    CUIManager::Get().WriteLobbySnapshot(lobby);
    CPlayerManager::Get().SetSlots(lobby);
  }
  // The header already at the front of the buffer is read back, completed and written over itself.
  if (status.StartRecording() && status.record_buffer != nullptr) {
    // The header at the buffer's start takes the session's spawn data and
    // the slot table.
    CBitBuffer& out = *status.record_buffer;
    // Kept so that recording goes on behind the data already written; without the return to this
    // position, the next writes would land just after the header.
    const uint32_t position = out.GetPosition();
    RecordingHeader header;
    out.SetPosition(0);
    header.Read(out);
    header.SetPlayerRecord(GetSessionSpawnData());
    uint8_t lobby[CUIManager::kLobbySnapshotBytes];
    CUIManager::Get().WriteLobbySnapshot(lobby);
    header.SetSlotTable(lobby);
    // Sealing follows the last change to the header and precedes the write; a field set later
    // would not be covered.
    header.Seal();
    out.SetPosition(0);
    header.Write(out);
    out.SetPosition(position);
  }
}

}  // namespace

// The fatal screen stays the level's end; the run's status is that of a
// level that could not be loaded.
void RaiseMissionLoadFailed(const char* message) {
  RaiseFatalExceptionWithStatus(message, kExitLevelNotLoaded);
}

MissionLoadFailedHandler GetMissionLoadFailedHandler() { return g_mission_load_failed; }

// Returns the handler it replaces, so a caller can put it back afterwards. Null selects
// RaiseMissionLoadFailed.
MissionLoadFailedHandler SetMissionLoadFailedHandler(MissionLoadFailedHandler handler) {
  MissionLoadFailedHandler previous = g_mission_load_failed;
  g_mission_load_failed = handler != nullptr ? handler : &RaiseMissionLoadFailed;
  return previous;
}

// A download directory has a fixed bank name. Otherwise the campaign file's stem is used: root
// "D:\" and file "D:\Data\first.cam" give "D:\Audio\first-HD.xwb". The root must bring its own
// trailing separator, since none is added.
std::string CampaignWaveBankPath(const char* downloadDirectory, const char* dataRoot, const char* campaignFilePath) {
  if (downloadDirectory != nullptr && *downloadDirectory != '\0')
    return std::string(downloadDirectory) + "\\campaign.xwb";
  // An empty result means there is no bank to load, and LoadLevelWaveBanks tests for it.
  if (campaignFilePath == nullptr || *campaignFilePath == '\0') return std::string();
  const char* base = campaignFilePath;
  for (const char* p = campaignFilePath; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  // Searching from `base` ignores dots in directory names. The last dot counts, so "a.b.cam" has
  // the stem "a.b".
  const char* dot = std::strrchr(base, '.');
  const std::string stem(base, dot != nullptr ? static_cast<size_t>(dot - base) : std::strlen(base));
  return std::string(dataRoot != nullptr ? dataRoot : "") + "Audio\\" + stem + "-HD.xwb";
}

void InitLevel() { CGameState::Get().InitLevel(); }

// The order of the steps matters, as later ones use what earlier ones set up. The two load
// failures return early if the handler returns; the script loading flags are then still 1, and
// LevelLoaded is not set here.
void CGameState::InitLevel() {
  TraceCall("CGameState::InitLevel");
  CGameSetup* setup = CGameSetup::Get();

  // 1.-7. Generators, network ids, script loading flags, the HUD, the input
  //       contexts, the renderer, the campaign's death delay.
  CGameRandom::Get().ClearGenerators();
  CNetObjectIds::Get().Reset();
  CScriptManager& scripts = CScriptManager::Get();
  // Both flags stay up while the objects are loaded and set up, and drop just before the snapshot
  // or the fresh start.
  scripts.loading = 1;
  scripts.GameModeRegistry().loading = 1;
  CHUDController& hud = CHUDController::Get();
  // A HUD that is already inactive is left alone, so its state machine is not told twice.
  if (hud.inactive == 0) {
    HUDStateMachineSetInactive();
    hud.inactive = 1;
    hud.second_flag = 0;
    HUDDisplayFlag = 0;
  }
  CControllerInput& input = CControllerInput::Get();
  input.Stacks().main.ReactivateTop();
  input.Stacks().overlay.ReactivateTop();
  input.ClearStateFlag(1);
  CRenderer* renderer = GetRenderer();
  if (renderer != nullptr) renderer->StartLevel();
  if (CCampaignList::Get().IsCurrentCampaignFlagged()) CSpawnManager::Get().death_delay = kFlaggedCampaignDeathDelay;
  const LevelFacts facts = FindLevelFacts(setup);
  const CampaignEntry* campaign = CCampaignList::Get().FindCampaign(setup != nullptr ? setup->CampaignId() : 0);

  // 8.-11.
  Percent(44.0f, "LS 44");
  SetUnlimitedAmmo(false);
  ResetTimeScaleDepth();
  SetConsoleFont(CFontManager::Find("CONSOLE"));
  if (renderer != nullptr) renderer->SetFallbackTexture(CrcStringConst("default"));
  CLevelRender::Get().Init();
  CScreenFade::Get().CreateMovieMaterial();
  CEffectParams::Get().ResetForLevel();
  CEffectsManager::Get().StartLevel();
  CScreenBloom::Get().Init();
  CTuningOverlay::Get().Reset();
  CCursorInfo::Get().Init();
  for (const char* indicator : {"ind_1", "ind_2", "ind_pause"}) CHUDIndicators::Get().Load(indicator);
  Percent(44.0f, "LS 44");

  // 12.-14. Sound.
  LoadLevelWaveBanks(facts, campaign);
  Percent(46.0f, "LS 46");
  ApplyAudioOptions(CurrentAudioOptions());
  if (CSoundSystem* sound = CSoundSystem::Get()) {
    // Effects (category 2) and music (category 1) stay silent during the load. The end of this
    // function fades them up to the volumes in the options.
    sound->SetCategoryVolume(2, 0.0f, 0.0f);
    sound->SetCategoryVolume(1, 0.0f, 0.0f);
    sound->Update(0.0f);
  }
  Percent(46.0f, "LS 46");

  // 15.-18. Scripts, effects, groups, AI, world registry, physics, sides.
  scripts.InitLevel();
  CDecalManager::Get().Init();
  CParticleEffectManager::Get();
  CSky::Get().ResetSettings();
  CGroupManager::Get().ClearLevel();
  CAITuning::Get().Read("ai.ini");
  CAITuning::Get().PostProcess();
  if (!CAIActionManager::Get().ResetForLevel()) {
    // Without the path graphs' pools the AI cannot run: the load stops on
    // the failure screen, saying which pool was refused.
    const char* pool = CAIGraphPools::Get().FailedPool();
    static char message[96];
    // snprintf cuts the text at 95 characters if the pool's name is long.
    std::snprintf(message, sizeof(message), "%s: no memory for the AI's %s pool", kMissionLoadFailed,
                  pool != nullptr ? pool : "path-graph");
    LOG_ERROR(logcat::kApp, "%s", message);
    g_mission_load_failed(message);
    return;
  }
  CBuilding::ResetList();
  CFlagManager::Get().InitLevel();
  AIScratchBuffer::Get().Clear();
  Percent(47.0f, "LS 47");
  CWorldRegistry::Get().InitLevel();
  CCoreRegistry::Reset();
  CPhysicsManager::Get().InitLevel();
  CSideRelations::Get().LoadSides("Sides.csv");
  Percent(49.0f, "LS 49");
  // Every console starts the level's score counters from 0.
  CScoreKeeper::Get().StartLevel();

  // 19.-21. The level's objects.
  Phase(50.0f, 66.0f, "LS 50-66");
  // A level without a name is passed on as hash 0, and the result of LoadLevelObjects decides
  // whether the load goes on.
  const uint32_t level_hash = facts.name != nullptr ? CrcString(0, facts.name) : 0;
  const bool objects_loaded = LoadLevelObjects(level_hash);
  Percent(67.0f, "LS 67");
  CAirstrike::Get().FindNodes();
  if (!objects_loaded) {
    LOG_ERROR(logcat::kApp, "%s: level '%s'", kMissionLoadFailed, facts.name != nullptr ? facts.name : "");
    g_mission_load_failed(kMissionLoadFailed);
    return;
  }

  // 22.-24.
  CGroupManager::Get().ResolveGroupMembers();
  CGroupManager::Get().InitZones();
  CWorldQuery::Get().BuildTables();
  CImpactManager::Get().BuildImpactTable();
  CProjectileManager& projectiles = CProjectileManager::Get();
  projectiles.InitLevel();
  CObjectiveManager::Get().StartLevel();
  CScoreKeeper::Get().LoadFeats("feats.csv");
  CCameraSystem::Get().InitLevel();
  LoadHUDSettingsOnce();
  CHUDCompass::Get().Init();
  Percent(72.0f, "LS 72");

  // 25. The light table, then its memory goes back.
  {
    const PackageEntry* entry = FindMountedEntry(CrcStringConst("level.ltr"));
    // A package without a light table still gets this call, with null and size 0. The entry's data
    // lies in the package, so it has to be read before the Forget and Trim below give that memory
    // back.
    CLevelRender::Get().LoadLightTree(entry != nullptr ? entry->data : nullptr, entry != nullptr ? entry->size : 0,
                                      GetCurrentLevelName());
    LevelPackageForget(CrcStringConst("level.ltr"));
    LevelPackageTrim();
  }

  // 26.-29.
  CSpawnManager& spawn = CSpawnManager::Get();
  spawn.FillEncounterMembers();
  spawn.AssignEncounterSlots();
  CFactionManager& factions = CFactionManager::Get();
  factions.AssignFireTeamIndices();
  factions.CreateDefaults("FirstFaction", "FirstGroup", "Alpha", "Bravo");
  factions.AssignCoreFactions();
  Percent(73.0f, "LS 73");
  CAIManager::Get().SetupLevel();
  Percent(77.0f, "LS 77");
  CSideRelations::Get().LoadRules();
  Percent(78.0f, "LS 78");
  CCinematicManager::Get().cinematic_running = 0;
  ReadTanksIni();
  ReadSmokeLauncherSettings();
  LoadVehicleWeaponTuning();
  CPhysicsManager::Get().SettleWorld();
  Percent(81.0f, "LS 81");

  // The emplaced weapons' posts, placed with the level.
  CreateWeaponPosts();
  // 30.-31.
  scripts.loading = 0;
  scripts.GameModeRegistry().loading = 0;
  CSerializable::MarkAllObjects();
  // Removes the copy left by an earlier level. Only a restored level writes a new one further
  // down, so after a fresh start the file does not hold another level's snapshot.
  platform::Files().DeleteFile(kTemporaryReplayPath);
  LoadRadialMenus("console_radials.ini");

  // 32.-33. A saved game or a recording's start.
  const bool restored = RestoreFromSnapshot(setup);
  // Both branches release the buffer: the copy does so itself, and a refused snapshot is dropped
  // here. A restored world has its HUD reset at this point, a new one after its units exist.
  if (GameSetupSnapshotBuffer != nullptr) {
    if (restored) {
      CHUDManager::Reset();
      CHUDManager::ResetUnits();
      CopySnapshotToTemporaryFile();
      CFlyToCamera::Get().Stop();
    } else {
      DeleteGameSetupSnapshotBuffer();
    }
  }
  if (restored) LOG_INFO(logcat::kApp, "level restored from its start snapshot");

  // 34.-35. Playback or recording.
  StartRecordingOrPlayback(setup, restored);

  // 36.-37. The fresh start.
  if (!restored) {
    spawn.SpawnStartCores();
    spawn.ActivatePendingEncounters();
    spawn.ApplyInitialNodeOwners();
    // The work happens in the condition: InitialFill is called again until it reports that nothing
    // is left to fill, so the body is empty.
    while (spawn.InitialFill()) {
    }
    factions.SetUpGroupCommands();
    spawn.LoadRoster();
    CSpawnRoster& roster = spawn.Roster();
    // The first saved trigger stands for the whole set: if it is empty, the triggers are created
    // before they are set and applied.
    if (roster.saved_triggers[0].IsEmpty()) roster.CreateSavedTriggers();
    roster.SetSavedTriggers();
    roster.ApplyAtLevelStart();
    CHUDManager::Reset();
  }
  Percent(82.0f, "LS 82");
  // Comes after CHUDManager::Reset in the fresh start, which would otherwise follow the selection.
  // A restored level makes no new selection.
  if (!restored) CHUDManager::SelectInitialUnit();
  TraceCall("CMessageDispatcher::ProcessPending");
  // Messages queued by the spawning or the restore are delivered here, before the level is marked
  // as present for rendering.
  CMessageDispatcher::Get().ProcessPending();
  LoadVOAI();
  CLevelRender::Get().level_present = 1;

  // 38.-39.
  Phase(84.0f, 94.0f, "LS 84-94");
  LoadCellmap(*CNavWorld::Get());
  Percent(94.0f, "LS 94");
  // A restored world keeps its scripts as the snapshot left them; a restart here would override
  // that state.
  if (!restored) scripts.RestartDisabledScripts();
  Percent(100.0f, "LS 100");

  // 40.-42.
  CLevelRender::Get().FinishSetup();
  DebugDrawInit();
  // Set after the render set-up has finished. The campaign options and the "_CONSOLE_" trigger
  // come later and so run with the level marked as loaded.
  LevelLoaded = 1;
  ApplyCampaignOptions();
  CManualTrigger::SetByName(CrcStringConst("_CONSOLE_"), true, 0);
  if (CSoundSystem* sound = CSoundSystem::Get()) {
    const AudioOptions& options = CurrentAudioOptions();
    sound->SetCategoryVolume(2, options.effectsVolume, kLevelSoundFadeSeconds);
    sound->SetCategoryVolume(1, options.musicVolume, kLevelSoundFadeSeconds);
  }
  // The replay controls: made for every level, taking the input when the
  // game started from a recording.
  CReplayManager::Get().InitLevel();
  // StartPlayback needs the controls that InitLevel has just made. HasPlayback reflects what
  // StartRecordingOrPlayback set up earlier.
  if (CGameStatus::Get().HasPlayback()) CReplayManager::Get().StartPlayback();
  LOG_INFO(logcat::kApp, "level '%s' initialised%s", facts.name != nullptr ? facts.name : "",
           CGameStatus::Get().HasPlayback() ? " (replay)" : "");
}
