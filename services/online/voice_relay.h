#pragma once
// The service's voice relay: it forwards a signed-in game's voice packets
// to another member of the same session, and to nobody else. Its members
// are the live logons (their user, session key and name), each with the
// session id and game address its published presence names and, once a
// signed datagram of it came, the UDP address it sends from.
//
// A datagram is forwarded only when it is sound, names a live logon and
// carries that logon's tag with a rising sequence, its sender is not
// voice-banned, its sender's presence
// names the session it relays to, and its recipient is another member of
// that session whose address the relay knows, who has not muted the sender
// and whom the sender has not muted; never back to its sender.
// Every other datagram is dropped; each reason is logged once per source.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/online/online_wire.h"
#include "platform/online/voice_relay_wire.h"

namespace online_service {

// An IPv4 UDP address in host order.
struct UdpPeer {
  uint32_t address = 0;
  uint16_t port = 0;
  bool operator==(const UdpPeer& other) const { return address == other.address && port == other.port; }
};

class VoiceRelay {
 public:
  static constexpr size_t kMaxLoggedDrops = 256;

  struct Member {
    uint64_t user_id = 0;
    uint32_t user_flags = 0;
    online_wire::Key key{};
    std::string name;
    std::array<uint8_t, 8> session{};
    uint32_t game_address = 0;
    bool have_peer = false;
    UdpPeer peer;
    uint32_t last_in = 0;
    uint32_t next_out = 1;
    // The users this member's account muted: user id and the low two bits
    // of the user flags.
    std::set<std::pair<uint64_t, uint32_t>> mutes;
    bool Mutes(const Member& other) const { return mutes.count({other.user_id, other.user_flags & 3u}) != 0; }
  };

  struct Outcome {
    bool forward = false;
    UdpPeer to;
    std::vector<uint8_t> bytes;
    // What to log (empty: nothing, a drop already logged for its source).
    std::string log;
  };

  // A logon `id` (the connection) began; a new logon starts its sequences.
  void Join(int id, uint64_t user_id, uint32_t user_flags, const online_wire::Key& key, const std::string& name);
  // The logon's published presence.
  void SetPresence(int id, const std::array<uint8_t, 8>& session, uint32_t game_address);
  // The logon's mute list as its account holds it now.
  void SetMutes(int id, const std::vector<online_wire::MuteEntry>& list);
  void Leave(int id);
  const Member* Find(int id) const;

  // Takes one untrusted datagram from `from`.
  Outcome Take(const uint8_t* data, size_t size, const UdpPeer& from);

  uint64_t forwarded = 0;
  uint64_t dropped = 0;

 private:
  Outcome Drop(const UdpPeer& from, const char* reason, const std::string& who);

  std::map<int, Member> members_;
  std::set<std::pair<uint64_t, std::string>> logged_;
  std::set<std::pair<std::string, std::string>> forwarded_pairs_;
};

// "A.B.C.D:PORT".
std::string PeerText(const UdpPeer& peer);

}  // namespace online_service
