// Reads arbitrary bytes as the records and saved shares of the
// trigger-making, trigger-control and saving kinds. The first byte picks a
// kind; the bytes up to the first 0xFF are the record's parameter lines
// (split at line feeds), behind the kind's header, name and enable lines,
// with a few manual triggers of the level for the names to meet; the rest is
// read as the kind's saved share, as references (pass 3: the object stand's
// id) and as values (pass 5: a counter's count, a duration's start time, a
// status trigger's soldier and last value). The level then runs its
// post-load list and a few steps, and its end frees it all. Nothing may
// crash, read out of bounds or leak.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "script/npc/entity_script.h"
#include "script/npc/game_mode_registry.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "behaviour_record_input.h"

namespace {

constexpr const char* kHeaders[] = {
    "[CCreateAITriggerDescriptor]",    "[CCreateMultiTriggerDescriptor]",   "[CCreateMoveCursorTriggerDescriptor]",
    "[CCreateCounterTriggerDescriptor]", "[CCreateNoAmmoTriggerDescriptor]", "[CCreateStatusTriggerDescriptor]",
    "[CCreateObjectStandDescriptor]",  "[CTriggerDurationDescriptor]",      "[CPermanentTriggerDescriptor]",
    "[CResetTriggerDescriptor]",       "[CReactivateDescriptor]",           "[CChangeCounterDescriptor]",
    "[CLoseToAttackerDescriptor]",     "[CActivateSaveDescriptor]",         "[CAutoSaveDescriptor]",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CScriptManager& manager = StartScriptFuzzLevel();
  for (const char* name : {"cond", "driven", "other"}) AddFuzzManualTrigger(manager, name);
  const char* header = kHeaders[data[0] % std::size(kHeaders)];
  size_t split = 1;
  while (split < size && data[split] != 0xFF) ++split;
  std::string record = std::string(header) + '\0' + "Name = fuzzed" + '\0' + "Enabled = 1" + '\0';
  for (size_t i = 1; i < split; ++i) record.push_back(data[i] == '\n' ? '\0' : static_cast<char>(data[i]));
  record.push_back('\0');
  // Made as the level load makes it (the object stand is the level's own).
  manager.GameModeRegistry().loading = 1;
  CScript* script =
      manager.LoadScriptRecord(reinterpret_cast<const uint8_t*>(record.data()), static_cast<uint32_t>(record.size()));
  manager.GameModeRegistry().loading = 0;
  manager.RestartDisabledScripts();
  manager.Update(0.5f);
  manager.Update(0.5f);

  std::vector<uint8_t> share(data + std::min(split + 1, size), data + size);
  if (script != nullptr) {
    for (int pass : {3, 5}) {
      CBitBuffer stream(share.data(), share.size(), false);
      script->Serialize(stream, pass);
    }
  }
  (void)TakeScriptLoadFault();
  manager.RunPostLoadList();
  manager.Update(0.5f);
  manager.Update(0.5f);
  manager.ResetLevelData();
  return 0;
}
