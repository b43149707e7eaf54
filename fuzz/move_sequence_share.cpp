// Reads untrusted bytes as a team action's move sequence: its reference pass
// (the placement's owner, the records with their predecessors' cores, the
// team) and its value pass (the placement, each record's points, score,
// start time and flags, each predecessor's place and started bit, then the
// target, built, near only and the clock). No object is live, so every core
// reads as none. A refused read leaves the sequence empty; a read that is
// taken holds at most a fire team's records, each predecessor naming a
// record of the list or none, and is written again.
#include <cstdint>
#include <cstring>
#include <memory>

#include "ai/ai_move_sequencer.h"
#include "core/serial/bit_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), static_cast<uint32_t>(size), false);
  CAIMoveSequencer sequencer;
  const bool taken = sequencer.Serialize(stream, 3) && sequencer.Serialize(stream, 5);
  if (!taken && !sequencer.records.empty()) __builtin_trap();
  if (sequencer.records.size() > CAIMoveSequencer::kMaxRecords) __builtin_trap();
  for (const CAIMoveRecord& record : sequencer.records) {
    if (record.predecessors.size() >= CAIMoveSequencer::kMaxRecords) __builtin_trap();
    for (const CAIMovePredecessor& predecessor : record.predecessors)
      if (predecessor.record < -1 || predecessor.record >= static_cast<int32_t>(sequencer.records.size()))
        __builtin_trap();
  }
  if (taken) {
    CBitBuffer again(8192);
    sequencer.Serialize(again, 2);
    sequencer.Serialize(again, 4);
    (void)sequencer.MayProceed(nullptr);
  }
  return 0;
}
