// Reads untrusted bytes as the AI's saved action table and one soldier
// actor, in the order a snapshot holds them: the table's pass 1, its pass 3
// and the soldier's, its pass 5 and the soldier's. The scene is the same on
// every run: ids on from a fresh start, the soldier's unit (id 2) and the
// soldier (id 3). A read that is accepted is played for a few AI frames; one
// that is refused must leave the rest of the world as it was. Everything is
// freed again afterwards, so leaks show.
#include <cstdint>
#include <cstring>
#include <memory>

#include "ai/actions/ai_action_manager.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/near_shot_list.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "world/game_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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

    std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
    if (size > 0) std::memcpy(bytes.get(), data, size);
    CBitBuffer stream(bytes.get(), size, false);
    bool read = table.Serialize(stream, 1) && table.Serialize(stream, 3) &&
                soldier.SerializeActor(stream, 3) && table.Serialize(stream, 5) &&
                soldier.SerializeActor(stream, 5);
    if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
    // Nothing outside the table and the soldier changed; the soldier's unit
    // is its own saved state, so the link may be read away, never elsewhere.
    const bool linked = soldier.GetUnit() == &unit && unit.GetAIActor() == &soldier;
    const bool unlinked = soldier.GetUnit() == nullptr && unit.GetAIActor() == nullptr;
    if (CSerializable::FirstObject() != &unit || CSerializable::NextObject(&unit) != &soldier ||
        CSerializable::NextObject(&soldier) != nullptr || !(linked || unlinked) ||
        CNearShotList::Get().Count() != 1 || CAIManager::Get().team_table.TeamCount() != 0) {
      __builtin_trap();
    }
    if (read) {
      for (int frame = 0; frame < 3; ++frame) {
        table.Step();
        soldier.Update(0.033f);
      }
    }
    // The soldier lets go of what it holds before the table goes.
    for (int list = 0; list < CAIActor::kListCount; ++list) soldier.List(list).Clear();
  }
  table.Teardown();
  table.ResetForLevel();
  CSerializable::ResetIds();
  return 0;
}
