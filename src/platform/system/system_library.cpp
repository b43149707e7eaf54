/*
 * Keeps a small table of configuration words in memory and packs, unpacks and prints launch
 * records. MakeDashboardRecord writes its words through PutWord, and DashboardRecordWord reads
 * them back in the same byte order. The launch functions log their request and return, so control
 * comes back to the caller.
 */
#include "platform/system/system_library.h"

#include <cstdio>
#include <cstring>

#include "core/debug/log.h"
#include "core/debug/stand_in.h"

namespace platform {

namespace {
std::array<uint32_t, kConfigValueCount>& ConfigValues() {
  static std::array<uint32_t, kConfigValueCount> values = {};
  return values;
}

void PutWord(DashboardRecord& record, uint32_t index, uint32_t value) {
  // Lowest byte first, whatever the host's byte order: 0x00000102 is stored as 02 01 00 00. The
  // index counts words, not bytes, and must stay below 768.
  for (uint32_t i = 0; i < 4; ++i) record[index * 4 + i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

bool QueryConfigValue(uint32_t index, uint32_t* value) {
  NoteStandIn("platform::QueryConfigValue");
  if (index >= kConfigValueCount) return false;
  // A null value still tells whether the index exists.
  if (value != nullptr) *value = ConfigValues()[index];
  return true;
}

bool SetConfigValue(uint32_t index, uint32_t value) {
  if (index >= kConfigValueCount) return false;
  ConfigValues()[index] = value;
  return true;
}

void ResetConfigValues() { ConfigValues().fill(0); }

DashboardRecord MakeDashboardRecord(uint32_t reason, uint32_t context, uint32_t first, uint32_t second) {
  DashboardRecord record = {};
  PutWord(record, 0, reason);
  PutWord(record, 1, context);
  PutWord(record, 2, first);
  PutWord(record, 3, second);
  return record;
}

DashboardRecord MemoryDashboardRecord(char drive, uint32_t blocks) {
  // The cast keeps a drive character above 0x7F from sign-extending into the word's upper three
  // bytes.
  return MakeDashboardRecord(kDashboardReasonMemory, 0, static_cast<uint8_t>(drive), blocks);
}

uint32_t DashboardRecordWord(const DashboardRecord& record, uint32_t index) {
  if (index >= kDashboardRecordSize / 4) return 0;
  uint32_t value = 0;
  for (uint32_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(record[index * 4 + i]) << (8 * i);
  return value;
}

std::string DescribeRecordWords(const DashboardRecord& record) {
  constexpr uint32_t kWords = kDashboardRecordSize / 4;
  uint32_t last = 0;
  for (uint32_t i = 0; i < kWords; ++i)
    if (DashboardRecordWord(record, i) != 0) last = i;
  std::string text = std::to_string(kDashboardRecordSize) + "-byte record, words";
  char word[12];
  // Zeros before the last nonzero word are printed too: words 2, 0, 0x55, 5 give 00000002 00000000
  // 00000055 00000005, then the note on the rest.
  for (uint32_t i = 0; i <= last; ++i) {
    std::snprintf(word, sizeof word, " %08X", DashboardRecordWord(record, i));
    text += word;
  }
  if (last + 1 < kWords) text += " (the rest 0)";
  return text;
}

bool RelaunchToDashboard(const DashboardRecord& record) {
  LOG_INFO(logcat::kPlatform, "dashboard relaunch: %s", DescribeRecordWords(record).c_str());
  return true;
}

bool LaunchTitle(const char* image, const DashboardRecord& record) {
  if (image == nullptr || image[0] == '\0') return false;
  LOG_INFO(logcat::kPlatform, "title launch \"%s\": %s", image, DescribeRecordWords(record).c_str());
  return true;
}

bool StartTitleUpdate(uint32_t argument) {
  LOG_INFO(logcat::kPlatform, "title update started (argument %u)", argument);
  return true;
}

void DescribeCurrentTitle(uint8_t* out, size_t size) {
  if (out == nullptr) return;
  uint8_t description[4 + sizeof kHostTitleImage] = {};
  for (uint32_t i = 0; i < 4; ++i) description[i] = static_cast<uint8_t>(kHostTitleId >> (8 * i));
  std::memcpy(description + 4, kHostTitleImage, sizeof kHostTitleImage);
  // The description is 16 bytes: four of id, the name's 11 characters and its 0. A size of 8 keeps
  // the id and four characters with no closing 0; with a larger size, bytes past 16 are left
  // untouched.
  std::memcpy(out, description, size < sizeof description ? size : sizeof description);
}

}  // namespace platform
