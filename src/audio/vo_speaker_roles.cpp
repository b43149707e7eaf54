/*
 * Turns a role hash into the units that may speak, by way of a table that maps each hash to a
 * rule, a team and a slot. ResolveVOSpeakers looks up the row, resolves the payload's actor to the
 * source team and its subject to an object, derives the faction from the source's leader, then
 * runs the row's rule. The helpers pass null through, so a missing team or member ends in nothing
 * being added. Slots come in two forms, a soldier's own slot and its effective slot, and the rule
 * decides which one is searched.
 */
#include "audio/vo_speaker_roles.h"

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "core/serial/serializable.h"
#include "rules/faction_manager.h"
#include "world/core.h"
#include "world/game_object.h"

namespace {

// What a rule looks at.
enum class Rule {
  kNone,
  kTeam,            // a whole team's members
  kSourceMembers,   // the source actor's members
  kMember,          // member(team, slot)
  kLeader,          // leader(team)
  kFactionTopSlot,  // effective(top(faction team), slot)
  kBuddyRelative,   // effective(top(source), slot by the kind of source)
  kSubjectBuddy,    // effective(top(source), the subject's buddy slot)
  kSubject,         // the payload's subject
};

// Team 0 is the source actor; 1 to 4 the faction's fire teams.
struct RoleRow {
  // The row's team counts from 1 for faction teams and is turned into an index from 0 at lookup;
  // rules that work from the source or the subject alone leave it at 0. The slot is 0 where the
  // rule does not use one.
  uint32_t hash;
  Rule rule;
  int team;
  int slot;  // for kBuddyRelative: the slot from a first buddy team
  bool team_relative;
};

// The first row with a matching hash is used, so hashes must be unique. Several hashes may share
// one target: 0x0D35BE34 and 0x4A0E3264 both pick slot 1 of faction team 1 and differ just in the
// team-relative flag, which has no effect on the resolution and is read by IsTeamRelativeVORole.
constexpr RoleRow kRoles[] = {
    // Whole teams.
    {0xCB1C8C9Bu, Rule::kTeam, 1, 0, false},  // "alphateam"
    {0x9C46B236u, Rule::kTeam, 1, 0, false},
    {0x125E98DDu, Rule::kTeam, 2, 0, false},  // "bravoteam"
    {0x4504A670u, Rule::kTeam, 2, 0, false},
    {0xD19ED41Au, Rule::kSourceMembers, 0, 0, false},
    // A member by slot.
    {0x7643B11Au, Rule::kMember, 0, 1, false},  // "rifleman"
    {0xCB98182Fu, Rule::kMember, 0, 1, false},
    {0x4F4C5682u, Rule::kMember, 0, 2, false},  // "grenadier"
    {0x1816682Fu, Rule::kMember, 0, 2, false},
    {0xAA90CF7Bu, Rule::kMember, 0, 3, false},  // "autorifleman"
    {0xFA2B86C6u, Rule::kMember, 0, 3, false},
    {0x21890A00u, Rule::kMember, 1, 1, false},
    {0x502A448Cu, Rule::kMember, 1, 1, false},
    {0xA41C3BD0u, Rule::kMember, 1, 2, false},
    {0xE327B780u, Rule::kMember, 1, 2, false},
    {0x2E5AB71Au, Rule::kMember, 1, 3, false},
    {0x992B1B71u, Rule::kMember, 1, 3, false},
    {0xA07FC495u, Rule::kMember, 2, 1, false},
    {0xD1DC8A19u, Rule::kMember, 2, 1, false},
    {0x3F1F5389u, Rule::kMember, 2, 2, false},
    {0x7824DFD9u, Rule::kMember, 2, 2, false},
    {0x726CD9A7u, Rule::kMember, 2, 3, false},
    {0xC51D75CCu, Rule::kMember, 2, 3, false},
    // A leader.
    {0xC2D02DC0u, Rule::kLeader, 0, 0, false},
    {0xFE3E7BC2u, Rule::kLeader, 0, 0, false},
    {0x21D29E97u, Rule::kLeader, 1, 0, false},
    {0xABE19E73u, Rule::kLeader, 1, 0, false},
    {0x4D7C7C49u, Rule::kLeader, 2, 0, false},
    {0xC74F7CADu, Rule::kLeader, 2, 0, false},
    {0xE71258E2u, Rule::kLeader, 3, 0, false},
    {0x6327A545u, Rule::kLeader, 4, 0, false},
    // A member by effective slot of a faction team's top team.
    {0x0D35BE34u, Rule::kFactionTopSlot, 1, 1, true},
    {0x4A0E3264u, Rule::kFactionTopSlot, 1, 1, false},
    {0x9636D66Du, Rule::kFactionTopSlot, 2, 1, true},
    {0xD10D5A3Du, Rule::kFactionTopSlot, 2, 1, false},
    {0xD83BE3B4u, Rule::kFactionTopSlot, 1, 2, true},
    {0x6F4A4FDFu, Rule::kFactionTopSlot, 1, 2, false},
    {0x840D8D09u, Rule::kFactionTopSlot, 2, 2, true},
    {0x337C2162u, Rule::kFactionTopSlot, 2, 2, false},
    {0xD1582483u, Rule::kFactionTopSlot, 1, 3, true},
    {0x9663A8D3u, Rule::kFactionTopSlot, 1, 3, false},
    {0x4A5B4CDAu, Rule::kFactionTopSlot, 2, 3, true},
    {0x0D60C08Au, Rule::kFactionTopSlot, 2, 3, false},
    {0x976C8BA5u, Rule::kFactionTopSlot, 1, 4, false},
    {0x201D27CEu, Rule::kFactionTopSlot, 1, 4, false},
    {0xCB5AE518u, Rule::kFactionTopSlot, 2, 4, true},
    {0x7C2B4973u, Rule::kFactionTopSlot, 2, 4, false},
    // Relative to buddy teams (the slot from a first buddy team).
    {0x7945F886u, Rule::kBuddyRelative, 0, 1, true},  // W
    {0x08E6B60Au, Rule::kBuddyRelative, 0, 1, false},
    {0xC4054D50u, Rule::kBuddyRelative, 0, 3, true},  // F
    {0x94BE04EDu, Rule::kBuddyRelative, 0, 3, false},
    {0x6259D444u, Rule::kBuddyRelative, 0, 2, true},  // V
    {0x67F96083u, Rule::kBuddyRelative, 0, 2, false},
    {0x9D523FAEu, Rule::kBuddyRelative, 0, 4, true},  // M
    {0x17613F4Au, Rule::kBuddyRelative, 0, 4, false},
    {0x9D7EDF86u, Rule::kSubjectBuddy, 0, 0, false},  // G
    {0xCA24E12Bu, Rule::kSubjectBuddy, 0, 0, false},
    // The subject.
    {0x4BF3589Fu, Rule::kSubject, 0, 0, false},  // "soldier"
};

// 0 stands for no role and is turned away before the search.
const RoleRow* FindRole(uint32_t hash) {
  if (hash == 0) return nullptr;
  for (const RoleRow& row : kRoles)
    if (row.hash == hash) return &row;
  return nullptr;
}

CAITeam* TopTeam(CAITeam* team) { return team != nullptr ? team->GetFireTeam() : nullptr; }

CAISoldier* MemberByEffectiveSlot(CAITeam* team, int slot) {
  return team != nullptr ? team->FindMemberByEffectiveSlot(slot, true) : nullptr;
}

// Both searches take slots 1 to 4 from the table, but the same number can name different soldiers,
// depending on whether own or effective slots are compared.
CAISoldier* Member(CAITeam* team, int slot, bool effective) {
  if (team == nullptr) return nullptr;
  return effective ? MemberByEffectiveSlot(team, slot) : team->FindMemberBySlot(slot, true);
}

CAISoldier* Leader(CAITeam* team, bool effective) {
  if (team == nullptr) return nullptr;
  // In effective numbering the leader is slot 4, so no leader lookup is made; otherwise the team's
  // own leader is taken.
  return effective ? MemberByEffectiveSlot(team, 4) : team->GetLeaderSoldier();
}

void PutSoldier(const CAISoldier* soldier, CList<CGameObject*>& out) {
  if (soldier != nullptr && soldier->GetUnit() != nullptr) out.PushFront(soldier->GetUnit());
}

// Adds units straight from the member list, without asking for an AI soldier as PutSoldier does.
void PutMembers(CAITeam* team, CList<CGameObject*>& out) {
  if (team == nullptr) return;
  for (CGameObject* unit : team->members)
    if (unit != nullptr) out.PushFront(unit);
}

// The subject's slot: its soldier's effective slot, else the soldier
// core's own slot; 0 without a subject.
int SubjectSlot(const CSerializable* subject) {
  if (subject == nullptr) return 0;
  if (const CAISoldier* soldier = GetUnitAISoldier(subject)) return soldier->GetTeamSlot();
  if (const auto* core = dynamic_cast<const CSoldierCore*>(subject)) return static_cast<int>(core->team_slot);
  return 0;
}

// The slot of rules W, F, V and M by what the source is.
int BuddyRelativeSlot(const RoleRow& row, CAITeam* source, int subject_slot) {
  // Example for a row with slot 1: a source that is the first buddy team gives 1 and the second
  // gives 3. A source that is no buddy team goes by the subject: slots 1 and 2 give 3, while 3, 4
  // or no subject give 1. The answer thus lies in the pair opposite the subject's. The source must
  // not be null; the caller checks it.
  const int first = row.slot;
  // The slot of the other buddy pair: 1 <-> 3, 2 <-> 4.
  const int other = first > 2 ? first - 2 : first + 2;
  CAITeam* top = TopTeam(source);
  if (source->IsBuddyTeam()) return top->buddy_teams[0] == source ? first : other;
  return subject_slot == 1 || subject_slot == 2 ? other : first;
}

// Partners within a buddy pair are 1 with 2 and 3 with 4, unlike the 1 with 3 and 2 with 4
// crossing in BuddyRelativeSlot. An unknown slot gives 0, which the caller takes as nobody.
int SubjectBuddySlot(int subject_slot) {
  switch (subject_slot) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    default: return 0;
  }
}

}  // namespace

