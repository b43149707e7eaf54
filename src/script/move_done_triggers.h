#pragma once
// The move-done triggers: conditions a script waits on while an AI actor
// moves. Both react to the AI team message a team's move in formation (and
// its stack) sends when it finishes, and to an AI actor's actions-cancelled
// message, which clears what they received.
//
// CAIMoveActionDoneTrigger is true once a finished move of its actor (any
// actor for name 0) matched its kind, or ended within its radius of the
// target and facing within its cone.
//
// CAIMoveFormationDoneTrigger is true while every member of a fire team in
// fire-team slots 4, 3, 1 and 2 stands within its radius of the place the
// formation gives that slot at the destination; the places are worked out
// once, when the trigger is made, by the formation resolver. A slot the
// team has no member in stores no script and the origin, so it always
// passes; a member without a script is compared from the origin.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"

struct AIMoveFormationDoneMessage;

// What the triggers keep of a received AI team message (the handle is not
// saved).
struct CMoveDoneRecord {
  uint32_t team_handle = 0;
  Vector3 position{0.0f, 0.0f, 0.0f};
  uint32_t kind = 0;
  Vector3 facing{0.0f, 0.0f, 0.0f};
};

// What both move-done triggers share: the message they took last for their
// actor (name hash 0: any actor), kept until an actions-cancelled message of
// that actor clears it.
class CMoveDoneEventTrigger : public CEventExpression {
 public:
  void OnActorCancelled(const AIActionsCancelledMessage& message) override;
  void OnActionFinished(const AIMoveFormationDoneMessage& message) override;

  bool Received() const { return received_; }
  const CMoveDoneRecord& LastMessage() const { return last_; }

 protected:
  CMoveDoneEventTrigger() : CEventExpression(true) {}

  bool received_ = false;
  CMoveDoneRecord last_;
  // The actor (unit or fire team) whose moves count.
  uint32_t actor_name_ = 0;
};

class CAIMoveActionDoneTrigger final : public CMoveDoneEventTrigger {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CAIMoveActionDoneTrigger");
  // -1.0 (exactly) leaves the radius or the facing cone out.
  static constexpr float kAny = -1.0f;

  // Done once a move of the kind ends (anywhere, any facing).
  static CTrigger Create(uint32_t unit_name, uint32_t kind);
  // Done once a move ends within `radius` of `target` (across the ground),
  // facing within `min_cos` of `facing`, and of the kind when it is not 0.
  static CTrigger Create(uint32_t unit_name, const Vector3& target, const Vector3& facing, float radius,
                         float min_cos, uint32_t kind);
  static CExpression* CreateForLoad(CBitStream& stream);

  CAIMoveActionDoneTrigger(uint32_t unit_name, const Vector3& target, const Vector3& facing, float radius,
                           float min_cos, uint32_t kind, bool exact_kind);

  const char* GetClassName() const override { return "CAIMoveActionDoneTrigger"; }
  uint32_t GetType() const override { return kTypeHash; }
  bool Evaluate(float step_seconds) override;
  void Restart() override { received_ = false; }
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override;
  // The last message's final position and facing.
  Vector3 GetVectorA() const override { return last_.position; }
  Vector3 GetVectorB() const override { return last_.facing; }

 private:
  Vector3 target_{0.0f, 0.0f, 0.0f};
  uint32_t kind_ = 0;
  Vector3 facing_{0.0f, 0.0f, 1.0f};
  float min_cos_ = 0.0f;
  float radius_ = 0.0f;
  bool exact_kind_ = false;
};

class CAIMoveFormationDoneTrigger final : public CMoveDoneEventTrigger {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CAIMoveFormationDoneTrigger");
  static constexpr int kMembers = 4;
  // The fire-team slot of each stored member, in stored order.
  static constexpr int32_t kMemberSlots[kMembers] = {4, 3, 1, 2};

  static CTrigger Create(const Vector3& destination, uint32_t team_name, float radius_squared);
  static CExpression* CreateForLoad(CBitStream& stream);

  CAIMoveFormationDoneTrigger(const Vector3& destination, uint32_t team_name, float radius_squared);

  const char* GetClassName() const override { return "CAIMoveFormationDoneTrigger"; }
  uint32_t GetType() const override { return kTypeHash; }
  bool Evaluate(float step_seconds) override;
  // Passes 4/5: received (1 bit), the team name, the destination, r², the
  // four members' script ids (32 bits each; -1 for none) and the four
  // points.
  void Serialize(CBitStream& stream, int pass) override;
  void Reset() override;
  Vector3 GetVectorA() const override { return destination_; }
  Vector3 GetVectorB() const override { return last_.facing; }

  uint32_t TeamName() const { return actor_name_; }
  int32_t MemberScriptId(int member) const { return script_ids_[member]; }
  const Vector3& MemberPoint(int member) const { return points_[member]; }

 private:
  Vector3 destination_{0.0f, 0.0f, 0.0f};
  float radius_squared_ = 0.0f;
  int32_t script_ids_[kMembers] = {-1, -1, -1, -1};
  Vector3 points_[kMembers] = {};
};
