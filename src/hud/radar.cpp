// The radar's life in the frame: showing and hiding, the per-frame step
// (open delay, stick, zoom, fade, centre, view, texts, drawing), the modes,
// the view's mapping from the world to the screen, and the select inputs.
#include <cmath>
#include <cstdio>

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "cinematics/camera_geometry.h"
#include "foundation/profile/profile_record.h"
#include "hud/contact_tracker.h"
#include "hud/hud_compass.h"
#include "hud/hud_controller.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_draw.h"
#include "hud/hud_records.h"
#include "hud/hud_services.h"
#include "hud/hud_settings.h"
#include "hud/hud_sprite.h"
#include "hud/hud_state_machine.h"
#include "hud/selected_team.h"
#include "hud/unit_roster.h"
#include "hud/unit_selection.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "rules/faction_manager.h"
#include "rules/side_relations.h"
#include "shell/menu_flow.h"
#include "shell/shell_services.h"
#include "ui/ui_registry.h"
#include "world/core.h"

namespace {

constexpr uint32_t kRadarMap = CrcStringConst("RADAR_COMMON");
constexpr uint32_t kSpawnMap = CrcStringConst("SPAWN_COMMON");

// Null text gives an empty string, and longer text is cut so that the terminator still fits in
// kTextChars.
void CopyText(char16_t* out, const char16_t* text) {
  int i = 0;
  for (; text != nullptr && text[i] != 0 && i < CRadar::kTextChars - 1; ++i) out[i] = text[i];
  out[i] = 0;
}

void AppendText(char16_t* out, const char16_t* text) {
  // The scan for the end stops at the last element, so a full buffer takes nothing more and just
  // has its terminator rewritten.
  int i = 0;
  while (i < CRadar::kTextChars - 1 && out[i] != 0) ++i;
  for (int k = 0; text != nullptr && text[k] != 0 && i < CRadar::kTextChars - 1; ++k) out[i++] = text[k];
  out[i] = 0;
}

void AppendNarrow(char16_t* out, const char* text) {
  char16_t wide[CRadar::kTextChars];
  int i = 0;
  // The unsigned cast keeps a byte above 127 from being sign-extended into a wrong 16-bit
  // character.
  for (; text[i] != 0 && i < CRadar::kTextChars - 1; ++i) wide[i] = static_cast<unsigned char>(text[i]);
  wide[i] = 0;
  AppendText(out, wide);
}

// Offers a text buffer to the interface under a name hash. The variable is counted only when Add
// returns an entry, and without a registry nothing happens.
void Publish(uint32_t name, char16_t* text) {
  CUIRegistry* registry = CUIRegistry::Instance();
  if (registry != nullptr &&
      registry->Add(CUIRegistry::kTextVariables, name, CUIValue(text, CRadar::kTextChars)) != nullptr)
    registry->CountTextVariable();
}

// The menu the radar screen asks for (in-game menu kind 10).
void RequestRadarMenu() {
  if (CMenuSounds* menu = CMenuSounds::Get()) menu->kind = kMenuKindMap;
}

// The front end's A/B toggle option of the controller settings.
bool ABToggleSet() {
  ControllerOptions options;
  options.SetWord(CurrentControllerSettings());
  return options.abToggle != 0;
}

CAISoldier* LeaderOf(const CAITeam* team) { return team != nullptr ? team->GetLeaderSoldier() : nullptr; }

}  // namespace

// The selection is held as a handle and resolved at each use; 0 means no team.
CAITeam* CRadar::SelectedTeam() const { return selected_team != 0 ? CActorHandle::Resolve(selected_team) : nullptr; }

// Leaves origin_vehicle alone: it records the vehicle the player controlled, not what is picked on
// the radar.
void CRadar::ClearSelection() {
  selected_team = 0;
  selected_vehicle = nullptr;
}

// Projects the offset from the centre onto the two view axes. On a 1280 by 720 screen with a scale
// of 2, a point 10 to the right and 10 up lands at (660, 340), as screen y grows downward.
Vector3 CRadar::WorldToScreen(const Vector3& point) const {
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  const float half_width = static_cast<float>(static_cast<int32_t>(width) / 2);
  const float half_height = static_cast<float>(static_cast<int32_t>(height) / 2);
  const Vector3 d{point.x - centre.x, point.y - centre.y, point.z - centre.z};
  const float right = right_axis.x * d.x + right_axis.y * d.y + right_axis.z * d.z;
  const float up = up_axis.x * d.x + up_axis.y * d.y + up_axis.z * d.z;
  return Vector3{half_width + right * scale_x, half_height - up * scale_y, 0.0f};
}

