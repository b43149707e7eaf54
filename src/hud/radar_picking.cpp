// The radar's selection in unit mode: the flick of the radar stick towards
// another unit, the pick by the pointer over the drawn icons, the selection
// made when the radar opens, and the prompt that names the selection.
#include <cmath>
#include <cstdio>

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_team.h"
#include "cinematics/camera_geometry.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_sprite.h"
#include "hud/selected_team.h"
#include "render/renderer.h"
#include "render/vorn_camera.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"
#include "ui/ui_registry.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// Tolerates a null unit and a unit without an actor. It also gives null when the actor is no
// soldier, so callers need just one test on the result.
CAISoldier* SoldierOfUnit(const CCore* unit) {
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

// A unit's vehicle actor when it stands ready (not out of action).
CAIActor* LiveVehicleOf(const CCore* unit) {
  // A unit whose vehicle is out of action gives null here, and callers then go on to treat it by
  // its soldier.
  if (unit == nullptr || unit->control_kind != kCoreControlVehicle) return nullptr;
  CAIActor* vehicle = unit->GetAIVehicle();
  return vehicle != nullptr && !vehicle->IsOutOfAction() ? vehicle : nullptr;
}

// The horizontal unit vector from `from` to `to`; 0 when they stand on one
// spot (a candidate there is never picked).
Vector3 FlatDirection(const Vector3& from, const Vector3& to) {
  const float dx = to.x - from.x, dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Written as a negated comparison so that a NaN length ends here too, and an infinite one is
  // caught by the second test. Callers then get a zero vector instead of a division by zero.
  if (!(length > 0.0f) || !std::isfinite(length)) return Vector3{0.0f, 0.0f, 0.0f};
  return Vector3{dx / length, 0.0f, dz / length};
}

// Compares by name hash: the team is first resolved to its fire team, then that hash is looked for
// in the four slots of the local player's faction. A slot holding 0 is empty and is passed over,
// so a fire team whose hash is 0 cannot match one.
bool IsLocalFireTeam(const CAITeam* team) {
  const CFaction* faction = GetLocalPlayerFaction();
  const CAITeam* fire_team = team != nullptr ? const_cast<CAITeam*>(team)->GetFireTeam() : nullptr;
  if (faction == nullptr || fire_team == nullptr) return false;
  for (int i = 0; i < 4; ++i)
    if (faction->fire_teams[i] != 0 && faction->fire_teams[i] == fire_team->GetNameHash()) return true;
  return false;
}

}  // namespace

// Keeps the nearest candidate in the primary cone and another in the secondary one. The direction
// must be a unit vector, since its dot product with the flat direction is compared as a cosine.
// Distances are squared and ignore height. With candidates 10 and then 20 units straight ahead,
// the first takes the primary place with 100; the second has 400, fails that test and is tried for
// the secondary place. On equal distances the earlier offer stays.
void RadarConePick::Offer(int index, const Vector3& origin, const Vector3& direction, const Vector3& at) {
  const float dx = at.x - origin.x, dz = at.z - origin.z;
  const float d = dx * dx + dz * dz;
  const Vector3 flat = FlatDirection(origin, at);
  const float c = direction.x * flat.x + direction.z * flat.z;
  if (c > CRadar::kPrimaryCone && (primary < 0 || d < best_primary)) {
    primary = index;
    best_primary = d;
  } else if (c > CRadar::kSecondaryCone && (secondary < 0 || d < best_secondary)) {
    secondary = index;
    best_secondary = d;
  }
}

// Fills out with the units of the local player while the HUD is in its playing state, and with
// those of all player records otherwise. Ids that resolve to no unit are skipped, and units beyond
// the capacity are dropped without notice, so the return value never exceeds the capacity.
int CRadar::CollectCommandedUnits(CCore** out, int capacity) {
  const CPlayerManager& players = CPlayerManager::Get();
  const bool spectating = CHUDController::Get().spectator_state != CHUDController::kPlaying;
  int n = 0;
  auto take = [&](const CPlayerRecord* record) {
    if (record == nullptr) return;
    for (uint32_t id : record->unit_ids) {
      CCore* unit = CSpawnManager::Get().FindCore(id);
      if (unit != nullptr && n < capacity) out[n++] = unit;
    }
  };
  if (spectating) {
    for (const CPlayerRecord* record : players.records) take(record);
  } else {
    take(players.GetLocalPlayer());
  }
  return n;
}

