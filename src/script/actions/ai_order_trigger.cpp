/*
 * Decides whether one unit is doing, or was just ordered to do, the activity the level data names.
 * ReachesState looks the unit up again where needed and calls DetectAction, which scans the
 * recorded orders to start a latch and then tests the unit's current actions through
 * ActivityHolds. The latch keeps the answer true while an order has not yet shown up as an action.
 * Activated triggers share one list: OnActivate adds to it, RefreshAll walks it, the destructor
 * removes its own entry and ResetLevel empties it.
 */
#include "script/actions/ai_order_trigger.h"

#include <algorithm>

#include "ai/actions/ai_action.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "script/actions/behaviour_lookups.h"
#include "net/net_object_ids.h"
#include "script/recorded_orders.h"
#include "script/script_callback.h"
#include "script/script_records.h"
#include "script/script_utilities.h"
#include "world/core.h"
#include "world/world_services.h"

REGISTER_SCRIPT_DESCRIPTOR(CCreateAITrigger, "[CCreateAITriggerDescriptor]")
SCRIPT_MEMBER_CALLBACK(CCreateAITrigger, OnDetectStateTrue);
SCRIPT_MEMBER_CALLBACK(CCreateAITrigger, OnDetectStateFalse);

namespace {

constexpr uint32_t kGrenade = CrcStringConst("Grenade");
constexpr uint32_t kPrecisionAim = 0x19B14C75;
constexpr uint32_t kPrecisionShoot = 0xA3041C00;
constexpr uint32_t kFiring = 0xA4B70EC1;
constexpr uint32_t kCannon = CrcStringConst("Cannon");
constexpr uint32_t kMoving = CrcStringConst("Moving");
constexpr uint32_t kPickup = CrcStringConst("Pickup");
constexpr uint32_t kIsBuddyTeam = 0xB1198EF7;
constexpr uint32_t kIsBeingCarried = 0xBED97EF3;
constexpr uint32_t kIsSelected = 0xEE8C314E;

// The fire action's precision bit and aim-only bit of its flag word.
constexpr uint32_t kPrecisionBit = 1u << 23;
constexpr uint32_t kAimOnlyBit = 1u << 18;

// Every activated AI trigger of the level, for RefreshAll.
std::vector<CCreateAITrigger*>& Instances() {
  static std::vector<CCreateAITrigger*> instances;
  return instances;
}

// Compares game objects, since that is what the member list holds; a core without an AI actor or
// unit counts as listed nowhere.
bool TeamListsUnit(CAITeam* team, const CCore* core) {
  const CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
  if (team == nullptr || actor == nullptr || actor->GetUnit() == nullptr) return false;
  for (CGameObject* member : team->members)
    if (member == actor->GetUnit()) return true;
  return false;
}

CAITeam* BuddyTeamOf(CAITeam* team, int32_t index) {
  // A selector of -1 must not reach the array, which is read only at 0 and 1.
  if (team == nullptr || index < 0 || index > 1) return nullptr;
  return team->buddy_teams[index];
}

// The team an object is or belongs to.
CAITeam* TeamOfActor(CAIActor* actor) {
  if (actor == nullptr) return nullptr;
  if (CAITeam* team = actor->AsTeam()) return team;
  auto* soldier = static_cast<CAISoldier*>(actor->AsSoldier());
  return soldier != nullptr ? soldier->GetTeam() : nullptr;
}

}  // namespace

CCreateAITrigger::CCreateAITrigger() { CRecordedOrders::Get().Enable(); }

// Without this RefreshAll would call into a destroyed trigger. The erase drops every entry equal
// to this one, so repeated activations leave nothing behind.
CCreateAITrigger::~CCreateAITrigger() { std::erase(Instances(), this); }

uint32_t CCreateAITrigger::ActionKeywordHash(uint32_t token_hash) {
  // The activities the level data knows only by their hashes: our own words
  // read as those hashes.
  struct Word {
    uint32_t word;
    uint32_t hash;
  };
  static constexpr Word kWords[] = {
      {CrcStringConst("Firing"), kFiring},
      {CrcStringConst("PrecisionAim"), kPrecisionAim},
      {CrcStringConst("PrecisionShoot"), kPrecisionShoot},
      {CrcStringConst("IsBuddyTeam"), kIsBuddyTeam},
      {CrcStringConst("IsBeingCarried"), kIsBeingCarried},
      {CrcStringConst("IsSelected"), kIsSelected},
  };
  // Grenade, Cannon, Moving and Pickup need no entry, because their constants are already the
  // hashes of the words themselves.
  for (const Word& word : kWords)
    if (word.word == token_hash) return word.hash;
  return token_hash;
}

void CCreateAITrigger::ReadParam(const char* key, const char* value) {
  CDetectorTrigger::ReadParam(key, value);
  static const ParamKey<CCreateAITrigger> kKeys[] = {
      {"AIAction", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateAITrigger, action_)},
      {"Character", ParamKind::kHash, BEHAVIOUR_PARAM(CCreateAITrigger, character_)},
  };
  // The switches on action_ compare with the translated hashes, so the word is swapped once here,
  // after the table has stored it.
  if (ReadParamTable(*this, kKeys, key, value) && ParamKeyIs(key, "AIAction")) action_ = ActionKeywordHash(action_);
}

