#pragma once
// How well a soldier, or a point where a soldier might stand, is covered
// against a threat, as a cover level: 0 nothing to evaluate (no threat, or
// nobody hostile tracks the soldier), 1 exposed, 3 partial cover (only as a
// soldier's own claim while it fires from cover), 4 full cover. A higher
// level is better cover; no evaluation produces 2.
//
// A preview is a query made for display (the radial menus): it leaves the
// cover cache's stamps alone and stores nothing, sees from the threat's eye
// with its eye offset, says nothing, and collects segments within 1.0 of the
// point where an AI query takes only those square in front of it.
#include <cstdint>

#include "core/math/math_types.h"

class CAIActor;
class CCoverSegment;
class CSideRelations;

inline constexpr int32_t kCoverNone = 0;
inline constexpr int32_t kCoverExposed = 1;
inline constexpr int32_t kCoverPartial = 3;
inline constexpr int32_t kCoverFull = 4;

// With it off, a threat standing high above no longer sees over cover.
struct CoverEvaluationSwitches {
  bool elevation = true;
};
CoverEvaluationSwitches& GetCoverEvaluationSwitches();

// The level (1 or 4) that one segment gives the point against the threat
// point, for the soldier (or none) who would stand there.
int32_t EvaluateSegmentCover(const Vector4* threat, const Vector4* point, const CSideRelations& rules,
                             const CCoverSegment* segment, const CAIActor* soldier, bool preview);
// The best level over the segments near the point, cached; with `ray` a ray
// and the smoke between the point and the threat are tested first. The
// segment that gave it goes to `out` (null when none).
int32_t EvaluatePointExposure(const Vector4* point, const CSideRelations& rules, const Vector4* threat,
                              const CAIActor* soldier, CCoverSegment** out, bool ray, bool preview);
// The soldier's level against one threat actor (0 for none), its own claim
// and posture taken into account.
int32_t EvaluateUnitCover(const CSideRelations& rules, const CAIActor* soldier, const CAIActor* threat,
                          CCoverSegment** out, bool ray, bool preview);
// The soldier's lowest level against every hostile actor that tracks it (of
// the team only, when a team is given); 0 when none does.
int32_t GetSoldierCoverLevel(const CSideRelations& rules, const CAIActor* soldier, const CAIActor* team,
                             CCoverSegment** out, bool preview);
// Whether the soldier, holding cover, may fire at the target now (its fire
// action's fire value must be exactly 1).
bool CanFireFromCover(const CAIActor* target, const CAIActor* soldier, const CSideRelations& rules,
                      float fire_value);
