// Feeds arbitrary bytes to the readers of the match options: the session's
// spawn data (the campaign-option list from a peer or a recording), the
// 128 bytes a profile stores and a profile's slot-priority record. The list
// never holds more than 24 entries, a refused block leaves it as it was, and
// a priority count is never above 4.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/match_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  CampaignOptionList list;
  list.Add({0x1234u, 1});
  const CampaignOptionList before = list;
  if (list.Decode(bytes.data(), bytes.size()) == nullptr) {
    if (list.count < 0 || list.count > CampaignOptionList::kMaxEntries) std::abort();
    if (bytes.size() < 4 + static_cast<size_t>(list.count) * CampaignOptionEntry::kBytes) std::abort();
    uint8_t out[CampaignOptionList::kMaxBytes];
    const size_t written = list.Encode(out, sizeof out);
    if (written != 4 + static_cast<size_t>(list.count) * CampaignOptionEntry::kBytes) std::abort();
  } else if (list.count != before.count || std::memcmp(&list.entries[0], &before.entries[0], sizeof before.entries[0]) != 0) {
    std::abort();
  }

  std::vector<uint8_t> profile(bytes);
  profile.resize(MatchOptions::kProfileBytes);
  MatchOptions options;
  options.ReadProfileBytes(profile.data());
  if (options.GameName()[MatchSettings::kGameNameUnits - 1] != 0) std::abort();
  if (options.CoopDifficulty() > 2) std::abort();
  uint8_t again[MatchOptions::kProfileBytes];
  options.WriteProfileBytes(again);

  std::vector<uint8_t> priority(bytes);
  priority.resize(SlotPriorityRecord::kBytes);
  SlotPriorityRecord record;
  record.Decode(priority.data());
  if (record.count > SlotPriorityRecord::kMaxSlots) std::abort();
  return 0;
}