// Turns a stick movement into one pick per flick. The first call past the threshold picks and
// disarms; further calls with the stick held do nothing until it falls back below kFlickThreshold,
// which arms it again. The input is consumed on each call, so a value is not read twice.
void CRadar::StickPick() {
  const float x = cursor_input[0], y = cursor_input[1];
  cursor_input[0] = cursor_input[1] = 0.0f;
  if (std::hypot(x, y) < kFlickThreshold) {
    stick_armed = 1;
    return;
  }
  if (stick_armed != 0 && script_flags[1] == 0) {
    // The stick is laid on the ground through the radar's own axes, x along right_axis and y along
    // up_axis, so a flick follows what the radar shows. The result is normalised because the cone
    // test needs a unit vector.
    Vector3 direction{x * right_axis.x + y * up_axis.x, 0.0f, x * right_axis.z + y * up_axis.z};
    const float length = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (length > 0.0f) direction = Vector3{direction.x / length, 0.0f, direction.z / length};
    if (displayed == 0) Open();
    const bool picked = PickInDirection(direction);
    PlayHUDSoundCue(picked ? CrcStringConst("Menu::hud_select") : CrcStringConst("Menu::hud_deny"));
  }
  // Disarmed even when script_flags[1] held the pick back, so a stick still held when that flag
  // clears does not fire late.
  stick_armed = 0;
}

// Offers the commanded units to a cone pick and selects the winner. When nothing lies in the
// direction it returns false and leaves the selection as it was. In spawn mode the same flick
// moves between spawn points instead.
bool CRadar::PickInDirection(const Vector3& direction) {
  if (script_flags[1] != 0) return false;
  if (mode == kSpawnMode) return PickSpawnPointInDirection(direction);
  Vector3 origin = centre;
  // The flick is measured from the selected team's leader, else from the selected vehicle, else
  // from the radar's centre. A selected team without a leader falls through to the later choices.
  if (CAISoldier* leader = SelectedTeam() != nullptr ? SelectedTeam()->GetLeaderSoldier() : nullptr)
    origin = leader->GetPosition();
  else if (CAIActor* vehicle = selected_vehicle != nullptr ? selected_vehicle->GetAIVehicle() : nullptr)
    origin = vehicle->GetPosition();
  CCore* units[kMaxUnits];
  const int count = CollectCommandedUnits(units, kMaxUnits);
  // Both arrays run parallel to units and start out null. An offered index has an entry in just
  // one of them, which is how the code after the loop tells a vehicle from a team.
  CCore* vehicles[kMaxUnits] = {};
  CAITeam* teams[kMaxUnits] = {};
  RadarConePick pick;
  for (int i = 0; i < count; ++i) {
    CCore* unit = units[i];
    CAIActor* actor = unit->GetAIActor();
    if (actor == nullptr || actor->IsDown() || !IsUnitShown(unit)) continue;
    if (CAIActor* vehicle = LiveVehicleOf(unit)) {
      // Leaves out the present vehicle so that the flick moves on. A selected team with a leader
      // needs no such test: its leader stands at the origin, which gives a zero direction and a
      // cosine of 0.
      if (unit == selected_vehicle) continue;
      vehicles[i] = unit;
      pick.Offer(i, origin, direction, vehicle->GetPosition());
      continue;
    }
    CAISoldier* soldier = SoldierOfUnit(unit);
    CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
    if (team == nullptr) continue;
    teams[i] = team;
    CAISoldier* leader = team->GetLeaderSoldier();
    // Soldiers of one team all offer their leader's position, so it does not matter which of their
    // indices wins: each leads to the same team.
    pick.Offer(i, origin, direction, leader != nullptr ? leader->GetPosition() : soldier->GetPosition());
  }
  const int chosen = pick.Result();
  if (chosen < 0) return false;
  if (vehicles[chosen] != nullptr) {
    // A team and a vehicle exclude each other as the selection: setting one clears the other here,
    // in the pointer pick and in the default choice. Code that reads the selection tests the team
    // first.
    origin_vehicle = selected_vehicle = vehicles[chosen];
    selected_team = 0;
  } else {
    selected_team = CActorHandle::FromActor(teams[chosen]);
    selected_vehicle = origin_vehicle = nullptr;
  }
  return true;
}

