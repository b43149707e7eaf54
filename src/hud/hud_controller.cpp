/*
 * Keeps track of the unit the player controls and the unit the HUD follows, and carries a change
 * of control through to the camera, command cursor, timed effects, HUD state, roster and network.
 * Units are stored as name hashes and resolved through the core registry on each access. InitLevel
 * registers the controller for AI and voice-over events and ResetLevel undoes that; between them
 * Update runs the cool-downs, evacuation markers and blinking indicator. The free functions reach
 * the same flags and cool-downs through the singleton.
 */
#include "hud/hud_controller.h"

#include <algorithm>
#include <cmath>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/core_registry.h"
#include "app/game_state.h"
#include "audio/vo_manager.h"
#include "input/order_cursors.h"
#include "input/radial_menu_controller.h"
#include "characters/human.h"
#include "cinematics/camera_system.h"
#include "cinematics/camera_tuning.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "effects/effects_services.h"
#include "hud/hud_draw.h"
#include "hud/hud_services.h"
#include "hud/hud_settings.h"
#include "hud/hud_state_machine.h"
#include "hud/hud_team_records.h"
#include "hud/hud_tint.h"
#include "hud/objective_markers.h"
#include "hud/vehicle_move_cursor.h"
#include "hud/hud_cursor_records.h"
#include "hud/unit_roles.h"
#include "hud/unit_roster.h"
#include "hud/unit_selection.h"
#include "net/game_messages.h"
#include "rules/faction_manager.h"
#include "rules/rules_services.h"
#include "rules/unit_reporting.h"
#include "script/npc/group_manager.h"
#include "script/npc/group_member_script.h"
#include "script/npc/recruitment.h"
#include "script/script_manager.h"
#include "world/core.h"

namespace {

bool GamePaused() { return CGameState::Get().IsPaused(); }

// Control kinds 1 and 2 with a script count for the network notice.
bool CountsForNotice(const CCore* unit) {
  return unit != nullptr &&
         (unit->control_kind == kCoreControlCivilian || unit->control_kind == kCoreControlSoldier) &&
         unit->GetScript() != nullptr;
}

// Decides how SetControlledUnit selects in the roster: by role with the squad interface, by unit
// without it. Having no local faction counts as not having the interface.
bool SquadInterface() {
  const CFaction* faction = GetLocalPlayerFaction();
  return faction != nullptr && faction->squad_interface != 0;
}
}  // namespace

// Key 0 stands for no unit, so it is answered here and not passed to the registry.
CCore* FindCoreByKey(uint32_t key) {
  return key != 0 ? CCoreRegistry::FindById(key) : nullptr;
}

CHUDController& CHUDController::Get() {
  static CHUDController controller;
  return controller;
}

uint8_t SpectatorState() { return CHUDController::Get().spectator_state; }

// The key can outlive its unit, so a result that was valid earlier may be null on the next call
// and has to be tested each time.
CCore* CHUDController::ControlledUnit() const { return FindCoreByKey(controlled_key_); }
CCore* CHUDController::FollowedUnit() const { return FindCoreByKey(followed_key_); }

bool CHUDController::IsHidden() const {
  return (flag_word & kHUDHidden) != 0 || CScriptManager::Get().cinematicLock != 0;
}

// A soldier run by a group-member script whose team leader is run by one
// too may not be taken while either script is leaving play.
bool CHUDController::RefusesControl(const CCore* unit) {
  // Null and units without a human, such as vehicles, are never refused. SetControlledUnit relies
  // on this when it drops control.
  if (unit == nullptr || unit->GetHuman() == nullptr) return false;
  CAIActor* actor = unit->GetAIActor();
  auto* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  const CGroupMemberScript* own = unit->GetGroupMemberScript();
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  const CGroupMemberScript* leader_script =
      leader != nullptr && leader->core != nullptr ? leader->core->GetGroupMemberScript() : nullptr;
  // Both scripts must exist for a refusal. A soldier without a team, or one whose leader has no
  // such script, can be taken even while his own script is leaving.
  if (own == nullptr || leader_script == nullptr) return false;
  return own->IsLeaving() || leader_script->IsLeaving();
}