bool IsTeamRelativeVORole(uint32_t role_hash) {
  const RoleRow* row = FindRole(role_hash);
  return row != nullptr && row->team_relative;
}

// Units are added to whatever the list already holds; it is not cleared first.
void ResolveVOSpeakers(uint32_t role_hash, const VOEventPayload& payload, CList<CGameObject*>& out,
                       bool effective_slots) {
  const RoleRow* row = FindRole(role_hash);
  if (row == nullptr) return;
  CAITeam* source = payload.actor != 0 ? CActorHandle::Resolve(payload.actor) : nullptr;
  CSerializable* subject = payload.subject != 0 ? CSerializable::FindById(payload.subject) : nullptr;
  // The faction, from the source's leader soldier.
  const CFaction* faction = nullptr;
  // Without a source or a leader soldier the faction stays null, and the faction's fire teams
  // cannot be reached.
  if (source != nullptr) {
    if (const CAISoldier* leader = source->GetLeaderSoldier())
      faction = CFactionManager::Get().FindFactionOfCharacter(leader->GetUnit());
  }
  // Indexes 1 to 4 map to fire_teams[0] to fire_teams[3]; anything else gives null and not a read
  // outside the array.
  auto faction_team = [&](int index) -> CAITeam* {
    if (faction == nullptr || index < 1 || index > 4) return nullptr;
    return CAIManager::Get().FindTeamByName(faction->fire_teams[index - 1]);
  };
  auto team_of = [&](int index) { return index == 0 ? source : faction_team(index); };
  switch (row->rule) {
    case Rule::kNone:
      break;
    case Rule::kTeam:
      // Without a faction the source's own members stand in, whichever team the role names. With a
      // faction there is no such fallback: if its team is null, nobody is added.
      PutMembers(faction != nullptr ? faction_team(row->team) : source, out);
      break;
    case Rule::kSourceMembers:
      PutMembers(source, out);
      break;
    case Rule::kMember:
      PutSoldier(Member(team_of(row->team), row->slot, effective_slots), out);
      break;
    case Rule::kLeader:
      PutSoldier(Leader(team_of(row->team), effective_slots), out);
      break;
    case Rule::kFactionTopSlot:
      // Searches by effective slot even when effective_slots is false; that flag matters to the
      // member and leader rules alone.
      PutSoldier(MemberByEffectiveSlot(TopTeam(faction_team(row->team)), row->slot), out);
      break;
    case Rule::kBuddyRelative:
      // The check is needed because BuddyRelativeSlot calls into the source. The slot is then
      // looked up in the top team, so a buddy team's role can reach a soldier of the other buddy
      // team.
      if (source != nullptr)
        PutSoldier(MemberByEffectiveSlot(TopTeam(source), BuddyRelativeSlot(*row, source, SubjectSlot(subject))), out);
      break;
    case Rule::kSubjectBuddy:
      if (source != nullptr) {
        const int slot = SubjectBuddySlot(SubjectSlot(subject));
        // With the subject in slot 3 the speaker is slot 4 of the top team; without a usable
        // subject slot nobody is added.
        if (slot != 0) PutSoldier(MemberByEffectiveSlot(TopTeam(source), slot), out);
      }
      break;
    case Rule::kSubject:
      // The subject itself speaks, provided it has an AI soldier; neither source nor faction plays
      // a part.
      if (GetUnitAISoldier(subject) != nullptr) out.PushFront(dynamic_cast<CGameObject*>(subject));
      break;
  }
}
