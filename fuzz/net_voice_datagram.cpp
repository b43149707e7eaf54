// Reads untrusted bytes as voice datagrams reaching a console of a
// three-player session on its voice port (1003): each is an op byte, a
// 16-bit little-endian length and that many bytes. Op & 3 picks the source
// (0 a player of the same faction, 1 of another, 2 a console of no slot,
// 3 this console); op bit 2 sets the listener's lobby flag. What is taken
// never exceeds the payload, and nothing from no slot is ever heard.
#include <cstddef>
#include <cstdint>

#include "core/debug/log.h"
#include "net/net_socket.h"
#include "net/slot_table.h"
#include "net/voice_datagrams.h"
#include "platform/network/loopback_network.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  platform::LoopbackFabric fabric;
  platform::LoopbackHost self(fabric, platform::MakeAddress(10, 0, 0, 1));
  const platform::NetAddress4 sources[4] = {platform::MakeAddress(10, 0, 0, 2), platform::MakeAddress(10, 0, 0, 3),
                                            platform::MakeAddress(10, 0, 0, 9), self.OwnAddress()};
  CNetSocket socket;
  if (!socket.Open(self, platform::kSocketVoice, kVoicePort)) __builtin_trap();
  CNetSlotTable slots;
  const uint32_t factions[3] = {1, 1, 2};
  const platform::NetAddress4 addresses[3] = {self.OwnAddress(), sources[0], sources[1]};
  for (int i = 0; i < 3; ++i) {
    NetPlayerSlot record;
    record.address = addresses[i];
    NetPlayerSlot* slot = i == 0 ? slots.AddHostPlayer(record, true) : slots.AddPlayer(record, false);
    auto* player = new CPlayerRecord(CPlayerRecord::Blank{});
    player->player_id = static_cast<int32_t>(slot->player_id);
    player->faction = factions[i];
    CPlayerManager::Get().records.push_back(player);
  }
  NetPlayerSlot* local = slots.GetLocalSlot();
  for (size_t at = 0; at + 3 <= size;) {
    const uint8_t op = data[at];
    const size_t length = size_t{data[at + 1]} | (size_t{data[at + 2]} << 8);
    at += 3;
    const size_t take = length < size - at ? length : size - at;
    local->flags = static_cast<uint8_t>((op & 4u) != 0 ? local->flags | kSlotLobby : local->flags & ~kSlotLobby);
    fabric.Inject(sources[op & 3u], self.OwnAddress(), kVoicePort, data + at, take);
    at += take;
    VoiceDatagram voice;
    const bool heard = ReceiveVoice(socket, slots, &voice);
    if (voice.length > VoiceDatagram::kPayloadBytes || (heard && (op & 3u) == 2u)) __builtin_trap();
  }
  CPlayerManager::Get().DeleteAllPlayers();
  return 0;
}
