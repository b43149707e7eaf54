/*
 * Takes a medic to one given patient, waits until he has been treated, then drags him to the
 * requested point and hands his core to the spawn manager. Update checks that both men are still
 * fit for the action and then runs the step for the current state. Approach and wait may alternate
 * several times until the medic stands close enough; after the lift the state only moves forward.
 * The steps share the AIMedicCarry member, whose timer serves first as the settle delay and then
 * as the lift clock.
 */
#include "ai/actions/medic_treat_action.h"

#include "ai/actions/action_geometry.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "ai/actor_handle.h"
#include "app/profile/campaign_list.h"
#include "rules/faction_team_names.h"
#include "rules/score_keeper.h"
#include "script/waypoint_path.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

namespace {

// The casualty can be lifted: the medic attends him and his wounded phase is
// the treated one.
bool MedicTreatReadyForCarry(const CAISoldier* casualty) {
  // A casualty without a character body is not ready, which keeps StepWait waiting.
  const CSoldier* body = casualty->SoldierCharacter();
  return body != nullptr && body->IsBeingAided() && body->WoundedPhase() == CSoldier::kPhaseTreated;
}

}  // namespace

CAISoldier* CAIMedicTreatAction::Medic() const { return GetUnitAISoldier(owner_unit); }

CAISoldier* CAIMedicTreatAction::Casualty() const { return GetUnitAISoldier(request_.patient); }

