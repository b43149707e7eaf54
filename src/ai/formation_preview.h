#pragma once
// Where the members of a fire team would stand after a move: the preview the
// player sees while aiming a move order with the command cursor, and the
// same answer for triggers and formation code. The preview is a plan only:
// it draws nothing and changes no team, squad, formation or slot state, so
// a console that runs it stays in step with one that does not.
#include <cstdint>

#include "ai/actions/ai_action_handle.h"
#include "ai/formation.h"
#include "core/math/math_types.h"

struct AIFormationPreview {
  static constexpr uint32_t kValid = 0x1;
  // The laid-out formation, held by value.
  CAIFormation formation;
  Vector3 points[2] = {};
  // The move the preview order produced (a local plan).
  CAIActionHandle action;
  uint32_t flags = 0;
  // The occupied slots of the last valid layout, in slot order.
  Vector3 positions[CAIFormation::kSlots] = {};
  // The fire-team slot of the member who would stand at each position (0
  // for none).
  int32_t team_slots[CAIFormation::kSlots] = {};
  int count = 0;

  bool IsValid() const { return (flags & kValid) != 0; }
};

// Runs the move order of the team (by actor handle) in preview form at the
// point, or at the command cursor's target without one. The valid bit is
// cleared first; it is set again only when the order laid out a formation.
void AIPreviewMoveOrder(AIFormationPreview& preview, uint32_t team_handle, const Vector3* point);
// The positions the team's members would take after a move to the
// destination, and their count (the preview keeps each one's fire-team
// slot); false for a stale handle, a team without a
// leading soldier or no layout.
bool AIResolveFormationPosition(AIFormationPreview& preview, uint32_t team_handle, Vector3 destination,
                                Vector3 (&positions)[CAIFormation::kSlots], int& count);
// The formation from the positions the team (by actor handle) would take
// round the formation's anchor: slot i at the i-th position and active, the
// slots past the count at offset 0 and inactive (all of them when the team
// has no layout there).
void AIFormationFromPointList(CAIFormation& formation, uint32_t actor_handle);
