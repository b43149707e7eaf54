/*
 * Offers a box of the level to the command cursor and, once a unit uses it, sets a manual trigger
 * and withdraws the offer. Setup only stores the names; the box is looked up and registered when
 * the object is enabled or its state is read back. The object's own address is the key of its
 * cursor target, and removal by that key is how it is disabled, reset or destroyed.
 */
#include "world/cursor_trigger_object.h"

#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "script/level_triggers.h"
#include "script/manual_trigger.h"
#include "script/script_manager.h"
#include "world/core.h"

CCursorTriggerObject::CCursorTriggerObject(int32_t object_id, bool made_while_loading)
    : CModeObject(object_id, made_while_loading) {
  type_id = kModeCursorTrigger;
}

CCursorTriggerObject::~CCursorTriggerObject() { CCommandCursor::Get().RemoveTargetsWithKey(this); }

void CCursorTriggerObject::Setup(uint32_t trigger, uint32_t area_name, uint32_t key) {
  manual_trigger = trigger;
  type_key = key;
  area = area_name;
}

void CCursorTriggerObject::ArmCursorTarget() {
  CCommandCursor& cursor = CCommandCursor::Get();
  // Removing first keeps repeated arming from adding a second target, and leaves none behind when
  // the area is not found.
  cursor.RemoveTargetsWithKey(this);
  const auto* box = dynamic_cast<const CLevelBoxRecord*>(CScriptManager::Get().FindLevelTriggerRecord(area));
  if (box == nullptr) {
    LOG_WARN("gamemode", "cursor trigger %d: the level has no area 0x%08X", id, area);
    return;
  }
  // The unit is sent into the area itself.
  const CursorArea unit = CursorArea::OfBox(*box);
  cursor.AddTarget(this, &unit, &unit, true);
}

void CCursorTriggerObject::Enable() {
  enabled = 1;
  ArmCursorTarget();
}

void CCursorTriggerObject::Disable() {
  enabled = 0;
  CCommandCursor::Get().RemoveTargetsWithKey(this);
}

void CCursorTriggerObject::Reset() {
  CModeObject::Reset();
  type_id = kModeCursorTrigger;
  CCommandCursor::Get().RemoveTargetsWithKey(this);
  manual_trigger = 0;
  area = 0;
}

void CCursorTriggerObject::Use(CCore* core) {
  if (!CanUse(core)) return;
  // An unset trigger name skips only this step; the object is still disabled by its first use.
  if (!IsUnsetName(manual_trigger)) CManualTrigger::SetByName(manual_trigger, true, core->entity_id);
  LOG_INFO("gamemode", "cursor trigger %d used by %08X", id, core->entity_id);
  Disable();
}

bool CCursorTriggerObject::Serialize(CBitStream& stream, int pass) {
  if (!CModeObject::Serialize(stream, pass)) return false;
  switch (pass) {
    case 0:
      // Pass 1 must read these two words in the same order and width.
      stream.WriteBits(manual_trigger, 32);
      stream.WriteBits(type_key, 32);
      return true;
    case 1:
      manual_trigger = stream.ReadBits(32);
      type_key = stream.ReadBits(32);
      return true;
    case 2:
      stream.WriteBits(area, 32);
      return true;
    case 3:
      // A stream that is too short fails here, before the area or the cursor target has changed.
      if (ModeBitsLeft(stream) < 32) return false;
      area = stream.ReadBits(32);
      CCommandCursor::Get().RemoveTargetsWithKey(this);
      // The target itself is not in the stream, so it is rebuilt from the area just read.
      if (IsEnabled()) ArmCursorTarget();
      return true;
    default:
      return true;
  }
}
