#pragma once
// The rules of the start-up sequence that the screens' handlers apply, as
// plain functions of their inputs.
#include <cstdint>
#include <string_view>

// The developer logo's choice when it ends: 1 once at most 5,242,880 bytes
// remain to be read, else 0.
uint32_t DeveloperLogoChoice(uint64_t bytes_left);

// The read wait's estimate of the time left: bytes left x elapsed / bytes
// read, rounded to nearest, in 64 bits.
uint64_t ReadWaitEstimate(uint64_t bytes_left, uint64_t elapsed_ms, uint64_t bytes_read);
// The read wait's bar: from the bytes when the wait began, the bytes still
// to read, the budget left (of 14,000 ms) and the bar shown so far. The bar
// stays at 0 until more than 1024 bytes were read and never moves back.
float ReadWaitProgress(uint32_t initial_bytes, uint32_t bytes_left, int32_t budget_ms, float shown);

// The free-space check's choice when the space is there: 3 for the excess
// profiles warning (once: `excess_shown` is then set), 1 when the global
// settings could not be read, else 0. The warning is marked shown only when
// its choice stands.
uint32_t FreeSpaceChoice(bool list_full, bool* excess_shown, bool settings_unreadable, uint32_t excess_choice);

// Whether a start command names a package the boot may load: one plain file
// name of at most 63 characters, printable, without separators, drive colon,
// wildcard or a leading dot.
bool IsSafeStartCommand(std::string_view command);

// Bytes the package manager still has to read.
uint32_t PackageBytesStillToRead();
// The stored progress of the background reads, shown by the start screen.
float StartUpReadProgress();
// The start-up cache flag: raised while the start-up's background copies
// are to be shown on the start screen; the main menu clears it.
bool StartUpCacheFlag();
void SetStartUpCacheFlag(bool on);
// Arms the read wait again (its first-run flag).
void ArmReadWait();
// Every value of the start-up screens back to its first state.
void ResetStartUpScreens();
// Publishes a count of missing blocks in a text variable, with the text of
// the key.
void PublishMissingBlocks(const char* variable, const char* key, uint32_t missing);
