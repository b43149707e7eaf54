/*
 * Moves one character into or out of a vehicle seat with a state machine that Update advances by
 * at most one state per call. Setup raises the entering or exiting flag and holds the group-member
 * script, and OnFinish undoes both. After the wait for the cinematic and kBegin, a get-in goes
 * through kGetIn and kWaitToSit, a get-out through kExitDelay, kGetOut and kWaitToStand. The
 * vehicle is found again by its hash when needed, so no pointer to it is kept or saved. A member
 * that finishes and finds no other of its group busy turns the doors and sets the trigger.
 */
#include "ai/actions/soldier_enter_exit_vehicle_action.h"

#include <cmath>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/ray_probe.h"
#include "ai/actions/soldier_anim_action.h"
#include "ai/actions/soldier_fire_action.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "characters/animation/anim_command.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "cinematics/cinematic_definition.h"
#include "core/containers/list.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "core/serial/serializable.h"
#include "core/time/game_random.h"
#include "hud/hud_controller.h"
#include "physics/vehicle.h"
#include "render/scene_node.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_script.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Exit delays draw from the game's shared AI generator, so an added or dropped draw here shifts
// the numbers its later users get.
CRandom& SeatExitDraws() { return CGameRandom::Get().Generator(CGameRandom::kAI); }

uint32_t SeatUnitId(const CGameObject* unit) { return unit != nullptr ? CSerializable::GetId(unit) : 0u; }

// An empty queue counts as idle, which lets kWaitToStand end once the queue has drained.
int32_t SeatFrontKind(const CHuman* character) {
  const CAnimCommand* head = character->QueueHead();
  return head != nullptr ? head->kind : anim_kind::kIdle;
}

// Null without a core or a script, and then Setup holds nothing and OnFinish has nothing to
// restore.
CGroupMemberScript* SeatMemberScript(const CAISoldier* soldier) {
  return soldier != nullptr && soldier->core != nullptr ? soldier->core->GetGroupMemberScript() : nullptr;
}

CAITeam* SeatFireTeam(const CAISoldier* soldier) {
  CAITeam* team = soldier != nullptr ? dynamic_cast<CAITeam*>(soldier->GetTeamActor()) : nullptr;
  return team != nullptr ? team->GetFireTeam() : nullptr;
}

// A member still getting in or out: its character's entering or exiting
// flag, or a seat action of its own not over yet (a get-in clip's ride event
// clears the entering flag before the action ends, so members who climb in
// together would otherwise each find the others done).
bool SeatIsGettingInOrOut(const CAIActor* actor, const CAIAction* self) {
  // A unit that is no human, or an actor without a unit, counts as done and cannot hold up the
  // group.
  const auto* character = actor != nullptr ? dynamic_cast<const CHuman*>(actor->GetUnit()) : nullptr;
  if (character == nullptr) return false;
  if (character->IsEnteringVehicle() || character->IsExitingVehicle()) return true;
  const CAIActionManager& table = CAIActionManager::Get();
  for (int list = 0; list < CAIActor::kListCount; ++list) {
    for (const CAIActionHandle& handle : actor->List(list)) {
      // The asking action is skipped because it runs this scan from its own OnFinish and must not
      // take itself for a busy member. A handle the table no longer knows is passed over.
      const CAIAction* action = table.Find(handle);
      if (action != nullptr && action != self && !action->IsFinished() &&
          dynamic_cast<const CAISoldierEnterExitVehicleAction*>(action) != nullptr)
        return true;
    }
  }
  return false;
}

// The soldier mans a mounted gun of the vehicle it rides.
bool SeatIsOnVehicleGun(const CAISoldier* soldier, const CHuman* character) {
  const auto* man = dynamic_cast<const CSoldier*>(character);
  return soldier != nullptr && soldier->linked_object != nullptr && man != nullptr && man->MannedGun() != nullptr;
}

// The character's AI runs (its actor's active flag).
void SeatEnableAI(CAISoldier* soldier) {
  if (soldier != nullptr) soldier->actor_flags |= kActorActive;
}

}  // namespace

CAISoldier* CAISoldierEnterExitVehicleAction::Soldier() const { return GetUnitAISoldier(owner_unit); }

