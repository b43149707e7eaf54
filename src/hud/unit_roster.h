#pragma once
// The unit roster: the player's selectable units on the D-pad's four arms
// (0 up, 1 right, 2 down, 3 left), each slot with its two order flags, the
// selection, and the lower-left block that shows the fire teams with the
// selected one lit. Units are held by their name hash and looked up at use.
#include <cstdint>

#include "hud/hud_elements.h"

class CAISoldier;
class CAmmoPool;
class CWeapon;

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
  uint32_t draws = 0;
  // Seconds the vehicle-hit warning still shows (an explosion that damaged
  // the controlled unit's vehicle sets it); the CE display's hit timer.
  float vehicle_hit_seconds = 0.0f;

  // The D-pad cross: per arm a frame, a background, the letter or role
  // icon and the link bar; in the centre two buttons and the follow-order
  // icon.
  struct Arm {
    CHUDWidget frame, background, icon, link;
  };
  Arm arms[kSlots];
  CHUDWidget first_button, second_button, follow_icon;
  // The information bar and the order icons around the D-pad.
  CHUDWidget left_cap, right_cap, middle, name_text, ammo_text, count_text;
  CHUDMeter weapon_icon;
  CHUDWidget radio_icon, strike_icon, strike_count, c4_icon;
  // The CE display.
  CHUDWidget action_icon, left_bracket, right_bracket, ce_background;
  uint32_t weapon_icon_name = 0;
  float name_fade = 0.0f;
  // Set by the report list: reports are waiting, and the radio icon pulses
  // (radio_pulse_left pulses to go).
  uint8_t reports_pending = 0;
  uint8_t radio_pulse_on = 0;
  float radio_pulse_left = 0.0f;
  char16_t strike_count_text[8] = {};
  // The CE values: the meter (and its value the update before), its speed,
  // the danger level's value and speed.
  float ce_previous = 0.0f;
  float ce_meter = 0.0f;
  float ce_meter_speed = 0.0f;
  float ce_level = 0.0f;
  float ce_level_speed = 0.0f;
  // The screen-edge flash: its alpha (0 to 40) and the 1-second cycle whose
  // last 0.2 s is the flash phase.
  float flash_strength = 0.0f;
  float flash_cycle = 1.0f;
  uint32_t flash_texture = 0;
  // The last information bar: the name key and the ammunition percentage.
  uint32_t name_key = 0;
  int32_t ammo_percent = 0;

  // The parts of Update, in their order.
  void UpdateDPad();
  void UpdateLayout(float seconds);
  void UpdateDangerColours(float seconds);
  void UpdateInfoBarForMode(float seconds);
  void UpdateInfoBar(float seconds);
  void UpdateCEValues(float seconds);
  // The layout of the radio, strike and C4 icons and of the CE display
  // (the end of UpdateLayout), and the D-pad's part of the colouring.
  void UpdateOrderIconLayout();
  void UpdateCELayout();
  void UpdateDPadDanger();
  // The CE meter's fans and the screen-edge flash.
  void DrawCEMeter();
  void DrawScreenFlash();
  // Logs the D-pad, the information bar and the CE values ("HUD.Panels").
  void LogPanels() const;

 private:
  CUnitRoster() = default;
};

// The pool the soldier's weapon draws from (the weapon's own, else his
// team's); null when none.
const CAmmoPool* SoldierWeaponAmmoPool(const CAISoldier* soldier, const CWeapon* weapon);
// The percentage of rounds left of the weapon's first ammunition kind in
// the pool it draws from: 100 under the unlimited-ammunition cheat; 0
// without a weapon, without a pool or for a kind outside 0..17.
int32_t GetSoldierWeaponAmmoPercent(const CWeapon* weapon, const CAmmoPool* pool);
// The count of the weapon's second ammunition kind in that pool.
int32_t GetWeaponSecondaryCount(const CWeapon* weapon, const CAmmoPool* pool);

// One stop of the CE meter's fill fan: the share of the meter's sweep and
// the colour there.
struct CEFanStop {
  float t;
  uint32_t colour;
};
inline constexpr uint32_t kCEFanYellow = 0xFFFFFF00u;
inline constexpr uint32_t kCEFanRed = 0xFFFF0000u;
// The fill fan's stops after its centre, at most `capacity`: yellow at 0,
// then every 0.05 up to the danger level going from yellow to red, then red
// up to the meter, and a transparent stop one step further unless the meter
// is full. Answers the count written.
int32_t CEMeterFillStops(float level, float meter, CEFanStop* out, int32_t capacity);

// The D-pad arm of a fire-team slot (4 or any other up, 3 right, 1 down,
// 2 left) and back.
int32_t MemberSlotToDPadArm(int32_t team_slot);
int32_t DPadArmToMemberSlot(int32_t arm);
