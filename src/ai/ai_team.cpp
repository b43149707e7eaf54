/*
 * Carries out what a team of soldiers does as a group: orders and state changes go to the team's
 * own actor base first, then to the soldiers in its member list. A fire team can hold two buddy
 * teams, and many methods compare GetFireTeam() with this to tell the whole team from one of its
 * halves. Slots decide who leads, who moves up when a soldier leaves and which order word each one
 * gets, so slot changes come before the leader choice and the renumbering. Saving runs in numbered
 * passes, even ones writing and odd ones reading, with links in 2 and 3 and values in 4 and 5.
 */
#include "ai/ai_team.h"

#include <algorithm>
#include <cmath>

#include "ai/actions/ai_action_request.h"
#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_squad.h"
#include "ai/ai_stream.h"
#include "audio/audio_services.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "hud/hud_controller.h"
#include "hud/hud_team_records.h"
#include "script/npc/group_member_script.h"
#include "world/ammo_pool.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/weapon.h"

namespace {

// Reads a reference written as a presence bit and the object id in 32 bits.
template <class T>
T* ReadIdReference(CBitStream& stream) {
  // A clear presence bit ends the reference after one bit; reading an id here as well would put
  // the stream out of step with the writer.
  if (!stream.ReadBool()) return nullptr;
  // The cast turns an object of another class into null, so a caller gets either a T or nothing.
  return dynamic_cast<T*>(CSerializable::FindById(stream.ReadBits(32)));
}

// The counterpart of ReadIdReference: null costs 1 bit, an object 33.
void WriteIdReference(CBitStream& stream, const CSerializable* object) {
  stream.WriteBool(object != nullptr);
  if (object != nullptr) stream.WriteBits(CSerializable::GetId(object), 32);
}

}  // namespace

CAITeam::CAITeam(uint32_t name_hash) : CAIActor(name_hash) {}

CAITeam::~CAITeam() {
  for (CGameObject* unit : members) {
    auto* soldier = dynamic_cast<CAISoldier*>(MemberSoldier(unit));
    // Only a handle that still names this team is cleared; a soldier who has since joined another
    // team keeps his new one.
    if (soldier != nullptr && CActorHandle::Resolve(soldier->team_handle) == this) soldier->team_handle = 0;
  }
  members.Clear();
  met_teams.Clear();
  casualty_positions.Clear();
  // Passing null deletes the pool if the team owns it and merely lets go of a borrowed one.
  SetAmmoPool(nullptr, false);
  // The team's HUD entry goes with it.
  if (CHUDTeamRecord* record = FindHUDTeamRecord(this)) record->Reset();
}

// A pool attached to the weapon itself comes before the team's; the result is null when neither
// exists.
CAmmoPool* CAITeam::GetWeaponAmmoPool(const CWeapon* weapon) const {
  return weapon != nullptr && weapon->ammoPool != nullptr ? weapon->ammoPool : ammo_pool;
}

// The old pool is deleted only if it was owned and really changes, so setting the same pool again
// just alters ownership. The test has to run before team_flags is rewritten, because it reads the
// old ownership bit. A null pool is never marked as owned.
void CAITeam::SetAmmoPool(CAmmoPool* pool, bool owned) {
  if (ammo_pool != pool && (team_flags & kTeamOwnsAmmo) != 0) DeleteAmmoPool(ammo_pool);
  ammo_pool = pool;
  team_flags = owned && pool != nullptr ? team_flags | kTeamOwnsAmmo : team_flags & ~uint32_t{kTeamOwnsAmmo};
}

// Null for a unit without an AI actor, and also where the actor's AsSoldier gives null, so list
// walkers can skip such units with one test.
CAIActor* CAITeam::MemberSoldier(CGameObject* unit) {
  if (unit == nullptr || unit->GetAIActor() == nullptr) return nullptr;
  return unit->GetAIActor()->AsSoldier();
}

