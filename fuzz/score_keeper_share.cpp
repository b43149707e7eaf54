// Reads arbitrary bits as the score keeper's share of a whole-world snapshot
// (the value pass, then the reference pass): a share that is refused changes
// nothing the level had (winner, statistics, targets, log); one that is read
// leaves every action's references among the keeper's own targets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"
#include "core/text/crc_string.h"
#include "rules/score_keeper.h"

namespace {

constexpr uint32_t kScoreShareFaction = CrcStringConst("Allies");

bool Owned(const CScoreKeeper& keeper, const CScoreTarget* target) {
  if (target == nullptr) return true;
  for (const auto& own : keeper.Targets())
    if (own.get() == target) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  SetLogLevel(LogLevel::Off);
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.Reset();
  keeper.AddFactionRow(kScoreShareFaction);
  keeper.AddStat(kStatKilledEnemy, 5, kScoreShareFaction);
  keeper.winning_faction = 0x77u;
  std::vector<uint8_t> bytes(data, data + size);
  CBitBuffer stream(bytes.data(), bytes.size(), false);
  if (!keeper.Serialize(stream, 1)) {
    if (keeper.winning_faction != 0x77u || keeper.GetStat(kStatKilledEnemy, kScoreShareFaction) != 5 ||
        !keeper.Targets().empty() || !keeper.Actions().empty())
      std::abort();
  } else {
    keeper.Serialize(stream, 3);
    for (const auto& action : keeper.Actions())
      if (!Owned(keeper, action->acting) || !Owned(keeper, action->affected)) std::abort();
    for (const auto& target : keeper.Targets()) {
      keeper.CountKills(target.get());
      keeper.CountDeaths(target.get());
      keeper.GetNetKillGrade(target.get());
    }
    // A new target never takes a loaded id (the largest id keeps the last).
    for (const auto& target : keeper.Targets())
      if (target->id >= keeper.NextTargetId() && keeper.NextTargetId() != INT32_MAX) std::abort();
  }
  keeper.Reset();
  return 0;
}
