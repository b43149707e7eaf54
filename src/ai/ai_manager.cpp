/*
 * Runs the AI of a level: it owns the squads, the units that belong to no team, and the obstacle
 * props. SetupLevel makes a squad for each faction, Update then steps the actions and the actors,
 * and TeardownLevel empties everything before the next level. Units are reached by two ways, the
 * unassigned list and the squads' team handles, which are resolved to teams and their members. The
 * soldier and vehicle arrays are copies of that walk, renewed at each step and after a load.
 * Serialize carries the team table, the actions, the squads and the unassigned units.
 */
#include "ai/ai_manager.h"
#include "ai/ai_area.h"
#include "ai/carry_planning.h"
#include "ai/formation.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <new>

#include "ai/actions/ai_action.h"
#include "ai/actions/ai_action_manager.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/queue_console.h"
#include "ai/actor_handle.h"
#include "ai/ai_messages.h"
#include "ai/ai_rooms.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_world.h"
#include "audio/audio_services.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/unique_id.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "physics/physics_manager.h"
#include "render/debug/debug_overlay.h"
#include "rules/line_of_sight.h"
#include "rules/rules_services.h"
#include "world/game_object.h"
#include "world/prop.h"

namespace {

// Stays set from the first fault noted until TakeAILoadFault reads it, so several faults in one
// load count as one.
bool g_load_fault = false;
bool g_scanning_enabled = true;

CAIActor* ActorOf(const CGameObject* unit) { return unit != nullptr ? unit->GetAIActor() : nullptr; }

// With a unit named, that unit's actions and their states.
void HandleActionsConsoleCommand(CConsole& console, uint32_t) {
  // The command's own name counts as the first argument, so a count above 1 means a unit was
  // named.
  if (console.GetArgCount() > 1) {
    PrintUnitActions(console);
    return;
  }
  PrintActionTable();
}

}  // namespace

void NoteAILoadFault(const char* what) {
  LOG_ERROR("ai", "saved AI state refused: %s does not read", what != nullptr ? what : "an actor");
  g_load_fault = true;
}

bool TakeAILoadFault() {
  const bool fault = g_load_fault;
  // Asking clears the flag, so a second call returns false until another fault is noted.
  g_load_fault = false;
  return fault;
}

CAIManager& CAIManager::Get() {
  static CAIManager manager;
  return manager;
}

namespace {

// The "AI.DrawDebug" switch of the console.
bool g_draw_debug = false;

DebugVec3 DebugPoint(const Vector3& v) { return DebugVec3{v.x, v.y, v.z}; }

constexpr uint32_t kDebugPathColour = 0xFF00FF00u;
constexpr uint32_t kDebugSlotColour = 0xFF00FFFFu;
constexpr uint32_t kDebugThreatColour = 0xFFFF0000u;
// The half size of the cross that marks a formation slot.
constexpr float kDebugSlotMark = 0.25f;

}  // namespace

// Runs once, at the first call of Get, so the console commands and message handlers below exist
// only from then on. Each listener gets its unique id before it is registered, because the
// dispatcher is given that id.
CAIManager::CAIManager()
    : cancelled_handler_(this, AIActionsCancelledType(), &CAIManager::OnActionsCancelled) {
  MakeUniqueId(listener_id_, kDefaultIdSource);
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  dispatcher.RegisterReceiver(listener_, listener_id_);
  dispatcher.RegisterHandler(cancelled_handler_);
  MakeUniqueId(second_listener_id_, kDefaultIdSource);
  dispatcher.RegisterReceiver(second_listener_, second_listener_id_);
  RegisterOrderHandlers();
  CConsole::RegisterCommand("AI.Actions", "lists the used slots of the AI action table, or a unit's actions: AI.Actions [UNIT]", CConsole::Get(),
                            &HandleActionsConsoleCommand);
  CConsole::RegisterBool("AI.DrawDebug", "draws the AI's paths, formation slots and threat lines", CConsole::Get(),
                         &g_draw_debug);
  LOG_INFO("ai", "%d action classes registered", CAIActionManager::Get().FactoryCount());
}

