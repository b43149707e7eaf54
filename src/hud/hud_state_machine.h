#pragma once
// The HUD state machine: the HUD is always in one of seventeen states. The
// current state picks the input map of the HUD's input context, the cursor
// or overlay that is up and the cameras in the priority slots. Every switch
// runs one fixed sequence of calls on the old and the new state
// (CHUDStateMachine::SetState).
//
// The machine is a static object: it outlives every level. The HUD teardown
// only clears the states' refused flags.
#include <cstdint>
#include <vector>

class CInputContext;

class CHUDState {
 public:
  CHUDState() = default;
  virtual ~CHUDState() = default;
  CHUDState(const CHUDState&) = delete;
  CHUDState& operator=(const CHUDState&) = delete;

  // Clears the refused flag.
  virtual void Reset();
  // The name hash of the state's class name; it names the state's input map.
  virtual uint32_t GetNameHash(uint32_t* out) const;
  virtual int32_t GetGroup() const = 0;
  virtual void OnGroupEnter();
  virtual void OnGroupLeave();
  virtual void OnEnter();
  virtual void Update(uint32_t argument);
  virtual void OnExit();
  // Switches the HUD input context to the map named like the state.
  virtual void ActivateInputMap();
  // Takes the HUD input context off the input-context stack.
  virtual void DeactivateInputContext();
  virtual uint8_t SetRefused(uint8_t refused);
  virtual uint8_t IsRefused() const { return refused_; }
  virtual const char* Name() const = 0;

  uint32_t NameHash() const {
    uint32_t hash = 0;
    return GetNameHash(&hash);
  }

 protected:
  // Records "NAME::operation" in the call trace (tests read switch orders).
  void Trace(const char* operation) const;

 private:
  uint8_t refused_ = 0;
};

// A state with the flag byte after the refused flag.
class CHUDFlagState : public CHUDState {
 public:
  uint8_t flags = 0;
};

class HUDStateDummy final : public CHUDState {
 public:
  int32_t GetGroup() const override { return 0; }
  const char* Name() const override { return "HUDStateDummy"; }
  void Extra2(uint32_t, uint32_t) {}
  void Extra1(uint32_t) {}
};

class HUDStateGPS final : public CHUDState {
 public:
  int32_t GetGroup() const override { return 4; }
  const char* Name() const override { return "HUDStateGPS"; }
  void OnGroupEnter() override;
  void OnGroupLeave() override;
  void ActivateInputMap() override;
  void DeactivateInputContext() override;
  void Extra2(uint32_t, uint32_t) {}
  void Extra1(uint32_t) {}
  // The character-fade override as it was when the map opened.
  uint8_t saved_fade_override = 0;
};

class HUDStateGrenade final : public CHUDFlagState {
 public:
  int32_t GetGroup() const override { return 7; }
  const char* Name() const override { return "HUDStateGrenade"; }
  void OnGroupEnter() override;
  void OnGroupLeave() override;
  void Update(uint32_t argument) override;
};

class HUDStatePrecision final : public CHUDState {
 public:
  // Bit 0: the character-fade override was clear at entry; bit 1: a group
  // entry is under way.
  static constexpr uint8_t kFadeWasClear = 0x1;
  static constexpr uint8_t kEntryUnderWay = 0x2;
  int32_t GetGroup() const override { return 6; }
  const char* Name() const override { return "HUDStatePrecision"; }
  void OnGroupEnter() override;
  void OnGroupLeave() override;
  uint8_t flags = 0;
};

class HUDStateTeamSpectator final : public CHUDState {
 public:
  int32_t GetGroup() const override { return 1; }
  const char* Name() const override { return "HUDStateTeamSpectator"; }
};

class HUDStateTeamInactive final : public CHUDFlagState {
 public:
  int32_t GetGroup() const override { return 1; }
  const char* Name() const override { return "HUDStateTeamInactive"; }
  void OnEnter() override;
  void Update(uint32_t argument) override;
  void OnExit() override;
};

class HUDStateTeamMovementCursor final : public CHUDState {
 public:
  int32_t GetGroup() const override { return 1; }
  const char* Name() const override { return "HUDStateTeamMovementCursor"; }
  void OnEnter() override;
  void Update(uint32_t argument) override;
  void OnExit() override;
  // The order target: the selected fire team's handle (0 for none) and its
  // buddy team (-1 the whole fire team).
  void RefreshOrderTarget();
  // Bit 0: leave the command cursor alone on enter and exit.
  uint8_t flags = 0;
  uint32_t fire_team = 0;
  int32_t buddy_team = -1;
  // Bit 0 while the state is entered.
  uint8_t entered = 0;
};

// The two radar states: bit 0 of the flag byte is set when there is no unit
// to show.
class HUDStateTeamRadar final : public CHUDFlagState {
 public:
  int32_t GetGroup() const override { return 1; }
  const char* Name() const override { return "HUDStateTeamRadar"; }
  void OnEnter() override;
  void OnExit() override;
};

class HUDStateVehicleGroup : public CHUDFlagState {
 public:
  int32_t GetGroup() const override { return 9; }
  // Leaves the close shoulder view.
  void OnGroupEnter() override;
};

