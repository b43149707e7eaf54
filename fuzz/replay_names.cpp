// Feeds arbitrary bytes as a replay's wide name (as the save storage holds
// it, at most 261 code units) to the name rules the replay screens apply
// before a recording starts: an accepted name ends within its field, holds
// no path part, and starting its recording never fails hard.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/game_setup.h"
#include "app/profile/profile_record.h"
#include "app/profile/save_name_rules.h"
#include "platform/save/save_file_name.h"
#include "app/profile/save_storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char16_t name[kSaveNameCapacity] = {};
  const size_t units = size / 2 < kSaveNameCapacity ? size / 2 : kSaveNameCapacity;
  for (size_t i = 0; i < units; ++i) name[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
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
