// The spawn manager itself: its life, its nodes and look-ups, its counts,
// the frame step and its share of the whole-world snapshot.
#include <algorithm>
#include <cmath>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/core_registry.h"
#include "ai/nav/nav_region.h"
#include "app/profile/campaign_list.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "rules/faction_manager.h"
#include "rules/score_keeper.h"
#include "script/npc/game_mode_registry.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_script.h"
#include "script/script_manager.h"
#include "script/waypoint_path.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/flag.h"
#include "world/mode_object.h"
#include "world/spawn_encounter.h"
#include "world/spawn_node.h"
#include "world/spawn_roster.h"
#include "world/world_services.h"

namespace {

// Clamped at 0 because both values are unsigned: with a size of 100 and a position of 108, a plain
// subtraction would wrap to 4294967288 and let an oversized count pass ReadCount.
uint32_t ManagerBitsLeft(const CBitStream& stream) {
  const uint32_t size = stream.GetSize();
  const uint32_t at = stream.GetPosition();
  return size > at ? size - at : 0;
}

// A null core counts as not scripted, so the counters below can pass in the result of a failed
// look-up.
bool IsScripted(const CCore* core) {
  return core != nullptr && (core->control_kind == kCoreControlCivilian || core->control_kind == kCoreControlSoldier);
}

}  // namespace

// The cast gives null for a core without a script or with a script of another class, so callers
// must test the result.
CGroupMemberScript* CCore::GetGroupMemberScript() const { return dynamic_cast<CGroupMemberScript*>(GetScript()); }

// Gives the script just when its AI state differs from kAIStateNormal; null therefore means either
// no group member script or one in the normal state.
CGroupMemberScript* CCore::GetGroupMemberScriptChecked() const {
  CGroupMemberScript* member = GetGroupMemberScript();
  return member != nullptr && member->GetAIState() != CGroupMemberScript::kAIStateNormal ? member : nullptr;
}

// Built at the first call. The constructor calls RosterBlock(), so the block is complete before
// the manager is and is destroyed after it.
CSpawnManager& CSpawnManager::Get() {
  static CSpawnManager manager;
  return manager;
}

// Every list starts empty and the limit at 16; only the block is cleared.
CSpawnManager::CSpawnManager() { RosterBlock().Clear(); }

// The level teardown emptied the lists before the program ends; what is
// left here holds no level object.
CSpawnManager::~CSpawnManager() = default;

CSpawnRoster& CSpawnManager::Roster() {
  static CSpawnRoster roster;
  return roster;
}

// The block is the roster's exchange copy: LoadRoster either fills the roster from it or writes
// the roster into it.
CSpawnRosterBlock& CSpawnManager::RosterBlock() {
  static CSpawnRosterBlock block;
  return block;
}

// Returns the manager to its empty state. Order matters: live units are despawned while their
// cores still exist, then the level's cores are deleted, then the lists that merely pointed at
// them are cleared. The objects deleted here are those in encounters, level_cores and
// owned_nodes_; the other lists hold borrowed pointers.
void CSpawnManager::Reset() {
  TraceCall("CSpawnManager::Reset");
  for (CSpawnEncounter* encounter : encounters) delete encounter;
  encounters.clear();
  to_activate.clear();
  initial_owners.clear();
  for (CAIActor* actor : live_actors) {
    if (CCore* core = actor != nullptr ? FindCoreOfActor(actor) : nullptr) core->DespawnUnit();
  }
  live_actors.clear();
  spawn_queue.clear();
  for (CCore* core : level_cores) {
    // RemoveCore is given the pointer while the object is still alive, so it has to come before
    // the delete.
    RemoveCore(core);
    delete core;
  }
  level_cores.clear();
  // What is left in the table belongs to no level any more.
  CCoreRegistry::Reset();
  // These lists can still hold pointers to cores deleted above, so nothing may follow their
  // entries before they are emptied.
  cores.clear();
  despawn_now.clear();
  despawn_delayed.clear();
  delayed_cores = 0;
  live_limit = kDefaultLiveLimit;
  death_delay = 0.0f;
  rubble_anchors.clear();
  ReleaseRubble();
  Roster().Reset();
  // A node from AddNodeFromPath stands in both owned_nodes_ and spawn_nodes. It is deleted through
  // the first list; the second is just emptied, since deleting there too would free it twice.
  for (CSpawnNode* node : owned_nodes_) delete node;
  owned_nodes_.clear();
  spawn_nodes.clear();
  replacements_made = 0;
  RosterBlock().Clear();
  units_created = 0;
  refused_records = 0;
  nodes.clear();
}

