#pragma once
// What the AI does for a special-action target that a unit is sent to: the
// action request built from the target's point and object, queued on the
// unit's actor, and the voice event of a spoken target.
#include "core/math/math_types.h"

class CAIActor;
class CCursorTargetOwner;

// Queues the special action of the target object at the point on the actor
// (priority 99): a soldier drops what he does, walks there and activates
// the target on arrival; another actor activates it at once.
void QueueSpecialActionRequest(CAIActor* actor, const Vector3& point, CCursorTargetOwner* object);
// The fixed voice-over event of a spoken target: the soldier's order-taken
// acknowledgement, posted from the AI manager to the voice-over manager.
void PostSpecialActionVoiceEvent(CAIActor* soldier);
