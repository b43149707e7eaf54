#pragma once
// A medic serves one casualty-evacuation drop: he takes the wounded handed to
// the drop, nearest first, carries each to the drop's carry point (a
// replacement is spawned for the casualty's fire team when the drop spawns
// replacements) and walks back to where he started when none is left.
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/medic_carry.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;
struct CCasevacDrop;

class CAIMedicCASEVACAction final
    : public TAIAction<CAIMedicCASEVACAction, CAIMedicCASEVACActionRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAIMedicCASEVACAction";
  // States: approach, wait and lift, lift clips, carry, and the walk home.
  static constexpr int32_t kStateApproach = 0;
  static constexpr int32_t kStateWait = 1;
  static constexpr int32_t kStateLift = 2;
  static constexpr int32_t kStateCarry = 3;
  static constexpr int32_t kStateHome = 5;

  // The replacement and the reserved flag cleared; true.
  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // Passes 2 / 3 the casualty and the replacement (object ids); passes 4 /
  // 5 the reserved flag, state, waypoint, direction, home, the carry event,
  // the spare flag, timer, lift duration and the route.
  bool SerializeOwn(CBitStream& stream, int pass);

  CAISoldier* Medic() const;
  CAISoldier* Casualty() const;
  CCasevacDrop* Drop() const;
  // The drop's listed casualty nearest the point who is down and not cared
  // for; those who are not are taken off the list on the way. 0 for none.
  uint32_t FindNextCasualty(const Vector3& point) const;
  // The delivered (or skipped) casualty leaves the drop's list; the next is
  // taken, or the medic walks home.
  void TakeNextCasualty();
  void ReturnHome();

  bool reserved = false;
  uint32_t casualty = 0;     // the unit's object id
  uint32_t replacement = 0;  // the unit's object id, until its cinematic starts
  int32_t state = kStateApproach;
  Vector3 home{0.0f, 0.0f, 0.0f};
  AIMedicCarry carry;
  bool spare = false;

 protected:
  void OnFinish(int interrupted) override;

 private:
  void StepWait();
  void SpawnReplacement(CCasevacDrop& drop);
  void StartReplacementCinematic(const CCasevacDrop& drop);
};