int CAIManager::OnActionsCancelled(CMessage&) {
  // The manager takes the notice (the scripts hear of the cancel through the
  // actor event).
  LOG_DEBUG("ai", "AI manager took an actions-cancelled notice");
  return 4;
}

void CAIManager::AddListener(uint32_t id) {
  // A listener already in the group keeps its place.
  if (!HasListener(id)) listener_.Subscribe(id, false);
  // Each group is checked on its own, so an id already in the first is still added to the second
  // if it is absent there.
  if (std::find(second_listener_.ForwardList().begin(), second_listener_.ForwardList().end(), id) ==
      second_listener_.ForwardList().end())
    second_listener_.Subscribe(id, false);
}

void CAIManager::RemoveListener(uint32_t id) {
  listener_.Unsubscribe(id);
  second_listener_.Unsubscribe(id);
}

// Answers for the first group only; AddListener searches the second one itself.
bool CAIManager::HasListener(uint32_t id) const {
  const std::vector<uint32_t>& ids = listener_.ForwardList();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Visits the squads first and then the actors of the unassigned units; a unit without an actor is
// passed over. The node taken in advance covers the removal of the current unit, not that of the
// one after it.
template <class Visit>
void CAIManager::ForEachStepped(Visit visit) {
  for (CAISquad* squad : squads_) visit(squad);
  // The next node is taken first: an actor's step may move its unit out of
  // the list (into a team).
  for (CListNode<CGameObject*>* node = unassigned_.Head(); node != nullptr;) {
    CListNode<CGameObject*>* next = node->next;
    if (CAIActor* actor = ActorOf(node->value)) visit(actor);
    node = next;
  }
}

void CAIManager::Update(float step_seconds) {
  TraceCall("CAIManager::Update");
  // The kill cam freezes the AI while it plays.
  if (CCinematicManager::Get().kill_cam.IsShowing()) return;
  // Counted after the kill-cam check, so the number stands still while the kill cam shows.
  ++updates;
  CAIActionManager::Get().Step();
  UpdateFormationPreview();
  ResetPointRegionCaches();
  // Three separate passes over the same actors: all are cleared before the first one updates, and
  // no change is applied until all have updated. Merging them would let actors late in the order
  // see changes already applied to earlier ones.
  ForEachStepped([](CAIActor* actor) { actor->ClearStrengthChange(); });
  ForEachStepped([step_seconds](CAIActor* actor) { actor->Update(step_seconds); });
  ForEachStepped([](CAIActor* actor) { actor->ApplyStrengthChange(); });
  // Listed after the actors' updates, so the arrays include units that changed teams during this
  // step. Until the next step other code reads this state.
  ListUnits();
  // The voice-over: radio lines, event decay and waiting lines.
  CVOManager::Get().Update(step_seconds);
  StepObstacleProps();
}

void CAIManager::ListUnits() {
  // The vector is first grown to full size to serve as the output buffer, then cut to the number
  // written: with 12 soldiers found it ends with 12 entries. Soldiers beyond kUnitArraySize are
  // left out.
  soldier_units_.resize(kUnitArraySize);
  soldier_units_.resize(static_cast<size_t>(GetSoldierUnits(soldier_units_.data(), kUnitArraySize)));
  vehicle_units_.resize(kUnitArraySize);
  vehicle_units_.resize(static_cast<size_t>(GetVehicleUnits(vehicle_units_.data(), kUnitArraySize)));
}

// The list holds each prop once, and the prop's own listed mark is kept in step with it; every
// path that takes a prop off the list must clear that mark too.
void CAIManager::AddObstacleProp(CProp* prop) {
  if (prop == nullptr || obstacle_props_.Find(prop) != nullptr) return;
  obstacle_props_.PushBack(prop);
  prop->SetObstacleListed(true);
  LOG_DEBUG("ai", "obstacle prop %08X joins the list (%d)", prop->NameHash(), obstacle_props_.Count());
}

void CAIManager::RemoveObstacleProp(const CProp* prop) {
  for (CListNode<CProp*>* node = obstacle_props_.Head(); node != nullptr; node = node->next) {
    if (node->value != prop) continue;
    node->value->SetObstacleListed(false);
    obstacle_props_.RemoveNode(node);
    // One match is enough, as AddObstacleProp refuses a prop that is already listed.
    return;
  }
}

// Rebuilds the outlines from nothing at each step, so they follow props that move and drop those
// that have left. A prop without a region stays in the list but gives no outline.
void CAIManager::StepObstacleProps() {
  obstacle_outlines_.clear();
  for (CListNode<CProp*>* node = obstacle_props_.Head(); node != nullptr;) {
    // Read before the prop is stepped, because the node may be removed below.
    CListNode<CProp*>* next = node->next;
    CProp* prop = node->value;
    if (prop->StepObstacle()) {
      LOG_DEBUG("ai", "obstacle prop %08X leaves the list", prop->NameHash());
      prop->SetObstacleListed(false);
      obstacle_props_.RemoveNode(node);
    } else if (CNavCellRegion* region = prop->Region()) {
      // The region is moved to the prop's present place first; the outline made next copies the
      // cells' corner positions.
      region->PlaceQuiet(prop->world);
      obstacle_outlines_.push_back(ObstacleOutlineOf(*prop, *region));
    }
    node = next;
  }
}

// Copies one edge per cell of the region, then stretches the front of the outline if its shape
// allows. The result holds plain positions, so it does not change when the region moves later.
NavObstacleOutline CAIManager::ObstacleOutlineOf(const CProp& prop, const CNavCellRegion& region) {
  NavObstacleOutline outline;
  const int count = region.GetCellCount();
  outline.edges.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const CNavCell* cell = region.GetCell(i);
    if (cell != nullptr) outline.edges.push_back(NavObstacleEdge{cell->A(), cell->B()});
  }
  // The corners at the prop's front near its axis (X . (c - O) above 0.5 and
  // |Z . (c - O)| below 0.3): when exactly four are there, they reach 2.0
  // further forward, so that a walker keeps clear of what the prop pushes.
  const float* m = prop.world.m;
  // The matrix keeps its axes in rows of four floats: X starts at 0, Z at 8 and the origin at 12.
  const Vector3 x{m[0], m[1], m[2]};
  const Vector3 z{m[8], m[9], m[10]};
  const Vector3 o{m[12], m[13], m[14]};
  auto front = [&](const Vector3& c) {
    const Vector3 d{c.x - o.x, c.y - o.y, c.z - o.z};
    // With axes of length one, a corner 0.8 ahead and 0.2 to the side passes; one 0.8 ahead and
    // 0.4 to the side does not.
    return x.x * d.x + x.y * d.y + x.z * d.z > 0.5f && std::fabs(z.x * d.x + z.y * d.y + z.z * d.z) < 0.3f;
  };
  int corners = 0;
  // Edge ends are counted, not distinct corners. In a closed outline each corner ends two edges,
  // so two front corners give 2 x 2 = 4.
  for (const NavObstacleEdge& edge : outline.edges) corners += (front(edge.a) ? 1 : 0) + (front(edge.b) ? 1 : 0);
  if (corners == 4) {
    for (NavObstacleEdge& edge : outline.edges) {
      // Each edge has its own copy of a shared corner, so both copies must move or the outline
      // would open. Each end is visited once and tested before it moves, so none is pushed twice.
      for (Vector3* c : {&edge.a, &edge.b}) {
        if (!front(*c)) continue;
        *c = Vector3{c->x + x.x * 2.0f, c->y + x.y * 2.0f, c->z + x.z * 2.0f};
      }
    }
  }
  return outline;
}

