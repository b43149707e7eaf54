#pragma once
// The unit roster: the player's selectable units on the D-pad's four arms
// (0 up, 1 right, 2 down, 3 left), each slot with its two order flags, the
// selection, and the lower-left block that shows the fire teams with the
// selected one lit. Units are held by their name hash and looked up at use.
#include <cstdint>

#include "hud/hud_elements.h"

class CCore;
template <class T>
class CList;

class CUnitRoster {
 public:
  static constexpr int32_t kSlots = 4;
  // The palette entry of slot 0's letter ("2_HUD_A"); slot i uses 18 + i.
  static constexpr int32_t kFirstLabel = 18;
  struct Slot {
    uint32_t unit = 0;  // the unit's name hash, 0 for none
    int32_t label = -1;
    uint8_t in_use = 0;
    int32_t label_fade = 0;
    uint8_t in_group = 1;
    uint8_t posse_follows = 0;
  };

  static CUnitRoster& Get();

  // The first slot (in use or not) that holds the unit; 4 when none.
  int32_t FindSlot(const CCore* unit) const;
  // The lowest free slot takes the unit unless an in-use slot holds it
  // already or all four are in use.
  void AddUnit(const CCore* unit);
  // Empties the unit's slot; its letter stays to fade out.
  void RemoveUnit(const CCore* unit);
  // Selects the in-use slot of the unit, adding it first when asked; a unit
  // that finds no slot leaves the selection as it was.
  void SelectUnit(const CCore* unit, bool add);
  void SetSelectedMember(int32_t team_slot);
  // The slot flags of a unit; a unit no slot holds is not in group, has no
  // posse following, and changes nothing.
  bool IsInGroup(const CCore* unit) const;
  void ToggleInGroup(const CCore* unit);
  void SetPosseFollow(const CCore* unit, bool follows);
  // Appends the unit of every in-group slot that holds one, in slot order.
  void CollectGroupedUnits(CList<CCore*>& out) const;

  void InitLevel();
  // `team_name` is the name hash of the controlled unit's fire team (the
  // no-team hash when there is none).
  void Update(uint32_t team_name, float seconds);
  void Draw();
  void Reset();
  // Logs the slots, the selection and the mode (console "HUD.Units").
  void LogState() const;

  // 1 unit mode (the arms hold units), 0 squad mode (the arms hold the
  // soldiers of one fire team).
  int32_t mode = 0;
  uint32_t current_team_name = 0;
  uint32_t displayed_team_name = 0;
  int32_t selected_member_arm = 0;
  int32_t selected_slot = 0;
  uint8_t selection_lock = 0;
  Slot slots[kSlots];
  uint8_t hidden = 0;
  // The fire teams of the local faction the block shows, Alpha to Delta (0
  // when the faction names none); the lit one is the controlled team.
  uint32_t team_names[kSlots] = {0, 0, 0, 0};
  int32_t lit_team = -1;
  CHUDWidget team_labels[kSlots];
  uint32_t draws = 0;
  // Seconds the vehicle-hit warning still shows (an explosion that damaged
  // the controlled unit's vehicle sets it).
  float vehicle_hit_seconds = 0.0f;

 private:
  CUnitRoster() = default;
};

// The D-pad arm of a fire-team slot (4 or any other up, 3 right, 1 down,
// 2 left) and back.
int32_t MemberSlotToDPadArm(int32_t team_slot);
int32_t DPadArmToMemberSlot(int32_t arm);