CHuman* CAISoldierEnterExitVehicleAction::Character() const { return dynamic_cast<CHuman*>(owner_unit); }

CVehicle* CAISoldierEnterExitVehicleAction::Vehicle() const {
  CGameObject* object = CWorldRegistry::Get().FindVehicle(request_.vehicle);
  // The registry hands back a plain game object, so the type test must pass before the static_cast
  // is valid.
  return object != nullptr && object->IsType(kTypeCVehicle) ? static_cast<CVehicle*>(object) : nullptr;
}

const char* CAISoldierEnterExitVehicleAction::SeatClip() const {
  CHuman* character = Character();
  return GetSeatClip(request_.seat, character != nullptr && character->AsCivilianHuman() != nullptr);
}

uint32_t CAISoldierEnterExitVehicleAction::GetAnimSet() const {
  // Both of a definition's sets, the soldiers' and the civilians', carry
  // the definition's name.
  const CCinematicDefinition* definition =
      request_.cinematic != 0 ? CCinematicLibrary::Find(request_.cinematic) : nullptr;
  // A cinematic hash the library does not know gives 0, the same as a request without a cinematic.
  return definition != nullptr ? definition->name_hash : 0;
}

// Gathers the two facts, seated in the vehicle and manning its gun, and leaves it to the seat
// table which of them ends this seat's get-in.
bool CAISoldierEnterExitVehicleAction::IsSeated() const {
  const CHuman* character = Character();
  if (character == nullptr) return false;
  return IsSeatedAt(request_.seat, character->IsSeatedInVehicle(), SeatIsOnVehicleGun(Soldier(), character));
}

bool CAISoldierEnterExitVehicleAction::Setup() {
  state = kWaitForCinematic;
  timer = 0.0f;
  path_child = CAIActionHandle::None();
  // The value -1 means no script state is held; OnFinish restores only values of 0 and above.
  saved_script_state = -1;
  CAISoldier* soldier = Soldier();
  SeatEnableAI(soldier);
  flags |= kActionNoCancel;
  // OnFinish picks the flag to clear by the same test of request_.enter, so the two places must
  // stay matched.
  if (CHuman* character = Character()) {
    if (request_.enter)
      character->SetStateFlag1(true);
    else
      character->SetStateFlag0(true);
  }
  // The state is read before the hold replaces it; the other way round, OnFinish would restore the
  // held state and the script would stay held.
  if (CGroupMemberScript* script = SeatMemberScript(soldier)) {
    saved_script_state = script->GetAIState();
    script->SetState(CGroupMemberScript::kAIStateHeld);
  }
  LOG_INFO("ai", "vehicle seat: unit %u %s vehicle 0x%08X by seat 0x%08X%s", SeatUnitId(owner_unit),
           request_.enter ? "gets into" : "gets out of", request_.vehicle, request_.seat,
           request_.immediate ? " at once" : "");
  return true;
}

// Takes facing from the node's third axis and position from its translation. The axis loses its
// height so that the character stays upright: (0.6, 0.2, 0.8) faces along (0.6, 0, 0.8), or (-0.6,
// 0, -0.8) when negated. Locator 0 or a missing node leaves the character where it is, and the
// callers here go on regardless.
bool CAISoldierEnterExitVehicleAction::PlaceAtLocator(CVehicle* vehicle, uint32_t locator, bool negate_axis) const {
  CHuman* character = Character();
  if (vehicle == nullptr || character == nullptr || locator == 0) return false;
  VornObject* node = vehicle->FindPart(locator);
  if (node == nullptr) return false;
  const Matrix44& m = node->world;
  Vector3 axis{m.m[8], 0.0f, m.m[10]};
  if (negate_axis) axis = vec3::Scale(axis, -1.0f);
  // An axis that points straight up or down flattens to zero and gives no direction, so the old
  // facing stays.
  if (axis.x != 0.0f || axis.z != 0.0f) character->SetFacingDirection(axis);
  character->SetPositionAndHeading(Vector3{m.m[12], m.m[13], m.m[14]});
  return true;
}

