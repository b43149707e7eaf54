#include "hud/hud_state_machine.h"

#include <cmath>
#include <string>

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/leader_record.h"
#include "characters/human.h"
#include "app/game_state.h"
#include "cinematics/camera_geometry.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "hud/gameplay_input_context.h"
#include "hud/gps_map.h"
#include "hud/hud_camera_control.h"
#include "hud/hud_controller.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_draw.h"
#include "hud/hud_elements.h"
#include "hud/hud_markers.h"
#include "hud/hud_services.h"
#include "hud/hud_settings.h"
#include "hud/hud_tint.h"
#include "hud/precision_side.h"
#include "hud/selected_team.h"
#include "hud/unit_roster.h"
#include "hud/unit_status_panel.h"
#include "hud/vehicle_move_cursor.h"
#include "input/controller_input.h"
#include "input/input_action_registry.h"
#include "input/input_binding.h"
#include "input/input_context.h"
#include "input/input_dispatch.h"
#include "input/input_map_table.h"
#include "input/input_tag_tables.h"
#include "input/order_cursors.h"
#include "net/game_messages.h"
#include "physics/vehicle.h"
#include "rules/unit_reporting.h"
#include "world/core.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

// The controlled unit's core and its AI actor (null when either is missing).
CAIActor* ControlledActor() {
  CCore* core = HUDControlledCore();
  return core != nullptr ? core->GetAIActor() : nullptr;
}

bool ControlledIsVehicle() {
  CCore* core = HUDControlledCore();
  return core != nullptr && core->GetAIActor() != nullptr && core->GetAIVehicle() != nullptr;
}

// The forward row of the view shown now.
Vector3 ViewForward() {
  const Matrix44& view = CCameraSystem::Get().Shown().world;
  return Vector3{view.m[0], view.m[1], view.m[2]};
}

// The follow camera turns toward the point.
void SetAimPoint(const Vector3& point) {
  CCameraSystem& cameras = CCameraSystem::Get();
  cameras.aim_point = point;
  cameras.mode_flags |= CCameraSystem::kAimPointValid;
}

void ClearAimPoint() {
  CCameraSystem& cameras = CCameraSystem::Get();
  cameras.aim_point = Vector3{0.0f, 0.0f, 0.0f};
  cameras.mode_flags &= static_cast<uint8_t>(~CCameraSystem::kAimPointValid);
}

// The precision camera takes the view shown and the blend camera runs
// towards it; slots 1 and 2 hold them (the order differs between the
// soldier's and the vehicle's entries).
void StartPrecisionCameras(bool blend_first) {
  CCameraSystem& cameras = CCameraSystem::Get();
  const CWeaponRecord* record = GetWeaponRecord(CPrecisionCursor::Get().weapon_index);
  cameras.precision.Activate(record != nullptr ? record->hudScopeValue : CPrecisionCamera::kDefaultZoomValue,
                             cameras.Shown().world);
  // A soldier's entry ends a flight between units still under way: the
  // blend runs from the view it was flying to.
  CFlyToCamera& flight = cameras.fly_to;
  if (blend_first && cameras.active_slot == 2 && flight.IsActive() && flight.unit_id != 0 &&
      flight.destination != nullptr)
    flight.Stop();
  cameras.blend.Start(&cameras.Shown(), &cameras.precision, CameraTuningRecord().precision_blend_time, false);
  if (blend_first) {
    cameras.SetSlot(CCameraSystem::kBlend, 2);
    cameras.SetSlot(CCameraSystem::kPrecision, 1);
  } else {
    cameras.SetSlot(CCameraSystem::kPrecision, 1);
    cameras.SetSlot(CCameraSystem::kBlend, 2);
  }
}

// Heading and pitch of the precision camera's forward row.
void PrecisionAngles(float* heading, float* pitch) {
  const Matrix44& m = CCameraSystem::Get().precision.world;
  *heading = std::atan2(m.m[0], m.m[2]);
  *pitch = std::atan2(m.m[1], std::sqrt(m.m[0] * m.m[0] + m.m[2] * m.m[2]));
}