// Compares squared ground distances, so height is ignored and a point exactly on the rim is in
// range.
bool CRadar::IsInRange(const Vector3& point) const {
  const float dx = point.x - centre.x, dz = point.z - centre.z;
  return dx * dx + dz * dz <= world_radius * world_radius;
}

// Derives the axes and scale that WorldToScreen uses, so it must run again after the centre, the
// radius or the camera changes and before anything is placed on the screen.
void CRadar::RefreshView() {
  const CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  if (camera != nullptr) {
    // Row 0 of the camera's matrix, flattened to the ground, becomes the radar's up axis, and the
    // right axis is that turned by a quarter: up (0, 0, 1) gives right (-1, 0, 0).
    const Vector3 r = MatrixRow(camera->world, 0);
    const float length = std::sqrt(r.x * r.x + r.z * r.z);
    // A row without a usable flat length gives zero axes, which put every point at the screen's
    // middle instead of spreading NaN.
    if (length > 0.0f && std::isfinite(length)) up_axis = Vector3{r.x / length, 0.0f, r.z / length};
    else up_axis = Vector3{0.0f, 0.0f, 0.0f};
    right_axis = Vector3{-up_axis.z, 0.0f, up_axis.x};
  }
  // A radius of 0 (or less) in the settings must not divide the view.
  if (!(world_radius >= kSmallestWorldRadius)) world_radius = kSmallestWorldRadius;
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  // Both scales come from the screen width, which keeps the disc round. A width of 1280, a visible
  // radius of 0.25 and a world radius of 160 give 2 pixels per world unit.
  scale_x = scale_y = width * HUDSettings.RadarScreenVisibleRadius / world_radius;
  RebuildSpawnPoints();
}

void CRadar::SetMode(int32_t new_mode) {
  if (new_mode == mode) return;
  mode = new_mode;
  if (mode == kSpawnMode) {
    SetHUDInputMap(kSpawnMap);
    // RefreshView also rebuilds the spawn points, so it comes before one of them is selected.
    RefreshView();
    SelectNearestSpawnPoint();
  } else if (mode == kUnitMode) {
    SetHUDInputMap(kRadarMap);
  }
  LOG_INFO(logcat::kHUD, "radar: %s mode", mode == kSpawnMode ? "spawn" : mode == kUnitMode ? "unit" : "other");
}

void CRadar::Show(bool show) {
  TraceCall("CRadar::Show");
  const uint8_t s = show ? 1 : 0;
  // Acts only on a change, so repeated calls with the same value do not restart the open delay or
  // lose the selection.
  if (s == shown) return;
  shown = s;
  // With both script flags set the new shown value is kept, but the radar is neither set up nor
  // taken down here.
  if (script_flags[0] != 0 && script_flags[1] != 0) {
    CHUDStateMachine::Get().SetInactive();
    return;
  }
  zoomed_in = 0;
  if (show) {
    ClearSelection();
    CCore* controlled = CHUDController::Get().ControlledUnit();
    origin_vehicle = controlled != nullptr && controlled->control_kind == kCoreControlVehicle ? controlled : nullptr;
    selected_vehicle = origin_vehicle;
    stick_armed = 0;
    RefreshView();
    // This is not SelectedTeam, whose handle ClearSelection has just zeroed. The view starts at
    // this team's leader, else at the controlled vehicle, else at the map's centre.
    CAITeam* team = GetSelectedTeam();
    CAISoldier* leader = LeaderOf(team);
    if (team != nullptr && leader != nullptr && team->CountMembers(false) > 0) {
      centre = leader->GetPosition();
    } else if (origin_vehicle != nullptr && origin_vehicle->GetAIVehicle() != nullptr) {
      centre = origin_vehicle->GetAIVehicle()->GetPosition();
    } else {
      centre = CGPSMap::Get().centre;
    }
    const bool spectating = CHUDController::Get().spectator_state != CHUDController::kPlaying;
    // There is nothing to command: the radar goes straight to choosing a spawn point, or closes
    // again when the local faction flag is set.
    if (team == nullptr && origin_vehicle == nullptr && !HasSelectableUnits() && !spectating) {
      if (!CPlayerManager::Get().LocalFactionFlag()) {
        SetMode(kSpawnMode);
        SetHUDInputMap(kSpawnMap);
        RequestRadarMenu();
        // Skips the open delay, as Update calls Open only while displayed is 0.
        displayed = 1;
      } else {
        shown = displayed = 0;
        CHUDStateMachine::Get().SetInactive();
      }
    } else {
      if (mode != kUnitMode) {
        mode = kUnitMode;
        SetHUDInputMap(kRadarMap);
      }
      const CFaction* faction = GetLocalPlayerFaction();
      if (CPlayerManager::Get().LocalFactionFlag() && faction != nullptr && ABToggleSet()) {
        ClearSelection();
        // Tries all four fire teams in turn, without stopping at the first that succeeds.
        for (int i = 0; i < 4; ++i) TrySelectFireTeam(faction->fire_teams[i]);
      } else {
        SelectDefaultUnit();
      }
    }
  }
  // Hiding before the open delay has run out finds displayed still 0 and leaves the menu, roster
  // and compass untouched.
  if (shown == 0 && displayed != 0) {
    displayed = 0;
    // The menu is closed only while it is still the map's kind, so that another menu opened
    // meanwhile stays up.
    if (CMenuSounds* menu = CMenuSounds::Get(); menu != nullptr && menu->kind == kMenuKindMap) {
      ShowMenu(false, menu, false);
      menu->kind = kMenuKindNone;
    }
    CUnitRoster::Get().hidden = 0;
    CHUDCompass::Get().visible = 1;
  }
  open_delay = 0.0f;
}

