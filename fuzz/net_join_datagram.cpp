// Reads untrusted bytes as the datagrams that reach a console's control port
// before a session: the first byte picks the side (even: the host waiting
// for a console, odd: a console waiting for the host's answer), then each
// datagram is a length byte and that many bytes, sent from the other
// console's address (a length byte with its top bit set sends it from a
// third address). A console joins only through the receive gate, with a
// valid table image that names its start command, and only with the console
// it asked.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_session.h"
#include "platform/network/loopback_network.h"
#include "ui/ui_manager.h"

namespace {

constexpr uint32_t kStartCommandCrc = 0x12345678u;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size == 0) return 0;
  platform::LoopbackFabric fabric;
  platform::LoopbackHost self(fabric, platform::MakeAddress(10, 0, 0, 1));
  static const platform::NetAddress4 other = platform::MakeAddress(10, 0, 0, 2);
  static const platform::NetAddress4 stranger = platform::MakeAddress(10, 0, 0, 3);
  const bool hosting = (data[0] & 1) == 0;
  CNetSession session(&self);
  // The datagrams are due at once; the wait lasts one millisecond.
  for (size_t at = 1; at < size;) {
    const size_t length = data[at] & 0x7Fu;
    const platform::NetAddress4& from = (data[at] & 0x80u) != 0 ? stranger : other;
    ++at;
    const size_t take = length < size - at ? length : size - at;
    fabric.Inject(from, self.OwnAddress(), kControlPort, data + at, take);
    at += take;
  }
  const bool joined =
      hosting ? session.HostSession(kStartCommandCrc, 1) : session.JoinSession(other, kStartCommandCrc, 1);
  if (joined && (session.mode != CNetSession::kModeInSession || session.slots.PlayerCount() != 2))
    __builtin_trap();
  session.Reset();
  CUIManager::Get().in_multiplayer = 0;
  return 0;
}
