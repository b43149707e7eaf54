#pragma once
// The cursors of the player's orders (command, target and grenade cursors).
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"
#include "hud/hud_line_tracer.h"
#include "hud/world_marker.h"
#include "input/fire_cone.h"
#include "script/level_triggers.h"

class CAIActor;
class CGameObject;
class CAISoldier;
class CHuman;
class CNavCell;
class CNavRegion;
struct CCasevacDrop;
struct VornCamera;

// An area that mission scripts register with the command cursor: a box
// record of the level (held, never owned; tested with its unit filter), or,
// without a record, an axis-aligned box; with the values its queries report
// (command_cursor_areas.cpp). Entries are matched by the record, or by the
// box when there is none.
struct CursorArea {
  Vector3 min{0.0f, 0.0f, 0.0f};
  Vector3 max{0.0f, 0.0f, 0.0f};
  CBoxHolder holder;
  uint32_t cinematic_hash = 0;
  uint8_t event_flag = 0;
  uint32_t value = 0;
  bool Contains(const Vector3& point) const;
  bool ContainsUnit(const Vector3& point, const CCore* unit) const;
  bool SameArea(const CursorArea& other) const;
  // The area of a box record of the level, with its unit filter.
  static CursorArea OfBox(const CLevelBoxRecord& box);
};
// What an area query found: the area's cinematic hash, event flag and value.
struct CursorAreaHit {
  uint32_t cinematic_hash = 0;
  uint8_t event_flag = 0;
  uint32_t value = 0;
};

// An object that places special-action targets on the command cursor (a
// mission script's cursor target, a map or game-mode object): whether its
// targets apply to a unit (by the unit's core), its id, priority, kind and
// text key, and what it does when a unit is sent to it.
class CCursorTargetOwner {
 public:
  virtual ~CCursorTargetOwner() = default;
  virtual bool TargetAppliesTo(const CCore* owner) const = 0;
  virtual int32_t TargetId() const = 0;
  virtual int32_t TargetPriority() const = 0;
  // Kinds 14 and above are special moves; kind 11 speaks when triggered.
  virtual uint32_t TargetKind() const = 0;
  // The text key's CrcString for the unit's core (0: none).
  virtual uint32_t TargetText(const CCore* owner) const = 0;
  virtual void ActivateTarget(CCore* owner) = 0;
};

// One special-action target: an area target (the reference point in the
// target area at its floor, the unit in the unit area when there is one) or
// a point target (the unit within unit reach of the point, the reference
// point within reach of it).
struct CursorTargetEntry {
  CCursorTargetOwner* object = nullptr;
  bool has_target_area = false;
  CursorArea target_area;
  bool has_unit_area = false;
  CursorArea unit_area;
  float reach = 0.0f;
  float unit_reach = 0.0f;
  Vector3 point{0.0f, 0.0f, 0.0f};
  uint8_t queue = 0;
};

// The cursor modes, shared by the command, target and grenade cursors and
// the cameras that hold and park them.
enum CursorMode : uint32_t { kCursorOff = 0, kCursorActive = 1, kCursorHeld = 2, kCursorParked = 3 };

// A stick value through the cursors' dead zone: 0 up to |0.5|, then the
// outer half of the travel mapped onto 0 to 1.
float CursorStickDeadZone(float value);

// A waypoint path: up to five points with their flags (4 marks the last),
// the fire team ordered along it, its stamp and buddy key (-1 the whole
// team), and the point count (0 a free slot).
struct CursorPath {
  static constexpr int kPoints = 5;
  static constexpr uint32_t kLastPoint = 4;
  Vector3 points[kPoints] = {};
  uint32_t flags[kPoints] = {};
  uint32_t owner = 0;
  uint32_t stamp = 0;
  int32_t key = -1;
  uint8_t count = 0;
};

// A unit the fire team can be sent to talk to.
struct CursorTalkTarget {
  uint32_t label_hash = 0;
  uint32_t unit_id = 0;  // the soldier's object id
  uint32_t value = 0;
};

