/*
 * Keeps the players of one session in eight fixed positions and converts them to and from an
 * 880-byte image. An image enters through the constructor, which clears the table, has
 * SlotTableImageFault() check the bytes and only then decodes them; a refused image leaves the
 * table empty with the reason in image_fault. AddPlayer() and RemoveSlot() keep the player count
 * and slot indexes in step, and a player's position does not change while it stays.
 * ConnectToHost() comes after decoding, as it uses the key and host address from the image. The
 * local mark belongs to one console: WriteImage() strips it, the check refuses it and Decode()
 * clears it.
 */
#include "net/slot_table.h"

#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/text/wide_text.h"
#include "foundation/profile/profile_manager.h"
#include "online/online_error.h"
#include "online/online_manager.h"
#include "net/wire_bytes.h"
#include "platform/network/session_keys.h"
#include "ui/ui_manager.h"

namespace {
// The 64 bytes ahead of the slots hold the key's registered flag, its id, the key and the host's
// platform address.
constexpr size_t kOffsetSlots = 64;
constexpr size_t kOffsetName = 800;
constexpr size_t kOffsetIdCounter = 864;
constexpr size_t kOffsetLevel = 868;
// One 32-bit word packs the host index in bits 0-3, the player count in 4-7, the maximum in 8-11
// and two extra bits in 12-13.
constexpr size_t kOffsetCounts = 872;
constexpr size_t kOffsetOptions = 876;
// Eight slots of 92 bytes after the first 64 end at 64 + 736 = 800, where the name begins. A
// change to the slot's size would break the layout and stops the build here.
static_assert(kOffsetSlots + CNetSlotTable::kSlots * NetPlayerSlot::kBytes == kOffsetName,
              "slots end at 800");
}  // namespace

// Makes the slot free, with no id and no index. The user id and user flags are not touched, so
// they mean something only while the slot is used.
void NetPlayerSlot::Reset() {
  player_id = 0xFFFFFFFFu;
  std::memset(platform_address, 0, sizeof platform_address);
  address = platform::NetAddress4{};
  std::memset(name, 0, sizeof name);
  std::memset(selections_a, 0xFF, sizeof selections_a);
  std::memset(selections_b, 0xFF, sizeof selections_b);
  slot_index = -1;
  online_value = -1;
  flags = kSlotFree;
  voice_flags = 0x01;
}

void NetPlayerSlot::Encode(uint8_t* out) const {
  // Bytes 90 and 91 belong to no field; clearing the record first keeps leftover memory out of the
  // packet.
  std::memset(out, 0, kBytes);
  wire::PutU32(out + 0, player_id);
  std::memcpy(out + 4, user_id, sizeof user_id);
  wire::PutU32(out + 12, user_flags);
  std::memcpy(out + 16, platform_address, sizeof platform_address);
  std::memcpy(out + 52, address.bytes, 4);
  std::memcpy(out + 56, selections_a, 4);
  std::memcpy(out + 60, selections_b, 4);
  std::memcpy(out + 64, name, kNameBytes);
  wire::PutI32(out + 80, slot_index);
  wire::PutI32(out + 84, online_value);
  out[88] = flags;
  out[89] = voice_flags;
}

// Reads the fields as they were sent. The index and the local, host and free flags are the
// caller's to settle: the table's Decode() and AddPlayer() set the index from the real position.
void NetPlayerSlot::Decode(const uint8_t* in) {
  player_id = wire::GetU32(in + 0);
  std::memcpy(user_id, in + 4, sizeof user_id);
  user_flags = wire::GetU32(in + 12);
  std::memcpy(platform_address, in + 16, sizeof platform_address);
  std::memcpy(address.bytes, in + 52, 4);
  std::memcpy(selections_a, in + 56, 4);
  std::memcpy(selections_b, in + 60, 4);
  std::memcpy(name, in + 64, kNameBytes);
  // A name that fills all 16 bytes is cut to 15 characters, so it can be read as a string.
  name[kNameBytes - 1] = '\0';
  slot_index = wire::GetI32(in + 80);
  online_value = wire::GetI32(in + 84);
  flags = in[88];
  // Only the low four bits are taken from the wire: 0xF5 becomes 0x05.
  voice_flags = static_cast<uint8_t>(in[89] & 0x0F);
}

namespace {
bool AllZero(const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}
}  // namespace

