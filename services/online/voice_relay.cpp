/*
 * Keeps one record per live logon and decides, datagram by datagram, whether a voice packet goes
 * on and to whom. Join must come before the presence and mute updates, which ignore an unknown id.
 * Take does no sending: it parses, authenticates, picks the recipient and returns an Outcome with
 * the bytes, the destination and the log text for the caller to act on. Refusals go through Drop,
 * which counts them and limits the logging.
 */
#include "voice_relay.h"

#include <cstdio>
#include <iterator>

#include "platform/online/account_store.h"

namespace online_service {

namespace {

std::string AddressText(uint32_t address) {
  // The longest dotted text is 15 characters, so it fits with its terminator.
  char text[20];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFFu, (address >> 8) & 0xFFu,
                address & 0xFFu);
  return text;
}

// An all-zero id stands for no session, the value a member holds until its presence is set. Take
// tests for it because two such members would otherwise compare as sharing a session.
bool NoSession(const std::array<uint8_t, 8>& session) {
  for (uint8_t b : session)
    if (b != 0) return false;
  return true;
}

}  // namespace

std::string PeerText(const UdpPeer& peer) { return AddressText(peer.address) + ":" + std::to_string(peer.port); }

void VoiceRelay::Join(int id, uint64_t user_id, uint32_t user_flags, const online_wire::Key& key,
                      const std::string& name) {
  // One live logon per account: an older one's relay ends with it.
  for (auto it = members_.begin(); it != members_.end();)
    it = it->second.user_id == user_id && (it->second.user_flags & 3u) == (user_flags & 3u) ? members_.erase(it)
                                                                                           : std::next(it);
  // A fresh record also forgets the address, session and mutes, so presence and mutes must be set
  // again after each Join.
  Member member;
  member.user_id = user_id;
  member.user_flags = user_flags;
  member.key = key;
  member.name = name;
  members_[id] = member;
}

void VoiceRelay::SetPresence(int id, const std::array<uint8_t, 8>& session, uint32_t game_address) {
  auto it = members_.find(id);
  if (it == members_.end()) return;
  it->second.session = session;
  it->second.game_address = game_address;
}

// Replaces the whole list. The flags are cut to their low two bits because Member::Mutes looks
// users up that way.
void VoiceRelay::SetMutes(int id, const std::vector<online_wire::MuteEntry>& list) {
  auto it = members_.find(id);
  if (it == members_.end()) return;
  it->second.mutes.clear();
  for (const online_wire::MuteEntry& entry : list) it->second.mutes.emplace(entry.user_id, entry.user_flags & 3u);
}

void VoiceRelay::Leave(int id) { members_.erase(id); }

// The pointer holds only until that member is erased, by Leave or by a Join of the same account.
const VoiceRelay::Member* VoiceRelay::Find(int id) const {
  auto it = members_.find(id);
  return it != members_.end() ? &it->second : nullptr;
}

VoiceRelay::Outcome VoiceRelay::Drop(const UdpPeer& from, const char* reason, const std::string& who) {
  ++dropped;
  Outcome outcome;
  // Address and port pack into one key: address 1 with port 2 gives 65538.
  const uint64_t source = (static_cast<uint64_t>(from.address) << 16) | from.port;
  // Logged once per source and reason, and for a bounded number of them.
  if (logged_.size() < kMaxLoggedDrops && logged_.emplace(source, reason).second)
    outcome.log = "relay: dropped a datagram from " + PeerText(from) + (who.empty() ? "" : " (" + who + ")") + ": " +
                  reason;
  return outcome;
}

VoiceRelay::Outcome VoiceRelay::Take(const uint8_t* data, size_t size, const UdpPeer& from) {
  online_wire::RelayUp up;
  if (const char* fault = online_wire::ReadRelayUp(data, size, &up)) return Drop(from, fault, "");
  Member* sender = nullptr;
  // Join leaves at most one record per account, so at most one member matches.
  for (auto& [id, member] : members_)
    if (member.user_id == up.user_id && (member.user_flags & 3u) == (up.user_flags & 3u)) sender = &member;
  if (sender == nullptr) return Drop(from, "no live logon of that user", "");
  // The tag is checked before any member state changes, so a datagram with a wrong tag can neither
  // advance the sequence nor move the peer address.
  if (!online_wire::RelayTagValid(data, size, sender->key)) return Drop(from, "a wrong tag", sender->name);
  // After 7 is taken, 7 and 5 are dropped and 9 passes; a late 8 is then dropped too. The first
  // sequence must be at least 1, as last_in starts at 0.
  if (up.sequence <= sender->last_in) return Drop(from, "a replayed sequence", sender->name);
  sender->last_in = up.sequence;
  Outcome outcome;
  if (!sender->have_peer || !(sender->peer == from)) {
    sender->have_peer = true;
    sender->peer = from;
    outcome.log = "relay: " + sender->name + " sends from " + PeerText(from);
  }
  // A hello needs no session; it ends here, having taught the relay the sender's address.
  if (up.kind == online_wire::kRelayHello) return outcome;

  if (NoSession(up.session) || up.session != sender->session || sender->game_address == 0)
    return Drop(from, "the sender is not a member of the session it relays to", sender->name);
  // The service keeps the ban: a banned player's voice reaches nobody,
  // whatever its game sends.
  if ((sender->user_flags & platform::kUserFlagVoiceBanned) != 0)
    return Drop(from, "the sender is voice-banned", sender->name);
  Member* recipient = nullptr;
  // The loop runs on after a match, since a later member may claim the same game address.
  for (auto& [id, member] : members_) {
    if (&member == sender || member.session != sender->session) continue;
    // A game address two members claim is nobody's.
    if (member.game_address == sender->game_address)
      return Drop(from, "another member claims the sender's game address", sender->name);
    if (member.game_address == up.to_address) {
      if (recipient != nullptr) return Drop(from, "two members claim the recipient's game address", sender->name);
      recipient = &member;
    }
  }
  if (recipient == nullptr || !recipient->have_peer)
    return Drop(from, "the recipient is no member of the session the relay can reach", sender->name);
  if (recipient->peer == from) return Drop(from, "the recipient sends from the sender's address", sender->name);
  // A mute holds both ways: nobody hears a player he muted, nor is heard
  // by him.
  if (recipient->Mutes(*sender)) return Drop(from, "the recipient muted the sender", sender->name);
  if (sender->Mutes(*recipient)) return Drop(from, "the sender muted the recipient", sender->name);
  online_wire::RelayDown down;
  down.from_address = sender->game_address;
  // The counter belongs to the recipient and is shared by all who speak to him, so he sees one
  // rising sequence.
  down.sequence = recipient->next_out++;
  down.session = up.session;
  down.payload = std::move(up.payload);
  outcome.bytes = online_wire::WriteRelayDown(down, recipient->key);
  // Empty bytes mean nothing could be written, so nothing is forwarded or counted.
  outcome.forward = !outcome.bytes.empty();
  outcome.to = recipient->peer;
  if (outcome.forward) ++forwarded;
  // The first forward between two members is logged.
  if (forwarded_pairs_.size() < kMaxLoggedDrops && forwarded_pairs_.emplace(sender->name, recipient->name).second) {
    // The log may already hold the sender's new address line.
    if (!outcome.log.empty()) outcome.log += "\n";
    outcome.log += "relay: forwards " + sender->name + "'s voice to " + recipient->name;
  }
  return outcome;
}

}  // namespace online_service