void ClearPrecisionSlots() {
  CCameraSystem& cameras = CCameraSystem::Get();
  cameras.slots[1] = 0;
  cameras.SelectActiveCamera();
  cameras.slots[2] = 0;
  cameras.SelectActiveCamera();
}

// The weapon record index of the controlled unit's current weapon, 0 for
// none.
int32_t ControlledWeaponIndex() {
  const CCore* unit = CHUDController::Get().ControlledUnit();
  const CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  const CWeapon* weapon = actor != nullptr ? actor->GetCurrentWeapon() : nullptr;
  return weapon != nullptr ? weapon->weaponId : 0;
}

// The weapon record index of the vehicle's mounted gun, 0 for an unarmed
// vehicle.
int32_t VehicleWeaponIndex(const CCore& core) {
  const auto* vehicle = dynamic_cast<const CVehicle*>(core.GetVehicle());
  const auto* weapon = vehicle != nullptr ? dynamic_cast<const CWeapon*>(vehicle->MountedWeapon(0)) : nullptr;
  return weapon != nullptr ? weapon->weaponId : 0;
}

// A soldier cannot take the precision view while he carries a comrade, mans
// a mounted gun, plays a locomotion clip, while his team gathers at its
// running move's goal, or with a mounted weapon in hand.
bool SoldierRefusesPrecision(CAISoldier& soldier) {
  if (soldier.IsCarrying() || soldier.IsOnMountedWeapon()) return true;
  const CHuman* human = soldier.core != nullptr ? soldier.core->GetHuman() : nullptr;
  if (human != nullptr && human->IsActionKind4to7()) return true;
  CAIActor* owner = soldier.GetLeaderRecord().owner;
  CAITeam* team = owner != nullptr ? owner->AsTeam() : nullptr;
  if (team != nullptr && team->IsAnyMemberNearMoveGoal()) return true;
  const CWeapon* weapon = soldier.GetCurrentWeapon();
  return weapon != nullptr && weapon->IsMounted();
}

// Shows the precision cursor, or falls back to the inactive state while the
// HUD controller is blocked. False when it fell back.
bool ShowPrecisionCursorOrLeave() {
  if (CHUDController::Get().blocked) {
    CHUDStateMachine::Get().SetInactive();
    return false;
  }
  CPrecisionCursor& cursor = CPrecisionCursor::Get();
  if (!cursor.shown) cursor.Show();
  return true;
}

void HidePrecisionCursor() {
  CPrecisionCursor& cursor = CPrecisionCursor::Get();
  if (cursor.shown) {
    cursor.Hide();
    cursor.mode = 0;
  }
}

void HideTargetCursor() { CTargetCursor::Get().Close(); }

}  // namespace

// ---- The state base ------------------------------------------------------------------------------

void CHUDState::Trace(const char* operation) const {
  if (!CallTraceEnabled()) return;
  const std::string name = std::string(Name()) + "::" + operation;
  TraceCall(name.c_str());
}

void CHUDState::Reset() { refused_ = 0; }
uint32_t CHUDState::GetNameHash(uint32_t* out) const {
  *out = CrcStringConst(Name());
  return *out;
}
void CHUDState::OnGroupEnter() { Trace("OnGroupEnter"); }
void CHUDState::OnGroupLeave() { Trace("OnGroupLeave"); }
void CHUDState::OnEnter() { Trace("OnEnter"); }
void CHUDState::Update(uint32_t) {}
void CHUDState::OnExit() { Trace("OnExit"); }
void CHUDState::ActivateInputMap() {
  Trace("ActivateInputMap");
  SetHUDInputMap(NameHash());
}
void CHUDState::DeactivateInputContext() { StopHUDInputContext(); }
uint8_t CHUDState::SetRefused(uint8_t refused) {
  refused_ = refused;
  return refused;
}

