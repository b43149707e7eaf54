#pragma once
// Spawn nodes: the places on the map, each laid out by a waypoint path of
// the level, where spawned units enter the world and where units may leave
// it again. The node's name is its path's name, its position the path's
// first waypoint; the further waypoints are where a spawned unit heads for.
#include <cstdint>
#include <memory>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "script/waypoint_path.h"

class CBitStream;
class CCore;
class CScoreZoneObjective;

// Owner factions of a node: anybody, nobody.
inline constexpr uint32_t kAnyFaction = CrcStringConst("ANY_FACTION");
inline constexpr uint32_t kNoFaction = CrcStringConst("NO_FACTION");
static_assert(kAnyFaction == 0xBBEC8AE6u && kNoFaction == 0xE44CCDE9u);
// The name of the waypoint a unit spawned in place starts from.
inline constexpr uint32_t kSpawnStartName = CrcStringConst("SpawnStart");
static_assert(kSpawnStartName == 0x3F2D4BE8u);
// The region flag of a node that can be destroyed.
inline constexpr uint32_t kDestructibleRegionFlag = 0x100;
// The group id the cells leading into a blocked node's region carry.
inline constexpr uint32_t kCubbyholeBlockedGroup = CrcStringConst("GRP_CubbyholeBlocked");
static_assert(kCubbyholeBlockedGroup == 0x2B82EE06u);

// Unlists a node's score objective from the objective manager and frees it.
struct ScoreObjectiveRelease {
  void operator()(CScoreZoneObjective* objective) const;
};

struct CSpawnNode {
  // Hold word 2: deactivated by the script, or destroyed.
  static constexpr int32_t kDestroyed = 2;
  static constexpr int32_t kHeld = 2;

  uint32_t name_hash = 0;  // the path's name hash
  int32_t state = 0;       // the hold word: 0 available, 2 held
  // The node's path: the manager's nodes point at their own copy of the
  // script manager's path (whose list may move as paths are added).
  const CWaypointPath* path = nullptr;
  float check_timer = 0.0f;
  uint32_t owner_faction = kAnyFaction;
  uint32_t fodder_group = 0;
  uint32_t reserves_faction = 0;
  int32_t attrition_amount = 0;
  float attrition_delay = 0.0f;
  float attrition_timer = 0.0f;
  int32_t capture_gain = 0;
  int32_t capture_loss = 0;
  int32_t initial_reserves = 0;
  int32_t reserves = 0;
  uint32_t objective_message = 0;
  uint32_t destroyed_trigger = 0;
  uint32_t captured_trigger = 0;
  uint32_t capture_group = 0;  // the capture group's id, 0 for none
  uint32_t capture_area = 0;   // the capture area's box name, 0 for none
  uint32_t prop = 0;           // the colour prop's name hash, 0 for none
  bool in_use = false;
  bool destructible = false;
  bool casualty_point = false;
  bool capturable = false;
  bool blocked = false;
  bool score_zone = false;
  bool despawn_node = false;
  bool despawn_on_score = true;
  bool always_on_map = false;
  CWaypointPath own_path{};
  // The objective shown while the node is a scoring place: owned, and
  // listed with the objective manager while it lives.
  std::unique_ptr<CScoreZoneObjective, ScoreObjectiveRelease> score_objective{};

  // Takes a copy of the path as the node's own.
  void SetPath(const CWaypointPath& from) {
    own_path = from;
    path = &own_path;
  }

  // Every field back to its start value except path, name and owner; the
  // score objective is unlisted and freed.
  void Reset();
  // The owner faction; the marker prop, when the node has one, takes the
  // owner's colour (MarkerTint).
  void SetOwner(uint32_t faction);
  void SetOwnerFaction(uint32_t faction) { SetOwner(faction); }
  // A change of owner: the old owner loses up to the capture loss to the
  // node, the new one gains up to the capture gain from it (unlimited
  // counts stay unlimited, none below 0), the owner is set and the
  // captured trigger raised. Nothing for the current owner.
  void Capture(uint32_t new_owner);
  // A destructible node is held for good (hold word 2): its destroyed
  // trigger is raised and its marker prop hidden.
  void Destroy();
  // The capture area (a box of the level, by name; "<None>" is none).
  void SetCaptureArea(uint32_t area_name);
  // Attrition over `seconds` (the spawn manager passes 1.0 once a second):
  // with an amount and a capture area, while enemies of the reserves
  // faction stand in the area and none of its own, the attrition timer runs;
  // at 0 it starts again at the delay and the faction loses the amount.
  void UpdateAttrition(float seconds);
  // A unit arrives at the node to leave play (CSpawnManager::
  // OnMemberDespawnAtNode): true when the node takes it; a scoring node
  // that lets its scorers play on keeps it (false).
  bool ReceiveUnit(CCore* unit);
  // Sets the destructible flag and sets or clears kDestructibleRegionFlag
  // of the navigation region under the node's first position (none there:
  // only the flag changes).
  void SetDestructible(bool on);
  // Sets the blocked flag and closes (or opens) the way into the navigation
  // region under the node's first position: the neighbours' cells leading
  // into it get the barrier bit and kCubbyholeBlockedGroup, or lose both.
  // Without a region only the flag changes.
  void SetBlocked(bool on);
  // Keeps the message and the despawn-on-score flag. Shown: creates the
  // node's objective once (active, at the first position, the message as
  // both texts) and lists it with the objective manager; not shown: an
  // existing one is unlisted and freed.
  void SetScoreObjective(bool despawn_on_score, bool show, uint32_t message);
  int WaypointCount() const;
  // The path's first waypoint's position; the origin without a path.
  Vector3 Position() const;
  const CWaypoint* FirstWaypoint() const;
  // With 3 or more waypoints the distance from the first to the last; else 0.
  float PathLength() const;
  // The waypoint a spawned unit heads for: n = 1 gives 0, n = 2 or 3 gives 1,
  // index -1 draws 1 + NextBelow (n - 2) from the scripts' generator, any
  // other index is clamped to [1, n - 2]. Null without waypoints.
  const CWaypoint* PickPathPoint(int index) const;
  // The same, except that a member of a script group drawing at random
  // (negative index) takes a waypoint it may go to when there is one.
  const CWaypoint* PickFreePathPoint(const CCore* core, int index) const;
  // The node allows the core's faction and no live unit hostile to the
  // core's side stands within the node's reach.
  bool AcceptsFaction(const CCore* core) const;
  // Whole-world snapshot share: pass 0/1 the values, 2/3 the names of what
  // the node refers to (pass 3 makes a saved score objective again under its
  // saved name and closes a blocked node's region again).
  void Serialize(CBitStream& stream, int pass);
};

// The tint of a node's marker prop for the owner: light grey for anybody,
// dark grey for nobody or a name that is no faction, else the faction's
// colour, each fully opaque.
inline constexpr uint32_t kMarkerAnyFaction = 0xFFE6E6E6u;
inline constexpr uint32_t kMarkerNoFaction = 0xFF323232u;
uint32_t MarkerTint(uint32_t owner);

// The hold word is 0, the owner is not "NO_FACTION" and it is "ANY_FACTION"
// or the faction itself.
bool NodeAllowsFaction(const CSpawnNode* node, uint32_t faction);
// A core is given, the node is a score zone, the core carries a flag and
// the node takes the core's faction.
bool CanScoreAtNode(const CCore* core, const CSpawnNode* node);
// False without a core; else NodeAllowsFaction for the core's faction.
bool NodeAllowsUnit(const CCore* core, const CSpawnNode* node);
