/*
 * Keeps a short list of a team's units and tells, for one of them, whether its line to a shared
 * point is free of friends. Recompute fills the list and sets the clock back; IsLaneClear asks
 * HoldsLane first and the soldier's own line test last. No method here advances the elapsed time,
 * so a hold runs out only if the owner does that. Serialize restores a record only once its fixed
 * part and lane count have passed the checks.
 */
#include "ai/team_los_state.h"

#include <cmath>

#include "ai/actions/ai_action_request.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/formation.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"

void CAITeamLOSState::Recompute(const CAITeam* team, const Vector3& to, const CAIFormation& formation) {
  point = to;
  lane_count = 0;
  if (team != nullptr) {
    team->ForEachMemberSoldier([&](CAIActor* actor) {
      const auto* soldier = static_cast<const CAISoldier*>(actor);
      const int slot = soldier->order_word;
      // The return skips this one member; the walk itself goes on, so the limit is tested again
      // for each later member.
      if (slot >= CAIFormation::kSlots || formation.active[slot] == 0 || lane_count >= kMaxLanes) return;
      const CGameObject* unit = soldier->GetUnit();
      if (unit == nullptr) return;
      lane_units[lane_count++] = CSerializable::GetId(unit);
    });
  }
  // Zeroing the rest keeps ids of an earlier, longer list from staying behind.
  for (int i = lane_count; i < kMaxLanes; ++i) lane_units[i] = 0;
  ready = 1;
  elapsed = 0.0f;
  LOG_DEBUG("ai", "team lanes: %u lanes to (%.2f, %.2f, %.2f)", lane_count, static_cast<double>(point.x),
            static_cast<double>(point.y), static_cast<double>(point.z));
}

bool CAITeamLOSState::HoldsLane(const CGameObject* unit) const {
  if (unit == nullptr) return false;
  const uint32_t id = CSerializable::GetId(unit);
  // Id 0 fills the unused entries, so it must not count as a holder.
  if (id == 0) return false;
  for (int i = 0; i < lane_count; ++i)
    if (lane_units[i] == id) return true;
  return false;
}

bool CAITeamLOSState::IsLaneClear(const CGameObject* unit) const {
  // Written as a negation so that a NaN time also opens the lane; at exactly 3.0 seconds it is
  // open too.
  if (!HoldsLane(unit) || !(elapsed < kHoldSeconds)) return true;
  const CAISoldier* soldier = GetUnitAISoldier(unit);
  if (soldier == nullptr || soldier->IsOutOfAction()) return true;
  // The shot's line from where the soldier stands to the point; the ray
  // itself is the fire action's business.
  const bool clear = soldier->IsFireLineClearOfFriends(point, nullptr, nullptr, true);
  if (!clear) LOG_DEBUG("ai", "team lanes: unit %u held, a friend stands in its line of fire", CSerializable::GetId(unit));
  return clear;
}

bool CAITeamLOSState::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(ready, 8);
    stream.WriteFloat(elapsed);
    WritePoint(stream, point);
    stream.WriteBits(lane_count, 8);
    for (int i = 0; i < lane_count; ++i) stream.WriteBits(lane_units[i], 32);
  } else if (pass == 5) {
    // The fixed part is 144 bits: ready byte, time, three floats and lane count.
    if (StreamBitsLeft(stream) < 8 + 32 + 96 + 8) return false;
    const uint8_t read_ready = static_cast<uint8_t>(stream.ReadBits(8));
    const float read_elapsed = stream.ReadFloat();
    const Vector3 read_point = ReadPoint(stream);
    const uint32_t count = stream.ReadBits(8);
    // The values sit in locals until this test passes, so a refused record leaves the state as it
    // was. A count of 5 needs 160 more bits.
    if (count > kMaxLanes || uint64_t{count} * 32 > StreamBitsLeft(stream) || !std::isfinite(read_elapsed) ||
        !std::isfinite(read_point.x) || !std::isfinite(read_point.y) || !std::isfinite(read_point.z)) {
      LOG_ERROR("ai", "saved team lanes refused: %u lanes (at most %d) or a time or point that is not finite", count,
                kMaxLanes);
      return false;
    }
    ready = read_ready;
    elapsed = read_elapsed;
    point = read_point;
    lane_count = static_cast<uint8_t>(count);
    // Entries past the count take no bits from the stream, to match what pass 4 wrote.
    for (int i = 0; i < kMaxLanes; ++i) lane_units[i] = i < lane_count ? stream.ReadBits(32) : 0;
  }
  return true;
}