void CHUDController::SetControlledUnit(CCore* unit, uint32_t, bool blend_camera, bool notify_network, bool force) {
  TraceCall("CHUDController::SetControlledUnit");
  // The refusal comes before anything is changed. RefusesControl answers false for null, so the
  // log line always has a unit to name.
  if (!force && RefusesControl(unit)) {
    ++control_refusals;
    LOG_INFO(logcat::kHUD, "controlled unit %s refused: its member script is leaving play", unit->GetName());
    return;
  }
  CloseRadialMenu();
  // Has to be read before the key is overwritten: the network notice and the state change below
  // both compare the old unit with the new one.
  CCore* previous = ControlledUnit();
  controlled_key_ = unit != nullptr ? unit->GetNameHash() : 0;
  // Counts accepted calls, including one that names the unit already controlled.
  ++control_changes;
  // The follow camera starts again from its default distance.
  CCameraSystem& cameras = CCameraSystem::Get();
  cameras.follow.distance = cameras.follow.distance_goal = g_CameraTuning.follow_default_distance;
  CCommandCursor::Get().SetModeAtUnit(kCursorParked);
  // The timed effects follow the player's unit.
  CEffectsManager::Get().SetFocusUnit(unit != nullptr ? unit->entity_id : 0u);
  const bool vehicle = unit != nullptr && unit->control_kind == kCoreControlVehicle;
  if (!vehicle) {
    // The view follows the new soldier (or lets go): flown there from the
    // view shown unless the change reads better as a cut; a caller asking
    // for the blend lets a soldier within the near switch distance keep the
    // view's heading.
    CHuman* human = unit != nullptr ? unit->GetHuman() : nullptr;
    cameras.SetSoldier(human, blend_camera ? g_CameraTuning.near_switch_distance : 0.0f);
  }
  // The vehicle path returns early, so the network notice, the roster selection and the clearing
  // of kWeaponUnusable below apply only to other units and to dropped control.
  if (vehicle) {
    if (CGameObject* object = unit->GetVehicle()) cameras.SetTarget(object);
    // A current state of group 9 keeps running; any other, or none at all, gives way to the
    // vehicle's inactive state.
    const CHUDState* state = CHUDStateMachine::Get().Current();
    if (state == nullptr || state->GetGroup() != 9) CHUDStateMachine::Get().SetVehicleInactive();
    LOG_INFO(logcat::kHUD, "controlled unit %s (vehicle)", unit->GetName());
    return;
  }
  // The notice needs a real change in which the old or the new unit counts, and goes out only
  // while the player is playing and the game is not paused.
  if (notify_network && (CountsForNotice(previous) || CountsForNotice(unit)) && previous != unit &&
      spectator_state == kPlaying && !GamePaused())
    SendGameMessage32(previous, unit, 0, 0);
  // Taking the same unit again leaves the present HUD state running.
  if (previous != unit) CHUDStateMachine::Get().SetInactive();
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  CAIActor* soldier = actor != nullptr ? actor->AsSoldier() : nullptr;
  // With the squad interface, a unit that is no soldier has no role to select, so the roster's
  // selection stays as it was.
  if (soldier != nullptr && SquadInterface()) {
    CUnitRoster::Get().SetSelectedMember(GetRoleIndex(soldier));
  } else if (unit != nullptr && !SquadInterface()) {
    CUnitRoster::Get().SelectUnit(unit, spectator_state == kPlaying);
  }
  // Left over from the previous soldier, this flag would make SetCommandCursorOpen refuse the
  // cursor to the new one.
  flag_word &= ~kWeaponUnusable;
  LOG_INFO(logcat::kHUD, "controlled unit %s", unit != nullptr ? unit->GetName() : "none");
}

