#pragma once
// The headless network: an in-process fabric of consoles, each a
// LoopbackHost with its own address. Datagrams travel through the fabric,
// which can lose, duplicate, delay and so reorder them from a seeded
// generator; they are delivered by the platform clock, so a test that drives
// a manual clock decides when they arrive. A test can act as a crafted peer
// by sending from a host of its own.
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "platform/network/network.h"

namespace platform {

// What the fabric does to each datagram. Rates are in thousandths.
struct LoopbackConditions {
  uint32_t seed = 1;
  uint32_t loss_per_mille = 0;
  uint32_t duplicate_per_mille = 0;
  // Each copy arrives after a delay drawn evenly from [min, max] ms; a wider
  // range reorders more.
  uint32_t min_delay_ms = 0;
  uint32_t max_delay_ms = 0;
};

class LoopbackHost;

class LoopbackFabric {
 public:
  // Datagrams in flight beyond this many are dropped.
  static constexpr size_t kMaxInFlight = 4096;

  explicit LoopbackFabric(const LoopbackConditions& conditions = {});
  LoopbackFabric(const LoopbackFabric&) = delete;
  LoopbackFabric& operator=(const LoopbackFabric&) = delete;

  void SetConditions(const LoopbackConditions& conditions);
  // Puts a datagram on the fabric as if `from` had sent it from its socket of
  // `port`: due at once, whatever the conditions (a test acting as a peer).
  void Inject(const NetAddress4& from, const NetAddress4& to, uint16_t port, const uint8_t* data,
              size_t size);
  const LoopbackConditions& Conditions() const { return conditions_; }
  size_t InFlight() const { return in_flight_.size(); }
  // Datagrams sent, lost and duplicated so far.
  uint64_t sent = 0;
  uint64_t lost = 0;
  uint64_t duplicated = 0;

 private:
  friend class LoopbackHost;
  struct Datagram {
    uint32_t deliver_at = 0;  // platform tick count
    uint64_t order = 0;
    NetAddress4 from;
    NetAddress4 to;
    uint16_t port = 0;
    std::vector<uint8_t> bytes;
  };

  void Attach(LoopbackHost* host);
  void Detach(LoopbackHost* host);
  LoopbackHost* FindHost(const NetAddress4& address) const;
  void Carry(const NetAddress4& from, const NetAddress4& to, uint16_t port, const uint8_t* data, size_t size);
  // Takes the earliest due datagram for (to, port); false when none is due.
  bool TakeDue(const NetAddress4& to, uint16_t port, Datagram* out);
  uint32_t Draw();

  LoopbackConditions conditions_;
  uint64_t random_state_ = 0;
  uint64_t next_order_ = 0;
  std::vector<LoopbackHost*> hosts_;
  std::deque<Datagram> in_flight_;
};

class LoopbackHost final : public INetwork {
 public:
  LoopbackHost(LoopbackFabric& fabric, const NetAddress4& address);
  ~LoopbackHost() override;
  LoopbackHost(const LoopbackHost&) = delete;
  LoopbackHost& operator=(const LoopbackHost&) = delete;

  int Startup() override;
  bool LinkActive() override { return link_active; }
  NetAddress4 OwnAddress() override { return address_; }
  int OpenSocket(int kind, uint16_t port) override;
  void CloseSocket(int handle) override;
  int SendTo(int handle, const NetAddress4& to, const uint8_t* data, size_t size) override;
  int ReceiveFrom(int handle, uint8_t* buffer, size_t capacity, NetAddress4* from) override;
  int LastError() override { return last_error_; }
  void SetLastError(int code) override { last_error_ = code; }

  bool link_active = true;
  uint32_t startups = 0;

 private:
  LoopbackFabric& fabric_;
  NetAddress4 address_;
  int next_handle_ = 1;
  std::map<int, uint16_t> sockets_;  // handle -> port
  int last_error_ = kNetErrorNone;
};

}  // namespace platform