// What the cursor shows of one of its markers: alpha and scale easing to
// their targets, spin, colour and position.
struct CursorMarkerLook {
  float alpha = 0.0f, target_alpha = 0.0f, alpha_speed = 2.0f;
  float scale = 0.0f, target_scale = 0.0f, scale_speed = 2.0f;
  float spin = 0.0f, spin_speed = 0.0f;
  uint32_t colour = 0xFF00FF00u;
  uint32_t mesh = 0;  // name hash of the mesh shown
  Vector3 position{0.0f, 0.0f, 0.0f};
  void Update(float dt);
  void SetAlphaNow(float value);
};

class CCommandCursor {
 public:
  // Each list of script areas, and the talk targets, hold at most this many.
  static constexpr size_t kMaxAreas = 100;
  static constexpr int kPathSlots = 4;
  static constexpr int kHoverKinds = 20;
  // Hover kinds.
  static constexpr uint32_t kHoverGround = 0, kHoverCasualty = 12, kHoverEvacuationDrop = 13,
                            kHoverSupplyDrop = 14, kHoverDropBoth = 15, kHoverTalk = 16,
                            kHoverScriptHold = 17, kHoverTemporaryNoGo = 18, kHoverPermanentNoGo = 19;
  // The step of the walk over the ground and its longest reach per frame.
  static constexpr float kGroundStep = 0.245f;
  static constexpr float kLongestWalk = 50.0f;

  static CCommandCursor& Get();
  virtual ~CCommandCursor() = default;

  // --- modes and level life ---
  void SetMode(uint32_t new_mode, const Vector3& point);
  void SetModeAtUnit(uint32_t new_mode);
  void LoadLevelResources();
  // Clears what the cursor keeps of the level.
  void ResetLevelState();
  void ReleaseMaterial();

  // --- the frame ---
  void Update(float dt);
  void ApplyStickInput(float x, float y);
  Vector3 ComputeVelocity() const;
  void SteerFacing(float x, float y);
  bool MoveTo(Vector3 point);
  bool Place(const Vector3& point, bool direct);
  bool IsPointInSight(const Vector3& point, float base_height) const;
  void UpdateScreenEdge(float dt);
  // The camera's matrix and axes; false when there is no usable camera.
  bool CopyCameraState();
  bool IsOnNavigation() const { return on_navigation != 0; }

  // --- hover kinds and hints ---
  void UpdateHover();
  void ClassifyHover();
  // The HUD hint of the hover kind; shown once it held for two frames.
  void UpdateHint();

  // --- script areas ---
  bool AddExitArea(const CursorArea& area) { return AddArea(exit_areas, area, "exit"); }
  bool RemoveExitArea(const CursorArea& area) { return RemoveArea(exit_areas, area); }
  void SetExitAreasActive() { exit_areas_active = 1; }
  bool HasExitAreas() const { return exit_areas_active != 0; }
  bool AddTemporaryNoGo(const CursorArea& area) { return AddArea(temporary_no_go, area, "temporary no-go"); }
  bool RemoveTemporaryNoGo(const CursorArea& area) { return RemoveArea(temporary_no_go, area); }
  bool AddPermanentNoGo(const CursorArea& area) { return AddArea(permanent_no_go, area, "permanent no-go"); }
  bool RemovePermanentNoGo(const CursorArea& area) { return RemoveArea(permanent_no_go, area); }
  bool AddZone(const CursorArea& area) { return AddArea(zones, area, "zone"); }
  // A zone with a value (the id of the behaviour that registered it) leaves
  // only by area and value, so behaviours sharing a box keep their own.
  bool RemoveZone(const CursorArea& area) { return RemoveArea(zones, area, area.value != 0); }
  bool AddStrikeArea(const CursorArea& area) { return AddArea(strike_areas, area, "strike"); }
  bool RemoveStrikeArea(const CursorArea& area) { return RemoveArea(strike_areas, area); }
  bool AddToAreaChain(const CursorArea& area) { return AddArea(area_chain, area, "area chain"); }
  // The first area of the list, in list order, that holds the point (for the
  // unit, when one is given); false when none does.
  bool IsInAnyZone(const Vector3& point) const;
  bool FindTemporaryNoGo(const Vector3& point, CursorAreaHit* hit, const CGameObject* unit) const;
  bool FindPermanentNoGo(const Vector3& point, CursorAreaHit* hit, const CGameObject* unit) const;
  bool IsInTemporaryNoGo(const Vector3& point, const CGameObject* unit) const {
    return FindTemporaryNoGo(point, nullptr, unit);
  }
  bool IsInPermanentNoGo(const Vector3& point, const CGameObject* unit) const {
    return FindPermanentNoGo(point, nullptr, unit);
  }
  bool FindZoneAt(const Vector3& point, uint32_t* value, const CGameObject* unit) const;
  bool IsInAreaChain(const Vector3& point, const CGameObject* unit) const;
  // Every area of the area chain that holds the point sets the manual
  // trigger its value names and leaves the chain; true when one did.
  bool FireAreaChainEvents(const Vector3& point, const CGameObject* unit);

