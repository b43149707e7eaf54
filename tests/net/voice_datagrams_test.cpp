#include "net/voice_datagrams.h"

#include <gtest/gtest.h>

#include "net/net_socket.h"
#include "net/slot_table.h"
#include "platform/network/loopback_network.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"

namespace {

using platform::MakeAddress;
using platform::NetAddress4;

constexpr uint32_t kAxis = 0xA0;
constexpr uint32_t kAllies = 0xA1;

// Three consoles' voice sockets on one fabric: the local player 127.0.0.1
// (Allies), 127.0.0.2 (Allies) and 127.0.0.3 (Axis); 127.0.0.9 holds no
// slot. The roster gives the players their factions; the game runs (the
// front end is not active).
class VoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(sockets_[i].Open(*hosts_[i], platform::kSocketVoice, kVoicePort));
    const uint32_t factions[3] = {kAllies, kAllies, kAxis};
    for (int i = 0; i < 3; ++i) {
      NetPlayerSlot record;
      record.address = hosts_[i]->OwnAddress();
      NetPlayerSlot* slot = i == 0 ? table_.AddHostPlayer(record, true) : table_.AddPlayer(record, false);
      ASSERT_NE(slot, nullptr);
      auto* player = new CPlayerRecord(CPlayerRecord::Blank{});
      player->player_id = static_cast<int32_t>(slot->player_id);
      player->faction = factions[i];
      CPlayerManager::Get().records.push_back(player);
    }
  }
  void TearDown() override { CPlayerManager::Get().DeleteAllPlayers(); }

  void Talk(int from, uint16_t bytes = 40) {
    uint8_t payload[VoiceDatagram::kPayloadBytes] = {};
    sockets_[from].SendDatagram(hosts_[0]->OwnAddress(), payload, bytes, nullptr);
  }
  // The length of the next datagram the local console reads (0 when it was
  // dropped), or -1 when nothing came.
  int Heard() {
    VoiceDatagram voice;
    voice.length = 0xFFFF;
    ReceiveVoice(sockets_[0], table_, &voice);
    return voice.length == 0xFFFF ? -1 : voice.length;
  }

  platform::LoopbackFabric fabric_;
  platform::LoopbackHost host0_{fabric_, MakeAddress(127, 0, 0, 1)};
  platform::LoopbackHost host1_{fabric_, MakeAddress(127, 0, 0, 2)};
  platform::LoopbackHost host2_{fabric_, MakeAddress(127, 0, 0, 3)};
  platform::LoopbackHost stranger_{fabric_, MakeAddress(127, 0, 0, 9)};
  platform::LoopbackHost* hosts_[4] = {&host0_, &host1_, &host2_, &stranger_};
  CNetSocket sockets_[4];
  CNetSlotTable table_;
};

TEST_F(VoiceTest, WhatTheLocalPlayerHearsByCase) {
  struct Case {
    const char* name;
    int from;
    uint8_t local_flags;  // added to the local slot's flags
    uint16_t bytes;
    int heard;
  };
  const Case cases[] = {
      {"a player of the same faction", 1, 0, 40, 40},
      {"a player of another faction", 2, 0, 40, 0},
      {"another faction, the listener's slot in the lobby", 2, kSlotLobby, 40, 40},
      {"an address of no slot", 3, 0, 40, 0},
      {"an address of no slot, the listener in the lobby", 3, kSlotLobby, 40, 0},
      {"a full 1304-byte datagram", 1, 0, 1304, 1304},
  };
  NetPlayerSlot* local = table_.GetLocalSlot();
  const uint8_t flags = local->flags;
  for (const Case& c : cases) {
    local->flags = static_cast<uint8_t>(flags | c.local_flags);
    Talk(c.from, c.bytes);
    EXPECT_EQ(Heard(), c.heard) << c.name;
  }
  // Nothing waiting is not a datagram; a socket of another kind reads
  // nothing.
  VoiceDatagram voice;
  EXPECT_FALSE(ReceiveVoice(sockets_[0], table_, &voice));
  CNetSocket control;
  ASSERT_TRUE(control.Open(host0_, platform::kSocketDatagram, 1001));
  EXPECT_FALSE(ReceiveVoice(control, table_, &voice));
}

TEST_F(VoiceTest, WithoutALocalSlotNothingIsHeardOrSent) {
  CNetSlotTable remote_only;
  NetPlayerSlot record;
  record.address = host1_.OwnAddress();
  remote_only.AddPlayer(record, false);
  Talk(1);
  VoiceDatagram voice;
  EXPECT_FALSE(ReceiveVoice(sockets_[0], remote_only, &voice));
  EXPECT_EQ(voice.length, 0);
  const uint64_t sent = fabric_.sent;
  voice.length = 10;
  EXPECT_TRUE(SendVoice(sockets_[0], remote_only, voice, record));
  EXPECT_EQ(fabric_.sent, sent);
}

TEST_F(VoiceTest, TheLocalPlayerTalksToItsOwnFactionAndToLobbySlots) {
  VoiceDatagram voice;
  voice.length = 20;
  const NetPlayerSlot& own = *table_.GetLocalSlot();
  uint64_t sent = fabric_.sent;
  EXPECT_TRUE(SendVoice(sockets_[0], table_, voice, own));
  EXPECT_EQ(fabric_.sent - sent, 1u);  // the Allies player only
  table_.GetNthUsed(2)->flags |= kSlotLobby;
  sent = fabric_.sent;
  EXPECT_TRUE(SendVoice(sockets_[0], table_, voice, own));
  EXPECT_EQ(fabric_.sent - sent, 2u);
  // A link that refuses every send ends the loop with false.
  host0_.link_active = false;
  EXPECT_FALSE(SendVoice(sockets_[0], table_, voice, own));
}

}  // namespace
