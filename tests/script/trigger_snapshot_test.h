#pragma once
// The base of the sample-level tests that take a whole-world snapshot of
// "outpost" while its level script waits on triggers, read it into a fresh
// load of the level and compare the script checksum, frame for frame, with
// the run that was not saved.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "ai/ai_manager.h"
#include "app/level/sample_level_log_test.h"
#include "app/world_snapshot.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "foundation/class_table.h"
#include "script/script_manager.h"
#include "world/core.h"
#include "world/world_services.h"

class TriggerSnapshotTest : public SampleLevelLogTest {
 protected:
  // The level script's answer to a trigger it waits on (the debug console's).
  static constexpr uint32_t kWaitCallback = CrcStringConst("CScript::OnMoveDone");

  explicit TriggerSnapshotTest(LogLevel capture = LogLevel::Info) : SampleLevelLogTest(capture) {}

  static const CCore* Core(const char* name) { return CSpawnManager::Get().FindCore(CrcString(0, name)); }
  // The script checksum after each of `frames` frames.
  std::vector<uint32_t> Run(int frames) {
    std::vector<uint32_t> sums;
    for (int i = 0; i < frames; ++i) {
      Frame(33);
      sums.push_back(CScriptManager::Get().ComputeSyncChecksum());
    }
    return sums;
  }
  // The script and the AI checksums after each of `frames` frames.
  std::vector<std::pair<uint32_t, uint32_t>> RunSync(int frames) {
    std::vector<std::pair<uint32_t, uint32_t>> sums;
    for (int i = 0; i < frames; ++i) {
      Frame(33);
      sums.emplace_back(CScriptManager::Get().ComputeSyncChecksum(), CAIManager::Get().ComputeChecksum());
    }
    return sums;
  }
  // A resumed run's checksums against the unsaved run's, frame by frame, up to
  // the first frame that differs.
  static void ExpectSameSyncRun(const std::vector<std::pair<uint32_t, uint32_t>>& resumed,
                                const std::vector<std::pair<uint32_t, uint32_t>>& unsaved) {
    ASSERT_EQ(resumed.size(), unsaved.size());
    for (size_t i = 0; i < unsaved.size(); ++i) {
      EXPECT_EQ(resumed[i].first, unsaved[i].first) << "script, frame " << i;
      EXPECT_EQ(resumed[i].second, unsaved[i].second) << "AI, frame " << i;
      if (resumed[i] != unsaved[i]) break;
    }
  }
  // The world now, as the snapshot's bytes (empty when it was refused).
  static std::vector<uint8_t> SaveSnapshot() {
    CBitBuffer saved(1 << 17);
    if (!SaveWorldSnapshot(saved, CClassTable::Get())) return {};
    return std::vector<uint8_t>(saved.Data(), saved.Data() + (saved.GetPosition() + 7) / 8);
  }
  // Back to the shell, "outpost" again, and the snapshot read into it.
  bool LoadIntoFreshOutpost(std::vector<uint8_t> bytes) {
    ReturnToShell();
    EnterGame("outpost");
    CBitBuffer reading(bytes.data(), bytes.size(), false);
    return LoadWorldSnapshot(reading, CClassTable::Get());
  }
};
