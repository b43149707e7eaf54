#pragma once
// A soldier goes to a casualty-evacuation drop: he walks there; carrying a
// wounded comrade he puts him down and hands him to the drop's medic; then
// he restocks, from the drop's supply prop (at its restocking locator, with
// the restock clip) or by an ammunition exchange with the drop's supply
// soldier. One soldier restocks at a drop at a time (the drop's busy byte);
// the second soldier to use a drop sets its in-use trigger.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"
#include "ai/formation.h"
#include "core/math/math_types.h"
#include "core/text/crc_string.h"

class CAISoldier;
struct CCasevacDrop;

class CAISoldierCASEVACAction final
    : public TAIAction<CAISoldierCASEVACAction, CAISoldierCASEVACActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierCASEVACAction";
  enum Phase : uint32_t {
    kWalk = 0,          // the walk to the drop (carrying)
    kArrived = 1,       // waits to arrive
    kPutDown = 2,       // the put-down clips
    kHandOver = 3,      // the casualty handed to the drop
    kToSupply = 4,      // the walk to the supply prop or soldier
    kRestock = 5,       // the restock or exchange clips
    kRestocking = 6,    // waits for the clips
    kDone = 7,
  };
  // The soldier's marks while the drop's clips play.
  static constexpr uint32_t kBusyMarks = 0x20012000u;
  static constexpr uint32_t kClearedMarks = 0x20000000u | 0x10000u | 0x2000u;
  static constexpr uint32_t kRestockClip = CrcStringConst("sld1_casevac_restock");
  static constexpr uint32_t kReceivingClip = CrcStringConst("sld1_ammoExchange_Recieving");
  static constexpr uint32_t kGivingClip = CrcStringConst("sld1_ammoExchange_Giving");
  static constexpr float kSnapRadius = 2.0f;
  static constexpr float kSnapStep = 0.4f;
  static constexpr float kSupplyStandDistance = 1.45f;

  // The drop found, the destination snapped to a free spot (the drop's
  // position unless the request keeps its point); a carrier needs an
  // attendant who is up. False refuses the request.
  bool Setup();
  // Takes a use of the drop (phase 0); without the drop the action ends.
  bool Start() override;
  bool Update(float dt) override;
  // The formation record, passes 2 / 3 the casualty, passes 4 / 5 the
  // phase, carrying, the door matrix, restock, the spare value, the spare
  // flag and the use taken. A phase above 7 or a matrix that is no number
  // refuses the load.
  bool SerializeOwn(CBitStream& stream, int pass);

  CAISoldier* Soldier() const;
  CCasevacDrop* Drop() const;

  uint32_t phase = kWalk;
  bool carrying = false;
  CAIFormation formation{};
  Matrix44 door_matrix{};
  bool restock = false;
  uint32_t spare_value = 0;
  uint32_t casualty = 0;  // the unit handed over, by object id
  bool spare_flag = false;
  bool use_taken = false;
  // The drop's busy byte was set by this action (saved as one bit).
  bool holds_busy = false;

 protected:
  // The drop's busy byte and the use this action holds go back, however it
  // ends.
  void OnFinish(int interrupted) override;

 private:
  // A walk in channel 99 to the point facing the direction.
  void QueueWalk(CAISoldier& soldier, const Vector3& point, const Vector3& facing, int32_t locomotion);
  bool AttendantUp(const CCasevacDrop& drop) const;
  bool StepToSupply(CAISoldier& soldier, CCasevacDrop& drop);
  void StepRestock(CAISoldier& soldier, CCasevacDrop& drop);
};
