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
};

class CNetSlotTable {
 public:
  static constexpr int kSlots = 8;
  static constexpr int kBytes = 880;

  CNetSlotTable() { Clear(); }
  // Reads a table image (see Decode).
  explicit CNetSlotTable(const uint8_t* image);

  // Key fields and the host's address cleared, every slot reset, host index
  // and player count 0 (the maximum stays), the closed bit cleared, the id
  // counter 0 and the name empty.
  void Clear();
  // The used slot whose 4-byte address is `address`, or null.
  NetPlayerSlot* FindByAddress(const platform::NetAddress4& address);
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
  // Adds a player: a slot among the first player-count positions with the
  // same player id and address is reused; otherwise the record takes the
  // first free slot (null when the table is full). The slot's index becomes
  // its position, its local flag follows `local`, and it takes the next
  // player id of the counter.
  NetPlayerSlot* AddPlayer(const NetPlayerSlot& record, bool local);
  // Removes a player: nothing for a free slot; the local slot clears the
  // whole table; any other slot is reset and the count goes down.
  void RemoveSlot(int index);

  int PlayerCount() const { return player_count; }
  void Init();

  // The 880-byte image, field by field. Decode never takes the local flag
  // from an image (each console marks its own slot), and keeps counts and
  // the host index within the table.
  void Encode(uint8_t* out) const;
  void Decode(const uint8_t* in);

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
