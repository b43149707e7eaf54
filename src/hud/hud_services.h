#pragma once
// The HUD and radar as the game flow sees them: the objects built at
// start-up, the HUD's per-frame step and draw passes, the replay controls,
// and the releases at the end of a level and between application states.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/math_types.h"
#include "core/messages/message_handler.h"
#include "hud/hud_elements.h"

class CAIActor;
class CBitStream;
class CGameObject;

struct TextureSet;
struct VornCamera;

// The per-frame HUD step (real step), skipped while the game state is paused.
void HUDUpdate(float real_step_seconds);
void HUDDrawWorldPass(const VornCamera* camera);
void HUDDrawOverlayPass(const VornCamera* camera);
// Resets every HUD component at level exit.
void HUDTeardownLevel();
// Releases the material of the HUD drawing functions.
void ReleaseHUDDrawMaterial();
// Releases the widget layer's material.
void ReleaseWidgetLayerMaterial();

inline void DrawHUD(const VornCamera* camera) {
  HUDDrawWorldPass(camera);
  HUDDrawOverlayPass(camera);
}

class CHUDManager {
 public:
  static void Update(float real_step_seconds) { HUDUpdate(real_step_seconds); }
  static void ResetForLevel() { HUDTeardownLevel(); }
  // Level start: the HUD's state, its units, and the unit first selected.
  static void Reset();
  static void ResetUnits();
  static void SelectInitialUnit();
};

// The HUD's global display flag (cleared at each level start).
extern uint8_t HUDDisplayFlag;

// Reads the HUD layout keys of "ui.ini" the first time it is called in a
// run; later calls do nothing.
void LoadHUDSettingsOnce();
inline void ReadHUDLayout() { LoadHUDSettingsOnce(); }
bool HUDSettingsLoaded();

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

class CHUDController {
 public:
  static CHUDController& Get();
  ~CHUDController();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
  // The receiver id of the HUD's messages (the under-fire notice, the unit
  // messages of the game messages); also the sender of the orders the game
  // messages hand to the AI manager.
  uint32_t GetListenerId() const { return listener_id; }
  uint32_t GetUnitHandle() const { return listener_id; }
  uint32_t MessageReceiverId() const { return listener_id; }

  // The HUD's unit messages from the game messages (hud_game_messages.cpp).
  int OnTalkToTarget(CMessage& message);
  int OnSoldierClip(CMessage& message);
  int OnUnitSignal(CMessage& message);
  int OnUnitReport(CMessage& message);
  int OnTeamReport(CMessage& message);

  // Flag-word bits the input gates read: input blocked, and the controlled
  // soldier cannot use its weapon.
  static constexpr uint32_t kInputBlocked = 0x1000;
  static constexpr uint32_t kWeaponUnusable = 0x4000;
  // Spectator states: playing, spectating for now, spectating for good.
  static constexpr uint8_t kPlaying = 0;
  static constexpr uint8_t kTemporarySpectator = 1;
  static constexpr uint8_t kPermanentSpectator = 2;

  // 1.0 while a report cool-down runs, or while the GPS map is up and the
  // controlled unit has no order; 0.0 otherwise. The team radar opens only
  // on 0.0.
  float GetRadarBlock() const;

  uint8_t inactive = 0;
  uint8_t second_flag = 0;
  // Set while the HUD may not take the precision view or a cursor.
  uint8_t blocked = 0;
  float report_cooldowns[2] = {0.0f, 0.0f};
  uint32_t flag_word = 0;
  // The unit the player commands (a soldier or a vehicle), or null; a level
  // object, so the level's teardown clears it.
  CGameObject* controlled_unit = nullptr;
  uint8_t spectator_state = kPlaying;
  uint32_t listener_id = 0;
  // What the unit messages asked for: the clips and voice-over reports stand
  // in for the soldiers' clips and the voice-over manager.
  uint32_t clip_requests = 0;
  uint32_t unit_signals = 0;
  const CAIActor* last_reported_actor = nullptr;
  uint32_t unit_reports = 0;
  uint32_t last_team_report_handle = 0;
  uint32_t last_team_report_key = 0;
  uint32_t team_reports = 0;
  // State flags; bit 14 is cleared when the script manager clears interface lock 27.
  uint32_t state_flags = 0;

