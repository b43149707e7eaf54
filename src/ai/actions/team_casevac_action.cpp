/*
 * Takes a team to a casualty drop and runs what happens there as linked state machines. Setup
 * turns away teams the drop can do nothing for and plans a line at the target; Start books a use
 * of the drop. Update then steps the supply fetcher, each carrier with his replacement, and last
 * the team's main state. The drop's busy and loading marks keep the restock place and the vehicle
 * to one user at a time, and a hold count blocks cancelling while clips run. The action ends once
 * both the main state and the restocking are through.
 */
#include "ai/actions/team_casevac_action.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/carry_clips.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/team_move_formation_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/carry_planning.h"
#include "audio/vo_manager.h"
#include "audio/voice_over_events.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/messages/unique_id.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "render/scene_node.h"
#include "rules/rules_services.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"
#include "world/world_services.h"

namespace {

using CasevacMoveRow = int32_t[CAITeamMoveFormationActionRequest::kOptions];
// The team's move to the drop: the pickup's options (wait for the leader,
// option 0x1, quiet interrupt, team obstacles, keep clear; order code -1).
constexpr CasevacMoveRow kCasevacMoveRow = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0};

// Free places are looked for with this radius and step around the wanted point, both for single
// members and for the group of points a carrier needs.
constexpr float kSpotRadius = 2.0f;
constexpr float kSpotStep = 0.4f;
constexpr float kRunDistance = 2.5f;
constexpr float kLineSpacing = 0.9f;
constexpr float kLineHalfSpacing = 1.2f;
constexpr float kCarrierAhead = 0.75f;
constexpr float kCarryLength = 1.1f;
constexpr int32_t kPoseStand = 0;
constexpr int32_t kPoseKneel = 3;
constexpr int32_t kPoseCarryKneel = 23;
constexpr int32_t kPoseCarryStand = 24;
constexpr int32_t kLifeDead = 4;

// The node names are hashed at compile time and looked up by hash in an object's node tree. A name
// that isn't in the model gives a null node, and the callers then try another place or do without.
constexpr uint32_t kRestockingLocator = CrcStringConst("Restocking_locator");
constexpr uint32_t kLocRestock = CrcStringConst("loc_restock");
constexpr uint32_t kRestockLeft = CrcStringConst("restockL_locator");
constexpr uint32_t kRestockRight = CrcStringConst("RB_exit");
constexpr uint32_t kDoorLeft = CrcStringConst("humvee_detailed_RL_door_sel3");
constexpr uint32_t kDoorRight = CrcStringConst("humvee_detailed_RL_door_sel2");
constexpr uint32_t kDoorBack = CrcStringConst("door_back");

// These name nodes in the vehicle at which the carrier is sent to stand, although some read like
// clips. The loading clips themselves are chosen in StepCarrier.
constexpr uint32_t kLoadTruck = CrcStringConst("omc_locator");
constexpr uint32_t kLoadHumvee = CrcStringConst("sld1_carry_into_humvee");
constexpr uint32_t kLoadBus = CrcStringConst("Civ_driver_bus_in");
constexpr uint32_t kMedicLocator = CrcStringConst("omc_medic_locator");
constexpr uint32_t kPassengerLocator = CrcStringConst("med_passenger_getin_locator");

constexpr uint32_t kVOMedicLoads = 0x8CFE71A4u;
constexpr uint32_t kVOMedicDone = 0x728B60AEu;

// The id is set to -1 after the release because both OnFinish and the destructor call this for the
// same handles.
void ReleaseEvent(CCinematicHandle& handle) {
  if (CCinematicHandle::IsValid(handle)) CCinematicHandle::Release(handle);
  handle.id = -1;
}

CGameObject* ObjectOfId(uint32_t id) {
  // Id 0 means no object and is never looked up. The cast also gives null when the id belongs to
  // something other than a game object.
  return id != 0 ? dynamic_cast<CGameObject*>(CSerializable::FindById(id)) : nullptr;
}

VornObject* Locator(CGameObject* object, uint32_t name) {
  return object != nullptr ? FindNodeInTree(object, name) : nullptr;
}

Vector3 LocatorPoint(VornObject& node) {
  const Matrix44& m = node.ComputeWorldMatrix();
  return Vector3{m.m[12], m.m[13], m.m[14]};
}

Vector3 LocatorFacing(VornObject& node) {
  const Matrix44& m = node.ComputeWorldMatrix();
  // Turns the matrix's first row a quarter turn in the ground plane: an identity matrix gives (0,
  // 0, 1). The result is not normalised, so a tilted or scaled node gives a vector of another
  // length.
  return Vector3{-m.m[2], 0.0f, m.m[0]};
}

Vector3 FlatUnit(const Vector3& v) {
  const Vector3 flat{v.x, 0.0f, v.z};
  const float length = std::sqrt(flat.x * flat.x + flat.z * flat.z);
  // The negated test catches a length of zero as well as NaN, so no division by zero takes place.
  // For other input, (3, 5, 4) becomes (0.6, 0, 0.8).
  if (!(length > 0.0f)) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{flat.x / length, 0.0f, flat.z / length};
}

float FlatDistanceSquared(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return dx * dx + dz * dz;
}

uint32_t UnitId(const CGameObject* unit) { return unit != nullptr ? CSerializable::GetId(unit) : 0; }

bool ReadObjectList(CBitStream& stream, int32_t& count, CGameObject* (&list)[CAITeamCASEVACAction::kMaxCarriers]) {
  if (StreamBitsLeft(stream) < 32) return false;
  count = static_cast<int32_t>(stream.ReadBits(32));
  // The count comes from the stream, so it is checked before the loop uses it to index the fixed
  // array.
  if (count < 0 || count > CAITeamCASEVACAction::kMaxCarriers) return false;
  for (int i = 0; i < count; ++i) list[i] = ReadObjectRefAs<CGameObject>(stream);
  return true;
}

}  // namespace

CAITeamCASEVACAction::~CAITeamCASEVACAction() {
  ReleaseEvent(restock_event);
  ReleaseEvent(drop_event);
  ReleaseEvent(reinforcement_event);
}

CCasevacDrop* CAITeamCASEVACAction::Drop() const { return CCasevacManager::Get().FindDrop(request_.drop_id); }

bool CAITeamCASEVACAction::InOwnerTeam(const CGameObject* unit) const {
  const CAISoldier* soldier = GetUnitAISoldier(unit);
  const CAITeam* owner = GetOwnerAITeam();
  return soldier != nullptr && owner != nullptr && owner->members.Find(const_cast<CGameObject*>(unit)) != nullptr;
}

bool CAITeamCASEVACAction::IsIdle(const CAISoldier& soldier) const {
  return soldier.IsIdleExcept(this, kChannelKindCode);
}

