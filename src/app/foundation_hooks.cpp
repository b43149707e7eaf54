#include "app/foundation_hooks.h"

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/memory/memory_manager.h"
#include "core/memory/platform_mem_hooks.h"

int32_t ReplayNoticeTimerMs = 0;

namespace {
bool g_controller_map_table_built = false;
bool g_level_package_fails = false;
}  // namespace

void CreateEngineHeap() {
  TraceCall("CMemoryManager::CreateHeap");
  CMemoryManager::Get().CreateHeap();
}
void ResetEngineHeap() {
  TraceCall("CMemoryManager::ResetHeap");
  // Before start-up has created the heap there is nothing to throw away.
  if (CMemoryManager::Get().HeapExists()) CMemoryManager::Get().ResetHeap();
}
void CreatePlatformRegion() {
  TraceCall("CreatePlatformRegion");
  if (!PlatformMemory().CreatePrivateRegion()) LOG_ERROR(logcat::kCore, "platform region could not be committed");
}

void BuildSettingsSlotTable() { TraceCall("CSettingsSlotTable::Get"); }
void ClearSettingsSlotTable() { TraceCall("CSettingsSlotTable::Clear"); }
void BuildCountdownList() { TraceCall("CCountdownList::Get"); }
void ClearCountdownList() { TraceCall("CCountdownList::ClearTimed"); }
void UpdateCountdownList(float) { TraceCall("CCountdownList::Update"); }
void BuildSimpleShadow() { TraceCall("CSimpleShadow::Get"); }

void BuildNearShotList() { TraceCall("CNearShotList::Get"); }
void EmptyNearShotList() { TraceCall("CNearShotList::Empty"); }

void BuildPackageManager() { TraceCall("CPackageManager::Get"); }
void UpdatePackageManager() { TraceCall("CPackageManager::Update"); }

void ClearClassTableSnapshotFlag() { TraceCall("ClearClassTableSnapshotFlag"); }
void FreeLocalisedTextBlock() { TraceCall("FreeLocalisedTextBlock"); }

void EmptyPackageObjectList() { TraceCall("EmptyPackageObjectList"); }
void EmptyAnimationSetList() { TraceCall("EmptyAnimationSetList"); }
void ReleaseLevelState() { TraceCall("ReleaseLevelState"); }
void ReleaseLevelPackage() { TraceCall("ReleaseLevelPackage"); }

void MarkControllerMapTableBuilt() { g_controller_map_table_built = true; }

bool SaveWorldSnapshot(CBitStream&) {
  TraceCall("SaveWorldSnapshot");
  return true;
}

bool LoadLevelPackage(const char*) {
  TraceCall("LoadLevelPackage");
  return !g_level_package_fails;
}
void SetLevelPackageLoadFails(bool fails) { g_level_package_fails = fails; }
void LevelPackageEndLoading() { TraceCall("LevelPackageEndLoading"); }
void LoadingScreenUpdate(int) { TraceCall("LoadingScreenUpdate"); }
void CloseLoadingScreen() { TraceCall("CloseLoadingScreen"); }
void LoadLevelLanguageFiles() { TraceCall("LoadLevelLanguageFiles"); }
void InitLevel() { TraceCall("CGameState::InitLevel"); }
void CreateLevelLights() { TraceCall("CreateLevelLights"); }
void BuildCampaignList() { TraceCall("BuildCampaignList"); }
void DestroyCampaignList() { TraceCall("DestroyCampaignList"); }
void ApplyProfileOptions() { TraceCall("ApplyProfileOptions"); }
void CreateUIRegistryAndClearVariables() { TraceCall("CUIRegistry::Create"); }