void CAIManager::SetScanningEnabled(bool on) { g_scanning_enabled = on; }

bool CAIManager::ScanningEnabled() { return g_scanning_enabled; }

// Hands the camera to the unassigned actors and then to the squads. Unlike Update it does not stop
// for the kill cam.
void CAIManager::LateUpdate(const VornCamera* view) {
  TraceCall("CAIManager::LateUpdate");
  ++late_updates;
  for (CGameObject* unit : unassigned_) {
    if (CAIActor* actor = ActorOf(unit)) actor->BroadcastView(view);
  }
  for (CAISquad* squad : squads_) squad->BroadcastView(view);
}


void CAIManager::DrawDebug(const VornCamera*) {
  TraceCall("CAIManager::DrawDebug");
  if (!g_draw_debug) return;
  // Uses the array from the last ListUnits, not a fresh walk of the teams.
  for (CGameObject* unit : soldier_units_) {
    const CAIActor* soldier = ActorOf(unit);
    if (soldier == nullptr) continue;
    // The path the soldier follows.
    if (const CAIAction* action = FindSoldierPathAction(soldier)) {
      const CNavPath& path = static_cast<const CAISoldierPathAction*>(action)->path;
      // The first segment starts where the soldier stands now; each later one joins a path point
      // to the next.
      Vector3 from = soldier->GetPosition();
      for (const CNavPathPoint& point : path.points) {
        DebugDrawSegment(DebugPoint(from), DebugPoint(point.position), kDebugPathColour, true);
        from = point.position;
      }
    }
    // A line to each threat it knows.
    const Vector3 eye = soldier->GetEyePosition();
    for (const CAIThreatEntry& entry : soldier->threat_list.Entries())
      DebugDrawSegment(DebugPoint(eye), DebugPoint(entry.last_known), kDebugThreatColour, true);
  }
  // The slots of the formation preview, each as a cross.
  if (formation_preview.IsValid()) {
    // The second bound keeps the loop inside the slots even if the count is larger.
    for (int i = 0; i < formation_preview.count && i < CAIFormation::kSlots; ++i) {
      const Vector3& p = formation_preview.positions[i];
      DebugDrawSegment(DebugVec3{p.x - kDebugSlotMark, p.y, p.z}, DebugVec3{p.x + kDebugSlotMark, p.y, p.z},
                       kDebugSlotColour, true);
      DebugDrawSegment(DebugVec3{p.x, p.y, p.z - kDebugSlotMark}, DebugVec3{p.x, p.y, p.z + kDebugSlotMark},
                       kDebugSlotColour, true);
    }
  }
}

