#pragma once
// A cursor target of the mission script: an area of the level that the
// player's fire team can be sent into to set a manual trigger. While it is
// switched on its area is a special-action target of the command cursor;
// the applied order that sends a unit there sets the trigger, carrying the
// unit's faction. Targets are listed by the script manager's cursor-target
// list, where an id finds them.
#include <cstdint>

#include "input/order_cursors.h"

class CCursorTarget final : public CCursorTargetOwner {
 public:
  // Made by the cursor-target list (Create); leaves it when destroyed.
  ~CCursorTarget() override;
  CCursorTarget(const CCursorTarget&) = delete;
  CCursorTarget& operator=(const CCursorTarget&) = delete;

  // A new target in the list, with the next id of the level.
  static CCursorTarget* Create();
  // The listed target of the id, or null.
  static CCursorTarget* FindById(int32_t id);
  static size_t ListedCount();

  // The manual trigger set when a unit reaches the area, the area (a box of
  // the level, by name) and the text key the move menu shows (hash, 0 none).
  void Setup(uint32_t manual_trigger, uint32_t area, uint32_t text);
  // On: the area becomes the cursor's target (false when the level has no
  // box of that name); off: its targets leave the cursor.
  bool SwitchOn();
  void SwitchOff();
  bool IsOn() const { return on_ != 0; }
  uint32_t ManualTrigger() const { return manual_trigger_; }
  uint32_t ActivationCount() const { return activations_; }

  bool TargetAppliesTo(const CCore* owner) const override { return owner != nullptr; }
  int32_t TargetId() const override { return id_; }
  int32_t TargetPriority() const override { return 0; }
  uint32_t TargetKind() const override { return 0; }
  uint32_t TargetText(const CCore*) const override { return text_; }
  // Sets the manual trigger, with the unit's faction as its extra word.
  void ActivateTarget(CCore* owner) override;

 private:
  explicit CCursorTarget(int32_t id) : id_(id) {}
  int32_t id_ = -1;
  uint32_t manual_trigger_ = 0;
  uint32_t area_ = 0;
  uint32_t text_ = 0;
  uint8_t on_ = 0;
  uint32_t activations_ = 0;
};
