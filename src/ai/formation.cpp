#include "ai/formation.h"

#include "ai/actor_handle.h"
#include "ai/ai_stream.h"
#include "core/serial/bit_stream.h"

namespace {

// Kind, ten vectors, ten bits, the anchor and the flags.
constexpr uint32_t kValueBits = 32 + 30 * 32 + 10 + 3 * 32 + 32;

void WriteVector(CBitStream& stream, const Vector3& v) {
  stream.WriteFloat(v.x);
  stream.WriteFloat(v.y);
  stream.WriteFloat(v.z);
}

void ReadVector(CBitStream& stream, Vector3& v) {
  v.x = stream.ReadFloat();
  v.y = stream.ReadFloat();
  v.z = stream.ReadFloat();
}

}  // namespace

bool CAIFormation::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2:
      CActorHandle::Write(stream, owner);
      return true;
    case 3:
      CActorHandle::Read(stream, owner);
      return true;
    case 4:
      stream.WriteBits(static_cast<uint32_t>(kind), 32);
      for (const Vector3& v : offsets) WriteVector(stream, v);
      for (const Vector3& v : facings) WriteVector(stream, v);
      for (uint8_t byte : assigned) stream.WriteBool(byte != 0);
      for (uint8_t byte : active) stream.WriteBool(byte != 0);
      WriteVector(stream, anchor);
      stream.WriteBits(flags, 32);
      return true;
    case 5: {
      if (StreamBitsLeft(stream) < kValueBits) return false;
      const uint32_t read_kind = stream.ReadBits(32);
      if (read_kind > 9) return false;
      kind = static_cast<int32_t>(read_kind);
      for (Vector3& v : offsets) ReadVector(stream, v);
      for (Vector3& v : facings) ReadVector(stream, v);
      for (uint8_t& byte : assigned) byte = stream.ReadBool() ? 1 : 0;
      for (uint8_t& byte : active) byte = stream.ReadBool() ? 1 : 0;
      ReadVector(stream, anchor);
      flags = stream.ReadBits(32);
      return true;
    }
    default:
      return true;
  }
}
