/*
 * Turns the bytes of a cinematic file into checked tables, and the bytes of one block into offsets
 * and two animation sets. The table reader walks a cursor over a source, so a section's place
 * depends on the lengths read before it, and a size that does not fit ends the read with a
 * refusal. The cast lookup and the block parser work on bytes already in memory, with the offsets
 * and sizes that directory entries hold.
 */
#include "cinematics/cinematic_file_format.h"

#include <cstdio>
#include <cstring>

#include "foundation/level/package_format.h"

bool CinematicMemorySource::ReadAt(uint64_t offset, void* out, uint32_t count) {
  // The offset is tested first so that the subtraction cannot wrap. A read of 0 bytes exactly at
  // the end succeeds without copying.
  if (offset > size_ || count > size_ - offset) return false;
  if (count > 0) std::memcpy(out, data_ + offset, count);
  return true;
}

namespace {

// A sequential reader over a source that fails on the first short read.
struct CinCursor {
  // Once `ok` is false it stays false and later reads do nothing, so a caller may read several
  // words and test once.
  CinematicFileSource& source;
  uint64_t position;
  uint64_t size;
  bool ok = true;

  uint64_t Left() const { return position <= size ? size - position : 0; }
  uint32_t U32() {
    uint8_t bytes[4] = {};
    if (!ok || !source.ReadAt(position, bytes, 4)) {
      ok = false;
      return 0;
    }
    position += 4;
    return LoadLE32(bytes);
  }
  bool Skip(uint64_t count) {
    // Comparing with what is left, rather than adding to the position first, keeps a huge count
    // from overflowing the sum.
    if (!ok || count > Left()) return ok = false;
    position += count;
    return true;
  }
  bool Bytes(void* out, uint64_t count) {
    // The 32-bit limit is there because the source takes its count as a 32-bit number.
    if (!ok || count > Left() || count > 0xFFFFFFFFu) return ok = false;
    if (count > 0 && !source.ReadAt(position, out, static_cast<uint32_t>(count))) return ok = false;
    position += count;
    return true;
  }
};

// Empties the tables as well, so a refusal halfway through leaves no partly read directory behind.
CinematicReadResult Refuse(std::string* error, CinematicFileTables* tables, const std::string& why) {
  if (error != nullptr) *error = why;
  *tables = CinematicFileTables{};
  return CinematicReadResult::kBadFormat;
}

// Reads a table of `count` records of `record_size` bytes with `unpack`.
template <class Record, class Unpack>
bool ReadRecordTable(CinCursor& in, bool keep, uint32_t record_size, std::vector<Record>* out, Unpack unpack) {
  const uint32_t count = in.U32();
  // The product needs 64 bits: 0x10000000 records of 20 bytes make 5368709120, which 32 bits would
  // cut to a small size that seems to fit.
  const uint64_t bytes = uint64_t{count} * record_size;
  if (!in.ok || bytes > in.Left()) return in.ok = false;
  if (!keep) return in.Skip(bytes);
  std::vector<uint8_t> raw(static_cast<size_t>(bytes));
  if (!in.Bytes(raw.data(), bytes)) return false;
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) (*out)[i] = unpack(raw.data() + uint64_t{i} * record_size);
  return true;
}

}  // namespace