// Walks the hotspots in array order and takes the first usable one under the pointer, with the
// edges counted as inside. A hit that cannot be used, such as a team handle that no longer
// resolves, is passed over, so an overlapping hotspot later in the array can still be picked.
bool CRadar::PickUnitAtPointer() {
  if (script_flags[1] != 0) return false;
  uint32_t px = 0, py = 0;
  CUIManager::Get().GetPointerPosition(&px, &py);
  const float x = static_cast<float>(px), y = static_cast<float>(py);
  for (int32_t i = 0; i < hotspot_count && i < kMaxHotspots; ++i) {
    const RadarHotspot& hotspot = hotspots[i];
    if (x < hotspot.left || x > hotspot.right || y < hotspot.top || y > hotspot.bottom) continue;
    if (hotspot.kind == RadarHotspot::kTeam) {
      if (CActorHandle::Resolve(hotspot.team) == nullptr) continue;
      selected_team = hotspot.team;
      selected_vehicle = origin_vehicle = nullptr;
      return true;
    }
    if (hotspot.kind == RadarHotspot::kVehicle && hotspot.vehicle != nullptr) {
      origin_vehicle = selected_vehicle = hotspot.vehicle;
      selected_team = 0;
      return true;
    }
    if (hotspot.kind == RadarHotspot::kSpawnPoint && hotspot.spawn_point >= 0) {
      selected_spawn_point = hotspot.spawn_point;
      // Clearing the delay lets CycleCandidate act at once on the new point. The candidates must
      // be gathered again, because the old list belongs to the former point.
      repeat_delay = 0.0f;
      RefreshCandidates();
      return true;
    }
  }
  return false;
}

// Scores units by the cosine between row 0 of the camera's world matrix and the line from the eye
// to the unit, and selects the highest. Without a camera it measures from the world origin along
// the x axis.
void CRadar::SelectDefaultUnit() {
  ClearSelection();
  const CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer != nullptr ? renderer->MainCamera() : nullptr;
  const Vector3 a = camera != nullptr ? MatrixRow(camera->world, 0) : Vector3{1.0f, 0.0f, 0.0f};
  const Vector3 eye = camera != nullptr ? MatrixRow(camera->world, 3) : Vector3{0.0f, 0.0f, 0.0f};
  const bool squad = CPlayerManager::Get().LocalFactionFlag();
  CCore* units[kMaxUnits];
  const int count = CollectCommandedUnits(units, kMaxUnits);
  // Lies below the lowest cosine, so even a unit straight behind the eye, at -1, beats it and
  // becomes the selection if nothing better follows.
  float best = -1.1f;
  bool any = false;
  for (int i = 0; i < count; ++i) {
    CCore* unit = units[i];
    CAIActor* actor = unit->GetAIActor();
    if (actor == nullptr || actor->IsDown()) continue;
    Vector3 at;
    CAITeam* team = nullptr;
    if (CAIActor* vehicle = LiveVehicleOf(unit)) {
      // The vehicle the player comes from is passed over, and returns as the fallback below when
      // no other unit qualifies.
      if (unit == origin_vehicle || (squad && !IsUnitShown(unit))) continue;
      at = vehicle->GetPosition();
    } else {
      CAISoldier* soldier = SoldierOfUnit(unit);
      team = soldier != nullptr ? soldier->GetTeam() : nullptr;
      if (team == nullptr) continue;
      // With the faction flag set, soldiers qualify by belonging to one of the local fire teams,
      // whether shown or not; without it, they qualify by being shown.
      if (squad ? !IsLocalFireTeam(team) : !IsUnitShown(unit)) continue;
      CAISoldier* leader = team->GetLeaderSoldier();
      at = leader != nullptr ? leader->GetPosition() : soldier->GetPosition();
    }
    Vector3 to{at.x - eye.x, at.y - eye.y, at.z - eye.z};
    const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
    const float value = length > 0.0f ? (a.x * to.x + a.y * to.y + a.z * to.z) / length : 0.0f;
    if (value > best) {
      best = value;
      any = true;
      if (team != nullptr) {
        selected_team = CActorHandle::FromActor(team);
        selected_vehicle = nullptr;
      } else {
        selected_vehicle = unit;
        selected_team = 0;
      }
    }
  }
  if (!any) {
    selected_team = CActorHandle::FromActor(GetSelectedTeam());
    selected_vehicle = origin_vehicle;
  }
}