// Puts the team's own state back to its starting values. The member list is left alone, but leader
// and both buddy links are dropped, so those have to be set after this call.
void CAITeam::Init(uint32_t new_side) {
  CAIActor::Init(new_side);
  team_flags &= ~(0x4u | 0x8u | 0x10u | 0x20u | 0x40u | kTeamHold | kTeamBuddyAmmo);
  team_flags |= kTeamPoseChangesDone | kTeamNoStagger | kTeamFlag8 | kTeamFlag9;
  stored_point = Vector3{0.0f, 0.0f, 0.0f};
  casualty_timer = -1.0f;
  stored_direction = Vector3{1.0f, 0.0f, 0.0f};
  leader = nullptr;
  buddy_teams[0] = nullptr;
  buddy_teams[1] = nullptr;
  running_count = 0;
  countdown = 0.0f;
  stored_mode = 0;
  for (float& time : apart_time) time = 0.0f;
  contact_timer = 2.0f;
  shared_idle_timer = 0.0f;
  casualty_positions.Clear();
  shared_threats.Reset(CActorHandle::FromActor(this));
  // The team's entry in the HUD's team list.
  HUDTeamRecordOf(this);
}

// Asks the team itself, then its buddy teams, then its own members, and stops at the first
// refusal. Nothing is rolled back: after a false result, those asked earlier have already
// cancelled their actions.
bool CAITeam::CancelActions(bool respect_no_cancel, const CAIAction* keep, bool soft, int allow_self_preservation,
                            int interrupted) {
  // 1.
  CVOReportManager::Get().ClearPending();
  CHUDController::Get().SwitchOffReportRecords();
  // 2.-3.
  if (!CAIActor::CancelActions(respect_no_cancel, keep, soft, allow_self_preservation, interrupted)) return false;
  // A buddy team may not break away while its fire team is bound to an action that must not be
  // cancelled. The argument false keeps the fire team from asking its buddy teams, this one among
  // them.
  if (respect_no_cancel && IsBuddyTeam()) {
    const CAITeam* fire_team = GetFireTeam();
    if (fire_team != nullptr && fire_team != this && fire_team->HasNoCancelAction(false)) return false;
  }
  // 4.
  for (CAIBuddyTeam* buddy : buddy_teams) {
    if (buddy != nullptr && !buddy->CancelActions(respect_no_cancel, keep, soft, allow_self_preservation, interrupted))
      return false;
  }
  // 5.
  bool refused = false;
  // The walk over the members cannot be broken off, so once one soldier refuses, the flag makes
  // the remaining calls do nothing.
  ForEachMemberSoldier([&](CAIActor* actor) {
    if (refused) return;
    auto* soldier = static_cast<CAISoldier*>(actor);
    if (soldier->core != nullptr && soldier->core->GetScript() != nullptr) {
      // The script hears of the order before the soldier is asked, so it is told even when he then
      // refuses.
      if (CGroupMemberScript* script = soldier->core->GetGroupMemberScript()) script->NotifyOrder();
    }
    if (!soldier->CancelActions(respect_no_cancel, keep, soft, allow_self_preservation, interrupted)) {
      refused = true;
      return;
    }
    // The flag follows the latest order the soldier accepted: any nonzero value sets it, zero
    // clears it.
    if (allow_self_preservation != 0) {
      soldier->flag_a |= kSoldierSelfPreservationAllowed;
    } else {
      soldier->flag_a &= ~uint32_t{kSoldierSelfPreservationAllowed};
    }
  });
  if (refused) return false;
  // 6.
  SetMembersFireOnMove(false);
  return true;
}

// Reaches this team's own members only. Buddy teams are actors of their own, and the squad calls
// each team whose handle it holds.
void CAITeam::ClearStrengthChange() {
  CAIActor::ClearStrengthChange();
  ForEachMemberSoldier([](CAIActor* soldier) { soldier->ClearStrengthChange(); });
}

void CAITeam::ApplyStrengthChange() {
  CAIActor::ApplyStrengthChange();
  ForEachMemberSoldier([](CAIActor* soldier) { soldier->ApplyStrengthChange(); });
}

