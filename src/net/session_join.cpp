// The least join of two consoles into one session, before the main loop: a
// join request and its answer on the join port, then the same two-slot
// table on both. The lobby's own steps (match search, slot choices, ready
// flags) stay the stand-ins of session_lobby.cpp.
//
// Both datagrams are 12 bytes: a 4-byte tag, the join version and the CRC
// of the start command, each little-endian 32 bits. Anything else that
// reaches the join socket is ignored.
#include <chrono>
#include <cstring>
#include <string>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "net/net_session.h"
#include "net/net_socket.h"
#include "net/wire_bytes.h"
#include "platform/network/network.h"
#include "ui/ui_manager.h"

namespace {

constexpr uint32_t kJoinRequestTag = 0x4E4A5153u;  // "SQJN"
constexpr uint32_t kJoinAcceptTag = 0x43415153u;   // "SQAC"
constexpr uint32_t kJoinRefuseTag = 0x4F4E5153u;   // "SQNO": another start command
constexpr uint32_t kJoinVersion = 1;
constexpr size_t kJoinDatagramBytes = 12;
// The joiner asks again after this long without an answer.
constexpr uint32_t kRequestRepeatMs = 250;
// The host answers a request this many times (a lost answer leaves the
// joiner waiting alone).
constexpr int kAcceptCopies = 3;

struct JoinDatagram {
  uint32_t tag = 0;
  uint32_t version = 0;
  uint32_t crc = 0;
};

void SendJoinDatagram(platform::INetwork& network, int handle, const platform::NetAddress4& to, uint32_t tag,
                      uint32_t crc) {
  uint8_t bytes[kJoinDatagramBytes];
  wire::PutU32(bytes, tag);
  wire::PutU32(bytes + 4, kJoinVersion);
  wire::PutU32(bytes + 8, crc);
  network.SendTo(handle, to, bytes, sizeof bytes);
}

// The next join datagram waiting for the socket, or false when none does.
// Datagrams of another size are dropped unread.
bool ReceiveJoinDatagram(platform::INetwork& network, int handle, JoinDatagram* out, platform::NetAddress4* from) {
  for (;;) {
    uint8_t bytes[kJoinDatagramBytes + 1];
    const int received = network.ReceiveFrom(handle, bytes, sizeof bytes, from);
    if (received < 0) return false;
    if (static_cast<size_t>(received) != kJoinDatagramBytes) {
      LOG_DEBUG("net", "join: a datagram of %d bytes is ignored", received);
      continue;
    }
    out->tag = wire::GetU32(bytes);
    out->version = wire::GetU32(bytes + 4);
    out->crc = wire::GetU32(bytes + 8);
    return true;
  }
}

std::string AddressText(const platform::NetAddress4& address) {
  return std::to_string(address.bytes[0]) + "." + std::to_string(address.bytes[1]) + "." +
         std::to_string(address.bytes[2]) + "." + std::to_string(address.bytes[3]);
}

using JoinClock = std::chrono::steady_clock;

uint64_t MsSince(JoinClock::time_point start) {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(JoinClock::now() - start).count());
}

}  // namespace

bool CNetSession::HostSession(uint32_t start_command_crc, uint32_t timeout_ms) {
  TraceCall("CNetSession::HostSession");
  platform::INetwork& network = Network();
  if (!network.LinkActive() || network.Startup() != 0) return false;
  const int handle = network.OpenSocket(platform::kSocketDatagram, kJoinPort);
  if (handle < 0) {
    LOG_ERROR("net", "join: the join port cannot be opened (error %d)", network.LastError());
    return false;
  }
  const platform::NetAddress4 own = network.OwnAddress();
  LOG_INFO("net", "join: hosting at %s, waiting for a console", AddressText(own).c_str());
  const JoinClock::time_point start = JoinClock::now();
  bool joined = false;
  platform::NetAddress4 joiner;
  while (!joined && MsSince(start) < timeout_ms) {
    network.WaitForDatagram(handle, 50);
    JoinDatagram datagram;
    platform::NetAddress4 from;
    while (!joined && ReceiveJoinDatagram(network, handle, &datagram, &from)) {
      if (datagram.tag != kJoinRequestTag || datagram.version != kJoinVersion || from == own) continue;
      if (datagram.crc != start_command_crc) {
        LOG_WARN("net", "join: %s starts another command (%08X, here %08X); refused", AddressText(from).c_str(),
                 datagram.crc, start_command_crc);
        SendJoinDatagram(network, handle, from, kJoinRefuseTag, start_command_crc);
        continue;
      }
      for (int copy = 0; copy < kAcceptCopies; ++copy)
        SendJoinDatagram(network, handle, from, kJoinAcceptTag, start_command_crc);
      joiner = from;
      joined = true;
    }
  }
  network.CloseSocket(handle);
  network.SetLastError(platform::kNetErrorNone);
  if (!joined) {
    LOG_ERROR("net", "join: no console joined within %u ms", timeout_ms);
    return false;
  }
  LOG_INFO("net", "join: %s joined", AddressText(joiner).c_str());
  return EnterJoinedSession(own, joiner, true);
}

