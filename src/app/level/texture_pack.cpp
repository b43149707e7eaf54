/*
 * Streams a texture pack into a level package's graphics block. LoadTexturePackFrom puts a
 * PackLoader on the stack and calls Run once; Run checks the header and the entry table, then
 * pairs entries with waiting texture headers. Matched textures overlap by one: while the read of
 * one is in flight, Finish checks and inflates the one before it. The loader owns the file, the
 * table buffers and the pending read buffer, and its destructor releases them on every way out of
 * Run.
 */
#include "app/level/texture_pack.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "app/level/loading_screen.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/files/async_file.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

namespace {

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters. Each
// byte is widened first, as a high top byte shifted as an int would reach the sign bit.
uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Works in 64 bits so that a size just under 4 GB does not wrap. 1 and 2048 both give 2048, 2049
// gives 4096, and 0 stays 0.
uint64_t RoundUpToSector(uint64_t n) { return (n + kTexturePackSector - 1) / kTexturePackSector * kTexturePackSector; }

// The members keep the order of the fields in the file, because ParseEntry fills them by position.
struct Entry {
  uint32_t uncompressedSize;
  uint32_t textureId;
  uint32_t offset;
  uint32_t compressedSize;
  uint32_t crc;
};

Entry ParseEntry(const uint8_t* p) {
  return {Get32(p), Get32(p + 4), Get32(p + 8), Get32(p + 12), Get32(p + 16)};
}

// One texture read in flight or waiting to be verified and inflated.
struct Pending {
  // Owned by the loader through pending_; null means that no texture is waiting for Finish.
  uint8_t* buffer = nullptr;
  Entry entry{};
  uint32_t header = 0;
  uint32_t dataOffset = 0;
};

class PackLoader {
 public:
  PackLoader(const char* path, bool inflate, const TexturePackTarget& target)
      : path_(path ? path : ""), inflate_(inflate), target_(target) {}
  ~PackLoader() {
    if (file_) {
      // Nothing may still be written into a buffer about to be freed.
      if (file_->IsBusy()) file_->Stop();
      file_->Release();
    }
    MemFree(pending_.buffer);
    MemFree(table_);
    MemFree(sector_);
  }
  PackLoader(const PackLoader&) = delete;
  PackLoader& operator=(const PackLoader&) = delete;

  TexturePackResult Run();

 private:
  TexturePackResult Fail(TexturePackResult result, const char* what) {
    LOG_ERROR(logcat::kFiles, "texture pack %s: %s", path_, what);
    return result;
  }
  // False only when the read cannot be started. What arrived is not examined here; the CRC checks
  // in Run do that.
  bool ReadAndWait(uint8_t* buffer, uint32_t offset, uint32_t size) {
    if (!file_->Read(buffer, offset, size)) return false;
    file_->WaitIdle();
    return true;
  }
  bool Matches(uint32_t header, const Entry& entry, uint32_t* dataOffset) const;
  TexturePackResult Finish(const Pending& pending);

