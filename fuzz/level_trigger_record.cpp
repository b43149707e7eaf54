// Reads arbitrary bytes as the payload of a level's typed trigger record
// ("TRIG") and of a trigger box ("BTRG"): each is loaded as the level start
// loads it, its trigger is asked for by name and evaluated over a few steps,
// and the level's end frees it all. The records of the first bytes name the
// box and the trigger so that one input reaches both.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/serializable.h"
#include "script/expression.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CScriptManager& manager = StartScriptFuzzLevel();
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
