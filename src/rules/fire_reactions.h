#pragma once
// What a burst of AI fire does to the units around its line of fire: their
// fire teams learn they are under fire (once per fire team and burst),
// hostile soldiers call it out, their command records take shield damage, a
// unit marked for it may be killed outright, and in the single-player game
// the shooter's own squad mates in the line of fire suffer the same. The
// fire actions of soldiers and vehicles call it once per burst.
#include "core/containers/list.h"
#include "core/math/math_types.h"

class CAIActor;
class CGameObject;
class CSideRelations;

// `targets`: the fire action's target units; `direct`: the actor fired at,
// or null; `k`: the burst's damage factor; `sector_direction` and
// `sector_cosine`: the fire sector the fire action passes.
void ApplyFireReactions(const CList<CGameObject*>& targets, CAIActor* shooter, const CSideRelations& rules,
                        CAIActor* direct, float k, bool suppressive, const Vector3& sector_direction,
                        float sector_cosine);
// The engagement notice of one target: its leader record is put under fire
// (and suppressed, see CAILeaderRecord::RequestSuppression); a soldier shooter's
// own leader record shows that its team is firing.
void NotifyUnderFire(CAIActor* target, CAIActor* shooter, bool suppressive);