void CAIManager::SetupLevel() {
  TraceCall("CAIManager::SetupLevel");
  ResetFormationPreview();
  AIFormationOffsetTable::Build();
  CNavWorld::BuildLevelData(CNavWorld::Get());
  CAIRoomManager::Get().BuildRooms();
  // The shared path-search record exists from the first level on.
  CNavSearchParams::Get();
  int side = 0;
  for (const CFaction* faction : CFactionManager::Get().Factions()) {
    CAISquad* squad = CAISquad::New(faction->name);
    if (squad == nullptr) continue;
    // The side number advances only when a squad was made, so a failure leaves no gap: if the
    // second of three factions gets no squad, the others have sides 0 and 1.
    squad->Init(static_cast<uint32_t>(side++));
    // Added at the front, so the squads stand in the reverse order of their factions, and searches
    // by name meet the last one first.
    squads_.PushFront(squad);
    LOG_INFO("ai", "AI squad %08X for its faction, side %u", squad->name_hash, squad->side);
  }
  LOG_INFO("ai", "AI set up for the level: %d squads", squads_.Count());
}

// Lets go of all that belongs to the level, and also serves as the reset before one. The order
// matters where one part points into another, as the areas do into the navigation world.
void CAIManager::TeardownLevel() {
  LOG_INFO("ai", "AI torn down: %d squads, %d teams and %d unassigned units let go", squads_.Count(),
           team_table.TeamCount(), unassigned_.Count());
  CAIRoomManager::Get().Clear();
  // The areas hold the navigation world's regions: they go before it.
  CAIArea::ReleaseLevel();
  CNavWorld::Reset(CNavWorld::Get());
  AIResetCarryApproachCache();
  // No soldier listens for health changes past its level.
  for (CSerializable* object = CSerializable::FirstObject(); object != nullptr;
       object = CSerializable::NextObject(object)) {
    // The walk covers serializable objects of all kinds, so the cast picks out the soldiers,
    // including any that neither a team nor the unassigned list holds.
    if (auto* soldier = dynamic_cast<CAISoldier*>(object)) soldier->StopHealthListener();
  }
  CAIActionManager::Get().Teardown();
  // The list holds bare pointers: the squads are deleted one by one first, as clearing it alone
  // would lose them.
  for (CAISquad* squad : squads_) CAISquad::Delete(squad);
  squads_.Clear();
  team_table.DeleteAll();
  // The units go with the level; the list lets go of them now.
  unassigned_.Clear();
  recheck_regions_.Clear();
  watched_unit = 0;
  watched_points.Clear();
  // The marks are cleared while the props can still be reached through the list. A prop left
  // marked would claim a place it no longer has.
  for (CProp* prop : obstacle_props_) prop->SetObstacleListed(false);
  obstacle_props_.Clear();
  obstacle_outlines_.clear();
  soldier_units_.clear();
  vehicle_units_.clear();
  // The level's voice-over tables go with it.
  CVOManager::Get().Reset();
  CVOReportManager::Get();
}

