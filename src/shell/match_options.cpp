/*
 * Keeps the choices for creating a match and converts parts of them to and from bytes. The screens
 * change the single record behind ShellMatchOptions, while StoredMatchSettings reaches the
 * profile's own copy, which changes only when a caller writes to it. The option list is a fixed
 * array whose first `count` entries are valid, and its encoder and decoder go field by field, so
 * the byte layout does not depend on the compiler's. Slot priorities are converted between the
 * profile's entry, the record and bytes.
 */
#include "shell/match_options.h"

#include <algorithm>

#include "foundation/profile/le_bytes.h"
#include "foundation/profile/profile_manager.h"

// ---- Campaign option entries ---------------------------------------------

void CampaignOptionEntry::Encode(uint8_t* out) const {
  le::Put32(out, value_hash);
  out[4] = value;
  out[5] = out[6] = out[7] = 0;
}

void CampaignOptionEntry::Decode(const uint8_t* in) {
  value_hash = le::Get32(in);
  value = in[4];
}

// ---- The list -------------------------------------------------------------

const CampaignOptionEntry* CampaignOptionList::Find(uint32_t value_hash) const {
  // `count` is a public field, so the array size bounds the search as well.
  for (int32_t i = 0; i < count && i < kMaxEntries; ++i)
    if (entries[i].value_hash == value_hash) return &entries[i];
  return nullptr;
}

CampaignOptionEntry* CampaignOptionList::Find(uint32_t value_hash) {
  // The entry found lies in this non-const object, so casting the const away is valid.
  return const_cast<CampaignOptionEntry*>(static_cast<const CampaignOptionList*>(this)->Find(value_hash));
}

bool CampaignOptionList::Contains(uint32_t value_hash) const { return Find(value_hash) != nullptr; }

int32_t CampaignOptionList::Add(const CampaignOptionEntry& entry) {
  if (count < 0) count = 0;
  // A full list returns 24, which is no valid index; a caller must compare before using the
  // result.
  if (count >= kMaxEntries) return count;
  entries[count] = entry;
  return count++;
}

void CampaignOptionList::ReplaceAll(uint32_t value_hash, const CampaignOptionEntry& entry) {
  for (int32_t i = 0; i < count && i < kMaxEntries; ++i)
    if (entries[i].value_hash == value_hash) entries[i] = entry;
}

void CampaignOptionList::Remove(uint32_t value_hash) {
  for (int32_t i = 0; i < count && i < kMaxEntries; ++i) {
    if (entries[i].value_hash != value_hash) continue;
    // Copying forward is valid for this overlap, since the target starts before the source.
    // Removing index 1 of 4 moves entries 2 and 3 to 1 and 2, and the freed entry 3 is reset.
    std::copy(entries + i + 1, entries + count, entries + i);
    --count;
    entries[count] = CampaignOptionEntry{};
    return;
  }
}

size_t CampaignOptionList::Encode(uint8_t* out, size_t capacity) const {
  const int32_t n = std::clamp(count, int32_t{0}, kMaxEntries);
  // Three entries need 4 + 3 x 8 = 28 bytes; a smaller capacity writes nothing.
  const size_t bytes = 4 + static_cast<size_t>(n) * CampaignOptionEntry::kBytes;
  if (capacity < bytes) return 0;
  le::Put32(out, static_cast<uint32_t>(n));
  for (int32_t i = 0; i < n; ++i) entries[i].Encode(out + 4 + static_cast<size_t>(i) * CampaignOptionEntry::kBytes);
  return bytes;
}

const char* CampaignOptionList::Decode(const uint8_t* in, size_t length) {
  if (in == nullptr || length < 4) return "no count";
  // Read as signed, so 0xFFFFFFFF becomes -1 and is refused. The range check also comes before the
  // size is computed from the count, and the list is not written until the checks have passed.
  const int32_t n = static_cast<int32_t>(le::Get32(in));
  if (n < 0 || n > kMaxEntries) return "the count is outside 0 to 24";
  if (length < 4 + static_cast<size_t>(n) * CampaignOptionEntry::kBytes) return "the entries run past the data";
  count = 0;
  for (int32_t i = 0; i < n; ++i) entries[i].Decode(in + 4 + static_cast<size_t>(i) * CampaignOptionEntry::kBytes);
  count = n;
  return nullptr;
}

// ---- Priorities -------------------------------------------------------------

SlotPriorityRecord SlotPriorityRecord::From(const PriorityEntry& entry) {
  SlotPriorityRecord record;
  record.faction = entry.factionHash;
  record.count = std::min(entry.slotCount, kMaxSlots);
  // Copies the four hashes whatever the count, so those behind it are kept as well.
  for (uint32_t i = 0; i < kMaxSlots; ++i) record.slots[i] = entry.slots[i];
  return record;
}

PriorityEntry SlotPriorityRecord::ToEntry() const {
  PriorityEntry entry;
  entry.factionHash = faction;
  entry.slotCount = std::min(count, kMaxSlots);
  for (uint32_t i = 0; i < kMaxSlots; ++i) entry.slots[i] = slots[i];
  return entry;
}

void SlotPriorityRecord::Encode(uint8_t* out) const {
  le::Put32(out, faction);
  le::Put32(out + 4, count);
  for (uint32_t i = 0; i < kMaxSlots; ++i) le::Put32(out + 8 + 4 * i, slots[i]);
}

void SlotPriorityRecord::Decode(const uint8_t* in) {
  faction = le::Get32(in);
  count = std::min(le::Get32(in + 4), kMaxSlots);
  for (uint32_t i = 0; i < kMaxSlots; ++i) slots[i] = le::Get32(in + 8 + 4 * i);
}

// ---- The record -------------------------------------------------------------

void MatchOptions::SetDefaults() {
  settings.SetDefaults();
  // Set after the settings' own defaults, so the co-op difficulty starts at 0 whatever they give.
  settings.matchExtra = 0;
  options = CampaignOptionList{};
  priorities = SlotPriorityRecord{};
  edited_faction = 0xFFFFFFFFu;
  lobby_byte = 0;
  any_level_id = 0;
}

void MatchOptions::SetGameName(const char16_t* name) {
  size_t i = 0;
  for (; name != nullptr && i < kGameNameCharacters && name[i] != 0; ++i) settings.gameName[i] = name[i];
  // Clears the rest of the field, which terminates the name and leaves no tail of a longer earlier
  // one; a null name empties it.
  for (; i < MatchSettings::kGameNameUnits; ++i) settings.gameName[i] = 0;
}

MatchOptions& ShellMatchOptions() {
  // Built at the first call, so use during another file's static initialisation is possible.
  static MatchOptions options;
  return options;
}

// Points at the profile's live copy, so writing through it changes the stored settings. It gives
// null without a profile manager, without a loaded profile or with a current index past the
// profile count.
MatchSettings* StoredMatchSettings() {
  CProfileManager* profiles = CProfileManager::Get();
  if (profiles == nullptr || !profiles->IsProfileLoaded() || profiles->GetCurrentIndex() >= profiles->GetProfileCount())
    return nullptr;
  return profiles->GetMatchSettings();
}
