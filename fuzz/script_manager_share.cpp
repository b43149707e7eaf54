// Reads arbitrary bytes as the script manager's share of a whole-world
// snapshot, into a small level: the default script and a "Manual" trigger
// record named "door".
//
// Input: the stream, read in the order a snapshot load reads it: the
// manager's pass 1 (the expression table), its pass 3 and every expression's
// pass 3 in array order, its pass 5 and every expression's pass 5. A refused
// table read must leave the level's expressions as they were; whatever was
// read, the containers keep their rules (each expression once; the active
// array only registered ones), the level then steps, and its end frees it all.
//
// Seeds: tools/make_fuzz_seeds writes them with the manager's own writer
// from the same level.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/level_triggers.h"
#include "script/script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script_level_input.h"

namespace {

// The callback the seeds schedule on the default script.
bool Fire(CScript*) { return true; }
const uint32_t kFireCallback = RegisterScriptCallback(&Fire, "FuzzScript::OnFire");

void SetUpLevel() {
  CScriptManager& manager = StartScriptFuzzLevel();
  uint8_t record[44] = {};
  const uint32_t words[2] = {CrcStringConst("Manual"), CrcStringConst("door")};
  for (int w = 0; w < 2; ++w)
    for (int b = 0; b < 4; ++b) record[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  auto trigger = CreateLevelTrigger(words[0]);
  trigger->Init(record, sizeof record);
  manager.AddTrigger(std::move(trigger));
  CSerializable::MarkAllObjects();
}

void CheckContainers() {
  const CScriptManager& manager = CScriptManager::Get();
  const std::vector<CExpression*>& all = manager.Expressions();
  const std::set<CExpression*> unique(all.begin(), all.end());
  if (unique.size() != all.size()) __builtin_trap();
  std::set<CExpression*> active;
  for (CExpression* expression : manager.ActiveExpressions()) {
    if (expression == nullptr || !expression->IsRegistered() || unique.count(expression) == 0)
      __builtin_trap();
    if (!active.insert(expression).second) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpLevel();
  CScriptManager& manager = CScriptManager::Get();
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size + 1]);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), size, false);

  const std::vector<CExpression*> before = manager.Expressions();
  if (!manager.Serialize(stream, 1)) {
    // Refused: nothing of the level changed.
    if (manager.Expressions() != before) __builtin_trap();
  } else {
    CheckContainers();
    for (int pass : {3, 5}) {
      if (!manager.Serialize(stream, pass)) break;
      const std::vector<CExpression*> expressions = manager.Expressions();
      for (CExpression* expression : expressions) expression->Serialize(stream, pass);
      CheckContainers();
    }
  }
  if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  for (int step = 0; step < 3; ++step) manager.Update(0.033f);
  CheckContainers();
  (void)kFireCallback;
  manager.ResetLevelData();
  if (!manager.Expressions().empty()) __builtin_trap();
  CSerializable::ResetIds();
  return 0;
}
