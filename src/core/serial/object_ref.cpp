#include "core/serial/object_ref.h"

void WriteObjectRef(CBitStream& stream, const CSerializable* object) {
  const uint32_t width = CSerializable::IdWidth();
  // An object outside the id scheme, or one whose id does not fit the current
  // width, cannot be named: cutting its id down would name another object.
  if (object == nullptr || CSerializable::GetIdWord(object) == CSerializable::kNoIdWord ||
      (width < 32 && (CSerializable::GetId(object) >> width) != 0)) {
    stream.WriteBits(0, 1);
    return;
  }
  stream.WriteBits(1, 1);
  stream.WriteBits(CSerializable::GetId(object), width);
}

uint32_t IdToWrite(uint32_t stored_id) {
  const CSerializable* object = CSerializable::FindById(stored_id);
  return object != nullptr ? CSerializable::GetId(object) : 0;
}

CSerializable* ReadObjectRef(CBitStream& stream) {
  if (stream.ReadBits(1) == 0) return nullptr;
  return CSerializable::FindById(stream.ReadBits(CSerializable::IdWidth()));
}