CinematicReadResult ReadCinematicTables(CinematicFileSource& source, bool keep_tables, CinematicFileTables* tables,
                                        std::string* error) {
  *tables = CinematicFileTables{};
  CinCursor in{source, 0, source.Size()};
  const uint32_t version = in.U32();
  if (!in.ok) {
    if (error != nullptr) *error = "the file is shorter than its version word";
    return CinematicReadResult::kShortFile;
  }
  // Nothing has been put in the tables yet, so this return and the one above need no clearing.
  if (version != kCinematicFileVersion) {
    if (error != nullptr) *error = "version " + std::to_string(version) + " (7 is read)";
    return CinematicReadResult::kWrongVersion;
  }
  const uint32_t table_position = in.U32();
  // The first 8 bytes are the version and this position, so the table section cannot start before
  // them.
  if (!in.ok || table_position < 8 || table_position > in.size)
    return Refuse(error, tables, "the table position lies outside the file");
  in.position = table_position;
  // Skipped blocks are passed over whatever their length.
  for (uint32_t length = in.U32(); in.ok && length != 0; length = in.U32()) {
    if (!in.Skip(length)) return Refuse(error, tables, "a skipped block runs past the end of the file");
    ++tables->skipped_blocks;
  }
  if (!in.ok) return Refuse(error, tables, "the skipped blocks run past the end of the file");
  const uint32_t entries = in.U32();
  if (!in.ok || entries > 0xFFFFu || uint64_t{entries} * 16 > in.Left())
    return Refuse(error, tables, "the directory count " + std::to_string(entries) + " does not fit the file");
  std::vector<uint8_t> raw(size_t{entries} * 16);
  if (!in.Bytes(raw.data(), raw.size())) return Refuse(error, tables, "the directory runs past the end of the file");
  tables->directory.resize(entries);
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* at = raw.data() + size_t{i} * 16;
    CinematicDirectoryEntry& entry = tables->directory[i];
    entry = CinematicDirectoryEntry{LoadLE32(at), LoadLE32(at + 4), LoadLE32(at + 8), LoadLE32(at + 12)};
    // A block must lie between the 8-byte head and the table section. With the table at 1000, a
    // block at 8 of size 992 ends at 1000 and passes, while 993 is refused.
    if (entry.block_position < 8 || uint64_t{entry.block_position} + entry.block_size > table_position ||
        entry.block_size < kCinematicBlockHeaderSize) {
      char text[96];
      std::snprintf(text, sizeof text, "directory entry %u (0x%08X) names a block outside the file's blocks", i,
                    entry.name_hash);
      return Refuse(error, tables, text);
    }
  }
  auto unpack_a = [](const uint8_t* at) {
    return CinematicAnimRecordA{LoadLE32(at), LoadLE32(at + 4), LoadLE32(at + 8), LoadLE32(at + 12),
                                LoadLE32(at + 16)};
  };
  auto unpack_b = [](const uint8_t* at) { return CinematicAnimRecordB{LoadLE32(at), LoadLE32(at + 4), LoadLE32(at + 8)}; };
  // The calls follow the order of the tables in the file, and each one leaves the cursor at the
  // next table even when nothing is kept.
  if (!ReadRecordTable(in, keep_tables, 20, &tables->soldier_a, unpack_a) ||
      !ReadRecordTable(in, keep_tables, 12, &tables->soldier_b, unpack_b) ||
      !ReadRecordTable(in, keep_tables, 20, &tables->civilian_a, unpack_a) ||
      !ReadRecordTable(in, keep_tables, 12, &tables->civilian_b, unpack_b))
    return Refuse(error, tables, "an animation-record table does not fit the file");
  const uint32_t cast_size = in.U32();
  if (!in.ok || cast_size > in.Left()) return Refuse(error, tables, "the cast block does not fit the file");
  if (keep_tables) {
    tables->cast.resize(cast_size);
    if (!in.Bytes(tables->cast.data(), cast_size)) return Refuse(error, tables, "the cast block is cut short");
  } else if (!in.Skip(cast_size)) {
    return Refuse(error, tables, "the cast block is cut short");
  }
  tables->sound_position = in.U32();
  tables->sound_size = in.U32();
  if (!in.ok) return Refuse(error, tables, "the sound bank's place is cut short");
  // Without sound the position is not checked and the wave bank offset stays 0.
  if (tables->sound_size != 0) {
    if (uint64_t{tables->sound_position} + tables->sound_size > in.size)
      return Refuse(error, tables, "the sound-bank image lies outside the file");
    // Rounds the end of the table section up to the alignment: 5000 gives 7047 / 2048 = 3, so
    // 6144, and 4096 stays 4096.
    tables->wave_bank_offset =
        (in.position + kCinematicWaveBankAlign - 1) / kCinematicWaveBankAlign * kCinematicWaveBankAlign;
  }
  return CinematicReadResult::kOk;
}

