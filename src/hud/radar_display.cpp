// What the radar puts on the screen each frame its fade shows: the map
// backdrop, an icon and a label for each of the player's teams and vehicles
// (a rim arrow for those beyond the disc), the hostile contacts the tracker
// knows and the spawn points, and the pick rectangles of what can be picked.
// Every widget comes from the radar's pool and every rectangle from its
// table of 32; what does not fit is not drawn or not registered.
#include <cmath>

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "hud/contact_tracker.h"
#include "hud/gps_map_contents.h"
#include "hud/hud_controller.h"
#include "hud/hud_cursor_records.h"
#include "hud/hud_draw.h"
#include "hud/hud_services.h"
#include "hud/hud_settings.h"
#include "hud/unit_roster.h"
#include "rules/faction_manager.h"
#include "shell/shell_services.h"
#include "ui/ui_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/spawn_node.h"

namespace {

constexpr uint32_t kDimColour = 0x60606060u;
constexpr uint32_t kContactColour = 0xC0C01A00u;
constexpr uint32_t kDarkColour = 0xFF323232u;
constexpr uint32_t kHighlightColour = 0xFFFFFFFFu;
constexpr uint32_t kTankBradleyModel = CrcStringConst("tank_bradley");
constexpr uint32_t kSecondVehicleModel = 0x16ECBC8Eu;

// Layer 13 is left free because DrawSpawnPoints puts a point's small icon one layer below its
// large one: a selected point uses 13 and 14.
constexpr uint32_t kBackdropLayer = 10;
constexpr uint32_t kGreyLayer = 11;
constexpr uint32_t kNormalLayer = 12;
constexpr uint32_t kSelectedLayer = 14;

// Per-channel average of two colours, each channel capped at 255.
uint32_t Average(uint32_t a, uint32_t b) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // The halving rounds down: 0x32 and 0x60 are 50 and 96, which give 73, or 0x49.
    uint32_t channel = (((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu)) / 2;
    if (channel > 255) channel = 255;
    out |= channel << shift;
  }
  return out;
}

const uint32_t kGreyColour = Average(kDarkColour, kDimColour);

float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

// Returns the target itself once within a step, so callers may compare the result with the target
// for equality to see that it has arrived.
float MoveTowardsValue(float value, float target, float step) {
  if (std::fabs(target - value) <= step) return target;
  return value < target ? value + step : value - step;
}

// Sets up a square widget and queues it for drawing. It always turns the shown flag on, so a
// caller that wants the widget hidden must clear the flag afterwards.
void Style(CHUDWidget* widget, float x, float y, float size, uint32_t colour, float alpha, uint32_t layer) {
  widget->element.x = x;
  widget->element.y = y;
  widget->element.width = widget->element.height = size;
  widget->element.colour = colour;
  widget->SetAlpha(alpha);
  widget->element.SetLayer(layer);
  widget->element.flags = (widget->element.flags | hud_element_flag::kShown) & ~hud_element_flag::kPersistent;
  widget->AddToDrawList();
}

int32_t VehicleModelIcon(uint32_t model) {
  if (model == kTankBradleyModel) return 42;
  if (model == kSecondVehicleModel) return 43;
  // Stands for every other model; DrawContacts reads 44 as not recognised.
  return 44;
}

// Writes the index only on a match, so a caller can preset -1 for none. A zero hash is refused, or
// it would match an empty fire team entry.
bool IsLocalFireTeamHash(uint32_t hash, int* index) {
  const CFaction* faction = GetLocalPlayerFaction();
  if (faction == nullptr || hash == 0) return false;
  for (int i = 0; i < 4; ++i)
    if (faction->fire_teams[i] == hash) {
      if (index != nullptr) *index = i;
      return true;
    }
  return false;
}

