#include "ai/leader_record.h"

#include <cmath>
#include <cstring>

#include "ai/ai_actor.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "rules/rules_services.h"

void CAILeaderRecord::Reset() {
  CAIActor* kept = owner;
  *this = CAILeaderRecord(kept);
}

void CAILeaderRecord::ApplyStrengthDelta() {
  if (pending_strength == 0.0f) return;
  strength += pending_strength;
  if (strength < 0.0f) strength = 0.0f;
  if (strength > 1.0f) strength = 1.0f;
  pending_strength = 0.0f;
  if (strength <= 0.0f) flags |= kRecordExhausted;
}

void CAILeaderRecord::AddStrengthDelta(float delta, bool forced) {
  window_change += delta;
  if ((flags & kRecordWearsUnderFire) == 0 && !forced) return;
  if (delta > 0.0f && (flags & kRecordForcedChange) == 0) flags &= ~kRecordExhausted;
  if (forced) {
    flags |= kRecordForcedChange;
  } else {
    flags &= ~kRecordForcedChange;
  }
  if (std::fabs(pending_strength) < std::fabs(delta)) pending_strength = delta;
}

void CAILeaderRecord::ApplyShieldDamage(float damage, CAIActor* shooter, bool forced) {
  if (!forced && (flags & kRecordWearsUnderFire) == 0) {
    if (owner == nullptr || shooter == nullptr) return;
    const Vector3 target = owner->GetPosition(), from = shooter->GetPosition();
    const Vector4 a{target.x, target.y, target.z, 1.0f}, b{from.x, from.y, from.z, 1.0f};
    if (!CheckLineOfSight(&a, CSideRelations::Get(), &b)) return;
  }
  // The range bands, the difficulty factors and the partial-cover factor of
  // the shield come with the AI's damage shield.
  NoteStandIn("CAILeaderRecord::ApplyShieldDamage");
  AddStrengthDelta(-damage, forced);
}

void CAILeaderRecord::NoteUnderFire(bool active, bool suppressive) {
  if (active) {
    flags |= kRecordAlerted;
    alert_timer = 0.5f;
  }
  if (state < kCommandNormal || state > kCommandSuppressed) return;
  if ((suppressive && (flags & kRecordSuppressionPending) == 0) || IsPinnedDown()) {
    state = kCommandSuppressed;
    suppressed_timer = 0.5f;
  }
}

bool CAILeaderRecord::IsPinnedDown() const {
  // The record's pinned-down conditions come with the AI's combat reactions.
  NoteStandIn("CAILeaderRecord::IsPinnedDown");
  return false;
}

bool CAILeaderRecord::IsSuppressed(bool include_pending) const {
  return state == kCommandSuppressed || (include_pending && (flags & kRecordSuppressionPending) != 0);
}

void CAILeaderRecord::OnFire() {
  if ((flags & kRecordSuppressionPending) != 0) {
    flags &= ~kRecordSuppressionPending;
    state = kCommandSuppressed;
    suppressed_timer = 0.5f;
  }
  potshot_time = CSideRelations::Get().rules.firing_suppression_potshottime;
}

bool CAILeaderRecord::IsHeld(bool not_leader) const {
  return state == kCommandSuppressed || ((flags & kRecordSuppressionPending) != 0 && not_leader);
}

void CAILeaderRecord::ShareTeamMinimum() {
  CAITeam* team = owner != nullptr ? owner->AsTeam() : nullptr;
  if (team == nullptr) return;
  float lowest = 1e36f;
  team->ForEachMemberSoldier([&](CAIActor* soldier) {
    if (soldier->record.strength < lowest) lowest = soldier->record.strength;
  });
  team->ForEachMemberSoldier([&](CAIActor* soldier) { soldier->record.strength = lowest; });
}

