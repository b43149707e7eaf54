/*
 * Stores a CRC and byte count beside a copied file and later recomputes the CRC to decide whether
 * the copy may still be read. Writing and checking both run the copy through SumOf, so they cover
 * the same bytes as long as the caller passes the same size. CheckCacheCopy only removes a copy
 * that fails; its false tells the caller to make the copy again.
 */
#include "core/files/cache_copy_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "platform/fs/file_system.h"

namespace {

using platform::Files;
using platform::kInvalidFileHandle;

constexpr char kSumMark[4] = {'C', 'S', 'U', 'M'};
constexpr uint32_t kReadPiece = 1u << 20;

// Assembles the value byte by byte, so neither the alignment of p nor the machine's byte order
// matters: 0C 00 00 00 gives 12.
uint32_t Load32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
void Store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

platform::FileHandle OpenForReading(const std::string& path) {
  return Files().CreateFile(path, platform::kAccessRead, platform::kShareRead,
                            platform::Disposition::kOpenExisting, platform::kAttributeNormal);
}

// The CRC of the file's first `size` bytes; false when it has fewer.
bool SumOf(const char* path, uint32_t size, uint32_t* crc) {
  const platform::FileHandle file = OpenForReading(path);
  if (file == kInvalidFileHandle) return false;
  std::vector<uint8_t> piece(std::min(size, kReadPiece));
  uint32_t sum = 0;
  uint32_t done = 0;
  bool ok = true;
  while (ok && done < size) {
    // With a size of 2,500,000 the pieces are 1,048,576, 1,048,576 and 402,848 bytes; with 0 the
    // loop never runs and the sum stays 0.
    const uint32_t want = std::min(size - done, kReadPiece);
    uint32_t got = 0;
    ok = Files().ReadFile(file, piece.data(), want, &got) && got == want;
    if (ok) sum = CrcBuffer(sum, got, piece.data());
    done += got;
  }
  Files().CloseHandle(file);
  *crc = sum;
  return ok;
}

}  // namespace

std::string CacheCopySumPath(const char* copyPath) {
  return std::string(copyPath != nullptr ? copyPath : "") + ".sum";
}

bool WriteCacheCopySum(const char* copyPath, uint32_t size) {
  uint32_t crc = 0;
  // Summing comes first, so a copy that cannot be read leaves an existing checksum file as it was.
  if (!SumOf(copyPath, size, &crc)) return false;
  uint8_t bytes[kCacheCopySumBytes];
  std::memcpy(bytes, kSumMark, 4);
  Store32(bytes + 4, size);
  Store32(bytes + 8, crc);
  const std::string path = CacheCopySumPath(copyPath);
  const platform::FileHandle file = Files().CreateFile(
      path, platform::kAccessWrite, 0, platform::Disposition::kCreateAlways, platform::kAttributeNormal);
  if (file == kInvalidFileHandle) return false;
  uint32_t put = 0;
  const bool ok = Files().WriteFile(file, bytes, sizeof bytes, &put) && put == sizeof bytes;
  Files().CloseHandle(file);
  if (!ok) Files().DeleteFile(path);
  return ok;
}

bool CacheCopyMatchesSum(const char* copyPath, uint32_t size) {
  const platform::FileHandle file = OpenForReading(CacheCopySumPath(copyPath));
  if (file == kInvalidFileHandle) return false;
  // One byte more than the format needs: an overlong file then reads as 13 bytes and fails the
  // length test below.
  uint8_t bytes[kCacheCopySumBytes + 1] = {};
  uint32_t got = 0;
  const bool read = Files().ReadFile(file, bytes, sizeof bytes, &got);
  Files().CloseHandle(file);
  if (!read || got != kCacheCopySumBytes || std::memcmp(bytes, kSumMark, 4) != 0 || Load32(bytes + 4) != size)
    return false;
  uint32_t crc = 0;
  return SumOf(copyPath, size, &crc) && crc == Load32(bytes + 8);
}

void DeleteCacheCopy(const char* copyPath) {
  Files().SetFileAttributesNormal(copyPath);
  Files().DeleteTree(copyPath);
  Files().DeleteFile(CacheCopySumPath(copyPath));
}

bool CheckCacheCopy(const char* copyPath, const char* sourcePath, uint32_t size) {
  if (CacheCopyMatchesSum(copyPath, size)) return true;
  // Looked up before the delete below removes the file, and used only to word the log line.
  const bool hasSum = Files().FileExists(CacheCopySumPath(copyPath));
  LOG_WARN(logcat::kFiles, "the cache copy %s of %s %s; it is deleted and made again", copyPath, sourcePath,
           hasSum ? "does not match its checksum" : "has no checksum");
  DeleteCacheCopy(copyPath);
  return false;
}