void CRadar::Open() {
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  // With no controlled unit but units to select, the selection made by Show stands. Otherwise it
  // is taken afresh from the controlled unit: its vehicle, or the soldier's team.
  if (!(controlled == nullptr && HasSelectableUnits())) {
    ClearSelection();
    if (controlled != nullptr && controlled->control_kind == kCoreControlVehicle) {
      origin_vehicle = selected_vehicle = const_cast<CCore*>(controlled);
    } else if (controlled != nullptr) {
      CAIActor* actor = controlled->GetAIActor();
      CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
      if (soldier != nullptr) selected_team = CActorHandle::FromActor(soldier->GetTeam());
    }
  }
  RequestRadarMenu();
  displayed = 1;
  LOG_INFO(logcat::kHUD, "radar displayed (%s mode)", mode == kSpawnMode ? "spawn" : "unit");
}

void CRadar::Update(float dt) {
  // Counts down until just below zero and then rests there.
  if (repeat_delay >= 0.0f) repeat_delay = repeat_delay - dt;
  if (shown != 0 && script_flags[1] == 0) {
    open_delay = open_delay + dt;
    // The delay adds up only while the radar is shown, so a brief show and hide never displays it.
    if (open_delay > kOpenDelay && displayed == 0) Open();
  }
  if (CAITeam* team = SelectedTeam()) {
    CAISoldier* leader = LeaderOf(team);
    // A team left without a leader hands the selection to the team that GetFireTeam gives.
    if (leader == nullptr) selected_team = CActorHandle::FromActor(team->GetFireTeam());
  }
  StickPick();
  // Zoom.
  const float target_radius = zoomed_in != 0 ? HUDSettings.RadarWorldRadiusMin : CGPSMap::Get().half_extents.z * 1.66f;
  // The step is proportional to the radius, so zooming looks even at any scale: with dt 0.02 a
  // radius of 100 becomes 110 or 90. Overshoot is clamped to the target, and a gap of 0.05 or less
  // is left alone.
  if (target_radius - world_radius > 0.05f) {
    world_radius = world_radius * (1.0f + 5.0f * dt);
    if (world_radius > target_radius) world_radius = target_radius;
  } else if (target_radius - world_radius < -0.05f) {
    world_radius = world_radius - world_radius * 5.0f * dt;
    if (world_radius < target_radius) world_radius = target_radius;
  }
  // Fade.
  const float fade_target = displayed != 0 ? 1.0f : 0.0f;
  // A full fade takes a quarter of a second; within one step of the target the value snaps to it.
  const float step = std::fabs(4.0f * dt);
  if (std::fabs(fade_target - fade) < step) fade = fade_target;
  else fade = fade < fade_target ? fade + step : fade - step;
  // Below one 255th of full alpha there is nothing to see, so centring, texts and drawing are
  // skipped. The delay, zoom and fade above must still run, or the radar could not come back.
  if (fade < 1.0f / 255.0f) return;
  // Centre.
  Vector3 target = centre;
  if (mode == kSpawnMode) {
    if (const RadarSpawnPoint* point = GetSelectedSpawnPoint()) target = point->position;
  } else if (CAISoldier* leader = LeaderOf(SelectedTeam())) {
    target = leader->GetPosition();
  } else if (selected_vehicle != nullptr && selected_vehicle->GetAIVehicle() != nullptr) {
    target = selected_vehicle->GetAIVehicle()->GetPosition();
  }
  const float dx = target.x - centre.x, dy = target.y - centre.y, dz = target.z - centre.z;
  // This is a squared distance, so the centre snaps within about 0.22 units. Clearing the velocity
  // lets the next move start from rest.
  if (dx * dx + dy * dy + dz * dz < 0.05f) {
    centre = target;
    centre_velocity = Vector3{0.0f, 0.0f, 0.0f};
  } else {
    centre = SmoothDamp(target, &centre_velocity, centre, 0.5f, dt);
  }
  // Needs this frame's radius and centre, and everything drawn below maps through its result.
  RefreshView();
  DrawBackdrop();
  // The heading.
  heading[0] = 0;
  if (CHUDController::Get().spectator_state != CHUDController::kPermanentSpectator) {
    const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
    const int32_t count = local != nullptr ? local->TotalCount() : 0;
    CopyText(heading, GetLocalizedTextByName("Radar.reinforcements"));
    // A count of -1 stands for unlimited; without a local player the heading shows 0.
    if (count == -1) {
      AppendText(heading, GetLocalizedTextByName("Radar.unlimited"));
    } else {
      char number[16];
      std::snprintf(number, sizeof number, "%d", count);
      AppendNarrow(heading, number);
    }
  }
  // Replaces the reinforcements text, and gives a permanent spectator a heading too.
  if (CPlayerManager::Get().LocalFactionFlag()) CopyText(heading, GetLocalizedTextByName("Radar.RadarMap"));
  Publish(CrcStringConst("RadarMenuHeading"), heading);
  // The prompt.
  if (mode == kSpawnMode) {
    if (UpdateSpawnPrompt(dt)) Publish(CrcStringConst("CallInString"), call_in);
  } else {
    UpdateUnitPrompt();
  }
  // The pool is handed out afresh each frame in drawing order, so when it runs short the contacts,
  // drawn last, lose out first.
  widgets_used = 0;
  // While fading out, shown is already 0, so the roster and compass stay as Show restored them.
  if (shown != 0) {
    CUnitRoster::Get().hidden = 1;
    CHUDCompass::Get().visible = 0;
  }
  hotspot_count = 0;
  DrawUnits(dt);
  DrawSpawnPoints(dt);
  if (CSideRelations::Get().difficulty != CSideRelations::kHard) DrawContacts();
}