void CAITeam::BroadcastView(const VornCamera* view) {
  CAIActor::BroadcastView(view);
  ForEachMemberSoldier([view](CAIActor* soldier) { soldier->BroadcastView(view); });
}

// With include_sub_teams false the buddy teams are left out, but the team's own members are still
// asked.
bool CAITeam::HasNoCancelAction(bool include_sub_teams) const {
  if (CAIActor::HasNoCancelAction(include_sub_teams)) return true;
  if (include_sub_teams) {
    for (const CAIBuddyTeam* buddy : buddy_teams) {
      if (buddy != nullptr && buddy->HasNoCancelAction(true)) return true;
    }
  }
  bool found = false;
  ForEachMemberSoldier([&](CAIActor* soldier) {
    if (soldier->HasNoCancelAction(include_sub_teams)) found = true;
  });
  return found;
}

// True only when every buddy team and every member soldier is out. A team with no soldiers at all
// therefore counts as out of action.
bool CAITeam::IsOutOfAction() const {
  for (const CAIBuddyTeam* buddy : buddy_teams) {
    if (buddy != nullptr && !buddy->IsOutOfAction()) return false;
  }
  bool all_out = true;
  ForEachMemberSoldier([&](CAIActor* soldier) {
    if (!soldier->IsOutOfAction()) all_out = false;
  });
  return all_out;
}

// Folds in the team's own members but not its buddy teams. XOR makes the result independent of
// member order, and a value folded in twice would cancel itself out.
uint32_t CAITeam::GetSyncChecksum() const {
  uint32_t sum = CAIActor::GetSyncChecksum();
  ForEachMemberSoldier([&](CAIActor* soldier) { sum ^= soldier->GetSyncChecksum(); });
  return sum;
}

// The squad is stored on the fire team even when a buddy team is asked, so both halves share one
// entry.
CAISquad* CAITeam::SetSquad(CAISquad* new_squad) {
  GetFireTeam()->squad = new_squad;
  return new_squad;
}

// Adding a soldier who is already listed does not list him twice but still refreshes his leader
// flag, handles, order word and HUD mark. New members go to the front, which matters to searches
// that take the first match.
bool CAITeam::AddMember(CAISoldier* soldier, bool as_leader) {
  if (soldier == nullptr || soldier->GetUnit() == nullptr) return false;
  CGameObject* unit = soldier->GetUnit();
  if (members.Find(unit) == nullptr) members.PushFront(unit);
  if (as_leader) {
    leader = unit;
    soldier->flag_a |= kSoldierLeadsTeam;
  } else {
    soldier->flag_a &= ~uint32_t{kSoldierLeadsTeam};
  }
  soldier->SetTeamHandle(CActorHandle::FromActor(this));
  soldier->threat_list.SetSharedTeam(CActorHandle::FromActor(this));
  shared_threats.RegisterSlot(soldier->fire_team_slot);
  RenumberOrder();
  // The team takes the side of whichever soldier was added last.
  side = soldier->side;
  // The team's HUD entry marks the member's slot.
  if (CHUDTeamRecord* record = HUDTeamRecordOf(this);
      record != nullptr && soldier->fire_team_slot >= 0 && soldier->fire_team_slot < 6)
    record->slot_present[soldier->fire_team_slot] = 1;
  return true;
}

// Takes out the list entry and a matching leader only. The soldier's team handle, the slots and
// the order words stay as they are, and no new leader is chosen; the overload taking a soldier
// does that work.
void CAITeam::RemoveMember(const CGameObject* unit) {
  members.Remove(const_cast<CGameObject*>(unit));
  if (leader == unit) leader = nullptr;
}

// The team's own members come first, then buddy team 0, then 1. The halves are searched only from
// the fire team and only when both exist; they are asked with false, so the search goes no deeper.
CAISoldier* CAITeam::FindMemberBySlot(int32_t slot, bool include_buddy_teams) {
  CAISoldier* found = nullptr;
  ForEachMemberSoldier([&](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    if (found == nullptr && soldier->fire_team_slot == slot) found = soldier;
  });
  if (found != nullptr || !include_buddy_teams || GetFireTeam() != this || buddy_teams[0] == nullptr ||
      buddy_teams[1] == nullptr)
    return found;
  found = buddy_teams[0]->FindMemberBySlot(slot, false);
  return found != nullptr ? found : buddy_teams[1]->FindMemberBySlot(slot, false);
}

