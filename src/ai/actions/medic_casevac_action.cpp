/*
 * Steps a medic through serving a casualty drop as a state machine: walk to a casualty, wait for
 * the walk and the carry clips, lift, then carry to the drop's carry point. The drop's casualty
 * list is the work queue. TakeNextCasualty strikes the handled id off and asks FindNextCasualty
 * for another, which sets the state back to approach or on to the walk home. One AIMedicCarry
 * member holds waypoint, route and timer for whichever casualty is current. A replacement spawned
 * as the lift ends is remembered by id until its cinematic can start, while the medic goes on
 * working.
 */
#include "ai/actions/medic_casevac_action.h"

#include "ai/actions/action_geometry.h"
#include "ai/actions/soldier_actions.h"
#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "app/profile/campaign_list.h"
#include "characters/soldier.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_request.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "rules/faction_team_names.h"
#include "rules/rules_services.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// Looks the unit up afresh from its id, so a unit that has gone gives null here rather than a
// stale pointer. Id 0 stands for no unit and skips the lookup.
CAISoldier* MedicCasevacSoldier(uint32_t unit_id) {
  return unit_id != 0 ? GetUnitAISoldier(CSerializable::FindById(unit_id)) : nullptr;
}

}  // namespace

CAISoldier* CAIMedicCASEVACAction::Medic() const { return GetUnitAISoldier(owner_unit); }

CAISoldier* CAIMedicCASEVACAction::Casualty() const { return MedicCasevacSoldier(casualty); }

CCasevacDrop* CAIMedicCASEVACAction::Drop() const { return CCasevacManager::Get().FindDrop(request_.value); }

bool CAIMedicCASEVACAction::Setup() {
  replacement = 0;
  reserved = false;
  return true;
}

// Each turn of the loop returns, empties the list or removes the nearest entry, so the search
// ends. With three listed units, the nearest already carried and the second in health state 0,
// both are struck off and the third is returned if his state is 2 or 3.
uint32_t CAIMedicCASEVACAction::FindNextCasualty(const Vector3& point) const {
  CCasevacDrop* drop = Drop();
  if (drop == nullptr) return 0;
  for (;;) {
    const uint32_t nearest = drop->NearestCasualty(point);
    if (nearest == 0) {
      // Units that are gone are listed no longer.
      drop->casualties.clear();
      return 0;
    }
    const CAISoldier* soldier = MedicCasevacSoldier(nearest);
    // The -1 for a missing soldier matches neither accepted state, so an id without an AI soldier
    // is removed like an unfit one.
    const int32_t health = soldier != nullptr ? soldier->CharacterHealthState() : -1;
    if (soldier != nullptr && (soldier->flag_a & kSoldierCarried) == 0 && (health == 2 || health == 3))
      return nearest;
    drop->RemoveCasualty(nearest);
  }
}

// The drop is released as soon as the walk home starts, not when it ends. Only the waypoint is
// replaced: the facing at home is whatever direction the last approach or carry left in the carry
// state.
void CAIMedicCASEVACAction::ReturnHome() {
  CAISoldier* medic = Medic();
  if (CCasevacDrop* drop = Drop()) drop->medic_assigned = 0;
  carry.waypoint = home;
  carry.QueueApproach(medic);
  state = kStateHome;
  LOG_INFO("ai", "medic %u: no more wounded at drop %u; he walks home", CSerializable::GetId(owner_unit),
           request_.value);
}

void CAIMedicCASEVACAction::TakeNextCasualty() {
  CCasevacDrop* drop = Drop();
  // Removal has to come before the search. A casualty skipped for want of a route has had his
  // carry ended and may still be down, so he would otherwise be found again at once.
  if (casualty != 0 && drop != nullptr) drop->RemoveCasualty(casualty);
  casualty = 0;
  CAISoldier* medic = Medic();
  const uint32_t next = FindNextCasualty(medic->GetPosition());
  if (next == 0) {
    ReturnHome();
    return;
  }
  casualty = next;
  Casualty()->BeginCarried();
  state = kStateApproach;
  LOG_INFO("ai", "medic %u takes casualty %u of drop %u", CSerializable::GetId(owner_unit), casualty, request_.value);
}

