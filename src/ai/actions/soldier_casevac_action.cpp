/*
 * Runs a soldier's visit to a casevac drop as a chain of phases. A carrier walks to the drop, puts
 * his casualty down and hands it over, then goes on to restock; a soldier with empty hands goes
 * straight to the supply prop or supply soldier. Two claims on the shared drop must be returned: a
 * use, taken in Start, and the busy byte, taken before the walk to the supply. The flags use_taken
 * and holds_busy record which of them this action owns, so OnFinish gives back exactly those.
 */
#include "ai/actions/soldier_casevac_action.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/carry_clips.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "rules/rules_services.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// Beyond this the soldier runs to the supply point.
constexpr float kRunDistance = 2.5f;
constexpr uint32_t kRestockLocator = CrcStringConst("Restocking_locator");
constexpr uint32_t kDoorNode = CrcStringConst("door_back");

CGameObject* ObjectById(uint32_t id) { return dynamic_cast<CGameObject*>(CSerializable::FindById(id)); }

// Row 3 of the world matrix holds the translation.
Vector3 NodePoint(const VornObject& node) { return Vector3{node.world.At(3, 0), node.world.At(3, 1), node.world.At(3, 2)}; }

}  // namespace

CAISoldier* CAISoldierCASEVACAction::Soldier() const { return static_cast<CAISoldier*>(GetOwnerSoldier()); }

// The drop is looked up by id on every call instead of being kept as a pointer, so a drop that has
// gone shows up as null.
CCasevacDrop* CAISoldierCASEVACAction::Drop() const { return CCasevacManager::Get().FindDrop(request_.drop_id); }

bool CAISoldierCASEVACAction::AttendantUp(const CCasevacDrop& drop) const {
  const CAISoldier* attendant = GetUnitAISoldier(CSerializable::FindById(drop.medic_unit));
  return attendant != nullptr && !attendant->IsDownOrDead();
}

// Refuses the action without a soldier, a drop or a free spot. The search for a spot begins at the
// request's own point if keep_point is set, otherwise at the drop's position.
bool CAISoldierCASEVACAction::Setup() {
  use_taken = false;
  spare_flag = false;
  holds_busy = false;
  phase = kWalk;
  CAISoldier* soldier = Soldier();
  const CCasevacDrop* drop = Drop();
  if (soldier == nullptr || drop == nullptr) return false;
  if (!request_.keep_point) request_.destination = drop->position;
  if (!CAISoldier::FindFreePositionOnRings(request_.destination, kSnapRadius, kSnapStep, nullptr, soldier)) {
    LOG_DEBUG("ai", "soldier casevac refused: no free spot at drop %u", drop->id);
    return false;
  }
  carrying = soldier->IsCarrying();
  // Only a carrier needs an attendant; a soldier with free hands may come just to restock.
  if (carrying && !AttendantUp(*drop)) {
    LOG_DEBUG("ai", "soldier casevac refused: drop %u has no attendant to take the casualty", drop->id);
    return false;
  }
  restock = true;
  // An inert request finishes here, and Start and OnFinish skip their work for it, so it never
  // takes a use of the drop.
  if (request_.inert) Finish(kFinishNormal);
  return true;
}

bool CAISoldierCASEVACAction::Start() {
  const bool first = IsFirstStart();
  CAIAction::Start();
  if (!first || request_.inert) return true;
  if (CCasevacDrop* drop = Drop()) {
    // Set together with AddUse so that OnFinish knows there is a use to release. A repeated start
    // returns above and cannot count a second one.
    use_taken = true;
    drop->AddUse();
    phase = kWalk;
    LOG_INFO("ai", "soldier casevac: %u goes to drop %u%s", CSerializable::GetId(owner_unit), drop->id,
             carrying ? " carrying a casualty" : "");
  } else {
    phase = kDone;
    // The drop can disappear between Setup and Start; no use has been taken then.
    Finish(kFinishInterrupted);
  }
  return true;
}