// The same search as FindMemberBySlot, but matching what GetTeamSlot() answers instead of the
// stored fire_team_slot.
CAISoldier* CAITeam::FindMemberByEffectiveSlot(int32_t slot, bool include_buddy_teams) {
  CAISoldier* found = nullptr;
  ForEachMemberSoldier([&](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    if (found == nullptr && soldier->GetTeamSlot() == slot) found = soldier;
  });
  if (found != nullptr || !include_buddy_teams || GetFireTeam() != this || buddy_teams[0] == nullptr ||
      buddy_teams[1] == nullptr)
    return found;
  found = buddy_teams[0]->FindMemberByEffectiveSlot(slot, false);
  return found != nullptr ? found : buddy_teams[1]->FindMemberByEffectiveSlot(slot, false);
}

// Looks through the team's own members only, by the words RenumberOrder hands out; null when no
// one carries the given word.
CAISoldier* CAITeam::FindMemberByOrderWord(uint16_t order) const {
  CAISoldier* found = nullptr;
  ForEachMemberSoldier([&](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    if (found == nullptr && soldier->order_word == order) found = soldier;
  });
  return found;
}

CAISoldier* CAITeam::GetLeaderSoldier() const {
  // A member's soldier actor is the soldier class itself.
  return leader != nullptr ? static_cast<CAISoldier*>(MemberSoldier(leader)) : nullptr;
}

// A slot above 5 is searched from 5, and 0 means nobody was found. With members in slots 1 and 2,
// asking for 4 tries 4 and 3 in vain and answers 2.
int32_t CAITeam::FindOccupiedSlotAtOrBelow(int32_t slot) {
  for (int32_t s = std::min(slot, 5); s >= 1; --s)
    if (FindMemberBySlot(s, false) != nullptr) return s;
  return 0;
}

// Each unit is pushed to the front, so the result runs in reverse: buddy team units stand before
// the team's own, and anything kept by append stays at the back.
void CAITeam::CollectSoldierUnits(CList<CGameObject*>& out, bool append) {
  if (!append) out.Clear();
  auto take = [&out](CAITeam* team) {
    team->ForEachMemberSoldier([&out](CAIActor* soldier) { out.PushFront(soldier->GetUnit()); });
  };
  take(this);
  for (CAIBuddyTeam* buddy : buddy_teams)
    if (buddy != nullptr) take(buddy);
}

// Words go out by rank among the occupied slots, not by slot number, since next advances only when
// a soldier is found. With slots 4, 2 and 1 filled, they get 3, 2 and 1; slot 5 gets 4 only when
// the four others are filled. A soldier in slot 0 keeps his old word.
void CAITeam::RenumberOrder() {
  constexpr int32_t kSlots[5] = {4, 3, 2, 1, 5};
  constexpr uint16_t kOrders[5] = {3, 2, 1, 0, 4};
  int next = 0;
  for (int32_t slot : kSlots) {
    if (CAISoldier* soldier = FindMemberBySlot(slot, false)) soldier->order_word = kOrders[next++];
  }
}

namespace {

// The soldier that is not `skip`-ped with the highest slot above 0 other
// than 5; the first in list order on equal slots.
template <class Skip>
CAISoldier* BestBySlot(CAITeam* team, Skip skip) {
  CAISoldier* best = nullptr;
  team->ForEachMemberSoldier([&](CAIActor* member) {
    auto* soldier = static_cast<CAISoldier*>(member);
    const int32_t slot = soldier->fire_team_slot;
    if (slot <= 0 || slot == 5 || skip(soldier)) return;
    if (best == nullptr || slot > best->fire_team_slot) best = soldier;
  });
  return best;
}

}  // namespace