  // --- special-action targets (command_cursor_targets.cpp) ---
  // Null areas leave the entry without that area. False (nothing added)
  // without an object, without a target area for AddTarget, or with a
  // non-finite point or reach.
  bool AddTarget(CCursorTargetOwner* object, const CursorArea* target_area, const CursorArea* unit_area,
                 bool queue);
  bool AddTargetAt(CCursorTargetOwner* object, const Vector3& point, float reach, float unit_reach, bool queue);
  // Every entry of the object leaves the list.
  void RemoveTargetsWithKey(const CCursorTargetOwner* object);
  // Whether the entry applies to the unit (an AI actor) at the reference
  // point.
  bool TargetMatches(const CursorTargetEntry& entry, const Vector3& point, const CAIActor* unit) const;
  void CollectTargets(const Vector3& point, const CAIActor* unit, std::vector<const CursorTargetEntry*>* out) const;
  // The id of the matching target object of the greatest priority (the first
  // found on a tie), or -1.
  int32_t FindBestTarget(const Vector3& point, const CAIActor* unit) const;
  bool IsUnitAtAnyTarget(const CAIActor* unit, const Vector3& point) const;
  // The target object of the id, or null.
  CCursorTargetOwner* FindTargetObject(int32_t id) const;
  // Activates the special-action targets of the id for the unit at the point;
  // true when one was activated.
  bool TriggerTarget(CAIActor* unit_actor, uint32_t id, const Vector3& point);
  // The CrcString of the text key of the move menu's special entry, or 0;
  // the target object it came from through `entry` (null for the cursor's
  // own texts).
  uint32_t GetMoveMenuText(CCursorTargetOwner** entry) const;

  // --- talk targets ---
  // Lists the soldier with the label and value; refused (false) without a
  // soldier, with value 0, or when the list is full.
  bool AddTalkTarget(const char* label, const CAIActor* soldier, uint32_t value);
  void RemoveTalkTarget(const char* label);
  // Sends the fire team to the soldier when it is a listed talk target.
  void TalkToTarget(CAIActor* soldier);

  // --- paths ---
  CursorPath* AllocPathRecord(uint32_t owner, int32_t key);
  CursorPath* FindPathRecord(uint32_t owner, int32_t key);
  void SetPendingPath(const Vector3* points, int count);
  void CopyPendingPath(uint32_t owner, int32_t key);

  // --- drawing (command_cursor_draw.cpp) ---
  void Draw(const VornCamera* camera);
  // The cursor's three-dimensional part, drawn by the HUD presentation pass
  // inside its overlay bracket: the cursor's virtual operation, DrawIcons.
  void Draw3D(const VornCamera* camera);
  void DrawPath(const CursorPath& path, bool slot_path);
  void DrawPointerMarker();
  // The ring's mesh instance of `mesh`, or null.
  VornObject* RingMesh(uint32_t mesh) const;
  // Draws the ring's mesh instance in the ring's colour, then again in
  // `behind` where the scene hides it; false when the level has no instance.
  bool DrawRingMesh(uint32_t colour, uint32_t behind);
  // Lets the mesh instances go.
  void ReleaseRingMeshes();
  virtual void DrawIcons(const VornCamera* camera);
  // The see-through colour of the pointer arc's steps: alpha A, then A
  // minus A/8 (truncated) at each step.
  static uint8_t PointerArcAlpha(float marker_alpha, int step);
  // The icons' blink: (cos(t x 4 pi) + 1) x 0.5.
  static float IconPulse(float seconds);

