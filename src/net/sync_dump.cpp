/*
 * Turns a world snapshot into bytes, keeps them in the session and a local file, and passes a
 * client's copy to the host through the transfer manager. WriteSyncDump builds the bytes and hands
 * them to StoreSyncDump, which offers them from the session's own buffer; on the host,
 * AcceptSyncDumps takes one such offer at a time into a second buffer. CompareSyncDumps works on
 * two finished dumps apart from the session, and DescribeSyncDumpComparison puts its result into
 * text.
 */
#include "net/sync_dump.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/foundation_hooks.h"
#include "app/world_snapshot.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "net/net_session.h"
#include "platform/fs/file_system.h"

bool WriteWholeFile(const char* path, const uint8_t* data, uint32_t size) {
  platform::FileSystem& files = platform::Files();
  const platform::FileHandle file = files.CreateFile(path, platform::kAccessRead | platform::kAccessWrite, 0,
                                                     platform::Disposition::kCreateAlways, 0);
  if (file == platform::kInvalidFileHandle) {
    LOG_WARN("net", "%s cannot be created", path);
    return false;
  }
  uint32_t written = 0;
  // Size 0 skips the write and leaves `written` at 0, which passes the check below; null data with
  // a size fails it.
  const bool wrote = size == 0 || (data != nullptr && files.WriteFile(file, data, size, &written));
  files.CloseHandle(file);
  if (!wrote || written != size) {
    LOG_WARN("net", "%s: %u of %u bytes written", path, written, size);
    return false;
  }
  return true;
}

std::vector<uint8_t> BuildSyncDump() {
  std::vector<uint8_t> bytes(kSyncDumpMaxBytes, 0);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  if (!SaveWorldSnapshot(stream)) return {};
  // The position counts bits, so a partly filled last byte is kept: 17 bits give (17 + 7) / 8 = 3
  // bytes.
  bytes.resize((stream.GetPosition() + 7) / 8);
  return bytes;
}

bool IsSyncDumpOffer(const char* description) {
  // Compares the prefix alone, because the turn follows it: "sync dump of turn 12" matches.
  return description != nullptr &&
         std::strncmp(description, kSyncDumpDescription, std::strlen(kSyncDumpDescription)) == 0;
}

namespace {

SyncDumpComparison::Side DescribeSide(const std::vector<uint8_t>& bytes) {
  SyncDumpComparison::Side side;
  side.bytes = bytes.size();
  // The reader only reads: a copy keeps the caller's bytes as they are.
  std::vector<uint8_t> copy(bytes);
  CBitBuffer stream(copy.data(), copy.size(), false);
  side.seal_fault = WorldSnapshotSealFault(stream, &side.body_bits);
  return side;
}

}  // namespace

SyncDumpComparison CompareSyncDumps(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  SyncDumpComparison out;
  out.a = DescribeSide(a);
  out.b = DescribeSide(b);
  // A longer dump's tail is not counted here; Equal() compares the lengths separately.
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    ++out.differing_bytes;
    // A difference right after the last run extends it, even when 16 runs are kept; differences at
    // 4, 5 and 9 give {4, 2} and {9, 1}.
    if (!out.runs.empty() && out.runs.back().offset + out.runs.back().length == i) {
      ++out.runs.back().length;
    } else if (out.runs.size() < SyncDumpComparison::kMaxRuns) {
      out.runs.push_back({i, 1});
    } else {
      out.more_runs = true;
    }
  }
  return out;
}

