// The GPS map's other contents: the player's vehicles, downed script
// characters, known contacts, casualty-evacuation drops and spawn points
// (built when a view opens) and the unit reports (every frame).
#include <vector>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/text/crc_string.h"
#include "hud/contact_tracker.h"
#include "hud/fire_team_services.h"
#include "hud/gps_map.h"
#include "hud/gps_map_contents.h"
#include "hud/hud_controller.h"
#include "hud/unit_roster.h"
#include "rules/faction_manager.h"
#include "rules/rules_services.h"
#include "rules/unit_reporting.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/spawn_node.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kGPSBlack = 0xFF000000u;
constexpr uint32_t kGPSBMPType = 0x16ECBC8Eu;
constexpr uint32_t kGPSAPCType = CrcStringConst("tank_bradley");

float GPSItemSize(uint32_t icon) { return GPSIconDefaultSize(icon); }

// Puts a square icon of its default size on a world position, with no parent. Of the flags passed
// here, 0x22 centres the icon on the point, while 0x42 centres it across and stands its bottom
// edge there.
CGPSMapItem* AddGPSIcon(uint32_t icon, const Vector3& at, uint32_t colour, uint32_t flags, bool dynamic) {
  return AddGPSMapItem(icon, at, colour, GPSItemSize(icon), GPSItemSize(icon), flags, nullptr, dynamic);
}

// A child's position is not in world units: x and z carry fractions across and down its parent's
// box. The pair (1, 0.5) puts it against the parent's right edge at mid-height. A null parent
// gives null, so callers can pass on the result of AddGPSIcon unchecked.
CGPSMapItem* AddGPSChild(uint32_t icon, float across, float down, uint32_t colour, float size, CGPSMapItem* parent,
                      bool dynamic) {
  if (parent == nullptr) return nullptr;
  return AddGPSMapItem(icon, Vector3{across, 0.0f, down}, colour, size, size, 0x22, parent, dynamic);
}

// The label icon of a team of the local faction's Alpha to Delta; 0 else.
uint32_t GPSLabelOf(const CAIActor* team_actor) {
  CAITeam* team = team_actor != nullptr ? const_cast<CAIActor*>(team_actor)->AsTeam() : nullptr;
  const int32_t position = LocalFireTeamPosition(team);
  // Positions 0 to 3 select consecutive icons from kLabelA on, so the label icons must stay in
  // that order; 4 and above mean no letter.
  return position < 4 ? gps_icon::kLabelA + static_cast<uint32_t>(position) : 0;
}

}  // namespace

// An unrecognised hash still gets the personnel carrier's icon, so a caller that wants nothing for
// a missing model has to test for it first.
uint32_t GPSVehicleIcon(uint32_t type_hash) {
  if (type_hash == kGPSBMPType) return gps_icon::kBMP;
  if (type_hash == kGPSAPCType) return gps_icon::kAPC;
  return gps_icon::kPersonnelCarrier;
}

// Finds the slot with the most recent sighting under 30 seconds old, or -1 when there is none;
// slot 0 is never considered. The comparison is strict, so of two equal times the lower slot wins.
// With 12 seconds in slot 1, 5 in slot 2 and the rest older, the result is 2.
int GPSContactObserver(const CContactRecord& record) {
  int slot = -1;
  for (int s = 1; s < CContactRecord::kSlots; ++s) {
    const float t = record.observations[s].time_since_seen;
    if (t < 30.0f && (slot < 0 || t < record.observations[slot].time_since_seen)) slot = s;
  }
  return slot;
}

// The faction flag picks one of two displays. With it set, only vehicles of lettered teams appear,
// as the type icon with the letter as a child. Without it the letter is not required, and a roster
// icon takes the place of the type icon.
void AddGPSMapVehicles(uint32_t colour) {
  const uint32_t faction = GetLocalPlayerFactionHash();
  const bool squad = CPlayerManager::Get().LocalFactionFlag();
  for (CGameObject* unit : CAIManager::Get().VehicleUnitArray()) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    CCore* core = actor != nullptr ? FindCoreOfActor(actor) : nullptr;
    if (core == nullptr || core->GetFaction() != faction) continue;
    const CGameObject* vehicle = core->GetVehicle();
    // The core's vehicle decides the type; the unit's own model is used only when the core has
    // none.
    uint32_t icon = GPSVehicleIcon(vehicle != nullptr ? vehicle->ModelHash() : unit->ModelHash());
    const uint32_t label = GPSLabelOf(actor->GetTeamActor());
    if (squad) {
      if (label == 0) continue;
    } else {
      // A vehicle no roster slot holds keeps its type icon.
      const uint32_t letter = GPSRosterIcon(CUnitRoster::Get().FindSlot(core));
      if (letter != 0) icon = letter;
    }
    CGPSMapItem* item = AddGPSIcon(icon, unit->GetPosition(), colour, 0x22, false);
    if (squad) AddGPSChild(label, 1.0f, 0.5f, colour, GPSItemSize(icon), item, false);
  }
}

void AddGPSMapCasualties(uint32_t colour) {
  for (CCore* core : CSpawnManager::Get().cores) {
    // Cores without a script leave soldier null here and drop out at the next test.
    CAISoldier* soldier = core != nullptr && core->GetScript() != nullptr ? AISoldierOf(core) : nullptr;
    if (soldier == nullptr || !soldier->IsOutOfAction()) continue;
    if ((soldier->actor_flags & 0x40u) != 0 || soldier->GetCharacterFlag()) continue;
    AddGPSIcon(gps_icon::kObjective, soldier->GetPosition(), colour, 0x22, false);
  }
}

