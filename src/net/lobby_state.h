#pragma once
// The lobby state, the 369-byte payload of control packet 19: the sender's
// player id and lobby selections, and from the host the random seed, the
// spawn settings block and its player table. Read and written field by
// field, little-endian.
#include <cstddef>
#include <cstdint>

struct LobbyState {
  static constexpr size_t kBytes = 369;
  static constexpr size_t kSpawnBytes = 256;
  // The most of the spawn block a console uses (the shell's record).
  static constexpr size_t kSpawnUsedBytes = 196;
  static constexpr int kPlayers = 8;
  // Flag bits (byte 368).
  static constexpr uint8_t kReady = 0x01;
  static constexpr uint8_t kRequest = 0x02;
  static constexpr uint8_t kReply = 0x04;
  static constexpr uint8_t kStart = 0x08;
  static constexpr uint8_t kLobbySlot = 0x10;
  // A selection byte that chooses nothing.
  static constexpr uint8_t kNoSelection = 0xFF;
  // Selections name one of this many lobby choices.
  static constexpr uint8_t kSelectionChoices = 8;

  uint32_t player_id = 0;
  uint8_t selections_a[4] = {};
  uint8_t selections_b[4] = {};
  uint32_t seed = 0;
  uint8_t spawn[kSpawnBytes] = {};
  uint32_t table_ids[kPlayers] = {};
  uint8_t table_a[kPlayers][4] = {};
  uint8_t table_b[kPlayers][4] = {};
  uint8_t flags = 0;

  void Encode(uint8_t* out) const;
  void Decode(const uint8_t* in);
};

// Why a lobby state cannot be taken, or null: a selection byte that is
// neither 0xFF nor one of the lobby choices, or a spawn block with bytes
// past the 196 a console uses.
const char* LobbyStateFault(const LobbyState& state);
