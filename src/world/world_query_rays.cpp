#include "core/debug/stand_in.h"
#include "world/render_services.h"

bool CWorldQuery::LineOfSightMask12(const Vector3&, const Vector3& to, Vector3* hit) {
  // Rays against the level come with the query tables over the level's
  // collision; until then nothing is in the way.
  NoteStandIn("CWorldQuery::LineOfSightMask12");
  if (hit != nullptr) *hit = to;
  return false;
}