  // --- the state ---
  Matrix44 camera_matrix{};
  bool has_camera = false;
  Vector3 look_axis_flat{1.0f, 0.0f, 0.0f};
  Vector3 side_axis_flat{0.0f, 0.0f, 1.0f};
  float zoom_factor = 1.0f;
  bool camera_zoomed = false;
  Vector3 committed_position{0.0f, 0.0f, 0.0f};
  Vector3 position{0.0f, 0.0f, 0.0f};
  Vector3 surface_normal{0.0f, 1.0f, 0.0f};
  CNavRegion* region = nullptr;
  // The controlled unit's region the reachable regions were marked from.
  CNavRegion* reach_region = nullptr;
  uint8_t facing_mode = 0;
  uint8_t facing_chosen = 0;
  Vector3 facing_direction{0.0f, 0.0f, 0.0f};
  Vector3 last_visible_position{0.0f, 0.0f, 0.0f};
  uint32_t mode = kCursorOff;
  // Parked straight from Off and not switched since: the ring follows the
  // controlled soldier.
  uint8_t parked_at_unit = 0;
  int32_t restricted_range = 0;
  CursorMarkerLook icons[kHoverKinds];
  CursorMarkerLook pointer_marker;
  CursorMarkerLook ring;
  // The instances of the meshes the ring and the waypoint markers show, one
  // a name of kRingMeshNames; null where the level has no such template.
  static constexpr int kRingMeshCount = 6;
  static const char* const kRingMeshNames[kRingMeshCount];
  VornObject* ring_meshes[kRingMeshCount] = {};
  // Draws the ring's mesh instance through it.
  CWorldMarkerBase ring_model;
  uint8_t meshes_loaded = 0;
  uint32_t trail_count = 0;
  float trail_decay = 6.0f;
  CursorPath path_slots[kPathSlots];
  CursorPath pending_path;
  // Where the selected team's members would stand after the move the
  // cursor aims (the AI's formation preview), in slot order.
  static constexpr int kFormationSlots = 5;
  Vector3 formation_slots[kFormationSlots] = {};
  uint32_t formation_slot_count = 0;
  // Takes up to five positions to show, with the fire-team slot of the
  // member at each (null: none known); a count outside 0..5 shows none. The
  // HUD's formation display lays them out.
  void ShowFormationSlots(const Vector3* points, const int32_t* slots, int count);
  // Draws the shown positions as ground markers in the colour.
  void DrawFormationSlots(uint32_t colour);
  uint32_t drawn_formation_slots = 0;
  uint32_t path_stamp = 0;
  Vector3 circle_table[13];
  uint32_t hover_kind = 0;
  uint32_t kind_under_casualty = 0;
  uint32_t shown_icon_kind = 0;
  uint8_t on_navigation = 0;
  float stick[2] = {0.0f, 0.0f};
  uint32_t offscreen_side = 0;
  uint32_t casualty_id = 0;
  uint32_t talk_unit_id = 0;
  // The drop under the cursor (hover kinds 13 to 15), or null.
  const CCasevacDrop* supply_drop = nullptr;
  // The navigation feature nearest the cursor (a wall cell of the level's
  // navigation data), whether the player's unit can reach it, and its low
  // cover bit (bit 7 of its flag word).
  const CNavCell* nav_feature = nullptr;
  uint8_t feature_reachable = 0;
  uint8_t cover_low = 0;
  uint8_t exit_areas_active = 0;
  uint8_t casevac_enabled = 1;
  float stick_input[2] = {0.0f, 0.0f};
  // A stick the console holds on the cursor (each frame's input while set).
  float held_stick[2] = {0.0f, 0.0f};
  // The open-at-soldier flags the input action raises while it opens the
  // cursor: the first places it at the soldier, the second holds the stick
  // until it is let go.
  uint8_t open_at_soldier[2] = {0, 0};
  uint32_t hint_index = 0;
  uint32_t shown_hint = 0;
  uint8_t path_alpha = 0;
  // What the last draw showed: the ring's mesh and colour, the primitives
  // written (ring, pointer, waypoint rings) and the waypoints drawn.
  uint32_t drawn_ring_mesh = 0;
  uint32_t drawn_ring_colour = 0;
  // Draws of the ring's mesh instance, and of its see-through pass.
  uint32_t ring_mesh_draws = 0;
  uint32_t ring_behind_draws = 0;
  uint32_t draws = 0;
  uint32_t drawn_lines = 0;
  uint32_t drawn_waypoints = 0;
  // Hover-icon transforms written to the renderer's matrix constants.
  uint32_t icon_transforms_pushed = 0;
  uint32_t ground_queries = 0;

