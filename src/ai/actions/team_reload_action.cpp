/*
 * Works through a queue of object ids on a countdown. Start fills the queue from the team's member
 * list; Update runs stagger_timer down and then passes the head to HandleFirstMember, whose result
 * decides whether the head is removed or tried again after another delay. CanStartReload decides
 * whether an idle soldier reloads or is skipped. The queue and the timer are what SerializeOwn
 * keeps, so a restored action goes on with the ids that were left.
 */
#include "ai/actions/team_reload_action.h"

#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "world/ammo_pool.h"
#include "world/game_object.h"
#include "world/weapon.h"
#include "world/weapon_record.h"

namespace {

CAITeam* OwnerTeamOf(const CAIAction* action) {
  CAIActor* owner = action->GetOwnerTeam();
  return owner != nullptr ? owner->AsTeam() : nullptr;
}

// Id 0 stands for an empty place in the queue and resolves to null without a lookup.
CAISoldier* SoldierOfId(uint32_t id) {
  CSerializable* unit = id != 0 ? CSerializable::FindById(id) : nullptr;
  return unit != nullptr ? GetUnitAISoldier(unit) : nullptr;
}

}  // namespace

bool CAITeamReloadAction::Setup() {
  stagger_timer = 0.0f;
  spare = 0;
  members.Clear();
  return true;
}

bool CAITeamReloadAction::Start() {
  const bool first = IsFirstStart();
  CAIAction::Start();
  // Rebuilding the queue on a later start would bring back members already handled.
  if (!first) return true;
  CAITeam* team = OwnerTeamOf(this);
  if (team == nullptr || team->members.IsEmpty()) {
    Finish(kFinishNormal);
    return false;
  }
  const CAISoldier* leading = GetUnitAISoldier(team->members.Head()->value);
  stagger_timer = leading != nullptr ? leading->GetStaggerDelay() : 0.0f;
  members.Clear();
  // An empty entry is queued as id 0; its turn comes like any other and is passed over.
  for (CGameObject* unit : team->members) members.PushBack(unit != nullptr ? CSerializable::GetId(unit) : 0);
  LOG_DEBUG("ai", "team reload: team %08X reloads %d members", team->name_hash, members.Count());
  return true;
}

bool CAITeamReloadAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  if (members.IsEmpty()) {
    Finish(kFinishNormal);
    return true;
  }
  // With a delay of 0.5 and steps of 0.2 the timer reads 0.3, 0.1, -0.1, so the third update
  // handles the head. One update handles at most one member, even when the next delay is 0.
  stagger_timer -= dt;
  if (stagger_timer > 0.0f) return true;
  if (HandleFirstMember()) members.RemoveNode(members.Head());
  return true;
}

bool CAITeamReloadAction::HandleFirstMember() {
  const uint32_t id = members.Head()->value;
  CAISoldier* soldier = SoldierOfId(id);
  // Set before the outcome is known, so a busy head also waits this long before its next try.
  stagger_timer = soldier != nullptr ? soldier->GetStaggerDelay() : 0.0f;
  // Gone, not a soldier, holding a weapon command, or down or dead: passed
  // over without a reload.
  if (soldier == nullptr || soldier->HasAttachmentKind10() || soldier->IsOutOfAction() ||
      (soldier->IsAnimationFrontIdle() && !CanStartReload(soldier))) {
    LOG_DEBUG("ai", "team reload: unit %u passed over", id);
    return true;
  }
  // A busy character holds the rest back for another delay.
  if (!soldier->IsAnimationFrontIdle()) return false;
  soldier->reload_timer = CAITuning::Get().Float(kAITuningTacticalReloadTime);
  if (CSoldier* character = soldier->SoldierCharacter()) character->StartReload();
  LOG_DEBUG("ai", "team reload: unit %u reloads", id);
  return true;
}

bool CAITeamReloadAction::CanStartReload(const CAISoldier* soldier) {
  const CWeapon* weapon = soldier->GetCurrentWeapon();
  if (weapon == nullptr) return false;
  const bool launcher = weapon->fireMode == CWeapon::kFireModeLauncher;
  // A kind outside the pool's 18 (a mode without ammunition) has nothing to
  // load.
  const int32_t kind = GetAmmoKind(weapon->weaponId, launcher);
  if (kind < 0 || kind >= CAmmoPool::kKinds) return false;
  if (const CAITeam* team = soldier->GetTeam()) {
    const CAmmoPool* pool = team->GetAmmoPool();
    // The pool is only looked at here; no rounds are taken from it.
    if (pool == nullptr || pool->GetCount(kind) == 0) return false;
  }
  if (launcher && weapon->GetLoaded(1) > 0) return false;
  return !weapon->IsBurstRunning();
}

bool CAITeamReloadAction::SerializeOwn(CBitStream& stream, int pass) {
  switch (pass) {
    case 2: {
      CList<CSerializable*> units;
      // An id that no longer resolves is written as a null reference and comes back as id 0 in
      // pass 3.
      for (uint32_t id : members) units.PushBack(CSerializable::FindById(id));
      return SerializeObjectRefList(pass, units, stream);
    }
    case 3: {
      CList<CSerializable*> units;
      if (!SerializeObjectRefList(pass, units, stream)) return false;
      // The cast turns a negative count into a huge one, so one comparison covers both ends. The
      // old queue is cleared only after this check.
      if (static_cast<uint32_t>(units.Count()) > kMaxMembers) return false;
      members.Clear();
      for (CSerializable* unit : units) members.PushBack(unit != nullptr ? CSerializable::GetId(unit) : 0);
      return true;
    }
    case 4:
      stream.WriteFloat(stagger_timer);
      stream.WriteBits(spare, 32);
      return true;
    case 5:
      // 64 bits are the timer and the spare word, 32 each.
      if (StreamBitsLeft(stream) < 64) return false;
      stagger_timer = stream.ReadFloat();
      spare = stream.ReadBits(32);
      return std::isfinite(stagger_timer) && spare == 0;
    default:
      return true;
  }
}
