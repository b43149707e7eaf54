/*
 * Carries datagrams between hosts of one process through a shared queue. SendTo hands each
 * datagram to the fabric's Carry, which may drop or double it and stamps a delivery time; it then
 * stays in in_flight_ until the receiver's ReceiveFrom asks TakeDue for it. Nothing is pushed to a
 * host: time passes only as the platform clock does. Hosts register themselves with the fabric,
 * which does not own them.
 */
#include "platform/network/loopback_network.h"

#include <algorithm>
#include <cstring>

#include "platform/clock/clock.h"

namespace platform {

LoopbackFabric::LoopbackFabric(const LoopbackConditions& conditions) { SetConditions(conditions); }

// Restarts the random sequence too, even when the conditions are the same. Datagrams already in
// flight keep their delivery times.
void LoopbackFabric::SetConditions(const LoopbackConditions& conditions) {
  conditions_ = conditions;
  // Carry subtracts min from max as unsigned numbers, so max must not be the smaller.
  if (conditions_.max_delay_ms < conditions_.min_delay_ms)
    conditions_.max_delay_ms = conditions_.min_delay_ms;
  random_state_ = 0x9E3779B97F4A7C15ull ^ conditions.seed;
}

// splitmix64: a small generator whose sequence depends on the seed alone.
uint32_t LoopbackFabric::Draw() {
  uint64_t z = (random_state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

void LoopbackFabric::Attach(LoopbackHost* host) { hosts_.push_back(host); }

// Datagrams addressed to the host stay in flight and still count towards kMaxInFlight.
void LoopbackFabric::Detach(LoopbackHost* host) {
  hosts_.erase(std::remove(hosts_.begin(), hosts_.end(), host), hosts_.end());
}

LoopbackHost* LoopbackFabric::FindHost(const NetAddress4& address) const {
  for (LoopbackHost* host : hosts_)
    if (host->OwnAddress() == address) return host;
  return nullptr;
}

void LoopbackFabric::Carry(const NetAddress4& from, const NetAddress4& to, uint16_t port, const uint8_t* data,
                           size_t size) {
  ++sent;
  // A rate of 250 loses draws 0 to 249 of 1000. A rate of 0 takes no draw, so switching a rate on
  // or off shifts the draws that follow it.
  if (conditions_.loss_per_mille > 0 && Draw() % 1000 < conditions_.loss_per_mille) {
    ++lost;
    return;
  }
  int copies = 1;
  if (conditions_.duplicate_per_mille > 0 && Draw() % 1000 < conditions_.duplicate_per_mille) {
    copies = 2;
    ++duplicated;
  }
  const uint32_t now = Clock().TickCount();
  for (int copy = 0; copy < copies; ++copy) {
    // When only the second copy finds the queue full, it counts as lost although the first still
    // travels.
    if (in_flight_.size() >= kMaxInFlight) {
      ++lost;
      return;
    }
    const uint32_t spread = conditions_.max_delay_ms - conditions_.min_delay_ms;
    // The + 1 makes the maximum reachable: for 10 to 30 ms, Draw() % 21 adds 0 to 20.
    const uint32_t delay = conditions_.min_delay_ms + (spread > 0 ? Draw() % (spread + 1) : 0);
    Datagram datagram;
    datagram.deliver_at = now + delay;
    datagram.order = next_order_++;
    datagram.from = from;
    datagram.to = to;
    datagram.port = port;
    datagram.bytes.assign(data, data + size);
    in_flight_.push_back(std::move(datagram));
  }
}

// Takes no random draw and leaves the counters alone, so it does not disturb a seeded run. The
// size is not held to kMaxDatagramBytes as in SendTo.
void LoopbackFabric::Inject(const NetAddress4& from, const NetAddress4& to, uint16_t port,
                            const uint8_t* data, size_t size) {
  if (in_flight_.size() >= kMaxInFlight || (data == nullptr && size > 0)) return;
  Datagram datagram;
  datagram.deliver_at = Clock().TickCount();
  datagram.order = next_order_++;
  datagram.from = from;
  datagram.to = to;
  datagram.port = port;
  if (size > 0) datagram.bytes.assign(data, data + size);
  in_flight_.push_back(std::move(datagram));
}

bool LoopbackFabric::TakeDue(const NetAddress4& to, uint16_t port, Datagram* out) {
  const uint32_t now = Clock().TickCount();
  auto best = in_flight_.end();
  for (auto it = in_flight_.begin(); it != in_flight_.end(); ++it) {
    if (it->to != to || it->port != port) continue;
    // Due when its time has come (tick counts compared across a wrap).
    if (static_cast<int32_t>(now - it->deliver_at) < 0) continue;
    // The earliest delivery time wins, and the send order breaks ties. Sent at 100 with 30 ms
    // delay and at 105 with 10 ms, the second is due at 115 and is taken before the first, due at
    // 130.
    if (best == in_flight_.end() || static_cast<int32_t>(it->deliver_at - best->deliver_at) < 0 ||
        (it->deliver_at == best->deliver_at && it->order < best->order))
      best = it;
  }
  if (best == in_flight_.end()) return false;
  *out = std::move(*best);
  in_flight_.erase(best);
  return true;
}

// The fabric must outlive the host, whose destructor detaches from it.
LoopbackHost::LoopbackHost(LoopbackFabric& fabric, const NetAddress4& address)
    : fabric_(fabric), address_(address) {
  fabric_.Attach(this);
}

LoopbackHost::~LoopbackHost() { fabric_.Detach(this); }

int LoopbackHost::Startup() {
  ++startups;
  return 0;
}

int LoopbackHost::OpenSocket(int kind, uint16_t port) {
  if (kind != kSocketDatagram && kind != kSocketBroadcast && kind != kSocketVoice) {
    last_error_ = kNetErrorGeneric;
    return -1;
  }
  // One socket per port on a host, because datagrams are matched by address and port alone.
  for (const auto& [handle, bound] : sockets_) {
    if (bound == port) {
      last_error_ = kNetErrorGeneric;  // the port is in use
      return -1;
    }
  }
  // Handles are not reused, so one that was closed finds no socket later.
  const int handle = next_handle_++;
  sockets_[handle] = port;
  return handle;
}

void LoopbackHost::CloseSocket(int handle) { sockets_.erase(handle); }

// The size returned means only that the fabric was given the datagram; it may still be lost, or
// have no host at its destination.
int LoopbackHost::SendTo(int handle, const NetAddress4& to, const uint8_t* data, size_t size) {
  const auto it = sockets_.find(handle);
  if (it == sockets_.end() || data == nullptr || size > kMaxDatagramBytes || !link_active) {
    last_error_ = kNetErrorGeneric;
    return -1;
  }
  // Each receiver gets its own Carry, so loss, doubling and delay are drawn separately and `sent`
  // rises once per receiver.
  if (to == BroadcastAddress()) {
    // Every other console on the fabric.
    for (const LoopbackHost* host : fabric_.hosts_)
      if (host != this) fabric_.Carry(address_, host->address_, it->second, data, size);
  } else {
    fabric_.Carry(address_, to, it->second, data, size);
  }
  return static_cast<int>(size);
}

// The datagram leaves the fabric even if it does not fit: 100 bytes read into a 32-byte buffer
// return 100, and the other 68 are gone.
int LoopbackHost::ReceiveFrom(int handle, uint8_t* buffer, size_t capacity, NetAddress4* from) {
  const auto it = sockets_.find(handle);
  if (it == sockets_.end()) {
    last_error_ = kNetErrorGeneric;
    return -1;
  }
  LoopbackFabric::Datagram datagram;
  if (!fabric_.TakeDue(address_, it->second, &datagram)) {
    last_error_ = kNetErrorWouldBlock;
    return -1;
  }
  // An empty datagram has no bytes to copy (and no storage behind them).
  if (buffer != nullptr && capacity > 0 && !datagram.bytes.empty())
    std::memcpy(buffer, datagram.bytes.data(), std::min(capacity, datagram.bytes.size()));
  if (from != nullptr) *from = datagram.from;
  return static_cast<int>(datagram.bytes.size());
}

}  // namespace platform
