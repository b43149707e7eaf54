// Reads untrusted bytes as control packets reaching a client of a
// three-player session on its control port: each datagram is a 16-bit
// little-endian length and that many bytes, and the byte before it picks the
// source (0 the host, 1 another player, 2 a console of no slot, 3 this
// console's own address). Every datagram goes through the endpoint's receive
// gate and, when taken, the session's dispatch.
#include <cstddef>
#include <cstdint>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_session.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "ui/ui_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  static platform::ManualClock clock(1000);
  platform::SetClock(&clock);
  platform::LoopbackFabric fabric;
  platform::LoopbackHost self(fabric, platform::MakeAddress(10, 0, 0, 2));
  const platform::NetAddress4 sources[4] = {platform::MakeAddress(10, 0, 0, 1), platform::MakeAddress(10, 0, 0, 3),
                                            platform::MakeAddress(10, 0, 0, 9), self.OwnAddress()};
  CNetSession session(&self);
  if (!session.StartNetwork()) __builtin_trap();
  NetPlayerSlot record;
  record.address = sources[0];
  session.slots.AddHostPlayer(record, false);
  record.address = self.OwnAddress();
  session.slots.AddPlayer(record, true);
  record.address = sources[1];
  session.slots.AddPlayer(record, false);
  session.mode = CNetSession::kModeInSession;
  for (size_t at = 0; at + 3 <= size;) {
    const platform::NetAddress4& from = sources[data[at] & 3u];
    const size_t length = size_t{data[at + 1]} | (size_t{data[at + 2]} << 8);
    at += 3;
    const size_t take = length < size - at ? length : size - at;
    fabric.Inject(from, self.OwnAddress(), kControlPort, data + at, take);
    at += take;
  }
  for (int frame = 0; frame < 4 && session.control_endpoint.IsOpen(); ++frame) session.ReceiveControlPackets();
  // The local player is never dropped from outside; only the host ends the
  // session.
  if (session.kicked == 0 && session.slots.GetLocalSlot() == nullptr) __builtin_trap();
  if (session.slots.PlayerCount() > CNetSlotTable::kSlots) __builtin_trap();
  session.Reset();
  CUIManager::Get().in_multiplayer = 0;
  return 0;
}