// Returns the first fault as text, or null for an acceptable image, and changes nothing. The size
// is checked before anything else because all later reads use fixed offsets.
const char* SlotTableImageFault(const uint8_t* image, size_t size) {
  if (image == nullptr || size != static_cast<size_t>(CNetSlotTable::kBytes)) return "not 880 bytes";
  // For example 0x842 means host index 2, four players and a maximum of 8.
  const uint32_t counts = wire::GetU32(image + kOffsetCounts);
  const uint32_t host_index = counts & 0xFu;
  const uint32_t player_count = (counts >> 4) & 0xFu;
  const uint32_t max_players = (counts >> 8) & 0xFu;
  const uint32_t id_counter = wire::GetU32(image + kOffsetIdCounter);
  if (max_players > static_cast<uint32_t>(CNetSlotTable::kSlots)) return "maximum above 8";
  uint32_t used = 0;
  for (int i = 0; i < CNetSlotTable::kSlots; ++i) {
    const uint8_t* slot = image + kOffsetSlots + i * NetPlayerSlot::kBytes;
    const uint8_t flags = slot[88];
    const int32_t index = wire::GetI32(slot + 80);
    // This applies to free slots too, as it stands before the test for them.
    if (std::memchr(slot + 64, 0, NetPlayerSlot::kNameBytes) == nullptr) return "player name not terminated";
    if ((flags & kSlotFree) != 0) {
      if (index != -1) return "free slot with an index";
      continue;
    }
    ++used;
    // Other code uses slot_index directly to reach timers and contacts, so it must be the slot's
    // real position.
    if (index != i) return "slot index differs from its position";
    if ((flags & kSlotLocal) != 0) return "slot marked local";
    // AddPlayer() hands out the counter plus one. With the counter at 3 and a player already
    // numbered 5, the second player added later would get 5 as well.
    if (wire::GetU32(slot) > id_counter) return "player id above the id counter";
  }
  if (player_count != used) return "player count differs from the used slots";
  // An empty table has no host, so its host index is not examined.
  if (used > 0) {
    if (host_index >= static_cast<uint32_t>(CNetSlotTable::kSlots)) return "host index outside the table";
    const uint8_t host_flags = image[kOffsetSlots + host_index * NetPlayerSlot::kBytes + 88];
    if ((host_flags & kSlotFree) != 0 || (host_flags & kSlotHost) == 0) return "host index names no host slot";
  }
  bool name_ended = false;
  // The name has 32 units of 16 bits, and a zero must be among them.
  for (int i = 0; i < 32 && !name_ended; ++i) name_ended = wire::GetU16(image + kOffsetName + 2 * i) == 0;
  if (!name_ended) return "session name not terminated";
  return nullptr;
}

// A refused image gives 0, the same as an empty table; a caller that must tell them apart asks
// SlotTableImageFault(). The packed count can be used as it is, since the check compared it with
// the used slots.
int SlotTableImagePlayers(const uint8_t* image, size_t size) {
  if (SlotTableImageFault(image, size) != nullptr) return 0;
  return static_cast<int>((wire::GetU32(image + kOffsetCounts) >> 4) & 0xFu);
}

CNetSlotTable::CNetSlotTable(const uint8_t* image) {
  // Clearing first means that every early way out leaves a valid empty table.
  Clear();
  // An all-zero image is a game without a session: the empty table.
  if (image == nullptr || AllZero(image, kBytes)) return;
  image_fault = SlotTableImageFault(image, kBytes);
  if (image_fault == nullptr) Decode(image);
}

void CNetSlotTable::Init() {
  TraceCall("CNetSlotTable::Init");
  // A refused image is only reported here; the table is empty by then and still becomes
  // initialised.
  if (image_fault != nullptr)
    LOG_WARN("net", "the recorded slot table is refused (%s); the replay has no session players", image_fault);
  else
    LOG_INFO("net", "slot table of %d players, host slot %d", player_count, host_index);
  initialised = 1;
}

// Empties the table and gives back its session key. The level, the maximum and the extra bits
// stay, and the options lose only bit 0, the closed mark.
void CNetSlotTable::Clear() {
  // Must run before key_id is wiped, since the id names the key to unregister.
  if (key_registered != 0) platform::UnregisterSessionKey(key_id);
  key_registered = 0;
  std::memset(key_id, 0, sizeof key_id);
  std::memset(key, 0, sizeof key);
  std::memset(host_platform_address, 0, sizeof host_platform_address);
  for (NetPlayerSlot& slot : slots) slot.Reset();
  host_index = 0;
  player_count = 0;
  options = static_cast<uint8_t>(options & ~0x01u);
  id_counter = 0;
  std::memset(session_name, 0, sizeof session_name);
}