// Makes a node on a script path and takes ownership of it. The result is null when the path is
// unknown or has no waypoints. There is no test for an earlier node on the same path: a second
// call adds a second node, while FindSpawnNode goes on returning the first.
CSpawnNode* CSpawnManager::AddNodeFromPath(uint32_t path_hash) {
  TraceCall("CSpawnManager::AddNodeFromPath");
  const CWaypointPath* path = CScriptManager::Get().FindPath(path_hash);
  if (path == nullptr || path->WaypointCount() < 1) return nullptr;
  auto* node = new CSpawnNode;
  node->name_hash = path_hash;
  node->SetPath(*path);
  owned_nodes_.push_back(node);
  spawn_nodes.push_back(node);
  const Vector3 at = node->Position();
  LOG_INFO(logcat::kWorld, "spawn node %08X: %d waypoints from (%.1f, %.1f, %.1f)", path_hash, path->WaypointCount(), at.x,
           at.y, at.z);
  return node;
}

// Keeps the pointer without owning it: Reset clears this list and deletes nothing through it.
void CSpawnManager::AddNode(VornObject* node) { nodes.push_back(node); }

// The counter rises on each call, even when the region is null or lacks the flag. The flag tested
// is the one CSpawnNode::SetDestructible puts on the region under a node.
void CSpawnManager::HandleExplosionInRegion(CNavRegion* region, CGameObject* cause) {
  TraceCall("CSpawnManager::HandleExplosionInRegion");
  ++explosions_in_regions;
  if (region == nullptr || (region->Flags() & kDestructibleRegionFlag) == 0) return;
  DestroyNodesInRegion(region, CoreOfUnit(cause));
}

// Returns true except after a scored flag, where the node's despawn_on_score gives the answer. A
// score zone returns from its own branch, so a unit received there does not go back into the
// faction's reserves.
bool CSpawnManager::OnMemberDespawnAtNode(CCore* core, CSpawnNode* node) {
  if (core == nullptr || node == nullptr) return true;
  if (node->score_zone) {
    CModeItem* item = FindItemOfType(core->FindInventory(), kModeFlag);
    if (item == nullptr) return true;
    // The static_cast makes no run-time check; it relies on every item of type kModeFlag being a
    // CFlag.
    static_cast<CFlag*>(item)->Capture();
    CScoreKeeper::Get().RecordCapture(core);
    CScriptManager::Get().GameModeRegistry().SetMessageText("Score!", CGameModeRegistry::kMessageSeconds);
    LOG_INFO(logcat::kSpawn, "spawn node %08X: %08X scores a flag (capture recorded, kind %d)", node->name_hash,
             core->entity_id, kScoreCapture);
    return node->despawn_on_score;
  }
  CFaction* faction = CFactionManager::Get().FindFaction(node->reserves_faction);
  // A fodder_group of 0 skips the look-up, leaves group null and so gives no reserve back.
  const CGroupManager::Group* group =
      node->fodder_group != 0 ? CGroupManager::Get().FindGroup(node->fodder_group) : nullptr;
  // Reserves of -1 are left alone, because adding 1 would turn that value into 0. Any other count
  // rises by one for a member of the fodder group, for example from 4 to 5.
  if (faction != nullptr && group != nullptr && group->ContainsUnit(core) && faction->GetReserves() != -1) {
    faction->AddReserves(1);
    LOG_INFO(logcat::kSpawn, "spawn node %08X: %08X back in reserve (%d)", node->name_hash, core->entity_id,
             faction->GetReserves());
  }
  return true;
}

