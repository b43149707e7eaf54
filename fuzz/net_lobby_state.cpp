// Reads untrusted bytes as lobby states (the 369-byte payload of control
// packet 19) reaching the host of a three-player session: each state is a
// source byte (0 this host's own address, 1 player 2, 2 player 3, 3 a
// console of no slot) and 369 bytes (a shorter tail is padded with zeros).
// The codec reads every state and writes the same bytes back; each state
// then goes through the session's lobby handling, which keeps the table's
// players and never takes a state another slot's id names.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/lobby_state.h"
#include "net/net_session.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"
#include "ui/ui_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  static platform::ManualClock clock(1000);
  platform::SetClock(&clock);
  platform::LoopbackFabric fabric;
  platform::LoopbackHost self(fabric, platform::MakeAddress(10, 0, 0, 1));
  const platform::NetAddress4 sources[4] = {self.OwnAddress(), platform::MakeAddress(10, 0, 0, 2),
                                            platform::MakeAddress(10, 0, 0, 3), platform::MakeAddress(10, 0, 0, 9)};
  CNetSession session(&self);
  if (!session.StartNetwork()) __builtin_trap();
  NetPlayerSlot record;
  record.address = sources[0];
  session.slots.AddHostPlayer(record, true);
  for (int i = 1; i < 3; ++i) {
    record.address = sources[i];
    session.slots.AddPlayer(record, false);
  }
  session.host_flag = 1;
  session.mode = CNetSession::kModeHosting;
  for (size_t at = 0; at < size;) {
    const platform::NetAddress4& from = sources[data[at++] & 3u];
    uint8_t payload[LobbyState::kBytes] = {};
    const size_t take = LobbyState::kBytes < size - at ? LobbyState::kBytes : size - at;
    std::memcpy(payload, data + at, take);
    at += take;
    LobbyState state;
    state.Decode(payload);
    uint8_t again[LobbyState::kBytes];
    state.Encode(again);
    if (std::memcmp(payload, again, sizeof payload) != 0) __builtin_trap();
    (void)LobbyStateFault(state);
    uint8_t packet[kControlPacketBytes] = {};
    session.BuildControlPacket(kPacketLobbyState, packet);
    std::memcpy(packet + kControlHeaderBytes, payload, sizeof payload);
    session.ReceiveLobbyState(packet, from);
    if (session.slots.PlayerCount() != 3 || session.slots.GetLocalSlot() == nullptr) __builtin_trap();
  }
  session.Reset();
  CUIManager::Get().in_multiplayer = 0;
  return 0;
}