  const char* path_;
  bool inflate_;
  TexturePackTarget target_;
  CAsyncFile* file_ = nullptr;
  uint8_t* sector_ = nullptr;
  uint8_t* table_ = nullptr;  // a separate block when the table leaves the first sector
  Pending pending_;
};

bool PackLoader::Matches(uint32_t header, const Entry& entry, uint32_t* dataOffset) const {
  const uint8_t* record = target_.headers + size_t{header} * kTextureHeaderBytes;
  if (Get32(record) != kTextureAwaitingPack) return false;
  const uint32_t offset = Get32(record + 4);
  // The 8 is the key's size. Smaller blocks are refused first, because the subtraction would wrap;
  // in a 100-byte block the highest offset accepted is 92.
  if (target_.graphics == nullptr || target_.graphicsSize < 8 || offset > target_.graphicsSize - 8) return false;
  const uint8_t* key = target_.graphics + offset;
  if (Get32(key) != entry.uncompressedSize || Get32(key + 4) != entry.textureId) return false;
  *dataOffset = offset;
  return true;
}

// A failed CRC ends the whole load, while a stream that does not inflate costs only its own
// texture. The read into pending.buffer must have ended before the call, and the caller still
// frees the buffer.
TexturePackResult PackLoader::Finish(const Pending& pending) {
  const Entry& e = pending.entry;
  if (CrcBuffer(0, e.compressedSize, pending.buffer) != e.crc) {
    return Fail(TexturePackResult::kBadData, "a texture's data fails its check");
  }
  if (!inflate_) return TexturePackResult::kLoaded;
  uint8_t* region = target_.graphics + pending.dataOffset;
  // uncompress writes from the region's first byte and may destroy the key before it fails.
  // Putting the key back lets a later load match this header again.
  uint8_t key[8];
  std::memcpy(key, region, sizeof key);
  // Passes in the room available and comes back as the bytes written. A stream that ends early can
  // still return Z_OK, so the length is compared too.
  uLongf length = e.uncompressedSize;
  const int rc = uncompress(region, &length, pending.buffer, e.compressedSize);
  if (rc != Z_OK || length != e.uncompressedSize) {
    // This texture keeps its placeholder (it still reads as waiting) and the
    // pack goes on with the others.
    std::memcpy(region, key, sizeof key);
    LOG_ERROR(logcat::kFiles,
              "texture pack %s: texture %u does not inflate to its %u bytes; it keeps its placeholder", path_,
              e.textureId, e.uncompressedSize);
    return TexturePackResult::kLoaded;
  }
  Put32(target_.headers + size_t{pending.header} * kTextureHeaderBytes, kTextureFilled);
  return TexturePackResult::kLoaded;
}

TexturePackResult PackLoader::Run() {
  file_ = CAsyncFile::Create();
  if (file_ == nullptr) return Fail(TexturePackResult::kReadFailed, "no memory for the file");
  file_->Open(path_);
  const uint32_t fileSize = file_->AlignedSize();
  if (fileSize == 0) return Fail(TexturePackResult::kMissing, "missing or empty");

  sector_ = static_cast<uint8_t*>(MemAlloc(kTexturePackSector));
  if (sector_ == nullptr) return Fail(TexturePackResult::kReadFailed, "no memory for the header");
  std::memset(sector_, 0, kTexturePackSector);
  if (!ReadAndWait(sector_, 0, kTexturePackSector)) return Fail(TexturePackResult::kReadFailed, "header not read");
  const uint32_t count = Get32(sector_ + 4);
  // The count has its own check so that a damaged one is caught before it sizes the table.
  if (Get32(sector_) != kTexturePackVersion || CrcBuffer(0, 4, sector_ + 4) != Get32(sector_ + 8)) {
    return Fail(TexturePackResult::kBadHeader, "wrong version or count check");
  }

  const uint64_t tableSize = uint64_t{count} * kTexturePackEntryBytes;
  if (kTexturePackTableOffset + tableSize > fileSize) {
    return Fail(TexturePackResult::kBadTable, "the entry table runs past the end of the file");
  }
  const uint8_t* table = sector_ + kTexturePackTableOffset;
  // 101 entries (2020 bytes) fit in the sector already read. With 102 (2040 bytes) 8 bytes are
  // left over, so rest is 2048 and the block 4080: the first 2032 bytes are copied and the next
  // sector is read right behind them, which makes the table contiguous.
  if (tableSize > kTexturePackTableInSector) {
    const uint64_t rest = RoundUpToSector(tableSize - kTexturePackTableInSector);
    table_ = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(rest + kTexturePackTableInSector)));
    if (table_ == nullptr) return Fail(TexturePackResult::kReadFailed, "no memory for the entry table");
    std::memcpy(table_, sector_ + kTexturePackTableOffset, kTexturePackTableInSector);
    std::memset(table_ + kTexturePackTableInSector, 0, static_cast<size_t>(rest));
    if (!ReadAndWait(table_ + kTexturePackTableInSector, kTexturePackSector, static_cast<uint32_t>(rest))) {
      return Fail(TexturePackResult::kReadFailed, "entry table not read");
    }
    table = table_;
  }
  if (CrcBuffer(0, static_cast<size_t>(tableSize), table) != Get32(sector_ + 12)) {
    return Fail(TexturePackResult::kBadTable, "the entry table fails its check");
  }

  // Headers matched in this pass are not matched again, as if marked at once;
  // the mark itself is written only once the pixels are in.
  std::vector<bool> claimed(target_.headers ? target_.headerCount : 0, false);
  // Each entry is tried against all headers, so one entry can fill several textures with the same
  // key, with a separate read for each. An entry that no header waits for is neither read nor
  // range-checked.
  for (uint32_t i = 0; i < count; ++i) {
    LoadingScreenUpdate(static_cast<float>(i) / static_cast<float>(count), -1.0f);
    const Entry entry = ParseEntry(table + size_t{i} * kTexturePackEntryBytes);
    for (uint32_t j = 0; j < claimed.size(); ++j) {
      uint32_t dataOffset = 0;
      if (claimed[j] || !Matches(j, entry, &dataOffset)) continue;
      if (uint64_t{dataOffset} + entry.uncompressedSize > target_.graphicsSize) {
        return Fail(TexturePackResult::kBadEntry, "a texture is larger than its region in the graphics block");
      }
      if (entry.compressedSize == 0 || entry.offset % kTexturePackSector != 0 ||
          uint64_t{entry.offset} + entry.compressedSize > fileSize) {
        return Fail(TexturePackResult::kBadEntry, "a texture's data lies outside the file");
      }
      // Without inflating no header changes, so another entry with the same key is verified as
      // well. When inflating, the first matching entry keeps the header even if its data then fail
      // to inflate.
      if (inflate_) claimed[j] = true;
      // The previous read must end here, since Finish below checks its buffer while the next read
      // is running.
      if (pending_.buffer) file_->WaitIdle();

      const uint64_t readSize = RoundUpToSector(entry.compressedSize);
      auto* buffer = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(readSize)));
      if (buffer == nullptr) return Fail(TexturePackResult::kReadFailed, "no memory for a texture");
      std::memset(buffer, 0, static_cast<size_t>(readSize));
      if (!file_->Read(buffer, entry.offset, static_cast<uint32_t>(readSize))) {
        // Not yet in pending_, so the destructor would not free it.
        MemFree(buffer);
        return Fail(TexturePackResult::kReadFailed, "a texture's read could not start");
      }
      if (pending_.buffer) {
        const TexturePackResult result = Finish(pending_);
        MemFree(pending_.buffer);
        pending_.buffer = buffer;  // freed by the destructor once its read has ended
        if (result != TexturePackResult::kLoaded) return result;
      }
      pending_ = {buffer, entry, j, dataOffset};
    }
  }
  // The last matched texture has no successor to push it through Finish. If nothing matched,
  // pending_ is empty and the load still succeeds.
  if (pending_.buffer) {
    file_->WaitIdle();
    const TexturePackResult result = Finish(pending_);
    if (result != TexturePackResult::kLoaded) return result;
  }
  return TexturePackResult::kLoaded;
}

}  // namespace

TexturePackResult LoadTexturePackFrom(const char* path, bool inflate, const TexturePackTarget& target) {
  TraceCall("LoadTexturePack");
  PackLoader loader(path, inflate, target);
  return loader.Run();
}

bool LoadTexturePack(const char* path, bool inflate, const TexturePackTarget& target) {
  return LoadTexturePackFrom(path, inflate, target) == TexturePackResult::kLoaded;
}

const char* TexturePackResultText(TexturePackResult result) {
  switch (result) {
    case TexturePackResult::kLoaded: return "loaded";
    case TexturePackResult::kMissing: return "missing or empty";
    case TexturePackResult::kBadHeader: return "bad header";
    case TexturePackResult::kBadTable: return "bad entry table";
    case TexturePackResult::kBadEntry: return "bad entry";
    case TexturePackResult::kBadData:
      return "bad texture data";
    case TexturePackResult::kReadFailed: return "read failed";
  }
  return "unknown";
}
