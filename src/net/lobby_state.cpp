/*
 * Converts a lobby state to and from its fixed byte layout and checks a decoded one. Encode and
 * Decode share the offsets below and must stay mirror images. Neither knows its buffer's length,
 * so the caller supplies LobbyState::kBytes. Decode takes values as they come; LobbyStateFault is
 * the separate check of them.
 */
#include "net/lobby_state.h"

#include <cstring>

#include "net/wire_bytes.h"

namespace {

// Each offset is the end of the field before: 16 + 256 spawn bytes = 272, then three 32-byte
// tables reach 368, the last of the 369 bytes.
constexpr size_t kSeedAt = 12;
constexpr size_t kSpawnAt = 16;
constexpr size_t kTableIdsAt = 272;
constexpr size_t kTableAAt = 304;
constexpr size_t kTableBAt = 336;
constexpr size_t kFlagsAt = 368;

// Passes 0 to 7 and 0xFF; 8 fails.
bool SelectionsValid(const uint8_t (&selections)[4]) {
  for (uint8_t value : selections)
    if (value != LobbyState::kNoSelection && value >= LobbyState::kSelectionChoices) return false;
  return true;
}

}  // namespace

void LobbyState::Encode(uint8_t* out) const {
  wire::PutU32(out, player_id);
  std::memcpy(out + 4, selections_a, sizeof selections_a);
  std::memcpy(out + 8, selections_b, sizeof selections_b);
  wire::PutU32(out + kSeedAt, seed);
  std::memcpy(out + kSpawnAt, spawn, sizeof spawn);
  // Player 2 has its id at 280 and its selections at 312 and 344.
  for (int k = 0; k < kPlayers; ++k) {
    wire::PutU32(out + kTableIdsAt + 4 * k, table_ids[k]);
    std::memcpy(out + kTableAAt + 4 * k, table_a[k], 4);
    std::memcpy(out + kTableBAt + 4 * k, table_b[k], 4);
  }
  out[kFlagsAt] = flags;
}

void LobbyState::Decode(const uint8_t* in) {
  player_id = wire::GetU32(in);
  std::memcpy(selections_a, in + 4, sizeof selections_a);
  std::memcpy(selections_b, in + 8, sizeof selections_b);
  seed = wire::GetU32(in + kSeedAt);
  std::memcpy(spawn, in + kSpawnAt, sizeof spawn);
  for (int k = 0; k < kPlayers; ++k) {
    table_ids[k] = wire::GetU32(in + kTableIdsAt + 4 * k);
    std::memcpy(table_a[k], in + kTableAAt + 4 * k, 4);
    std::memcpy(table_b[k], in + kTableBAt + 4 * k, 4);
  }
  flags = in[kFlagsAt];
}

// Returns the first fault found, as a string literal the caller must not free.
const char* LobbyStateFault(const LobbyState& state) {
  if (!SelectionsValid(state.selections_a) || !SelectionsValid(state.selections_b))
    return "a selection is out of range";
  for (int k = 0; k < LobbyState::kPlayers; ++k)
    if (!SelectionsValid(state.table_a[k]) || !SelectionsValid(state.table_b[k]))
      return "a selection of the table is out of range";
  for (size_t i = LobbyState::kSpawnUsedBytes; i < LobbyState::kSpawnBytes; ++i)
    if (state.spawn[i] != 0) return "the spawn block runs past 196 bytes";
  return nullptr;
}
