// Feeds arbitrary bytes to the readers of the score and priority files, as
// the payload of a file whose signature has already been checked.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "foundation/profile/score_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  const auto payload = static_cast<uint32_t>(size);

  CBitBuffer scores(bytes.get(), size, false);
  std::vector<ScoreRecord> records;
  if (ReadScoreRecords(scores, payload, &records)) {
    // What was read writes back to the same bytes.
    CBitBuffer out(4 + records.size() * ScoreRecord::kSize);
    if (!WriteScoreRecords(out, records.data(), static_cast<uint32_t>(records.size())) ||
        std::memcmp(out.Data(), bytes.get(), out.ByteSize()) != 0) {
      __builtin_trap();
    }
  }

  CBitBuffer priorities(bytes.get(), size, false);
  static PriorityRecord table[kMaxPriorityRecords];
  uint32_t count = 0;
  if (ReadPriorityRecords(priorities, payload, table, &count)) {
    CBitBuffer out(kPriorityFileCapacity);
    if (count > kMaxPriorityRecords || !WritePriorityRecords(out, table, count)) __builtin_trap();
  }
  return 0;
}