// Picks the member with the highest slot from 1 to 4, whether or not he is incapacitated. If this
// is a buddy team whose leader also leads the fire team, the fire team's leader is settled too.
void CAITeam::ChooseLeader() {
  CAISoldier* best = BestBySlot(this, [](CAISoldier*) { return false; });
  CAITeam* fire_team = GetFireTeam();
  // Read before leader is overwritten at the end, as the comparison below needs the outgoing
  // leader.
  CAISoldier* own_leader = GetLeaderSoldier();
  if (fire_team != this && own_leader != nullptr && own_leader == fire_team->GetLeaderSoldier()) {
    // With the shared leader down, the fire team looks for its highest slot still fit among its
    // own members and both halves. If nobody is fit, its leader stays unchanged.
    if (own_leader->IsIncapacitated()) {
      CAISoldier* fire_best = nullptr;
      auto consider = [&](CAITeam* team) {
        CAISoldier* candidate = BestBySlot(team, [](CAISoldier* s) { return s->IsIncapacitated(); });
        if (candidate != nullptr &&
            (fire_best == nullptr || candidate->fire_team_slot > fire_best->fire_team_slot))
          fire_best = candidate;
      };
      consider(fire_team);
      for (CAIBuddyTeam* buddy : fire_team->buddy_teams)
        if (buddy != nullptr) consider(buddy);
      if (fire_best != nullptr) fire_team->leader = fire_best->GetUnit();
    } else {
      // The shared leader is still able, so the fire team simply follows this buddy team's choice.
      fire_team->leader = best != nullptr ? best->GetUnit() : nullptr;
    }
  }
  leader = best != nullptr ? best->GetUnit() : nullptr;
}

// Takes a soldier out of the team, closes the gap he leaves and finds a new leader if needed. With
// keep_out he is not handed back to the manager, nobody moves up and no leader is chosen; the
// order words are renumbered in any case.
void CAITeam::RemoveMember(CAISoldier* soldier, bool renumber, bool keep_out) {
  if (soldier == nullptr) return;
  CAISoldier* old_leader = GetLeaderSoldier();
  soldier->threat_list.Clear();
  CAITeam* soldier_team = soldier->GetTeam();
  bool led_squad = false;
  if (renumber && soldier_team != nullptr) {
    CAISquad* own_squad = soldier_team->GetSquad();
    // Settled before any slot moves, because the promotion below may put another soldier in as
    // squad leader.
    led_squad = own_squad != nullptr && own_squad->squad_leader == soldier;
    if (led_squad) leader = nullptr;
  }
  if (old_leader == soldier) old_leader = nullptr;
  CGameObject* unit = soldier->GetUnit();
  bool removed = false;
  if (soldier_team == this && unit != nullptr && members.Find(unit) != nullptr) {
    members.Remove(unit);
    if (leader == unit) leader = nullptr;
    removed = true;
    if (!keep_out) {
      // The old handle is cleared before the manager assigns him anew.
      soldier->ClearTeamHandle();
      CAIManager::Get().AddSoldierToTeam(soldier, 0, false, false, false);
    }
  }
  // A soldier in slot 5 who leads no squad (one of the level's start units
  // leaving the temporary team they all wait in) leaves no squad leader's
  // place to fill: nobody moves up, which would make the team leader a
  // squad leader of nothing and leave the team without its leader.
  const bool closes_ranks = soldier->fire_team_slot != 5 || led_squad;
  if (renumber && removed && !keep_out && closes_ranks) {
    // The members below the leaver's slot move up one place each; a downed
    // or missing one keeps its slot and the place passes on below it.
    CAITeam* fire_team = GetFireTeam();
    // Example: slot 4 leaves, slot 3 is down, 2 and 1 are fit. Slot 3 is passed over, 2 becomes 4
    // and opens 2, then 1 becomes 2. Walking downwards means a soldier just moved up is not met
    // again. The search covers both halves, so a place can pass from one to the other.
    int32_t open = soldier->fire_team_slot;
    for (int32_t k = soldier->fire_team_slot - 1; k >= 1; --k) {
      CAISoldier* mate = fire_team->FindMemberBySlot(k, true);
      if (mate == nullptr || mate->IsIncapacitated()) continue;
      mate->fire_team_slot = open;
      if (open == 5) {
        // Whoever moves into slot 5 also takes over the squad.
        if (CAISquad* team_squad = GetSquad()) team_squad->squad_leader = mate;
      }
      open = k;
    }
  }
  // Comes after the promotions, since the choice goes by slot. It is skipped while a leader other
  // than the leaver is in place.
  if (!keep_out && old_leader == nullptr) ChooseLeader();
  RenumberOrder();
  // An emptied team has nobody left to carry out its actions, so they are ended here.
  if (members.IsEmpty()) FinishActions(false, nullptr, false, 0, 1);
}