// The path action is added without a parent, so its end is not reported here; Update notices it by
// asking whether the soldier has become idle.
void CAISoldierCASEVACAction::QueueWalk(CAISoldier& soldier, const Vector3& point, const Vector3& facing,
                                        int32_t locomotion) {
  CAISoldierPathActionRequest walk(&soldier, point, facing, locomotion, 0, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0,
                                   nullptr, 0.0f);
  const CAIActionHandle handle = CAISoldierPathAction::Queue(walk);
  soldier.AddAction(handle, kChannelKindCode, nullptr, false);
}

// Chooses where to restock, claims the supply and starts the walk. A supply prop takes precedence
// over a supply soldier, and with neither the phase becomes kDone.
bool CAISoldierCASEVACAction::StepToSupply(CAISoldier& soldier, CCasevacDrop& drop) {
  // Someone else is being served. The phase stays kToSupply, so the next update tries again.
  if (drop.busy != 0) return false;
  Vector3 target{0.0f, 0.0f, 0.0f};
  Vector3 facing{0.0f, 0.0f, 0.0f};
  CAISoldier* supplier = GetUnitAISoldier(CSerializable::FindById(drop.ammo_carrier));
  if (CGameObject* prop = ObjectById(drop.supply_prop)) {
    const VornObject* locator = FindNodeInTree(prop, kRestockLocator);
    if (locator == nullptr) {
      LOG_INFO("ai", "soldier casevac: drop %u's supply prop %u has no restocking locator", drop.id, drop.supply_prop);
      phase = kDone;
      return true;
    }
    target = NodePoint(*locator);
    target.y = 0.0f;
    // This is the locator's first axis turned by a quarter in the horizontal plane. An unrotated
    // locator has 1 at (0,0) and 0 at (0,2), which gives (0, 0, 1); with 0 and 1 instead it gives
    // (-1, 0, 0).
    facing = Vector3{-locator->world.At(0, 2), 0.0f, locator->world.At(0, 0)};
  } else if (supplier != nullptr) {
    CAISoldier::FindStandPosition(&soldier, target, supplier->GetPosition(), kSupplyStandDistance, nullptr);
    facing = AIHorizontalUnit(vec3::Sub(supplier->GetPosition(), target));
  } else {
    phase = kDone;
    return true;
  }
  // Claimed before the walk rather than on arrival, so that two soldiers do not head for the same
  // supply at once.
  drop.busy = 1;
  holds_busy = true;
  // At a distance of 3.0 he gets locomotion 1; at exactly 2.5 or less he gets 0.
  QueueWalk(soldier, target, facing, AIDistance(soldier.GetPosition(), target) > kRunDistance ? 1 : 0);
  if (drop.supply_prop == 0 && supplier != nullptr) {
    // The supply soldier gets the opposite direction, so the two end up face to face.
    supplier->TurnToDirection(vec3::Scale(facing, -1.0f));
    supplier->RefreshMoveState(0);
  }
  phase = kRestock;
  LOG_INFO("ai", "soldier casevac: %u walks to restock at drop %u (%s)", CSerializable::GetId(owner_unit), drop.id,
           drop.supply_prop != 0 ? "supply prop" : "supply soldier");
  return true;
}

// Starts the clips for the exchange: one on the soldier alone at a prop, or a matching pair on
// receiver and giver. Update then waits for the soldier's own animation to end, not the
// supplier's.
void CAISoldierCASEVACAction::StepRestock(CAISoldier& soldier, CCasevacDrop& drop) {
  soldier.flag_a |= kBusyMarks;
  CSoldier* body = soldier.SoldierCharacter();
  if (CGameObject* prop = ObjectById(drop.supply_prop)) {
    if (body != nullptr) body->PlayActionClip(kRestockClip, 0, 0, 0, false, false, nullptr);
    soldier.RefreshMoveState(0);
    // Keeps the door's placement as it is when restocking begins; the matrix is saved and restored
    // with the action.
    if (const VornObject* door = FindNodeInTree(prop, kDoorNode)) door_matrix = door->world;
  } else if (CAISoldier* supplier = GetUnitAISoldier(CSerializable::FindById(drop.ammo_carrier))) {
    if (body != nullptr) body->PlayActionClip(kReceivingClip, 0, 0, 0, false, false, nullptr);
    if (CSoldier* giver = supplier->SoldierCharacter()) giver->PlayActionClip(kGivingClip, 0, 0, 0, false, false, nullptr);
    soldier.RefreshMoveState(0);
    supplier->RefreshMoveState(0);
  }
  phase = kRestocking;
  LOG_INFO("ai", "soldier casevac: %u restocks at drop %u", CSerializable::GetId(owner_unit), drop.id);
}

