/*
 * Saves and restores a civilian's state number and the values that go with it, and names states
 * for display. The number travels first, in passes 2 and 3, with the behaviour reference where the
 * state has one; the other values follow in passes 4 and 5. Those later passes branch on the
 * stored state, so pass 3 must have run on a record before pass 5 reads into it. The writing and
 * reading branches must agree in order and bit width, because nothing in the stream marks a field.
 */
#include "script/npc/civilian_state_record.h"

#include <bit>

#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "script/actions/civ_behaviour.h"
#include "world/core.h"

namespace {

// Indexed directly by state number, 0 to 16, so the order must follow the enum and a new last
// state needs an entry here.
constexpr const char* kStateNames[] = {
    "none",   "inactive", "behavior",          "idle",      "group idle",   "hide",
    "flee",   "converse", "cellphone",         "down",      "move",         "animate",
    "self-preservation",  "move away",         "grenade wait", "sorrow",    "follow",
};

}  // namespace

const char* CivilianStateName(int32_t state) {
  return state >= 0 && state <= kCivLastState ? kStateNames[state] : "own";
}

bool IsBehaviourHeldState(int32_t state) { return state == kCivBehavior || (state >= kCivGroupIdle && state <= kCivCellPhone); }

bool CCivilianStateRecord::Serialize(CBitStream& stream, int pass) {
  if (pass == 2) {
    stream.WriteBits(static_cast<uint32_t>(state), 8);
    if (IsBehaviourHeldState(state)) WriteObjectRef(stream, behavior);
    return true;
  }
  if (pass == 3) {
    const int32_t read = static_cast<int32_t>(stream.ReadBits(8));
    if (read > kCivLastState) return false;
    // The reference is in the stream only for held states, so the test must match pass 2. For
    // other states the old behaviour pointer is replaced by null.
    CCivBehavior* held = IsBehaviourHeldState(read) ? ReadObjectRefAs<CCivBehavior>(stream) : nullptr;
    state = read;
    behavior = held;
    return true;
  }
  if (pass == 4) {
    switch (state) {
      case kCivMove:
        stream.WriteVector3(point);
        stream.WriteVector3(direction);
        stream.WriteBits(static_cast<uint32_t>(value8), 5);
        stream.WriteBits(static_cast<uint32_t>(value9), 6);
        break;
      case kCivAnimate:
        stream.WriteVector3(direction);
        stream.WriteBits(static_cast<uint32_t>(value7), 32);
        stream.WriteBits(static_cast<uint32_t>(value8), 6);
        break;
      case kCivSorrow:
        stream.WriteVector3(point);
        stream.WriteBits(std::bit_cast<uint32_t>(value8_float), 32);
        break;
      case kCivFollow:
        WriteObjectRef(stream, core);
        stream.WriteBool(follow_flag != 0);
        stream.WriteBool(has_follow_point != 0);
        stream.WriteBits(static_cast<uint32_t>(value7), 32);
        break;
      default:
        break;
    }
    return true;
  }
  if (pass == 5) {
    switch (state) {
      case kCivMove:
        point = stream.ReadVector3();
        direction = stream.ReadVector3();
        value8 = static_cast<int32_t>(stream.ReadBits(5));
        value9 = static_cast<int32_t>(stream.ReadBits(6));
        // Five bits can carry up to 31 and six up to 63, so 17 to 31 and 42 to 63 are refused
        // here. The fields are already overwritten by then.
        if (value8 > 16 || value9 > 41) return false;
        break;
      case kCivAnimate:
        direction = stream.ReadVector3();
        value7 = static_cast<int32_t>(stream.ReadBits(32));
        value8 = static_cast<int32_t>(stream.ReadBits(6));
        break;
      case kCivSorrow:
        point = stream.ReadVector3();
        value8_float = std::bit_cast<float>(stream.ReadBits(32));
        break;
      case kCivFollow:
        core = ReadObjectRefAs<CCore>(stream);
        follow_flag = stream.ReadBool() ? 1 : 0;
        has_follow_point = stream.ReadBool() ? 1 : 0;
        value7 = static_cast<int32_t>(stream.ReadBits(32));
        break;
      default:
        break;
    }
    return true;
  }
  // A pass other than 2 to 5 has no work here and counts as success.
  return true;
}