// Holds are counted because the supply fetcher, several carriers and awaited replacements can each
// need the action at the same time. kActionNoCancel stays set until the last of them has called
// ReleaseHold, so each Hold needs its matching release.
void CAITeamCASEVACAction::Hold() {
  ++hold_count;
  flags |= kActionNoCancel;
}

void CAITeamCASEVACAction::ReleaseHold() {
  --hold_count;
  if (hold_count <= 0) {
    hold_count = 0;
    flags &= ~kActionNoCancel;
  }
}

void CAITeamCASEVACAction::SendTo(CAISoldier& soldier, const Vector3& point, const Vector3& facing, int32_t pose) {
  // A soldier farther away than 2.5 gets locomotion 1, a nearer one 0.
  const int32_t locomotion = AIDistance(soldier.GetPosition(), point) > kRunDistance ? 1 : 0;
  CAISoldierPathActionRequest walk(&soldier, point, facing, locomotion, pose, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0,
                                   nullptr, 0.0f);
  const CAIActionHandle handle = CAISoldierPathAction::Queue(walk);
  soldier.AddAction(handle, kChannelKindCode, nullptr, false);
  // The walk is added without a parent and made a child of this action here, so OnChildFinished
  // hears when it is interrupted.
  SetParentOf(handle);
}

bool CAITeamCASEVACAction::PlanFormation() {
  CAITeam* team = GetOwnerAITeam();
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (team == nullptr) return false;
  const CAITarget& target = request_.target;
  // Without a leader the start equals the target. The heading h and the sideways axis q are then
  // zero, all members begin at the target point, and only the search for free places spreads them.
  const Vector3 from = leader != nullptr ? leader->GetPosition() : target.point;
  const Vector3 h = FlatUnit(vec3::Sub(target.point, from));
  formation.Setup(false, target.IsLocal(), owner_team, kFormationCaptured, h, h);
  formation.anchor = Vector3{0.0f, 0.0f, 0.0f};
  const int n = static_cast<int>(team->members.Count());
  const Vector3 q{h.z, 0.0f, -h.x};
  // The line runs along q, at right angles to the heading: heading (0, 0, 1) gives q (1, 0, 0).
  // With four members the first wanted point is (4 * 0.5 - 0.5) * 1.2 = 1.8 back along q, and the
  // others follow at 0.9 steps.
  Vector3 point = vec3::Sub(target.point, vec3::Scale(q, (static_cast<float>(n) * 0.5f - 0.5f) * kLineHalfSpacing));
  CList<Vector3> taken;
  int e = 0;
  bool placed_all = true;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    auto* soldier = dynamic_cast<CAISoldier*>(member);
    const Vector3 own = point;
    // The point and the index advance before the early return, so a member who is skipped still
    // uses up his place in the line and the rest keep theirs.
    point = vec3::Add(point, vec3::Scale(q, kLineSpacing));
    const int index = e++;
    if (!placed_all || soldier == nullptr) return;
    // An order word past the last slot would index outside the formation's arrays, so the member's
    // position in the walk, wrapped to the slot count, is used instead.
    const int slot = soldier->order_word < CAIFormation::kSlots ? soldier->order_word : index % CAIFormation::kSlots;
    Vector3 spot = own;
    if (!AICarriesSoldier(soldier)) {
      if (!CAISoldier::FindFreePositionOnRings(spot, kSpotRadius, kSpotStep, &taken, soldier)) placed_all = false;
    } else {
      // Room for the carrier, the one on his shoulders and the way he came.
      CList<Vector3> shape;
      // Three points must be free together: the wanted place, one 0.75 ahead of it and one 1.1
      // beyond that, 1.85 ahead in all. The search shifts them as a group. The first in the list,
      // where the carrier will stand, becomes his spot.
      const Vector3 moved = vec3::Add(own, vec3::Scale(h, kCarrierAhead));
      shape.PushBack(moved);
      shape.PushBack(vec3::Add(moved, vec3::Scale(h, kCarryLength)));
      shape.PushBack(own);
      if (!CAISoldier::FindFreeOffsetForGroup(shape, kSpotRadius, kSpotStep, &taken, soldier)) placed_all = false;
      spot = shape.Head()->value;
    }
    if (!placed_all) return;
    // The found points are stored as they are, without subtracting anything, which fits the anchor
    // at the origin set above.
    formation.offsets[slot] = spot;
    formation.facings[slot] = h;
    formation.active[slot] = 1;
    // Later members are searched for with this list, so two of them don't get the same place.
    taken.PushBack(spot);
  });
  if (!placed_all) LOG_DEBUG("ai", "casualty evacuation: no free place in the line for every member of %08X",
                             team->name_hash);
  return placed_all;
}

bool CAITeamCASEVACAction::Setup() {
  carrier_count = 0;
  abort = false;
  site_used = false;
  site_loading = false;
  hold_count = 0;
  worker = nullptr;
  restock_state = kRestockIdle;
  CAITeam* team = GetOwnerAITeam();
  if (team == nullptr) {
    LOG_DEBUG("ai", "casualty evacuation refused: the owner team is gone");
    return false;
  }
  const CCasevacDrop* drop = Drop();
  if (drop == nullptr) {
    LOG_DEBUG("ai", "casualty evacuation refused: no drop %u is listed", request_.drop_id);
    return false;
  }
  bool rule_marked = false;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    const auto* soldier = dynamic_cast<const CAISoldier*>(member);
    const CCore* core = soldier != nullptr ? soldier->core : nullptr;
    rule_marked = rule_marked || (core != nullptr && core->explosive_carrier != 0);
  });
  // One reason is enough to go: supplies are needed, the drop can take the team's casualties, or a
  // member's core has explosive_carrier set.
  if (!drop->TeamNeedsSupplies(team) && !drop->CanTakeTeamCasualties(team) && !rule_marked) {
    LOG_DEBUG("ai", "casualty evacuation refused: team %08X needs nothing drop %u gives", team->name_hash, drop->id);
    return false;
  }
  if (!PlanFormation()) return false;
  if (request_.target.IsLocal()) Finish(kFinishNormal);
  // A negative load clock means that none is running. StepCarrier tells this apart from 0, which
  // means it has run out.
  load_clock = -1.0f;
  return true;
}