// Handles one phase per call, so a phase set in the switch is acted on at the next update. The
// exception is kDone, which is tested after the switch and ends the action in the same call.
bool CAISoldierCASEVACAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* soldier = Soldier();
  CCasevacDrop* drop = Drop();
  // The drop or the soldier can vanish in any phase, so both are checked before each step.
  if (drop == nullptr || soldier == nullptr) {
    Finish(kFinishInterrupted);
    return true;
  }
  // This action is left out of the test, since it is itself still running while it waits for the
  // walk it queued.
  const bool idle = soldier->IsIdleExcept(this, kChannelKindCode);
  switch (phase) {
    case kWalk:
      if (!carrying) {
        phase = kToSupply;
        break;
      }
      QueueWalk(*soldier, request_.destination,
                AIHorizontalUnit(vec3::Sub(request_.destination, soldier->GetPosition())),
                static_cast<int32_t>(request_.run));
      phase = kArrived;
      break;
    case kArrived: {
      if (!idle) break;
      // The attendant is asked for again because he may have gone down since Setup. In that case
      // the action ends with the casualty still on the soldier's back.
      const bool may_hand_over = AttendantUp(*drop);
      if (soldier->CharacterHealthState() != 0) soldier->SetHealthState(1, nullptr, false, 7);
      phase = may_hand_over ? kPutDown : kDone;
      break;
    }
    case kPutDown:
      if (!idle) break;
      soldier->flag_a |= kBusyMarks;
      // The casualty may already be off his hands by now; the soldier then skips the put-down and
      // moves on.
      if (!soldier->IsCarrying()) {
        phase = restock ? kToSupply : kDone;
        break;
      }
      AIQueueCarryPutDownClips(soldier->SoldierCharacter(), 0, kCarryStandSouthClip);
      soldier->RefreshMoveState(kCarryPoseStand, false);
      soldier->TurnToDirection(soldier->GetFacing());
      phase = kHandOver;
      break;
    case kHandOver: {
      // The handover waits for the put-down clips to play out.
      if (!soldier->IsAnimationFrontIdle()) break;
      if (!soldier->IsCarrying()) {
        phase = restock ? kToSupply : kDone;
        break;
      }
      CGameObject* carried = soldier->linked_object;
      CAISoldier* comrade = GetUnitAISoldier(carried);
      // The drop accepts just a comrade who has a team actor and is out of action. Anyone else is
      // still released below, but without being handed over.
      if (comrade != nullptr && comrade->GetTeamActor() != nullptr && comrade->IsOutOfAction()) {
        comrade->flag_a &= ~static_cast<uint32_t>(kSoldierCarried);
        casualty = CSerializable::GetId(carried);
        drop->AcceptCasualty(carried);
        LOG_INFO("ai", "soldier casevac: %u hands casualty %u to drop %u", CSerializable::GetId(owner_unit), casualty,
                 drop->id);
      }
      soldier->ReleaseCarried();
      soldier->flag_a &= ~kClearedMarks;
      phase = restock ? kToSupply : kDone;
      break;
    }
    case kToSupply:
      // The return value is not needed, as the phase already tells how the step went.
      StepToSupply(*soldier, *drop);
      break;
    case kRestock:
      if (idle) StepRestock(*soldier, *drop);
      break;
    case kRestocking:
      CScoreKeeper::Get().AddStat(kStatCasevacAmmoUsed, 1, soldier->core != nullptr ? soldier->core->GetFaction() : 0);
      if (soldier->IsAnimationFrontIdle()) {
        soldier->flag_a &= ~kClearedMarks;
        // The byte is freed as soon as the clip ends, letting a waiting soldier step up. Clearing
        // holds_busy with it keeps OnFinish from wiping a claim that another soldier has made
        // since.
        drop->busy = 0;
        holds_busy = false;
        phase = kDone;
      }
      break;
    default:
      break;
  }
  if (phase == kDone) {
    LOG_INFO("ai", "soldier casevac: %u done at drop %u", CSerializable::GetId(owner_unit), drop->id);
    Finish(kFinishNormal);
  }
  return true;
}