// The fire team (0 to 3 of the local faction) a unit stands for; -1 none.
int FireTeamIndexOf(const CCore* unit) {
  const CAIActor* actor = unit->GetAIActor();
  int index = -1;
  // A vehicle is matched by its actor's team actor directly, a soldier by the fire team his own
  // team belongs to.
  if (unit->control_kind == kCoreControlVehicle) {
    const CAIActor* team = actor != nullptr ? actor->GetTeamActor() : nullptr;
    if (team != nullptr) IsLocalFireTeamHash(team->GetNameHash(), &index);
    return index;
  }
  const CAISoldier* soldier = actor != nullptr ? static_cast<const CAISoldier*>(actor->AsSoldier()) : nullptr;
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team != nullptr) IsLocalFireTeamHash(team->GetFireTeam()->GetNameHash(), &index);
  return index;
}

}  // namespace

// Hands out the pool in order and clears each widget before reuse. Null means the pool is used up;
// Update sets widgets_used back to 0 before the frame's drawing.
CHUDWidget* CRadar::TakeWidget() {
  if (widgets == nullptr || widgets_used >= widget_capacity) return nullptr;
  CHUDWidget* widget = &widgets[widgets_used++];
  widget->Clear();
  return widget;
}

bool CRadar::AddHotspot(const RadarHotspot& hotspot) {
  // A full table drops the rectangle: the icon is still drawn but cannot be picked through it.
  if (hotspot_count >= kMaxHotspots) return false;
  hotspots[hotspot_count++] = hotspot;
  return true;
}

bool CRadar::IsUnitShown(const CCore* unit) const {
  if (unit == nullptr) return false;
  // Anyone who is not playing sees every unit; the limits below hold for players.
  if (CHUDController::Get().spectator_state != CHUDController::kPlaying) return true;
  const CAIActor* actor = unit->GetAIActor();
  if (actor == nullptr) return false;
  // With the local faction flag a unit must belong to one of the faction's four fire teams,
  // otherwise it must have a roster slot. FindSlot reports a missing unit as kSlots or more.
  const bool squad = CPlayerManager::Get().LocalFactionFlag();
  const bool roster = CUnitRoster::Get().FindSlot(unit) < CUnitRoster::kSlots;
  if (const CAISoldier* soldier = static_cast<const CAISoldier*>(actor->AsSoldier())) {
    if (soldier->GetTeam() == nullptr) return false;
    return squad ? FireTeamIndexOf(unit) >= 0 : roster;
  }
  if (actor->AsVehicle() != nullptr) return squad ? FireTeamIndexOf(unit) >= 0 : roster;
  return false;
}

void CRadar::DrawBackdrop() {
  // Half the backdrop's side in world units, at the same scale as the icons. A world radius of 160
  // with a backdrop radius of 0.3 and a visible radius of 0.25 gives 192.
  const float s = world_radius * HUDSettings.RadarScreenBackdropRadius / HUDSettings.RadarScreenVisibleRadius;
  const CGPSMap& map = CGPSMap::Get();
  const Vector3 f = map.axes[0], g = map.axes[1];
  const float e_f = map.half_extents.x, e_g = map.half_extents.z;
  // A = G, B = -F; the map's origin corner.
  const Vector3 a = g, b{-f.x, -f.y, -f.z};
  // The corner where both texture coordinates are 0. They reach 1 at the opposite corner, so with
  // perpendicular unit axes the map's centre comes out as (0.5, 0.5).
  const Vector3 origin{map.centre.x - b.x * e_f - a.x * e_g, 0.0f, map.centre.z - b.z * e_f - a.z * e_g};
  const float corners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
  float coordinates[8];
  for (int i = 0; i < 4; ++i) {
    // The corners follow the view axes, so the map image turns and slides with the view.
    const float px = centre.x + corners[i][0] * s * right_axis.x + corners[i][1] * s * up_axis.x;
    const float pz = centre.z + corners[i][0] * s * right_axis.z + corners[i][1] * s * up_axis.z;
    const float dx = px - origin.x, dz = pz - origin.z;
    // A map without extent gives 0 here instead of a division by zero.
    coordinates[2 * i] = e_g != 0.0f ? (dx * a.x + dz * a.z) / (2.0f * e_g) : 0.0f;
    coordinates[2 * i + 1] = e_f != 0.0f ? (dx * b.x + dz * b.z) / (2.0f * e_f) : 0.0f;
  }
  backdrop.SetTextureCoordinates(false, coordinates);
  backdrop.element.SetLayer(kBackdropLayer);
  backdrop.SetAlpha(Clamp01(fade));
  backdrop.AddToDrawList();
}

