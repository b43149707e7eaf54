#include "platform/system/system_library.h"

#include "core/debug/log.h"
#include "core/debug/stand_in.h"

namespace platform {

namespace {
std::array<uint32_t, kConfigValueCount>& ConfigValues() {
  static std::array<uint32_t, kConfigValueCount> values = {};
  return values;
}

void PutWord(DashboardRecord& record, uint32_t index, uint32_t value) {
  for (uint32_t i = 0; i < 4; ++i) record[index * 4 + i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

bool QueryConfigValue(uint32_t index, uint32_t* value) {
  NoteStandIn("platform::QueryConfigValue");
  if (index >= kConfigValueCount) return false;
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
  return MakeDashboardRecord(kDashboardReasonMemory, 0, static_cast<uint8_t>(drive), blocks);
}

uint32_t DashboardRecordWord(const DashboardRecord& record, uint32_t index) {
  if (index >= kDashboardRecordSize / 4) return 0;
  uint32_t value = 0;
  for (uint32_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(record[index * 4 + i]) << (8 * i);
  return value;
}

void RelaunchToDashboard(const DashboardRecord& record) {
  NoteStandIn("platform::RelaunchToDashboard");
  LOG_INFO(logcat::kPlatform, "dashboard relaunch: record {%u, %u, %u, %u}", DashboardRecordWord(record, 0),
           DashboardRecordWord(record, 1), DashboardRecordWord(record, 2), DashboardRecordWord(record, 3));
}

}  // namespace platform
