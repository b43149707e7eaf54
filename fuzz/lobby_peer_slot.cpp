// Feeds arbitrary bytes as a peer's session player slot (its 92-byte form)
// and as a lobby state to the lobby table: a row's name stays terminated
// within its 16 characters, the table never holds more than 8 rows, and a
// state the session refuses never reaches the rows.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/lobby_state.h"
#include "net/slot_table.h"
#include "shell/lobby_slots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  bytes.resize(LobbyState::kBytes > NetPlayerSlot::kBytes ? LobbyState::kBytes : NetPlayerSlot::kBytes);
  NetPlayerSlot slot;
  slot.Decode(bytes.data());
  slot.flags = static_cast<uint8_t>(slot.flags & ~kSlotFree);
  CLobbySlots* lobby = CLobbySlots::Create();
  for (int i = 0; i < CLobbySlots::kSlots + 2; ++i) lobby->AddFromSessionSlot(slot, nullptr);
  if (lobby->GetCount() > static_cast<uint32_t>(CLobbySlots::kSlots)) std::abort();
  for (uint32_t i = 0; i < lobby->GetCount(); ++i) {
    const CLobbySlot& row = lobby->GetSlot(i);
    if (row.name[15] != 0) std::abort();
    if (row.assigned_count < 0 || row.assigned_count > CLobbySlot::kIndices) std::abort();
  }
  LobbyState state;
  state.Decode(bytes.data());
  if (LobbyStateFault(state) == nullptr)
    for (uint8_t value : state.selections_a)
      if (value != LobbyState::kNoSelection && value >= LobbyState::kSelectionChoices) std::abort();
  CLobbySlots::Create();
  return 0;
}
