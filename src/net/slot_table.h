#pragma once
// The session's table of player slots: eight slots, the session's key and
// host address, its name, the player-id counter, the level and the packed
// counts. Its 880-byte image (92 bytes a slot at offset 64) is what the
// recordings keep; it is read and written field by field.
#include <cstddef>
#include <cstdint>

#include "platform/network/network.h"

// Slot flags (byte 88 of a slot).
inline constexpr uint8_t kSlotInGame = 0x01;
inline constexpr uint8_t kSlotHost = 0x04;
inline constexpr uint8_t kSlotLocal = 0x08;
inline constexpr uint8_t kSlotFree = 0x10;
inline constexpr uint8_t kSlotReady = 0x20;
inline constexpr uint8_t kSlotLobby = 0x80;
// Voice and connection flags (byte 89 of a slot).
inline constexpr uint8_t kVoiceOn = 0x01;
inline constexpr uint8_t kVoiceSpeakers = 0x02;
inline constexpr uint8_t kVoiceConnected = 0x04;
inline constexpr uint8_t kVoiceContent = 0x08;
// Settings flags of the table (its options byte) besides bit 0, closed: the
// host's match settings, which every console of the session reads.
inline constexpr uint8_t kSettingsManualSlots = 0x02;
inline constexpr uint8_t kSettingsSpectators = 0x04;
inline constexpr uint8_t kSettingsRecycle = 0x08;

struct NetPlayerSlot {
  static constexpr size_t kBytes = 92;
  static constexpr size_t kNameBytes = 16;

  uint32_t player_id = 0xFFFFFFFFu;
  uint8_t user_id[8] = {};
  uint32_t user_flags = 0;
  uint8_t platform_address[36] = {};
  platform::NetAddress4 address;
  uint8_t selections_a[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t selections_b[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  char name[kNameBytes] = {};
  int32_t slot_index = -1;
  int32_t online_value = -1;
  uint8_t flags = kSlotFree;
  uint8_t voice_flags = 0x01;

  // A slot is used exactly when its free flag is clear.
  bool IsUsed() const { return (flags & kSlotFree) == 0; }
  bool IsLocal() const { return IsUsed() && (flags & kSlotLocal) != 0; }
  // Player id -1, addresses and name cleared, selections 0xFF, index and
  // online value -1, flags free alone, voice flags bit 0 alone; the user id
  // and flags stay.
  void Reset();
  void Encode(uint8_t* out) const;
  void Decode(const uint8_t* in);
  // This console's own player: the name field emptied, then the given name,
  // else the current profile's name narrowed, at most 15 characters.
  void FillIdentity(const char* given_name);
};

class CNetSlotTable {
 public:
  static constexpr int kSlots = 8;
  static constexpr int kBytes = 880;

  CNetSlotTable() { Clear(); }
  // Reads a table image through the validator: a refused image leaves the
  // table empty, with `image_fault` set.
  explicit CNetSlotTable(const uint8_t* image);

  // Key fields and the host's address cleared, every slot reset, host index
  // and player count 0 (the maximum stays), the closed bit cleared, the id
  // counter 0 and the name empty.
  void Clear();
  // The used slot whose 4-byte address is `address`, or null.
  NetPlayerSlot* FindByAddress(const platform::NetAddress4& address);
  const NetPlayerSlot* FindByAddress(const platform::NetAddress4& address) const;
  // The used slot of the player id, or null.
  NetPlayerSlot* FindById(uint32_t player_id);
  const NetPlayerSlot* FindById(uint32_t player_id) const;
  // The n-th used slot in table order (from 0), or null.
  NetPlayerSlot* GetNthUsed(int n);
  const NetPlayerSlot* GetNthUsed(int n) const;
  // The first used slot that is local to this console, or null.
  NetPlayerSlot* GetLocalSlot();
  const NetPlayerSlot* GetLocalSlot() const;
  // The slot at the host index when it is used, or null.
  const NetPlayerSlot* GetHostSlot() const;
  // The used slot with the same user id and the same low two user-flag
  // bits, or null.
  const NetPlayerSlot* FindByUser(const uint8_t* user_id, uint32_t user_flags) const;
  // Adds a player: a used slot (at any of the eight positions) with the
  // same player id and address is reused; otherwise the record takes the
  // first free slot (null when the table is full). The slot's index becomes
  // its position, its local flag follows `local`, and it takes the next
  // player id of the counter.
  NetPlayerSlot* AddPlayer(const NetPlayerSlot& record, bool local);
  // Removes a player: nothing for a free slot; the local slot clears the
  // whole table; any other slot is reset and the count goes down.
  void RemoveSlot(int index);

  // Adds the host's own player: `record` through AddPlayer, made the host
  // slot with flags host and in game (and local when `local`), its identity
  // filled, voice off and no online value; the session takes the front
  // end's game name.
  NetPlayerSlot* AddHostPlayer(const NetPlayerSlot& record, bool local);
  // Registers the session key with the network library and gives the host
  // slot the address its record translates to under the key id. A failing
  // library call is recorded as an online error and gives false.
  bool ConnectToHost();

  // True when more than one player is in the table and every used slot but
  // the host's own player is ready.
  bool AreAllPlayersReady() const;
  // True when every used slot has the content flag.
  bool AllPlayersHaveContent() const;
  // Every used slot but the host's own player loses its ready flag.
  void ClearReadyFlags();

  int PlayerCount() const { return player_count; }
  // Takes a table read from a recording's header: an image the validator
  // refuses leaves the table empty (logged); an all-zero image is a game
  // without a session.
  void Init();
  // Why the image this table was built from was refused, or null.
  const char* image_fault = nullptr;

  // The 880-byte image, field by field. Decode never takes the local flag
  // from an image (each console marks its own slot), and keeps counts and
  // the host index within the table.
  void Encode(uint8_t* out) const;
  void Decode(const uint8_t* in);
  // The image sent to other consoles (packets 3 and 5): as Encode, with no
  // slot marked local.
  void WriteImage(uint8_t* out) const;

  uint8_t key_registered = 0;
  uint8_t key_id[8] = {};
  uint8_t key[16] = {};
  uint8_t host_platform_address[36] = {};
  NetPlayerSlot slots[kSlots];
  char16_t session_name[32] = {};
  uint32_t id_counter = 0;
  uint32_t level_id = 0;
  int host_index = 0;
  int player_count = 0;
  int max_players = 0;
  uint8_t extra_bits = 0;  // the 2-bit field above the maximum
  uint8_t options = 0;     // bit 0 closed
  uint8_t initialised = 0;
};

// Why an 880-byte table image cannot be taken, or null when it can: the host
// index must name a used slot with the host flag (a table with no used slot
// has none), the player count must equal the used slots, the maximum be at
// most 8, each slot's index equal its position (-1 when free), the names be
// terminated, no slot be local and the id counter cover every used id.
// Packets 3 and 5 and the recordings go through this one check.
const char* SlotTableImageFault(const uint8_t* image, size_t size);
// The players of a table image that check takes; 0 for an image it refuses
// (and for the all-zero image of a game without a session).
int SlotTableImagePlayers(const uint8_t* image, size_t size);