void CHUDController::HandleUnitDown(const CAIActor* soldier) {
  TraceCall("CHUDController::HandleUnitDown");
  CCore* followed = FollowedUnit();
  if (soldier == nullptr || followed == nullptr || followed->GetAIActor() == nullptr) return;
  if (followed->GetAIActor()->AsSoldier() != soldier) return;
  CCameraSystem::Get().SelectActiveCamera();
  if (followed == ControlledUnit()) CHUDStateMachine::Get().SetInactive();
  // Only the followed key is dropped. The controlled key stays until SetControlledUnit or
  // ResetLevel changes it.
  followed_key_ = 0;
}

// True means the report may go ahead. A controlled vehicle passes at once, without any look at the
// team or its leader.
bool CHUDController::TakeLeaderForReport() {
  if (IsHidden() || CRadar::Get().shown != 0) return false;
  CCore* controlled = ControlledUnit();
  if (controlled != nullptr && controlled->control_kind == kCoreControlVehicle) return true;
  // This is the one refusal here that is announced, through the team's refusal event; the others
  // return quietly.
  if (!SelectedTeamCanThrowGrenade()) {
    SendTeamOrderMessage(kTeamRefusalEvent);
    return false;
  }
  CAITeam* team = GetSelectedTeam();
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader == nullptr || leader->IsOutOfAction() || leader->core == nullptr ||
      leader->core->GetHuman() == nullptr)
    return false;
  // When the player already controls the leader, nothing is switched and no message is sent.
  if (leader->core != controlled) {
    followed_key_ = leader->core->GetNameHash();
    SetControlledUnit(leader->core, 0, false, true, false);
    if (!GamePaused()) SendGameMessage20(leader);
  }
  return true;
}

bool CHUDController::OpenReportingMenu() {
  TraceCall("CHUDController::OpenReportingMenu");
  // The cool-down is tested first, so a request that comes too early neither moves control to the
  // leader nor sends a refusal.
  if (report_cooldowns[0] > 0.0f || !TakeLeaderForReport()) return false;
  report_cooldowns[0] = kReportCooldown;
  // The second cool-down goes straight to its floor of -1, leaving only the first to block input
  // through IsInputBlocked.
  report_cooldowns[1] = -1.0f;
  if (UnitReportingState* state = GetUnitReportingState()) state->bytes[UnitReportingState::kRequest] = 1;
  LOG_INFO(logcat::kHUD, "reporting menu opened");
  return true;
}

int32_t CHUDController::NextBlinkCounter(int32_t counter, bool is_busy, float seconds) {
  if (!is_busy && counter <= 0) return counter;
  // At 1/60 second a step adds 17 + 1.01, cut to 18: the counter runs 0, 18, 36 up to 504, and the
  // next value, 522, wraps to 0. When busy ends midway the steps go on until that wrap, so a blink
  // finishes instead of stopping half lit.
  const int32_t next = static_cast<int32_t>(static_cast<float>(counter) + seconds * 1020.0f + 1.01f);
  return next > 511 ? 0 : next;
}

uint8_t CHUDController::BlinkAlpha(int32_t counter) {
  // Rises and falls once per cycle: counter 18 gives 18, 255 and 256 both give 255, and 511 gives
  // 0. The clamp catches counters outside the cycle; 600 would give -89 and is held at 0.
  const int32_t wave = std::min(counter, 511 - counter);
  return static_cast<uint8_t>(std::clamp(wave, 0, 255));
}

uint32_t CHUDController::IndicatorColour() const {
  // The setting's own top byte is masked off and replaced by the blink alpha. A counter of 128
  // puts 0x80 there, and the lower 24 bits stay as configured.
  return (HUDSettings.CSDObjectColor & 0x00FFFFFFu) | uint32_t{BlinkAlpha(blink_counter)} << 24;
}