// Marks the patient as carried and aided before the medic has moved; OnFinish takes both marks
// back if the action is cut short before the lift. A later start changes nothing here, so the
// saved state and approach count stand.
bool CAIMedicTreatAction::Start() {
  const bool first = IsFirstStart();
  CAIAction::Start();
  if (!first) return true;
  CAISoldier* medic = Medic();
  if (medic != nullptr) start_position = medic->GetPosition();
  CAISoldier* casualty = Casualty();
  if (casualty == nullptr || medic == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  // The patient may already be marked as carried when the action begins, in which case the carry
  // is not begun a second time.
  if ((casualty->flag_a & kSoldierCarried) == 0) casualty->BeginCarried();
  if (CSoldier* body = casualty->SoldierCharacter()) body->SetBeingAided(true);
  state = kStateApproach;
  carry.timer = 0.0f;
  approaches = 0;
  LOG_INFO("ai", "medic %u treats casualty %u", CSerializable::GetId(owner_unit),
           CSerializable::GetId(request_.patient));
  return true;
}

// The settle time runs only while the body is in its down state. At 0.2 a frame the timer reads
// 0.2, 0.4, 0.6, so the walk is queued on the third frame. Update passes the result on: false
// while still settling, true once a walk is queued or the action is finished.
bool CAIMedicTreatAction::StepApproach(float dt) {
  CAISoldier* medic = Medic();
  CAISoldier* casualty = Casualty();
  const CSoldier* body = casualty->SoldierCharacter();
  if (body == nullptr || !body->IsDownState()) return false;
  carry.timer += dt;
  if (carry.timer < kMedicSettleTime) return false;
  // The count rises before the test, so giving up leaves it at kMaxApproaches + 1, a value the
  // load check must accept.
  if (++approaches > kMaxApproaches) {
    LOG_WARN("ai", "medic %u cannot reach casualty %u; he is given up", CSerializable::GetId(owner_unit),
             CSerializable::GetId(request_.patient));
    Finish(kFinishInterrupted);
    return true;
  }
  carry.ComputeApproachPoint(medic, casualty, true);
  carry.QueueApproach(medic);
  state = kStateWait;
  LOG_INFO("ai", "medic %u walks to casualty %u at (%.2f, %.2f, %.2f)", CSerializable::GetId(owner_unit),
           CSerializable::GetId(request_.patient), carry.waypoint.x, carry.waypoint.y, carry.waypoint.z);
  return true;
}

// Three things must hold together before distance matters: the walk is over, the clips are loaded
// and the patient is treated. A medic 0.5 from the waypoint is outside the 0.2 reach: after the
// first approach he walks again, from the second on he is set onto the point because 0.5 is within
// 0.8. At 1.0 he walks again either way.
bool CAIMedicTreatAction::StepWait() {
  CAISoldier* medic = Medic();
  CAISoldier* casualty = Casualty();
  if (!medic->IsChannelFree(this, kChannelKindCode) || !carry.IsEventLoaded() || !MedicTreatReadyForCarry(casualty))
    return true;
  if (!AIIsWithinReach(medic->GetPosition(), carry.waypoint, kMedicArrivalReach)) {
    // A walk that settles a step short again after a new approach would send
    // the medic back and forth for good: from the second approach on he
    // steps onto the point.
    CSoldier* body = medic->SoldierCharacter();
    if (approaches >= 2 && body != nullptr &&
        AIIsWithinReach(medic->GetPosition(), carry.waypoint, kMedicPlacementClearance)) {
      // The state stays at wait, so the next update measures the reach anew from the corrected
      // position and goes on to the route.
      body->PlaceOnGround(carry.waypoint, AIHorizontalUnit(carry.direction));
      return true;
    }
    state = kStateApproach;
    carry.timer = 0.0f;
    LOG_DEBUG("ai", "medic %u stopped short of casualty %u; he approaches again", CSerializable::GetId(owner_unit),
              CSerializable::GetId(request_.patient));
    return true;
  }
  CList<Vector3> route;
  // Without a route the state is left alone and planning is tried again on the next update.
  if (!AIMedicCarry::PlanRoute(medic, request_.point_a, route)) return true;
  carry.BeginLift(medic, casualty, route, true);
  repath_timer = 0.0f;
  state = kStateLift;
  return true;
}

void CAIMedicTreatAction::StepCarry(float dt) {
  CAISoldier* medic = Medic();
  CAISoldier* casualty = Casualty();
  carry.StepHeading(medic, dt);
  bool place = true;
  if (carry.IsWaypointClear(medic, casualty)) {
    repath_timer = 0.0f;
  } else {
    repath_timer += dt;
    if (repath_timer > kMedicRepathDelay) {
      repath_timer = 0.0f;
      CList<Vector3> route;
      if (AIMedicCarry::PlanRoute(medic, request_.point_a, route)) {
        carry.Replan(medic, casualty, route);
      } else {
        // With no new route the bodies are not moved this frame, and the arrival test below is
        // skipped as well.
        place = false;
      }
    }
  }
  if (place) carry.PlaceBodies(medic, casualty);
  if (!place || !AIMedicCarry::HasArrived(medic)) return;
  CSpawnManager::Get().AddCoreWithDelay(casualty->core, 0);
  LOG_INFO("ai", "medic %u has carried casualty %u in", CSerializable::GetId(owner_unit),
           CSerializable::GetId(request_.patient));
  Finish(kFinishNormal);
}

// The checks run before the state step, so the step methods can use medic and casualty without
// testing them for null. Losing either man, or the medic going down, ends the action normally,
// while a patient's death before the lift counts as an interruption.
bool CAIMedicTreatAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* medic = Medic();
  CAISoldier* casualty = Casualty();
  if (medic == nullptr || medic->IsDownOrDead() || casualty == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  // A casualty who dies before the lift is not carried away.
  if (state <= kStateWait && casualty->IsDead()) {
    Finish(kFinishInterrupted);
    return true;
  }
  switch (state) {
    case kStateApproach:
      return StepApproach(dt);
    case kStateWait:
      return StepWait();
    case kStateLift:
      carry.timer += dt;
      // The replacement is spawned on this change of state. OnFinish relies on that: it spawns one
      // itself only for an action cut short while still in the lift.
      if (carry.timer >= carry.lift_duration) {
        AIMedicVoice(medic, kVOMedicLifted);
        SpawnReplacement();
        carry.timer = 0.0f;
        state = kStateCarry;
      }
      return true;
    case kStateCarry:
      StepCarry(dt);
      return true;
    default:
      return true;
  }
}

// The evacuation is scored before the team is examined, so it counts even when no replacement
// follows. In a flagged campaign any fire team qualifies; otherwise only slots 1 and 2 do.
void CAIMedicTreatAction::SpawnReplacement() {
  CAISoldier* casualty = Casualty();
  if (casualty == nullptr || casualty->core == nullptr) return;
  CScoreKeeper::Get().RecordCasualtyEvacuated(request_.patient);
  CAITeam* fire_team = AIMedicCasualtyFireTeam(casualty);
  if (fire_team == nullptr) return;
  const uint32_t slot = fire_team->name_hash;
  const bool squad_slot = slot == FactionGetTeamName1() || slot == FactionGetTeamName2();
  if (!CCampaignList::Get().IsCurrentCampaignFlagged() && !squad_slot) return;
  AIMedicSpawnReplacement(casualty, fire_team, request_.point_a, request_.point_b);
}

// What an interruption undoes depends on the state. Up to the wait the patient is given back, with
// his carry ended and the aid mark cleared. During the lift he counts as evacuated and is
// replaced, and in the carry that has already happened.
void CAIMedicTreatAction::OnFinish(int interrupted) {
  CAISoldier* casualty = Casualty();
  if (interrupted >= kFinishInterrupted && casualty != nullptr && casualty->IsDownOrDead()) {
    if (state <= kStateWait) {
      if ((casualty->flag_a & kSoldierCarried) != 0) casualty->EndCarried();
      if (CSoldier* body = casualty->SoldierCharacter()) body->SetBeingAided(false);
    } else if (state == kStateLift) {
      SpawnReplacement();
    }
  }
  carry.Release();
  LOG_INFO("ai", "medic treat %s in state %d", interrupted >= kFinishInterrupted ? "cut short" : "over", state);
}

// Pass 4 writes and pass 5 reads the same fields in the same order, so a change to one needs the
// same change in the other. The patient himself is not among them; the route list follows in each
// pass.
bool CAIMedicTreatAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(state), 32);
    WritePoint(stream, carry.waypoint);
    WritePoint(stream, carry.direction);
    WritePoint(stream, start_position);
    CCinematicHandle::Write(carry.carry_event, stream);
    stream.WriteFloat(carry.timer);
    stream.WriteFloat(carry.lift_duration);
    // Read again after a load: the replacement point, the repath timer and
    // the approach count.
    WritePoint(stream, request_.point_b);
    stream.WriteFloat(repath_timer);
    stream.WriteBits(static_cast<uint32_t>(approaches), 32);
  } else if (pass == 5) {
    // The first check covers the state, three points (10 * 32 bits) and at least one bit of the
    // event handle. After the handle come seven 32-bit values: two timers, a point of three, the
    // repath timer and the count.
    if (StreamBitsLeft(stream) < 10 * 32 + 1) return false;
    state = static_cast<int32_t>(stream.ReadBits(32));
    carry.waypoint = ReadPoint(stream);
    carry.direction = ReadPoint(stream);
    start_position = ReadPoint(stream);
    CCinematicHandle::Read(carry.carry_event, stream);
    if (StreamBitsLeft(stream) < 7 * 32) return false;
    carry.timer = stream.ReadFloat();
    carry.lift_duration = stream.ReadFloat();
    request_.point_b = ReadPoint(stream);
    repath_timer = stream.ReadFloat();
    approaches = static_cast<int32_t>(stream.ReadBits(32));
    // Both values steer later steps, so a load outside their ranges is refused, though the fields
    // have been overwritten by then.
    if (state < kStateApproach || state > kStateCarry || approaches < 0 || approaches > kMaxApproaches + 1) {
      LOG_WARN("ai", "CAIMedicTreatAction: saved state %d or approach count %d out of range", state, approaches);
      return false;
    }
  }
  return SerializeTripleList(pass, carry.route, stream);
}
