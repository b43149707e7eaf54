// Reads arbitrary bytes as the payload of a level's typed trigger record
// ("TRIG") and of a trigger box ("BTRG"): each is loaded as the level start
// loads it, its trigger is asked for by name and evaluated over a few steps,
// and the level's end frees it all. The records of the first bytes name the
// box and the trigger so that one input reaches both. The level holds two
// soldiers of opposite sides ("fuzz_a", "fuzz_b"), a script group of both
// ("FuzzGroup") and a named point ("fuzz_point"), so the unit kinds' records
// find their subjects.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "ai/ai_soldier.h"
#include "core/serial/serializable.h"
#include "script/expression.h"
#include "script/npc/group_manager.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"
#include "script/level_triggers.h"
#include "script/script_manager.h"
#include "script_level_input.h"

namespace {

uint32_t Word(const uint8_t* data, size_t size, size_t offset) {
  if (offset + 4 > size) return 0;
  return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
         uint32_t(data[offset + 3]) << 24;
}

void Ask(CScriptManager& manager, uint32_t name) {
  CTrigger trigger = manager.GetTrigger(name);
  if (CExpression* expression = trigger.Get()) {
    expression->AddWatcher();
    for (int i = 0; i < 3; ++i) manager.Update(0.7f);
    (void)trigger.IsTrue();
    (void)expression->GetFloatValue();
    (void)expression->GetUnit();
    expression->RemoveWatcher();
  }
}

// A soldier standing on its unit, entered as a spawned core.
struct FuzzUnit {
  FuzzUnit(const char* name, uint16_t side, Vector3 at) : core(CrcString(0, name), &soldier) {
    soldier.SetUnit(&unit);
    soldier.side = side;
    soldier.core = &core;
    soldier.threat_list.hostile_mask = 1u << (1 - side);
    unit.SetPosition(at);
    core.side = side;
    core.spawn_state = CCore::kSpawned;
    CSpawnManager::Get().AddCore(&core);
  }
  ~FuzzUnit() { CSpawnManager::Get().RemoveCore(&core); }
  CGameObject unit;
  CAISoldier soldier;
  CCore core;
};

struct FuzzWorld {
  FuzzWorld() {
    CGroupManager::Group& group = CGroupManager::Get().GetOrCreateGroup(CrcStringConst("FuzzGroup"));
    group.units = {&a.core, &b.core};
    Matrix44 at{};
    at.m[0] = at.m[5] = at.m[10] = at.m[15] = 1.0f;
    at.m[12] = 1.0f;
    CScriptManager::Get().AddNamedPoint(at, CrcStringConst("fuzz_point"));
  }
  ~FuzzWorld() {
    CGroupManager::Get().ClearLevel();
    CGroupManager::Get().groups.clear();
  }
  FuzzUnit a{"fuzz_a", 0, Vector3{0.0f, 0.0f, 0.0f}};
  FuzzUnit b{"fuzz_b", 1, Vector3{3.0f, 0.0f, 4.0f}};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CScriptManager& manager = StartScriptFuzzLevel();
  const FuzzWorld world;
  const uint32_t length = static_cast<uint32_t>(size);
  manager.LoadLevelTrigger(data, length);
  manager.LoadLevelBox(data, length);
  Ask(manager, Word(data, size, level_trigger_field::kName));
  Ask(manager, Word(data, size, CLevelBoxRecord::kNameOffset));
  // The postfix list may name the record itself or the box.
  manager.Update(0.1f);
  manager.ResetLevelData();
  return 0;
}
