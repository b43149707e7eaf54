/*
 * Saves and restores action handles as two 32-bit words, the slot and then the id, singly or as a
 * list. A list is spread over passes: pass 2 writes its length, pass 3 builds that many
 * placeholders, and passes 4 and 5 carry the handles in list order. Both sides must therefore
 * agree on the count before any handle is read.
 */
#include "ai/actions/ai_action_handle.h"

#include "ai/ai_stream.h"
#include "core/serial/bit_stream.h"

namespace {

// A handle's saved size in bits.
constexpr uint32_t kHandleBits = 64;

}  // namespace

void CAIActionHandle::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(slot), 32);
    stream.WriteBits(id, 32);
  } else if (pass == 5) {
    slot = static_cast<int32_t>(stream.ReadBits(32));
    id = stream.ReadBits(32);
  }
}

bool CAIActionHandle::ReadChecked(CBitStream& stream, CAIActionHandle& out) {
  if (StreamBitsLeft(stream) < kHandleBits) return false;
  const auto read_slot = static_cast<int32_t>(stream.ReadBits(32));
  const uint32_t read_id = stream.ReadBits(32);
  // -1 passes as the empty handle, 127 as the last slot; `out` stays untouched on a refusal.
  if (read_slot < -1 || read_slot >= 128) return false;
  out = CAIActionHandle{read_slot, read_id};
  return true;
}

bool SerializeActionHandles(CList<CAIActionHandle>& list, CBitStream& stream, int pass, uint32_t limit) {
  switch (pass) {
    case 2: {
      const uint32_t count = list.Count() > 0 ? static_cast<uint32_t>(list.Count()) : 0;
      stream.WriteBits(count > 0xFFFF ? 0xFFFF : count, 16);
      return true;
    }
    case 3: {
      list.Clear();
      const uint32_t count = stream.ReadBits(16);
      // The handles' bits come in pass 5, which checks them against the stream.
      if (count > limit) return false;
      for (uint32_t i = 0; i < count; ++i) list.PushBack(CAIActionHandle::None());
      return true;
    }
    case 4: {
      uint32_t written = 0;
      for (CAIActionHandle& handle : list) {
        // Stops at the 65535 handles that the 16-bit count of pass 2 can announce.
        if (written++ == 0xFFFF) break;
        handle.Serialize(stream, 4);
      }
      return true;
    }
    case 5: {
      // Three placeholders need 192 bits; the product is taken in 64 bits so that a large count
      // cannot wrap.
      if (uint64_t{static_cast<uint32_t>(list.Count())} * kHandleBits > StreamBitsLeft(stream)) return false;
      for (CAIActionHandle& handle : list) handle.Serialize(stream, 5);
      return true;
    }
    default:
      return true;
  }
}
