#pragma once
// The console's system library as the game uses it: the console's numbered
// configuration values and the relaunch into the console's dashboard. The
// host keeps the configuration values in memory (every value reads 0 until
// set) and cannot start a dashboard: a relaunch logs its launch record and
// the caller leaves the program instead.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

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

// The hand-offs that leave the title. The host cannot start another title:
// each logs what it was asked (the record as words up to its last word
// that is not 0) and returns true; the caller then ends the program.
// Relaunches into the dashboard with the record.
bool RelaunchToDashboard(const DashboardRecord& record);
// Launches another title image with a launch record of the same size.
bool LaunchTitle(const char* image, const DashboardRecord& record);
// Starts the update of this title (it leaves for the update program).
bool StartTitleUpdate(uint32_t argument);
// Writes the platform's description of the running title into `out`
// (`size` bytes; what does not fit is cut): its title id as a little-endian
// word, then the 0-ended name of the image to return to.
void DescribeCurrentTitle(uint8_t* out, size_t size);
inline constexpr uint32_t kHostTitleId = 0x4E520001u;
inline constexpr const char kHostTitleImage[] = "d:\\game.xbe";
// The record's words as hex text, up to the last word that is not 0 (at
// least the first), with the record's size.
std::string DescribeRecordWords(const DashboardRecord& record);

}  // namespace platform