// Counts list entries, so incapacitated members are included. The squad's update destroys a team
// when its fire team's total reaches zero.
int CAITeam::CountMembers(bool include_buddy_teams) {
  int count = members.Count();
  if (include_buddy_teams) {
    for (CAIBuddyTeam* buddy : buddy_teams) {
      if (buddy != nullptr) count += buddy->members.Count();
    }
  }
  return count;
}

namespace {

// Notes the fault and answers false, so a reader can refuse in a single return statement.
bool RefuseTeam(const char* what) {
  NoteAILoadFault(what);
  return false;
}

}  // namespace

// Reading must follow the writing order exactly: base, view records, casualty positions, then the
// part for the pass. A refusal returns at once, and values read before it stay in place.
bool CAITeam::SerializeActor(CBitStream& stream, int pass) {
  if (!CAIActor::SerializeActor(stream, pass)) return false;
  for (AIViewCone& record : member_records) {
    if (!record.Serialize(stream, pass)) return RefuseTeam("a team's view records");
  }
  // The queued casualty positions: a 16-bit count, then each position.
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(casualty_positions.Count()), 16);
    for (const Vector3& position : casualty_positions) WritePoint(stream, position);
  } else if (pass == 5) {
    if (StreamBitsLeft(stream) < 16) return RefuseTeam("a team's casualty positions");
    const uint32_t casualties = stream.ReadBits(16);
    // A position takes 96 bits, so 5 of them need 480. The check comes before the old list is
    // cleared.
    if (casualties > kMaxCasualtyPositions || uint64_t{casualties} * 96 > StreamBitsLeft(stream))
      return RefuseTeam("a team's casualty positions");
    casualty_positions.Clear();
    for (uint32_t i = 0; i < casualties; ++i) casualty_positions.PushBack(ReadPoint(stream));
  }
  switch (pass) {
    case 2:
      // The member count travels in 16 bits: a team is not capped at eight.
      SerializeObjectRefList(2, members, stream);
      WriteObjectRef(stream, leader);
      WriteObjectRef(stream, buddy_teams[0]);
      WriteObjectRef(stream, buddy_teams[1]);
      WriteObjectRef(stream, squad);
      stream.WriteBits(static_cast<uint32_t>(met_teams.Count()), 32);
      for (uint32_t handle : met_teams) CActorHandle::Write(stream, handle);
      return true;
    case 3: {
      if (!SerializeObjectRefList(3, members, stream)) return RefuseTeam("a team's members");
      // A member whose object is not there is not kept.
      while (members.Remove(nullptr)) {
      }
      leader = ReadObjectRefAs<CGameObject>(stream);
      if (leader != nullptr && members.Find(leader) == nullptr) leader = nullptr;
      buddy_teams[0] = ReadObjectRefAs<CAIBuddyTeam>(stream);
      buddy_teams[1] = ReadObjectRefAs<CAIBuddyTeam>(stream);
      squad = ReadObjectRefAs<CAISquad>(stream);
      met_teams.Clear();
      if (StreamBitsLeft(stream) < 32) return RefuseTeam("a team's met teams");
      const uint32_t count = stream.ReadBits(32);
      // Each handle takes at least its presence bit.
      if (count > kMaxMetTeams || count > StreamBitsLeft(stream)) return RefuseTeam("a team's met teams");
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t handle = 0;
        CActorHandle::Read(stream, handle);
        met_teams.PushBack(handle);
      }
      return true;
    }
    case 4:
      stream.WriteBits(static_cast<uint32_t>(running_count), 32);
      stream.WriteFloat(countdown);
      stream.WriteFloat(casualty_timer);
      WritePoint(stream, stored_point);
      WritePoint(stream, stored_direction);
      // Only four bits are written, so stored_mode has to stay within 0 to 15.
      stream.WriteBits(stored_mode, 4);
      for (float time : apart_time) stream.WriteFloat(time);
      stream.WriteFloat(contact_timer);
      stream.WriteBits(team_flags, 32);
      stream.WriteBits(static_cast<uint32_t>(corner_fire_count), 32);
      stream.WriteBits(static_cast<uint32_t>(portal_count), 32);
      stream.WriteFloat(shared_idle_timer);
      // Only the fire team writes pools, its own and those of its halves; a buddy team writes
      // nothing here.
      if (GetFireTeam() == this) {
        stream.WriteBool(ammo_pool != nullptr);
        if (ammo_pool != nullptr) ammo_pool->Serialize(stream, true);
        // The halves' own pools while the team's ammunition is split.
        const bool split = (team_flags & kTeamBuddyAmmo) != 0;
        // One presence bit goes out per buddy place, even an empty one, so the reader can always
        // expect the same number. A half that shares the fire team's pool writes a clear bit,
        // which keeps the pool from being stored twice.
        for (const CAIBuddyTeam* buddy : buddy_teams) {
          CAmmoPool* pool = split && buddy != nullptr ? buddy->GetAmmoPool() : nullptr;
          stream.WriteBool(pool != nullptr && pool != ammo_pool);
          if (pool != nullptr && pool != ammo_pool) pool->Serialize(stream, true);
        }
      }
      WriteHUDEntry(stream);
      stream.WriteBits(static_cast<uint32_t>(current_order.kind), 2);
      WritePoint(stream, current_order.point);
      stream.WriteFloat(current_order.time);
      return true;
    case 5: {
      // Adds up to 548 bits, covering running_count through portal_count, so those reads need no
      // checks of their own. The idle timer after them is checked separately.
      constexpr uint32_t kBits = 32 + 32 + 32 + 96 + 96 + 4 + 4 * 32 + 32 + 32 + 32 + 32;
      if (StreamBitsLeft(stream) < kBits) return RefuseTeam("a team's values");
      running_count = static_cast<int32_t>(stream.ReadBits(32));
      countdown = stream.ReadFloat();
      casualty_timer = stream.ReadFloat();
      stored_point = ReadPoint(stream);
      stored_direction = ReadPoint(stream);
      stored_mode = stream.ReadBits(4);
      for (float& time : apart_time) time = stream.ReadFloat();
      contact_timer = stream.ReadFloat();
      const uint32_t flags = stream.ReadBits(32);
      // Whether the team owns its pool follows the pool read below.
      team_flags = (flags & ~uint32_t{kTeamOwnsAmmo}) | (team_flags & kTeamOwnsAmmo);
      corner_fire_count = static_cast<int32_t>(stream.ReadBits(32));
      portal_count = static_cast<int32_t>(stream.ReadBits(32));
      if (portal_count < 0) return RefuseTeam("a team's portal count");
      if (StreamBitsLeft(stream) < 32) return RefuseTeam("a team's values");
      shared_idle_timer = stream.ReadFloat();
      // This must come out as it did when writing, or the pool bits would be taken for the HUD
      // entry.
      if (GetFireTeam() == this) {
        if (StreamBitsLeft(stream) < 1) return RefuseTeam("a team's ammunition");
        // A clear bit leaves the present pool as it is.
        if (stream.ReadBool()) {
          CAmmoPool* pool = NewAmmoPool();
          if (pool == nullptr || !pool->Serialize(stream, false)) {
            // The new pool has not been given to the team yet, so it must be released here.
            DeleteAmmoPool(pool);
            return RefuseTeam("a team's ammunition");
          }
          // A pool the team owned before goes first.
          SetAmmoPool(pool, true);
        }
        for (CAIBuddyTeam* buddy : buddy_teams) {
          if (StreamBitsLeft(stream) < 1) return RefuseTeam("a buddy team's ammunition");
          if (!stream.ReadBool()) continue;
          CAmmoPool* pool = NewAmmoPool();
          // A stored pool for a buddy team that does not exist is refused as well, as nobody could
          // own it.
          if (pool == nullptr || !pool->Serialize(stream, false) || buddy == nullptr) {
            DeleteAmmoPool(pool);
            return RefuseTeam("a buddy team's ammunition");
          }
          buddy->SetAmmoPool(pool, true);
        }
      }
      if (!ReadHUDEntry(stream)) return false;
      if (StreamBitsLeft(stream) < 2 + 96 + 32) return RefuseTeam("a team's current order");
      // Read into a local first, so current_order changes only once the kind and all numbers have
      // passed. Two bits can hold 0 to 3, hence the test against the highest kind; infinite and
      // NaN values are refused.
      AITeamOrder order;
      order.kind = static_cast<int32_t>(stream.ReadBits(2));
      order.point = ReadPoint(stream);
      order.time = stream.ReadFloat();
      if (order.kind > AITeamOrder::kFire || !std::isfinite(order.point.x) || !std::isfinite(order.point.y) ||
          !std::isfinite(order.point.z) || !std::isfinite(order.time))
        return RefuseTeam("a team's current order");
      current_order = order;
      return true;
    }
    default:
      return true;
  }
}