bool CAIMedicCASEVACAction::Start() {
  const bool first = IsFirstStart();
  CAIAction::Start();
  // Only a first start picks a casualty. On a later start the casualty, home and state already
  // held are kept, so the work goes on where it stood.
  if (!first) return true;
  CAISoldier* medic = Medic();
  CCasevacDrop* drop = Drop();
  if (medic == nullptr || drop == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  home = medic->GetPosition();
  // The search runs from the medic's own position, which is also the point he returns to at the
  // end.
  casualty = FindNextCasualty(home);
  if (casualty == 0 || Casualty() == nullptr) {
    LOG_INFO("ai", "medic %u: drop %u has no wounded for him", CSerializable::GetId(owner_unit), request_.value);
    casualty = 0;
    drop->medic_assigned = 0;
    Finish(kFinishNormal);
    return true;
  }
  drop->medic_assigned = 1;
  Casualty()->BeginCarried();
  state = kStateApproach;
  LOG_INFO("ai", "medic %u serves drop %u: casualty %u first", CSerializable::GetId(owner_unit), request_.value,
           casualty);
  return true;
}

// Polled each update until the walk has left the medic's code channel and the carry clips are
// loaded. The route is planned only then, since it starts from where the medic stands. He is not
// tested for distance to the waypoint, and the lift leaves the casualty where he lies.
void CAIMedicCASEVACAction::StepWait() {
  CAISoldier* medic = Medic();
  CAISoldier* wounded = Casualty();
  if (!medic->IsChannelFree(this, kChannelKindCode) || !carry.IsEventLoaded()) return;
  CList<Vector3> route;
  if (!AIMedicCarry::PlanRoute(medic, Drop()->carry_point, route)) {
    // A casualty left where he lies is no longer in the medic's care.
    LOG_INFO("ai", "medic %u: no way from casualty %u to the carry point; he is skipped",
             CSerializable::GetId(owner_unit), casualty);
    if ((wounded->flag_a & kSoldierCarried) != 0) wounded->EndCarried();
    TakeNextCasualty();
    return;
  }
  carry.BeginLift(medic, wounded, route, false);
  state = kStateLift;
}

// Spawns a replacement only for a fire team whose slot qualifies: names 1 and 2 in any campaign,
// names 3 and 4 only in a flagged one. A casualty from slot 3 in an unflagged campaign therefore
// gets none, and the replacement id stays as it was.
void CAIMedicCASEVACAction::SpawnReplacement(CCasevacDrop& drop) {
  CAISoldier* wounded = Casualty();
  if (drop.replaces == 0 || wounded == nullptr || wounded->core == nullptr) return;
  CAITeam* fire_team = AIMedicCasualtyFireTeam(wounded);
  if (fire_team == nullptr) return;
  const uint32_t slot = fire_team->name_hash;
  const bool squad_slot = slot == FactionGetTeamName1() || slot == FactionGetTeamName2();
  const bool other_slot = CCampaignList::Get().IsCurrentCampaignFlagged() &&
                          (slot == FactionGetTeamName3() || slot == FactionGetTeamName4());
  if (!squad_slot && !other_slot) return;
  CCore* spawned = AIMedicSpawnReplacement(wounded, fire_team, drop.replacement_spawn, drop.replacement_point);
  replacement = spawned != nullptr ? CSerializable::GetId(spawned) : 0;
}

// Called at the end of an update until the id is cleared. It keeps waiting while the spawned core
// has no group member script, and clearing the id afterwards makes the cinematic start once. A
// replacement that has vanished, or a drop without a cinematic, just clears the id.
void CAIMedicCASEVACAction::StartReplacementCinematic(const CCasevacDrop& drop) {
  if (replacement == 0) return;
  auto* core = dynamic_cast<CCore*>(CSerializable::FindById(replacement));
  if (core == nullptr) {
    replacement = 0;
    return;
  }
  if (core->GetGroupMemberScript() == nullptr) return;
  if (drop.replacement_cinematic != 0) {
    auto* request = new CCinematicRequest(core, drop.replacement_cinematic, false, false, false, false, false, false,
                                          false, false, false, false, -1.0f, false, 0, false);
    CCinematicManager::Get().StartTimedCinematic(request, 0.0f, 0.0f, 0, 1);
  }
  replacement = 0;
}

bool CAIMedicCASEVACAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CCasevacDrop* drop = Drop();
  CAISoldier* medic = Medic();
  if (drop == nullptr || medic == nullptr || medic->IsDownOrDead()) {
    Finish(kFinishNormal);
    return true;
  }
  // A casualty who lost his AI soldier is passed over.
  if (state != kStateHome && Casualty() == nullptr) TakeNextCasualty();
  // Past this point the states up to the carry have a casualty with an AI soldier: when the old
  // one was lost, TakeNextCasualty has either found another and set approach, or set the walk
  // home.
  switch (state) {
    case kStateApproach:
      carry.ComputeApproachPoint(medic, Casualty(), false);
      carry.QueueApproach(medic);
      state = kStateWait;
      LOG_INFO("ai", "medic %u walks to casualty %u", CSerializable::GetId(owner_unit), casualty);
      break;
    case kStateWait:
      StepWait();
      break;
    case kStateLift:
      carry.timer += dt;
      // With a lift_duration of 3.0 and the timer at 2.98, a frame of 0.03 gives 3.01 and ends the
      // lift. The replacement is spawned on this one transition, so once per lifted casualty.
      if (carry.timer >= carry.lift_duration) {
        AIMedicVoice(medic, kVOMedicLifted);
        SpawnReplacement(*drop);
        carry.timer = 0.0f;
        state = kStateCarry;
      }
      break;
    case kStateCarry: {
      CAISoldier* wounded = Casualty();
      carry.StepHeading(medic, dt);
      carry.PlaceBodies(medic, wounded);
      if (!AIMedicCarry::HasArrived(medic)) break;
      // The id and core are saved first because TakeNextCasualty overwrites casualty, after which
      // Casualty() answers for the next man.
      const uint32_t delivered = casualty;
      CCore* delivered_core = wounded->core;
      LOG_INFO("ai", "medic %u has carried casualty %u to drop %u", CSerializable::GetId(owner_unit), delivered,
               request_.value);
      TakeNextCasualty();
      CSpawnManager::Get().AddCoreWithDelay(delivered_core, 0);
      break;
    }
    case kStateHome:
      // A free channel counts as being home; the distance to the home point is not measured.
      if (medic->IsChannelFree(this, kChannelKindCode)) {
        AIMedicVoice(medic, kVOMedicHome);
        LOG_INFO("ai", "medic %u is home", CSerializable::GetId(owner_unit));
        Finish(kFinishNormal);
      }
      break;
    default:
      break;
  }
  // Runs after every state, the walk home included, so the last casualty's replacement can still
  // get its cinematic after the carrying is over.
  StartReplacementCinematic(*drop);
  return true;
}