 private:
  CHUDController();
  CMessageListener listener_;
  std::vector<std::unique_ptr<CMessageHandler>> handlers_;
};

// The apply of a replicated unit event (game message kind 7): the actor, the
// event kind and a point, which is not used.
void HandleTeamUnitEvent(CAIActor* actor, uint32_t kind, const Vector3& point);
inline void ShowUnitPing(CAIActor* actor, uint32_t value, const Vector3& point) {
  HandleTeamUnitEvent(actor, value, point);
}

// A HUD text panel: background quad and visible lines.
class CTextPanel {
 public:
  static constexpr int kPanels = 4;
  // The four panels of the HUD; panel 0 is the HUD's own text panel.
  static CTextPanel& Panel(int index);
  void Render();
  // Destroys the line list, releases the font and clears the three counters.
  void Reset();
  uint32_t lines = 0;
  uint32_t counters[3] = {0, 0, 0};
  // Whether the text panels show movie and speech subtitles (the video
  // options set it).
  static bool subtitles;
};

class CContactTracker {
 public:
  static CContactTracker& Get();
  // Whole-world snapshot share (passes 0 to 5; even passes write, odd passes
  // read). Carries nothing until its saved state is built.
  void Serialize(CBitStream& stream, int pass);
  // The per-frame step of one contact's status label.
  void UpdateContactStatusLabel(uint32_t contact, float step_seconds);
  void UpdateContact(uint32_t contact, float step_seconds) {
    UpdateContactStatusLabel(contact, step_seconds);
  }
  uint32_t contacts = 0;
  uint32_t label_updates = 0;

 private:
  CContactTracker() = default;
};

class CGPSMap {
 public:
  static CGPSMap& Get();
  void DrawViews(const VornCamera* camera);
  void Draw(const VornCamera* camera) { DrawViews(camera); }
  // Empties the map's two lists.
  void ClearLists();
  // A level box trigger that marks a map area.
  void AddBoxTrigger(const uint8_t* record, uint32_t length);
  uint32_t entries[2] = {0, 0};

 private:
  CGPSMap() = default;
};

class CCursorInfo {
 public:
  static CCursorInfo& Get();
  void Init();

 private:
  CCursorInfo() = default;
};
// Releases the cursor information's materials.
void ReleaseCursorInfo();

class CCursorDisplay {
 public:
  static void Update(float real_step_seconds);
};

// The replay controls (paused, full screen, radar open).
class CReplayManager {
 public:
  static CReplayManager& Get();
  virtual ~CReplayManager() = default;
  virtual void Update(float step_seconds);
  virtual void Draw(const VornCamera* camera);
  // Releases the controls' material.
  void Teardown();

  uint8_t paused = 0;
  // Set (the first two) and cleared (the third) when a replay ends without
  // a take-over.
  uint8_t ended_flags[3] = {0, 0, 0};

 protected:
  CReplayManager() = default;
};
inline void ReleaseReplayControls() { CReplayManager::Get().Teardown(); }

class CHUDMarkers {
 public:
  static CHUDMarkers& Get();
  void ReleaseMaterial();

 private:
  CHUDMarkers() = default;
};

class CUnitStatusPanel {
 public:
  static CUnitStatusPanel& Get();
  void Reset();
  void Release() { Reset(); }

 private:
  CUnitStatusPanel() = default;
};

class CHUDTextBox {
 public:
  static CHUDTextBox& Get();

 private:
  CHUDTextBox() = default;
};

// Two floats: the alpha of a full-screen tint.
class CHUDTint {
 public:
  static CHUDTint& Get();
  float alpha[2] = {0.0f, 0.0f};

 private:
  CHUDTint() = default;
};

class CUnitRoster {
 public:
  static CUnitRoster& Get();

 private:
  CUnitRoster() = default;
};

// The framed HUD text box; an empty text closes it.
class CHUDTextFrame {
 public:
  static CHUDTextFrame& Get();
  // Shows the localised text of `key_hash` with a fade-in.
  void SetTextKey(uint32_t key_hash);
  uint32_t shown_key = 0;

 private:
  CHUDTextFrame() = default;
};

// The local player's spectator state (CHUDController's).
uint8_t SpectatorState();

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
