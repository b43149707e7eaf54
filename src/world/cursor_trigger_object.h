#pragma once
// A cursor trigger: an area of the level offered to the command cursor; the
// unit sent there sets the object's manual trigger once, and the target
// leaves the cursor.
#include <cstdint>

#include "input/order_cursors.h"
#include "world/mode_object.h"

class CCursorTriggerObject final : public CModeObject, public CCursorTargetOwner {
 public:
  CCursorTriggerObject(int32_t object_id, bool made_while_loading);
  ~CCursorTriggerObject() override;

  // The trigger to set, the area (a box of the level, by name) and the key
  // the cursor shows.
  void Setup(uint32_t manual_trigger, uint32_t area_name, uint32_t key);
  bool Serialize(CBitStream& stream, int pass) override;
  void Reset() override;
  void Enable() override;
  void Disable() override;
  bool CanUse(const CCore* core) const override { return core != nullptr; }
  // Sets the trigger with the unit's entity id, then goes off the cursor.
  void Use(CCore* core) override;
  uint32_t GetTypeKey() const override { return type_key; }
  uint32_t ValueBits() const override { return CModeObject::ValueBits() + 2 * 32; }

  bool TargetAppliesTo(const CCore* owner) const override { return CanUse(owner); }
  int32_t TargetId() const override { return kModeTargetIdBase + id; }
  int32_t TargetPriority() const override { return 0; }
  uint32_t TargetKind() const override { return 0; }
  uint32_t TargetText(const CCore*) const override { return type_key; }
  void ActivateTarget(CCore* owner) override { Use(owner); }

  uint32_t manual_trigger = 0;
  uint32_t type_key = 0;
  uint32_t area = 0;

 private:
  void ArmCursorTarget();
};
