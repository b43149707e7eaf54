#pragma once
// CActivateCursor ("[CActivateCursorDescriptor]"): gives an area of the
// level one of four meanings on the player's command cursor while it is
// shown: an exit area, a temporary or a permanent no-go area (with the
// cinematic that answers an order into it), or a target that sets a manual
// trigger when the fire team is sent there. Its hide trigger takes the area
// off again (a permanent no-go area stays until the behaviour goes).
#include <cstdint>
#include <memory>

#include "input/order_cursors.h"
#include "script/npc/behaviour/behavior.h"
#include "script/trigger.h"

class CCursorTarget;

class CActivateCursor final : public CBehavior {
 public:
  static const uint32_t kOnHideCallback;
  static constexpr uint32_t kExitCursor = CrcStringConst("Exit Cursor");
  static constexpr uint32_t kTemporaryNoGo = CrcStringConst("Temporary No Go");
  static constexpr uint32_t kPermanentNoGo = CrcStringConst("Permanent No Go");
  static constexpr uint32_t kActivateManualTrigger = CrcStringConst("Activate Manual Trigger");

  CActivateCursor();
  // Every list takes the area off, the permanent no-go list included.
  ~CActivateCursor() override;
  const char* GetClassName() const override { return "CActivateCursor"; }
  void ReadParam(const char* key, const char* value) override;
  // Stores the flag (OnActivate on true); whatever the flag, the area goes
  // onto the cursor and the hide trigger is watched.
  void Activate(bool on) override;
  // A behaviour read back active puts its area on the cursor again, unless
  // its hide ran before the save (a permanent no-go area goes back all the
  // same); the pending hide comes back with the snapshot.
  void OnAfterLoad() override;
  // The hide trigger fired: the area leaves the cursor by its type. False
  // (not kept).
  bool OnHide();
  std::string DescribeState() const override;

  uint32_t Type() const { return type_; }
  bool Shown() const { return shown_ != 0; }
  const CCursorTarget* Target() const { return target_.get(); }

 private:
  // Puts the area on the cursor; with `watch_hide` the hide trigger is
  // taken again and the hide scheduled on it.
  void ShowArea(bool watch_hide);
  void TakeAreaOff(bool destroying);

  uint32_t type_ = kTemporaryNoGo;
  uint32_t area_ = 0;
  uint32_t hide_trigger_ = 0;
  CTrigger area_trigger_;
  CTrigger hide_condition_;
  uint32_t cinematic_ = 0;
  int32_t event_cinematic_ = 0;
  uint32_t manual_trigger_ = 0;
  uint32_t text_ = 0;
  uint8_t shown_ = 0;
  // The area as the cursor's lists hold it (none while it is not on one).
  CursorArea cursor_area_;
  uint8_t listed_ = 0;
  std::unique_ptr<CCursorTarget> target_;
};
