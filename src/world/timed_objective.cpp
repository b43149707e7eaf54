/*
 * Counts an enabled item's time down to a floor of 0 and saves or loads that time with its
 * objective hash, after the base class has handled its own share.
 */
#include "world/timed_objective.h"

#include <cmath>

#include "core/serial/bit_stream.h"

CTimedObjective::CTimedObjective(int32_t object_id, bool made_while_loading) : CModeItem(object_id, made_while_loading) {
  type_id = kModeTimedObjective;
}

void CTimedObjective::Reset() {
  CModeItem::Reset();
  type_id = kModeTimedObjective;
  time_left = 0.0f;
  objective = 0;
}

void CTimedObjective::Update(float seconds) {
  CModeItem::Update(seconds);
  // A NaN, infinite, zero or negative step leaves the countdown as it stands.
  if (!IsEnabled() || !std::isfinite(seconds) || seconds <= 0.0f) return;
  time_left = time_left - seconds;
  if (time_left < 0.0f) time_left = 0.0f;
}

bool CTimedObjective::Serialize(CBitStream& stream, int pass) {
  if (!CModeItem::Serialize(stream, pass)) return false;
  if (pass == 0) {
    stream.WriteFloat(time_left);
    stream.WriteBits(objective, 32);
  } else if (pass == 1) {
    const float read = stream.ReadFloat();
    // Read before the time is judged, so both fields are consumed even when the share is refused.
    objective = stream.ReadBits(32);
    // A time that is no number, or below 0, is a damaged share.
    if (!std::isfinite(read) || read < 0.0f) return false;
    time_left = read;
  }
  return true;
}