std::string DescribeSyncDumpComparison(const SyncDumpComparison& comparison) {
  std::string text;
  char line[160];
  const SyncDumpComparison::Side* sides[2] = {&comparison.a, &comparison.b};
  for (int i = 0; i < 2; ++i) {
    const SyncDumpComparison::Side& side = *sides[i];
    if (side.seal_fault == nullptr)
      std::snprintf(line, sizeof line, "dump %c: %zu bytes, a snapshot of %u body bits, sealed\n", 'A' + i,
                    side.bytes, side.body_bits);
    else
      std::snprintf(line, sizeof line, "dump %c: %zu bytes, not a snapshot: %s\n", 'A' + i, side.bytes,
                    side.seal_fault);
    text += line;
  }
  // Equality is of bytes alone: two identical dumps that are not snapshots also end here.
  if (comparison.Equal()) return text + "the dumps are equal\n";
  if (comparison.a.bytes != comparison.b.bytes) {
    std::snprintf(line, sizeof line, "the lengths differ: %zu and %zu bytes\n", comparison.a.bytes,
                  comparison.b.bytes);
    text += line;
  }
  std::snprintf(line, sizeof line, "%zu byte(s) differ over the common length\n", comparison.differing_bytes);
  text += line;
  for (const SyncDumpComparison::Run& run : comparison.runs) {
    // Both ends are inclusive: offset 4 with length 2 prints bytes 4 to 5, bits 32 to 47.
    std::snprintf(line, sizeof line, "  bytes %zu to %zu (bits %zu to %zu)\n", run.offset,
                  run.offset + run.length - 1, run.offset * 8, (run.offset + run.length) * 8 - 1);
    text += line;
  }
  if (comparison.more_runs) text += "  and more\n";
  return text;
}

void CNetSession::WriteSyncDump(uint32_t turn) {
  std::vector<uint8_t> bytes = BuildSyncDump();
  if (bytes.empty()) {
    // Recorded although nothing was built, and turn 0 is stored as 1, so the field is nonzero
    // after a failed attempt too.
    sync_dump_turn = turn != 0 ? turn : 1;
    LOG_WARN("net", "sync dump of turn %u: the world snapshot cannot be written", turn);
    return;
  }
  StoreSyncDump(turn, std::move(bytes));
}

void CNetSession::StoreSyncDump(uint32_t turn, std::vector<uint8_t> bytes) {
  sync_dump_turn = turn != 0 ? turn : 1;
  // `bytes` is given up here, so the size, the file and the offer below all use the member.
  sync_dump = std::move(bytes);
  const uint32_t size = static_cast<uint32_t>(sync_dump.size());
  if (WriteWholeFile(kSyncDumpLocalPath, sync_dump.data(), size))
    LOG_WARN("net", "sync dump of turn %u: %u bytes written to %s", turn, size, kSyncDumpLocalPath);
  if (host_flag != 0) return;
  const NetPlayerSlot* host = slots.GetHostSlot();
  char description[64];
  std::snprintf(description, sizeof description, "%s of turn %u", kSyncDumpDescription, turn);
  if (host == nullptr || !transfers.Offer(host->slot_index, size, sync_dump.data(), description))
    LOG_WARN("net", "sync dump of turn %u: not offered to the host", turn);
}

void CNetSession::AcceptSyncDumps() {
  if (host_flag == 0) return;
  // One transfer at a time, and the receive buffer is not touched while
  // one runs.
  for (const CNetTransferManager::Entry& entry : transfers.entries)
    if (entry.transfer != nullptr) return;
  for (int i = 0; i < CNetTransferManager::kEntries; ++i) {
    const CNetTransferManager::Entry& entry = transfers.entries[i];
    if (entry.incoming == 0 || !IsSyncDumpOffer(entry.description)) continue;
    if (entry.size == 0 || entry.size > kSyncDumpMaxBytes) {
      LOG_WARN("net", "sync dump of %u bytes from slot %d declined: at most %u are taken", entry.size, i,
               kSyncDumpMaxBytes);
      // Declining does not end the search: a later slot's offer can still be accepted in this
      // call.
      transfers.Decline(i);
      continue;
    }
    // Resizing can move the storage, so the buffer gets its full size before Accept is given its
    // address.
    sync_dump_in.assign(entry.size, 0);
    if (transfers.Accept(i, entry.size, sync_dump_in.data()))
      LOG_INFO("net", "sync dump of slot %d (\"%.40s\") accepted", i, entry.description);
    // Ends the call even when Accept fails, so at most one offer is tried per call.
    return;
  }
}
