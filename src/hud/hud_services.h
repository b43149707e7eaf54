#pragma once
// The HUD and radar as the game flow sees them: the objects built at
// start-up, the HUD's per-frame step and draw passes, the replay controls,
// and the releases at the end of a level and between application states.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/math_types.h"
#include "core/messages/message_handler.h"
#include "hud/contact_tracker.h"
#include "hud/hud_controller.h"
#include "hud/gps_map.h"
#include "hud/hud_elements.h"
#include "hud/hud_markers.h"
#include "hud/hud_settings.h"
#include "hud/hud_text_box.h"
#include "hud/hud_text_frame.h"
#include "hud/text_panel.h"
#include "hud/hud_tint.h"
#include "hud/replay_manager.h"
#include "hud/unit_roster.h"
#include "hud/unit_status_panel.h"

class CAIActor;
class CBitStream;
class CGameObject;

struct TextureSet;
struct VornCamera;

// The HUD frame driver (hud_frame_driver.cpp). The level start builds the
// HUD's per-level state, then chooses the controlled unit (or restores the
// one a snapshot held); each frame steps the HUD (skipped while paused) and
// draws it in two passes; the teardown resets everything of the level.
void HUDInitLevel();
void HUDSelectInitialUnit();
void HUDRestoreControlledUnit();
void HUDUpdate(float real_step_seconds);
void HUDDrawWorldPass(const VornCamera* camera);
void HUDDrawOverlayPass(const VornCamera* camera);
// Resets every HUD component at level exit; nothing while no level is
// active, so a second call does nothing.
void HUDTeardownLevel();
// The HUD's snapshot record (pass 2 writes, pass 3 reads): the controlled
// unit as an object reference, then the command cursor's word. A read whose
// unit resolves to no unit, or that runs short, refuses (false) and keeps
// what an earlier read left.
bool HUDSerializeState(CBitStream& stream, int pass);
// Whether a snapshot's HUD record waits for the level start.
bool HUDSnapshotRestored();
// The spectator banner's top-left point: centred on (320, 50) of a 640 by
// 480 screen scaled to the display, in integers.
struct HUDBannerPoint {
  int32_t x = 0, y = 0;
};
HUDBannerPoint SpectatorBannerPoint(int32_t display_width, int32_t display_height, int32_t text_width);
// Releases the material of the HUD drawing functions.
void ReleaseHUDDrawMaterial();
// Releases the widget layer's material.
void ReleaseWidgetLayerMaterial();

inline void DrawHUD(const VornCamera* camera) {
  HUDDrawWorldPass(camera);
  HUDDrawOverlayPass(camera);
}

// The game flow's names of the frame driver's calls.
class CHUDManager {
 public:
  static void Update(float real_step_seconds) { HUDUpdate(real_step_seconds); }
  static void ResetForLevel() { HUDTeardownLevel(); }
  static void Reset() { HUDInitLevel(); }
  static void ResetUnits() { HUDRestoreControlledUnit(); }
  static void SelectInitialUnit() { HUDSelectInitialUnit(); }
};

// The HUD's global display flag (cleared at each level start).
extern uint8_t HUDDisplayFlag;

inline void ReadHUDLayout() { LoadHUDSettingsOnce(); }

// The HUD's indicator set ("ind_1", "ind_2", "ind_pause").
class CHUDIndicators {
 public:
  static CHUDIndicators& Get();
  void Load(const char* name);
  uint32_t loaded = 0;

 private:
  CHUDIndicators() = default;
};

// The HUD's six widget timers, lowered by the game frame.
inline constexpr int kHUDWidgetTimers = 6;
extern float HUDWidgetTimers[kHUDWidgetTimers];

// The apply of a replicated unit event (game message kind 7): the actor, the
// event kind and a point, which is not used.
void HandleTeamUnitEvent(CAIActor* actor, uint32_t kind, const Vector3& point);
// Sends the controlled team the team event of unit event kind 0, 1 or 2
// (0xE12F6CC1, 0xA824844E, 0x33C388E9); false for any other kind.
bool SendUnitEventTeamOrder(uint32_t kind);
inline void ShowUnitPing(CAIActor* actor, uint32_t value, const Vector3& point) {
  HandleTeamUnitEvent(actor, value, point);
}
// A unit the roster gave a player: the local player's units enter the HUD
// (selection when nothing is controlled, unit roster, unit status panel);
// `no_auto_select` not 0 keeps the selection as it is.
void AddPlayerUnitToHUD(const CCore* unit, bool local_player, int32_t no_auto_select);

class CCursorInfo {
 public:
  static CCursorInfo& Get();
  void Init();
  // The information shown by the cursor (the HUD presentation pass).
  void Draw(const VornCamera* camera);
  // Cleared while the HUD's side elements are hidden.
  uint8_t visible = 1;
  // The match timer's lines ("%d:%02d" and its message) and whether they
  // show.
  char16_t timer_line[16] = {};
  char16_t message_line[128] = {};
  uint8_t timer_visible = 0;

 private:
  CCursorInfo() = default;
};
// Releases the cursor information's materials.
void ReleaseCursorInfo();

class CCursorDisplay {
 public:
  static void Update(float real_step_seconds);
};

inline void ReleaseReplayControls() { CReplayManager::Get().Teardown(); }

// The HUD state machine's switches as the rest of the game names them
// (hud_state_machine.h): the inactive state that suits the controlled unit.
void HUDStateMachineSetInactive();
// Which of the two unit-command states the HUD is in: 0 neither, 1 the
// team's, 2 the vehicle's.
int HUDStateMachineUnitCommandState();
// Switch to the team's or the vehicle's inactive state (the spectator
// variants while spectating).
void HUDStateMachineSetTeamInactive();
void HUDStateMachineSetVehicleInactive();