void CSpawnManager::AddCoreWithDelay(const CCore* core, int32_t delay) {
  // A core taken back (a retired corpse, a body blown apart, a casualty
  // carried off, a slot's units handed back): out of play now, its unit
  // released after the despawn delay when asked, at the next frame when not.
  // Only a core of this manager's list is taken; a core already queued is
  // queued once.
  if (core == nullptr) return;
  // The search also turns the const pointer passed in into the list's own non-const one, which
  // DespawnCoreDelayed is then given.
  const auto own = std::find(cores.begin(), cores.end(), core);
  if (own == cores.end()) {
    LOG_WARN(logcat::kSpawn, "taken back: core %08X is not the spawn manager's", core->entity_id);
    return;
  }
  ++delayed_cores;
  DespawnCoreDelayed(*own, delay != 0);
}

CSpawnNode* CSpawnManager::FindSpawnNode(uint32_t name_hash) const {
  for (CSpawnNode* node : spawn_nodes)
    if (node->name_hash == name_hash) return node;
  return nullptr;
}

// The encounter stays owned by the manager. Reset and pass 1 of Serialize delete encounters, so
// the pointer must not be kept across either.
CSpawnEncounter* CSpawnManager::FindEncounter(uint32_t name_hash) const {
  for (CSpawnEncounter* encounter : encounters)
    if (encounter->name == name_hash) return encounter;
  return nullptr;
}

// Takes the closest node in a straight line among those in use whose state and owner admit the
// faction. On a tie the earlier node stays: distances of 8, 5 and 5 give the second node. Null
// when no node qualifies.
CSpawnNode* CSpawnManager::FindNearestSpawnNode(const Vector3& point, uint32_t faction) const {
  CSpawnNode* best = nullptr;
  float best_distance = 0.0f;
  for (CSpawnNode* node : spawn_nodes) {
    if (!node->in_use || !NodeAllowsFaction(node, faction)) continue;
    const float distance = vec3::Length(vec3::Sub(point, node->Position()));
    // best_distance starts at 0, which no distance can undercut, so the null test is what lets the
    // first candidate in.
    if (best == nullptr || distance < best_distance) {
      best = node;
      best_distance = distance;
    }
  }
  return best;
}

// Unlike FindNearestSpawnNode, this ignores the node's state and owner. With no node in use it
// returns false and leaves out untouched; out may be null when the caller just wants the answer.
bool CSpawnManager::FindNearestNodePosition(const Vector3& point, Vector3* out) const {
  const CSpawnNode* best = nullptr;
  float best_distance = 0.0f;
  for (const CSpawnNode* node : spawn_nodes) {
    if (!node->in_use) continue;
    const float distance = vec3::Length(vec3::Sub(point, node->Position()));
    if (best == nullptr || distance < best_distance) {
      best = node;
      best_distance = distance;
    }
  }
  if (best != nullptr && out != nullptr) *out = best->Position();
  return best != nullptr;
}

// The count is returned as a float because SurplusToCull sets it against live_limit, a float.
float CSpawnManager::CountLiveScripted() const {
  int n = 0;
  for (const CAIActor* actor : live_actors) n += IsScripted(FindCoreOfActor(actor)) ? 1 : 0;
  return static_cast<float>(n);
}

float CSpawnManager::CountQueuedScripted() const {
  int n = 0;
  for (const CCore* core : spawn_queue) n += IsScripted(core) ? 1 : 0;
  return static_cast<float>(n);
}

// Matches the encounter name stored on each live unit's core; the encounter's own members list is
// not consulted.
int32_t CSpawnManager::CountLiveMembers(uint32_t encounter_name) const {
  int32_t n = 0;
  for (const CAIActor* actor : live_actors) {
    const CCore* core = FindCoreOfActor(actor);
    n += core != nullptr && core->spawning_encounter == encounter_name ? 1 : 0;
  }
  return n;
}

