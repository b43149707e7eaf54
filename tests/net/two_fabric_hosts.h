#pragma once
// Two consoles A (127.0.0.1, the host's player) and B (127.0.0.2) on one
// in-process fabric, in virtual time from 1000 ms, with the slot tables
// each holds; the platform clock is theirs while they exist.
#include "net/slot_table.h"
#include "net/two_player_tables.h"
#include "platform/clock/clock.h"
#include "platform/network/loopback_network.h"

struct TwoFabricHosts {
  TwoFabricHosts() {
    previous = platform::SetClock(&clock);
    FillTwoPlayerTables(kA, kB, slots_a, slots_b);
  }
  ~TwoFabricHosts() { platform::SetClock(previous); }
  TwoFabricHosts(const TwoFabricHosts&) = delete;
  TwoFabricHosts& operator=(const TwoFabricHosts&) = delete;

  const platform::NetAddress4 kA = platform::MakeAddress(127, 0, 0, 1);
  const platform::NetAddress4 kB = platform::MakeAddress(127, 0, 0, 2);
  platform::ManualClock clock{1000};
  platform::IClock* previous = nullptr;
  platform::LoopbackFabric fabric;
  platform::LoopbackHost host_a{fabric, kA};
  platform::LoopbackHost host_b{fabric, kB};
  CNetSlotTable slots_a;
  CNetSlotTable slots_b;
};
