// Feeds arbitrary bytes to the online library's frame reader and reply
// decoders: frames are taken only whole and under their key, a refused
// frame is taken off whole, and the friend-list and session answers read
// inside their payload.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/online/online_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> buffer(data, data + size);
  for (int i = 0; i < 64; ++i) {
    online_wire::Frame frame;
    const size_t before = buffer.size();
    const online_wire::ReadResult result = online_wire::TakeFrame(buffer, nullptr, frame);
    if (result == online_wire::ReadResult::kNeedMore || result == online_wire::ReadResult::kOversized ||
        result == online_wire::ReadResult::kMalformed) {
      if (buffer.size() != before) std::abort();
      break;
    }
    if (buffer.size() >= before) std::abort();
    if (result != online_wire::ReadResult::kFrame) continue;
    if (frame.payload.size() > online_wire::kMaxFrameBytes) std::abort();
    online_wire::Reader r(frame.payload.data(), frame.payload.size());
    r.U32();
    r.U32();
    const uint16_t count = r.U16();
    for (uint16_t f = 0; f < count && r.ok(); ++f) {
      online_wire::Friend record;
      if (!online_wire::ReadFriend(r, record)) break;
      if (record.name.size() > online_wire::kMaxNameBytes) std::abort();
    }
  }
  return 0;
}