bool CNetSession::JoinSession(const platform::NetAddress4& host, uint32_t start_command_crc, uint32_t timeout_ms) {
  TraceCall("CNetSession::JoinSession");
  platform::INetwork& network = Network();
  if (!network.LinkActive() || network.Startup() != 0) return false;
  const platform::NetAddress4 own = network.OwnAddress();
  if (host == own) {
    LOG_ERROR("net", "join: %s is this console's own address", AddressText(host).c_str());
    return false;
  }
  const int handle = network.OpenSocket(platform::kSocketDatagram, kJoinPort);
  if (handle < 0) {
    LOG_ERROR("net", "join: the join port cannot be opened (error %d)", network.LastError());
    return false;
  }
  LOG_INFO("net", "join: asking %s from %s", AddressText(host).c_str(), AddressText(own).c_str());
  const JoinClock::time_point start = JoinClock::now();
  JoinClock::time_point last_request;
  bool asked = false;
  int answer = 0;  // 1 accepted, -1 refused
  while (answer == 0 && MsSince(start) < timeout_ms) {
    if (!asked || MsSince(last_request) >= kRequestRepeatMs) {
      SendJoinDatagram(network, handle, host, kJoinRequestTag, start_command_crc);
      last_request = JoinClock::now();
      asked = true;
    }
    network.WaitForDatagram(handle, 50);
    JoinDatagram datagram;
    platform::NetAddress4 from;
    while (answer == 0 && ReceiveJoinDatagram(network, handle, &datagram, &from)) {
      // Only the host's answer counts.
      if (from != host || datagram.version != kJoinVersion) continue;
      if (datagram.tag == kJoinAcceptTag && datagram.crc == start_command_crc) answer = 1;
      if (datagram.tag == kJoinRefuseTag) answer = -1;
    }
  }
  network.CloseSocket(handle);
  network.SetLastError(platform::kNetErrorNone);
  if (answer < 0) {
    LOG_ERROR("net", "join: %s refused: it starts another command", AddressText(host).c_str());
    return false;
  }
  if (answer == 0) {
    LOG_ERROR("net", "join: %s did not answer within %u ms", AddressText(host).c_str(), timeout_ms);
    return false;
  }
  LOG_INFO("net", "join: %s accepted", AddressText(host).c_str());
  return EnterJoinedSession(host, own, false);
}

bool CNetSession::EnterJoinedSession(const platform::NetAddress4& host, const platform::NetAddress4& joiner,
                                     bool hosting) {
  slots.Clear();
  slots.max_players = 2;
  NetPlayerSlot record;
  record.address = host;
  NetPlayerSlot* host_slot = slots.AddPlayer(record, hosting);
  record.address = joiner;
  NetPlayerSlot* joiner_slot = slots.AddPlayer(record, !hosting);
  if (host_slot == nullptr || joiner_slot == nullptr) return false;
  host_slot->flags |= kSlotHost;
  slots.host_index = 0;
  if (!StartNetwork()) {
    LOG_ERROR("net", "join: the game port cannot be opened (error %d)", Network().LastError());
    slots.Clear();
    return false;
  }
  mode = kModeInSession;
  host_flag = hosting ? 1 : 0;
  lan_session = 1;
  ResetGameMessageState();
  CUIManager::Get().in_multiplayer = 1;
  // The lobby between the join and the level (slot choices, ready flags,
  // the host's start) is not built: both consoles start their start
  // command's level at once.
  NoteStandIn("CNetSession::Lobby");
  LOG_INFO("net", "join: in session as player %u of %d (host player %u)",
           (hosting ? host_slot : joiner_slot)->player_id, slots.PlayerCount(), host_slot->player_id);
  return true;
}