void CHUDController::InitLevel() {
  TraceCall("CHUDController::InitLevel");
  CCasevacManager::Get().SetUpLevel();
  CSavePointManager::Get().Begin();
  CObjectiveMarkers::Get().Init();
  // The AI manager passes its unit events on to the HUD, the voice-over
  // manager the messages it handles.
  CAIManager::Get().AddListener(listener_id);
  CVOManager::Get().Relay().Subscribe(listener_id, false);
  // The unit status panel exists from here on.
  CUnitStatusPanel::Get();
  zoom_latch = false;
  blink_counter = 0;
  busy = false;
  indicator_.Clear();
  indicator_.element.LoadIcon(CrcStringConst("HUD_CE_BUSY"), true);
  indicator_.element.SetAlphaByte(0);
  // The old layer byte is cleared first so that none of its bits survive next to the flag set
  // below.
  indicator_.element.flags &= ~(0xFFu << hud_element_flag::kLayerShift);
  indicator_.element.flags |= 0x1000u;
  // At the front of the first ring.
  indicator_.element.link.Unlink();
  HUDRingLink& head = HUDElementRing(0);
  // Linking to the element that has been first so far, rather than to the head, is what puts the
  // indicator in front of it.
  indicator_.element.link.AppendTo(*head.next);
}

void CHUDController::LightReportRecords(float seconds) {
  for (HUDReportRecord& record : report_records) {
    record.fade_in = 0.1f;
    record.fade_out = 0.2f;
    record.active = 1;
    record.pulse = 0.1f;
    record.remaining = seconds;
  }
}

// Leaves the object, the word and the fade values in place; ResetLevel clears the first two
// itself.
void CHUDController::SwitchOffReportRecords() {
  for (HUDReportRecord& record : report_records) {
    record.active = 0;
    record.remaining = 0.0f;
  }
}

void CHUDController::ResetLevel() {
  TraceCall("CHUDController::ResetLevel");
  // The casualty evacuation and the NPC scripts' state end with the level;
  // the report lamps let go of what they showed.
  CCasevacManager::Get().ResetLevel();
  CSavePointManager::Get().End();
  for (HUDReportRecord& record : report_records) {
    record.object_id = 0;
    record.word = 0;
  }
  CObjectiveMarkers::Get().Release();
  ResetVehicleMoveCursor();
  CVOManager::Get().Relay().Unsubscribe(listener_id);
  CAIManager::Get().RemoveListener(listener_id);
  // The keys are cleared directly and not through SetControlledUnit, so the level's end sets off
  // no camera move, state change or network notice.
  controlled_key_ = 0;
  followed_key_ = 0;
  flag_word = 0;
  report_cooldowns[0] = report_cooldowns[1] = 0.0f;
  busy = false;
  // Without this, NextBlinkCounter would play out the rest of an old blink in the next level,
  // since it keeps stepping any counter above 0.
  blink_counter = 0;
  zoom_latch = false;
  spectator_state = kPlaying;
  indicator_.Clear();
  inactive = 0;
}

void CHUDController::Update(float seconds) {
  for (float& cooldown : report_cooldowns)
    if (cooldown > -1.0f) cooldown = std::max(-1.0f, cooldown - seconds);
  // The order matters: the busy flag feeds the counter's step, and the counter in turn sets the
  // alpha of the colour assigned at the end.
  busy = SelectedTeamHasOrderFlag(kTeamRecordBusy);
  blink_counter = NextBlinkCounter(blink_counter, busy, seconds);
  CCasevacManager::Get().UpdatePoints(seconds);
  CCasevacManager::Get().UpdateMarkers(seconds);
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  float sx = 1.0f, sy = 1.0f;
  GetScreenScale(&sx, &sy);
  // The configured position is in 640 by 480 units, so an x of 320 lands at 640 on a screen 1280
  // wide. The size is scaled separately by the screen scale.
  indicator_.element.x = width * HUDSettings.CSDPos.x / 640.0f;
  indicator_.element.y = height * HUDSettings.CSDPos.y / 480.0f;
  indicator_.element.width = HUDSettings.CSDIconSize * sx;
  indicator_.element.height = HUDSettings.CSDIconSize * sy;
  indicator_.element.colour = IndicatorColour();
}

