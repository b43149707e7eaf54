#pragma once
// Sends every member of a team into cover at once: a formation laid round a
// reference point, a soldier take-cover action for each member near its
// place in it, the members after the first searching close to where the
// first found cover. Every search leaves out the positions the squad holds.
// All its work is done when it is made; it ends when its last soldier
// take-cover child has.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/formation.h"

class CAITeamTakeCoverAction final
    : public TAIAction<CAITeamTakeCoverAction, CAITeamTakeCoverActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamTakeCoverAction";

  bool Setup();
  bool Start() override { return CAIAction::Start(); }
  bool SerializeOwn(CBitStream& stream, int pass) { return formation_.Serialize(stream, pass); }
  CAIFormation* GetFormation() override { return &formation_; }

 protected:
  // The squad's claims go with the action.
  void OnFinish(int interrupted) override;

 private:
  CAIFormation formation_;
};