const NetPlayerSlot* CNetSlotTable::FindByAddress(const platform::NetAddress4& address) const {
  // Free slots are passed over, because a reset slot still holds a default address that could
  // match.
  for (const NetPlayerSlot& slot : slots)
    if (slot.IsUsed() && slot.address == address) return &slot;
  return nullptr;
}

NetPlayerSlot* CNetSlotTable::FindByAddress(const platform::NetAddress4& address) {
  // The search is written once, in the const version; casting the result back is sound because
  // this table is not const.
  return const_cast<NetPlayerSlot*>(static_cast<const CNetSlotTable*>(this)->FindByAddress(address));
}

const NetPlayerSlot* CNetSlotTable::FindById(uint32_t player_id) const {
  // The test for use matters here too: every reset slot has the id 0xFFFFFFFF.
  for (const NetPlayerSlot& slot : slots)
    if (slot.IsUsed() && slot.player_id == player_id) return &slot;
  return nullptr;
}

NetPlayerSlot* CNetSlotTable::FindById(uint32_t player_id) {
  return const_cast<NetPlayerSlot*>(static_cast<const CNetSlotTable*>(this)->FindById(player_id));
}

// Counts used slots and steps over holes. With slots 0, 2 and 5 used, n = 1 gives slot 2 and n = 3
// gives null. The numbering changes when a slot is freed or filled.
const NetPlayerSlot* CNetSlotTable::GetNthUsed(int n) const {
  if (n < 0) return nullptr;
  for (const NetPlayerSlot& slot : slots) {
    if (!slot.IsUsed()) continue;
    if (n == 0) return &slot;
    --n;
  }
  return nullptr;
}

NetPlayerSlot* CNetSlotTable::GetNthUsed(int n) {
  return const_cast<NetPlayerSlot*>(static_cast<const CNetSlotTable*>(this)->GetNthUsed(n));
}

const NetPlayerSlot* CNetSlotTable::GetLocalSlot() const {
  for (const NetPlayerSlot& slot : slots)
    if (slot.IsLocal()) return &slot;
  return nullptr;
}

NetPlayerSlot* CNetSlotTable::GetLocalSlot() {
  return const_cast<NetPlayerSlot*>(static_cast<const CNetSlotTable*>(this)->GetLocalSlot());
}

const NetPlayerSlot* CNetSlotTable::GetHostSlot() const {
  // After Clear() the host index is 0 although slot 0 is free, so a valid index alone does not
  // prove there is a host.
  if (host_index < 0 || host_index >= kSlots || !slots[host_index].IsUsed()) return nullptr;
  return &slots[host_index];
}

// Finds or fills a slot and gives it a new id. A player already present, by both id and address,
// keeps its position and its stored fields, and the count does not change. Returns null when a new
// player finds no room.
NetPlayerSlot* CNetSlotTable::AddPlayer(const NetPlayerSlot& record, bool local) {
  NetPlayerSlot* slot = nullptr;
  // Every position: slots are not compacted, so a present player may stand
  // past a hole.
  for (int i = 0; i < kSlots; ++i) {
    if (slots[i].IsUsed() && slots[i].player_id == record.player_id && slots[i].address == record.address) {
      slot = &slots[i];
      break;
    }
  }
  if (slot == nullptr) {
    // Tested only after the search, so a full table still accepts a player it already holds.
    if (player_count >= kSlots) return nullptr;
    for (NetPlayerSlot& candidate : slots) {
      if (!candidate.IsUsed()) {
        slot = &candidate;
        break;
      }
    }
    if (slot == nullptr) return nullptr;
    *slot = record;
    ++player_count;
  }
  // The position and the flags are set here for new and present players alike; the local mark
  // depends on the parameter, never on the record.
  slot->slot_index = static_cast<int32_t>(slot - slots);
  slot->flags = static_cast<uint8_t>(slot->flags & ~(kSlotLocal | kSlotFree));
  if (local) slot->flags |= kSlotLocal;
  // The counter only goes up here and is not lowered when a player leaves, so a freed slot gets a
  // fresh id. The first id after Clear() is 1.
  ++id_counter;
  slot->player_id = id_counter;
  return slot;
}

// Of the user flags only the low two bits are compared: 5 and 1 match, as both leave 1, while 2
// does not match them.
const NetPlayerSlot* CNetSlotTable::FindByUser(const uint8_t* user_id, uint32_t user_flags) const {
  for (const NetPlayerSlot& slot : slots)
    if (slot.IsUsed() && std::memcmp(slot.user_id, user_id, sizeof slot.user_id) == 0 &&
        (slot.user_flags & 3u) == (user_flags & 3u))
      return &slot;
  return nullptr;
}

