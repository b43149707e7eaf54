// Reads untrusted bytes as datagrams on the search port (1002): each is an
// op byte, a 16-bit little-endian length and that many bytes. Op bit 0
// sends them to a searching client (bit 1: from the host's address, else
// from a console of no slot), which lists what it takes (bit 2: searching by
// name); otherwise to a host, which answers queries. Taking a datagram
// never lists more than 16 sessions nor answers anything but a query.
#include <cstddef>
#include <cstdint>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  static platform::ManualClock clock(1000);
  platform::IClock* previous = platform::SetClock(&clock);
  {
    platform::LoopbackFabric fabric;
    platform::LoopbackHost host_network(fabric, platform::MakeAddress(10, 0, 0, 1));
    platform::LoopbackHost client_network(fabric, platform::MakeAddress(10, 0, 0, 2));
    const platform::NetAddress4 stranger = platform::MakeAddress(10, 0, 0, 9);
    CNetSession host(&host_network);
    CNetSession client(&client_network);
    if (!host.StartNetwork()) __builtin_trap();
    NetPlayerSlot record;
    record.address = host_network.OwnAddress();
    host.slots.max_players = 4;
    host.slots.AddHostPlayer(record, true);
    host.host_flag = 1;
    bool by_name = size > 0 && (data[0] & 4u) != 0;
    if (!client.StartSearch(by_name)) __builtin_trap();
    for (size_t at = 0; at + 3 <= size;) {
      const uint8_t op = data[at];
      const size_t length = size_t{data[at + 1]} | (size_t{data[at + 2]} << 8);
      at += 3;
      const size_t take = length < size - at ? length : size - at;
      if ((op & 1u) != 0) {
        const platform::NetAddress4 from = (op & 2u) != 0 ? host_network.OwnAddress() : stranger;
        fabric.Inject(from, client_network.OwnAddress(), kSearchPort, data + at, take);
        client.ListenForHosts();
      } else {
        fabric.Inject(stranger, host_network.OwnAddress(), kSearchPort, data + at, take);
        const uint32_t answers = host.search_answers;
        host.AnswerSearchQuery();
        if (host.search_answers > answers + 1) __builtin_trap();
      }
      at += take;
      if (client.session_list.count > CSessionList::kRecords) __builtin_trap();
    }
  }
  platform::SetClock(previous);
  return 0;
}
