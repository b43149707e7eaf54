#pragma once
// A soldier walks to a point and, once there, activates a special-action
// target of the command cursor for his unit (the player's special action).
#include <cstdint>

#include "ai/actions/ai_action_class.h"
#include "ai/actions/soldier_action_requests.h"

class CCursorTargetOwner;

class CAISoldierActivateObject final
    : public TAIAction<CAISoldierActivateObject, CAISoldierActivateObjectRequest, 96> {
 public:
  static constexpr const char* kClassName = "CAISoldierActivateObject";

  // The target object of an id among the command cursor's targets; null for
  // a negative id or one no target carries.
  static CCursorTargetOwner* FindObject(int32_t id);

  // Refused without an object.
  bool Setup();
  // The base start, then the walk to the point as this action's child.
  bool Start() override;
  // Read back, an id no target carries leaves the action without an object.
  bool SerializeOwn(CBitStream& stream, int pass);

 protected:
  // A normal finish with a live owner activates the object for him.
  void OnFinish(int interrupted) override;
};