void HideHUDForCinematic(bool hide) {
  TraceCall("HideHUDForCinematic");
  CHUDController& hud = CHUDController::Get();
  // IsHidden also counts the script manager's lock, so while that is set a request to hide returns
  // here without setting the flags.
  if (hide == hud.IsHidden()) return;
  if (hide) {
    CloseRadialMenu();
    CHUDStateMachine::Get().SetInactive();
    hud.flag_word |= CHUDController::kCinematicLayout | CHUDController::kHUDHidden;
  } else {
    SetHUDElementsHidden(false, true);
    hud.flag_word &= ~(CHUDController::kCinematicLayout | CHUDController::kHUDHidden);
  }
}

void SendTeamOrderMessage(uint32_t event_hash) {
  TraceCall("SendTeamOrderMessage");
  CAITeam* team = GetControlledUnitTeam();
  // Without a team for the controlled unit there is nobody to address, so the event is dropped.
  if (team == nullptr) return;
  SendGameMessage15(team, event_hash);
}

void SetCommandCursorOpen(bool open) {
  TraceCall("SetCommandCursorOpen");
  CHUDController& hud = CHUDController::Get();
  CCommandCursor& cursor = CCommandCursor::Get();
  if (open) {
    if ((hud.flag_word & CHUDController::kWeaponUnusable) != 0) {
      CHUDStateMachine::Get().SetInactive();
      return;
    }
    cursor.SetModeAtUnit(kCursorActive);
    return;
  }
  // The flags are cleared even when the cursor is off already; the test below only spares a second
  // switch to Off. A parked cursor is switched off too.
  hud.flag_word &= ~(CHUDController::kCursorOpen | CHUDController::kCursorOpenAtSoldier);
  if (cursor.mode != kCursorOff) cursor.SetModeAtUnit(kCursorOff);
}

float IsInputBlocked() {
  const CHUDController& hud = CHUDController::Get();
  // The animation clause holds only for a followed soldier with a character:
  // in the GPS state, input waits while he plays nothing or clip 36.
  const CCore* followed = hud.FollowedUnit();
  const CAIActor* actor = followed != nullptr ? followed->GetAIActor() : nullptr;
  const CHuman* character =
      actor != nullptr && actor->AsSoldier() != nullptr ? followed->GetHuman() : nullptr;
  CHUDStateMachine& machine = CHUDStateMachine::Get();
  // The clip test stands on its own: it blocks input even when both cool-downs have run out.
  if (character != nullptr && machine.Current() == &machine.gps && character->IsPlayingClip(36)) return 1.0f;
  if (hud.report_cooldowns[0] > 0.0f || hud.report_cooldowns[1] > 0.0f) return 1.0f;
  return 0.0f;
}

void TogglePosseOrder(CCore* unit) {
  TraceCall("TogglePosseOrder");
  CUnitRoster& roster = CUnitRoster::Get();
  const int32_t slot = roster.FindSlot(unit);
  // A slot number of kSlots or above means the unit is not listed, and it must not index the
  // array.
  if (slot >= CUnitRoster::kSlots) return;
  const bool follows = !roster.slots[slot].posse_follows;
  roster.slots[slot].posse_follows = follows ? 1 : 0;
  // Only a recruited soldier's posse flag goes to the other consoles.
  CAIActor* actor = unit->GetAIActor();
  // The local flag has flipped by now for any listed unit, and the message carries the value after
  // the flip.
  if (actor != nullptr && actor->AsSoldier() != nullptr && CRecruitment::IsUnitRecruited(actor->GetUnit()))
    SendGameMessage37(actor->GetUnit(), follows, nullptr);
}

CCore* GetControlledTeamMemberByRole(int32_t role) {
  CAITeam* team = GetControlledUnitTeam();
  // The role is looked up in the fire team that the unit's team reports, not in the team itself. A
  // null at either step ends in a null result.
  CAITeam* fire_team = team != nullptr ? team->GetFireTeam() : nullptr;
  return fire_team != nullptr ? FindTeamMemberByRole(fire_team, role) : nullptr;
}
