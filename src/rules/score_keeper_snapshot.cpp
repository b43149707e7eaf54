// The score keeper's share of the whole-world snapshot. The first value pass
// writes the match and no-objectives flags, the winner (0 for none), the
// eight ribbon slots, then the score targets and the score-action log, each
// a count and its entries; the reference passes carry the entries'
// references. The faction records, objectives, counters and the mission
// clock are the level load's and are not carried.
//
// This keeper holds no score targets and logs no score actions yet, so it
// writes both counts as 0, and a snapshot that holds entries is refused
// (there is no way to read past an entry whose kind this build lacks).
#include "ai/ai_stream.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "rules/rules_services.h"

namespace {

constexpr uint32_t kHeaderBits = 1 + 1 + 32 + kRibbonSlots * 32 + 32;

bool Refuse(const char* reason, uint32_t value = 0) {
  LOG_ERROR(logcat::kApp, "score keeper snapshot refused: %s (%u)", reason, value);
  return false;
}

}  // namespace

bool CScoreKeeper::Serialize(CBitStream& stream, int pass) {
  TraceCall("CScoreKeeper::Serialize");
  if (pass == 0) {
    NoteStandIn("CScoreKeeper::Serialize score targets and actions");
    stream.WriteBool(match_flag != 0);
    stream.WriteBool(no_objectives != 0);
    stream.WriteBits(winning_faction == kNoWinner ? 0u : winning_faction, 32);
    for (uint32_t ribbon : ribbons) stream.WriteBits(ribbon, 32);
    stream.WriteBits(0, 32);  // score targets
    stream.WriteBits(0, 32);  // score actions
    return true;
  }
  // The reference passes have no entries to ask; passes 4 and 5 are not
  // the keeper's.
  if (pass != 1) return true;
  if (StreamBitsLeft(stream) < kHeaderBits) return Refuse("cut short", StreamBitsLeft(stream));
  const bool match = stream.ReadBool();
  const bool none = stream.ReadBool();
  const uint32_t winner = stream.ReadBits(32);
  uint32_t read_ribbons[kRibbonSlots];
  for (uint32_t& ribbon : read_ribbons) ribbon = stream.ReadBits(32);
  const uint32_t targets = stream.ReadBits(32);
  if (targets != 0) return Refuse("it holds score targets", targets);
  if (StreamBitsLeft(stream) < 32)
    return Refuse("cut short before the score actions", StreamBitsLeft(stream));
  const uint32_t actions = stream.ReadBits(32);
  if (actions != 0) return Refuse("it holds score actions", actions);
  // Nothing changes until the whole share has been read.
  match_flag = match ? 1 : 0;
  no_objectives = none ? 1 : 0;
  winning_faction = winner == 0 ? kNoWinner : winner;
  for (int i = 0; i < kRibbonSlots; ++i) ribbons[i] = read_ribbons[i];
  return true;
}
