#include "app/foundation_hooks.h"

#include "ai/near_shot_list.h"
#include "app/level/level_load.h"
#include "app/level/package_contents.h"
#include "app/world_snapshot.h"
#include "cinematics/camera_system.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/prop_camera.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/package_manager.h"
#include "core/locale/localized_text.h"
#include "core/memory/countdown_list.h"
#include "core/memory/memory_manager.h"
#include "core/memory/platform_mem_hooks.h"
#include "effects/ambient/wind_source.h"
#include "effects/impacts/corpse.h"
#include "effects/impacts/impact_manager.h"
#include "effects/settings_slot_table.h"
#include "foundation/class_table.h"
#include "foundation/profile/profile_manager.h"
#include "input/controller_rumble.h"
#include "render/simple_shadow.h"
#include "rules/score_keeper.h"
#include "shell/shell_services.h"
#include "ui/ui_callback_registration.h"
#include "ui/ui_registry.h"

int32_t ReplayNoticeTimerMs = 0;

namespace {
bool g_controller_map_table_built = false;
}  // namespace

void CreateEngineHeap() {
  TraceCall("CMemoryManager::CreateHeap");
  CMemoryManager::Get().CreateHeap();
}
void ResetEngineHeap() {
  TraceCall("CMemoryManager::ResetHeap");
  // Before start-up has created the heap there is nothing to throw away.
  if (!CMemoryManager::Get().HeapExists()) return;
  // A running background copy keeps its buffer in the engine heap: put the
  // file back at the head of the queue so the copy starts again afterwards.
  CPackageManager::Get().RequeueCurrent();
  CMemoryManager::Get().ResetHeap();
  // The cinematic manager lives for the program; the teardown before this
  // reset must have let go of everything of the level it held.
  if (!CCinematicManager::Get().HoldsNothingOfALevel())
    LOG_ERROR(logcat::kCore, "engine heap reset while the cinematic manager still holds a level's events or files");
  // The prop camera's lens material lives in the engine heap, and its body
  // in the level's physics world: the level's teardown lets go of both.
  if (LensMaterialHeld())
    LOG_ERROR(logcat::kCore, "engine heap reset while the prop camera still holds its lens material");
  if (CCameraSystem::Get().prop.Body() != nullptr)
    LOG_ERROR(logcat::kCore, "engine heap reset while the prop camera still holds its body");
  // Wind sources live in the engine heap: the teardown must have released
  // every one.
  if (CWindSource::LiveSources() != 0)
    LOG_ERROR(logcat::kCore, "engine heap reset with %u wind sources alive", CWindSource::LiveSources());
  // So do the corpses and the body-part bursts.
  if (!CCorpse::List().IsEmpty())
    LOG_ERROR(logcat::kCore, "engine heap reset with %d corpses alive", CCorpse::List().Count());
  if (!CImpactManager::Get().body_parts.IsEmpty())
    LOG_ERROR(logcat::kCore, "engine heap reset with %d body-part bursts alive", CImpactManager::Get().body_parts.Count());
}
void CreatePlatformRegion() {
  TraceCall("CreatePlatformRegion");
  if (!PlatformMemory().CreatePrivateRegion()) LOG_ERROR(logcat::kCore, "platform region could not be committed");
}

void BuildSettingsSlotTable() {
  TraceCall("CSettingsSlotTable::Get");
  CSettingsSlotTable::Get();
}
void ClearSettingsSlotTable() {
  TraceCall("CSettingsSlotTable::Clear");
  CSettingsSlotTable::Get().Clear();
}
void BuildCountdownList() {
  TraceCall("CCountdownList::Get");
  CCountdownList::Get();
}
void ClearCountdownList() {
  TraceCall("CCountdownList::ClearTimed");
  CCountdownList::Get().Clear();
}
void UpdateCountdownList(float step_seconds) {
  TraceCall("CCountdownList::Update");
  CCountdownList::Get().Update(step_seconds);
}
void BuildSimpleShadow() {
  TraceCall("CSimpleShadow::Get");
  CSimpleShadow::Get();
}

void BuildNearShotList() {
  TraceCall("CNearShotList::Get");
  CNearShotList::Get();
}
void EmptyNearShotList() {
  TraceCall("CNearShotList::Empty");
  CNearShotList::Get().Empty();
}

void BuildPackageManager() {
  TraceCall("CPackageManager::Get");
  CPackageManager::Get();
}
void UpdatePackageManager() {
  TraceCall("CPackageManager::Update");
  CPackageManager::Get().Update();
}

void ClearClassTableSnapshotFlag() {
  TraceCall("ClearClassTableSnapshotFlag");
  CClassTable::Get().ClearSnapshotUsed();
}
void FreeLocalisedTextBlock() {
  TraceCall("FreeLocalisedTextBlock");
  ReleaseLocalizedText();
}

void EmptyPackageObjectList() {
  TraceCall("EmptyPackageObjectList");
  EmptyPackageObjectLists();
}
void EmptyAnimationSetList() {
  TraceCall("EmptyAnimationSetList");
  EmptyPackageAnimationSets();
}

void MarkControllerMapTableBuilt() { g_controller_map_table_built = true; }

bool SaveWorldSnapshot(CBitStream& stream) {
  TraceCall("SaveWorldSnapshot");
  return SaveWorldSnapshot(stream, CClassTable::Get());
}

bool LoadWorldSnapshot(CBitStream& stream) {
  TraceCall("LoadWorldSnapshot");
  return LoadWorldSnapshot(stream, CClassTable::Get());
}

void ApplyProfileOptions() {
  TraceCall("ApplyProfileOptions");
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr) return;
  const ProfileOptions& options = *profiles->GetOptions();
  CurrentVideoOptions() = options.video;
  ApplyVideoOptions(CurrentVideoOptions());
  CurrentAudioOptions() = options.audio;
  ApplyAudioOptions(CurrentAudioOptions());
  CurrentControllerSettings() = options.controller.Word();
  VibrationFlag = options.controller.vibration != 0 ? 1 : 0;
  CControllerRumble::Get().SetVibrationEnabled(VibrationFlag != 0);
}
void CreateUIRegistryAndClearVariables() {
  TraceCall("CUIRegistry::Create");
  // Created before the program's entry; clearing keeps the registrations.
  CUIRegistry::Get().ClearTextVariables();
  RegisterCheatScreenNames();
  // The score screens' texts point into the score keeper, which outlives
  // the state: bound again with the other texts.
  CScoreKeeper::Get().RegisterScoreScreenVariables();
}
