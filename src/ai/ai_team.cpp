#include "ai/ai_team.h"

#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "world/ammo_pool.h"
#include "world/game_object.h"

namespace {

// Reads a reference written as a presence bit and the object id in 32 bits.
template <class T>
T* ReadIdReference(CBitStream& stream) {
  if (!stream.ReadBool()) return nullptr;
  return dynamic_cast<T*>(CSerializable::FindById(stream.ReadBits(32)));
}

void WriteIdReference(CBitStream& stream, const CSerializable* object) {
  stream.WriteBool(object != nullptr);
  if (object != nullptr) stream.WriteBits(CSerializable::GetId(object), 32);
}

}  // namespace

CAITeam::CAITeam(uint32_t name_hash) : CAIActor(name_hash) {}

CAITeam::~CAITeam() {
  for (CGameObject* unit : members) {
    auto* soldier = dynamic_cast<CAISoldier*>(MemberSoldier(unit));
    if (soldier != nullptr && CActorHandle::Resolve(soldier->team_handle) == this) soldier->team_handle = 0;
  }
  members.Clear();
  SetAmmoPool(nullptr, false);
}

void CAITeam::SetAmmoPool(CAmmoPool* pool, bool owned) {
  if (ammo_pool != pool && (team_flags & kTeamOwnsAmmo) != 0) DeleteAmmoPool(ammo_pool);
  ammo_pool = pool;
  team_flags = owned && pool != nullptr ? team_flags | kTeamOwnsAmmo : team_flags & ~uint32_t{kTeamOwnsAmmo};
}

CAIActor* CAITeam::MemberSoldier(CGameObject* unit) {
  if (unit == nullptr || unit->GetAIActor() == nullptr) return nullptr;
  return unit->GetAIActor()->AsSoldier();
}

void CAITeam::Init(uint32_t new_side) {
  CAIActor::Init(new_side);
  team_flags |= kTeamPoseChangesDone;
}

void CAITeam::Update(float dt) {
  CAIActor::Update(dt);
  ForEachMemberSoldier([dt](CAIActor* soldier) { soldier->Update(dt); });
  // The view records, the shared threats, the contacts, the casualty
  // reactions and the ammunition sharing come with the team's own update.
  NoteStandIn("CAITeam::Update");
}

void CAITeam::ClearStrengthChange() {
  CAIActor::ClearStrengthChange();
  ForEachMemberSoldier([](CAIActor* soldier) { soldier->ClearStrengthChange(); });
}

void CAITeam::ApplyStrengthChange() {
  CAIActor::ApplyStrengthChange();
  ForEachMemberSoldier([](CAIActor* soldier) { soldier->ApplyStrengthChange(); });
}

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

uint32_t CAITeam::GetSyncChecksum() const {
  uint32_t sum = CAIActor::GetSyncChecksum();
  ForEachMemberSoldier([&](CAIActor* soldier) { sum ^= soldier->GetSyncChecksum(); });
  return sum;
}

CAISquad* CAITeam::SetSquad(CAISquad* new_squad) {
  GetFireTeam()->squad = new_squad;
  return new_squad;
}

bool CAITeam::AddMember(CAISoldier* soldier, bool as_leader) {
  if (soldier == nullptr || soldier->GetUnit() == nullptr) return false;
  CGameObject* unit = soldier->GetUnit();
  if (members.Find(unit) == nullptr) members.PushFront(unit);
  if (as_leader) leader = unit;
  soldier->team_handle = CActorHandle::FromActor(this);
  return true;
}

void CAITeam::RemoveMember(const CGameObject* unit) {
  members.Remove(const_cast<CGameObject*>(unit));
  if (leader == unit) leader = nullptr;
}

int CAITeam::CountMembers(bool include_buddy_teams) {
  int count = members.Count();
  if (include_buddy_teams) {
    for (CAIBuddyTeam* buddy : buddy_teams) {
      if (buddy != nullptr) count += buddy->members.Count();
    }
  }
  return count;
}

bool CAITeam::SerializeActor(CBitStream& stream, int pass) {
  if (!CAIActor::SerializeActor(stream, pass)) return false;
  switch (pass) {
    case 2:
      SerializeObjectRefList(2, members, stream);
      WriteObjectRef(stream, leader);
      WriteObjectRef(stream, buddy_teams[0]);
      WriteObjectRef(stream, buddy_teams[1]);
      return true;
    case 3:
      if (!SerializeObjectRefList(3, members, stream)) return false;
      leader = ReadObjectRefAs<CGameObject>(stream);
      buddy_teams[0] = ReadObjectRefAs<CAIBuddyTeam>(stream);
      buddy_teams[1] = ReadObjectRefAs<CAIBuddyTeam>(stream);
      return true;
    case 4:
      stream.WriteBits(static_cast<uint32_t>(running_count), 32);
      stream.WriteBits(team_flags, 32);
      return true;
    case 5:
      if (StreamBitsLeft(stream) < 64) return false;
      running_count = static_cast<int32_t>(stream.ReadBits(32));
      team_flags = stream.ReadBits(32);
      return true;
    default:
      return true;
  }
}

void CAIBuddyTeam::LinkToFireTeam(CAITeam* fire_team) {
  parent = fire_team;
  second = nullptr;
}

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
