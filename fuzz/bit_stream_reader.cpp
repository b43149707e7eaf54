// Reads untrusted bytes as a bit stream. The input drives its own reading:
// a 3-bit operation code, then the operation's reads, until the stream ends.
// The bytes sit in a heap block of exactly their length, so any read past
// the end is seen by the address sanitizer.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), size, false);

  char text[300];
  uint8_t block[64];
  float floats[16];
  for (int step = 0; step < 4096; ++step) {
    const uint32_t before = stream.GetPosition();
    switch (stream.ReadBits(3)) {
      case 0: stream.ReadBits(stream.ReadBits(5) + 1); break;
      case 1: stream.ReadBool(); break;
      case 2: stream.ReadString(text, stream.ReadBits(9) % (sizeof text + 1)); break;
      case 3: stream.ReadBytes(block, stream.ReadBits(6)); break;
      case 4: stream.ReadU64(); stream.ReadVector3(floats); break;
      case 5: stream.AlignToByte(); stream.PeekRecordKind(); break;
      case 6: stream.SetPosition(stream.ReadBits(32) % (stream.GetSize() + 2)); break;
      default: {
        stream.ReadMatrix(floats);
        CList<CSerializable*> refs;
        SerializeObjectRefs(3, refs, stream);
        CList<uint32_t> values;
        SerializeValueList(5, values, stream);
        break;
      }
    }
    if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
    if (stream.GetPosition() == stream.GetSize() && before == stream.GetPosition()) break;
  }
  return 0;
}