bool CAITeamCASEVACAction::Start() {
  const bool first = IsFirstStart();
  CAIAction::Start();
  // Only the first start of an action that is not local books the drop. A repeated start must not
  // add a second use, because OnFinish gives back just one.
  if (IsLocal() || !first || site_used) return true;
  CAITeam* team = GetOwnerAITeam();
  CCasevacDrop* drop = Drop();
  if (team == nullptr || drop == nullptr) return true;
  drop->AddUse();
  site_used = true;
  main_state = 0;
  // Recorded now because the casualties are handed over before the last calls of PickWorker, which
  // still pass this value on.
  team_had_carrier = team->HasCarrier();
  carrier_count = 0;
  team_needs_supplies = drop->TeamNeedsSupplies(team);
  restock_state = kRestockIdle;
  worker = nullptr;
  // A non-zero listener_id marks a started action: NotifyHealthStateChanged reaches only those,
  // and OnFinish lowers running_count only for them. The id and the count must therefore change
  // together.
  MakeUniqueId(listener_id, kDefaultIdSource);
  ++team->running_count;
  LOG_INFO("ai", "casualty evacuation: team %08X goes to drop %u (%d uses, %s, %s)", team->name_hash, drop->id,
           drop->uses, team_had_carrier ? "carrying" : "no carrier", team_needs_supplies ? "needs supplies" : "supplied");
  return true;
}

void CAITeamCASEVACAction::PickWorker() {
  // Called from several states because a suitable member may not be there at first, for instance
  // while he is still carrying. Once a worker is set, further calls do nothing, so he is chosen
  // once per action.
  if (!team_needs_supplies || worker != nullptr) return;
  CAITeam* team = GetOwnerAITeam();
  if (team == nullptr) return;
  worker = team->FindRestockWorker(team_had_carrier);
  if (worker == nullptr) return;
  restock_state = 0;
  LOG_INFO("ai", "casualty evacuation: %u fetches the supplies", UnitId(worker));
}

void CAITeamCASEVACAction::LetGoOfCarrier(int i, CCasevacDrop& drop) {
  // Only a carrier whose delivery clips run holds the action uncancelled.
  if (carrier_states[i] == 3 || carrier_states[i] == 4) {
    if (CAISoldier* c = GetUnitAISoldier(carriers[i])) c->flag_a &= ~kCarryMarks;
    ReleaseHold();
  }
  // The vehicle is let go by the one at its door, or nobody else would ever
  // load it.
  if (carrier_states[i] >= 2 && carrier_states[i] <= 4 && site_loading) {
    drop.loading = 0;
    site_loading = false;
  }
}

void CAITeamCASEVACAction::RemoveCarrier(int i) {
  if (i < 0 || i >= carrier_count) return;
  // The last carrier fills the gap, which keeps the list dense but changes its order. With three
  // carriers, removing index 0 moves index 2 there and leaves a count of 2. Callers that loop must
  // allow for the moved entry.
  const int last = carrier_count - 1;
  carriers[i] = carriers[last];
  carrier_states[i] = carrier_states[last];
  // The replacement of the carrier moves with it.
  replacements[i] = replacements[last];
  replacement_states[i] = replacement_states[last];
  carriers[last] = nullptr;
  carrier_states[last] = 0;
  replacements[last] = nullptr;
  replacement_states[last] = kReplacementDone;
  carrier_count = last;
}

int32_t CAITeamCASEVACAction::LeaderAmmoKind() const {
  const CAITeam* team = GetOwnerAITeam();
  const CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  const CWeapon* weapon = leader != nullptr ? leader->GetCurrentWeapon() : nullptr;
  // No leader gives kind 0, while a leader without a weapon or weapon record gives -1.
  if (leader == nullptr) return 0;
  return weapon != nullptr && weapon->record != nullptr ? weapon->record->bulletAmmoKind : -1;
}

void CAITeamCASEVACAction::MoveAmmo(CCasevacDrop& drop, int32_t amount) {
  CAITeam* team = GetOwnerAITeam();
  CAmmoPool* pool = team != nullptr ? team->GetAmmoPool() : nullptr;
  if (pool == nullptr || amount <= 0) return;
  drop.TransferAmmo(*pool, LeaderAmmoKind(), amount);
}

void CAITeamCASEVACAction::RestoreDoor(const CCasevacDrop& drop) {
  CGameObject* object = ObjectOfId(drop.supply_prop);
  const int32_t kind = drop.GetRestockKind();
  const uint32_t door = kind == 2 ? (restock_left ? kDoorLeft : kDoorRight) : (kind == 3 || kind == 5) ? kDoorBack : 0;
  // Puts back the door transform that StepRestock saved before the clip, since an interrupted clip
  // would leave the door wherever it had got to. Kinds without a door name change nothing.
  if (VornObject* node = door != 0 ? Locator(object, door) : nullptr) node->Local() = door_matrix;
}