class HUDStateVehicleRadar final : public HUDStateVehicleGroup {
 public:
  const char* Name() const override { return "HUDStateVehicleRadar"; }
  void OnEnter() override;
  void OnExit() override;
};

// The fire-target cursor states.
class HUDStateTargetCursor : public HUDStateVehicleGroup {
 public:
  void OnEnter() override;
  void Update(uint32_t argument) override;
  void OnExit() override;
  // The target cursor's mode the state opens (0 only holds the cursor).
  virtual uint32_t TargetMode() const { return 0; }
};

class HUDStateTeamTargetSector final : public HUDStateTargetCursor {
 public:
  int32_t GetGroup() const override { return 1; }
  void OnGroupEnter() override {}
  const char* Name() const override { return "HUDStateTeamTargetSector"; }
  uint32_t TargetMode() const override { return 2; }
};

class HUDStateVehicleSpectator final : public HUDStateVehicleGroup {
 public:
  const char* Name() const override { return "HUDStateVehicleSpectator"; }
};

class HUDStateVehicleInactive final : public HUDStateVehicleGroup {
 public:
  const char* Name() const override { return "HUDStateVehicleInactive"; }
  void OnEnter() override;
};

// The vehicle's move marker follows the controlled vehicle while the state
// runs; the follow camera looks at it while it is being placed.
class HUDStateVehicleMove final : public HUDStateVehicleGroup {
 public:
  const char* Name() const override { return "HUDStateVehicleMove"; }
  void OnEnter() override;
  void Update(uint32_t argument) override;
  void OnExit() override;
};

class HUDStateVehicleTarget final : public HUDStateTargetCursor {
 public:
  const char* Name() const override { return "HUDStateVehicleTarget"; }
  uint32_t TargetMode() const override { return 3; }
};

class HUDStateVehicleTargetSmoke final : public HUDStateTargetCursor {
 public:
  const char* Name() const override { return "HUDStateVehicleTargetSmoke"; }
  uint32_t TargetMode() const override { return 1; }
};

class HUDStateVehiclePrecision final : public HUDStateVehicleGroup {
 public:
  const char* Name() const override { return "HUDStateVehiclePrecision"; }
  void OnEnter() override;
  void OnExit() override;
};

class HUDStateReplayControls final : public CHUDState {
 public:
  int32_t GetGroup() const override { return 10; }
  const char* Name() const override { return "HUDStateReplayControls"; }
  void OnExit() override;
};

class CHUDStateMachine {
 public:
  static constexpr int kStates = 17;
  static CHUDStateMachine& Get();

  // The switch: nothing while locked or for a null or refused state; the new
  // state's input map always; then exit, group leave, the new current state,
  // group enter and enter, re-reading the current state after the exit and
  // after the group enter (either may switch again).
  void SetState(CHUDState* state, bool force);
  // The state whose name hash is `hash`; the team radar only while the HUD
  // controller's radar test answers 0.0. An unknown name is logged and
  // changes nothing.
  void SetStateByName(uint32_t hash, bool force);
  void SetTeamInactive();
  void SetVehicleInactive();
  // The inactive state for the controlled unit (vehicle or fire team).
  void SetInactive();
  void ResetAllStates();
  // The state of that name hash, or null.
  CHUDState* FindState(uint32_t hash) const;

  CHUDState* Current() const { return current_; }
  const std::vector<CHUDState*>& States() const { return list_; }
  bool Locked() const { return locked_ != 0; }
  void SetLocked(bool locked) { locked_ = locked ? 1 : 0; }
  // Tests: back to the state after construction (the dummy state current,
  // unlocked, nothing refused, every flag cleared).
  void ResetForTest();

  HUDStateDummy dummy;
  HUDStateGPS gps;
  HUDStateGrenade grenade;
  HUDStatePrecision precision;
  HUDStateTeamSpectator team_spectator;
  HUDStateTeamInactive team_inactive;
  HUDStateTeamMovementCursor team_movement_cursor;
  HUDStateTeamRadar team_radar;
  HUDStateVehicleRadar vehicle_radar;
  HUDStateTeamTargetSector team_target_sector;
  HUDStateVehicleSpectator vehicle_spectator;
  HUDStateVehicleInactive vehicle_inactive;
  HUDStateVehicleMove vehicle_move;
  HUDStateVehicleTarget vehicle_target;
  HUDStateVehicleTargetSmoke vehicle_target_smoke;
  HUDStateVehiclePrecision vehicle_precision;
  HUDStateReplayControls replay_controls;

 private:
  CHUDStateMachine();
  ~CHUDStateMachine();
  std::vector<CHUDState*> list_;
  CHUDState* current_ = nullptr;
  uint8_t locked_ = 0;
};

// The HUD's input context (the gameplay context): its map follows the HUD
// state. Made at level start on "GAMEPLAY_COMMON" and pushed on the main
// input stack; taken off at the level's teardown.
CInputContext& HUDInputContext();
// Binds the map of that name hash; an unknown name is logged and the map
// stays as it was. True when the map was found.
bool SetHUDInputMap(uint32_t map_hash);
// The name hash of the map bound now (0 when none).
uint32_t HUDInputMapHash();
void StartHUDInputContext();
// The pause menu's request word, set to 1 by a press of the pause tag.
uint32_t& HUDPauseMenuRequested();
void StopHUDInputContext();
