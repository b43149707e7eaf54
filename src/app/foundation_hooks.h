#pragma once
// Single call sites of the start-up, teardown and frame steps of services
// built elsewhere: the engine heap, the platform region, the effect-settings
// slots and countdown list, the blob shadows, the near-shot list, the package
// manager, the class table, the localised text table, the debug overlay, and
// the level package's lists. Each records its name in the call trace and
// forwards to its service.
#include <cstdint>

// Memory manager: the engine heap, created near the end of start-up and
// thrown away whole as the last step of every change of state.
void CreateEngineHeap();
void ResetEngineHeap();
// Platform allocation hooks: reserve and commit the 256 KB private region
// and switch the game heap on.
void CreatePlatformRegion();
inline constexpr uint32_t kPlatformRegionBytes = 262144;

// Effect settings slots, countdown list, blob-shadow requests.
void BuildSettingsSlotTable();
void ClearSettingsSlotTable();
void BuildCountdownList();
void ClearCountdownList();
void UpdateCountdownList(float step_seconds);
void BuildSimpleShadow();

// Near-shot list of soldiers.
void BuildNearShotList();
void EmptyNearShotList();

// Package manager (background copies to the utility drive).
void BuildPackageManager();
void UpdatePackageManager();

// Class table: its snapshot-used flag.
void ClearClassTableSnapshotFlag();

// Localisation: frees the text block of the active localised text table.
void FreeLocalisedTextBlock();

// Debug overlay: the debug text and geometry queues (render/debug/debug_overlay.h).
#include "render/debug/debug_overlay.h"

// Level package: the package objects and animation sets set up by the load,
// the level state of the level start, and the package itself.
void EmptyPackageObjectList();
void EmptyAnimationSetList();
// The level state of the level start (app/level/level_start.h).
#include "app/level/level_start.h"

// Replay store of the current profile: the notice timer (ms, 0 to 5000).
extern int32_t ReplayNoticeTimerMs;

// Controller-map table static: marked built at start-up.
void MarkControllerMapTableBuilt();

class CBitStream;
// Whole-world snapshot: writes every subsystem's saved state through the
// class table; true when it succeeded.
bool SaveWorldSnapshot(CBitStream& stream);
// Restores the whole world from a snapshot; true when it was restored.
bool LoadWorldSnapshot(CBitStream& stream);

// Level package, loading screen and level start (app/level/).
#include "app/level/level_package.h"
#include "app/level/loading_screen.h"
#include "app/level/package_contents.h"
void InitLevel();
// The campaign list of the game state (BuildCampaignList at the state's
// entry, DestroyCampaignList at its exit) is in app/profile/campaign_list.h.
#include "app/profile/campaign_list.h"
// Copies the current profile's video, audio and option words into the game.
void ApplyProfileOptions();
// UI name registry: created on first use, its variable table emptied.
void CreateUIRegistryAndClearVariables();