void CAILeaderRecord::Update(float dt) {
  // The voice lines, the close fight, the stored fire order, the soldier's
  // cover and regeneration and the aim record come with the soldier's combat
  // code; the window, the timers, the engagement level and the state run here.
  NoteStandIn("CAILeaderRecord::Update");
  window_countdown -= dt;
  if (window_countdown <= 0.0f) {
    window_countdown = window_length;
    change_rate = window_change / window_length;
    window_change = 0.0f;
  }
  if (suppressed_timer > 0.0f) suppressed_timer -= dt;
  if (alert_timer <= 0.0f) {
    flags &= ~kRecordAlerted;
  } else {
    alert_timer -= dt;
  }
  if (hold_timer <= 0.0f) {
    flags &= ~kRecordHeld;
  } else {
    hold_timer -= dt;
  }
  engaged_level = 0;
  if (CAITeam* team = owner != nullptr ? owner->AsTeam() : nullptr) {
    team->ForEachMemberSoldier([&](CAIActor* soldier) {
      if (soldier->record.engaged_level > engaged_level) engaged_level = soldier->record.engaged_level;
    });
  }
  const CAILeaderRecord& in_use = owner != nullptr ? owner->GetLeaderRecord() : *this;
  const bool alerted = (flags & kRecordAlerted) != 0 || (in_use.flags & kRecordAlerted) != 0;
  switch (state) {
    case kCommandNormal:
      if (alerted) {
        state = kCommandEngaged;
      } else {
        flags &= ~kRecordSuppressionPending;
      }
      break;
    case kCommandEngaged:
      if (!alerted) state = kCommandNormal;
      if (engaged_level > 4 && (flags & kRecordSuppressionPending) == 0) {
        state = kCommandSuppressed;
        suppressed_timer = 0.5f;
      }
      break;
    case kCommandSuppressed:
      if (suppressed_timer <= 0.0f && engaged_level < 5) state = kCommandNormal;
      if (potshot_time > 0.0f) potshot_time -= dt;
      break;
    default:
      break;
  }
}

uint32_t CAILeaderRecord::Checksum() const {
  const float aim_sum = aim.point[2] + aim.point[1] + aim.point[0];
  return aim.present ^ flags ^ FloatBits(aim_sum) ^ FloatBits(aim.value) ^
         (owner != nullptr ? owner->name_hash : 0) ^ static_cast<uint32_t>(state) ^
         FloatBits(suppressed_timer) ^ FloatBits(alert_timer) ^ FloatBits(hold_timer) ^ FloatBits(strength);
}

bool CAILeaderRecord::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      WriteObjectRef(stream, owner);
      break;
    case 3:
      // The record belongs to the actor that embeds it, whatever was saved.
      ReadObjectRef(stream);
      break;
    case 4:
      stream.WriteBits(static_cast<uint32_t>(state), 2);
      for (float value : {suppressed_timer, alert_timer, hold_timer, strength, loss_factor})
        stream.WriteFloat(value);
      stream.WriteBits(static_cast<uint32_t>(cover_level), 32);
      stream.WriteBits(static_cast<uint32_t>(engaged_level), 32);
      stream.WriteBits(flags, 32);
      for (float value : {window_change, change_rate, window_length, window_countdown})
        stream.WriteFloat(value);
      break;
    case 5: {
      if (StreamBitsLeft(stream) < 2 + 12 * 32) return false;
      const uint32_t read_state = stream.ReadBits(2);
      if (read_state > static_cast<uint32_t>(kCommandSuppressed)) return false;
      state = static_cast<int32_t>(read_state);
      for (float* value : {&suppressed_timer, &alert_timer, &hold_timer, &strength, &loss_factor}) {
        *value = stream.ReadFloat();
      }
      cover_level = static_cast<int32_t>(stream.ReadBits(32));
      engaged_level = static_cast<int32_t>(stream.ReadBits(32));
      flags = stream.ReadBits(32);
      for (float* value : {&window_change, &change_rate, &window_length, &window_countdown}) {
        *value = stream.ReadFloat();
      }
      break;
    }
    default:
      break;
  }
  if (pass == 4) {
    for (float value : aim.point) stream.WriteFloat(value);
    stream.WriteFloat(aim.value);
    stream.WriteBool(aim.present != 0);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 4 * 32 + 1) return false;
    for (float& value : aim.point) value = stream.ReadFloat();
    aim.value = stream.ReadFloat();
    aim.present = stream.ReadBool() ? 1 : 0;
  }
  return true;
}

bool AILeaderRecordIsEngaged(const CAILeaderRecord& record) {
  return record.state == kCommandEngaged && record.engaged_level > 0;
}

bool AILeaderRecordFlag1(const CAILeaderRecord& record) {
  if ((record.flags & kRecordAlerted) != 0) return true;
  if (record.owner == nullptr) return false;
  const CAIActor* team = record.owner->GetTeamActor();
  return team != nullptr && (team->record.flags & kRecordAlerted) != 0;
}
