#pragma once
// The HUD's record of each AI team: whether the team is busy with an
// order, whether a new order of the player is still to be shown (for at
// most 3 s of waiting), its fall-back point and the members it lost; and
// the selected team's order queries that the order inputs ask.
#include <cstdint>

#include "core/math/math_types.h"

class CAITeam;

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
  uint8_t member_lost[6] = {0, 0, 0, 0, 0, 0};
  // The map heading of the view that showed the team's commanded soldier
  // going down (radians from the map's first axis).
  float heading = 0.0f;

  void Reset() { *this = CHUDTeamRecord(); }
  // A move order of the player: new order, timer from 0.
  void MarkNewOrder();
  // One frame: busy from the team's running actions; a new order stays
  // marked until the team has an order or 3 s of waiting pass.
  void Update(bool team_busy, bool has_order, float seconds);
};

// The record of the team (made on first use; null for no team).
CHUDTeamRecord* HUDTeamRecordOf(const CAITeam* team);
// Every bound record's frame update whose team still exists.
void UpdateHUDTeamRecords(float seconds);
// Unbinds every record (level teardown).
void ResetHUDTeamRecords();
int32_t HUDTeamRecordCount();

// On the record of the controlled unit's team; false without one.
bool SelectedTeamCanTakeOrders();
bool SelectedTeamCanThrowGrenade();
bool SelectedTeamHasOrderFlag(uint32_t mask);
void SetSelectedTeamOrderFlag(uint32_t mask, bool on);