// Fills an empty selection only, so a choice already made stands. The team must not be the
// player's own, and its leader must be up, have a core and belong to the local player.
void CRadar::TrySelectFireTeam(uint32_t team_hash) {
  if (origin_vehicle != nullptr || SelectedTeam() != nullptr || team_hash == 0) return;
  const CAITeam* own = GetSelectedTeam();
  if (own != nullptr && own->GetNameHash() == team_hash) return;
  CAITeam* team = CAIManager::Get().FindTeamByName(team_hash);
  CAISoldier* leader = team != nullptr ? team->GetLeaderSoldier() : nullptr;
  if (leader == nullptr || leader->IsDown() || leader->core == nullptr) return;
  const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
  if (local == nullptr || leader->core->player_id != local->player_id) return;
  if ((team->team_flags & kTeamSplit) == 0) {
    selected_team = CActorHandle::FromActor(team);
    return;
  }
  // For a split team the selection becomes the first buddy team whose leader is up. If there is
  // none, nothing is selected.
  for (CAIBuddyTeam* buddy : team->buddy_teams) {
    CAISoldier* soldier = buddy != nullptr ? static_cast<CAITeam*>(buddy)->GetLeaderSoldier() : nullptr;
    if (soldier != nullptr && !soldier->IsDown()) {
      selected_team = CActorHandle::FromActor(static_cast<CAITeam*>(buddy));
      return;
    }
  }
}

// One commanded vehicle that is not down is enough. Otherwise the answer rests on whether the
// squad found under the local faction's hash holds a team.
bool CRadar::HasSelectableUnits() const {
  CCore* units[kMaxUnits];
  const int count = CollectCommandedUnits(units, kMaxUnits);
  for (int i = 0; i < count; ++i) {
    const CAIActor* vehicle = units[i]->GetAIVehicle();
    if (vehicle != nullptr && !vehicle->IsDown()) return true;
  }
  const CAISquad* squad = CAIManager::Get().FindSquadByName(GetLocalPlayerFactionHash());
  return squad != nullptr && squad->team_handles.Count() > 0;
}

// Builds the action text from a lead and the name of the selection. The lead says return when the
// selection is already the player's own team or controlled unit, and select otherwise. When no
// name is found, action keeps its contents and the texts are still published.
void CRadar::UpdateUnitPrompt() {
  CAITeam* team = SelectedTeam();
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  const bool own = (team != nullptr && team == GetSelectedTeam()) ||
                   (selected_vehicle != nullptr && selected_vehicle == controlled);
  const bool squad = CPlayerManager::Get().LocalFactionFlag();
  const char16_t* name = nullptr;
  if (team != nullptr) {
    CAISoldier* leader = team->GetLeaderSoldier();
    if (squad) {
      char key[96];
      // Indices count from 0 and text keys from 1: fire team 0 with buddy team 1 reads
      // "faction.default.Team_1.short.BuddyTeam2".
      const int number = team->GetFireTeam()->GetFireTeamIndex() + 1;
      if (team->IsBuddyTeam() && leader != nullptr)
        std::snprintf(key, sizeof key, "faction.default.Team_%d.short.BuddyTeam%d", number,
                      leader->GetBuddyTeamIndex() + 1);
      else
        std::snprintf(key, sizeof key, "faction.default.Team_%d.long", number);
      name = GetLocalizedTextByName(key);
    } else if (leader != nullptr && leader->core != nullptr) {
      name = CharacterNameText(leader->core);
    }
  } else if (selected_vehicle != nullptr) {
    name = GetLocalizedTextByName("code.vehicles.bmp");
  }
  if (name != nullptr) {
    int i = 0;
    const char16_t* lead = GetLocalizedTextByName(own ? "Radar.Pick.return" : "Radar.Pick.select");
    // Both loops share i, so the name follows directly on the lead, and a space between them has
    // to come from the texts. Stopping at kTextChars - 1 keeps room for the closing 0.
    for (; lead != nullptr && lead[i] != 0 && i < kTextChars - 1; ++i) action[i] = lead[i];
    for (int k = 0; name[k] != 0 && i < kTextChars - 1; ++k) action[i++] = name[k];
    action[i] = 0;
  }
  PublishTexts();
}
