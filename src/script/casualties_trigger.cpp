/*
 * Counts casualties afresh at every evaluation and compares the count with a threshold. The two
 * create methods fill either the id or the side, and Count reads the one its mode calls for, so
 * mode and create method must match. The group and side modes add up the same per-core count,
 * while the statistics mode takes one ready number from the score keeper.
 */
#include "script/casualties_trigger.h"

#include "ai/ai_actor.h"
#include "core/serial/bit_stream.h"
#include "rules/rules_services.h"
#include "script/script_registries.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_EXPRESSION_FACTORY(CCasualitiesTrigger)

namespace {

// One core can add more than one: down now with a despawn count of 2 gives 3, or 1 when only
// current casualties count.
int32_t CountCoreCasualty(const CCore& core, bool current_only) {
  int32_t count = 0;
  const CAIActor* actor = core.GetAIActor();
  if (actor != nullptr && actor->IsDownOrDead()) ++count;
  if (!current_only) count += static_cast<int32_t>(core.despawn_count);
  return count;
}

}  // namespace

CTrigger CCasualitiesTrigger::Create(int32_t threshold, uint32_t mode, uint32_t id, bool current_only) {
  return CTrigger(new CCasualitiesTrigger(threshold, mode, id, 0, current_only));
}

CTrigger CCasualitiesTrigger::CreateForSide(int32_t threshold, uint32_t mode, uint16_t side, bool current_only) {
  return CTrigger(new CCasualitiesTrigger(threshold, mode, 0, side, current_only));
}

CExpression* CCasualitiesTrigger::CreateForLoad(CBitStream&) { return new CCasualitiesTrigger(0, 0, 0, 0, true); }

int32_t CCasualitiesTrigger::Count() const {
  const bool current_only = current_only_ != 0;
  // The flags are tested in this order, so a mode of 20 (4 + 16) takes the statistics and ignores
  // the side.
  if ((mode_ & kModeStatistics) != 0) {
    // The faction's friendly casualties; -1 for a faction without a row of
    // statistics.
    return CScoreKeeper::Get().GetStat(current_only ? kStatIncapacitatedFriendly : kStatKilledFriendly, id_);
  }
  int32_t count = 0;
  if ((mode_ & kModeGroup) != 0) {
    if (const CScriptGroup* group = FindScriptGroup(id_))
      for (const CCore* member : group->units)
        if (member != nullptr) count += CountCoreCasualty(*member, current_only);
  } else if ((mode_ & kModeSide) != 0) {
    for (const CCore* core : CSpawnManager::Get().cores)
      if (core != nullptr && core->GetSide() == side_) count += CountCoreCasualty(*core, current_only);
  }
  return count;
}

void CCasualitiesTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(threshold_) & 0xFFFFu, 16);
    stream.WriteBits(mode_ & 0xFFFFu, 16);
    stream.WriteBits(id_, 32);
    stream.WriteBits(side_, 16);
    stream.WriteBool(current_only_ != 0);
  } else if (pass == 5) {
    // The int16_t cast restores the sign: -1 is saved as 0xFFFF and comes back as -1. Thresholds
    // outside -32768 to 32767 do not survive a save.
    threshold_ = static_cast<int16_t>(stream.ReadBits(16));
    mode_ = stream.ReadBits(16);
    id_ = stream.ReadBits(32);
    side_ = static_cast<uint16_t>(stream.ReadBits(16));
    current_only_ = stream.ReadBool() ? 1 : 0;
  }
}

uint32_t CCasualitiesTrigger::GetChecksum() const {
  return CExpression::GetChecksum() ^ static_cast<uint32_t>(threshold_) ^ mode_ ^ id_;
}

void CCasualitiesTrigger::Reset() {
  // With mode 0 the count is 0, and 0 > 0 keeps a reset trigger false.
  threshold_ = 0;
  mode_ = 0;
  id_ = 0;
  side_ = 0;
  current_only_ = 1;
  units_.Clear();
}
