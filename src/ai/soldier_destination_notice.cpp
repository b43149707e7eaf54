/*
 * Writes the destination a soldier is given, with both integers, to the debug log; the soldier's
 * own fields stay as they were.
 */
#include <cstdint>

#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/math/math_types.h"

void CAISoldier::NoticeDestination(const Vector3& point, int32_t kind, int32_t word) {
  NoteStandIn("CAISoldier::NoticeDestination");
  LOG_DEBUG("ai", "soldier %u is told of his destination (%.2f, %.2f, %.2f), %d %d", unique_id, point.x, point.y,
            point.z, kind, word);
}
