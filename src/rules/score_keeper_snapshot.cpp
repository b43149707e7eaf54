// The score keeper's share of the whole-world snapshot. The first value pass
// writes the match and no-objectives flags, the winner, the eight ribbon
// slots, then the score targets and the score-action log (each a count, then
// per entry its kind and its values), then what the rest of the mission
// reads after a load: the statistics of the eight faction records, the
// objectives' achieved bytes, the mission clock, the end time, the
// move-order counter and whether the mission has ended. The reference
// passes carry the targets' and actions' references as ids.
#include "ai/ai_stream.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "rules/score_keeper.h"

namespace {

constexpr uint32_t kHeaderBits = 1 + 1 + 32 + kRibbonSlots * 32 + 32;
constexpr uint32_t kTargetBits = 32 + CScoreTarget::kValueBits;
constexpr uint32_t kActionBits = 32 + CScoreAction::kValueBits;
constexpr uint32_t kTailBits = CScoreKeeper::kFactionRecords * CScoreKeeper::kFactionStatCount * 32 +
                               CScoreKeeper::kObjectiveRecords * 8 + 32 + 32 + 32 + 1;

bool RefuseShare(const char* reason, uint32_t value = 0) {
  LOG_ERROR(logcat::kApp, "score keeper snapshot refused: %s (%u)", reason, value);
  return false;
}

// A saved clock reading: a number of seconds not below zero whose whole
// seconds fit the keeper's 32-bit counters (a value that is no number fails
// both comparisons).
bool IsMissionSeconds(float seconds) { return seconds >= 0.0f && seconds < 2147483648.0f; }

std::unique_ptr<CScoreTarget> MakeTarget(uint32_t kind) {
  if (kind == kTargetGeneral || kind == kTargetFaction) return std::make_unique<CScoreTarget>();
  if (kind == kTargetPlayer) return std::make_unique<CPlayerScoreTarget>(0, 0u, ScorePlayerKey{});
  return nullptr;
}

std::unique_ptr<CScoreAction> MakeAction(uint32_t kind) {
  if (kind == kScoreKill || kind == kScoreIncapacitation || kind == kScoreCasualtyEvacuation)
    return std::make_unique<CKillScoreAction>();
  if (kind == kScoreReinforcement || kind == kScoreCapture) return std::make_unique<CLocatedScoreAction>();
  return nullptr;
}

}  // namespace

bool CScoreKeeper::Serialize(CBitStream& stream, int pass) {
  TraceCall("CScoreKeeper::Serialize");
  switch (pass) {
    case 0:
      stream.WriteBool(match_flag != 0);
      stream.WriteBool(no_objectives != 0);
      stream.WriteBits(winning_faction, 32);
      for (uint32_t ribbon : ribbons) stream.WriteBits(ribbon, 32);
      stream.WriteBits(static_cast<uint32_t>(targets_.size()), 32);
      for (const auto& target : targets_) {
        stream.WriteBits(static_cast<uint32_t>(target->kind), 32);
        target->Serialize(stream, 0);
      }
      stream.WriteBits(static_cast<uint32_t>(actions_.size()), 32);
      for (const auto& action : actions_) {
        stream.WriteBits(static_cast<uint32_t>(action->kind), 32);
        action->Serialize(stream, 0, *this);
      }
      for (const CFactionScore& record : factions)
        for (int32_t value : record.statistics) stream.WriteBits(static_cast<uint32_t>(value), 32);
      for (const CObjectiveScore& objective : objectives) stream.WriteBits(objective.achieved, 8);
      stream.WriteFloat(mission_time);
      stream.WriteFloat(mission_end_time);
      stream.WriteBits(static_cast<uint32_t>(game_counters[0]), 32);
      stream.WriteBool(mission_ended != 0);
      return true;
    case 1:
      return ReadShare(stream);
    case 2:
      for (const auto& target : targets_) target->Serialize(stream, 2);
      for (const auto& action : actions_) action->Serialize(stream, 2, *this);
      return true;
    case 3:
      for (const auto& target : targets_) target->Serialize(stream, 3);
      for (const auto& action : actions_)
        if (!action->Serialize(stream, 3, *this)) return RefuseShare("references cut short", StreamBitsLeft(stream));
      return true;
    default:
      // Passes 4 and 5 are not the keeper's.
      return true;
  }
}