void CRadar::PublishTexts() {
  Publish(CrcStringConst("RadarMenuHeading"), heading);
  Publish(CrcStringConst("RadarMenuAction"), action);
  Publish(CrcStringConst("CallInString"), call_in);
}

void CRadar::Select(uint32_t parameter) {
  // A quick select counts only before the radar is displayed.
  if (parameter == CrcStringConst("quick") && displayed != 0) return;
  // Script flag 0 blocks selecting while the radar is not displayed, flag 1 while it is.
  if (displayed == 0 ? script_flags[0] != 0 : script_flags[1] != 0) return;
  if (parameter == CrcStringConst("click")) {
    PickUnitAtPointer();
    return;
  }
  Confirm();
}

// Unit mode closes the radar whatever was selected. Spawn mode closes it only if the request is
// accepted; a refusal keeps it open, marks the spawn as blocked and plays the deny cue.
void CRadar::Confirm() {
  if (mode == kUnitMode) {
    RadarSelectUnit();
    CHUDStateMachine::Get().SetInactive();
    return;
  }
  if (RequestSpawn()) {
    CHUDStateMachine::Get().SetInactive();
    return;
  }
  spawn_blocked = 1;
  blocked_time = 2.0f;
  PlayHUDSoundCue(CrcStringConst("Menu::hud_deny"));
}

void CRadar::ChangeMode() {
  if (CHUDController::Get().spectator_state == CHUDController::kPermanentSpectator) return;
  // Any mode other than unit mode leads back to unit mode.
  SetMode(mode == kUnitMode ? kSpawnMode : kUnitMode);
}

void RadarSelectUnit() {
  TraceCall("RadarSelectUnit");
  CRadar& radar = CRadar::Get();
  // A selected team takes precedence over a selected vehicle, and with neither the call does
  // nothing.
  if (CAITeam* team = radar.SelectedTeam()) {
    SelectTeam(team, false, false);
    return;
  }
  if (radar.selected_vehicle != nullptr)
    CHUDController::Get().SetControlledUnit(radar.selected_vehicle, 0, true, true, false);
}
