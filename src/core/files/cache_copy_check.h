#pragma once
// The content checksum of a copy on the utility drive ("Z:\"): a copy that
// passes for its source (its size and time stamped) also carries the CRC of
// its bytes in a small file beside it ("<copy>.sum": "CSUM", the byte count
// and the CRC, little-endian), checked whenever the copy is about to be read
// in place of its source. A copy whose bytes no longer match is deleted and
// made again from the source, with a line naming it.
#include <cstdint>
#include <string>

inline constexpr uint32_t kCacheCopySumBytes = 12;

// The checksum file of a copy.
std::string CacheCopySumPath(const char* copyPath);
// Writes the checksum of the copy's first `size` bytes (read back from the
// file at `copyPath`). False when it could not be written whole; the copy then
// does not count as current.
bool WriteCacheCopySum(const char* copyPath, uint32_t size);
// Whether the copy's first `size` bytes match its checksum file; false
// without one.
bool CacheCopyMatchesSum(const char* copyPath, uint32_t size);
// Deletes the copy and its checksum file.
void DeleteCacheCopy(const char* copyPath);
// When the current copy at `copyPath` (of `sourcePath`) does not match its
// checksum: logs it, deletes it and returns false. True when it matches.
bool CheckCacheCopy(const char* copyPath, const char* sourcePath, uint32_t size);
