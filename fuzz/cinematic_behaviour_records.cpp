// Reads arbitrary bytes as the records and saved shares of the mission's
// cinematic, camera, report, dialogue and command-cursor kinds. The first
// byte picks a kind; the bytes up to the first 0xFF are the record's
// parameter lines (split at line feeds), behind the kind's header, name and
// enable lines; the rest is read as the kind's saved share (pass 5), which
// a cut share refuses as a load fault naming the kind. The level then runs
// its post-load list (the after-load hooks take boxes, zones and talk
// actions again) and a few steps, and its end frees it all. Nothing may
// crash, read out of bounds or leak.
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "input/order_cursors.h"
#include "script/npc/entity_script.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script_level_input.h"

namespace {

constexpr const char* kHeaders[] = {
    "[CActivateCinematicDescriptor]",    "[CSetCameraDescriptor]",           "[CCinematicSpaceDescriptor]",
    "[CResumeCinematicDescriptor]",      "[CActivateReportDescriptor]",      "[CActivateVOReportDescriptor]",
    "[CActivateTalkBubbleDescriptor]",   "[COngoingDialogBehaviorDescriptor]", "[CForceReportMenuDescriptor]",
    "[CActivateCursorDescriptor]",       "[CActivateStrikeCursorDescriptor]",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CScriptManager& manager = StartScriptFuzzLevel();
  CCommandCursor::Get().ResetLevelState();
  const char* header = kHeaders[data[0] % std::size(kHeaders)];
  size_t split = 1;
  while (split < size && data[split] != 0xFF) ++split;
  std::string record = std::string(header) + '\0' + "Name = fuzzed" + '\0' + "Enabled = 1" + '\0';
  for (size_t i = 1; i < split; ++i) record.push_back(data[i] == '\n' ? '\0' : static_cast<char>(data[i]));
  record.push_back('\0');
  CScript* script =
      manager.LoadScriptRecord(reinterpret_cast<const uint8_t*>(record.data()), static_cast<uint32_t>(record.size()));
  manager.RestartDisabledScripts();
  manager.Update(0.5f);
  manager.Update(0.5f);

  std::vector<uint8_t> share(data + std::min(split + 1, size), data + size);
  if (script != nullptr) {
    CBitBuffer stream(share.data(), share.size(), false);
    script->Serialize(stream, 5);
  }
  (void)TakeScriptLoadFault();
  manager.RunPostLoadList();
  manager.Update(0.5f);
  manager.Update(0.5f);
  manager.ResetLevelData();
  CCommandCursor::Get().ResetLevelState();
  return 0;
}