void CRadar::DrawUnits(float dt) {
  // The pulse is shared with DrawSpawnPoints, and each advances it only in its own mode, so it
  // moves once a frame.
  if (mode == kUnitMode) {
    const bool selected = SelectedTeam() != nullptr || selected_vehicle != nullptr;
    // The pulse swings between 0 and 1, a sixth of a second each way, and turns round on arrival.
    // Without a selection its target is 0.
    const float target = pulse_rising != 0 && selected ? 1.0f : 0.0f;
    pulse = MoveTowardsValue(pulse, target, 6.0f * dt);
    if (pulse == target) pulse_rising = pulse_rising != 0 ? 0 : 1;
  }
  float width = 0.0f, height = 0.0f;
  HUDScreenSize(&width, &height);
  uint32_t pointer_x = 0, pointer_y = 0;
  CUIManager::Get().GetPointerPosition(&pointer_x, &pointer_y);
  const float mx = static_cast<float>(pointer_x), my = static_cast<float>(pointer_y);
  const bool spectating = CHUDController::Get().spectator_state != CHUDController::kPlaying;
  CCore* units[kMaxUnits];
  const int count = CollectCommandedUnits(units, kMaxUnits);
  for (int i = 0; i < count; ++i) {
    CCore* unit = units[i];
    CAIActor* actor = unit->GetAIActor();
    // A unit that is down gets no icon, no arrow and no pick rectangle.
    if (actor == nullptr || actor->IsDown()) continue;
    CAIActor* vehicle = unit->control_kind == kCoreControlVehicle ? unit->GetAIVehicle() : nullptr;
    CAISoldier* soldier = static_cast<CAISoldier*>(actor->AsSoldier());
    CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
    Vector3 at;
    if (vehicle != nullptr) {
      if (vehicle->IsOutOfAction() || !IsUnitShown(unit)) continue;
      at = vehicle->GetPosition();
    } else if (soldier != nullptr && team != nullptr && soldier->IsTeamLeader() && IsUnitShown(unit)) {
      // Only a team's leader gets this far, so a team on foot has one icon, at his position.
      at = soldier->GetPosition();
    } else {
      continue;
    }
    CHUDWidget* icon = TakeWidget();
    // An empty pool ends the whole pass, as no later unit could get a widget either.
    if (icon == nullptr) return;
    if (!IsInRange(at)) {
      const float dx = at.x - centre.x, dz = at.z - centre.z;
      const float length = std::sqrt(dx * dx + dz * dz);
      // Pulls the unit in along its bearing to the disc's edge: with the centre at 0, a radius of
      // 100 and a unit at (300, 400), the length is 500 and the rim point (60, 80). Being out of
      // range, the length cannot be 0.
      const Vector3 rim{centre.x + world_radius * dx / length, centre.y, centre.z + world_radius * dz / length};
      const Vector3 screen = WorldToScreen(rim);
      icon->SetIcon(37);
      Style(icon, screen.x, screen.y, kIconSize, kHighlightColour, Clamp01(fade), kNormalLayer);
      // Uses the same whole-number screen middle as WorldToScreen. As screen y grows downward, an
      // arrow to the right has angle 0 and one straight down a positive quarter turn.
      icon->element.rotation = std::atan2(screen.y - static_cast<float>(static_cast<int32_t>(height) / 2),
                                          screen.x - static_cast<float>(static_cast<int32_t>(width) / 2));
      // Units beyond the disc get neither a label nor a pick rectangle.
      continue;
    }
    const Vector3 screen = WorldToScreen(at);
    const CFaction* faction = CFactionManager::Get().FindFactionOfObject(actor);
    const uint32_t colour = faction != nullptr ? faction->colour : kHighlightColour;
    const bool squad_faction = faction != nullptr && faction->squad_interface != 0;
    uint32_t style_colour = colour;
    float alpha = Clamp01(fade);
    uint32_t layer = kNormalLayer;
    if (mode == kUnitMode) {
      // Vehicles are compared by pointer, teams by handle.
      const bool is_selected = vehicle != nullptr ? unit == selected_vehicle
                                                  : selected_team != 0 && CActorHandle::FromActor(team) == selected_team;
      if (is_selected) {
        // Averaging with white brightens a selected team's icon; a selected vehicle keeps its
        // faction colour and only pulses.
        style_colour = vehicle != nullptr ? colour : Average(colour, kHighlightColour);
        alpha = pulse * Clamp01(fade);
        layer = kSelectedLayer;
      } else if (mx >= screen.x - 8.0f && mx <= screen.x + 24.0f && my >= screen.y - 8.0f && my <= screen.y + 8.0f) {
        // The unit under the pointer is lit at full alpha, whatever the fade; a selected unit
        // keeps pulsing instead.
        style_colour = kHighlightColour;
        alpha = 1.0f;
        layer = kSelectedLayer;
      }
    } else {
      // Outside unit mode the units are only background: grey, on a lower layer and without pick
      // rectangles.
      style_colour = kGreyColour;
      layer = kGreyLayer;
    }
    int32_t index = 39;
    if (vehicle != nullptr) {
      const CGameObject* object = unit->GetVehicle();
      // The model decides the icon only for a faction with the squad interface; other vehicles,
      // and those without an object, get 45.
      index = squad_faction && object != nullptr ? VehicleModelIcon(object->ModelHash()) : 45;
    } else if (squad_faction) {
      // A team of one gets 41, a buddy team 40 and any other team 39, tested in that order.
      index = team->CountMembers(false) == 1 ? 41 : (team->IsBuddyTeam() ? 40 : 39);
    }
    icon->SetIcon(index);
    Style(icon, screen.x, screen.y, kIconSize, style_colour, alpha, layer);
    if (CHUDWidget* label = TakeWidget()) {
      int32_t label_icon = -1;
      if (squad_faction) {
        const int fire_team = FireTeamIndexOf(unit);
        // Fire teams 0 to 3 take the label icons 56 to 59.
        if (fire_team >= 0) label_icon = 56 + fire_team;
      } else if (!spectating) {
        const int32_t slot = CUnitRoster::Get().FindSlot(unit);
        if (slot < CUnitRoster::kSlots) label_icon = CUnitRoster::kFirstLabel + slot;
      }
      label->SetIcon(label_icon);
      Style(label, screen.x + kIconSize, screen.y, kIconSize, style_colour, alpha, layer);
      // Must follow Style, which turns the shown flag on.
      if (spectating && !squad_faction) label->element.flags &= ~hud_element_flag::kShown;
    }
    if (mode == kUnitMode) {
      RadarHotspot hotspot;
      // The same bounds as the pointer test above, so what lights up is what can be picked. An
      // icon at x 100 is picked from 92 to 124.
      hotspot.left = screen.x - 8.0f;
      hotspot.top = screen.y - 8.0f;
      hotspot.right = screen.x + 24.0f;
      hotspot.bottom = screen.y + 8.0f;
      if (vehicle != nullptr) {
        hotspot.kind = RadarHotspot::kVehicle;
        hotspot.vehicle = unit;
      } else {
        hotspot.kind = RadarHotspot::kTeam;
        hotspot.team = CActorHandle::FromActor(team);
      }
      AddHotspot(hotspot);
    }
  }
}

