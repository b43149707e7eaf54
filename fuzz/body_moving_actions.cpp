// Reads untrusted bytes as the saved share of one of the actions that move a
// body where it is wanted: the buddy team's drag, the soldier's get-in and
// get-out of a vehicle seat and the civilian's follow (each with its
// request). The first byte picks the class; the rest is read as the action's
// passes 1, 3 and 5, into an action made by the table's factory, as a saved
// table reads it. The scene is the same on every run: ids on from a fresh
// start, a unit (id 2) and its AI soldier (id 3). An action that reads is
// written again and read into a second one, which must write the same bytes:
// what was accepted is what is kept. Nothing outside the actions changes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/actions/ai_action_manager.h"
#include "ai/actions/buddy_team_drag_action.h"
#include "ai/actions/civilian_follow_action.h"
#include "ai/actions/soldier_enter_exit_vehicle_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"

namespace {

constexpr uint32_t kBodyActionClasses[3] = {CAIBuddyTeamDragAction::ClassHash(),
                                            CAISoldierEnterExitVehicleAction::ClassHash(),
                                            CAICivilianFollowAction::ClassHash()};

// Passes 0, 2 and 4 of the action, one after the other; false when a pass
// does not write.
bool WriteBodyAction(CAIAction* action, std::vector<uint8_t>& out) {
  CBitBuffer buffer(1u << 16);
  for (int pass = 0; pass <= 4; pass += 2)
    if (!action->Serialize(buffer, pass)) return false;
  const uint32_t bits = buffer.GetPosition();
  out.assign(buffer.Data(), buffer.Data() + (bits + 7) / 8);
  return true;
}

bool ReadBodyAction(CAIAction* action, const uint8_t* data, size_t size) {
  CBitBuffer stream(const_cast<uint8_t*>(data), size, false);
  const bool read = action->Serialize(stream, 1) && action->Serialize(stream, 3) && action->Serialize(stream, 5);
  if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  SetLogLevel(LogLevel::Off);
  CSerializable::ResetIds();
  CSerializable::SetIdsOn(true);
  CAIActionManager& table = CAIActionManager::Get();
  table.ResetForLevel();
  {
    CGameObject unit;
    CAISoldier soldier;
    soldier.SetUnit(&unit);
    soldier.Init(0);

    const uint32_t hash = kBodyActionClasses[data[0] % 3];
    std::unique_ptr<uint8_t[]> bytes(size > 1 ? new uint8_t[size - 1] : nullptr);
    if (size > 1) std::memcpy(bytes.get(), data + 1, size - 1);
    CAIAction* action = table.CreateByHash(hash);
    uint32_t made = 0;
    if (action == nullptr || action->GetTypeHash(made) != hash) __builtin_trap();
    if (ReadBodyAction(action, bytes.get(), size - 1)) {
      std::vector<uint8_t> first;
      if (!WriteBodyAction(action, first)) __builtin_trap();
      CAIAction* copy = table.CreateByHash(hash);
      if (copy == nullptr || !ReadBodyAction(copy, first.data(), first.size())) __builtin_trap();
      std::vector<uint8_t> second;
      if (!WriteBodyAction(copy, second) || first != second) __builtin_trap();
      CAIActionManager::DestroyAction(copy);
    }
    CAIActionManager::DestroyAction(action);
    // The scene is as it was: the unit, its soldier and nothing else.
    if (CSerializable::FirstObject() != &unit || CSerializable::NextObject(&unit) != &soldier ||
        CSerializable::NextObject(&soldier) != nullptr || CAIManager::Get().team_table.TeamCount() != 0)
      __builtin_trap();
  }
  table.Teardown();
  table.ResetForLevel();
  CSerializable::ResetIds();
  return 0;
}