// Acts only while the soldier is linked to this very vehicle and its driver flag is set. Clearing
// that flag at the end makes a second call do nothing.
void CAISoldierEnterExitVehicleAction::ReleaseDriverSeat(CVehicle* vehicle) const {
  const CAISoldier* soldier = Soldier();
  if (vehicle == nullptr || soldier == nullptr || soldier->linked_object != vehicle) return;
  if ((vehicle->vehicle_flags & CVehicle::kFlagDriverSeated) == 0) return;
  // The vehicle's own gun part is shown again and the crewserve part under the character is
  // hidden. Either may be absent, and the seat is given up all the same.
  if (VornObject* gun = vehicle->FindPart(CrcStringConst("Gun_body"))) gun->SetHidden(false);
  if (CHuman* character = Character())
    if (VornObject* crew = character->FindInSubtree(CrcStringConst("crewserve"))) crew->SetHidden(true);
  vehicle->vehicle_flags &= ~CVehicle::kFlagDriverSeated;
  LOG_INFO("ai", "vehicle seat: unit %u gives up the driver's seat of 0x%08X", SeatUnitId(owner_unit), request_.vehicle);
}

bool CAISoldierEnterExitVehicleAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* soldier = Soldier();
  CHuman* character = Character();
  // Both lookups are made afresh on each update, so a unit that loses its soldier or character in
  // mid-action ends here as interrupted.
  if (soldier == nullptr || character == nullptr) {
    Finish(kFinishInterrupted);
    return true;
  }
  const uint32_t locator = GetLocatorHash(request_.seat);
  const uint32_t before = state;
  switch (state) {
    case kWaitForCinematic: {
      const CCinematicDefinition* definition =
          request_.cinematic != 0 ? CCinematicLibrary::Find(request_.cinematic) : nullptr;
      // Only a definition that is found but not loaded holds the action here, since the seat clip
      // is later played with that definition's set. No cinematic, or an unknown one, goes straight
      // on.
      if (definition == nullptr || definition->IsLoaded()) state = kBegin;
      break;
    }
    case kBegin: {
      // OnFinish reads this hash back from the character to find the object whose doors it turns.
      character->SetVehicleNameHash(request_.vehicle);
      if (CAITeam* team = SeatFireTeam(soldier)) team->team_flags |= kTeamNoFireReaction;
      if (!request_.enter) {
        // The wait is half a second for the short exits and otherwise a draw in [0, 1), so members
        // who start together tend to climb out at different moments.
        timer = HasShortExitDelay(request_.seat) ? kShortExitDelay : SeatExitDraws().NextFloat();
        state = kExitDelay;
        break;
      }
      CVehicle* vehicle = Vehicle();
      // A null node has two meanings, told apart by the locator below: 0 is a seat change inside
      // the vehicle, which needs no walk, while any other value means the vehicle or its locator
      // was not found and the action ends.
      VornObject* node = vehicle != nullptr && locator != 0 ? vehicle->FindPart(locator) : nullptr;
      if (node == nullptr) {
        if (locator != 0) {
          LOG_INFO("ai", "vehicle seat: vehicle 0x%08X has no locator 0x%08X for unit %u", request_.vehicle, locator,
                   SeatUnitId(owner_unit));
          Finish(kFinishNormal);
          return false;
        }
        // The turret is started on its way back already here; kGetIn then waits until it lies
        // along the hull.
        if (auto* riding = dynamic_cast<CVehicle*>(soldier->linked_object)) riding->CentreTurret();
        state = kGetIn;
        break;
      }
      const Matrix44& m = node->world;
      const Vector3 point{m.m[12], m.m[13], m.m[14]};
      const Vector3 facing{m.m[8], 0.0f, m.m[10]};
      if (request_.immediate) {
        PlaceAtLocator(vehicle, locator, false);
      } else {
        // The walk is not handed this action, as the get-in clip later is, so path_child is the
        // only link by which kGetIn can tell that it is over. If none could be queued, kGetIn goes
        // on at once and puts the character at the locator.
        CAISoldierPathActionRequest walk(soldier, point, facing, request_.locomotion, kPoseIdleStand, 0, nullptr,
                                         nullptr, 0, 0, 0, 0, 0, 0, nullptr, 0.0f);
        path_child = CAISoldierPathAction::Queue(walk);
        if (!path_child.IsNone()) soldier->AddAction(path_child, kChannelKindCode, nullptr, false);
        LOG_INFO("ai", "vehicle seat: unit %u walks to the seat at (%.2f, %.2f, %.2f)%s", SeatUnitId(owner_unit),
                 point.x, point.y, point.z, path_child.IsNone() ? ", no room for the walk" : "");
      }
      state = kGetIn;
      break;
    }
    case kExitDelay:
      // The wait ends only below zero: with 0.5 and steps of 0.2 the timer runs 0.3, 0.1, -0.1 and
      // the third update moves on.
      timer -= dt;
      if (timer < 0.0f) state = kGetOut;
      break;
    case kGetOut: {
      CVehicle* vehicle = Vehicle();
      // The driver's seat has to be given up while the soldier is still linked to the vehicle, as
      // ReleaseDriverSeat ignores a soldier who is not.
      ReleaseDriverSeat(vehicle);
      PlaceAtLocator(vehicle, locator, NegatesExitAxis(request_.seat));
      const int32_t front = SeatFrontKind(character);
      // Only a queue headed by an idle or a transition is emptied ahead of the get-out clip; one
      // headed by another command is left alone.
      if ((front == anim_kind::kIdle || front == anim_kind::kTransition) && soldier->linked_object != nullptr)
        character->ClearAnimationQueue();
      const char* clip = SeatClip();
      character->PlayActionClip(clip != nullptr ? CrcString(0, clip) : 0, GetAnimSet(), -1, kPoseIdleStand, false,
                                false, nullptr);
      state = kWaitToStand;
      break;
    }
    case kGetIn: {
      // The walk counts as over once its handle is gone from the table, whether it arrived or was
      // cut short. The placement at the locator below makes up for any distance left.
      if (!path_child.IsNone() && CAIActionManager::Get().Find(path_child) != nullptr) break;
      // A turret swings back along the hull before the soldier climbs in;
      // a vehicle without one has nothing to wait for. Nothing marks the
      // swing done on the vehicle, so the get-in goes on once the turret
      // lies along the hull.
      auto* riding = dynamic_cast<CVehicle*>(soldier->linked_object);
      if (riding != nullptr && riding->HasTurretNode() && (riding->vehicle_flags & CVehicle::kFlagSnapDone) == 0) {
        // Asked again on each update of the wait, because the state stays kGetIn until the turret
        // is on target.
        riding->CentreTurret();
        if (!riding->IsTurretOnTarget()) break;
      }
      SeatEnableAI(soldier);
      const char* clip = SeatClip();
      // An immediate get-in needs no animation action; the character finishes the clip directly
      // and the seat is tested from the next update on.
      if (request_.immediate) {
        character->FinishVehicleClip(clip, -1);
        state = kWaitToSit;
        break;
      }
      CAISoldierAnimActionRequest anim(soldier);
      anim.weapon_clip = -1;
      anim.time_scale = 1.0f;
      anim.start_pose = GetSeatStartPose();
      anim.end_pose = GetSeatEndPose();
      anim.action_clip = clip != nullptr ? CrcString(0, clip) : 0;
      anim.anim_set = GetAnimSet();
      // The entry goes along only when a set was found, so the request never names an entry
      // without its set.
      anim.anim_set_entry = anim.anim_set != 0 ? request_.cinematic : 0;
      anim.options = CAISoldierAnimActionRequest::kNoTurn;
      const CAIActionHandle child = CAISoldierAnimAction::Queue(anim);
      // Unlike the walk, the clip is handed this action when it is added.
      if (!child.IsNone()) soldier->AddAction(child, kChannelKindCode, this, false);
      // The clip plays from the seat's locator.
      PlaceAtLocator(Vehicle(), locator, false);
      state = kWaitToSit;
      break;
    }
    case kWaitToSit:
      if (IsSeated()) Finish(kFinishNormal);
      break;
    case kWaitToStand: {
      // Runs once the get-out clip plays and while the soldier is still linked. The locator is
      // read afresh, so a vehicle that has moved since kGetOut still gets the character at its
      // present exit.
      if (character->IsPlayingAction() && soldier->linked_object != nullptr) {
        CVehicle* vehicle = Vehicle();
        PlaceAtLocator(vehicle, locator, NegatesExitAxis(request_.seat));
        SeatEnableAI(soldier);
        character->SetAttachedToVehicle(false);
        if (vehicle != nullptr) vehicle->RemovePassenger(owner_unit);
        LOG_INFO("ai", "vehicle seat: unit %u leaves the crew of 0x%08X", SeatUnitId(owner_unit), request_.vehicle);
      }
      // An idle front alone is not enough, since a character both exiting and still seated has not
      // left yet. Setup raised the exiting flag, so while it stands the end waits for the seated
      // state to drop.
      if (SeatFrontKind(character) == anim_kind::kIdle &&
          !(character->IsExitingVehicle() && character->IsSeatedInVehicle()))
        Finish(kFinishNormal);
      break;
    }
    default:
      Finish(kFinishInterrupted);
      break;
  }
  if (state != before) {
    const Vector3 at = character->GetPosition();
    LOG_INFO("ai", "vehicle seat: unit %u state %u -> %u (seat 0x%08X) at (%.2f, %.2f, %.2f)",
             SeatUnitId(owner_unit), before, state, request_.seat, at.x, at.y, at.z);
  }
  return true;
}