void CRadar::DrawContacts() {
  CContactTracker& tracker = CContactTracker::Get();
  if (tracker.contacts == 0) return;
  for (CContactRecord* record = tracker.FirstHostileContact(); record != nullptr;
       record = tracker.NextHostileContact(record)) {
    const int slot = GPSContactObserver(*record);
    // A negative slot means there is no observation to place the contact by.
    if (slot < 0) continue;
    const CCore* unit = record->Unit();
    if (unit == nullptr) continue;
    int32_t index = unit->GetAISoldier() != nullptr ? 41 : -1;
    if (unit->GetAIVehicle() != nullptr) {
      const CGameObject* object = unit->GetVehicle();
      if (object == nullptr || object->ModelHash() == 0) continue;
      const int32_t model = VehicleModelIcon(object->ModelHash());
      // An unrecognised vehicle keeps the index set above, which is -1 unless the unit also has a
      // soldier.
      if (model != 44) index = model;
    }
    CHUDWidget* widget = TakeWidget();
    if (widget == nullptr) return;
    // Placed where the contact was last seen, which may not be where the unit is now.
    const Vector3 screen = WorldToScreen(record->observations[slot].last_seen);
    widget->SetIcon(index);
    Style(widget, screen.x, screen.y, kIconSize, kContactColour, Clamp01(fade), kGreyLayer);
  }
}