void CSpawnManager::UpdateNodes(float step_seconds) {
  TraceCall("CSpawnManager::UpdateNodes");
  // Once a second of game time, attrition on every node that is neither
  // held nor capturable.
  for (CSpawnNode* node : spawn_nodes) {
    if (node->state == CSpawnNode::kHeld) continue;
    node->check_timer = node->check_timer - step_seconds;
    if (node->check_timer > 0.0f) continue;
    // The timer restarts at a full second and drops any overshoot: 0.02 left and a step of 0.05
    // give -0.03, then 1.0. A held node's timer stands still, while a capturable node's timer runs
    // on without attrition.
    node->check_timer = 1.0f;
    if (!node->capturable) node->UpdateAttrition(1.0f);
  }
}

// Queued and live units both count against the limit. Adding 0.5 before the cast rounds to the
// nearest whole: 10 queued and 9 live against a limit of 16 give 3. At or below the limit the
// result is 0.
int CSpawnManager::SurplusToCull() const {
  const float surplus = CountQueuedScripted() + CountLiveScripted() - live_limit;
  return surplus > 0.0f ? static_cast<int>(surplus + 0.5f) : 0;
}

// The cull comes after the despawns, encounters and queue have run, so it is measured on the
// counts they leave behind in this frame. Faction slots run last and their effect is first
// measured in the next frame.
void CSpawnManager::Update(float step_seconds, bool skip_faction_slots) {
  UpdateNodes(step_seconds);
  UpdateDespawns(step_seconds);
  UpdateEncounters(step_seconds, 0);
  ProcessSpawnQueue(step_seconds);
  if (const int surplus = SurplusToCull(); surplus > 0) CullSurplus(surplus);
  if (!skip_faction_slots) CFactionManager::Get().UpdateSlotSpawning(step_seconds);
}

// Runs the same steps as Update with no time passing, with 1 instead of 0 for the encounters and
// without the faction slots. A node whose check timer stands at 0 still gets its attrition here,
// since UpdateNodes skips just timers above 0.
bool CSpawnManager::InitialFill() {
  TraceCall("CSpawnManager::InitialFill");
  const float before = FreePlaces();
  UpdateNodes(0.0f);
  UpdateDespawns(0.0f);
  UpdateEncounters(0.0f, 1);
  ProcessSpawnQueue(0.0f);
  if (const int surplus = SurplusToCull(); surplus > 0) CullSurplus(surplus);
  // True when there was room at the start and the fill used some of it. Starting from 0 free
  // places gives false whatever happened.
  return before != 0.0f && FreePlaces() < before;
}

void CSpawnManager::LoadRoster() {
  TraceCall("CSpawnManager::LoadRoster");
  CSpawnRoster& roster = Roster();
  // With several players and an unflagged campaign the block is the source and the profile is not
  // read. Otherwise the direction is reversed: the profile fills the roster, which then fills the
  // block.
  if (CPlayerManager::Get().players > 1 && !CCampaignList::Get().IsCurrentCampaignFlagged()) {
    roster.ImportBlock(RosterBlock());
    return;
  }
  roster.LoadFromProfile();
  roster.ExportBlock(RosterBlock());
}

// A flagged campaign is not saved, and that returns false just as a false result from
// SaveToProfile does.
bool CSpawnManager::SaveRoster() {
  TraceCall("CSpawnManager::SaveRoster");
  if (CCampaignList::Get().IsCurrentCampaignFlagged()) return false;
  return Roster().SaveToProfile();
}