// Group 0 is never busy, so a soldier without a group turns the doors and sets the trigger
// himself. An unknown group gives an empty list and the same answer. With three members climbing
// in, the first to finish finds two busy and gets true, the last gets false.
bool CAISoldierEnterExitVehicleAction::IsGroupBusy() const {
  if (request_.group == 0) return false;
  CList<CGameObject*> units;
  if (request_.group == kFireTeamGroup) {
    if (CAITeam* team = SeatFireTeam(Soldier())) team->CollectSoldierUnits(units, false);
  } else if (const CGroupManager::Group* group = CGroupManager::Get().FindGroup(request_.group)) {
    for (const CCore* core : group->units)
      if (core != nullptr && core->GetAISoldier() != nullptr && core->GetAISoldier()->GetUnit() != nullptr)
        units.PushBack(core->GetAISoldier()->GetUnit());
  }
  for (CGameObject* unit : units)
    if (SeatIsGettingInOrOut(unit != nullptr ? unit->GetAIActor() : nullptr, this)) return true;
  return false;
}

void CAISoldierEnterExitVehicleAction::OnFinish(int interrupted) {
  CAISoldier* soldier = Soldier();
  CHuman* character = Character();
  if (character != nullptr) {
    if (request_.enter)
      character->SetStateFlag1(false);
    else
      character->SetStateFlag0(false);
  }
  if (CAITeam* team = SeatFireTeam(soldier)) team->team_flags &= ~kTeamNoFireReaction;
  // Asked after the flag above is cleared: the scan can include this soldier, and it skips only
  // this action, not the character's flags.
  const bool busy = IsGroupBusy();
  // A vehicle the registry no longer knows takes nobody on, and nor does
  // one the soldier never climbed into (a seat it lacks, a walk cut short).
  CVehicle* vehicle = Vehicle();
  // Update enters kWaitToSit only from kGetIn, so the finish for a missing locator, still in
  // kBegin, adds no passenger.
  if (request_.enter && interrupted == kFinishNormal && state == kWaitToSit && vehicle != nullptr &&
      owner_unit != nullptr) {
    if (vehicle->AddPassenger(owner_unit))
      LOG_INFO("ai", "vehicle seat: unit %u joins the crew of 0x%08X", SeatUnitId(owner_unit), request_.vehicle);
  }
  // Only the soldier the HUD controls at this moment is handed to it again; for the others the HUD
  // is left as it is.
  if (soldier != nullptr && soldier->core != nullptr && CHUDController::Get().ControlledUnit() == soldier->core)
    CHUDController::Get().SetControlledUnit(soldier->core, 0, true, true, false);
  if (CGroupMemberScript* script = SeatMemberScript(soldier); script != nullptr && saved_script_state >= 0)
    script->SetState(saved_script_state);
  if (!busy) {
    if (character != nullptr && character->VehicleNameHash() != 0) {
      if (CProp* prop = CWorldRegistry::Get().FindObject(character->VehicleNameHash())) {
        prop->ToggleDoors(0, 0.0f);
        LOG_INFO("ai", "vehicle seat: the doors of 0x%08X turn", character->VehicleNameHash());
      }
    }
    // The trigger takes the outcome of this last member alone: if three finish normally and the
    // last is interrupted, it is set to false.
    if (request_.trigger != 0) {
      CManualTrigger::SetByName(request_.trigger, interrupted == kFinishNormal, 0);
      LOG_INFO("ai", "vehicle seat: trigger 0x%08X set %s", request_.trigger,
               interrupted == kFinishNormal ? "true" : "false");
    }
  }
  const bool on_gun = SeatIsOnVehicleGun(soldier, character);
  if (request_.enter && interrupted != kFinishInterrupted && !on_gun && soldier != nullptr) {
    // The rider's own AI rests: its other actions end.
    soldier->CancelActions(false, this, true, 0, kFinishInterrupted);
    // Set after the cancel, so the actor ends up active whatever ending its other actions did to
    // the flag.
    soldier->actor_flags |= kActorActive;
  }
  if (on_gun) StartGunnerFire(soldier, vehicle);
  LOG_INFO("ai", "vehicle seat: unit %u done (%d) in state %u, %s", SeatUnitId(owner_unit), interrupted, state,
           character != nullptr && character->IsSeatedInVehicle() ? "seated" : "on foot");
}

