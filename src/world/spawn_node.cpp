/*
 * Implements a spawn node: a place on a script path where units appear, are received or score,
 * with an owner that decides which factions may use it. Its position comes from the path's first
 * waypoint, and region marking, blocking, objectives and hostile checks all start from that point.
 * NodeAllowsFaction is the shared gate behind the unit, scoring and acceptance tests. Received
 * units are handed to the spawn manager, whose live actor list is also what AcceptsFaction
 * searches. Saving takes two pairs of passes, plain values first and then names, because the path
 * must be in place before the score objective is rebuilt on it.
 */
#include "world/spawn_node.h"

#include <type_traits>
#include <vector>

#include "ai/ai_actor.h"
#include "ai/nav/nav_region.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/time/game_random.h"
#include "rules/faction_manager.h"
#include "script/npc/group_member_script.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/flag.h"
#include "world/mode_object.h"
#include "world/objectives.h"
#include "world/prop.h"
#include "world/world_services.h"

// The faction's colour gets its top byte forced to full: 0x00336699 becomes 0xFF336699. An owner
// that FindFaction does not know is tinted like no faction at all.
uint32_t MarkerTint(uint32_t owner) {
  if (owner == kAnyFaction) return kMarkerAnyFaction;
  const CFaction* faction = owner != kNoFaction ? CFactionManager::Get().FindFaction(owner) : nullptr;
  return faction != nullptr ? faction->colour | 0xFF000000u : kMarkerNoFaction;
}

// The owner is stored even when there is no marker: a prop of 0 means none, and an id the registry
// cannot find is passed over.
void CSpawnNode::SetOwner(uint32_t faction) {
  owner_faction = faction;
  if (prop == 0) return;
  if (CProp* marker = CWorldRegistry::Get().FindObject(prop)) marker->SetTint(MarkerTint(faction));
}

bool CSpawnNode::ReceiveUnit(CCore* unit) { return CSpawnManager::Get().OnMemberDespawnAtNode(unit, this); }

// The null tests must stay first, as the later terms dereference both pointers. The unit has to
// carry at least one flag, and the node must be in state 0 with an owner that admits its faction.
bool CanScoreAtNode(const CCore* core, const CSpawnNode* node) {
  return core != nullptr && node != nullptr && node->score_zone &&
         CountItemsOfType(core->FindInventory(), kModeFlag) >= 1 && NodeAllowsFaction(node, core->GetFaction());
}

namespace {

// The navigation region under the node's first position (tolerance 2.0).
CNavRegion* NodeRegion(const CSpawnNode& node) {
  const Vector3 at = node.Position();
  const Vector4 point{at.x, at.y, at.z, 1.0f};
  return CNavWorld::FindRegionAtPoint(CNavWorld::Get(), &point, nullptr, 2.0f);
}

// Resetting the pointer runs ScoreObjectiveRelease, which takes the objective off the manager's
// list before deleting it.
void DropScoreObjective(CSpawnNode& node) { node.score_objective.reset(); }

// A new listed score objective at the node, under the name given (0 keeps
// the one it was made with).
void MakeScoreObjective(CSpawnNode& node, uint32_t name) {
  auto* objective = new CScoreZoneObjective;
  if (name != 0) objective->name = name;
  objective->SetActive(true);
  objective->position = node.Position();
  objective->description = node.objective_message;
  objective->short_description = node.objective_message;
  // Storing the new objective first releases any old one, so the old entry leaves the objective
  // list before the new one joins it. The node owns the object; the manager is handed a plain
  // pointer.
  node.score_objective.reset(objective);
  CObjectiveManager::Get().Add(objective);
}

}  // namespace

void ScoreObjectiveRelease::operator()(CScoreZoneObjective* objective) const {
  // Removal must precede the delete, or the manager would be left with a pointer to freed memory.
  CObjectiveManager::Get().Remove(objective);
  delete objective;
}

// The mark belongs to the region, not to the node, and CSpawnManager::HandleExplosionInRegion
// tests it there. With no region under the node just the node's own flag changes.
void CSpawnNode::SetDestructible(bool on) {
  destructible = on;
  CNavRegion* region = NodeRegion(*this);
  LOG_INFO(logcat::kSpawn, "spawn node %08X %s, %s", name_hash, on ? "destructible" : "not destructible",
           region != nullptr ? "its region marked" : "no region at it");
  if (region == nullptr) return;
  // Sets or clears the one flag and keeps the region's other flags as they are.
  region->SetFlags(on ? region->Flags() | kDestructibleRegionFlag : region->Flags() & ~kDestructibleRegionFlag);
}