// ---- The states' own operations ------------------------------------------------------------------

void HUDStateGPS::OnGroupEnter() {
  Trace("OnGroupEnter");
  // The map takes the screen: the side elements' hidden flag goes, the
  // element ring is not drawn, the status panel keeps to its focus, the
  // roster and the cursor information hide.
  ResetHUDElementsHidden();
  HUDElementRenderer().enabled = 0;
  CUnitStatusPanel::Get().focus = 1;
  CUnitRoster::Get().hidden = 1;
  CCursorInfo::Get().visible = 0;
  saved_fade_override = CharacterFadeOverride();
  CharacterFadeOverride() = 1;
  // The controlled soldier takes the device out.
  const CCore* unit = CHUDController::Get().ControlledUnit();
  if (unit != nullptr) AttachGPSMapToUnit(unit->GetHuman());
}
void HUDStateGPS::OnGroupLeave() {
  Trace("OnGroupLeave");
  CCameraSystem& cameras = CCameraSystem::Get();
  cameras.slots[1] = 0;
  cameras.SelectActiveCamera();
  CCore* unit = CHUDController::Get().ControlledUnit();
  if (unit != nullptr) DetachGPSMapFromUnit(unit->GetHuman());
  HUDElementRenderer().enabled = 1;
  CUnitStatusPanel::Get().focus = 0;
  CUnitRoster::Get().hidden = 0;
  CCursorInfo::Get().visible = 1;
  // A report chosen on the map goes to the game; otherwise the soldier puts
  // the device away.
  CReportList& reports = CReportList::Get();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  if (reports.chosen != 0) {
    reports.chosen = 0;
    SendGameMessage27(reports.chosen_id, reports.chosen_entity);
    LOG_INFO(logcat::kHUD, "GPS map left: report %u for unit 0x%08X sent", reports.chosen_id,
             reports.chosen_entity);
  } else if (actor != nullptr && actor->AsSoldier() != nullptr) {
    SendGameMessage21(actor);
  }
  CharacterFadeOverride() = saved_fade_override;
  if (!CGameState::Get().IsPaused()) {
    if (UnitReportingState* state = GetUnitReportingState()) {
      state->bytes[UnitReportingState::kRequest] = 0;
      state->bytes[UnitReportingState::kShown] = 0;
    }
  }
}
void HUDStateGPS::ActivateInputMap() { Trace("ActivateInputMap"); }
void HUDStateGPS::DeactivateInputContext() {}

void HUDStateGrenade::OnGroupEnter() {
  Trace("OnGroupEnter");
  flags &= static_cast<uint8_t>(~0x3u);
  if (HUDControlledCore() == nullptr) {
    CHUDStateMachine::Get().SetInactive();
    return;
  }
  CAIActor* actor = HUDControlledCore()->GetAIActor();
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  cursor.SetActive(true, actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr);
  cursor.axis_toggle = 0;
}
void HUDStateGrenade::OnGroupLeave() {
  Trace("OnGroupLeave");
  CGrenadeCursor::Get().SetActive(false, nullptr);
}
void HUDStateGrenade::Update(uint32_t) {
  if (HUDControlledCore() == nullptr) {
    CHUDStateMachine::Get().SetInactive();
    return;
  }
  CGrenadeCursor::Get().Update();
}

