/*
 * Remembers the latest thrown projectile and turns true when its kind matches the filter and its
 * position passes an optional plane test. OnGrenadeThrown only stores what the message holds; the
 * judgement is left to Evaluate, which looks at received_ first.
 */
#include "script/grenade_thrown_trigger.h"

#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/serial/bit_stream.h"
#include "script/script_messages.h"
#include "script/script_registries.h"

REGISTER_EXPRESSION_FACTORY(CAIGrenadeThrownTrigger)

namespace {

// Kinds are kept in the 8 bits a save holds, so a loaded trigger compares
// what the saved one did.
constexpr uint32_t kThrownKindBits = 8;
constexpr uint32_t kThrownKindMask = (1u << kThrownKindBits) - 1u;

}  // namespace

CAIGrenadeThrownTrigger::CAIGrenadeThrownTrigger(uint32_t kind_filter)
    : CEventExpression(true), kind_filter_(kind_filter & kThrownKindMask) {}

CTrigger CAIGrenadeThrownTrigger::Create(uint32_t kind_filter, const Vector3* plane_normal, float plane_offset) {
  auto* trigger = new CAIGrenadeThrownTrigger(kind_filter);
  if (plane_normal != nullptr) trigger->plane_normal_ = *plane_normal;
  trigger->plane_offset_ = plane_offset;
  return CTrigger(trigger);
}

CExpression* CAIGrenadeThrownTrigger::CreateForLoad(CBitStream&) { return new CAIGrenadeThrownTrigger(0); }

void CAIGrenadeThrownTrigger::OnGrenadeThrown(const CGrenadeThrownMessage& message) {
  first_word_ = message.first_word;
  thrown_position_ = Vector3{message.position[0], message.position[1], message.position[2]};
  // The kind is masked like the filter, so a thrown kind of 259 is kept as 3 and matches a filter
  // of 3.
  thrown_kind_ = message.projectile_kind & kThrownKindMask;
  received_ = 1;
  LOG_DEBUG(logcat::kScript, "grenade-thrown trigger: a throw of kind %u kept (waits on kind %u)", thrown_kind_,
            kind_filter_);
}

bool CAIGrenadeThrownTrigger::Evaluate(float) {
  if (received_ == 0 || thrown_kind_ != kind_filter_) return false;
  if (plane_offset_ == kNoPlane) return true;
  // With normal (0, 0, 1) and offset 10, a throw at z = 10 passes and one at z = 9.5 does not.
  return vec3::Dot(thrown_position_, plane_normal_) >= plane_offset_;
}

// Clearing received_ is enough to forget the throw, since Evaluate tests it before the old kind
// and position. The kind filter is kept.
void CAIGrenadeThrownTrigger::Reset() {
  received_ = 0;
  plane_normal_ = Vector3{0.0f, 0.0f, 1.0f};
  plane_offset_ = kNoPlane;
}

void CAIGrenadeThrownTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBool(received_ != 0);
    if (received_ != 0) {
      stream.WriteBits(thrown_kind_, kThrownKindBits);
      stream.WriteVector3(thrown_position_);
    }
    stream.WriteVector3(plane_normal_);
    stream.WriteBits(kind_filter_, kThrownKindBits);
    stream.WriteFloat(plane_offset_);
  } else if (pass == 5) {
    received_ = stream.ReadBool() ? 1 : 0;
    // The received bit must be read first: it tells whether a kind and a position follow in the
    // stream.
    if (received_ != 0) {
      thrown_kind_ = stream.ReadBits(kThrownKindBits);
      thrown_position_ = stream.ReadVector3();
    }
    plane_normal_ = stream.ReadVector3();
    kind_filter_ = stream.ReadBits(kThrownKindBits);
    plane_offset_ = stream.ReadFloat();
  }
}
