#pragma once
// Flags and flag stands of the capture modes. A stand makes a flag while it
// holds none; a unit of the stand's faction takes it (after the stand's
// pick-up cinematic, when it has one), carries it in its inventory, drops it
// where it goes down and captures it at a scoring spawn node. A dropped
// flag waits as a command-cursor target that any unit may be sent to.
#include <cstdint>

#include "core/containers/list.h"
#include "input/order_cursors.h"
#include "world/mode_object.h"

class CGenericObjective;

inline constexpr uint32_t kFlagStandKey = CrcStringConst("GameObject.FlagStand");
inline constexpr uint32_t kFlagKey = CrcStringConst("GameObject.Flag");
// The reach of a dropped flag's cursor target.
inline constexpr float kDroppedFlagReach = 10000.0f;

// What a stand copies into every flag it makes (the capture module fills it).
struct FlagParameters {
  uint32_t dropped_trigger = 0;
  uint32_t picked_up_trigger = 0;
  uint32_t captured_trigger = 0;
  uint32_t dropped_objective_key = 0;
  uint32_t carried_message = 0;
  uint32_t captured_message = 0;
  uint32_t dropped_message = 0;
  uint32_t inventory_key = 0;
  uint8_t no_drop = 0;
  uint8_t capture_on_collection = 0;
  uint8_t show_dropped_objective = 0;
};

class CFlag final : public CModeItem, public CCursorTargetOwner {
 public:
  CFlag(int32_t object_id, bool made_while_loading);
  ~CFlag() override;

  bool Serialize(CBitStream& stream, int pass) override;
  // Follows the carrier; drops the flag when the carrier is down (unless
  // held up), gone or respawned.
  void Update(float seconds) override;
  void Disable() override;
  void Use(CCore* core) override;
  bool CanUse(const CCore* core) const override;
  uint32_t GetTypeKey() const override { return kFlagKey; }
  uint32_t ValueBits() const override { return CModeItem::ValueBits() + 10 * 32 + 4; }
  void Drop() override;
  uint32_t GetInventoryKey() const override { return inventory_key; }

  // Into the core's inventory; the carrier's spawn count is kept.
  void PickUp(CCore* core);
  // Leaves the holder for the container (null: none): picked-up trigger
  // set, cursor targets and markers gone.
  void Attach(CModeContainer* container);
  // Held: the carrier's captured message, then let go and disabled for
  // good, the captured trigger set.
  void Capture();
  void ClearMarkers();
  void CopyParameters(const FlagParameters& parameters);
  // The carrier's core, or null when the flag lies loose or at a stand.
  CCore* Carrier() const;

  // CCursorTargetOwner: any unit that may take it.
  bool TargetAppliesTo(const CCore* owner) const override { return CanUse(owner); }
  int32_t TargetId() const override { return kModeTargetIdBase + id; }
  int32_t TargetPriority() const override { return 0; }
  uint32_t TargetKind() const override { return 0; }
  uint32_t TargetText(const CCore*) const override { return kFlagKey; }
  void ActivateTarget(CCore* owner) override { Use(owner); }

  CList<CGenericObjective*> markers;
  uint32_t picked_up_trigger = 0;
  uint32_t dropped_trigger = 0;
  uint32_t captured_trigger = 0;
  uint32_t owner_faction = kModeAnyFaction;
  uint32_t dropped_objective_key = 0;
  uint32_t captured_message = 0;
  uint32_t carried_message = 0;
  uint32_t dropped_message = 0;
  uint32_t inventory_key = 0;
  // The carrier's spawn count at pick-up: a carrier that came back is
  // another life and carries nothing.
  uint32_t carrier_slot = 0;
  uint8_t no_drop = 0;
  uint8_t capture_on_collection = 0;
  uint8_t captured = 0;
  uint8_t show_dropped_objective = 0;
};

class CFlagStand final : public CModeContainer, public CCursorTargetOwner {
 public:
  CFlagStand(int32_t object_id, bool made_while_loading);
  ~CFlagStand() override;

  bool Serialize(CBitStream& stream, int pass) override;
  void Update(float seconds) override;
  void Use(CCore* core) override;
  bool CanUse(const CCore* core) const override;
  uint32_t GetTypeKey() const override { return kFlagStandKey; }
  uint32_t ValueBits() const override { return CModeContainer::ValueBits() + 18 * 32 + 7; }

  // While the stand holds nothing: a new flag at the stand, with the
  // stand's faction and flag parameters; the stand-active trigger set.
  CFlag* SpawnFlag();
  // The two area names the cursor target is built from (the target is
  // re-armed on the next update).
  void SetAreas(uint32_t pickup_area, uint32_t view_area);
  CFlag* CurrentFlag() const;

  bool TargetAppliesTo(const CCore* owner) const override { return CanUse(owner); }
  int32_t TargetId() const override { return kModeTargetIdBase + id; }
  int32_t TargetPriority() const override { return 0; }
  uint32_t TargetKind() const override { return 0; }
  uint32_t TargetText(const CCore*) const override { return kFlagStandKey; }
  void ActivateTarget(CCore* owner) override { Use(owner); }

  uint32_t owner_faction = kModeAnyFaction;
  uint32_t pickup_cinematic = 0;
  uint32_t pickup_area = 0;
  uint32_t view_area = 0;
  CCore* cinematic_unit = nullptr;
  int32_t cinematic_id = -1;
  int32_t cursor_mode = 0;
  uint32_t stand_active_trigger = 0;
  uint32_t object_available_trigger = 0;
  int32_t current_flag_id = -1;
  float regen_delay = 0.0f;
  float regen_timer = 0.0f;
  FlagParameters flag_parameters;
  uint8_t regen_on_drop = 0;
  uint8_t regen_on_capture = 0;
  uint8_t regen_on_collect = 0;
  uint8_t cursor_armed = 0;
  uint8_t regen_pending = 0;

 private:
  void HandOver(CCore* core);
  void ArmCursorTarget();
};

// Shows the game-mode message (a text key) for the core's player.
void ShowFlagMessage(uint32_t message, const CCore* core);