void CAIManager::AddRegionToRecheck(CNavRegion* region) {
  // Each region once; the list lives until the level's teardown.
  if (region != nullptr && recheck_regions_.Find(region) == nullptr) recheck_regions_.PushBack(region);
}

// Starts from the number of unassigned units and folds in the actors, the squads and the soldiers'
// physics by XOR. The order of the squads therefore does not affect the result.
uint32_t CAIManager::ComputeChecksum() const {
  uint32_t sum = static_cast<uint32_t>(unassigned_.Count());
  uint32_t last = sum;
  for (const CGameObject* unit : unassigned_) {
    if (const CAIActor* actor = ActorOf(unit)) last = actor->GetSyncChecksum();
    sum ^= last;
  }
  for (const CAISquad* squad : squads_) sum ^= squad->GetSyncChecksum();
  sum ^= ComputeSoldierPhysicsChecksum(CPhysicsManager::Get());
  return sum;
}

void CAIManager::ResetForLevel() {
  TraceCall("CAIManager::ResetForLevel");
  TeardownLevel();
}

// The parts must keep this order, since writing and reading share the one stream. The first part
// that fails ends the pass with false, and the parts after it are not touched.
bool CAIManager::Serialize(CBitStream& stream, int pass) {
  TraceCall("CAIManager::Serialize");
  if (!team_table.Serialize(stream, pass)) return false;
  if (!CAIActionManager::Get().Serialize(stream, pass)) return false;
  if (!SerializeSquads(stream, pass)) return false;
  // Pass 3 fills the list from the stream, so units listed before the load must go first.
  if (pass == 3) unassigned_.Clear();
  if (!SerializeObjectRefs(pass, unassigned_, stream)) {
    LOG_ERROR("ai", "saved AI state refused: the unassigned units do not read");
    return false;
  }
  // Several references may have come back null; the loop goes on until Remove finds no more of
  // them.
  if (pass == 3) {
    // A unit that is no longer there is not kept.
    while (unassigned_.Remove(nullptr)) {
    }
  }
  // The loaded level's first step looks through the units as the saved
  // level's next step would have: listed now, not only at the end of it.
  if (pass == 5) ListUnits();
  return true;
}

CAISquad* CAIManager::FindSquadByName(uint32_t name_hash) const {
  for (CAISquad* squad : squads_) {
    if (squad->name_hash == name_hash) return squad;
  }
  return nullptr;
}

CAITeam* CAIManager::FindTeamByName(uint32_t name_hash) const {
  for (const CAISquad* squad : squads_) {
    for (uint32_t handle : squad->team_handles) {
      // A handle that no longer resolves to a team is skipped. If two teams share a name, the
      // first in squad order is returned.
      CAITeam* team = CActorHandle::Resolve(handle);
      if (team != nullptr && team->name_hash == name_hash) return team;
    }
  }
  return nullptr;
}

