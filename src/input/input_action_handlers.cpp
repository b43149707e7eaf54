#include "input/input_action_handlers.h"

#include <cmath>

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/game_status.h"
#include "cinematics/camera_system.h"
#include "core/debug/log.h"
#include "input/input_context_stack.h"
#include "core/text/crc_string.h"
#include "core/time/clock.h"
#include "hud/gps_map.h"
#include "hud/hud_controller.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_services.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_team_records.h"
#include "hud/hud_zoom_view.h"
#include "hud/move_selection.h"
#include "hud/precision_cursor.h"
#include "hud/unit_roster.h"
#include "hud/unit_selection.h"
#include "hud/vehicle_move_cursor.h"
#include "input/controller_input.h"
#include "input/order_cursors.h"
#include "input/precision_shot.h"
#include "input/radial_menu_controller.h"
#include "input/squad_orders.h"
#include "net/game_messages.h"
#include "physics/vehicle_weapon_reload.h"
#include "rules/faction_manager.h"
#include "rules/score_keeper.h"
#include "script/npc/recruitment.h"
#include "shell/menu_flow.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"
#include "world/core.h"
#include "world/ammo_pool.h"
#include "world/weapon.h"

namespace {
// The GPS map view of the controlled unit's team, or null.
CGPSMapView* ControlledTeamGPSView() { return GPSMapViewOf(GetControlledUnitTeam()); }

// The GPS map view's zoom target for a full stick or a button.
constexpr float kGPSZoomStep = 0.4f;

CAISoldier* ControlledSoldierOfHUD() {
  CCore* unit = CHUDController::Get().ControlledUnit();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

// The controlled unit's AI vehicle, or null.
CAIActor* ControlledVehicleOfHUD() {
  CCore* unit = CHUDController::Get().ControlledUnit();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? actor->AsVehicle() : nullptr;
}

// The team report a fall-back order sends.
constexpr uint32_t kFallBackReport = 0x27071C00u;

bool HasSquadInterface() {
  const CFaction* faction = GetLocalPlayerFaction();
  return faction != nullptr && faction->squad_interface != 0;
}

// The real clock's last step in seconds.
float RealStepSeconds() { return static_cast<float>(CClock::GetRealClock().GetLastStep()) * 0.001f; }

// The fire team of the faction's team name (0 Alpha ... 3 Delta), or null.
CAITeam* FindFactionFireTeam(const CFaction& faction, int arm) {
  const uint32_t name = faction.fire_teams[arm];
  if (name == 0) return nullptr;
  return CAIManager::Get().FindTeamByName(name);
}
}  // namespace

void CountMoveOrder() { CScoreKeeper::Get().AddToGameCounter(0, 1); }

// The HUD's gameplay context takes the map the parameter names.
bool InputActionSetInputMap(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  SetHUDInputMap(parameter);
  return false;
}
// "Default" means the inactive state for the controlled unit; any other
// parameter names a state.
bool InputActionSetHUDState(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  if (parameter == CrcStringConst("Default")) machine.SetInactive();
  else machine.SetStateByName(parameter, false);
  return true;
}
// Opens the radial menu the parameter names; the held-button binding of the
// radial map takes the button that opened it, so letting that button go is
// what a hold-mode menu answers.
bool InputActionRadialMenu(uint32_t button, uint32_t port, uint32_t, uint32_t parameter, bool, float) {
  PointRadialHeldButton(button, port);
  CRadialMenuController::Get().flags |= CRadialMenuController::kOpeningFrame;
  OpenRadialMenu(parameter);
  return true;
}
// The selected team throws at the grenade cursor when it can and holds a
// grenade of the cursor's type; a team that cannot throw says so.
bool InputActionThrowGrenade(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  if (!SelectedTeamCanThrowGrenade()) {
    SendTeamOrderMessage(kTeamRefusalEvent);
    return false;
  }
  const int32_t type = CGrenadeCursor::Get().grenade_type;
  CAISoldier* soldier = ControlledSoldierOfHUD();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  const CAmmoPool* pool = team != nullptr ? team->GetAmmoPool() : nullptr;
  const int kind = type == CGrenadeCursor::kTypeFrag ? CAmmoPool::kFragGrenades : CAmmoPool::kSmokeGrenades;
  if (pool == nullptr || pool->GetCount(kind) <= 0) {
    LOG_INFO(logcat::kInput, "InputActionThrowGrenade: no grenade of type %d left", type);
    return false;
  }
  IssueGrenadeThrowOrder(type);
  return false;
}
bool InputActionSelectGrenadeType(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  if (parameter == CrcStringConst("frag")) cursor.SetGrenadeType(CGrenadeCursor::kTypeFrag);
  else if (parameter == CrcStringConst("smoke")) cursor.SetGrenadeType(CGrenadeCursor::kTypeSmoke);
  else return false;
  LOG_INFO(logcat::kInput, "InputActionSelectGrenadeType %08X: grenade type %d", parameter,
           static_cast<int>(cursor.grenade_type));
  return false;
}
// The controlled soldier's team leader's place becomes the team's fall-back
// point.
bool InputActionSetFallBackPos(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CAISoldier* soldier = ControlledSoldierOfHUD();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  CHUDTeamRecord* record = HUDTeamRecordOf(team);
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (record == nullptr || leader == nullptr) return false;
  record->fall_back = leader->GetPosition();
  record->fall_back_set = 1;
  LOG_INFO(logcat::kInput, "InputActionSetFallBackPos: team %08X falls back to (%.2f, %.2f, %.2f)",
           team->GetNameHash(), static_cast<double>(record->fall_back.x),
           static_cast<double>(record->fall_back.y), static_cast<double>(record->fall_back.z));
  return false;
}
// The controlled soldier's team moves back to its fall-back point: the
// command cursor goes there, the team reports, and the move order follows.
bool InputActionFallBack(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CAISoldier* soldier = ControlledSoldierOfHUD();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  CHUDTeamRecord* record = HUDTeamRecordOf(team);
  if (record == nullptr || record->fall_back_set == 0) {
    PlayOrderCue(kCueDeny);
    return false;
  }
  LOG_INFO(logcat::kInput, "InputActionFallBack: team %08X", team->GetNameHash());
  CCommandCursor::Get().committed_position = record->fall_back;
  SendTeamOrderMessage(kFallBackReport);
  const uint32_t handle = CActorHandle::FromActor(team);
  if (HasSquadInterface())
    IssueMoveOrder(-1, handle, kMoveTight);
  else
    IssueMoveOrderToTeams(handle, kMoveTight);
  return false;
}
// The move mode the parameter names; "group" and "posse" act only for a
// player without the squad interface. Every order but the early stop counts
// in the player's statistics and clears the move menu's cancelled flag.
bool InputActionTeamMoveOrder(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  HUDMoveSelection& selection = GetMoveSelection();
  uint32_t handle = selection.team_handle;
  int32_t buddy = selection.buddy;
  // No team chosen for the move yet: the selected fire team, with the buddy
  // team the player holds chosen (the buddy button sets only the index).
  if (CActorHandle::Resolve(handle) == nullptr) handle = CActorHandle::FromActor(GetSelectedTeam());
  LOG_INFO(logcat::kInput, "InputActionTeamMoveOrder %08X (team %08X, buddy %d)", parameter, handle, buddy);
  switch (parameter) {
    case CrcStringConst("tight"):
      IssueMoveOrder(buddy, handle, kMoveTight);
      break;
    case CrcStringConst("hot"):
      IssueMoveOrder(buddy, handle, kMoveHot);
      break;
    case CrcStringConst("drag"):
    case CrcStringConst("scout"):
      IssueMoveOrder(buddy, handle, kMoveDrag);
      break;
    case CrcStringConst("special"):
      IssueMoveOrder(buddy, handle, kMoveSpecial);
      break;
    case CrcStringConst("group"):
      if (!HasSquadInterface()) IssueMoveOrderToTeams(handle, kMoveTight);
      break;
    case CrcStringConst("posse"): {
      CCore* unit = CHUDController::Get().ControlledUnit();
      CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
      if (HasSquadInterface() || actor == nullptr || !CRecruitment::IsUnitRecruited(actor->GetUnit())) break;
      IssuePosseMoveOrder(unit, CCommandCursor::Get().position, false);
      CUnitRoster& roster = CUnitRoster::Get();
      const int32_t slot = roster.FindSlot(unit);
      if (slot < CUnitRoster::kSlots) roster.slots[slot].posse_follows = 1;
      CHUDStateMachine::Get().SetInactive();
      break;
    }
    default:
      break;
  }
  CountMoveOrder();
  selection.cancelled = 0;
  return false;
}
// The team the next move goes to: a fire team of the faction, a buddy
// team of the chosen one, or the selected team.
bool InputActionSelectTeamForMove(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  HUDMoveSelection& selection = GetMoveSelection();
  constexpr uint32_t kTeams[4] = {CrcStringConst("US_A"), CrcStringConst("US_B"), CrcStringConst("US_C"),
                                  CrcStringConst("US_D")};
  for (int arm = 0; arm < 4; ++arm) {
    if (parameter != kTeams[arm]) continue;
    const CFaction* faction = GetLocalPlayerFaction();
    CAITeam* team = faction != nullptr ? FindFactionFireTeam(*faction, arm) : nullptr;
    if (team != nullptr) selection.team_handle = CActorHandle::FromActor(team);
    return false;
  }
  switch (parameter) {
    case CrcStringConst("BuddyTeamNone"):
      selection.buddy = -1;
      break;
    case CrcStringConst("BuddyTeam1"):
      selection.buddy = 0;
      break;
    case CrcStringConst("BuddyTeam2"):
      selection.buddy = 1;
      break;
    case CrcStringConst("CURRENT"):
      selection.team_handle = CActorHandle::FromActor(GetSelectedTeam());
      selection.buddy = -1;
      break;
    case CrcStringConst("SELECTED"):
      selection.buddy = -1;
      break;
    default:
      break;
  }
  return false;
}
// The fire order of the fire team or buddy team the parameter names.
bool InputActionTeamFireOrder(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  LOG_INFO(logcat::kInput, "InputActionTeamFireOrder %08X", parameter);
  CAITeam* team = GetSelectedTeam();
  const int members = team != nullptr ? team->CountMembers(true) : 0;
  switch (parameter) {
    case CrcStringConst("buddyteam1"):
      IssueFireOrder(0, false);
      break;
    case CrcStringConst("buddyteam2"):
      IssueFireOrder(1, false);
      break;
    case CrcStringConst("suppress"):
      IssueFireOrder(0, true);
      break;
    case CrcStringConst("bothbuddies"):
      if (members <= 1) {
        IssueFireOrder(-1, false);
      } else {
        IssueFireOrder(0, false);
        IssueFireOrder(1, false);
      }
      break;
    case CrcStringConst("team"): {
      CAISoldier* soldier = ControlledSoldierOfHUD();
      // Buddy teams act apart only while the team is split: bit 0x400 alone
      // is also the mark a formation move leaves on the fire team.
      const bool apart = team != nullptr && team->GetFlag10();
      IssueFireOrder(members <= 1 || !apart || soldier == nullptr ? -1 : soldier->GetBuddyTeamIndex(), false);
      break;
    }
    default:
      break;
  }
  PlayOrderCue(kCueConfirm);
  return false;
}
// "US_A" to "US_D" name the local faction's fire teams Alpha to Delta; the
// HUD selects the team and plays its select or deny cue.
bool InputActionSelectTeam(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  constexpr uint32_t kTeams[4] = {CrcStringConst("US_A"), CrcStringConst("US_B"), CrcStringConst("US_C"),
                                  CrcStringConst("US_D")};
  for (int32_t arm = 0; arm < 4; ++arm)
    if (parameter == kTeams[arm]) {
      LOG_INFO(logcat::kInput, "InputActionSelectTeam arm %d", arm);
      SelectFireTeamByArm(arm);
      return true;
    }
  // A word that names none of the four teams selects nothing.
  PlayOrderCue(kCueDeny);
  return true;
}
bool InputActionSelectBuddyTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  PlayOrderCue(SelectBuddyTeam() ? kCueSelect : kCueDeny);
  return false;
}
bool InputActionRequestRecon(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
// The zoom target of the controlled team's GPS view, while the view is
// open: the analog value times 0.4; from a button +0.4 for "in" and -0.4
// for any other word.
bool InputActionGPSZoom(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool analog, float value) {
  CGPSMapView* view = ControlledTeamGPSView();
  if (view == nullptr || view->active == 0) return false;
  if (analog) view->zoom[1] = value * kGPSZoomStep;
  else view->zoom[1] = parameter == CrcStringConst("in") ? kGPSZoomStep : -kGPSZoomStep;
  return false;
}
// The controlled team's GPS view pans along the binding's axis ("X_AXIS" or
// "Y_AXIS") by the stick's value; a button does nothing.
bool InputActionGPSPan(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool analog, float value) {
  CGPSMapView* view = ControlledTeamGPSView();
  if (!analog || view == nullptr) return false;
  if (parameter == CrcStringConst("X_AXIS")) CGPSMap::Pan(*view, value, 0.0f);
  else if (parameter == CrcStringConst("Y_AXIS")) CGPSMap::Pan(*view, 0.0f, value);
  return false;
}
bool InputActionGrenadeThrow(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  IssueGrenadeThrowOrder(CGrenadeCursor::Get().grenade_type);
  return false;
}
// The precision shot: taken at once while aiming; in the other modes only
// when the weapon is not in a burst and no shot is already on its way.
bool InputActionPrecisionFireShot(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CPrecisionCursor& cursor = CPrecisionCursor::Get();
  if (cursor.mode != CPrecisionCursor::kAimed) {
    CAISoldier* soldier = ControlledSoldierOfHUD();
    const CWeapon* weapon = soldier != nullptr ? soldier->GetCurrentWeapon() : nullptr;
    if (cursor.mode == CPrecisionCursor::kFired || (weapon != nullptr && weapon->shotsLeft > 0)) {
      PlayOrderCue(kCueDeny);
      return false;
    }
  }
  LOG_INFO(logcat::kInput, "InputActionPrecisionFireShot from mode %d", cursor.mode);
  cursor.mode = CPrecisionCursor::kFired;
  cursor.options |= CPrecisionCursor::kShotSent;
  RequestPrecisionShot(2, cursor.GetAimDirection());
  return false;
}
// With the squad interface the team-pick radial menu opens; without it the
// radar of the controlled unit's kind.
bool InputActionSwitchTeam(uint32_t button, uint32_t port, uint32_t, uint32_t, bool, float) {
  if (HasSquadInterface()) {
    PointRadialHeldButton(button, port);
    OpenRadialMenu(CrcStringConst("PickTeam"));
    return true;
  }
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  const bool vehicle = machine.Current() != nullptr && machine.Current()->GetGroup() == 9;
  machine.SetState(vehicle ? static_cast<CHUDState*>(&machine.vehicle_radar) : &machine.team_radar, false);
  return true;
}
bool InputActionFaceDirection(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  LOG_INFO(logcat::kInput, "InputActionFaceDirection");
  IssueFaceDirectionOrder();
  return false;
}
bool InputActionRadarChangeMode(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CRadar::Get().ChangeMode();
  return true;
}
// The radar shows the faction after its own in the faction list (the first
// after the last, or when its own is not listed), and the radar's units are
// rebuilt for it.
bool InputActionRadarChangeFaction(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CPlayerManager& players = CPlayerManager::Get();
  const CList<CFaction*>& factions = CFactionManager::Get().Factions();
  const CFaction* next = nullptr;
  bool follows_current = false;
  for (const CFaction* faction : factions) {
    if (follows_current) {
      next = faction;
      break;
    }
    follows_current = faction->name == players.radar_faction;
  }
  if (next == nullptr && !factions.IsEmpty()) next = factions.Head()->value;
  if (next == nullptr) {
    players.ReleaseSlots();
    return false;
  }
  LOG_INFO(logcat::kInput, "InputActionRadarChangeFaction: the radar shows faction %08X", next->name);
  players.SetRadarFaction(next->name);
  return false;
}
bool InputActionRadarSelect(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  if (RadarSelectDisableFlags.tap != 0) return false;
  CRadar::Get().Select(parameter);
  return true;
}
// "left" steps to the previous character of the spawn point, "right" to the
// next.
bool InputActionRadarSelectCharacter(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  if (parameter == CrcStringConst("left")) CRadar::Get().CycleCandidate(-1);
  else if (parameter == CrcStringConst("right")) CRadar::Get().CycleCandidate(1);
  return true;
}
bool InputActionRadarSwitchTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  if (CRadar::Get().mode == CRadar::kUnitMode) RadarSelectUnit();
  return true;
}
bool InputActionRadarZoom(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  CRadar& radar = CRadar::Get();
  if (parameter == CrcStringConst("in")) radar.zoomed_in = 1;
  if (parameter == CrcStringConst("out")) radar.zoomed_in = 0;
  return false;
}
bool InputActionRadarAxis(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float value) {
  // A value of exactly 0 (or one that is no number) is not stored.
  if (value == 0.0f || !std::isfinite(value)) return false;
  CRadar& radar = CRadar::Get();
  if (parameter == CrcStringConst("X_AXIS")) radar.cursor_input[0] = value;
  if (parameter == CrcStringConst("Y_AXIS")) radar.cursor_input[1] = value;
  if (parameter == CrcStringConst("NEG_Y_AXIS")) radar.cursor_input[1] = -value;
  return false;
}
// The look input of the frame: the binding's parameter names the axis.
bool InputActionCameraAxis(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float value) {
  if (parameter == CrcStringConst("X_AXIS")) {
    CCameraSystem::Get().SetLookInput(0, value);
    return true;
  }
  if (parameter == CrcStringConst("Y_AXIS")) {
    CCameraSystem::Get().SetLookInput(1, value);
    return true;
  }
  return false;
}
// The target cursor turns by the axis the parameter names over the real
// clock's step.
bool InputActionTargetCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float value) {
  const float dt = RealStepSeconds();
  if (parameter == CrcStringConst("X_AXIS")) CTargetCursor::Get().Turn(value, 0.0f, dt);
  else if (parameter == CrcStringConst("Y_AXIS")) CTargetCursor::Get().Turn(0.0f, value, dt);
  return false;
}
// The command cursor's stick input of the frame.
bool InputActionMoveCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float value) {
  CCommandCursor& cursor = CCommandCursor::Get();
  if (parameter == CrcStringConst("X_AXIS")) cursor.stick_input[0] = value;
  else if (parameter == CrcStringConst("Y_AXIS")) cursor.stick_input[1] = value;
  return false;
}
// The grenade cursor's sticks: "X_AXIS" turns the aim; "Y_AXIS" sets the
// range (or the elevation with the toggle), "W_AXIS" the elevation.
bool InputActionGrenadeCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float value) {
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  if (parameter == CrcStringConst("X_AXIS")) cursor.ApplyStickInput(parameter, value, 0.0f, RealStepSeconds());
  else if (parameter == CrcStringConst("Y_AXIS")) cursor.ApplyStickInput(parameter, 0.0f, value, RealStepSeconds());
  return false;
}
bool InputActionGrenadeCursorSecondaryAxis(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float value) {
  CGrenadeCursor& cursor = CGrenadeCursor::Get();
  if (parameter == CrcStringConst("X_AXIS")) cursor.ApplyStickInput(parameter, value, 0.0f, RealStepSeconds());
  else if (parameter == CrcStringConst("W_AXIS")) cursor.ApplyStickInput(parameter, 0.0f, value, RealStepSeconds());
  return false;
}
bool InputActionGrenadeCursorToggleAxis(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CGrenadeCursor::Get().axis_toggle ^= 1u;
  return false;
}
// The precision aim turns along the axis the parameter names over the real
// clock's step, except while the shot's final view runs.
bool InputActionPrecisionCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float value) {
  CPrecisionCursor& cursor = CPrecisionCursor::Get();
  if (cursor.mode == CPrecisionCursor::kFired) return false;
  const float dt = RealStepSeconds();
  if (parameter == CrcStringConst("X_AXIS")) cursor.Aim(value, 0.0f, dt);
  else if (parameter == CrcStringConst("Y_AXIS")) cursor.Aim(0.0f, value, dt);
  return false;
}
// "X_AXIS" and "Y_AXIS" set the vehicle move cursor's stick, which its next
// frame consumes.
bool InputActionVehicleMoveCursorAxis(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float value) {
  CVehicleMoveCursor& cursor = GetVehicleMoveCursor();
  if (!std::isfinite(value)) return false;
  if (parameter == CrcStringConst("X_AXIS")) cursor.raw_stick[0] = value;
  else if (parameter == CrcStringConst("Y_AXIS")) cursor.raw_stick[1] = value;
  return false;
}
bool InputActionCancelOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  LOG_INFO(logcat::kInput, "InputActionCancelOrder");
  // An order runs while the team's record is busy; the team takes the
  // cancel unless it is in an action nothing cancels.
  CAITeam* team = GetSelectedTeam();
  if (team != nullptr && !IsTeamOrderBlocked(team) && SelectedTeamHasOrderFlag(kTeamRecordBusy)) IssueCancelOrder();
  else SendTeamOrderMessage(kTeamRefusalEvent);
  return false;
}
bool InputActionTakeCover(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  LOG_INFO(logcat::kInput, "InputActionTakeCover");
  if (SelectedTeamCanTakeOrders()) IssueTakeCoverOrder();
  else SendTeamOrderMessage(kTeamRefusalEvent);
  return false;
}
// "UP", "RIGHT", "DOWN" and "LEFT" select the soldier of the controlled
// fire team in fire-team slot 4, 3, 1 and 2; nothing while the roster's
// selection is locked.
bool InputActionSelectDPadDirection(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  constexpr uint32_t kArms[4] = {CrcStringConst("UP"), CrcStringConst("RIGHT"), CrcStringConst("DOWN"),
                                 CrcStringConst("LEFT")};
  if (CUnitRoster::Get().selection_lock != 0) return false;
  for (int32_t arm = 0; arm < 4; ++arm) {
    if (parameter != kArms[arm]) continue;
    SelectSoldierByDirection(DPadArmToMemberSlot(arm));
    return true;
  }
  return false;
}
bool InputActionCameraZoom(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) { return false; }
bool InputActionCameraZoomAnalog(uint32_t, uint32_t, uint32_t, uint32_t, bool, float value) {
  ApplyZoomAxis(value);
  return false;
}
// In a multiplayer game a soldier's ping marks the command cursor's point,
// raised 1.0, for its fire team.
bool InputActionSendPing(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  if (!IsMultiplayerGame()) return false;
  Vector3 point;
  CAITeam* team = nullptr;
  if (CAIActor* vehicle = ControlledVehicleOfHUD()) {
    // A vehicle pings its move cursor's point while that cursor is shown.
    const CVehicleMoveCursor& moves = GetVehicleMoveCursor();
    team = dynamic_cast<CAITeam*>(vehicle->GetTeamActor());
    if (team == nullptr || moves.mode == CVehicleMoveCursor::kOff) return false;
    point = moves.position;
  } else {
    CAISoldier* soldier = ControlledSoldierOfHUD();
    team = soldier != nullptr ? soldier->GetTeam() : nullptr;
    const CCommandCursor& cursor = CCommandCursor::Get();
    if (team == nullptr || cursor.on_navigation == 0) return false;
    point = cursor.committed_position;
  }
  point.y += 1.0f;
  SendGameMessage7(team, 0, point);
  return true;
}
// Vehicle orders need a controlled vehicle; without one they are refused.
// The move sends the vehicle to the vehicle move cursor's point.
bool InputActionVehicleMoveOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CCore* unit = CHUDController::Get().ControlledUnit();
  if (ControlledVehicleOfHUD() == nullptr) {
    PlayOrderCue(kCueDeny);
    return false;
  }
  const Vector3 point = GetVehicleMoveCursor().position;
  SendGameMessage34(point, unit->entity_id);
  CountMoveOrder();
  LOG_INFO(logcat::kInput, "order vehicle move: kind 34 for vehicle %08X to (%.2f, %.2f, %.2f)", unit->entity_id,
           static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z));
  return false;
}
// "precision" fires the main gun along the precision aim once it has
// reloaded, "smoke" the smoke launcher along the target cursor's cone once it
// has reloaded, any other word the machine gun along the cone.
bool InputActionVehicleFireOrder(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  CCore* unit = CHUDController::Get().ControlledUnit();
  if (ControlledVehicleOfHUD() == nullptr) {
    PlayOrderCue(kCueDeny);
    return false;
  }
  const float now = CClock::GetGameClock().GetTotalSeconds();
  FireCone cone;
  CTargetCursor::Get().GetFireCone(&cone);
  if (parameter == CrcStringConst("precision")) {
    CPrecisionCursor& precision = CPrecisionCursor::Get();
    if (!VehicleWeaponReloaded(unit, kVehicleMainGun, now) || precision.mode == CPrecisionCursor::kFired) {
      PlayOrderCue(kCueDeny);
      return false;
    }
    precision.mode = CPrecisionCursor::kFired;
    SendGameMessage35(precision.GetAimDirection(), 0, OrderViewPosition(), unit->entity_id,
                      PrecisionShotCosine(kDefaultPrecisionSpread));
    LOG_INFO(logcat::kInput, "order vehicle fire: kind 35, main gun");
    return false;
  }
  uint32_t fire_kind = 1;
  if (parameter == CrcStringConst("smoke")) {
    if (!VehicleWeaponReloaded(unit, kVehicleSmokeLauncher, now)) {
      PlayOrderCue(kCueDeny);
      return false;
    }
    fire_kind = 2;
  }
  SendGameMessage35(cone.direction, fire_kind, cone.origin, unit->entity_id, cone.cos_half_angle);
  LOG_INFO(logcat::kInput, "order vehicle fire: kind 35, fire kind %u", fire_kind);
  return false;
}
// A select input of a toggle-mode menu ("Select", "Alt1" or "Alt2"); a
// hold-mode menu selects when its button is let go.
bool InputActionRadialSelect(uint32_t button, uint32_t port, uint32_t tag, uint32_t parameter, bool, float) {
  CRadialMenuController& controller = CRadialMenuController::Get();
  if (!controller.IsOpen() || (controller.flags & CRadialMenuController::kHoldMode) != 0) return false;
  controller.Select(parameter, button, port, tag);
  return false;
}
// The open menu's cancel callback; nothing without a menu open.
bool InputActionRadialCancel(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CRadialMenuController& controller = CRadialMenuController::Get();
  RadialMenu* menu = controller.IsOpen() ? controller.Current() : nullptr;
  if (menu == nullptr) return false;
  if (menu->cancel != nullptr) menu->cancel(*menu);
  else controller.SetOpen(false);
  return false;
}
// The open menu gives way to the menu its toggle names.
bool InputActionRadialToggle(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  return ToggleRadialMenu();
}
// "up", "down", "left", "right" push a direction; "center" asks for the
// centre.
bool InputActionRadialSelectDirection(uint32_t, uint32_t, uint32_t, uint32_t parameter, bool, float) {
  constexpr uint32_t kWords[kRadialDirections] = {CrcStringConst("up"), CrcStringConst("down"),
                                                  CrcStringConst("left"), CrcStringConst("right")};
  CRadialMenuController& controller = CRadialMenuController::Get();
  if (!controller.IsOpen()) return false;
  for (int d = 0; d < kRadialDirections; ++d)
    if (parameter == kWords[d]) controller.SelectDirection(d);
  if (parameter == CrcStringConst("center")) controller.SelectCentre();
  return false;
}
// Every binding of the button in the main stack's contexts, top down, is
// held as if pressed long ago, so none reports a press until it is let go.
bool InputActionClearButtonStatus(uint32_t button, uint32_t, uint32_t, uint32_t, bool, float) {
  CInputSystem::Get().Stacks().main.ForEachFromTop([button](CInputContext* context) {
    if (context->GetInputMap() == nullptr) return false;
    ForEachDigitalBindingInChain(context->GetInputMap(), [button](DigitalBinding& binding) {
      if (binding.button_index != button) return;
      binding.pressed = 1;
      binding.down = 1;
      binding.was_down = 1;
      binding.wait_for_release = 0;
    });
    return true;
  });
  return true;
}
bool InputActionSplitTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CAITeam* team = GetSelectedTeam();
  if (team != nullptr && (team->team_flags & kTeamSplit) != 0 && (team->team_flags & kTeamHold) != 0) {
    SelectBuddyTeam();
    return false;
  }
  CAISoldier* soldier = ControlledSoldierOfHUD();
  if (soldier == nullptr) return false;
  IssueRegroupOrder(true);
  GetMoveSelection() = HUDMoveSelection{CActorHandle::FromActor(team), soldier->GetBuddyTeamIndex(), 0};
  return false;
}
bool InputActionRegroupTeam(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CAITeam* team = GetSelectedTeam();
  if (team == nullptr || (team->team_flags & kTeamSplit) == 0) return false;
  IssueRegroupOrder(false);
  GetMoveSelection() = HUDMoveSelection{CActorHandle::FromActor(team), -1, 0};
  return false;
}
bool InputActionForceReload(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CAISoldier* soldier = ControlledSoldierOfHUD();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team != nullptr && !IsTeamOrderBlocked(team)) SendGameMessage25(team->GetNameHash());
  return false;
}
// The command cursor opens at the controlled soldier: both flags up, the
// movement-cursor state, then the first flag down; the cursor lowers the
// second itself.
bool InputActionOpenCursorAtSoldier(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CCommandCursor& cursor = CCommandCursor::Get();
  cursor.open_at_soldier[0] = 1;
  cursor.open_at_soldier[1] = 1;
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  machine.SetState(&machine.team_movement_cursor, false);
  cursor.open_at_soldier[0] = 0;
  return false;
}
// A controlled soldier joins or leaves the group its roster entry marks.
bool InputActionToggleInGroup(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CCore* unit = CHUDController::Get().ControlledUnit();
  if (ControlledSoldierOfHUD() == nullptr) return false;
  CUnitRoster::Get().ToggleInGroup(unit);
  LOG_INFO(logcat::kInput, "InputActionToggleInGroup: in group %d",
           CUnitRoster::Get().IsInGroup(unit) ? 1 : 0);
  return false;
}
bool InputActionTogglePosseOrder(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  TogglePosseOrder(CHUDController::Get().ControlledUnit());
  return false;
}
bool InputActionCommonPauseMenu(uint32_t, uint32_t, uint32_t, uint32_t, bool, float) {
  CMenuSounds* menu = CMenuSounds::Get();
  if (menu == nullptr) return false;
  menu->kind = kMenuKindPause;
  return true;
}