void CSpawnNode::SetBlocked(bool on) {
  blocked = on;
  const int cells = CNavWorld::SetEntrancesBlocked(NodeRegion(*this), kCubbyholeBlockedGroup, on);
  LOG_INFO(logcat::kSpawn, "spawn node %08X %s: %d cells leading in", name_hash, on ? "blocked" : "opened", cells);
}

void CSpawnNode::SetScoreObjective(bool despawn_on_score_flag, bool show, uint32_t message) {
  objective_message = message;
  despawn_on_score = despawn_on_score_flag;
  if (show && score_objective == nullptr) {
    MakeScoreObjective(*this, 0);
    LOG_INFO(logcat::kSpawn, "spawn node %08X: score objective %08X listed", name_hash, score_objective->GetName());
  } else if (!show && score_objective != nullptr) {
    // Logged before the drop because the name is read from the objective, which the drop deletes.
    LOG_INFO(logcat::kSpawn, "spawn node %08X: score objective %08X removed", name_hash, score_objective->GetName());
    DropScoreObjective(*this);
  }
}

// Clears the node's settings but leaves its path and name hash. State 0 is the one
// NodeAllowsFaction requires, and a check timer of 0 makes the node due at the next UpdateNodes
// unless it is held by then.
void CSpawnNode::Reset() {
  DropScoreObjective(*this);
  state = 0;
  check_timer = 0.0f;
  fodder_group = 0;
  reserves_faction = 0;
  attrition_amount = 0;
  attrition_delay = 0.0f;
  attrition_timer = 0.0f;
  capture_area = 0;
  capture_gain = 0;
  capture_loss = 0;
  initial_reserves = 0;
  reserves = 0;
  objective_message = 0;
  destroyed_trigger = 0;
  captured_trigger = 0;
  capture_group = 0;
  prop = 0;
  in_use = destructible = casualty_point = capturable = blocked = score_zone = despawn_node = always_on_map = false;
  despawn_on_score = true;
}

int CSpawnNode::WaypointCount() const { return path != nullptr ? path->WaypointCount() : 0; }

// The pointer reaches into the path's own waypoint storage, so it is good only as long as that
// storage is.
const CWaypoint* CSpawnNode::FirstWaypoint() const { return WaypointCount() > 0 ? &path->waypoints[0] : nullptr; }

// A node without waypoints reports the origin, which callers cannot tell from a real position
// there.
Vector3 CSpawnNode::Position() const {
  const CWaypoint* first = FirstWaypoint();
  return first != nullptr ? first->position : Vector3{0.0f, 0.0f, 0.0f};
}

// Measures the straight line from first to last waypoint, not the route: (0,0,0), (10,0,0),
// (10,0,10) give about 14.1, not 20. Fewer than three waypoints give 0.
float CSpawnNode::PathLength() const {
  const int n = WaypointCount();
  if (n < 3) return 0.0f;
  return vec3::Length(vec3::Sub(path->waypoints[static_cast<size_t>(n - 1)].position, path->waypoints[0].position));
}

// With four or more waypoints the first and last are left out. For five, -1 draws from 1 to 3,
// index 0 becomes 1 and index 7 becomes 3. Two or three waypoints give the second one whatever the
// index; no waypoints give null.
const CWaypoint* CSpawnNode::PickPathPoint(int index) const {
  const int n = WaypointCount();
  if (n <= 0) return nullptr;
  if (n == 1) return &path->waypoints[0];
  if (n <= 3) return &path->waypoints[1];
  int pick = 0;
  if (index == -1) {
    pick = 1 + static_cast<int>(CGameRandom::Get().Generator(CGameRandom::kScripts).NextBelow(
                   static_cast<uint32_t>(n - 2)));
  } else {
    pick = index < 1 ? 1 : (index > n - 2 ? n - 2 : index);
  }
  return &path->waypoints[static_cast<size_t>(pick)];
}

// Adds a test for free destinations to PickPathPoint, for soldiers and civilians with a group
// member script and a negative index. Other calls go straight to PickPathPoint.
const CWaypoint* CSpawnNode::PickFreePathPoint(const CCore* core, int index) const {
  const int n = WaypointCount();
  const bool member = core != nullptr &&
                      (core->control_kind == kCoreControlCivilian || core->control_kind == kCoreControlSoldier) &&
                      core->GetGroupMemberScript() != nullptr;
  if (!member || index >= 0 || n <= 0) return PickPathPoint(index);
  if (n == 1) return &path->waypoints[0];
  if (n <= 3) return &path->waypoints[1];
  std::vector<const CWaypoint*> free;
  for (int i = 1; i <= n - 2; ++i) {
    const CWaypoint& point = path->waypoints[static_cast<size_t>(i)];
    if (core->GetGroupMemberScript()->IsDestinationFree(point.position)) free.push_back(&point);
  }
  // When every inner point is taken, the ordinary pick is used, so the unit still gets a
  // destination, possibly an occupied one.
  if (free.empty()) return PickPathPoint(index);
  const uint32_t pick =
      CGameRandom::Get().Generator(CGameRandom::kScripts).NextBelow(static_cast<uint32_t>(free.size()));
  return free[pick];
}

