#pragma once
// Behaviour kinds that act on one unit, a team or other scripts:
//   CDeadBehavior        downs its unit (a slow-death side) or has it hit by
//                        its own weapon
//   CEnterExitBehavior   gets a soldier or a whole fire team into or out of
//                        a vehicle, at once or when the player orders a team
//                        while the command cursor is in a scripted zone
//   CSetDefaultMove      which move a faction's radial menu offers first
//   CDeactivate          gives its unit back to the spawn manager
//   CActivateBehaviors   enables other scripts by name
//   CChangeBehavior      restarts one script of a list, drawn at random,
//                        each time its trigger list fires
#include <cstdint>

#include "core/containers/list.h"
#include "core/messages/message_handler.h"
#include "input/order_cursors.h"
#include "script/npc/behaviour/npc_behavior.h"
#include "script/trigger.h"

struct UnitEventPayload;

class CDeadBehavior final : public CNPCBehavior {
 public:
  const char* GetClassName() const override { return "CNPCBehavior"; }
  void ReadParam(const char* key, const char* value) override;
  void Activate(bool on) override;
  float Force() const { return force_; }

 private:
  // With "ThrowDude": the body's rig is pushed from the unit's place toward
  // the target point with the force.
  void ThrowBody(CCore& core);
  float force_ = 0.0f;
  uint32_t target_point_ = 0;
  uint8_t throw_ = 0;
};

class CEnterExitBehavior final : public CBehavior {
 public:
  static constexpr size_t kLocatorCapacity = 120;

  CEnterExitBehavior();
  // The listener leaves the dispatcher, an armed zone the cursor.
  ~CEnterExitBehavior() override;
  const char* GetClassName() const override { return "CEnterExitBehavior"; }
  void ReadParam(const char* key, const char* value) override;
  // Registers the unit-event listener once the script has its id.
  void OnInit() override;
  // Stores the flag (OnActivate on true); then, on true, enters or exits
  // at once or arms the cursor zone (an armed zone is removed first).
  void Activate(bool on) override;
  // The cursor box held while the zone is armed (its one object reference
  // in the reference passes).
  std::vector<CTrigger*> HeldConditions() override { return {&zone_trigger_}; }
  std::string DescribeState() const override;

  // A unit event for this behaviour's zone: the team's leader enters or
  // exits, and the zone is disarmed. A team that is unknown or has no
  // leader leaves the zone armed. Answers 3 (passed on).
  int OnUnitEvent(CMessage& message);
  void HandleUnitEvent(const UnitEventPayload& payload);
  uint32_t MessageReceiverId() const { return ListenerId(); }

  int32_t ZoneId() const { return zone_id_; }
  bool ZoneArmed() const { return zone_armed_; }
  uint32_t Unit() const { return unit_; }

 private:
  void EnterOrExit();
  void DisarmZone();

  TMessageHandler<CEnterExitBehavior> unit_listener_;
  uint32_t unit_ = 0;
  uint32_t vehicle_ = 0;
  char locator_[kLocatorCapacity] = {};
  uint8_t walk_to_vehicle_ = 0;
  uint8_t use_cursor_box_ = 0;
  uint32_t cursor_box_ = 0;
  CTrigger zone_trigger_;
  uint8_t whole_team_gunner_ = 0;
  uint8_t enter_instant_ = 0;
  uint32_t finished_trigger_ = 0;
  int32_t zone_id_ = -1;
  CursorArea armed_area_;
  bool zone_armed_ = false;
  bool listener_registered_ = false;
};

class CSetDefaultMove final : public CBehavior {
 public:
  CSetDefaultMove() { deactivate_on_rearm_ = 1; }
  const char* GetClassName() const override { return "CSetDefaultMove"; }
  void ReadParam(const char* key, const char* value) override;
  // On: the faction's hot-move flag = not MoveTight, then Finish; off: the
  // flag = MoveTight.
  void Activate(bool on) override;

 private:
  uint8_t move_tight_ = 1;
  uint32_t faction_ = 0;
};

class CDeactivate final : public CNPCBehavior {
 public:
  const char* GetClassName() const override { return "CDeactivate"; }
  // On: OnActivate; a unit in the world is handed to the spawn manager.
  void Activate(bool on) override;
};

class CActivateBehaviors final : public CBehavior {
 public:
  const char* GetClassName() const override { return "CActivateBehaviors"; }
  void ReadParam(const char* key, const char* value) override;
  // Stores the flag; on: OnActivate, then each listed script enabled.
  void Activate(bool on) override;
  const CList<uint32_t>& Names() const { return names_; }

 private:
  CList<uint32_t> names_;
};

class CChangeBehavior final : public CNPCBehavior {
 public:
  static const uint32_t kOnChangeCallback;
  CChangeBehavior();
  const char* GetClassName() const override { return "CNPCBehavior"; }
  void ReadParam(const char* key, const char* value) override;
  bool OnActivate() override { return true; }
  // OnActivate, then OnChange on the trigger list after the delay.
  void Activate(bool on) override;
  // The readiness, then the list's condition, still held once the change ran.
  std::vector<CTrigger*> HeldConditions() override {
    return HeldConditionsOf(CNPCBehavior::HeldConditions(), {&change_trigger_});
  }
  // The gates; one script of the list, drawn with the scripts' generator,
  // restarted (a name that finds no script is skipped).
  bool OnChange();
  const CList<uint32_t>& Scripts() const { return scripts_; }

 private:
  CList<uint32_t> scripts_;
  float change_delay_ = 0.0f;
  CTrigger change_trigger_;
};