void CRadar::DrawSpawnPoints(float dt) {
  if (mode == kSpawnMode) {
    const bool selected = GetSelectedSpawnPoint() != nullptr;
    const float target = pulse_rising != 0 && selected ? 1.0f : 0.0f;
    pulse = MoveTowardsValue(pulse, target, 6.0f * dt);
    if (pulse == target) pulse_rising = pulse_rising != 0 ? 0 : 1;
    // Runs after the pulse step, so a newly selected point starts pulsing on the next frame.
    if (!selected) SelectNearestSpawnPoint();
  }
  uint32_t pointer_x = 0, pointer_y = 0;
  CUIManager::Get().GetPointerPosition(&pointer_x, &pointer_y);
  const float mx = static_cast<float>(pointer_x), my = static_cast<float>(pointer_y);
  const uint32_t local_faction = GetLocalPlayerFactionHash();
  const CFaction* faction = GetLocalPlayerFaction();
  const float half = kIconSize * 0.5f;
  for (int32_t i = 0; i < spawn_count; ++i) {
    const RadarSpawnPoint& point = spawn_points[i];
    // Unlike units, spawn points beyond the disc get no rim arrow.
    if (!IsInRange(point.position)) continue;
    const bool usable = NodeAllowsFaction(point.node, local_faction);
    // A point the local faction may not use is dark; it can still be drawn but gets no pick
    // rectangle.
    uint32_t colour = usable && faction != nullptr ? faction->colour : kDarkColour;
    float alpha = Clamp01(fade);
    uint32_t layer = kNormalLayer;
    const Vector3 screen = WorldToScreen(point.position);
    if (mode == kSpawnMode) {
      if (i == selected_spawn_point) {
        // The selected point peaks at 0.66 of the fade's alpha.
        alpha = pulse * Clamp01(fade) * 0.66f;
        layer = kSelectedLayer;
      } else if (std::fabs(mx - screen.x) <= half && std::fabs(my - screen.y) <= half) {
        colour = kHighlightColour;
        alpha = 1.0f;
        layer = kSelectedLayer;
      }
    } else {
      colour = kGreyColour;
      layer = kGreyLayer;
    }
    CHUDWidget* small = TakeWidget();
    // A point needs both widgets, so if only one is left nothing is drawn for it and the pass
    // ends.
    CHUDWidget* large = small != nullptr ? TakeWidget() : nullptr;
    if (large == nullptr) return;
    small->SetIcon(36);
    Style(small, screen.x, screen.y - 5.0f, kIconSize * 0.75f, colour, alpha, layer - 1);
    large->SetIcon(49);
    Style(large, screen.x, screen.y, kIconSize * 1.65f, colour, alpha, layer);
    if (mode == kSpawnMode && usable) {
      // Half the large icon's side, so the rectangle covers that icon: an icon size of 16 would
      // give 13.2 each way.
      const float reach = kIconSize * 1.65f * 0.5f;
      RadarHotspot hotspot;
      hotspot.left = screen.x - reach;
      hotspot.top = screen.y - reach;
      hotspot.right = screen.x + reach;
      hotspot.bottom = screen.y + reach;
      hotspot.kind = RadarHotspot::kSpawnPoint;
      // An index into spawn_points, which RefreshView rebuilds each drawn frame before the
      // rectangles are made.
      hotspot.spawn_point = i;
      AddHotspot(hotspot);
    }
  }
}