namespace {

// Reads a count of entries of at least `bits_each` bits; 0 (and false) when
// it cannot fit in what is left of the stream.
bool ReadCount(CBitStream& stream, uint32_t bits_each, uint32_t* count) {
  *count = stream.ReadBits(32);
  // The product is taken in 64 bits: a count of 134217728 entries of 32 bits would wrap to 0 in
  // 32-bit arithmetic and be accepted.
  if (uint64_t{*count} * bits_each <= ManagerBitsLeft(stream)) return true;
  *count = 0;
  return false;
}

// Saves entity ids, as pointers mean nothing after a load. Entries are dereferenced without a
// test, so a queue must hold no null.
void WriteQueue(CBitStream& stream, const std::vector<CCore*>& queue) {
  stream.WriteBits(static_cast<uint32_t>(queue.size()), 32);
  for (const CCore* core : queue) stream.WriteBits(core->entity_id, 32);
}

// A refused count leaves the queue as it was; an accepted one replaces it. Order is kept and
// repeats are dropped: saved names A, B, A give A, B.
bool ReadQueue(CBitStream& stream, std::vector<CCore*>& queue, const char* which) {
  uint32_t count = 0;
  if (!ReadCount(stream, 32, &count)) {
    LOG_ERROR(logcat::kWorld, "saved %s refused: its count passes the end of the snapshot", which);
    return false;
  }
  queue.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t name = stream.ReadBits(32);
    CCore* core = CSpawnManager::Get().FindCore(name);
    // A name the level does not hold is skipped, never queued as nothing.
    if (core == nullptr) {
      LOG_WARN(logcat::kWorld, "saved %s: %08X names no core; skipped", which, name);
      continue;
    }
    if (std::find(queue.begin(), queue.end(), core) == queue.end()) queue.push_back(core);
  }
  return true;
}

// The order and widths here must match ReadEncounterShapes, and a new field changes the minimum
// size tested there.
void WriteEncounterShape(CBitStream& stream, const CSpawnEncounter& e) {
  stream.WriteBits(e.name, 32);
  stream.WriteBits(e.group, 32);
  stream.WriteBits(e.area_trigger_name, 32);
  stream.WriteBits(e.pool_empty_trigger, 32);
  stream.WriteBits(static_cast<uint32_t>(e.priority), 32);
  stream.WriteBits(static_cast<uint32_t>(e.min_value), 32);
  stream.WriteFloat(e.delay);
  stream.WriteBool(e.infinite);
  stream.WriteBool(e.auto_spawn_off);
  stream.WriteBool(e.trigger_driven);
  stream.WriteBits(static_cast<uint32_t>(e.nodes.size()), 32);
  for (uint32_t node : e.nodes) stream.WriteBits(node, 32);
  stream.WriteBits(static_cast<uint32_t>(e.members.size()), 32);
  for (const CCore* core : e.members) stream.WriteBits(core->entity_id, 32);
}

// Every encounter is created again from its saved shape (the mission's
// encounters are made by console commands until the script records make
// them); false when the shape does not fit in the stream.
bool ReadEncounterShapes(CBitStream& stream, CSpawnManager& spawns) {
  uint32_t count = 0;
  // The smallest shape is 291 bits: seven 32-bit values, three flags and two 32-bit list counts
  // with empty lists.
  if (!ReadCount(stream, 7 * 32 + 3 + 64, &count)) return false;
  for (CSpawnEncounter* encounter : spawns.encounters) delete encounter;
  spawns.encounters.clear();
  for (uint32_t i = 0; i < count; ++i) {
    // Tested again for each entry because the lists vary in length. Two shapes in 582 bits pass
    // the first test, but if the first has five nodes it takes 451 and leaves 131, too few for
    // another.
    if (ManagerBitsLeft(stream) < 7 * 32 + 3 + 64) return false;
    CSpawnEncounterParams p;
    p.name = stream.ReadBits(32);
    p.group = stream.ReadBits(32);
    p.area_trigger_name = stream.ReadBits(32);
    p.pool_empty_trigger = stream.ReadBits(32);
    p.priority = static_cast<int32_t>(stream.ReadBits(32));
    p.min_value = static_cast<int32_t>(stream.ReadBits(32));
    p.delay = stream.ReadFloat();
    p.infinite = stream.ReadBool();
    p.auto_spawn_off = stream.ReadBool();
    const bool trigger_driven = stream.ReadBool();
    uint32_t node_count = 0;
    if (!ReadCount(stream, 32, &node_count)) return false;
    p.nodes.resize(node_count);
    for (uint32_t& node : p.nodes) node = stream.ReadBits(32);
    uint32_t member_count = 0;
    if (!ReadCount(stream, 32, &member_count)) return false;
    std::vector<CCore*> members;
    // The id is read before the look-up, so an unknown core is left out without shifting the reads
    // that follow.
    for (uint32_t m = 0; m < member_count; ++m)
      if (CCore* core = spawns.FindCore(stream.ReadBits(32))) members.push_back(core);
    CSpawnEncounter* encounter = spawns.CreateEncounter(p);
    encounter->members = std::move(members);
    // trigger_driven is not among the creation parameters, so it is set afterwards, and the
    // trigger is looked up by name for such encounters.
    encounter->trigger_driven = trigger_driven;
    if (trigger_driven) encounter->area_trigger = CScriptManager::Get().GetTrigger(p.area_trigger_name);
  }
  return true;
}

}  // namespace

