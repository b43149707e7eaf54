// Feeds arbitrary bytes as a replay's wide name (as the save storage holds
// it, at most 261 code units) to the name rules the replay screens apply
// before a recording starts: an accepted name ends within its field, holds
// no path part, and starting its recording never fails hard. The same name
// typed on the replay name page is refused there unless the rules accept it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/game_setup.h"
#include "foundation/profile/profile_record.h"
#include "foundation/profile/save_name_rules.h"
#include "platform/save/save_file_name.h"
#include "foundation/profile/replay_ui_state.h"
#include "foundation/profile/save_storage.h"
#include "shell/replay_name_entry.h"
#include "shell/shell_flow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char16_t name[kSaveNameCapacity] = {};
  const size_t units = size / 2 < kSaveNameCapacity ? size / 2 : kSaveNameCapacity;
  for (size_t i = 0; i < units; ++i) name[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  // The name page: an entered name goes on (result 2) only when the rules
  // accept it.
  SetReplayNameText(name);
  SetReplayNameEntered(true);
  CShellFlow& flow = CShellFlow::Get();
  flow.result = flow.choice = 0;
  flow.page = nullptr;
  flow.screen = 68;
  flow.HandleSelectionScreen();
  const bool typed_ok = IsSaveStorageName(GetReplayNameText(), kReplayNameTextCapacity);
  if ((flow.result == kShellResultProceed) != typed_ok) std::abort();
  SetReplayNameEntered(false);
  if (!IsSaveStorageName(name, kSaveNameCapacity)) return 0;
  size_t length = 0;
  while (length < kSaveNameCapacity && name[length] != 0) ++length;
  if (length == 0 || length >= kSaveNameCapacity) std::abort();
  for (size_t i = 0; i < length; ++i)
    if (name[i] == u'\\' || name[i] == u'/' || name[i] == u':' || name[i] < 0x20) std::abort();
  const std::string component = platform::EncodeSaveFileName(NarrowSaveName(name));
  if (component.empty() || component.find('\\') != std::string::npos || component.find('/') != std::string::npos ||
      component.find(':') != std::string::npos || component[0] == '.')
    std::abort();
  CGameSetup* setup = CGameSetup::Get() != nullptr ? CGameSetup::Get() : CGameSetup::Create();
  setup->StartFromRecording(name);
  return 0;
}