// restock_state 0 picks the place and sets off, 1 waits for the arrival and starts the clip, 2
// hands out ammunition, 3 waits for the walk back, and kRestockIdle does nothing. A call handles a
// single state, so each change takes effect on the next Update.
void CAITeamCASEVACAction::StepRestock(float dt, CCasevacDrop& drop) {
  CAISoldier* w = GetUnitAISoldier(worker);
  CAITeam* team = GetOwnerAITeam();
  switch (restock_state) {
    case 0: {
      if (w == nullptr || !IsIdle(*w) || drop.busy != 0) return;
      // When the truck is itself the supply object, the fetcher waits until the carriers are done
      // with it.
      if (drop.IsTruck() && drop.supply_prop == drop.vehicle && carrier_count > 0) return;
      const int32_t kind = drop.GetRestockKind();
      CGameObject* object = ObjectOfId(drop.supply_prop);
      CAISoldier* supplier = drop.GetSupplierAI();
      if (kind == 0) {
        const int32_t moved = drop.unlimited != 0 ? drop.ResupplyTeam(team) : 0;
        LOG_INFO("ai", "casualty evacuation: drop %u resupplies at once (%d rounds)", drop.id, moved);
        restock_state = kRestockIdle;
        return;
      }
      if (kind == 1) {
        if (supplier == nullptr) {
          restock_state = kRestockIdle;
          return;
        }
        supplier->CancelActions(true, nullptr, true, 1, 0);
        // A supplying soldier is first freed of his actions, then the worker gets a standing place
        // about him at 1.45 and faces him.
        CAISoldier::FindStandPosition(w, restock_goal, supplier->GetPosition(), 1.45f, nullptr);
        restock_facing = FlatUnit(vec3::Sub(supplier->GetPosition(), restock_goal));
      } else {
        VornObject* node = Locator(object, kRestockingLocator);
        if (node == nullptr) node = Locator(object, kLocRestock);
        if (node == nullptr) {
          restock_left = true;
          VornObject* left = Locator(object, kRestockLeft);
          VornObject* right = Locator(object, kRestockRight);
          const Vector3 at = w->GetPosition();
          // The right side is used only if both nodes exist, no carrier is left and it is strictly
          // nearer to the worker. Otherwise the left is taken, even on a tie. restock_left then
          // also selects the clip event, the clip and the door, so the three match the side he
          // walks to.
          if (left != nullptr && right != nullptr && carrier_count == 0 &&
              FlatDistanceSquared(LocatorPoint(*right), at) < FlatDistanceSquared(LocatorPoint(*left), at)) {
            node = right;
            restock_left = false;
          } else {
            node = left;
          }
        }
        if (node == nullptr) {
          const int32_t moved = drop.ResupplyTeam(team);
          LOG_INFO("ai", "casualty evacuation: drop %u has no restock place; resupplied at once (%d rounds)", drop.id,
                   moved);
          restock_state = kRestockIdle;
          return;
        }
        restock_goal = LocatorPoint(*node);
        restock_facing = LocatorFacing(*node);
      }
      worker_home = w->GetPosition();
      worker_home_facing = w->GetFacing();
      // From here until the restocking ends the place is taken, and another action's worker waits
      // in state 0. The paths that break off the restocking have to clear this mark too.
      drop.busy = 1;
      SendTo(*w, restock_goal, restock_facing, kPoseStand);
      if (object == nullptr && supplier != nullptr) {
        supplier->TurnToDirection(vec3::Scale(w->GetFacing(), -1.0f));
        supplier->RefreshMoveState(kPoseStand);
      }
      uint32_t event = 0;
      switch (kind) {
        case 1: event = CrcStringConst("EVENT_Restock2"); break;
        case 2: event = restock_left ? CrcStringConst("EVENT_RestockHMMVL") : CrcStringConst("EVENT_RestockHMMVR"); break;
        case 3:
        case 5: event = CrcStringConst("EVENT_Restock1"); break;
        default: event = CrcStringConst("EVENT_RestockCache"); break;
      }
      CSharedEvent::Acquire(restock_event, event);
      restock_state = 1;
      LOG_INFO("ai", "casualty evacuation: %u walks to restock (kind %d%s) at (%.2f, %.2f, %.2f)", UnitId(worker), kind,
               kind == 2 ? (restock_left ? ", left side" : ", right side") : "", restock_goal.x, restock_goal.y,
               restock_goal.z);
      return;
    }
    case 1: {
      if (w == nullptr || !IsIdle(*w)) return;
      // The clip must not start before its event has loaded. If no valid event was acquired, the
      // restocking goes on without waiting.
      if (CCinematicHandle::IsValid(restock_event) && !AIClipEventLoaded(restock_event)) return;
      Hold();
      w->flag_a |= kCarryMarks;
      const int32_t kind = drop.GetRestockKind();
      const uint32_t set = AIClipEventSet(restock_event);
      CSoldier* body = w->SoldierCharacter();
      CGameObject* object = ObjectOfId(drop.supply_prop);
      uint32_t clip = 0;
      uint32_t door = 0;
      if (kind == 1) {
        clip = CrcStringConst("sld1_ammoExchange_Recieving");
        if (CAISoldier* supplier = drop.GetSupplierAI()) {
          if (CSoldier* giver = supplier->SoldierCharacter())
            giver->PlayActionClip(CrcStringConst("sld1_ammoExchange_Giving"), set, 0, 0, false, false, nullptr);
          supplier->RefreshMoveState(kPoseStand);
        }
      } else if (kind == 2) {
        clip = restock_left ? CrcStringConst("sld1_humvee_restock_L") : CrcStringConst("sld1_humvee_restock_R");
        door = restock_left ? kDoorLeft : kDoorRight;
      } else if (kind == 3 || kind == 5) {
        clip = CrcStringConst("sld1_casevac_restock");
        door = kDoorBack;
      } else {
        clip = CrcStringConst("sld1_Peugeot_restock_TrunkOpen");
      }
      if (body != nullptr && object != nullptr && kind != 1 && kind != 4) body->SetVehicleNameHash(object->NameHash());
      const bool played = body != nullptr && body->PlayActionClip(clip, set, 0, 0, false, false, nullptr);
      w->RefreshMoveState(kPoseStand);
      // Saved before the clip can move the door, for RestoreDoor.
      if (VornObject* node = door != 0 ? Locator(object, door) : nullptr) door_matrix = node->Local();
      restock_clock = 0.0f;
      ammo_given = 0;
      CAmmoPool* pool = team != nullptr ? team->GetAmmoPool() : nullptr;
      ammo_due = pool != nullptr ? drop.GetAmmoNeed(*pool, LeaderAmmoKind()) : 0;
      restock_state = 2;
      LOG_INFO("ai", "casualty evacuation: %u restocks, %d rounds due (clip %08X%s)", UnitId(worker), ammo_due, clip,
               played ? "" : " not in the clip sets");
      return;
    }
    case 2: {
      restock_clock += dt;
      if (restock_clock > kRestockDelay) {
        // The target is the total due by now, so only the difference to what was given is moved.
        // With 30 due by now and 18 given, 12 go over; uneven frame times therefore neither lose
        // nor double rounds.
        const int32_t delta = CasevacRestockTarget(ammo_due, restock_clock) - ammo_given;
        if (delta > 0) {
          MoveAmmo(drop, delta);
          ammo_given += delta;
          LOG_INFO("ai", "casualty evacuation: restock at %.2f s, %d of %d rounds given", restock_clock, ammo_given,
                   ammo_due);
        }
      }
      if (w == nullptr || !w->IsAnimationFrontIdle()) return;
      // The clip may end before the flow has reached its total, so a full resupply follows. The
      // marks, the hold and the drop's busy mark are then given up together.
      const int32_t topped = drop.ResupplyTeam(team);
      w->flag_a &= ~kCarryMarks;
      ReleaseHold();
      drop.busy = 0;
      LOG_INFO("ai", "casualty evacuation: restock over (%d of %d rounds flowed, %d more topped up)", ammo_given,
               ammo_due, topped);
      // The walk back is left out when the action is to stop or the worker's channel is taken by
      // something else.
      if (!abort && w->IsChannelFree(this, kChannelKindCode)) {
        SendTo(*w, worker_home, worker_home_facing, kPoseStand);
        restock_state = 3;
      } else {
        restock_state = kRestockIdle;
      }
      return;
    }
    case 3:
      if (w == nullptr || IsIdle(*w)) restock_state = kRestockIdle;
      return;
    default:
      return;
  }
}