bool CScoreKeeper::ReadShare(CBitStream& stream) {
  if (StreamBitsLeft(stream) < kHeaderBits) return RefuseShare("cut short", StreamBitsLeft(stream));
  const bool match = stream.ReadBool();
  const bool none = stream.ReadBool();
  const uint32_t winner = stream.ReadBits(32);
  uint32_t read_ribbons[kRibbonSlots];
  for (uint32_t& ribbon : read_ribbons) ribbon = stream.ReadBits(32);
  const uint32_t target_count = stream.ReadBits(32);
  if (uint64_t{target_count} * kTargetBits > StreamBitsLeft(stream))
    return RefuseShare("more score targets than the snapshot holds", target_count);
  std::vector<std::unique_ptr<CScoreTarget>> targets;
  targets.reserve(target_count);
  int32_t next_id = next_target_id_;
  for (uint32_t i = 0; i < target_count; ++i) {
    const uint32_t kind = stream.ReadBits(32);
    std::unique_ptr<CScoreTarget> target = MakeTarget(kind);
    if (target == nullptr) return RefuseShare("a score target of unknown kind", kind);
    if (!target->Serialize(stream, 1)) return RefuseShare("a score target cut short", i);
    if (target->kind != static_cast<int32_t>(kind)) return RefuseShare("a score target whose kind differs", kind);
    // The largest id holds the counter there; nothing wraps past it.
    if (target->id >= next_id) next_id = target->id == INT32_MAX ? INT32_MAX : target->id + 1;
    targets.push_back(std::move(target));
  }
  if (StreamBitsLeft(stream) < 32) return RefuseShare("cut short before the score actions", StreamBitsLeft(stream));
  const uint32_t action_count = stream.ReadBits(32);
  if (uint64_t{action_count} * kActionBits > StreamBitsLeft(stream))
    return RefuseShare("more score actions than the snapshot holds", action_count);
  std::vector<std::unique_ptr<CScoreAction>> actions;
  actions.reserve(action_count);
  for (uint32_t i = 0; i < action_count; ++i) {
    const uint32_t kind = stream.ReadBits(32);
    std::unique_ptr<CScoreAction> action = MakeAction(kind);
    if (action == nullptr) return RefuseShare("a score action of unknown kind", kind);
    if (!action->Serialize(stream, 1, *this)) return RefuseShare("a score action cut short", i);
    if (action->kind != static_cast<int32_t>(kind)) return RefuseShare("a score action whose kind differs", kind);
    actions.push_back(std::move(action));
  }
  if (StreamBitsLeft(stream) < kTailBits) return RefuseShare("statistics cut short", StreamBitsLeft(stream));
  int32_t read_statistics[kFactionRecords][kFactionStatCount];
  for (auto& record : read_statistics)
    for (int32_t& value : record) value = static_cast<int32_t>(stream.ReadBits(32));
  uint8_t read_achieved[kObjectiveRecords];
  for (uint8_t& achieved : read_achieved) achieved = static_cast<uint8_t>(stream.ReadBits(8));
  const float read_mission_time = stream.ReadFloat();
  const float read_end_time = stream.ReadFloat();
  // The clocks count seconds from the mission's start; the mission clock
  // also gives the whole-seconds counter.
  if (!IsMissionSeconds(read_mission_time)) return RefuseShare("a mission clock that is no time");
  if (!IsMissionSeconds(read_end_time)) return RefuseShare("a mission end time that is no time");
  const uint32_t move_orders = stream.ReadBits(32);
  const bool ended = stream.ReadBool();
  // Nothing changes until the whole share has been read.
  for (int f = 0; f < kFactionRecords; ++f)
    for (int s = 0; s < kFactionStatCount; ++s) factions[f].statistics[s] = read_statistics[f][s];
  for (int o = 0; o < kObjectiveRecords; ++o) objectives[o].achieved = read_achieved[o];
  mission_time = read_mission_time;
  mission_end_time = read_end_time;
  game_counters[0] = static_cast<int32_t>(move_orders);
  game_counters[1] = static_cast<int32_t>(mission_time);
  mission_ended = ended ? 1 : 0;
  match_flag = match ? 1 : 0;
  no_objectives = none ? 1 : 0;
  winning_faction = winner;
  for (int i = 0; i < kRibbonSlots; ++i) ribbons[i] = read_ribbons[i];
  for (auto& target : targets) targets_.push_back(std::move(target));
  for (auto& action : actions) actions_.push_back(std::move(action));
  // Ids handed out later never repeat a loaded one.
  next_target_id_ = next_id;
  return true;
}