void HUDStatePrecision::OnGroupEnter() {
  Trace("OnGroupEnter");
  flags |= kEntryUnderWay;
  CAIActor* actor = ControlledActor();
  CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  if ((soldier != nullptr && SoldierRefusesPrecision(*soldier)) || CHUDController::Get().blocked) {
    CHUDStateMachine::Get().SetInactive();
    return;
  }
  flags &= static_cast<uint8_t>(~kEntryUnderWay);
  CPrecisionCursor& cursor = CPrecisionCursor::Get();
  cursor.Reset();
  const Vector3 forward = ViewForward();
  const float direction[3] = {forward.x, forward.y, forward.z};
  cursor.SetAimFromDirection(direction);
  cursor.SetWeaponIndex(ControlledWeaponIndex());
  cursor.distance = HUDSettings.PrecisionDistanceSoldier;
  if (!ShowPrecisionCursorOrLeave()) return;
  cursor.mode = 1;
  // The view looks past the side of the wall the soldier aims round.
  CPrecisionCamera& precision = CCameraSystem::Get().precision;
  precision.side_flags = static_cast<uint8_t>(precision.side_flags & ~CPrecisionCamera::kMirrorSide);
  if (soldier != nullptr && PrecisionViewMirrorsSide(*soldier, forward))
    precision.side_flags = static_cast<uint8_t>(precision.side_flags | CPrecisionCamera::kMirrorSide);
  StartPrecisionCameras(true);
  if (CharacterFadeOverride() == 0) flags |= kFadeWasClear;
  else flags &= static_cast<uint8_t>(~kFadeWasClear);
  CharacterFadeOverride() = 1;
}

void HUDStatePrecision::OnGroupLeave() {
  Trace("OnGroupLeave");
  if (!(flags & kEntryUnderWay)) {
    HidePrecisionCursor();
    ClearAimPoint();
    float heading = 0.0f, pitch = 0.0f;
    PrecisionAngles(&heading, &pitch);
    CCameraSystem::Get().soldier.SetHeading(heading);
    ClearPrecisionSlots();
    CharacterFadeOverride() = (flags & kFadeWasClear) ? 0 : 1;
  }
  flags &= static_cast<uint8_t>(~kEntryUnderWay);
}

namespace {
// Markers off as the team states leave them: mode 0 first, then not enabled.
void TurnHUDMarkersOff() {
  CHUDMarkers& markers = CHUDMarkers::Get();
  if (markers.enabled == 0) return;
  markers.SetMode(0);
  markers.enabled = 0;
}
}  // namespace

void HUDStateTeamInactive::OnEnter() {
  Trace("OnEnter");
  flags &= static_cast<uint8_t>(~0x1u);
  HideTargetCursor();
  CHUDMarkers::Get().enabled = 1;
}
void HUDStateTeamInactive::Update(uint32_t) {
  // The markers show unless the side elements are hidden.
  CHUDMarkers& markers = CHUDMarkers::Get();
  const uint8_t wanted = HUDElementsHidden() ? 0 : 1;
  if (wanted != markers.enabled) {
    if (wanted == 0) markers.SetMode(0);
    markers.enabled = wanted;
  }
  // The order target follows while the controlled unit belongs to a fire
  // team; otherwise the last one stays.
  CAIActor* actor = ControlledActor();
  CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team != nullptr && team->GetFireTeam() != nullptr)
    CHUDStateMachine::Get().team_movement_cursor.RefreshOrderTarget();
}
void HUDStateTeamInactive::OnExit() {
  Trace("OnExit");
  TurnHUDMarkersOff();
}

void HUDStateTeamMovementCursor::RefreshOrderTarget() {
  CAITeam* team = GetSelectedTeam();
  fire_team = team != nullptr ? CActorHandle::FromActor(team) : 0;
  buddy_team = -1;
  // A split fire team holding its buddy teams apart takes orders for the
  // controlled soldier's buddy team.
  if (team == nullptr || !team->GetFlag10()) return;
  CAIActor* actor = ControlledActor();
  CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  if (soldier != nullptr && soldier->GetTeam() != nullptr) buddy_team = soldier->GetBuddyTeamIndex();
}