// Takes 7 bits, or 103 with a fall-back point. A team without a record writes seven clear bits, so
// the layout stays the same.
void CAITeam::WriteHUDEntry(CBitStream& stream) const {
  const CHUDTeamRecord* record = FindHUDTeamRecord(this);
  for (int slot = 0; slot < 6; ++slot) stream.WriteBool(record != nullptr && record->slot_present[slot] != 0);
  const bool vector = record != nullptr && record->fall_back_set != 0;
  stream.WriteBool(vector);
  if (vector) WritePoint(stream, record->fall_back);
}

// Everything is read and checked before the record is touched, so a refused entry leaves the HUD
// unchanged.
bool CAITeam::ReadHUDEntry(CBitStream& stream) {
  if (StreamBitsLeft(stream) < 7) return RefuseTeam("a team's HUD entry");
  uint8_t present[6];
  for (uint8_t& flag : present) flag = stream.ReadBool() ? 1 : 0;
  const bool vector = stream.ReadBool();
  Vector3 point{0.0f, 0.0f, 0.0f};
  if (vector) {
    if (StreamBitsLeft(stream) < 96) return RefuseTeam("a team's HUD entry");
    point = ReadPoint(stream);
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
      return RefuseTeam("a team's HUD entry");
  }
  // Read and dropped when the team has no entry.
  if (CHUDTeamRecord* record = HUDTeamRecordOf(this)) {
    for (int slot = 0; slot < 6; ++slot) record->slot_present[slot] = present[slot];
    record->fall_back_set = vector ? 1 : 0;
    record->fall_back = point;
  }
  return true;
}

// A half without ammunition borrows the fire team's pool without owning it, so destroying the half
// does not delete that pool. A pool the half already has is kept.
void CAIBuddyTeam::LinkToFireTeam(CAITeam* fire_team, CAITeam* sibling) {
  parent = fire_team;
  if (ammo_pool == nullptr && fire_team != nullptr) SetAmmoPool(fire_team->GetAmmoPool(), false);
  second = sibling;
}

// The two links follow the team's own data in passes 2 and 3 and are read in the order written,
// parent before second.
bool CAIBuddyTeam::SerializeActor(CBitStream& stream, int pass) {
  if (!CAITeam::SerializeActor(stream, pass)) return false;
  if (pass == 2) {
    WriteIdReference(stream, parent);
    WriteIdReference(stream, second);
  } else if (pass == 3) {
    parent = ReadIdReference<CAITeam>(stream);
    second = ReadIdReference<CAITeam>(stream);
  }
  return true;
}