void AddGPSMapContacts(uint32_t team_colour, uint32_t hostile_colour) {
  const CCore* controlled = CHUDController::Get().ControlledUnit();
  for (CContactRecord* record = CContactTracker::Get().head; record != nullptr; record = record->next) {
    // 1. The latest sighting within the last 30 seconds.
    const int slot = GPSContactObserver(*record);
    if (slot < 0) continue;
    CCore* unit = record->Unit();
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (unit == nullptr) continue;
    // 2. The local faction's lettered fire teams show as teams already.
    if (actor != nullptr && GPSLabelOf(actor->GetTeamActor()) != 0) continue;
    const CAIActor* team = actor != nullptr ? actor->GetTeamActor() : nullptr;
    // The letter may belong to the fire team above the actor's own team, so both levels are
    // tested.
    if (team != nullptr) {
      CAITeam* as_team = const_cast<CAIActor*>(team)->AsTeam();
      if (as_team != nullptr && GPSLabelOf(as_team->GetFireTeam()) != 0) continue;
    }
    // 3. Hostile to the controlled unit's side, or no unit controlled.
    const bool hostile = controlled == nullptr || (actor != nullptr && actor->IsHostileToSide(controlled->GetSide()));
    // 4. The icon by kind.
    uint32_t icon = 0;
    if (unit->GetAISoldier() != nullptr) {
      icon = gps_icon::kSingleSoldier;
    } else if (unit->GetAIVehicle() != nullptr) {
      const CGameObject* vehicle = unit->GetVehicle();
      // Without this test a missing model would fall through to the carrier icon in
      // GPSVehicleIcon.
      if (vehicle == nullptr || vehicle->ModelHash() == 0) continue;
      icon = GPSVehicleIcon(vehicle->ModelHash());
    }
    // The icon goes where the chosen observer last saw the unit, not where the unit is now, so it
    // can be up to 30 seconds behind.
    AddGPSIcon(icon, record->observations[slot].last_seen, hostile ? hostile_colour : team_colour, 0x22, false);
  }
}

void AddGPSMapDrops(uint32_t colour) {
  const CCasevacManager& casevac = CCasevacManager::Get();
  for (int i = 0; i < casevac.DropCount(); ++i) {
    const CCasevacDrop* drop = casevac.DropAt(i);
    if (drop == nullptr || drop->active == 0) continue;
    // 1. A drop standing by a live unit, or holding casualties, collects.
    const CCore* by = drop->location_unit != 0 ? CSpawnManager::Get().FindCore(drop->location_unit) : nullptr;
    const CAISoldier* soldier = AISoldierOf(by);
    const bool collects = (soldier != nullptr && !soldier->IsOutOfAction()) || drop->evacuates != 0 ||
                          drop->casualty_object != 0 || !drop->casualties.empty();
    // Collecting is tested before supplying, so a drop that does both shows only the evacuation
    // icon.
    if (collects) {
      CGPSMapItem* item = AddGPSIcon(gps_icon::kCasevac, drop->position, colour, 0x42, false);
      AddGPSChild(gps_icon::kCasualtyPoint, 1.0f, 0.5f, colour, GPSItemSize(gps_icon::kCasevac), item, false);
    } else if (drop->resupplies != 0) {
      // 2. A supply point.
      AddGPSIcon(gps_icon::kSmallArms, drop->position, colour, 0x22, false);
    }
  }
}

// Each marker is built from a black icon standing on the node, a smaller hostile-coloured one
// centred a quarter of the way down it and, in state 2, a cross as large as the black icon. With a
// size of 0.1 the inner icon is 0.045.
void AddGPSMapSpawnPoints(uint32_t hostile_colour) {
  const float size = GPSItemSize(gps_icon::kObjective);
  for (const CSpawnNode* node : CSpawnManager::Get().spawn_nodes) {
    if (node == nullptr || !node->always_on_map) continue;
    CGPSMapItem* item = AddGPSIcon(gps_icon::kObjective, node->Position(), kGPSBlack, 0x42, false);
    AddGPSChild(gps_icon::kCubbyhole, 0.5f, 0.25f, hostile_colour, 0.45f * size, item, false);
    if (node->state == 2) AddGPSChild(gps_icon::kCrossOut, 0.5f, 0.5f, hostile_colour, size, item, false);
  }
}

// These items are added as dynamic, while the other functions here pass false. Selected reports
// differ from the others only in a circle twice the icon's size, centred on it and added while the
// map is shown.
void AddGPSMapReports(uint32_t highlight_colour) {
  std::vector<Vector3> selected, others;
  CReportList::Get().CollectMapPositions(selected, others);
  const UnitReportingState* state = GetUnitReportingState();
  const bool map_open = state != nullptr && state->bytes[UnitReportingState::kShown] != 0;
  for (const Vector3& at : selected) {
    CGPSMapItem* item = AddGPSIcon(gps_icon::kRadio, at, kGPSBlack, 0x42, true);
    if (map_open)
      AddGPSChild(gps_icon::kLargeCircle, 0.5f, 0.5f, highlight_colour, 2.0f * GPSItemSize(gps_icon::kRadio), item, true);
  }
  for (const Vector3& at : others) AddGPSIcon(gps_icon::kRadio, at, kGPSBlack, 0x42, true);
}
