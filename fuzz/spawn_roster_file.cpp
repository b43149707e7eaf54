// Reads arbitrary bytes as a campaign roster file: a refused file keeps no
// record and says why; a file that reads writes back to the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "world/spawn_roster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  std::vector<CRosterFileRecord> records;
  std::string error;
  if (!ReadRosterFile(stream, &records, &error)) {
    if (!records.empty() || error.empty()) std::abort();
    return 0;
  }
  std::vector<uint8_t> again((RosterFileBits(records) + 7) / 8);
  CBitBuffer out(again.data(), again.size(), false);
  WriteRosterFile(out, records);
  CBitBuffer in(again.data(), again.size(), false);
  std::vector<CRosterFileRecord> read;
  if (!ReadRosterFile(in, &read, &error) || read.size() != records.size()) std::abort();
  for (size_t i = 0; i < read.size(); ++i)
    if (read[i].level_id != records[i].level_id || read[i].pairs != records[i].pairs ||
        read[i].lost != records[i].lost || read[i].mask != records[i].mask)
      std::abort();
  return 0;
}
