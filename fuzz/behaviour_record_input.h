#pragma once
// Shared by the fuzz targets of the mission's behaviour kinds: the first
// byte picks a kind among the headers; the bytes up to the first 0xFF are
// the record's parameter lines (split at line feeds), behind the kind's
// header, name and enable lines; the rest is the saved share, read into the
// script (by default pass 5; a target may name its passes, in the order a
// snapshot reads them) and handed to `read_share` for the target's own
// readers. `prepare` puts in the level what the record's names are to meet
// before it loads. The level then runs its post-load list and a few steps,
// and its end frees it all.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "script/npc/entity_script.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script_level_input.h"

// A level "Manual" trigger record of the name, initially false, for the
// record's names to meet.
inline void AddFuzzManualTrigger(CScriptManager& manager, const char* name) {
  // The record's 44 bytes: its kind and name words, then zeros.
  uint8_t bytes[44] = {};
  const uint32_t words[] = {CrcStringConst("Manual"), CrcString(0, name)};
  for (size_t w = 0; w < std::size(words); ++w)
    for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  manager.LoadLevelTrigger(bytes, sizeof bytes);
}

template <size_t N, class Prepare, class ReadShare>
void RunBehaviourRecordInput(const char* const (&headers)[N], const uint8_t* data, size_t size, Prepare prepare,
                             std::initializer_list<int> passes, ReadShare read_share) {
  if (size == 0) return;
  CScriptManager& manager = StartScriptFuzzLevel();
  prepare(manager);
  const char* header = headers[data[0] % N];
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
    for (int pass : passes) {
      CBitBuffer stream(share.data(), share.size(), false);
      script->Serialize(stream, pass);
    }
  }
  read_share(share);
  (void)TakeScriptLoadFault();
  manager.RunPostLoadList();
  manager.Update(0.5f);
  manager.Update(0.5f);
  manager.ResetLevelData();
}

template <size_t N, class ReadShare>
void RunBehaviourRecordInput(const char* const (&headers)[N], const uint8_t* data, size_t size, ReadShare read_share) {
  RunBehaviourRecordInput(headers, data, size, [](CScriptManager&) {}, {5}, read_share);
}