// States run from 0, waiting to be on the move, through 1, waiting for the vehicle, 2, starting
// the delivery, 3, handing over, and 4, ending the clip, to 5, walking back. Here, state refers
// straight into carrier_states, so assigning it moves the carrier on.
void CAITeamCASEVACAction::StepCarrier(int i, float dt, CCasevacDrop& drop) {
  CAISoldier* c = GetUnitAISoldier(carriers[i]);
  int32_t& state = carrier_states[i];
  CGameObject* vehicle = drop.Vehicle();
  if (c == nullptr) {
    state = kCarrierDone;
    return;
  }
  switch (state) {
    case 0: {
      // Waits for the team's move to reach this carrier. Otherwise he would count as idle before
      // setting off and the next states would begin far from the drop.
      if (!c->HasForegroundAction()) return;
      if (!CCinematicHandle::IsValid(drop_event)) {
        const uint32_t event = drop.IsHumvee() ? CrcStringConst("EVENT_CarryDropHMMV")
                               : drop.IsBus() ? CrcStringConst("EVENT_CarryDropBus")
                               : drop.IsTruck() ? CrcStringConst("EVENT_CarryDropM923")
                                                : CrcStringConst("EVENT_CarryDrop");
        CSharedEvent::Acquire(drop_event, event);
      }
      // Without a vehicle there is no door to queue for, so carriers skip state 1 and can put
      // their casualties down side by side.
      state = vehicle != nullptr ? 1 : 2;
      return;
    }
    case 1: {
      if (!IsIdle(*c) || drop.loading != 0) return;
      // One carrier at a time may be between states 2 and 5 here, because carrier_home,
      // carrier_home_facing and load_clock are single fields shared by all carriers. A second one
      // would overwrite the first one's way back.
      for (int k = 0; k < carrier_count; ++k)
        if (k != i && carrier_states[k] >= 2 && carrier_states[k] <= 5) return;
      const uint32_t name = drop.IsTruck() ? kLoadTruck : drop.IsHumvee() ? kLoadHumvee : drop.IsBus() ? kLoadBus : 0;
      carrier_home = c->GetPosition();
      carrier_home_facing = c->GetFacing();
      // If the vehicle has no such node the carrier doesn't walk and delivers from where he
      // stands, without taking the loading mark.
      if (VornObject* node = name != 0 ? Locator(vehicle, name) : nullptr) {
        drop.loading = 1;
        site_loading = true;
        SendTo(*c, LocatorPoint(*node), LocatorFacing(*node), kPoseCarryStand);
        LOG_INFO("ai", "casualty evacuation: carrier %u walks to the vehicle's door", UnitId(carriers[i]));
      }
      state = 2;
      return;
    }
    case 2: {
      if (!IsIdle(*c)) return;
      if (CCinematicHandle::IsValid(drop_event) && !AIClipEventLoaded(drop_event)) return;
      c->flag_a |= kCarryMarks;
      if (!AICarriesSoldier(c)) {
        state = kCarrierDone;
        return;
      }
      CSoldier* body = c->SoldierCharacter();
      const uint32_t set = AIClipEventSet(drop_event);
      uint32_t clip = 0;
      if (drop.IsHumvee() || drop.IsBus() || drop.IsTruck()) {
        clip = drop.IsHumvee() ? CrcStringConst("sld1_carryStd_into_humvee")
               : drop.IsBus()  ? CrcStringConst("sld1_carryStd_into_bus")
                               : CrcStringConst("sld1_carry_load_M923");
        if (body != nullptr) body->PlayActionClip(clip, set, kPoseCarryStand, kPoseStand, false, false, nullptr);
        c->RefreshMoveState(kPoseStand, false);
        c->TurnToDirection(c->GetFacing());
        // Only loading into a vehicle runs against a clock. It lets state 3 hand the casualty over
        // even if the clip never reports its end.
        load_clock = kLoadClock;
        if (body != nullptr) body->SetVehicleNameHash(vehicle->NameHash());
        CAISoldier* medic = drop.GetMedicAI();
        if (drop.IsTruck() && drop.IsMedicAlive() && medic != nullptr) {
          if (VornObject* node = Locator(vehicle, kMedicLocator)) {
            if (CSoldier* m = medic->SoldierCharacter()) {
              m->PlaceOnGround(LocatorPoint(*node), LocatorFacing(*node));
              m->PlayActionClip(CrcStringConst("civ_carry_load_M923_medic"), set, kPoseKneel, kPoseKneel, false, false,
                                nullptr);
            }
            medic->RefreshMoveState(kPoseKneel);
          }
          VOEventPayload payload;
          InitVOEventPayload(payload);
          payload.event = kVOMedicLoads;
          payload.actor = drop.medic_unit;
          PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
        }
      } else {
        clip = kCarryPutDownClip;
        if (body != nullptr) {
          body->PlayActionClip(kCarryPutDownClip, set, kPoseCarryKneel, -1, false, false, nullptr);
          body->PlayActionClip(kCarryStandSouthClip, set, -1, kPoseStand, false, false, nullptr);
        }
        c->RefreshMoveState(kPoseStand, false);
        c->TurnToDirection(c->GetFacing());
      }
      Hold();
      state = 3;
      LOG_INFO("ai", "casualty evacuation: carrier %u delivers (clip %08X%s)", UnitId(carriers[i]), clip,
               load_clock > 0.0f ? ", load clock 9.0 s" : "");
      return;
    }
    case 3: {
      // The clamp makes the clock stop at exactly 0, which the equality tests below depend on. A
      // clock of 0.02 with a step of 0.05 becomes 0 and counts as run out. When no clock runs, its
      // -1 never equals 0, so only the end of the clip lets the state go on.
      if (load_clock > 0.0f) load_clock = std::max(0.0f, load_clock - dt);
      if (!c->IsAnimationFrontIdle() && load_clock != 0.0f) return;
      const bool timed_out = load_clock == 0.0f;
      load_clock = -1.0f;
      CSoldier* body = c->SoldierCharacter();
      // The character's own record of whom he carries comes first; the soldier's linked object is
      // the fallback.
      CGameObject* carried = body != nullptr && body->CarriedSoldier() != nullptr ? body->CarriedSoldier()
                                                                                  : c->linked_object;
      CAISoldier* k = GetUnitAISoldier(carried);
      if (k == nullptr) {
        if (c->IsAnimationFrontIdle()) state = kCarrierDone;
        return;
      }
      k->flag_a &= ~static_cast<uint32_t>(kSoldierCarried);
      const char* given_to = "the ground";
      if (drop.heals != 0) {
        // A dead casualty is not brought back to health state 0, though the rest of this branch
        // still applies to him.
        if (k->CharacterHealthState() != kLifeDead) k->SetHealthState(0, nullptr, false, 7);
        if (CSoldier* aided = k->SoldierCharacter())
          aided->PlayActionClip(kCarryAidedToStandClip, 0, -1, kPoseStand, true, false, nullptr);
        k->RefreshMoveState(kPoseStand, true);
        given_to = "healing";
        CAITeam* own = k->GetTeam();
        CAITeam* owner = GetOwnerAITeam();
        if (own != nullptr) {
          CAITeam* fire_team = own->GetFireTeam();
          CAISoldier* leader = fire_team != nullptr ? fire_team->GetLeaderSoldier() : nullptr;
          const bool split = owner != nullptr && (owner->GetFireTeam()->team_flags & kTeamSplit) != 0;
          // The healed soldier goes back to his fire team only if the owner's fire team is not
          // split and his leader is within kRejoinDistance. Comparing squares avoids a square
          // root. In the other cases he only gets a flag set.
          if (!split && leader != nullptr &&
              FlatDistanceSquared(leader->GetPosition(), k->GetPosition()) < kRejoinDistance * kRejoinDistance) {
            CAIManager::Get().AddSoldierToTeam(k, fire_team->name_hash, false, true, false);
          } else {
            k->flag_a |= 0x40000000u;
          }
        }
      } else if (vehicle == nullptr) {
        drop.QueueForMedic(carried);
        given_to = "the medic";
      } else {
        given_to = "the vehicle";
        CCore* lost = k->core;
        // A replacement is spawned from the lost soldier's core before that core is handed to the
        // spawn manager below. The extra hold keeps the action uncancelled until StepReplacement
        // has sent the new soldier on his way.
        if (drop.replaces != 0 && lost != nullptr) {
          CCore* replacement = CSpawnManager::Get().SpawnReplacements(lost, nullptr, nullptr);
          if (replacement != nullptr) {
            replacements[i] = replacement;
            replacement_states[i] = 0;
            Hold();
            if (!CCinematicHandle::IsValid(reinforcement_event))
              CSharedEvent::Acquire(reinforcement_event, CrcStringConst("EVENT_m923SoldierExit"));
            LOG_INFO("ai", "casualty evacuation: a replacement for %u is on his way", UnitId(carried));
          }
        }
        if (lost != nullptr) CSpawnManager::Get().AddCoreWithDelay(lost, 0);
      }
      // The link is cut only after the casualty has been dealt with, as he was found through it.
      c->SetCarriedUnit(nullptr);
      state = 4;
      LOG_INFO("ai", "casualty evacuation: carrier %u hands casualty %u to %s%s", UnitId(carriers[i]), UnitId(carried),
               given_to, timed_out ? " (the load clock ran out)" : "");
      return;
    }
    case 4: {
      if (!c->IsAnimationFrontIdle()) return;
      CAISoldier* medic = drop.GetMedicAI();
      if (drop.IsTruck() && drop.IsMedicAlive() && medic != nullptr) {
        VOEventPayload payload;
        InitVOEventPayload(payload);
        payload.event = kVOMedicDone;
        payload.actor = drop.medic_unit;
        PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
      }
      c->flag_a &= ~kCarryMarks;
      ReleaseHold();
      drop.loading = 0;
      site_loading = false;
      // Carriers who loaded a vehicle step back to where they stood, which clears the door for the
      // next one. Without a vehicle, or with the channel taken, the carrier is done at once.
      if (vehicle != nullptr && c->IsChannelFree(this, kChannelKindCode)) {
        SendTo(*c, carrier_home, carrier_home_facing, kPoseStand);
        state = 5;
      } else {
        PickWorker();
        state = kCarrierDone;
      }
      return;
    }
    case 5:
      // The carrier's entry also holds his replacement, and removing it would lose track of him.
      // So the carrier isn't done until the replacement has arrived.
      if (IsIdle(*c) && replacements[i] == nullptr) {
        PickWorker();
        state = kCarrierDone;
      }
      return;
    default:
      return;
  }
}

