// Feeds arbitrary bytes to the AI tuning as the packaged "ai.ini" and as a
// file on the disc, each load followed by the conversions, as a level start
// does. Every key ends read or defaulted: two loads of the same bytes give
// the same block (no value is converted twice), and the 16-bit keys stay
// within 16 bits.
#include "ai/ai_tuning.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/debug/log.h"
#include "core/files/package_chain.h"
#include "core/text/crc_string.h"
#include "fuzz_support.h"
#include "platform/fs/drives.h"

namespace {

const std::string& AiTuningDiscRoot() { return FuzzScratchFolder("ai_tuning"); }

struct Block {
  float values[kAITuningKeyCount];
  float max_scan_cos;
};

Block Snapshot() {
  Block block{};
  for (int key = 0; key < kAITuningKeyCount; ++key)
    block.values[key] = CAITuning::Get().Float(static_cast<AITuningKey>(key));
  block.max_scan_cos = CAITuning::Get().MaxScanAngleCos();
  return block;
}

bool Same(const Block& a, const Block& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  CAITuning& tuning = CAITuning::Get();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  PackageEntry entry{CrcString(0, "ai.ini"), static_cast<uint32_t>(bytes.size()),
                     reinterpret_cast<uint8_t*>(bytes.data())};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  tuning.LoadAndPostProcess("ai.ini");
  const Block first = Snapshot();
  tuning.LoadAndPostProcess("ai.ini");
  if (!Same(first, Snapshot())) __builtin_trap();
  for (AITuningKey key : {kAITuningScanningGunScanFrequency, kAITuningVoSecondGuyTeamSpeakChance,
                          kAITuningVoThirdGuyTeamSpeakChance}) {
    const float value = tuning.Float(key);
    if (!(value >= -32768.0f && value <= 32767.0f)) __builtin_trap();
  }
  UnmountPackage(&directory);

  platform::Drives().SetRoot('D', AiTuningDiscRoot());
  WriteFuzzFile(AiTuningDiscRoot(), "ai.ini", data, size);
  // On the disc a first byte of 0 to 5 selects the binary record form, so
  // the block may differ from the packaged one; two loads still agree.
  tuning.LoadAndPostProcess("D:\\ai.ini");
  const Block disc = Snapshot();
  tuning.LoadAndPostProcess("D:\\ai.ini");
  if (!Same(disc, Snapshot())) __builtin_trap();
  std::error_code ec;
  std::filesystem::remove(std::filesystem::path(AiTuningDiscRoot()) / "ai.ini", ec);

  // The next level without the file runs on the defaults.
  tuning.LoadAndPostProcess("ai.ini");
  return 0;
}
