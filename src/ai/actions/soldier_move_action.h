#pragma once
// A soldier's walk along a list of points, ending in a facing: the lowest
// step of a move order. It searches no path; it hands the points to the
// soldier, waits until the soldier has arrived and stops the soldier when it
// is cut short.
#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CAISoldier;

class CAISoldierMoveAction final : public TAIAction<CAISoldierMoveAction, CAISoldierMoveActionRequest, 97> {
 public:
  static constexpr const char* kClassName = "CAISoldierMoveAction";
  // Action flag: the unit stands at an animated prop (bit 4, which the
  // checksum covers).
  static constexpr uint32_t kAtProp = 0x4;

  // The carry adjustment of the request copy.
  bool Setup();
  bool Start() override;
  bool Update(float dt) override;
  // A normal finish waits while the character's front clip is not its idle
  // one (the stop or a one-shot clip plays out first): false, nothing
  // changed, and the actor asks again next frame.
  bool Finish(int interrupted) override;

 protected:
  // Stops the soldier when the walk is cut short, whoever ends it.
  void OnFinish(int interrupted) override;

 private:
  CAISoldier* Soldier() const;
  // The soldier's character, or null when his unit is not a soldier.
  class CSoldier* Character() const;
  const struct CAnimCommand* FrontCommand() const;
  // Whether the character's animation queue has its idle clip (or nothing)
  // in front; true without a character.
  bool FrontIsIdle() const;
};

// The movement state and locomotion mode of a move by a soldier who carries
// a comrade without the carry flag: 0 becomes 24, 23 and 24 stay, any other
// state becomes 23; the mode becomes 4.
void AICarryAdjustMove(int32_t& movement_state, int32_t& locomotion);