// Undoes whatever is still open, for a normal end as well as an interrupted one.
void CAISoldierCASEVACAction::OnFinish(int interrupted) {
  if (request_.inert) return;
  CCasevacDrop* drop = Drop();
  CAISoldier* soldier = Soldier();
  if (drop != nullptr && interrupted != kFinishNormal && phase == kRestocking) {
    CAISoldier* supplier = GetUnitAISoldier(CSerializable::FindById(drop->ammo_carrier));
    // A clip cut short would leave the supplier in his giving pose, so he is put back to idle,
    // unless he is down or dead.
    if (supplier != nullptr && !supplier->IsDownOrDead()) {
      if (CSoldier* body = supplier->SoldierCharacter()) body->SetIdlePose();
    }
    if (soldier != nullptr) soldier->flag_a &= ~kClearedMarks;
  }
  // Whatever ended the action, a busy byte it holds goes back.
  if (drop != nullptr && holds_busy) drop->busy = 0;
  holds_busy = false;
  // Matches the AddUse in Start and comes after the last write to the drop.
  if (use_taken && drop != nullptr) CCasevacManager::Get().ReleaseDrop(drop->id);
  use_taken = false;
}

// Passes 2 and 3 write and read the casualty as an object reference, passes 4 and 5 the plain
// values. The formation goes first in every pass, and the order of reads has to mirror the order
// of writes.
bool CAISoldierCASEVACAction::SerializeOwn(CBitStream& stream, int pass) {
  if (!formation.Serialize(stream, pass)) return false;
  switch (pass) {
    case 2:
      WriteObjectRef(stream, CSerializable::FindById(casualty));
      break;
    case 3: {
      CSerializable* read = ReadObjectRef(stream);
      // A reference that resolves to nothing becomes id 0.
      casualty = read != nullptr ? CSerializable::GetId(read) : 0;
      break;
    }
    case 4:
      stream.WriteBits(phase, 32);
      stream.WriteBool(carrying);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) stream.WriteFloat(door_matrix.At(r, c));
      stream.WriteBool(restock);
      stream.WriteBits(spare_value, 32);
      stream.WriteBool(spare_flag);
      stream.WriteBool(use_taken);
      stream.WriteBool(holds_busy);
      break;
    case 5: {
      // The sum is 581 bits: phase, carrying, sixteen matrix floats, restock, the spare value and
      // three flags. A field added to pass 4 has to be counted here too.
      if (StreamBitsLeft(stream) < 32 + 1 + 16 * 32 + 1 + 32 + 3) return false;
      // Values are read into locals first, so refused data leaves these members as they were.
      const uint32_t read_phase = stream.ReadBits(32);
      const bool read_carrying = stream.ReadBool();
      Matrix44 door{};
      bool finite = true;
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
          door.At(r, c) = stream.ReadFloat();
          finite = finite && std::isfinite(door.At(r, c));
        }
      }
      const bool read_restock = stream.ReadBool();
      const uint32_t read_spare = stream.ReadBits(32);
      const bool read_spare_flag = stream.ReadBool();
      const bool read_use = stream.ReadBool();
      const bool read_busy = stream.ReadBool();
      // A saved kDone is accepted; the next update matches no case and finishes the action.
      if (read_phase > kDone || !finite) {
        LOG_WARN("ai", "CAISoldierCASEVACAction: a saved phase %u or a door matrix that is no number refused",
                 read_phase);
        return false;
      }
      phase = read_phase;
      carrying = read_carrying;
      door_matrix = door;
      restock = read_restock;
      spare_value = read_spare;
      spare_flag = read_spare_flag;
      use_taken = read_use;
      holds_busy = read_busy;
      break;
    }
    default:
      break;
  }
  return true;
}