bool CCreateAITrigger::OnActivate() {
  // May find nothing yet; RefreshUnit repeats the lookup while unit_ is null.
  unit_ = CSpawnManager::Get().FindCore(character_);
  Instances().push_back(this);
  return true;
}

// Unless always_special is set, a unit whose soldier is not incapacitated is kept. Otherwise the
// special unit of the same name takes its place, and when there is none the old unit stays.
void CCreateAITrigger::RefreshUnit(bool always_special) {
  if (unit_ == nullptr) unit_ = CSpawnManager::Get().FindCore(character_);
  const CAISoldier* soldier = AISoldierOfCore(unit_);
  if (!always_special && soldier != nullptr && !soldier->IsIncapacitated()) return;
  CCore* special = ScriptCollectSpecialUnits(character_);
  if (special != nullptr && special != unit_) unit_ = special;
}

void CCreateAITrigger::RefreshAll() {
  for (CCreateAITrigger* trigger : Instances()) trigger->RefreshUnit(true);
}

void CCreateAITrigger::ResetLevel() {
  // Only the pointers go; a trigger destroyed later simply finds no entry to erase.
  Instances().clear();
  CRecordedOrders::Get().Reset();
}

bool CCreateAITrigger::ReachesState(bool wanted) {
  RefreshUnit(false);
  const bool present = unit_ != nullptr && unit_->GetAIActor() != nullptr;
  // A missing unit reaches just one state: not being carried. For any other action neither true
  // nor false is reached, and the latch does not advance because DetectAction is not called.
  if (!present) return !wanted && action_ == kIsBeingCarried;
  return DetectAction() == wanted;
}

// Tells whether an order to a team, narrowed by a selector, covers the unit. With -1 membership is
// enough. A soldier already in a buddy team must be in the very one selected; for others the slot
// decides, above 2 going with selector 0 and below 3 with selector 1. Slot 4 therefore passes to
// the membership test for selector 0 and fails for selector 1.
bool CCreateAITrigger::TeamRule(CAITeam* team, int32_t selector) const {
  CAISoldier* soldier = AISoldierOfCore(unit_);
  if (soldier == nullptr || team == nullptr) return false;
  if (selector == -1) return TeamListsUnit(team, unit_);
  CAITeam* own = soldier->GetTeam();
  if (own != nullptr && own->IsBuddyTeam()) return own == BuddyTeamOf(team, selector);
  const int32_t slot = soldier->GetTeamSlot();
  if ((slot > 2 && selector == 0) || (slot < 3 && selector == 1)) return TeamListsUnit(team, unit_);
  return false;
}

bool CCreateAITrigger::MatchesRecordedOrder(const RecordedOrder& order) const {
  CAISoldier* soldier = AISoldierOfCore(unit_);
  const uint32_t entity = unit_ != nullptr ? unit_->entity_id : 0;
  const CAIActor* actor = unit_ != nullptr ? unit_->GetAIActor() : nullptr;
  const CNetObjectIds& ids = CNetObjectIds::Get();
  // The kind must be checked before any field is read, since it decides what an offset holds: at
  // offset 1, kinds 3 and 8 have a team name, kinds 34 and 35 an entity id and kind 2 a selector.
  const uint8_t kind = order.U8(0);
  switch (action_) {
    case kGrenade: {
      if (kind != 8 || soldier == nullptr) return false;
      CAITeam* team = CAIManager::Get().FindTeamByName(order.U32(1));
      return team != nullptr && team->FindMemberBySlot(order.I32(5), false) == soldier;
    }
    case kPrecisionAim:
    case kPrecisionShoot:
      // The word at offset 29 separates the two: 0 matches PrecisionAim, 2 matches PrecisionShoot,
      // and other values match neither.
      return kind == 30 && soldier != nullptr && ids.ActorOf(order.U32(25)) == soldier &&
             order.U32(29) == (action_ == kPrecisionAim ? 0u : 2u);
    case kCannon:
      // Cannon and Firing share kind 35 and are split by the low two bits of byte 33: 1 or 3 is
      // Cannon, 0 is Firing, 2 is neither.
      return kind == 35 && order.U32(1) == entity && (order.U8(33) & 1) != 0;
    case kFiring:
      if (kind == 35) return order.U32(1) == entity && (order.U8(33) & 3) == 0;
      if (kind == 2) {
        return TeamRule(TeamOfActor(ids.ActorOf(order.U32(9))), order.I32(1));
      }
      if (kind == 3) return TeamListsUnit(CAIManager::Get().FindTeamByName(order.U32(1)), unit_);
      return false;
    case kMoving:
      if (kind == 34) return order.U32(1) == entity;
      if (kind == 1) return (actor != nullptr && ids.ActorOf(order.U32(54)) == actor) ||
                            TeamRule(CAIManager::Get().FindTeamByName(order.U32(37)), order.I32(45));
      return false;
    case kPickup: {
      if (kind != 1) return false;
      CAITeam* team = CAIManager::Get().FindTeamByName(order.U32(37));
      const int32_t selector = order.I32(45);
      const bool lists = TeamListsUnit(team, unit_) || (selector >= 0 && TeamListsUnit(BuddyTeamOf(team, selector), unit_));
      CAIActor* object = ids.ActorOf(order.U32(58));
      // Kind 1 serves Moving as well; it counts as a pickup only if the actor at offset 58 is a
      // soldier.
      return lists && object != nullptr && object->AsSoldier() != nullptr;
    }
    default:
      return false;
  }
}