// Looks among the soldiers, then the vehicles, then the teams, so a unit wins over a team of the
// same name. It walks the units afresh and so does not depend on the last ListUnits.
CAIActor* CAIManager::FindActorByName(uint32_t name_hash) const {
  CGameObject* units[kUnitArraySize * 2];
  int count = GetSoldierUnits(units, kUnitArraySize);
  // The vehicles go right behind the soldiers: after 5 soldiers, the first vehicle lands at index
  // 5. The buffer has room for both at their full limit.
  count += GetVehicleUnits(units + count, kUnitArraySize);
  for (int i = 0; i < count; ++i) {
    CAIActor* actor = ActorOf(units[i]);
    if (actor != nullptr && actor->name_hash == name_hash) return actor;
  }
  return FindTeamByName(name_hash);
}

CSoldier* CAIManager::FindSoldierCharacterByName(uint32_t name_hash) const {
  CAIActor* actor = FindActorByName(name_hash);
  // AsSoldier gives null for an actor that is no soldier, so the name of a team ends in null here
  // and the cast is made only on real soldiers.
  const auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  return soldier != nullptr ? soldier->SoldierCharacter() : nullptr;
}

// Takes the unassigned soldiers first, then the team members squad by squad. Once the array is
// full the rest are dropped without notice, so a return equal to the maximum may mean there were
// more.
int CAIManager::GetSoldierUnits(CGameObject** units, int maximum) const {
  if (maximum <= 0) return 0;
  int count = 0;
  auto take = [&](CGameObject* unit) {
    CAIActor* actor = ActorOf(unit);
    if (count < maximum && actor != nullptr && actor->AsSoldier() != nullptr) units[count++] = unit;
  };
  for (CGameObject* unit : unassigned_) take(unit);
  for (const CAISquad* squad : squads_) {
    for (uint32_t handle : squad->team_handles) {
      if (CAITeam* team = CActorHandle::Resolve(handle)) {
        for (CGameObject* unit : team->members) take(unit);
      }
    }
  }
  return count;
}

// Vehicles are sought only among the unassigned units; team members are not looked at.
int CAIManager::GetVehicleUnits(CGameObject** units, int maximum) const {
  if (maximum <= 0) return 0;
  int count = 0;
  for (CGameObject* unit : unassigned_) {
    CAIActor* actor = ActorOf(unit);
    if (count < maximum && actor != nullptr && actor->AsVehicle() != nullptr) units[count++] = unit;
  }
  return count;
}

// Copies the handles as they stand, so a caller must resolve each one and expect null.
int CAIManager::GetTeamHandles(uint32_t* handles, int maximum) const {
  if (maximum <= 0) return 0;
  int count = 0;
  for (const CAISquad* squad : squads_) {
    for (uint32_t handle : squad->team_handles) {
      if (count < maximum) handles[count++] = handle;
    }
  }
  return count;
}

// Has no upper limit, unlike GetSoldierUnits, and adds at the front, so the units come out in the
// reverse of that method's order. What the list already held stays behind them.
void CAIManager::CollectSoldierUnits(CList<CGameObject*>& out) const {
  auto take = [&](CGameObject* unit) {
    CAIActor* actor = ActorOf(unit);
    if (actor != nullptr && actor->AsSoldier() != nullptr) out.PushFront(unit);
  };
  for (CGameObject* unit : unassigned_) take(unit);
  for (const CAISquad* squad : squads_) {
    for (uint32_t handle : squad->team_handles) {
      if (CAITeam* team = CActorHandle::Resolve(handle)) {
        for (CGameObject* unit : team->members) take(unit);
      }
    }
  }
}

void CAIManager::CollectVehicleUnits(CList<CGameObject*>& out) const {
  for (CGameObject* unit : unassigned_) {
    CAIActor* actor = ActorOf(unit);
    if (actor != nullptr && actor->AsVehicle() != nullptr) out.PushFront(unit);
  }
}