void CAITeamCASEVACAction::StepReplacement(int i, CCasevacDrop& drop) {
  CCore* r = replacements[i];
  // A spawned core may not have an AI soldier yet. Until it has one and its control_kind is 1 or
  // 2, this simply tries again on later updates.
  if (r == nullptr || (r->control_kind != 1 && r->control_kind != 2)) return;
  auto* soldier = dynamic_cast<CAISoldier*>(r->GetAISoldier());
  if (soldier == nullptr) return;
  switch (replacement_states[i]) {
    case 0:
      ReleaseHold();
      // There is no state 1: after the hold is released, the soldier is sent to the drop and state
      // 2 waits for him to become idle.
      replacement_states[i] = 2;
      SendTo(*soldier, drop.position, FlatUnit(vec3::Sub(drop.position, soldier->GetPosition())), kPoseStand);
      return;
    case 2:
      if (!IsIdle(*soldier)) return;
      LOG_INFO("ai", "casualty evacuation: replacement %08X has arrived at drop %u", r->GetNameHash(), drop.id);
      replacements[i] = nullptr;
      replacement_states[i] = kReplacementDone;
      return;
    default:
      return;
  }
}

// main_state 0 sends the team off and enrols its carriers, 1 waits for the arrival, 2 waits until
// the last carrier is removed, 3 adds one closing step, and kMainDone ends it.
void CAITeamCASEVACAction::StepMain(CCasevacDrop& drop) {
  CAITeam* team = GetOwnerAITeam();
  if (team == nullptr) return;
  switch (main_state) {
    case 0: {
      request_.target.flags &= ~uint32_t{kTargetUnderFire};
      CAITeamMoveFormationActionRequest move(team, request_.target, kFormationLine, kCasevacMoveRow, &formation);
      move.goal.handle_slot = nullptr;
      const CAIActionHandle handle = CAITeamMoveFormationAction::Queue(move);
      team->AddAction(handle, kChannelKindCode, nullptr, false);
      SetParentOf(handle);
      // Carriers are listed only if the drop takes casualties, and no more than kMaxCarriers of
      // them. With none listed, the visit is about supplies and treatment alone.
      if (drop.TakesCasualties()) {
        team->ForEachMemberSoldier([&](CAIActor* member) {
          auto* soldier = dynamic_cast<CAISoldier*>(member);
          if (carrier_count >= kMaxCarriers || soldier == nullptr || !AICarriesSoldier(soldier)) return;
          carriers[carrier_count] = soldier->GetUnit();
          carrier_states[carrier_count] = 0;
          replacements[carrier_count] = nullptr;
          replacement_states[carrier_count] = kReplacementDone;
          LOG_INFO("ai", "casualty evacuation: carrier %u enrolled", UnitId(carriers[carrier_count]));
          ++carrier_count;
        });
      }
      main_state = 1;
      return;
    }
    case 1: {
      if (!team->IsIdleExcept(this, kChannelKindCode)) return;
      // The worker is picked before the main state can become done, so that restock_state is
      // already 0 when Update looks for the end. Otherwise a team without carriers at a drop
      // without a medic would finish before anyone fetched supplies.
      PickWorker();
      const bool medic = drop.IsMedicAlive();
      if (medic || drop.heals != 0) {
        team->ForEachMemberSoldier([](CAIActor* member) {
          auto* soldier = dynamic_cast<CAISoldier*>(member);
          if (soldier != nullptr && soldier->CharacterHealthState() != 0) soldier->SetHealthState(0, nullptr, false, 7);
        });
      }
      main_state = !medic && carrier_count == 0 ? kMainDone : 2;
      LOG_INFO("ai", "casualty evacuation: team %08X at drop %u (%d carriers)", team->name_hash, drop.id, carrier_count);
      return;
    }
    case 2:
      // Runs downwards because RemoveCarrier moves the last entry into the gap. With three
      // carriers and index 1 removed, index 2 lands there, and it has already been looked at.
      for (int i = carrier_count - 1; i >= 0; --i) {
        if (carrier_states[i] != kCarrierDone) continue;
        RemoveCarrier(i);
        PickWorker();
      }
      if (carrier_count == 0) main_state = 3;
      return;
    case 3:
      main_state = kMainDone;
      return;
    default:
      return;
  }
}