// Tests what the unit is doing now, apart from orders. keeps_latch tells DetectAction to leave the
// latch alone on a true answer; it is set for the three states that no recorded order can match.
bool CCreateAITrigger::ActivityHolds(CAISoldier* soldier, bool& keeps_latch) const {
  keeps_latch = false;
  if (soldier == nullptr) return false;
  switch (action_) {
    case kGrenade:
      return soldier->FindGrenadeAction() != nullptr;
    case kPrecisionAim:
    case kPrecisionShoot: {
      const CAIAction* fire = soldier->FindFireAction();
      if (fire == nullptr || (fire->flags & kPrecisionBit) == 0) return false;
      // Aiming needs the aim-only bit set, shooting needs it clear.
      return ((fire->flags & kAimOnlyBit) != 0) == (action_ == kPrecisionAim);
    }
    case kFiring: {
      const CAIAction* fire = soldier->FindFireAction();
      return fire != nullptr && (fire->flags & (kAimOnlyBit | kPrecisionBit)) == 0;
    }
    case kMoving: {
      CAITeam* team = soldier->GetTeam();
      return team != nullptr && team->FindTeamMoveFormationAction() != nullptr;
    }
    case kPickup: {
      CAITeam* team = soldier->GetTeam();
      CAITeam* fire_team = team != nullptr ? team->GetFireTeam() : nullptr;
      if (fire_team == nullptr) return false;
      // A pickup by the fire team itself counts for each soldier under it, while one by a buddy
      // team counts only for the soldiers that team lists.
      if (fire_team->FindTeamPickupAction() != nullptr) return true;
      for (int i = 0; i < 2; ++i) {
        CAITeam* buddy = BuddyTeamOf(fire_team, i);
        if (buddy != nullptr && buddy->FindTeamPickupAction() != nullptr && TeamListsUnit(buddy, unit_)) return true;
      }
      return false;
    }
    case kIsBuddyTeam: {
      keeps_latch = true;
      CAITeam* team = soldier->GetTeam();
      CAITeam* fire_team = team != nullptr ? team->GetFireTeam() : nullptr;
      // Without a fire team the answer is false, even if the soldier's own team is a buddy team.
      return fire_team != nullptr && (fire_team->FindBuddyTeamMoveAction() != nullptr || team->IsBuddyTeam());
    }
    case kIsBeingCarried: {
      keeps_latch = true;
      const CSoldier* body = soldier->SoldierCharacter();
      return body != nullptr && body->IsBeingCarried();
    }
    case kIsSelected:
      keeps_latch = true;
      // The controlled unit is this console's own: a network game decides
      // nothing by it.
      return !InNetworkGame() && CHUDController::Get().ControlledUnit() == unit_;
    // Cannon ends here too: it has no live test, so only the latch can make it true.
    default:
      return false;
  }
}

bool CCreateAITrigger::DetectAction() {
  if (latch_ > 0) {
    // The matching evaluation sets the latch to 1 and later ones count it up, so it holds for
    // evaluations 1 to 30. The 31st sets it to 0 without scanning the orders; the next scan comes
    // one evaluation later.
    if (++latch_ > kLatchEvaluations) latch_ = 0;
  } else {
    for (const RecordedOrder& order : CRecordedOrders::Get().Records()) {
      if (!MatchesRecordedOrder(order)) continue;
      latch_ = 1;
      LOG_INFO(logcat::kScript, "AI trigger 0x%08X: a recorded order of kind %u names unit 0x%08X", NameHash(),
               order.U8(0), unit_ != nullptr ? unit_->entity_id : 0u);
      break;
    }
  }
  CAISoldier* soldier = AISoldierOfCore(unit_);
  // A moving unit on foot without a team cannot be moving, latch or not.
  if (action_ == kMoving && soldier != nullptr && soldier->GetTeam() == nullptr) return false;
  bool keeps_latch = false;
  if (ActivityHolds(soldier, keeps_latch)) {
    // From here the action alone carries the answer: when it ends, the trigger turns false at the
    // next evaluation instead of waiting out the latch, unless a record still matches.
    if (!keeps_latch) latch_ = 0;
    return true;
  }
  return latch_ > 0;
}
