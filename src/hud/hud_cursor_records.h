#pragma once
// The radar: the HUD's full-screen tactical map, opened from the HUD's radar
// states. In unit mode it shows the player's fire teams, buddy teams and
// vehicles, the enemies the contact tracker knows and the spawn points,
// centred on a selected unit and turned with the view; the stick or the
// pointer moves the selection and a confirm takes control of it. In spawn
// mode (the spawn map) the player chooses a spawn point and a character and
// the request goes to every console as game message kind 33.
//
// The radar is a static object living for the whole run; its widget pool
// and spawn-point array come from the engine heap at each level start and
// are freed (and forgotten) by Shutdown and Reset, so the object never
// points into a heap that was reset. Also here: the HUD marker display's
// flag and the characters' fade override, which the HUD states switch.
#include <cstdint>

#include "core/math/math_types.h"
#include "hud/hud_elements.h"
#include "hud/precision_cursor.h"

class CAIActor;
class CAITeam;
class CCore;
struct CSpawnNode;
class CSpawnEncounter;

struct RadarHotspot {
  static constexpr int32_t kTeam = 1;
  static constexpr int32_t kVehicle = 2;
  static constexpr int32_t kSpawnPoint = 3;
  // Screen pixels, inclusive.
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  int32_t kind = 0;
  uint32_t team = 0;  // an AI actor handle
  CCore* vehicle = nullptr;
  int32_t spawn_point = -1;
};

struct RadarSpawnPoint {
  Vector3 position{0.0f, 0.0f, 0.0f};
  CSpawnNode* node = nullptr;
  // Sent with the request; always -1.
  int32_t extra = -1;
};

// A character one of a spawn node's groups can bring into play, and that
// group.
struct RadarSpawnCandidate {
  CCore* character = nullptr;
  CSpawnEncounter* group = nullptr;
};

// The pick by direction among candidates: the nearest (squared horizontal
// distance from the origin) within the primary cone, else the nearest within
// the secondary cone; a candidate on the origin itself is in neither.
struct RadarConePick {
  void Offer(int index, const Vector3& origin, const Vector3& direction, const Vector3& at);
  int Result() const { return primary >= 0 ? primary : secondary; }
  float best_primary = 0.0f, best_secondary = 0.0f;
  int primary = -1, secondary = -1;
};

class CRadar {
 public:
  static constexpr int32_t kUnitMode = 0;
  static constexpr int32_t kSpawnMode = 1;
  static constexpr int kMaxHotspots = 32;
  static constexpr int kExtraWidgets = 48;
  static constexpr int kMaxCandidates = 64;
  static constexpr int kTextChars = 128;
  static constexpr float kOpenDelay = 0.5f;
  static constexpr float kFlickThreshold = 0.8f;
  static constexpr float kPrimaryCone = 0.8f;
  static constexpr float kSecondaryCone = 0.2f;
  static constexpr float kIconSize = 16.0f;
  // The smallest world radius the view divides by.
  static constexpr float kSmallestWorldRadius = 0.001f;

  static CRadar& Get();

  // --- life cycle ---
  // Level start: the backdrop, the spawn-point array and the widget pool
  // (spawn positions + 48); a second run frees what the first took.
  void Init();
  // Level teardown: the widgets and arrays freed and forgotten, then Reset.
  void Shutdown();
  // Every field to its start value; frees what the level took.
  void Reset();

  // --- the radar (radar.cpp) ---
  void Show(bool show);
  void Update(float dt);
  void SetMode(int32_t mode);
  // The view's axes from the camera, the scale from the world radius, then
  // the spawn-point list.
  void RefreshView();
  Vector3 WorldToScreen(const Vector3& point) const;
  bool IsInRange(const Vector3& point) const;
  // Confirms the selection (the select input's other parameters).
  void Confirm();
  // The select input: "quick", "click" or a confirm.
  void Select(uint32_t parameter);
  void ChangeMode();

  // --- selection and picking (radar_picking.cpp) ---
  void StickPick();
  bool PickInDirection(const Vector3& direction);
  bool PickUnitAtPointer();
  void SelectDefaultUnit();
  void TrySelectFireTeam(uint32_t team_hash);
  bool HasSelectableUnits() const;
  // The units the radar shows and picks from: the local player's (every
  // player's while spectating), at most `capacity`, skipping units that are
  // not in the level.
  static constexpr int kMaxUnits = 64;
  static int CollectCommandedUnits(CCore** out, int capacity);
  // The selected team when its handle still resolves.
  CAITeam* SelectedTeam() const;
  void ClearSelection();

