// Reads arbitrary bytes as a record of one of the spawn, node, unit and
// group-order kinds (the first byte picks the kind, the second the enable
// value, the rest are its parameter lines), fires it on and off, reads the
// rest as the saved share of a fixed group order and as a unit event for
// the enter/exit kind, steps the level and ends it.
#include <cstdint>
#include <cstring>
#include <string>

#include "ai/ai_messages.h"
#include "core/serial/bit_buffer.h"
#include "input/order_cursors.h"
#include "script/actions/behaviour_sites.h"
#include "script/actions/unit_behaviours.h"
#include "script/npc/behaviour/behavior.h"
#include "script/npc/group_manager.h"
#include "script/npc/order_behaviours.h"
#include "script/script_records.h"
#include "script_level_input.h"
#include "world/world_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  CScriptManager& manager = StartScriptFuzzLevel();
  const BehaviourSiteEntry& kind = BehaviourSiteAt(data[0] % BehaviourSiteCount());
  std::string record = kind.header;
  record.push_back('\0');
  record += "Name = fuzzed";
  record.push_back('\0');
  record += (data[1] & 1) != 0 ? "Enabled = 1" : "Enabled = 0";
  record.push_back('\0');
  record.append(reinterpret_cast<const char*>(data + 2), size - 2);
  CScript* script = manager.LoadScriptRecord(reinterpret_cast<const uint8_t*>(record.data()),
                                             static_cast<uint32_t>(record.size()));
  if (script != nullptr) {
    script->Activate(true);
    script->Activate(false);
    // The tail as a saved share.
    if (auto* order = dynamic_cast<COrderBehavior*>(script)) {
      CBitBuffer buffer(const_cast<uint8_t*>(data), size, false);
      order->Serialize(buffer, 5);
    }
    if (auto* enter_exit = dynamic_cast<CEnterExitBehavior*>(script); enter_exit != nullptr && size >= 26) {
      UnitEventPayload payload;
      std::memcpy(&payload.word0, data + 2, 4);
      std::memcpy(&payload.word1, data + 6, 4);
      payload.byte2 = data[10];
      std::memcpy(&payload.word3, data + 11, 4);
      payload.byte4 = data[15];
      std::memcpy(&payload.word5, data + 16, 4);
      enter_exit->HandleUnitEvent(payload);
    }
  }
  manager.Update(0.1f);
  manager.ResetLevelData();
  CSpawnManager::Get().Reset();
  CGroupManager::Get().ClearLevel();
  CCommandCursor::Get().ResetLevelState();
  return 0;
}
