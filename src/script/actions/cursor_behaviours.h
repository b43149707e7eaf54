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
#include "script/behaviour_params.h"
#include "script/npc/behaviour/behavior.h"
#include "script/script.h"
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
  // The area and the hide condition, held while the area is shown and after.
  std::vector<CTrigger*> HeldConditions() override { return {&area_trigger_, &hide_condition_}; }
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

// CActivateStrikeCursor ("[CActivateStrikeCursorDescriptor]"): once enabled
// and its trigger list holds, marks a box of the level as a strike zone on
// the command cursor; when the player interface reports the special asset
// used, it sets its manual trigger and takes the zone off again.
class CActivateStrikeCursor final : public CScript {
 public:
  static const uint32_t kOnActivateCursorCallback;
  static const uint32_t kOnCursorHitCallback;

  // A zone still held leaves the cursor.
  ~CActivateStrikeCursor() override;
  const char* GetClassName() const override { return "CScript"; }
  void ReadParam(const char* key, const char* value) override;
  // On being enabled: waits on the trigger list (or at once without it).
  void Activate(bool on) override;
  // The script part, then one bit (a zone is held) in passes 4 and 5; the
  // zone is taken again by its name after the load.
  void Serialize(CBitStream& stream, int pass) override;
  void OnAfterLoad() override;
  // The activation condition, still held once the cursor came up.
  std::vector<CTrigger*> HeldConditions() override { return {&activation_}; }
  bool OnActivateCursor();
  bool OnCursorHit();

  bool HoldsZone() const { return zone_held_; }

 private:
  void TakeZoneOff();
  void PutZoneOn();

  uint32_t manual_trigger_ = 0;
  uint32_t target_zone_ = 0;
  uint8_t use_trigger_list_ = 0;
  BehaviourTriggerList triggers_;
  CTrigger zone_trigger_;
  CTrigger activation_;
  CursorArea zone_area_;
  bool zone_held_ = false;
  bool zone_listed_ = false;
};