// Aims along the vehicle's first axis, height included, so the aim tilts with the hull; the seat
// locators face along their third axis instead. With the eye at (10, 2, 5) and axis (1, 0, 0) the
// aim is (13, 2, 5) and the direction (3, 0, 0). The point the ray gives back becomes the fire
// action's aim point.
void CAISoldierEnterExitVehicleAction::StartGunnerFire(CAISoldier* soldier, CVehicle* vehicle) {
  if (soldier == nullptr || vehicle == nullptr) return;
  soldier->flag_b |= kGunnerFiring;
  const Matrix44& m = vehicle->world;
  const Vector3 axis{m.m[0], m.m[1], m.m[2]};
  const Vector3 eye = soldier->GetEyePosition();
  const Vector3 aim = vec3::Add(eye, vec3::Scale(axis, kGunnerAimReach));
  const Vector3 direction = vec3::Sub(aim, eye);
  Vector3 hit{};
  CastRayAlongDirection(eye, direction, kGunnerRayLength, hit, nullptr, false, false);
  CAISoldierFireActionRequest fire(soldier);
  fire.kind = CAISoldierFireActionRequest::kPlain;
  fire.aim_point = hit;
  fire.stand_point = soldier->GetPosition();
  fire.sector_dot = 0.9f;
  fire.shots_left = -1;
  fire.steadiness = 1.0f;
  fire.options = (1u << 19) | (1u << 24) | (1u << 26);
  const CAIActionHandle handle = CAISoldierFireAction::Queue(fire);
  if (!handle.IsNone()) soldier->AddAction(handle, kChannelKindCode, nullptr, false);
  LOG_INFO("ai", "vehicle seat: unit %u fires along the axis of 0x%08X", SeatUnitId(owner_unit), request_.vehicle);
}