void HUDStateTeamMovementCursor::OnEnter() {
  Trace("OnEnter");
  entered |= 0x1;
  if (!(flags & 0x1)) {
    SetCommandCursorOpen(true);
    CHUDMarkers::Get().enabled = 1;
  }
  flags &= static_cast<uint8_t>(~0x1u);
  RefreshOrderTarget();
}
void HUDStateTeamMovementCursor::Update(uint32_t) {
  // While the cursor is being placed the follow camera looks at it.
  const CCommandCursor& cursor = CCommandCursor::Get();
  if (cursor.mode == kCursorActive) SetAimPoint(cursor.position);
  else ClearAimPoint();
}
void HUDStateTeamMovementCursor::OnExit() {
  Trace("OnExit");
  entered &= static_cast<uint8_t>(~0x1u);
  if (!(flags & 0x1)) {
    TurnHUDMarkersOff();
    SetCommandCursorOpen(false);
  }
  ClearAimPoint();
}

void HUDStateTeamRadar::OnEnter() {
  Trace("OnEnter");
  // Nothing to show without a soldier in a team of a fire team.
  CAIActor* actor = ControlledActor();
  CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  const bool none = team == nullptr || team->GetFireTeam() == nullptr;
  if (none) flags |= 0x1;
  else flags &= static_cast<uint8_t>(~0x1u);
  CRadar::Get().Show(true);
}
void HUDStateTeamRadar::OnExit() {
  Trace("OnExit");
  CRadar::Get().Show(false);
}

void HUDStateVehicleGroup::OnGroupEnter() {
  Trace("OnGroupEnter");
  CCameraSystem::Get().SetCloseView(false);
}

void HUDStateVehicleMove::OnEnter() {
  Trace("OnEnter");
  CCore* core = HUDControlledCore();
  CAIActor* vehicle = core != nullptr && core->GetAIActor() != nullptr ? core->GetAIVehicle() : nullptr;
  if (vehicle == nullptr) return;
  // The cursor comes up on the ground ahead of the vehicle (the ground under
  // the vehicle is its own outline), which is also where a parked cursor
  // wakes; without ground there, at the vehicle.
  CVehicleMoveCursor& cursor = CVehicleMoveCursor::Get();
  const CGameObject* body = core->GetVehicle();
  const Vector3 at = body != nullptr ? body->GetPosition() : vehicle->GetPosition();
  Vector3 ahead = at;
  Vector3 forward;
  if (body != nullptr && FlatUnitVector(Vector3{body->world.m[0], body->world.m[1], body->world.m[2]}, &forward))
    ahead = at + forward * HUDSettings.CursorForwardDist;
  cursor.park_point = ahead;
  cursor.SetMode(CVehicleMoveCursor::kActive, ahead.x, ahead.y, ahead.z);
  if (cursor.region == nullptr) cursor.DropToGround(at);
}
void HUDStateVehicleMove::Update(uint32_t) {
  CCore* core = HUDControlledCore();
  CAIActor* vehicle = core != nullptr && core->GetAIActor() != nullptr ? core->GetAIVehicle() : nullptr;
  if (vehicle == nullptr) return;
  CVehicleMoveCursor& cursor = CVehicleMoveCursor::Get();
  if (cursor.mode == CVehicleMoveCursor::kActive) SetAimPoint(cursor.position);
  else ClearAimPoint();
}
void HUDStateVehicleMove::OnExit() {
  Trace("OnExit");
  CVehicleMoveCursor& cursor = CVehicleMoveCursor::Get();
  cursor.SetMode(CVehicleMoveCursor::kOff, cursor.position.x, cursor.position.y, cursor.position.z);
  ClearAimPoint();
}

void HUDStateVehicleRadar::OnEnter() {
  Trace("OnEnter");
  if (HUDControlledCore() == nullptr) flags |= 0x1;
  else flags &= static_cast<uint8_t>(~0x1u);
  CRadar::Get().Show(true);
}
void HUDStateVehicleRadar::OnExit() {
  Trace("OnExit");
  CRadar::Get().Show(false);
}

void HUDStateTargetCursor::OnEnter() {
  Trace("OnEnter");
  EnterTargetingState(TargetMode());
}
void HUDStateTargetCursor::Update(uint32_t) { UpdateTargetingState(TargetMode()); }
void HUDStateTargetCursor::OnExit() {
  Trace("OnExit");
  ExitTargetingState();
  ClearAimPoint();
}

