#include "script/casualties_trigger.h"

#include "ai/ai_actor.h"
#include "core/serial/bit_stream.h"
#include "rules/rules_services.h"
#include "script/npc/group_manager.h"
#include "script/script_registries.h"
#include "world/core.h"

REGISTER_EXPRESSION_FACTORY(CCasualitiesTrigger)

CTrigger CCasualitiesTrigger::Create(uint32_t watch_name, int32_t limit, bool group, bool immobile_only) {
  return CTrigger(new CCasualitiesTrigger(watch_name, limit, group, immobile_only));
}

CExpression* CCasualitiesTrigger::CreateForLoad(CBitStream&) { return new CCasualitiesTrigger(0, 0, false, false); }

int32_t CCasualitiesTrigger::Count() const {
  if (group_ == 0) {
    return CScoreKeeper::Get().GetStat(immobile_only_ != 0 ? kStatReceivedIncapacitation : kStatReceivedCasualty, watch_);
  }
  const CGroupManager::Group* group = CGroupManager::Get().FindGroup(watch_);
  if (group == nullptr) return 0;
  int32_t count = 0;
  for (const CCore* unit : group->units) {
    if (unit == nullptr) continue;
    const CAIActor* actor = unit->GetAIActor();
    if (actor == nullptr) continue;
    if (immobile_only_ != 0 ? actor->IsDown() || actor->IsDead() : actor->IsOutOfAction()) ++count;
  }
  return count;
}

bool CCasualitiesTrigger::Evaluate(float) { return Count() > limit_; }

void CCasualitiesTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBits(watch_, 32);
    stream.WriteBits(static_cast<uint32_t>(limit_), 32);
    stream.WriteBool(group_ != 0);
    stream.WriteBool(immobile_only_ != 0);
  } else if (pass == 5) {
    watch_ = stream.ReadBits(32);
    limit_ = static_cast<int32_t>(stream.ReadBits(32));
    group_ = stream.ReadBool() ? 1 : 0;
    immobile_only_ = stream.ReadBool() ? 1 : 0;
  }
}