// Pass 4 writes and pass 5 reads the same four values in the same order, so a change to one needs
// the same change to the other. Other passes do nothing and succeed.
bool CAISoldierEnterExitVehicleAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    path_child.Serialize(stream, pass);
    stream.WriteBits(state, 32);
    stream.WriteFloat(timer);
    stream.WriteBits(static_cast<uint32_t>(saved_script_state), 32);
  } else if (pass == 5) {
    CAIActionHandle child;
    if (!CAIActionHandle::ReadChecked(stream, child)) return false;
    // The three values after the handle take 96 bits, checked before the first of them is read.
    if (StreamBitsLeft(stream) < 3 * 32) return false;
    const uint32_t read_state = stream.ReadBits(32);
    const float read_timer = stream.ReadFloat();
    const int32_t script_state = static_cast<int32_t>(stream.ReadBits(32));
    // The members are assigned only after this test, so a refused stream leaves them untouched.
    // State 6 passes and 7 does not; a timer that is not a number would never fall below zero and
    // would keep kExitDelay waiting forever.
    if (read_state > kWaitToStand || !std::isfinite(read_timer)) return false;
    path_child = child;
    state = read_state;
    timer = read_timer;
    // Any negative value is folded into -1, the mark for no held state.
    saved_script_state = script_state < 0 ? -1 : script_state;
  }
  return true;
}
