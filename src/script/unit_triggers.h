#pragma once
// The casualty triggers the NPC scripts and behaviours wait on. Both follow
// the casualty evacuation's broadcasts rather than poll the world.
//   CPickUpTrigger   the unit of a script (by script id) was picked up as a
//                    casualty; once true it stays true
//   CCasevacTrigger  the last casualty-evacuation event named the watched
//                    unit; an event for another unit makes it false again
#include <cstdint>

#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"
#include "script/unit_trigger_refs.h"

class CCore;
class CSerializable;

// The entity id of the core a message's unit stands for: the core itself,
// or the core of the unit's AI actor; 0 for none.
uint32_t CoreIdOfMessageUnit(const CSerializable* unit);

class CPickUpTrigger final : public CEventExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CPickUpTrigger)
  static CTrigger Create(int32_t script_id);
  // The value the pick-up set; nothing clears it.
  bool Evaluate(float step_seconds) override;
  void OnActorCancelled(const AIActionsCancelledMessage&) override {}
  void OnPickupEvent(const CPickupEventMessage& message) override;
  // Passes 4/5: the script id in 32 bits (a name could stand for another
  // script of the same name, or for none).
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override {}
  int32_t GetHandle() const override { return script_id_; }
  int32_t ScriptId() const { return script_id_; }

 private:
  explicit CPickUpTrigger(int32_t script_id) : CEventExpression(true), script_id_(script_id) {}
  int32_t script_id_;
};

class CCasevacTrigger final : public CEventExpression {
 public:
  TRIGGER_CLASS_IDENTITY(CCasevacTrigger)
  static CTrigger Create(const CCore* core);
  bool Evaluate(float step_seconds) override;
  void OnActorCancelled(const AIActionsCancelledMessage&) override {}
  void OnCasevacEvent(const CHealthStateMessage& message) override;
  // Pass 2: the watched unit, then the unit of the last event; passes 4/5:
  // the received flag.
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override {
    received_ = 0;
    received_unit_ = 0;
  }
  CCore* GetUnit() const override { return FindUnitCore(watched_); }
  uint32_t Watched() const { return watched_; }

 private:
  explicit CCasevacTrigger(uint32_t watched) : CEventExpression(true), watched_(watched) {}
  uint32_t watched_;
  uint8_t received_ = 0;
  uint32_t received_unit_ = 0;
};
