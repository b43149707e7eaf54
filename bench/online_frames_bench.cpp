// The online library's frame pump with a friend list of 100: the reply
// frame checked under the session key and its friends read.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/online/online_wire.h"

namespace {

// Times a client's handling of one reply: unpacking a keyed frame, then decoding its 100 friends.
// The frame is built once before the loop.
void BM_OnlineFriendListFramePump(benchmark::State& state) {
  online_wire::Key key{};
  key[0] = 1;
  online_wire::Writer w;
  w.U32(1);
  w.U32(0);
  w.U16(100);
  for (int i = 0; i < 100; ++i) {
    online_wire::Friend f;
    f.user_id = 1000 + static_cast<uint64_t>(i);
    f.name = "friend" + std::to_string(i);
    // The mask keeps bits 0, 1, 3 and 4, so states vary between entries: 7 gives 3 and 31 gives
    // 27.
    f.state = static_cast<uint32_t>(i & 0x1B);
    online_wire::WriteFriend(w, f);
  }
  std::vector<uint8_t> frame;
  online_wire::AppendFrame(frame, {static_cast<uint16_t>(online_wire::kGetFriends | online_wire::kReplyBit), 2, w.bytes},
                           &key);
  for (auto _ : state) {
    // TakeFrame gets a fresh copy it may modify; the copy is part of the measured time.
    std::vector<uint8_t> buffer = frame;
    online_wire::Frame taken;
    online_wire::TakeFrame(buffer, &key, taken);
    online_wire::Reader r(taken.payload.data(), taken.payload.size());
    // These reads must follow the order written above: two 32-bit values, then the count.
    r.U32();
    r.U32();
    const uint16_t count = r.U16();
    std::vector<online_wire::Friend> list(count);
    for (online_wire::Friend& f : list) online_wire::ReadFriend(r, f);
    benchmark::DoNotOptimize(list.data());
  }
}
BENCHMARK(BM_OnlineFriendListFramePump);

}  // namespace
