#pragma once
// The HUD's record of each AI team: whether the team is busy with an
// order, whether a new order of the player is still to be shown (for at
// most 3 s of waiting), its fall-back point and the members it lost; and
// the selected team's order queries that the order inputs ask.
#include <cstdint>

#include "core/math/math_types.h"
#include "hud/gps_map.h"

class CAITeam;
class CGameObject;

inline constexpr uint32_t kTeamRecordBusy = 0x1;
inline constexpr uint32_t kTeamRecordNewOrder = 0x2;
inline constexpr uint32_t kTeamRecordOrderShown = 0x4;

struct CHUDTeamRecord {
  static constexpr float kNewOrderSeconds = 3.0f;
  // The team's name hash; 0 while unbound.
  uint32_t team = 0;
  float new_order_timer = 0.0f;
  uint32_t order_flags = 0;
  Vector3 fall_back{0.0f, 0.0f, 0.0f};
  uint8_t fall_back_set = 0;
  // One byte per fire-team slot 0 to 5: the team marks the slot of every
  // member that joins it (the D-pad display reads them).
  uint8_t slot_present[6] = {0, 0, 0, 0, 0, 0};
  // The map heading of the view that showed the team's commanded soldier
  // going down (radians from the map's first axis).
  float heading = 0.0f;
  // The team's GPS map view.
  CGPSMapView gps;

  CHUDTeamRecord() { gps.Init(); }
  // Unbound again: the map view gives back what it took first.
  void Reset() {
    gps.Release();
    *this = CHUDTeamRecord();
  }
  // A move order of the player: new order, timer from 0.
  void MarkNewOrder();
  // One frame: busy from the team's running actions; a new order stays
  // marked until the team has an order or 3 s of waiting pass.
  void Update(bool team_busy, bool has_order, float seconds);
};

// The record of the team (made on first use; null for no team).
CHUDTeamRecord* HUDTeamRecordOf(const CAITeam* team);
// The record of the team when it has one (none is made); null otherwise.
CHUDTeamRecord* FindHUDTeamRecord(const CAITeam* team);
// Every bound record's frame update whose team still exists.
void UpdateHUDTeamRecords(float seconds);
// Unbinds every record (level teardown).
void ResetHUDTeamRecords();
int32_t HUDTeamRecordCount();
// Every record slot in ring order (bound or not).
inline constexpr int32_t kHUDTeamRecordSlots = 64;
CHUDTeamRecord* HUDTeamRecordSlots();

// On the record of the controlled unit's team; false without one.
bool SelectedTeamCanTakeOrders();
bool SelectedTeamCanThrowGrenade();
bool SelectedTeamHasOrderFlag(uint32_t mask);
void SetSelectedTeamOrderFlag(uint32_t mask, bool on);

// The availability tests of the radial menus' fire-team entries, by script
// group id:
// - a member unit of the group is commanded by the local player;
bool GroupHasLocalPlayerUnit(uint32_t group_id);
// - the group's first member unit when its AI actor is a vehicle (and the
//   group has a local player's unit), else null;
CGameObject* GetGroupVehicle(uint32_t group_id);
// - the group has a local player's unit and either its commanding team has
//   a leader soldier in action whose group-member script neither despawns
//   nor leaves, or its vehicle is in action;
bool IsFireTeamAvailable(uint32_t group_id);
// - the same without the vehicle.
bool IsFireTeamMovable(uint32_t group_id);

// The command cursor's movement mode. On: with the controlled team busy or
// its soldier manning a mounted weapon the HUD goes to its inactive state;
// otherwise the cursor opens (mode 1) at the soldier, its pending path and
// its open-at-soldier flags cleared. Off: an open cursor closes (mode 0) at
// the controlled unit and the roster goes to squad mode (the local faction
// has the squad interface) or unit mode.
void SetMovementCursor(bool on);
