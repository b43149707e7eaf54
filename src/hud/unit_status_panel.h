#pragma once
// The unit status panel: a callout in the 3D view for each of the player's
// units (a soldier's role, a fire team's name or roster letter over its
// leader, a vehicle's team name or letter), pulled back to an inner
// rectangle and pointing at its unit when the unit is off screen. Units are
// held by name hash and teams by actor handle, both resolved every update;
// an entry whose unit is gone is dropped by moving the last entry into its
// place.
#include <cstdint>

#include "hud/hud_callout.h"
#include "hud/hud_elements.h"

class CAITeam;
class CCore;

class CUnitStatusPanel {
 public:
  static constexpr int32_t kCapacity = 28;
  enum Kind : int32_t { kSoldier = 0, kTeam = 1, kVehicle = 2 };
  static constexpr uint32_t kActive = 1;
  static constexpr uint32_t kSeen = 2;
  // The callout flags the panel writes besides hidden and pinned.
  static constexpr uint32_t kTransientFlags = 0x1 | 0x2 | 0x4;
  static constexpr int32_t kStackStart = 84;
  static constexpr int32_t kStackStep = 20;
  static constexpr int32_t kRaise = 10;
  static constexpr float kFadeInTime = 5.0f;
  static constexpr float kFlashTime = 1.0f;

  struct Entry {
    CHUDCallout callout;
    int32_t kind = kSoldier;
    uint32_t state = 0;
    uint32_t unit = 0;  // the unit's name hash (a team's: its leader's)
    uint32_t team = 0;  // team entries: the team's actor handle
  };

  static CUnitStatusPanel& Get();

  // A cleared entry appended at `count`; null when all 28 are in use.
  Entry* AllocEntry();
  // A soldier entry for a unit of the local player's faction whose AI actor
  // is a soldier (none when an entry already holds that soldier), then the
  // soldier's team and its two buddy teams.
  void AddSoldier(const CCore* unit);
  void AddTeam(CAITeam* team);
  void AddVehicle(const CCore* unit);
  // Every entry of the named fire team flashes in the HUD colour block's
  // entry 3 for a second.
  void FlashTeam(uint32_t team_name);
  // Decides each entry's visibility; drops the entries whose unit is gone.
  void Update(float seconds);
  // Places, labels and draws each entry (only while a unit is controlled).
  void Draw();
  // Clears every entry and frees its widget's text.
  void Reset();
  void Release() { Reset(); }
  // Removes entry `index` by moving the last entry into its place.
  void RemoveAt(int32_t index);
  // The entry that holds the unit (soldier and vehicle entries); null when none.
  const Entry* FindUnit(const CCore* unit) const;
  // Logs every entry (console "HUD.Panels").
  void LogState() const;

  int32_t left_stack = 0;
  int32_t right_stack = 0;
  // Entry i's callout carries widget i (its letter icon).
  Entry entries[kCapacity];
  int32_t count = 0;
  // Set while the HUD's side elements are hidden (zoom, GPS map): team and
  // vehicle callouts hide and the controlled soldier's own one shows.
  uint8_t focus = 0;
  uint32_t draws = 0;

 private:
  CUnitStatusPanel() = default;
  // A soldier or vehicle entry for a unit of the local player's faction that
  // no entry holds yet (by unit or by AI actor); false when none was added.
  bool AddUnitEntry(const CCore* unit, int32_t kind);
};

// Puts every field of the entry back to its start and frees its widget's
// text.
void ClearEntry(CUnitStatusPanel::Entry& entry);

// The callout point of a screen projection: rounded, stacked at the left
// or right edge for team and vehicle entries (84 + n x 20), raised by 10;
// the direction follows the side. `stack` is the side's count, raised by
// one when used.
void PlaceCallout(CUnitStatusPanel::Entry& entry, int32_t side, const float point[2], int32_t* left_stack,
                  int32_t* right_stack);
