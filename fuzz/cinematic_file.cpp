// Feeds arbitrary bytes to the ".CIN" reader as a level file and as
// "common.CIN": a file that does not hold together is refused with a reason
// and leaves empty tables; every directory entry of one that is read names
// a block inside the file, and each such block is parsed with its checks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "characters/animation/anim_store.h"
#include "cinematics/cinematic_file_format.h"
#include "core/debug/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  for (bool keep : {true, false}) {
    CinematicMemorySource source(data, size);
    CinematicFileTables tables;
    std::string error;
    const CinematicReadResult result = ReadCinematicTables(source, keep, &tables, &error);
    if (result != CinematicReadResult::kOk) {
      if (!tables.directory.empty() || error.empty()) __builtin_trap();
      continue;
    }
    if (!keep && (!tables.soldier_a.empty() || !tables.cast.empty())) __builtin_trap();
    for (const CinematicDirectoryEntry& entry : tables.directory) {
      if (uint64_t{entry.block_position} + entry.block_size > size) __builtin_trap();
      CinematicBlockLayout layout;
      AnimSet a;
      AnimSet b;
      ParseCinematicBlock(data + entry.block_position, entry.block_size, "fuzz", &layout, &a, &b, &error);
      AnimSet::Clear(&a);
      AnimSet::Clear(&b);
      FindCastRecordIn(tables.cast, entry.cast_offset);
    }
  }
  return 0;
}