const uint8_t* FindCastRecordIn(const std::vector<uint8_t>& cast, uint32_t offset) {
  if (offset == kNoCastRecord || cast.empty()) return nullptr;
  const uint64_t size = cast.size();
  // The 16-byte head must fit before its two counts, at bytes 12 and 14, can be read. Counts of 2
  // and 1 then ask for 16 + 4 * 3 = 28 bytes from the offset.
  if (uint64_t{offset} + 16 > size) return nullptr;
  const uint8_t* record = cast.data() + offset;
  const uint64_t a = LoadLE16(record + 12);
  const uint64_t b = LoadLE16(record + 14);
  if (uint64_t{offset} + 16 + 4 * (a + b) > size) return nullptr;
  return record;
}

namespace {
uint32_t AlignUp4(uint64_t value) { return static_cast<uint32_t>((value + 3) & ~uint64_t{3}); }

// Clears both sets because the first may already be filled when the second, or a later part, is
// refused.
bool BlockRefuse(std::string* error, const char* name, const std::string& why, AnimSet* a, AnimSet* b) {
  AnimSet::Clear(a);
  AnimSet::Clear(b);
  if (error != nullptr) *error = std::string("cinematic ") + name + ": " + why;
  return false;
}
}  // namespace

bool ParseCinematicBlock(const uint8_t* block, uint32_t size, const char* name, CinematicBlockLayout* layout,
                         AnimSet* set_a, AnimSet* set_b, std::string* error) {
  *layout = CinematicBlockLayout{};
  if (size < kCinematicBlockHeaderSize) return BlockRefuse(error, name, "the block is shorter than its head", set_a, set_b);
  layout->command_length = LoadLE32(block);
  const uint32_t languages = LoadLE32(block + 4);
  // Twenty entries of 12 bytes after the two leading words fill the 248-byte head exactly, so this
  // limit also keeps the loop below inside it.
  if (languages > kCinematicMaxLanguages)
    return BlockRefuse(error, name, "it names " + std::to_string(languages) + " languages (20 at most)", set_a, set_b);
  for (uint32_t i = 0; i < languages; ++i) {
    const uint8_t* at = block + 8 + i * 12;
    layout->languages.push_back(CinematicLanguageEntry{LoadLE32(at), LoadLE32(at + 4), LoadLE32(at + 8)});
  }
  // The command text follows the head directly. A length of 10 ends it at 258, and the first set
  // then starts at 260.
  uint64_t position = uint64_t{kCinematicBlockHeaderSize} + layout->command_length;
  if (position > size) return BlockRefuse(error, name, "the command text runs past the block", set_a, set_b);
  // Set A must come first, since B's start is only known from the length that A's fixup returns.
  for (AnimSet* set : {set_a, set_b}) {
    position = AlignUp4(position);
    if (position > size) return BlockRefuse(error, name, "an animation set starts past the block", set_a, set_b);
    (set == set_a ? layout->set_a_offset : layout->set_b_offset) = static_cast<uint32_t>(position);
    const int64_t end = AnimSet::Fixup(block + position, size - position, set, name);
    if (end < 0) return BlockRefuse(error, name, "an animation set does not fit the block", set_a, set_b);
    position += static_cast<uint64_t>(end);
  }
  position = AlignUp4(position);
  if (position + 4 > size) return BlockRefuse(error, name, "the trigger count runs past the block", set_a, set_b);
  layout->trigger_count = LoadLE32(block + position);
  layout->trigger_offset = static_cast<uint32_t>(position + 4);
  position += 4 + uint64_t{layout->trigger_count} * 4;
  // Covers the trigger words and the condition count after them. With the trigger count at 300 and
  // 3 triggers, the words start at 304 and the condition count is at 316.
  if (position + 4 > size) return BlockRefuse(error, name, "the triggers run past the block", set_a, set_b);
  layout->condition_count = LoadLE32(block + position);
  layout->condition_offset = static_cast<uint32_t>(position + 4);
  position += 4 + uint64_t{layout->condition_count} * 4;
  if (position > size) return BlockRefuse(error, name, "the condition words run past the block", set_a, set_b);
  layout->face_bank_offset = static_cast<uint32_t>(position);
  // The face bank has no length of its own: it is whatever remains after the condition words,
  // possibly 0 bytes.
  layout->face_bank_size = static_cast<uint32_t>(size - position);
  return true;
}
