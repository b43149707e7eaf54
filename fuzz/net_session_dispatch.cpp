// Reads untrusted bytes as a whole sequence of datagrams reaching the host
// of a three-player session while it gathers its players: join requests,
// joined reports, the mesh's announcements, introductions and contact
// reports, lobby states and every other control packet, between frames of
// the host's lobby. Each step is a source byte; below 4 a datagram follows
// (a 16-bit little-endian length and that many bytes) from the first joiner
// (0, 10.0.0.2), the second (1, 10.0.0.3), a console of no slot (2,
// 10.0.0.9) or the host's own address (3), onto the host's control port;
// 4 and above let a frame of 33 ms pass (the host's lobby step). Whatever
// arrives, the host keeps its own slot and its host flag, never holds more
// players than it wants, and numbers each player once.
#include <cstddef>
#include <cstdint>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_session.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "platform/network/session_keys.h"
#include "ui/ui_manager.h"

namespace {

constexpr uint32_t kLevel = 0x12345678u;

void HostFrame(platform::ManualClock& clock, CNetSession& session) {
  clock.AdvanceMs(33);
  if (session.GameType() == CNetSession::kModeHosting)
    session.Pump();
  else
    session.UpdateLobby();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  static platform::ManualClock clock(1000);
  platform::SetClock(&clock);
  platform::LoopbackFabric fabric;
  platform::LoopbackHost self(fabric, platform::MakeAddress(10, 0, 0, 1));
  const platform::NetAddress4 sources[4] = {platform::MakeAddress(10, 0, 0, 2),
                                            platform::MakeAddress(10, 0, 0, 3),
                                            platform::MakeAddress(10, 0, 0, 9), self.OwnAddress()};
  CNetSession session(&self);
  if (!session.StartHosting(kLevel, 3)) __builtin_trap();
  for (size_t at = 0; at < size;) {
    const uint8_t source = data[at++];
    if (source >= 4) {
      HostFrame(clock, session);
      continue;
    }
    if (at + 2 > size) break;
    const size_t length = size_t{data[at]} | (size_t{data[at + 1]} << 8);
    at += 2;
    const size_t take = length < size - at ? length : size - at;
    fabric.Inject(sources[source], self.OwnAddress(), kControlPort, data + at, take);
    at += take;
  }
  for (int frame = 0; frame < 8; ++frame) HostFrame(clock, session);

  const NetPlayerSlot* local = session.slots.GetLocalSlot();
  if (local == nullptr || (local->flags & kSlotHost) == 0 || session.host_flag != 1) __builtin_trap();
  if (session.slots.PlayerCount() > 3) __builtin_trap();
  for (int i = 0; i < CNetSlotTable::kSlots; ++i) {
    const NetPlayerSlot& a = session.slots.slots[i];
    if (!a.IsUsed()) continue;
    for (int j = i + 1; j < CNetSlotTable::kSlots; ++j) {
      const NetPlayerSlot& b = session.slots.slots[j];
      if (b.IsUsed() && (b.player_id == a.player_id || b.address == a.address)) __builtin_trap();
    }
  }
  session.Reset();
  platform::ClearSessionKeys();
  CUIManager::Get().in_multiplayer = 0;
  return 0;
}