// Only an interrupted end touches the casualty: if he is still down or dead, his carry is ended,
// his body is put in the idle pose and his health state is set to 0 and then 4. The walk home,
// state 5, lies above the state test. The carry is released however the action ends.
void CAIMedicCASEVACAction::OnFinish(int interrupted) {
  CAISoldier* wounded = Casualty();
  if (interrupted >= kFinishInterrupted && state <= kStateCarry && wounded != nullptr && wounded->IsDownOrDead()) {
    if ((wounded->flag_a & kSoldierCarried) != 0) wounded->EndCarried();
    if (CSoldier* body = wounded->SoldierCharacter()) body->SetIdlePose();
    wounded->SetHealthState(0, nullptr, false, 7);
    wounded->SetHealthState(4, nullptr, false, 7);
  }
  if (interrupted >= kFinishInterrupted) {
    if (CCasevacDrop* drop = Drop()) drop->medic_assigned = 0;
  }
  carry.Release();
  LOG_INFO("ai", "medic evacuation %s in state %d", interrupted >= kFinishInterrupted ? "cut short" : "over", state);
}

// Passes 2 and 4 write what passes 3 and 5 read, so the order of fields must match in each pair.
// Units travel as object references and are turned back into ids on reading. The route list takes
// part in every pass that gets to the end.
bool CAIMedicCASEVACAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 2) {
    WriteObjectRef(stream, casualty != 0 ? CSerializable::FindById(casualty) : nullptr);
    WriteObjectRef(stream, replacement != 0 ? CSerializable::FindById(replacement) : nullptr);
  } else if (pass == 3) {
    const CSerializable* wounded = ReadObjectRefAs<CSerializable>(stream);
    const CSerializable* spawned = ReadObjectRefAs<CSerializable>(stream);
    casualty = wounded != nullptr ? CSerializable::GetId(wounded) : 0;
    replacement = spawned != nullptr ? CSerializable::GetId(spawned) : 0;
  } else if (pass == 4) {
    stream.WriteBool(reserved);
    stream.WriteBits(static_cast<uint32_t>(state), 32);
    WritePoint(stream, carry.waypoint);
    WritePoint(stream, carry.direction);
    WritePoint(stream, home);
    CCinematicHandle::Write(carry.carry_event, stream);
    stream.WriteBool(spare);
    stream.WriteFloat(carry.timer);
    stream.WriteFloat(carry.lift_duration);
  } else if (pass == 5) {
    // Counts 322 bits: the reserved flag, the state and three points of three floats (10 * 32),
    // and at least one bit for the event handle. The handle's full length is not covered, so the
    // remaining 65 bits are checked again after it.
    if (StreamBitsLeft(stream) < 1 + 10 * 32 + 1) return false;
    reserved = stream.ReadBool();
    state = static_cast<int32_t>(stream.ReadBits(32));
    carry.waypoint = ReadPoint(stream);
    carry.direction = ReadPoint(stream);
    home = ReadPoint(stream);
    CCinematicHandle::Read(carry.carry_event, stream);
    if (StreamBitsLeft(stream) < 1 + 2 * 32) return false;
    spare = stream.ReadBool();
    carry.timer = stream.ReadFloat();
    carry.lift_duration = stream.ReadFloat();
    // The states run 0 to 3 and then 5, so 4 lies inside the range and needs its own test.
    if (state < kStateApproach || state > kStateHome || state == 4) {
      LOG_WARN("ai", "CAIMedicCASEVACAction: saved state %d out of range", state);
      return false;
    }
  }
  return SerializeTripleList(pass, carry.route, stream);
}
