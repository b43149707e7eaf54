// Reads untrusted bytes as voice relay datagrams: the first byte picks the
// direction (even: one the relay takes from a game, odd: one a game takes
// from the relay), the rest is the datagram. Both are read under the key of
// all zero bytes (the seeds are tagged under it). A datagram read as sound
// holds a payload within the bound, its declared length matching its size,
// and writes back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/online/voice_relay_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const online_wire::Key key{};
  const uint8_t* datagram = data + 1;
  const size_t length = size - 1;
  if ((data[0] & 1) == 0) {
    online_wire::RelayUp up;
    if (online_wire::ReadRelayUp(datagram, length, &up) != nullptr) return 0;
    if (up.payload.size() > online_wire::kRelayPayloadBytes) std::abort();
    if (online_wire::RelayTagValid(datagram, length, key)) {
      const std::vector<uint8_t> again = online_wire::WriteRelayUp(up, key);
      if (again.size() != length || !std::equal(again.begin(), again.end(), datagram)) std::abort();
    }
  } else {
    online_wire::RelayDown down;
    if (online_wire::ReadRelayDown(datagram, length, key, &down) != nullptr) return 0;
    if (down.payload.empty() || down.payload.size() > online_wire::kRelayPayloadBytes) std::abort();
    const std::vector<uint8_t> again = online_wire::WriteRelayDown(down, key);
    if (again.size() != length || !std::equal(again.begin(), again.end(), datagram)) std::abort();
  }
  return 0;
}
