#pragma once
// The sync dump: when a confirmed turn's world checksums disagree, each
// console writes its whole-world snapshot to "U:\syncsave.local.bin" (once a
// session, with the turn logged), and a client offers the same bytes to the
// host, whose transfer manager writes what arrives to "U:\syncsave.bin".
// Nothing is read back into a running game: the dumps are compared apart
// from it (CompareSyncDumps, the data tool's dump mode).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kSyncDumpLocalPath = "U:\\syncsave.local.bin";
// The description a client's offer of its dump carries (then " of turn N").
inline constexpr const char* kSyncDumpDescription = "sync dump";
// The largest dump a host takes: a saved game's snapshot buffer.
inline constexpr uint32_t kSyncDumpMaxBytes = 320000;

// Writes `size` bytes to the file at `path` (a drive path, "U:\..."),
// replacing it; false (logged) when it cannot be created or written whole.
bool WriteWholeFile(const char* path, const uint8_t* data, uint32_t size);

// The running level's whole-world snapshot as bytes; empty when it could not
// be written.
std::vector<uint8_t> BuildSyncDump();

// Whether an offer's description names a sync dump.
bool IsSyncDumpOffer(const char* description);

// What two dumps hold and where they differ.
struct SyncDumpComparison {
  struct Side {
    size_t bytes = 0;
    // Null when the snapshot's seal holds, else why not.
    const char* seal_fault = nullptr;
    uint32_t body_bits = 0;
  };
  Side a;
  Side b;
  // Bytes that differ over the common length.
  size_t differing_bytes = 0;
  // The first few runs of differing bytes: [offset, offset + length).
  struct Run {
    size_t offset = 0;
    size_t length = 0;
  };
  static constexpr size_t kMaxRuns = 16;
  std::vector<Run> runs;
  // More runs than kept.
  bool more_runs = false;
  bool Equal() const { return a.bytes == b.bytes && differing_bytes == 0; }
};
SyncDumpComparison CompareSyncDumps(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// The comparison as lines of text.
std::string DescribeSyncDumpComparison(const SyncDumpComparison& comparison);