bool CAITeamCASEVACAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CCasevacDrop* drop = Drop();
  if (drop == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  if (worker != nullptr && !InOwnerTeam(worker)) restock_state = kRestockIdle;
  StepRestock(dt, *drop);
  for (int i = 0; i < carrier_count; ++i) {
    // A carrier who has left the team must give up his hold and the vehicle before his state is
    // overwritten, since LetGoOfCarrier decides by that state.
    if (carrier_states[i] != kCarrierDone && !InOwnerTeam(carriers[i])) {
      LetGoOfCarrier(i, *drop);
      carrier_states[i] = kCarrierDone;
    }
    StepCarrier(i, dt, *drop);
    StepReplacement(i, *drop);
  }
  // The abort is honoured after the steps above and before StepMain, so no new team move is begun
  // on the way out.
  if (abort) {
    Finish(kFinishInterrupted);
    return true;
  }
  StepMain(*drop);
  // Both parts must be through: the team may have handed over its last casualty while the worker
  // is still restocking or walking back.
  if (restock_state == kRestockIdle && main_state == kMainDone) {
    LOG_INFO("ai", "casualty evacuation: team is done at drop %u", drop->id);
    Finish(kFinishNormal);
  }
  return true;
}

int CAITeamCASEVACAction::OnHealthStateMessage(CGameObject* unit) {
  CCasevacDrop* drop = Drop();
  if (unit == nullptr || drop == nullptr) return 3;
  const uint32_t supplier_id = drop->ammo_carrier;
  // A worker who is hit frees whatever his state had taken: the drop's busy mark in state 1, and
  // the marks and the hold as well in state 2. The door goes back to its saved transform.
  if (unit == worker) {
    RestoreDoor(*drop);
    if (restock_state == 1) drop->busy = 0;
    if (restock_state == 2) {
      CAISoldier* supplier = drop->GetSupplierAI();
      if (supplier != nullptr && !supplier->IsOutOfAction())
        if (CSoldier* body = supplier->SoldierCharacter()) body->StopInCurrentPose();
      drop->busy = 0;
      if (CAISoldier* w = GetUnitAISoldier(worker)) w->flag_a &= ~kCarryMarks;
      ReleaseHold();
    }
    restock_state = kRestockIdle;
  } else if (supplier_id != 0 && CSerializable::GetId(unit) == supplier_id) {
    // If the supplying soldier is hit during the exchange, it is the worker who must be stopped
    // and cleared, provided that he can still act.
    if (restock_state == 2) {
      CAISoldier* w = GetUnitAISoldier(worker);
      if (w != nullptr) {
        if (!w->IsOutOfAction())
          if (CSoldier* body = w->SoldierCharacter()) body->StopInCurrentPose();
        w->flag_a &= ~kCarryMarks;
      }
      ReleaseHold();
      drop->busy = 0;
    }
    restock_state = kRestockIdle;
  }
  for (int i = 0; i < carrier_count; ++i) {
    if (carriers[i] != unit) continue;
    // LetGoOfCarrier reads the entry that RemoveCarrier overwrites, so the order matters. The loop
    // stops here because the indices have shifted.
    LetGoOfCarrier(i, *drop);
    RemoveCarrier(i);
    break;
  }
  return 3;
}

void CAITeamCASEVACAction::NotifyHealthStateChanged(CGameObject* unit) {
  if (unit == nullptr) return;
  const CAIActionManager& table = CAIActionManager::Get();
  // Local slots are skipped, as local actions never get a listener id in Start. Finished actions
  // have already given theirs up.
  for (int slot = CAIActionManager::kLocalSlots; slot < CAIActionManager::kSlots; ++slot) {
    auto* action = dynamic_cast<CAITeamCASEVACAction*>(table.SlotAt(slot).action);
    if (action != nullptr && action->listener_id != 0 && !action->IsFinished()) action->OnHealthStateMessage(unit);
  }
}

void CAITeamCASEVACAction::OnChildFinished(CAIAction* child, int interrupted) {
  (void)child;
  // An interrupted walk ends the whole evacuation unless a hold is active; then the running clips
  // are allowed to complete.
  if ((flags & kActionNoCancel) == 0 && interrupted == kFinishInterrupted) Finish(kFinishInterrupted);
}

void CAITeamCASEVACAction::OnFinish(int interrupted) {
  if (IsLocal()) return;
  CCasevacDrop* drop = Drop();
  // The drop may be gone by now. Its marks are cleared only if this action took them, so that
  // another team's use of the place isn't cut off.
  if (drop != nullptr) {
    if (site_loading) drop->loading = 0;
    if (restock_state == 1 || restock_state == 2) drop->busy = 0;
  }
  site_loading = false;
  if (CAISoldier* w = GetUnitAISoldier(worker); w != nullptr && (restock_state == 1 || restock_state == 2))
    w->flag_a &= ~kCarryMarks;
  for (int i = 0; i < carrier_count; ++i)
    if (CAISoldier* c = GetUnitAISoldier(carriers[i])) c->flag_a &= ~kCarryMarks;
  ReleaseEvent(restock_event);
  ReleaseEvent(drop_event);
  // site_used pairs this with the single AddUse in Start; clearing it keeps the use from being
  // given back twice.
  if (drop != nullptr && site_used) drop->Release();
  site_used = false;
  // Only the team's own count needs the team.
  if (listener_id != 0) {
    if (CAITeam* team = GetOwnerAITeam()) --team->running_count;
  }
  listener_id = 0;
  LOG_INFO("ai", "casualty evacuation %s", interrupted >= kFinishInterrupted ? "cut short" : "over");
}