  std::vector<CursorArea> exit_areas;
  std::vector<CursorArea> temporary_no_go;
  std::vector<CursorArea> permanent_no_go;
  std::vector<CursorArea> zones;
  std::vector<CursorArea> strike_areas;
  std::vector<CursorArea> area_chain;
  std::vector<CursorTalkTarget> talk_targets;
  std::vector<CursorTargetEntry> targets;
  uint32_t chain_events_fired = 0;
  uint32_t talk_requests = 0;
  uint32_t target_triggers = 0;
  // Lists whose refusal of a full list was logged (one line per list a level).
  uint32_t full_lists_logged = 0;

 private:
  CCommandCursor();
  bool AddArea(std::vector<CursorArea>& list, const CursorArea& area, const char* name);
  // The first entry of the area (and, with `by_value`, of its value) leaves.
  static bool RemoveArea(std::vector<CursorArea>& list, const CursorArea& area, bool by_value = false);
  bool StepAlongGround(const Vector3& point, Vector3* out_position, Vector3* out_normal, CNavRegion** out_region);
  bool AcceptMove(const Vector3& candidate, float base_height) const;
  bool GroundAt(const Vector3& point, float above, float below, Vector3* hit, Vector3* normal) const;
  bool TryPlacement(const Vector3& spot);
  void RefreshIcon();
};

// Whether the fire team of the handle still follows a path it was ordered
// along (a team move in formation or by buddy teams is running).
bool TeamShowsPath(uint32_t owner);

// The camera the cursors read: the renderer's current camera, else its
// main camera; null without a renderer or camera.
const VornCamera* CursorViewCamera();
// The world matrix the cursors and orders steer by: the cursor camera's,
// except while the view flies between units, when it is the view flown to
// (so the pad's orders go where they would once the view has arrived); null
// without a camera.
const Matrix44* CursorSteeringMatrix();

// The position of the controlled unit's soldier, or (0, 0, 0) without one.
Vector3 GetControlledUnitPosition();

class CTargetCursor {
 public:
  // Modes (the cone each opens).
  static constexpr uint32_t kModeNone = 0, kModeSmoke = 1, kModeFireSector = 2, kModeVehicleGun = 3;
  static constexpr uint32_t kTrailColour = 0xFFE28A0Cu;

  static CTargetCursor& Get();
  void Reset();
  void PlaceAt(const Vector3& point);
  void SetActive(bool on);
  void AimAlongCamera();
  void Turn(float x, float y, float dt);
  void TurnByRealClock(float x, float y);
  void SetZoomed(bool on);
  // The hidden flag of the HUD's side elements (a change rebuilds the
  // display).
  void SetHidden(bool on);
  void Update(float dt);
  void DrawTrail();
  void GetFireCone(FireCone* out) const { *out = fire_cone; }
  Vector3 GetAimPoint() const;
  float GetConeTangent() const;
  void BuildTransform();
  void UpdateFireCone();
  // Closes the cursor when it is open (active 0, state Off).
  void Close();

  Matrix44 transform{};
  uint32_t mode = kModeNone;
  uint8_t active = 0;
  uint32_t state = kCursorOff;
  float brightness = 0.0f;
  float yaw = 0.0f;
  float pitch = 0.0f;
  Vector3 origin{0.0f, 0.0f, 0.0f};
  Vector3 anchor{0.0f, 0.0f, 0.0f};
  Vector3 anchor_offset{0.0f, 0.0f, 0.0f};
  float trail_clock = 0.0f;
  float trail_phase = 0.0f;
  uint8_t zoomed = 0;
  // Hidden with the HUD's side elements; a change marks the display to be
  // rebuilt at the next update.
  uint8_t hidden = 0;
  uint8_t rebuild_display = 0;
  FireCone fire_cone;
  CHUDLineTracer trail;

