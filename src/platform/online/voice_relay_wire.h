#pragma once
// The voice relay's datagrams: voice packets a signed-in game sends through
// the online service's UDP relay (the same host and port number as the
// service's TCP), and what the relay forwards. Every datagram is tagged
// with HMAC-SHA256 under the session key of a logon: one going up under the
// sender's, one coming down under the recipient's. Sequence numbers rise
// per logon and per direction, so a replayed datagram is refused. Numbers
// are little-endian.
//
//   up:   u8 kind (1 voice, 2 hello), u64 user id, u32 user flags,
//         u32 sequence, 8-byte session id, u32 recipient's game address
//         (0 in a hello), u16 length, the payload, the tag
//   down: u8 kind 3, u32 sender's game address, u32 sequence, 8-byte
//         session id, u16 length, the payload, the tag
//
// A hello carries no payload: it tells the relay where the logon's
// datagrams come from (and so where to forward to it).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/online/online_wire.h"

namespace online_wire {

inline constexpr uint8_t kRelayVoice = 1;
inline constexpr uint8_t kRelayHello = 2;
inline constexpr uint8_t kRelayForwarded = 3;
// The largest payload a relay datagram carries (a voice packet is at most
// 3 + 10 * 5 bytes).
inline constexpr size_t kRelayPayloadBytes = 256;
inline constexpr size_t kRelayUpHeaderBytes = 1 + 8 + 4 + 4 + 8 + 4 + 2;
inline constexpr size_t kRelayDownHeaderBytes = 1 + 4 + 4 + 8 + 2;
inline constexpr size_t kRelayMaxDatagramBytes = kRelayUpHeaderBytes + kRelayPayloadBytes + kTagBytes;

struct RelayUp {
  uint8_t kind = 0;
  uint64_t user_id = 0;
  uint32_t user_flags = 0;
  uint32_t sequence = 0;
  std::array<uint8_t, 8> session{};
  uint32_t to_address = 0;
  std::vector<uint8_t> payload;
};

struct RelayDown {
  uint32_t from_address = 0;
  uint32_t sequence = 0;
  std::array<uint8_t, 8> session{};
  std::vector<uint8_t> payload;
};

// The datagram, tagged under `key`; empty when the payload is too long.
std::vector<uint8_t> WriteRelayUp(const RelayUp& up, const Key& key);
std::vector<uint8_t> WriteRelayDown(const RelayDown& down, const Key& key);

// Reads an untrusted up datagram without its tag (the relay first finds
// the sender's key by the user it names): null when sound, else what is
// wrong (a size that is not the header's, a payload above the bound, an
// unknown kind, a hello with a payload).
const char* ReadRelayUp(const uint8_t* data, size_t size, RelayUp* up);
// Whether the datagram's last 32 bytes are its tag under `key` (in
// constant time).
bool RelayTagValid(const uint8_t* data, size_t size, const Key& key);
// Reads an untrusted down datagram and checks its tag under `key`: null
// when sound, else what is wrong.
const char* ReadRelayDown(const uint8_t* data, size_t size, const Key& key, RelayDown* down);

}  // namespace online_wire
