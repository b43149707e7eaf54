#pragma once
// What the AI does for a special-action target that a unit is sent to: the
// action request built from the target's point and object, queued on the
// unit's actor, and the voice event of a spoken target.
#include "core/math/math_types.h"

class CAIActor;
class CCursorTargetOwner;

// Queues the special action of the target object at the point on the actor
// (priority 99). The action itself is not built: the target is activated
// for the actor's unit at once, as the action would on arrival.
void QueueSpecialActionRequest(CAIActor* actor, const Vector3& point, CCursorTargetOwner* object);
// The fixed voice-over event of a spoken target: the soldier's order-taken
// acknowledgement, posted from the AI manager to the voice-over manager.
void PostSpecialActionVoiceEvent(CAIActor* soldier);
