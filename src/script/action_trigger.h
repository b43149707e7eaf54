#pragma once
// CActionTrigger: watches one AI action through its handle and is true once
// the action has finished or no longer exists (its slot emptied, or taken
// by an action of another id). Behaviours make one right after they queue
// an action, to wait for it to end. Saved with the handle (values pass).
#include <cstdint>

#include "ai/actions/ai_action_handle.h"
#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/trigger.h"

class CActionTrigger final : public CExpression {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("CActionTrigger");
  static CTrigger Create(const CAIActionHandle& handle);
  static CExpression* CreateForLoad(CBitStream& stream);
  const char* GetClassName() const override { return "CActionTrigger"; }
  uint32_t GetType() const override { return kTypeHash; }
  bool Evaluate(float step_seconds) override;
  void Serialize(CBitStream& stream, int pass) override;
  // The id forgotten: true from then on.
  void Reset() override { handle_.id = 0; }
  const CAIActionHandle& Handle() const { return handle_; }

 private:
  explicit CActionTrigger(const CAIActionHandle& handle) : CExpression(true), handle_(handle) {}
  CAIActionHandle handle_;
};
