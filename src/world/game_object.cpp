#include "world/game_object.h"

#include "ai/ai_actor.h"
#include "core/serial/bit_stream.h"

CGameObject::~CGameObject() {
  // The actor keeps no pointer to a unit that is gone.
  if (ai_actor_ != nullptr) ai_actor_->ForgetUnit(this);
}

void CGameObject::Serialize(CBitStream& stream, int pass) {
  float* timers[] = {&stats.total,           &stats.before_first_target,
                     &stats.with_target,     &stats.busy,
                     &stats.command_state_2, &stats.engaged,
                     &stats.flagged_engaged, &stats.record_flag_2,
                     &stats.exposed_target};
  if (pass == 4) {
    stream.WriteBits(faction_hash, 32);
    stream.WriteByte(target_seen);
    for (float* timer : timers) stream.WriteFloat(*timer);
  } else if (pass == 5) {
    faction_hash = stream.ReadBits(32);
    target_seen = stream.ReadByte();
    for (float* timer : timers) *timer = stream.ReadFloat();
  }
}

bool GameObjectHasAttachment(const CGameObject* object) {
  return object != nullptr && object->attachment != 0 && object->attachment != 1;
}

Vector3 GameObjectGetAnchorPosition(const CGameObject* object) {
  if (object == nullptr) return Vector3{0.0f, 0.0f, 0.0f};
  if (object->attached_to != nullptr) return object->attached_to->GetPosition();
  return object->GetPosition();
}