void HUDStateVehicleInactive::OnEnter() {
  Trace("OnEnter");
  flags &= static_cast<uint8_t>(~0x1u);
  HideTargetCursor();
  CHUDController::Get().flag_word &= ~CHUDController::kWeaponUnusable;
}

void HUDStateVehiclePrecision::OnEnter() {
  Trace("OnEnter");
  CCore* core = HUDControlledCore();
  if (core == nullptr || core->GetAIActor() == nullptr || core->GetAIVehicle() == nullptr) return;
  CPrecisionCursor& cursor = CPrecisionCursor::Get();
  cursor.Reset();
  const Vector3 forward = ViewForward();
  const float direction[3] = {forward.x, forward.y, forward.z};
  cursor.SetAimFromDirection(direction);
  const int32_t weapon_index = VehicleWeaponIndex(*core);
  if (cursor.weapon_index != weapon_index) cursor.SetWeaponIndex(weapon_index);
  cursor.distance = HUDSettings.PrecisionDistanceVehicle;
  // A blocked controller leaves for the inactive state, and the entry stops
  // there: the nested switch has already run its own enter.
  if (!ShowPrecisionCursorOrLeave()) return;
  cursor.options |= CPrecisionCursor::kNoTimeout;
  cursor.mode = 2;
  StartPrecisionCameras(false);
}

void HUDStateVehiclePrecision::OnExit() {
  Trace("OnExit");
  HidePrecisionCursor();
  ClearAimPoint();
  float heading = 0.0f, pitch = 0.0f;
  PrecisionAngles(&heading, &pitch);
  CCameraSystem& cameras = CCameraSystem::Get();
  if (CGameObject* target = cameras.follow.Target()) cameras.follow.SetTargetAndAngles(target, heading, pitch);
  ClearPrecisionSlots();
}

void HUDStateReplayControls::OnExit() {
  Trace("OnExit");
  ClearAimPoint();
}

// ---- The machine ---------------------------------------------------------------------------------

CHUDStateMachine& CHUDStateMachine::Get() {
  static CHUDStateMachine machine;
  return machine;
}

CHUDStateMachine::CHUDStateMachine()
    : list_{&dummy,
            &gps,
            &grenade,
            &precision,
            &team_spectator,
            &team_inactive,
            &team_movement_cursor,
            &team_radar,
            &vehicle_radar,
            &team_target_sector,
            &vehicle_spectator,
            &vehicle_inactive,
            &vehicle_move,
            &vehicle_target,
            &vehicle_target_smoke,
            &vehicle_precision,
            &replay_controls},
      current_(&dummy) {}

CHUDStateMachine::~CHUDStateMachine() { list_.clear(); }

void CHUDStateMachine::SetState(CHUDState* state, bool force) {
  if (locked_ || state == nullptr || state->IsRefused()) return;
  state->ActivateInputMap();
  if (state == current_ && !force) return;
  CHUDState* old = current_;
  const int32_t old_group = old->GetGroup();
  const int32_t new_group = state->GetGroup();
  LOG_INFO(logcat::kHUD, "HUD state: %s -> %s", old->Name(), state->Name());
  old->OnExit();
  if (old_group != new_group) current_->OnGroupLeave();
  current_ = state;
  if (old_group != new_group) state->OnGroupEnter();
  current_->OnEnter();
}

CHUDState* CHUDStateMachine::FindState(uint32_t hash) const {
  for (CHUDState* state : list_)
    if (state->NameHash() == hash) return state;
  return nullptr;
}

void CHUDStateMachine::SetStateByName(uint32_t hash, bool force) {
  bool found = false;
  for (CHUDState* state : list_) {
    if (state->NameHash() != hash) continue;
    found = true;
    if (state == &team_radar && CHUDController::Get().GetRadarBlock() != 0.0f) return;
    SetState(state, force);
  }
  if (!found) LOG_WARN(logcat::kHUD, "HUD state: no state named 0x%08X", hash);
}

