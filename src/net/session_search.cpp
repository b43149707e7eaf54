// The local-link search: a searching console broadcasts a query (packet 2)
// with a random nonce on port 1002; a host answers each query that carries
// the marker with an announcement (packet 3): the query's nonce and its
// table image. The searcher lists the announcements of its own nonce, or,
// searching by name, takes the first whose session name matches.
//
// An announcement is untrusted: its table image goes through the validator
// and its host slot's address must be the sender's.
#include <cstring>

#include "core/debug/log.h"
#include "net/control_packets.h"
#include "net/net_session.h"
#include "net/slot_table.h"
#include "net/wire_bytes.h"
#include "platform/system/random_bytes.h"
#include "ui/ui_manager.h"

namespace {

// The name text the front end holds matches the session name over the
// front end text's own length (an empty text matches any name).
bool NameMatches(const char16_t* wanted, const char16_t* name, size_t capacity) {
  for (size_t i = 0; i < capacity && wanted[i] != 0; ++i)
    if (name[i] != wanted[i]) return false;
  return true;
}

// Takes one datagram of the search port into `packet` (889 bytes), with its
// source in text: its full length, or -1 when nothing waits.
int ReceiveSearchDatagram(CNetSocket& socket, uint8_t* packet, platform::NetAddress4* from, char (&text)[32]) {
  const int received = socket.ReceiveControlPacket(packet, from);
  if (received >= 0) FormatPeer(*from, kSearchPort, text, sizeof text);
  return received;
}

}  // namespace

bool CNetSession::StartSearch(bool by_name) {
  Reset();
  if (!StartNetwork()) return false;
  lan_session = 1;
  join_by_name = by_name ? 1 : 0;
  session_list.Clear();
  return BroadcastSearchQuery();
}

bool CNetSession::BroadcastSearchQuery() {
  uint8_t packet[kControlPacketBytes];
  BuildControlPacket(kPacketSearch, packet);
  uint8_t nonce[4];
  if (platform::RandomBytes(nonce, sizeof nonce)) search_nonce = wire::GetU32(nonce);
  wire::PutU32(packet + kControlHeaderBytes, search_nonce);
  const bool sent = broadcast_socket.BroadcastControlPacket(packet);
  LOG_DEBUG("net", "search: query broadcast on port %u%s", kSearchPort, sent ? "" : " (refused)");
  return sent;
}

bool CNetSession::AnswerSearchQuery() {
  if (!broadcast_socket.IsOpen() || host_flag == 0) return false;
  uint8_t packet[kControlPacketBytes];
  platform::NetAddress4 from;
  char text[32];
  const int received = ReceiveSearchDatagram(broadcast_socket, packet, &from, text);
  if (received < 0) return false;
  if (packet[0] != kPacketSearch || static_cast<size_t>(received) != ControlPacketSizeOfType(kPacketSearch) ||
      wire::GetU32(packet + kControlHeaderBytes + 4) != kControlMarker) {
    LOG_INFO("net", "search: a datagram of %d bytes (type %u) from %s is not a search query; dropped", received,
             packet[0], text);
    return false;
  }
  const uint32_t nonce = wire::GetU32(packet + kControlHeaderBytes);
  BuildControlPacket(kPacketAnnounce, packet);
  wire::PutU32(packet + kControlHeaderBytes, nonce);
  slots.WriteImage(packet + kControlHeaderBytes + 4);
  if (!broadcast_socket.BroadcastControlPacket(packet)) return false;
  ++search_answers;
  LOG_INFO("net", "search: answered the query of %s", text);
  return true;
}

bool CNetSession::ListenForHosts() {
  if (!broadcast_socket.IsOpen() || host_flag != 0) return false;
  uint8_t packet[kControlPacketBytes];
  platform::NetAddress4 from;
  char text[32];
  const int received = ReceiveSearchDatagram(broadcast_socket, packet, &from, text);
  if (received < 0) return false;
  // Queries of other searchers travel on the same port: not ours to log.
  if (packet[0] == kPacketSearch) return false;
  const uint8_t* image = packet + kControlHeaderBytes + 4;
  const char* fault = nullptr;
  if (packet[0] != kPacketAnnounce || static_cast<size_t>(received) != ControlPacketSizeOfType(kPacketAnnounce))
    fault = "not an announcement of its size";
  else if (wire::GetU32(packet + kControlHeaderBytes) != search_nonce)
    fault = "it answers another search";
  // The validator reads the image only when the header passed.
  const CNetSlotTable table(fault == nullptr ? image : nullptr);
  if (fault == nullptr) fault = table.image_fault;
  const NetPlayerSlot* host = table.GetHostSlot();
  if (fault == nullptr && (host == nullptr || host->address != from)) fault = "its host slot is not the sender";
  if (fault != nullptr) {
    LOG_INFO("net", "search: a datagram of %d bytes from %s is dropped: %s", received, text, fault);
    return false;
  }
  SessionListRecord record;
  std::memcpy(record.name, table.session_name, sizeof record.name);
  record.name[31] = 0;
  record.closed = static_cast<uint8_t>(table.options & 0x01);
  record.players = static_cast<uint32_t>(table.PlayerCount());
  record.maximum = static_cast<uint32_t>(table.max_players);
  record.level_id = table.level_id;
  record.host = from;
  LOG_INFO("net", "search: %s announces a session of %u of %u players (level %08X)%s", text, record.players,
           record.maximum, record.level_id, record.closed != 0 ? ", closed" : "");
  if (join_by_name == 0) {
    if (session_list.count < CSessionList::kRecords) session_list.records[session_list.count++] = record;
    return true;
  }
  if (!NameMatches(CUIManager::Get().NameText(), record.name, 32)) return false;
  found_session = record;
  session_found = 1;
  return true;
}