// A null node, a state other than 0 or an owner of kNoFaction refuses everyone, even when the
// faction asked about is kNoFaction too.
bool NodeAllowsFaction(const CSpawnNode* node, uint32_t faction) {
  if (node == nullptr || node->state != 0 || node->owner_faction == kNoFaction) return false;
  return node->owner_faction == kAnyFaction || node->owner_faction == faction;
}

bool NodeAllowsUnit(const CCore* core, const CSpawnNode* node) {
  return core != nullptr && NodeAllowsFaction(node, core->GetFaction());
}

// Beyond the owner test, one hostile actor still in action within the path's length of the first
// waypoint is enough to refuse. Actors out of action do not count.
bool CSpawnNode::AcceptsFaction(const CCore* core) const {
  if (core == nullptr || !NodeAllowsFaction(this, core->GetFaction())) return false;
  const float reach = PathLength();
  const Vector3 at = Position();
  const uint32_t side = core->GetSide();
  for (const CAIActor* actor : CSpawnManager::Get().live_actors) {
    if (actor == nullptr || actor->IsOutOfAction()) continue;
    if (AIIsWithinReach(at, actor->GetPosition(), reach) && actor->IsHostileToSide(side)) return false;
  }
  return true;
}

void CSpawnNode::Serialize(CBitStream& stream, int pass) {
  // One list of fields serves both directions, so the write and read order cannot drift apart.
  // Values travel as 32 unsigned bits and are cast back: a signed -1 goes out as 0xFFFFFFFF and
  // returns as -1.
  auto word = [&](auto& field) {
    using T = std::remove_reference_t<decltype(field)>;
    if constexpr (std::is_same_v<T, float>) {
      if (pass == 0) stream.WriteFloat(field); else field = stream.ReadFloat();
    } else {
      if (pass == 0) stream.WriteBits(static_cast<uint32_t>(field), 32); else field = static_cast<T>(stream.ReadBits(32));
    }
  };
  auto flag = [&](bool& field) {
    if (pass == 0) stream.WriteBool(field); else field = stream.ReadBool();
  };
  if (pass == 0 || pass == 1) {
    word(state);
    word(check_timer);
    word(owner_faction);
    word(fodder_group);
    word(reserves_faction);
    word(attrition_amount);
    word(attrition_delay);
    word(attrition_timer);
    word(capture_gain);
    word(capture_loss);
    word(initial_reserves);
    word(reserves);
    word(objective_message);
    word(destroyed_trigger);
    word(captured_trigger);
    for (bool* f : {&in_use, &destructible, &casualty_point, &capturable, &blocked, &score_zone, &despawn_node,
                    &despawn_on_score, &always_on_map})
      flag(*f);
  } else if (pass == 2) {
    // Name 0 stands for no objective or no path; pass 3 reads these five words in the same order.
    stream.WriteBits(capture_area, 32);
    stream.WriteBits(capture_group, 32);
    stream.WriteBits(score_objective != nullptr ? score_objective->GetName() : 0u, 32);
    stream.WriteBits(path != nullptr ? path->name_hash : 0u, 32);
    stream.WriteBits(prop, 32);
  } else if (pass == 3) {
    capture_area = stream.ReadBits(32);
    capture_group = stream.ReadBits(32);
    // The name is held until the path is set, because MakeScoreObjective copies the node's
    // position from the path. The message it also copies was restored in pass 1.
    const uint32_t objective_name = stream.ReadBits(32);
    const uint32_t path_name = stream.ReadBits(32);
    // A name the level does not hold keeps the node's own path.
    if (const CWaypointPath* found = CScriptManager::Get().FindPath(path_name)) SetPath(*found);
    prop = stream.ReadBits(32);
    // Objectives are not saved themselves: the node's is made again under its
    // saved name (one made before the load goes first, never listed twice).
    DropScoreObjective(*this);
    if (objective_name != 0) MakeScoreObjective(*this, objective_name);
    // The cells were read from the level afresh: close them again.
    if (blocked) SetBlocked(true);
  }
}