  // --- display (radar_display.cpp) ---
  bool IsUnitShown(const CCore* unit) const;
  void DrawBackdrop();
  void DrawUnits(float dt);
  void DrawSpawnPoints(float dt);
  void DrawContacts();
  // The next pool widget, cleared; null when the pool is used up.
  CHUDWidget* TakeWidget();
  // Registers a pick rectangle; false once the table holds 32.
  bool AddHotspot(const RadarHotspot& hotspot);

  // --- spawn map (radar_spawn_map.cpp) ---
  static int32_t CountSpawnPositions();
  void RebuildSpawnPoints();
  void SelectNearestSpawnPoint();
  void RefreshCandidates();
  const RadarSpawnPoint* GetSelectedSpawnPoint() const;
  void CycleCandidate(int32_t step);
  bool PickSpawnPointInDirection(const Vector3& direction);
  // Sends the spawn request for the selected point and character; false
  // (nothing sent) when a check fails.
  bool RequestSpawn();
  // The text of "charnames.display." followed by the character's name.
  static const char16_t* CharacterNameText(const CCore* character);
  // The spawn-mode prompt ("CallInString"); false when it is left as it was.
  bool UpdateSpawnPrompt(float dt);

  // --- fields ---
  CCore* origin_vehicle = nullptr;
  uint32_t selected_team = 0;
  CCore* selected_vehicle = nullptr;
  int32_t selected_spawn_point = -1;
  uint8_t shown = 0;
  uint8_t displayed = 0;
  int32_t mode = kUnitMode;
  uint8_t stick_armed = 0;
  float fade = 0.0f;
  float pulse = 0.0f;
  uint8_t pulse_rising = 0;
  float open_delay = 0.0f;
  float world_radius = 75.0f;
  // The radar stick (x, y), written by the input actions and consumed each
  // frame.
  float cursor_input[2] = {0.0f, 0.0f};
  uint8_t spawn_blocked = 0;
  float blocked_time = 0.0f;
  Vector3 centre{0.0f, 0.0f, 0.0f};
  Vector3 up_axis{1.0f, 0.0f, 0.0f};
  Vector3 right_axis{0.0f, 0.0f, 1.0f};
  float scale_x = 0.0f, scale_y = 0.0f;
  RadarSpawnPoint* spawn_points = nullptr;
  int32_t spawn_capacity = 0;
  int32_t spawn_count = 0;
  uint8_t zoomed_in = 0;
  CHUDWidget backdrop;
  CHUDWidget* widgets = nullptr;
  int32_t widget_capacity = 0;
  int32_t widgets_used = 0;
  RadarSpawnCandidate candidates[kMaxCandidates];
  int32_t candidate_count = 0;
  int32_t selected_candidate = -1;
  float repeat_delay = 0.0f;
  Vector3 centre_velocity{0.0f, 0.0f, 0.0f};
  uint8_t script_flags[2] = {0, 0};
  RadarHotspot hotspots[kMaxHotspots];
  int32_t hotspot_count = 0;
  // The radar screen's texts: "RadarMenuHeading", "RadarMenuAction",
  // "CallInString".
  char16_t heading[kTextChars] = {};
  char16_t action[kTextChars] = {};
  char16_t call_in[kTextChars] = {};
  // Spawn requests sent (the console and the tests read it).
  uint32_t requests_sent = 0;

 private:
  CRadar() { Reset(); }
  void FreeLevelArrays();
  void Open();
  void UpdateUnitPrompt();
  void PublishTexts();
};

// The radar selection's two disable flags (tap and hold), switched by the
// mission script's UI masks; a set tap flag refuses the radar's select input.
struct RadarSelectDisable {
  uint8_t tap = 0;
  uint8_t hold = 0;
};
extern RadarSelectDisable RadarSelectDisableFlags;

// The radar's select input in unit mode: control of the selected team's
// leader or the selected vehicle (game message kind 32 through the HUD
// controller).
void RadarSelectUnit();

// The characters' fade override, which the GPS map and the precision view
// raise while they are up.
uint8_t& CharacterFadeOverride();