// Passes 2 and 4 write, 3 and 5 read back: object references first, plain state after. The
// formation takes part in each pass. A field added to a writing pass must be added at the same
// place in its reading pass, or all later fields shift.
bool CAITeamCASEVACAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!formation.Serialize(stream, pass)) return false;
  if (pass == 2) {
    WriteObjectRef(stream, worker);
    stream.WriteBits(static_cast<uint32_t>(carrier_count), 32);
    for (int i = 0; i < carrier_count; ++i) {
      WriteObjectRef(stream, carriers[i]);
      WriteObjectRef(stream, replacements[i]);
    }
    // The two further lists are kept empty.
    stream.WriteBits(0, 32);
    stream.WriteBits(0, 32);
  }
  if (pass == 3) {
    worker = ReadObjectRefAs<CGameObject>(stream);
    if (StreamBitsLeft(stream) < 32) return false;
    const int32_t count = static_cast<int32_t>(stream.ReadBits(32));
    // The count is checked before it is stored or used as an index, so a bad stream can't write
    // past the carrier arrays.
    if (count < 0 || count > kMaxCarriers) return false;
    carrier_count = count;
    for (int i = 0; i < count; ++i) {
      carriers[i] = ReadObjectRefAs<CGameObject>(stream);
      replacements[i] = ReadObjectRefAs<CCore>(stream);
    }
    CGameObject* further[kMaxCarriers] = {};
    int32_t further_count = 0;
    if (!ReadObjectList(stream, further_count, further) || further_count != 0) return false;
    if (!ReadObjectList(stream, further_count, further) || further_count != 0) return false;
  }
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(main_state), 32);
    stream.WriteBool(team_had_carrier);
    stream.WriteMatrix(door_matrix.m);
    stream.WriteBits(static_cast<uint32_t>(restock_state), 32);
    stream.WriteBool(team_needs_supplies);
    stream.WriteVector3(restock_goal);
    stream.WriteVector3(restock_facing);
    stream.WriteVector3(worker_home);
    stream.WriteVector3(worker_home_facing);
    stream.WriteFloat(restock_clock);
    stream.WriteBits(static_cast<uint32_t>(ammo_given), 32);
    stream.WriteBits(static_cast<uint32_t>(ammo_due), 32);
    // All entries are written, not just carrier_count of them, which keeps this part the same
    // length whatever the number of carriers.
    for (int i = 0; i < kMaxCarriers; ++i) {
      stream.WriteBits(static_cast<uint32_t>(carrier_states[i]), 32);
      stream.WriteBits(static_cast<uint32_t>(replacement_states[i]), 32);
    }
    stream.WriteVector3(carrier_home);
    stream.WriteVector3(carrier_home_facing);
    stream.WriteFloat(load_clock);
    stream.WriteBits(static_cast<uint32_t>(hold_count), 32);
    stream.WriteBool(abort);
    stream.WriteBool(site_used);
    stream.WriteBool(site_loading);
    CCinematicHandle::Write(restock_event, stream);
    stream.WriteBool(restock_left);
    CCinematicHandle::Write(drop_event, stream);
    CCinematicHandle::Write(reinforcement_event, stream);
    stream.WriteBits(listener_id, 32);
  }
  if (pass == 5) {
    // The bits read up to the first event handle: two states, two flags, the matrix, four vectors,
    // three restock values, eight carrier states, two vectors, the load clock with the hold count,
    // and three flags. They add up to 1573 and must follow any change to the fields. What comes
    // after is checked separately.
    constexpr uint32_t kFixed = 32 * 2 + 2 + 16 * 32 + 12 * 32 + 32 * 3 + 8 * 32 + 6 * 32 + 32 * 2 + 3;
    if (StreamBitsLeft(stream) < kFixed) return false;
    main_state = static_cast<int32_t>(stream.ReadBits(32));
    team_had_carrier = stream.ReadBool();
    stream.ReadMatrix(door_matrix.m);
    restock_state = static_cast<int32_t>(stream.ReadBits(32));
    team_needs_supplies = stream.ReadBool();
    restock_goal = stream.ReadVector3();
    restock_facing = stream.ReadVector3();
    worker_home = stream.ReadVector3();
    worker_home_facing = stream.ReadVector3();
    restock_clock = stream.ReadFloat();
    ammo_given = static_cast<int32_t>(stream.ReadBits(32));
    ammo_due = static_cast<int32_t>(stream.ReadBits(32));
    for (int i = 0; i < kMaxCarriers; ++i) {
      carrier_states[i] = static_cast<int32_t>(stream.ReadBits(32));
      replacement_states[i] = static_cast<int32_t>(stream.ReadBits(32));
      // Each pair is checked as it is read, so a state outside its known range fails the load
      // instead of leaving a carrier stuck in a switch default.
      if (carrier_states[i] < 0 || carrier_states[i] > kCarrierDone || replacement_states[i] < 0 ||
          replacement_states[i] > kReplacementDone)
        return false;
    }
    carrier_home = stream.ReadVector3();
    carrier_home_facing = stream.ReadVector3();
    load_clock = stream.ReadFloat();
    hold_count = static_cast<int32_t>(stream.ReadBits(32));
    abort = stream.ReadBool();
    site_used = stream.ReadBool();
    site_loading = stream.ReadBool();
    CCinematicHandle::Read(restock_event, stream);
    if (StreamBitsLeft(stream) < 1) return false;
    restock_left = stream.ReadBool();
    CCinematicHandle::Read(drop_event, stream);
    CCinematicHandle::Read(reinforcement_event, stream);
    if (StreamBitsLeft(stream) < 32) return false;
    listener_id = stream.ReadBits(32);
    // Rejects values the state machines can't reach, among them clocks that aren't finite and more
    // rounds given than due, which would make the next difference negative.
    if (main_state < 0 || main_state > kMainDone || restock_state < 0 || restock_state > kRestockIdle ||
        hold_count < 0 || hold_count > 3 * kMaxCarriers + 1 || !std::isfinite(restock_clock) ||
        !std::isfinite(load_clock) || ammo_due < 0 || ammo_given < 0 || ammo_given > ammo_due)
      return false;
  }
  return true;
}

int32_t CasevacRestockTarget(int32_t due, float clock) {
  // The negated comparison also turns a NaN clock into 0. Up to and including the delay nothing
  // has flowed yet.
  if (!(clock > kRestockDelay) || due <= 0) return 0;
  const float flowing = static_cast<float>(due) * (clock - kRestockDelay) * kRestockRate;
  // The flow stops at what is due.
  if (!(flowing < static_cast<float>(due))) return due;
  // Part rounds are cut off and come with a later call: if 90 are due and delay and rate put the
  // flow at 0.25 of the total, 22.5 gives 22.
  return static_cast<int32_t>(flowing);
}
