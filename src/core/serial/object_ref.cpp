#include "core/serial/object_ref.h"

void WriteObjectRef(CBitStream& stream, const CSerializable* object) {
  if (object == nullptr) {
    stream.WriteBits(0, 1);
    return;
  }
  stream.WriteBits(1, 1);
  stream.WriteBits(CSerializable::GetId(object), CSerializable::IdWidth());
}

CSerializable* ReadObjectRef(CBitStream& stream) {
  if (stream.ReadBits(1) == 0) return nullptr;
  return CSerializable::FindById(stream.ReadBits(CSerializable::IdWidth()));
}
