#pragma once
// Consoles of one session on an in-process fabric: each its own network
// host and session, and the table every console of a running session holds
// (the host's player first, each console's own slot local, everybody fully
// connected).
#include <gtest/gtest.h>

#include <memory>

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

// Builds a console at each of `count` addresses, each with its session's
// network started and the connected table, in session; console 0 hosts.
inline void StartConnectedConsoles(platform::LoopbackFabric& fabric, const platform::NetAddress4* addresses, int count,
                                   std::unique_ptr<FabricConsole>* consoles) {
  for (int i = 0; i < count; ++i) consoles[i] = std::make_unique<FabricConsole>(fabric, addresses[i]);
  for (int i = 0; i < count; ++i) {
    CNetSession& session = consoles[i]->session;
    ASSERT_TRUE(session.StartNetwork());
    FillConnectedTable(session.slots, addresses, count, i);
    session.mode = CNetSession::kModeInSession;
    session.host_flag = i == 0 ? 1 : 0;
    session.ResetTimers();
  }
}
