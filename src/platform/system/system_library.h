#pragma once
// The console's system library as the game uses it: the console's numbered
// configuration values and the relaunch into the console's dashboard. The
// host keeps the configuration values in memory (every value reads 0 until
// set) and cannot start a dashboard: a relaunch logs its launch record and
// the caller leaves the program instead.
#include <array>
#include <cstdint>

namespace platform {

// The configuration value holding the console's miscellaneous flags.
inline constexpr uint32_t kConfigMiscFlags = 17;
inline constexpr uint32_t kConfigValueCount = 32;

// Reads a configuration value; false for an index the console does not keep.
bool QueryConfigValue(uint32_t index, uint32_t* value);
// Sets a configuration value (the console's settings pages do this).
bool SetConfigValue(uint32_t index, uint32_t value);
// Every value back to 0.
void ResetConfigValues();

// The dashboard's launch record: 3072 bytes, zero but for four
// little-endian words: the reason, a context and two parameters.
inline constexpr uint32_t kDashboardRecordSize = 3072;
inline constexpr uint32_t kDashboardReasonMemory = 2;
using DashboardRecord = std::array<uint8_t, kDashboardRecordSize>;
DashboardRecord MakeDashboardRecord(uint32_t reason, uint32_t context, uint32_t first, uint32_t second);
// The record asking the dashboard to free `blocks` blocks on drive `drive`.
DashboardRecord MemoryDashboardRecord(char drive, uint32_t blocks);
// The word at a word index of a record.
uint32_t DashboardRecordWord(const DashboardRecord& record, uint32_t index);

// Relaunches into the dashboard with the record. The host logs the record's
// words and returns; the caller then ends the program.
void RelaunchToDashboard(const DashboardRecord& record);

}  // namespace platform