// Passes pair up: 0 writes and 1 reads plain values and shapes, 2 writes and 3 reads references to
// other objects, and 4 and 5 go on to the encounters that pass 1 recreated. Sections must keep the
// same order in both halves of a pair. A refused read returns at once, since the stream position
// no longer matches the sections after it.
void CSpawnManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CSpawnManager::Serialize");
  // 1. The live actors.
  if (pass == 2) {
    stream.WriteBits(static_cast<uint32_t>(live_actors.size()), 32);
    for (const CAIActor* actor : live_actors) WriteObjectRef(stream, actor);
  } else if (pass == 3) {
    uint32_t count = 0;
    // One bit per reference is a loose lower bound; it stops absurd counts before the loop starts.
    if (!ReadCount(stream, 1, &count)) {
      LOG_ERROR(logcat::kWorld, "saved live units refused: their count passes the end of the snapshot");
      return;
    }
    live_actors.clear();
    for (uint32_t i = 0; i < count; ++i) {
      auto* actor = ReadObjectRefAs<CAIActor>(stream);
      // Nothing null or listed twice joins the live units.
      if (actor != nullptr && std::find(live_actors.begin(), live_actors.end(), actor) == live_actors.end())
        live_actors.push_back(actor);
    }
  }
  // 2. The limit, the replacements, the encounters' shapes and the cores.
  if (pass == 0) {
    stream.WriteFloat(live_limit);
    stream.WriteBits(replacements_made, 8);
    stream.WriteBits(static_cast<uint32_t>(encounters.size()), 32);
    for (const CSpawnEncounter* encounter : encounters) WriteEncounterShape(stream, *encounter);
    // The level's cores, in record order: a level loads the same records,
    // so the count read must be the level's own.
    stream.WriteBits(static_cast<uint32_t>(level_cores.size()), 16);
    for (CCore* core : level_cores) core->Serialize(stream, pass);
  } else if (pass == 1) {
    live_limit = stream.ReadFloat();
    replacements_made = static_cast<uint8_t>(stream.ReadBits(8));
    if (!ReadEncounterShapes(stream, *this)) {
      LOG_ERROR(logcat::kWorld, "saved encounters refused: they pass the end of the snapshot");
      NoteAILoadFault("the saved encounters do not fit the snapshot");
      return;
    }
    const uint32_t count = stream.ReadBits(16);
    // Each core reads its own share of the stream, so a differing count would leave all later
    // reads out of step.
    if (count != level_cores.size()) {
      LOG_ERROR(logcat::kWorld, "saved cores refused: %u saved, the level has %zu", count, level_cores.size());
      NoteAILoadFault("the saved cores do not match the level's");
      return;
    }
    for (CCore* core : level_cores) core->Serialize(stream, pass);
  } else if (pass == 4 || pass == 5) {
    for (CSpawnEncounter* encounter : encounters) encounter->Serialize(stream, pass);
  }
  // 3. Every node.
  for (CSpawnNode* node : spawn_nodes) node->Serialize(stream, pass);
  // 4. The queues by core name.
  if (pass == 2) {
    WriteQueue(stream, despawn_now);
    WriteQueue(stream, despawn_delayed);
    WriteQueue(stream, spawn_queue);
  } else if (pass == 3) {
    // The queues are read in the order pass 2 wrote them, and the first refusal stops the rest.
    if (!ReadQueue(stream, despawn_now, "despawn queue") || !ReadQueue(stream, despawn_delayed, "delayed despawns") ||
        !ReadQueue(stream, spawn_queue, "spawn queue"))
      return;
  }
  // 5. The roster.
  Roster().Serialize(stream, pass);
}