// Picks the name in a fixed order: the given one, the signed-in account's, then the current
// profile's; with none of them it stays empty. given_name must not point into this slot's own
// name, which is wiped first.
void NetPlayerSlot::FillIdentity(const char* given_name) {
  std::memset(name, 0, sizeof name);
  const COnlineManager& online = COnlineManager::Get();
  const OnlineAccount& account = online.sign_in.account;
  const bool signed_in = online.IsSignedIn();
  if (given_name != nullptr && given_name[0] != '\0') {
    // At most 15 characters are copied, and the cleared buffer supplies the end.
    std::strncpy(name, given_name, kNameBytes - 1);
  } else if (signed_in) {
    // The account's name is a fixed 16-byte field: up to its end or 15
    // characters, whatever it holds.
    std::memcpy(name, account.name, strnlen(account.name, kNameBytes - 1));
  } else if (const CProfileManager* profiles = CProfileManager::Get()) {
    WideToNarrow(name, kNameBytes, profiles->CurrentProfileName().Text());
  }
  name[kNameBytes - 1] = '\0';
  // The signed-in player is known to the others by the service's user, so
  // that a mute or a kick finds the slot; otherwise the record's stay.
  if (!signed_in) return;
  std::memcpy(user_id, &account.user_id, sizeof user_id);
  user_flags = account.user_flags;
  flags = static_cast<uint8_t>(flags & ~kSlotFree);
}

// Adds the player and makes its slot the host's. Null means the table had no room, and then the
// session name and host index are unchanged.
NetPlayerSlot* CNetSlotTable::AddHostPlayer(const NetPlayerSlot& record, bool local) {
  NetPlayerSlot* slot = AddPlayer(record, local);
  if (slot == nullptr) return nullptr;
  // The session takes the name the player gave the game on the front end.
  std::memset(session_name, 0, sizeof session_name);
  const char16_t* game_name = CUIManager::Get().NameText();
  // Stops one unit before the end of the cleared array, so the name keeps its terminating zero
  // after at most 31 characters.
  for (size_t i = 0; i + 1 < sizeof session_name / sizeof session_name[0] && game_name[i] != 0; ++i)
    session_name[i] = game_name[i];
  host_index = slot->slot_index;
  // AddPlayer() does not copy the record for a player already present, so the identity is written
  // here in both cases. It goes before FillIdentity(), which replaces it with the account's when
  // signed in.
  std::memcpy(slot->user_id, record.user_id, sizeof slot->user_id);
  slot->user_flags = record.user_flags;
  slot->FillIdentity(record.name);
  slot->flags = static_cast<uint8_t>(slot->flags | kSlotHost | kSlotInGame);
  // Voice chat is not active on this console: its voice state is off. The
  // online value is -1 while nobody is signed in.
  slot->voice_flags = static_cast<uint8_t>(slot->voice_flags & ~kVoiceOn);
  slot->online_value = -1;
  return slot;
}

// Registers the session key, then turns the host's platform address into a network address. The
// translation takes the key's id, hence the order. A platform error is recorded and gives false.
bool CNetSlotTable::ConnectToHost() {
  platform::SessionKey session_key;
  std::memcpy(session_key.id, key_id, sizeof key_id);
  std::memcpy(session_key.key, key, sizeof key);
  const int registered = platform::RegisterSessionKey(session_key);
  if (registered != platform::kNetErrorNone) {
    RecordOnlineError(static_cast<uint32_t>(registered));
    return false;
  }
  // Set at once, so that Clear() unregisters the key even if a later step here fails.
  key_registered = 1;
  if (host_index < 0 || host_index >= kSlots) return false;
  NetPlayerSlot& host = slots[host_index];
  platform::NetAddress4 address;
  const int translated = platform::AddressRecordToAddress(host_platform_address, key_id, &address);
  if (translated != platform::kNetErrorNone) {
    RecordOnlineError(static_cast<uint32_t>(translated));
    return false;
  }
  host.address = address;
  host.flags = static_cast<uint8_t>(host.flags & ~kSlotFree);
  return true;
}

// The host is not asked, as it is the one that starts. A table with one player or none is never
// ready.
bool CNetSlotTable::AreAllPlayersReady() const {
  if (player_count <= 1) return false;
  for (const NetPlayerSlot& slot : slots) {
    if (!slot.IsUsed() || (slot.flags & kSlotHost) != 0) continue;
    if ((slot.flags & kSlotReady) == 0) return false;
  }
  return true;
}

// The host and the local player count here too; an empty table gives true.
bool CNetSlotTable::AllPlayersHaveContent() const {
  for (const NetPlayerSlot& slot : slots)
    if (slot.IsUsed() && (slot.voice_flags & kVoiceContent) == 0) return false;
  return true;
}