void CHUDStateMachine::SetTeamInactive() {
  SetState(SpectatorState() != 0 ? static_cast<CHUDState*>(&team_spectator) : &team_inactive, false);
}

void CHUDStateMachine::SetVehicleInactive() {
  SetState(SpectatorState() != 0 ? static_cast<CHUDState*>(&vehicle_spectator) : &vehicle_inactive, false);
}

void CHUDStateMachine::SetInactive() {
  if (ControlledIsVehicle()) SetVehicleInactive();
  else SetTeamInactive();
}

void CHUDStateMachine::ResetAllStates() {
  for (CHUDState* state : list_) state->Reset();
}

void CHUDStateMachine::ResetForTest() {
  ResetAllStates();
  current_ = &dummy;
  locked_ = 0;
  grenade.flags = 0;
  precision.flags = 0;
  team_inactive.flags = team_radar.flags = vehicle_radar.flags = team_target_sector.flags = 0;
  vehicle_inactive.flags = vehicle_spectator.flags = vehicle_move.flags = 0;
  vehicle_target.flags = vehicle_target_smoke.flags = vehicle_precision.flags = 0;
  team_movement_cursor.flags = team_movement_cursor.entered = 0;
  team_movement_cursor.fire_team = 0;
  team_movement_cursor.buddy_team = -1;
}

// The names the rest of the game calls.
void HUDStateMachineSetInactive() { CHUDStateMachine::Get().SetInactive(); }
void HUDStateMachineSetTeamInactive() { CHUDStateMachine::Get().SetTeamInactive(); }
void HUDStateMachineSetVehicleInactive() { CHUDStateMachine::Get().SetVehicleInactive(); }
int HUDStateMachineUnitCommandState() {
  const CHUDStateMachine& machine = CHUDStateMachine::Get();
  if (machine.Current() == &machine.team_movement_cursor) return 1;
  if (machine.Current() == &machine.vehicle_move) return 2;
  return 0;
}

// ---- The HUD input context -----------------------------------------------------------------------

namespace {
uint32_t g_map_hash = 0;

}  // namespace

CInputContext& HUDInputContext() {
  static CInputContext context;
  return context;
}

bool SetHUDInputMap(uint32_t map_hash) {
  InputMap* map = CInputMapTable::Find(map_hash);
  if (map == nullptr) {
    LOG_WARN(logcat::kHUD, "HUD input map: no map 0x%08X; the map stays", map_hash);
    return false;
  }
  CInputContext& context = HUDInputContext();
  if (context.SetInputMap(map_hash)) {
    // A button held through the switch is not seen again until let go (the
    // context's new activation did so unless it was rebound in place).
    context.ResetState();
    context.SetWaitForRelease(true);
    LOG_INFO(logcat::kHUD, "HUD input map: 0x%08X", map_hash);
  }
  g_map_hash = map_hash;
  return true;
}

uint32_t HUDInputMapHash() { return g_map_hash; }

uint32_t& HUDPauseMenuRequested() {
  static uint32_t requested = 0;
  return requested;
}

void StartHUDInputContext() {
  CInputContext& context = HUDInputContext();
  const uint32_t gameplay = CrcStringConst("GAMEPLAY_COMMON");
  context.Init(gameplay, &GameplayDigitalInputHandler, &GameplayInputSecondHandler, &GameplayAnalogInputHandler);
  g_map_hash = context.GetInputMap() != nullptr ? gameplay : 0;
  if (g_map_hash == 0) LOG_WARN(logcat::kHUD, "HUD input map: no map GAMEPLAY_COMMON");
  CInputSystem::Get().Stacks().main.Push(&context);
}

void StopHUDInputContext() {
  CInputContext& context = HUDInputContext();
  CInputSystem::Get().Stacks().main.Remove(&context);
  context.BindInputMap(nullptr);
  g_map_hash = 0;
}
