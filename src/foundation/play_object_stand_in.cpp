#include "foundation/play_object_stand_in.h"

#include "core/serial/object_ref.h"

void CPlayObjectStandIn::Serialize(CBitStream& stream, int pass) {
  switch (pass) {
    case 2: WriteObjectRef(stream, link); break;
    case 3: link = ReadObjectRef(stream); break;
    case 4: stream.WriteBits(value, 32); break;
    case 5: value = stream.ReadBits(32); break;
    default: break;
  }
}