// The host's flag stays as it is, in line with AreAllPlayersReady(), which does not look at it.
void CNetSlotTable::ClearReadyFlags() {
  for (NetPlayerSlot& slot : slots)
    if (slot.IsUsed() && (slot.flags & kSlotHost) == 0) slot.flags = static_cast<uint8_t>(slot.flags & ~kSlotReady);
}

// The form meant for other consoles. Encode() keeps the local mark, and a receiver's check would
// refuse the whole image because of it; byte 88 of each slot holds the flags.
void CNetSlotTable::WriteImage(uint8_t* out) const {
  Encode(out);
  for (int i = 0; i < kSlots; ++i) out[kOffsetSlots + i * NetPlayerSlot::kBytes + 88] &= static_cast<uint8_t>(~kSlotLocal);
}

// Removing the local player ends this console's part in the session and clears everything. Any
// other removal leaves a hole, so the remaining players keep their indexes and ids. An index
// outside the table or a free slot is ignored.
void CNetSlotTable::RemoveSlot(int index) {
  if (index < 0 || index >= kSlots || !slots[index].IsUsed()) return;
  if (slots[index].IsLocal()) {
    Clear();
    return;
  }
  slots[index].Reset();
  if (player_count > 0) --player_count;
}

void CNetSlotTable::Encode(uint8_t* out) const {
  std::memset(out, 0, kBytes);
  out[0] = key_registered;
  std::memcpy(out + 1, key_id, sizeof key_id);
  std::memcpy(out + 9, key, sizeof key);
  std::memcpy(out + 25, host_platform_address, sizeof host_platform_address);
  for (int i = 0; i < kSlots; ++i) slots[i].Encode(out + kOffsetSlots + i * NetPlayerSlot::kBytes);
  for (int i = 0; i < 32; ++i) wire::PutU16(out + kOffsetName + 2 * i, session_name[i]);
  wire::PutU32(out + kOffsetIdCounter, id_counter);
  wire::PutU32(out + kOffsetLevel, level_id);
  // Each value is masked to its own bits so it cannot spill into the next. Host 0, three players,
  // a maximum of 8 and extra bits 1 give 0x1830.
  const uint32_t counts = (uint32_t(host_index) & 0xFu) | ((uint32_t(player_count) & 0xFu) << 4) |
                          ((uint32_t(max_players) & 0xFu) << 8) | ((uint32_t(extra_bits) & 0x3u) << 12);
  wire::PutU32(out + kOffsetCounts, counts);
  out[kOffsetOptions] = options;
}

// Fills the table from an image that the constructor has already checked. Index and count are
// still worked out from the slots themselves, so they agree with the table.
void CNetSlotTable::Decode(const uint8_t* in) {
  // Whether the key is registered is this console's own state (ConnectToHost
  // registers it), never the sender's.
  key_registered = 0;
  std::memcpy(key_id, in + 1, sizeof key_id);
  std::memcpy(key, in + 9, sizeof key);
  std::memcpy(host_platform_address, in + 25, sizeof host_platform_address);
  int used = 0;
  for (int i = 0; i < kSlots; ++i) {
    NetPlayerSlot& slot = slots[i];
    slot.Decode(in + kOffsetSlots + i * NetPlayerSlot::kBytes);
    // Each console marks its own slot; an image never does.
    slot.flags = static_cast<uint8_t>(slot.flags & ~kSlotLocal);
    if (slot.IsUsed()) {
      slot.slot_index = i;
      ++used;
    } else {
      slot.slot_index = -1;
    }
  }
  for (int i = 0; i < 32; ++i) session_name[i] = wire::GetU16(in + kOffsetName + 2 * i);
  // Ends the name in any case, even if all 32 units were filled.
  session_name[31] = 0;
  id_counter = wire::GetU32(in + kOffsetIdCounter);
  level_id = wire::GetU32(in + kOffsetLevel);
  const uint32_t counts = wire::GetU32(in + kOffsetCounts);
  host_index = static_cast<int>(counts & 0xFu);
  // The four bits can say up to 15, but only 0 to 7 are positions; the maximum is held to the
  // table's size in the same way.
  if (host_index >= kSlots) host_index = 0;
  player_count = used;
  max_players = static_cast<int>((counts >> 8) & 0xFu);
  if (max_players > kSlots) max_players = kSlots;
  extra_bits = static_cast<uint8_t>((counts >> 12) & 0x3u);
  options = in[kOffsetOptions];
}
