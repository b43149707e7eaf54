#pragma once
// Consoles of one session on an in-process fabric: each its own network
// host and session, and the table every console of a running session holds
// (the host's player first, each console's own slot local, everybody fully
// connected).
#include <gtest/gtest.h>

#include "net/net_session.h"
#include "net/slot_table.h"
#include "platform/network/loopback_network.h"

struct FabricConsole {
  FabricConsole(platform::LoopbackFabric& fabric, const platform::NetAddress4& address)
      : network(fabric, address), session(&network) {}
  platform::LoopbackHost network;
  CNetSession session;
};

// Fills `slots` with the players at `addresses` (the first the host's); the
// one at `local` is this console's.
inline void FillConnectedTable(CNetSlotTable& slots, const platform::NetAddress4* addresses, int count, int local) {
  for (int j = 0; j < count; ++j) {
    NetPlayerSlot record;
    record.address = addresses[j];
    NetPlayerSlot* slot = j == 0 ? slots.AddHostPlayer(record, local == j) : slots.AddPlayer(record, local == j);
    ASSERT_NE(slot, nullptr);
    slot->voice_flags |= kVoiceConnected;
  }
}
