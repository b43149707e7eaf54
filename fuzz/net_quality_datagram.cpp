// Reads untrusted bytes as datagrams on the connection-quality port: each
// step is an op byte, an 8-bit length and that many bytes. Op bit 0 sends
// them to a listening host (with bit 1: from a host the lookup probes, to
// the lookup); then the clock advances by op >> 2 ms and both pump. The
// listener never answers with more bytes than it got; the lookup's figures
// stay in range.
#include <cstddef>
#include <cstdint>

#include "core/debug/log.h"
#include "platform/clock/clock.h"
#include "platform/network/connection_quality.h"
#include "platform/network/loopback_network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  platform::ManualClock clock(0xFFFFF000u);
  platform::IClock* previous = platform::SetClock(&clock);
  {
    platform::LoopbackFabric fabric;
    platform::LoopbackHost host(fabric, platform::MakeAddress(10, 0, 0, 1));
    platform::LoopbackHost prober(fabric, platform::MakeAddress(10, 0, 0, 2));
    platform::LoopbackHost peer(fabric, platform::MakeAddress(10, 0, 0, 3));
    const uint8_t reply[19] = {};
    platform::QualityListener listener;
    if (!listener.Enable(host, reply, sizeof reply)) __builtin_trap();
    platform::QualityLookup lookup;
    const platform::NetAddress4 hosts[2] = {host.OwnAddress(), peer.OwnAddress()};
    if (!lookup.Start(prober, hosts, 2, platform::kLookupProbes, platform::kLookupBitsPerSecond)) __builtin_trap();
    const int peer_socket = peer.OpenSocket(platform::kSocketDatagram, platform::kQualityPort);
    for (size_t at = 0; at < size;) {
      const uint8_t op = data[at++];
      const size_t length = at < size ? data[at++] : 0;
      const size_t take = length < size - at ? length : size - at;
      if ((op & 1u) != 0) {
        if ((op & 2u) != 0)
          peer.SendTo(peer_socket, prober.OwnAddress(), data + at, take);
        else
          fabric.Inject(prober.OwnAddress(), host.OwnAddress(), platform::kQualityPort, data + at, take);
      }
      at += take;
      clock.AdvanceMs(op >> 2);
      listener.Pump();
      lookup.Pump();
      for (int i = 0; i < lookup.Count(); ++i) {
        const platform::QualityEntry& entry = lookup.Entry(i);
        if (entry.answers > platform::kLookupProbes || entry.reply_size > platform::kMaxReplyData ||
            entry.rtt_min_ms > entry.rtt_median_ms)
          __builtin_trap();
      }
    }
  }
  platform::SetClock(previous);
  return 0;
}