void CAIManager::CollectTeamHandles(CList<uint32_t>& out) const {
  for (const CAISquad* squad : squads_) {
    for (uint32_t handle : squad->team_handles) out.PushFront(handle);
  }
}

int CAIManager::GetAllUnits(CGameObject** units, int maximum) const {
  if (maximum <= 0) return 0;
  const int soldiers = GetSoldierUnits(units, maximum);
  // Vehicles get only the room left over: with a maximum of 10 and 8 soldiers, at most 2 fit. When
  // soldiers fill the array the second call is given 0 and returns at once.
  return soldiers + GetVehicleUnits(units + soldiers, maximum - soldiers);
}

void CAIManager::CollectSoldierUnitsNear(const Vector3& point, float radius, CList<CGameObject*>& out) const {
  CList<CGameObject*> soldiers;
  CollectSoldierUnits(soldiers);
  for (CGameObject* unit : soldiers) {
    // Needs no null check, as CollectSoldierUnits takes only units that have a soldier actor.
    CAIActor* actor = ActorOf(unit);
    if (actor->IsIncapacitated() || !actor->IsActive()) continue;
    const Vector3 p = actor->GetPosition();
    const float dx = p.x - point.x;
    const float dy = p.y - point.y;
    const float dz = p.z - point.z;
    // Compares squares to spare the root, and the edge itself is outside: with radius 5, a soldier
    // 3 and 4 away along two axes gives 25 < 25 and is left out.
    if (dx * dx + dy * dy + dz * dz < radius * radius) out.PushBack(unit);
  }
  soldiers.Clear();
}

CAISoldier* CAIManager::GetTeamLeaderSoldier(uint32_t team_name) const {
  CAITeam* team = FindTeamByName(team_name);
  return team != nullptr ? team->GetLeaderSoldier() : nullptr;
}

// Reaches only the default faction's squad, and in it only the teams that are not buddy teams;
// unassigned soldiers keep their threat entries as they are.
void CAIManager::MarkTargetLostForFaction(const CAIActor* target) {
  const CFactionManager& factions = CFactionManager::Get();
  const CFaction* faction = factions.GetDefaultFaction();
  if (faction == nullptr) return;
  const CAISquad* squad = FindSquadByName(faction->name);
  if (squad == nullptr) return;
  for (uint32_t handle : squad->team_handles) {
    CAITeam* team = CActorHandle::Resolve(handle);
    if (team == nullptr || team->IsBuddyTeam()) continue;
    CList<CGameObject*> units;
    team->CollectSoldierUnits(units, false);
    for (CGameObject* unit : units) {
      CAIActor* soldier = ActorOf(unit);
      if (soldier == nullptr) continue;
      soldier->threat_list.MarkTargetLost(target);
    }
    units.Clear();
  }
}

void CAIManager::AddUnassignedUnit(CGameObject* unit) {
  // A unit listed twice would be stepped twice in each update, so a second entry is refused.
  if (unit != nullptr && unassigned_.Find(unit) == nullptr) unassigned_.PushBack(unit);
}

void CAIManager::RemoveUnassignedUnit(const CGameObject* unit) {
  // The cast only matches the list's element type, which is a pointer to a non-const unit.
  unassigned_.Remove(const_cast<CGameObject*>(unit));
}

void PrintActionTable() {
  CConsole& console = CConsole::Get();
  const CAIActionManager& table = CAIActionManager::Get();
  console.Print("AI actions: %d of %d slots used, next id %u", table.UsedSlotCount(),
                CAIActionManager::kSlots, table.NextId());
  for (int slot = 0; slot < CAIActionManager::kSlots; ++slot) {
    const CAIAction* action = table.SlotAt(slot).action;
    // A slot with no action is free and is not printed, so the numbers in the first column may
    // have gaps.
    if (action == nullptr) continue;
    const char* name = action->GetClassName();
    console.Print("%3d %-34s id %u flags %03X holders %d", slot, name != nullptr ? name : "?",
                  table.SlotAt(slot).id, action->flags, action->holders);
  }
}
