// Reads untrusted bytes as the saved state of a soldier with a head (the
// value pass of saves, replays and the network snapshot), on the skeleton of
// a small set: counts are capped, poses and indices checked, unknown clips
// dropped, and nothing is read past the end. The state read is written
// again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "characters/human_head.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "fuzz_soldier.h"
#include "core/serial/bit_buffer.h"
#include "core/serial/serializable.h"

namespace {

const std::vector<uint8_t>& SetImage() {
  static const std::vector<uint8_t> image =
      BuildFuzzSoldierSet("bone root - 0 0 0\nbone hips root 0 1 0\nbone arm hips 0.2 0.3 0\n",
                          "clip sld1_std_idle0 2.0 5\nturn arm z 0.5\nclip walk 1.0 3\nmove hips z 0 1\n");
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CSerializableIdsOff ids_off;
  CSoldier* soldier = StartFuzzSoldier(SetImage());
  soldier->SetHead(CrcStringConst("fuzz_head"));

  std::unique_ptr<uint8_t[]> bytes(size > 0 ? new uint8_t[size] : nullptr);
  if (size > 0) std::memcpy(bytes.get(), data, size);
  CBitBuffer stream(bytes.get(), size, false);
  soldier->Serialize(stream, 5);
  if (stream.GetPosition() > stream.GetSize()) __builtin_trap();
  if (soldier->QueueLength() > CHuman::kMaxReadCommands + 1) __builtin_trap();
  if (soldier->PathCount() > CHuman::kMaxReadPathRecords) __builtin_trap();
  if (soldier->Pose() < 0 || soldier->Pose() >= CHuman::kPoseCount) __builtin_trap();
  for (const CAnimCommand* c = soldier->QueueHead(); c != nullptr; c = c->next) {
    if (c->clip == nullptr) __builtin_trap();
  }
  soldier->UpdateAnimation(0.1f);
  CBitBuffer again(65536);
  soldier->Serialize(again, 4);
  soldier->Release();
  ReleaseAnimSets();
  CAnimPageCache::Get().Shutdown();
  return 0;
}
