#pragma once
// A team's move in formation. Until its own issue the action lays its
// formation at the goal when it is made (or keeps the one it is given), so
// that the team actions can read where the members would stand; its life
// cycle is the base one.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/team_action_requests.h"
#include "ai/formation.h"

class CAITeamMoveFormationAction final
    : public TAIAction<CAITeamMoveFormationAction, CAITeamMoveFormationActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAITeamMoveFormationAction";
  CAIAction* AsTeamMoveFormation() override { return this; }
  bool BlocksMoveOrder() const override { return true; }
  CAIFormation* GetFormation() override { return &formation_; }

  bool Setup();

 private:
  CAIFormation formation_;
};