 private:
  CTargetCursor();
};

// What the targeting HUD states do with the target cursor: mode is the
// cursor mode the state opens (0 for a state that only holds the cursor).
void EnterTargetingState(uint32_t mode);
void UpdateTargetingState(uint32_t mode);
void ExitTargetingState();

// The aiming device of a grenade throw of the player's fire team: while the
// HUD's grenade state runs, the stick turns the aim and sets how far and how
// steeply the grenade goes, and each frame the flight is previewed from the
// thrower's hand to where it comes to rest.
class CGrenadeCursor {
 public:
  static constexpr int32_t kTypeSmoke = 1, kTypeFrag = 2;
  static constexpr int kPathCapacity = 64;

  static CGrenadeCursor& Get();
  // Opens the cursor for the soldier (aim along the camera, range and
  // elevation at the range fraction 0.7) or closes it (null).
  void SetActive(bool open, CAISoldier* soldier);
  // Once a frame while the grenade state runs: closes on the HUD's order
  // block, else the limits, the throw and every tenth turn the aim message.
  void Update();
  // A stick axis: `axis` the hash of "X_AXIS", "Y_AXIS" or "W_AXIS".
  void ApplyStickInput(uint32_t axis, float x, float y, float dt);
  void SetGrenadeType(int32_t type);
  void SetYaw(float angle);
  void SetRange(float value);
  void SetRangeFraction(float value);
  void UpdateLimits();
  void ComputeThrow();
  // The launch of a throw along the horizontal aim at the elevation (degrees)
  // with the speed: speed x unit(aim.x cos e, sin e, aim.z cos e).
  static Vector3 LaunchVelocity(const Vector3& aim, float elevation_degrees, float speed);
  void UpdateReleaseSide();
  bool IsTargetFarFromThrower() const;
  // The path's colours: a frag that comes to rest within 10 of the thrower
  // starts in the HUD's error colour, any other throw in its foreground
  // colour; both fade to its hit colour.
  void UpdatePathColours();
  // Level teardown: closed, no thrower (the aim settings stay).
  void Reset();
  // The grenade-aiming cursor's draw (the level draw's grenade pass): the
  // open cursor's path (grenade_path_draw.cpp).
  void Draw(const VornCamera* camera);
  // The dashed ribbon and outline of the path's points (nothing for fewer
  // than 2; at most the path's capacity are drawn).
  void DrawPath(const Vector3* points, int32_t count);

  uint8_t active = 0;
  CHuman* thrower = nullptr;
  CAISoldier* thrower_actor = nullptr;
  // The thrower's network id while the cursor is open (0xFFFFFFFF for a
  // soldier without one): Update looks him up by it before reading him.
  uint32_t thrower_id = 0xFFFFFFFFu;
  float elevation = 0.0f, elevation_min = 0.0f, elevation_max = 0.0f;
  float range = 0.0f, range_min = 0.0f, range_max = 0.0f;
  float range_fraction = 0.7f;
  float start_colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  float end_colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  int32_t path_count = 0;
  Vector3 path[kPathCapacity] = {};
  Vector3 release_point{0.0f, 0.0f, 0.0f};
  Vector3 launch_velocity{0.0f, 0.0f, 0.0f};
  // Where the grenade comes to rest.
  float target[3] = {0.0f, 0.0f, 0.0f};
  uint8_t standard_release = 0;
  int32_t release_side = 0;
  int32_t grenade_type = kTypeFrag;
  float yaw = 0.0f;
  Vector3 aim_direction{1.0f, 0.0f, 0.0f};
  // The command cursor's modes: Off, Active, Held, Parked.
  uint32_t mode = 1;
  uint8_t axis_toggle = 0;
  // What the last path drawing wrote: vertices of each primitive, ribbon
  // and outline indices.
  uint32_t drawn_vertices = 0;
  uint32_t drawn_ribbon_indices = 0;
  uint32_t drawn_outline_indices = 0;

 private:
  CGrenadeCursor();
};

// Releases the grenade path's shared material (every change of application
// state); the next drawing makes it again.
void ReleaseGrenadePathMaterial();

