#include "ai/ai_squad.h"

#include <new>

#include "ai/actor_handle.h"
#include "ai/ai_manager.h"
#include "ai/actions/ai_action_request.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_soldier.h"
#include "ai/core_registry.h"
#include "ai/formation.h"
#include "core/debug/log.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "world/core.h"

namespace {

constexpr uint32_t kNullBuddyTeam = CrcStringConst("NULLBuddyTeam");

}  // namespace

CAISquad* CAISquad::New(uint32_t name_hash) {
  void* block = MemAlloc(sizeof(CAISquad));
  return block != nullptr ? new (block) CAISquad(name_hash) : nullptr;
}

void CAISquad::Delete(CAISquad* squad) {
  if (squad == nullptr) return;
  squad->~CAISquad();
  MemFree(squad);
}

template <class Visit>
void CAISquad::ForEachTeam(Visit visit) const {
  for (uint32_t handle : team_handles) {
    if (CAITeam* team = CActorHandle::Resolve(handle)) visit(team);
  }
}

void CAISquad::CollectSoldierUnits(CList<CGameObject*>& out) const {
  ForEachTeam([&](CAITeam* team) {
    for (CGameObject* unit : team->members)
      if (out.Find(unit) == nullptr) out.PushBack(unit);
  });
}

int CAISquad::CollectMembers(CCore** out, int capacity) const {
  int count = 0;
  ForEachTeam([&](CAITeam* team) {
    // Each fire team once, with its buddy teams' members; a buddy team's
    // handle is passed over.
    if (team->GetFireTeam() == team && count < capacity) count += team->CollectMemberCores(out, capacity, count);
  });
  return count;
}

void CAISquad::ReserveFormationPositions(const CAIFormation& formation, CAITeam* team) {
  if (team == nullptr) return;
  Vector3 points[CAIFormation::kSlots];
  int32_t team_slots[CAIFormation::kSlots] = {};
  int count = 0;
  formation.GetAssignedSlotPositions(points, team_slots, count);
  for (int i = 0; i < count; ++i) {
    const CAISoldier* member = team->FindMemberBySlot(team_slots[i], true);
    if (member != nullptr) CAITeam::ReservePosition(this, member->unique_id, points[i]);
  }
}

void CAISquad::AddTeamHandle(uint32_t handle) {
  if (team_handles.Find(handle) == nullptr) team_handles.PushBack(handle);
  if (CAITeam* team = CActorHandle::Resolve(handle)) team->SetSquad(this);
}

void CAISquad::Update(float dt) {
  CAIActor::Update(dt);
  for (CListNode<uint32_t>* node = team_handles.Head(); node != nullptr;) {
    CListNode<uint32_t>* next = node->next;
    CAITeam* team = CActorHandle::Resolve(node->value);
    if (team == nullptr || team->name_hash == kNullBuddyTeam) {
      team_handles.RemoveNode(node);
      node = next;
      continue;
    }
    if (team->GetFireTeam()->CountMembers(true) > 0) team->Update(dt);
    if (team->GetFireTeam()->CountMembers(true) == 0) {
      CAIManager::Get().DestroyTeam(team);
      team_handles.RemoveNode(node);
    }
    node = next;
  }
}

void CAISquad::ClearStrengthChange() {
  CAIActor::ClearStrengthChange();
  ForEachTeam([](CAITeam* team) { team->ClearStrengthChange(); });
}

void CAISquad::ApplyStrengthChange() {
  CAIActor::ApplyStrengthChange();
  ForEachTeam([](CAITeam* team) { team->ApplyStrengthChange(); });
}

void CAISquad::BroadcastView(const VornCamera* view) {
  CAIActor::BroadcastView(view);
  ForEachTeam([view](CAITeam* team) { team->BroadcastView(view); });
}

uint32_t CAISquad::GetSyncChecksum() const {
  uint32_t sum = CAIActor::GetSyncChecksum();
  ForEachTeam([&](CAITeam* team) { sum ^= team->GetSyncChecksum(); });
  return sum;
}

namespace {

// The soldier a reservation is kept for, by his unique id: the actor of a
// unit of the level; null when none is there.
CAIActor* ReservationHolder(uint32_t unique_id) {
  if (unique_id == 0) return nullptr;
  for (int32_t i = 0; i < CCoreRegistry::Count(); ++i) {
    const CCore* core = CCoreRegistry::At(i);
    CAIActor* actor = core != nullptr ? core->GetAIActor() : nullptr;
    if (actor != nullptr && actor->unique_id == unique_id) return actor;
  }
  return nullptr;
}

bool RefuseSquad(const char* what) {
  NoteAILoadFault(what);
  return false;
}

}  // namespace

bool CAISquad::SerializeActor(CBitStream& stream, int pass) {
  if (pass == 2) {
    stream.WriteBits(static_cast<uint32_t>(team_handles.Count()), 32);
    for (uint32_t handle : team_handles) CActorHandle::Write(stream, handle);
    WriteObjectRef(stream, squad_leader);
  } else if (pass == 3) {
    team_handles.Clear();
    if (StreamBitsLeft(stream) < 32) return RefuseSquad("a squad's team handles");
    const uint32_t count = stream.ReadBits(32);
    // Each handle takes at least its presence bit; no squad names more teams
    // than the table holds.
    if (count > 256 || count > StreamBitsLeft(stream)) return RefuseSquad("a squad's team handles");
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t handle = 0;
      CActorHandle::Read(stream, handle);
      team_handles.PushBack(handle);
    }
    squad_leader = ReadObjectRefAs<CAISoldier>(stream);
  } else if (pass == 4) {
    // The positions the squad's soldiers claimed for cover.
    stream.WriteBits(static_cast<uint32_t>(claimed_positions.Count()) & 0xFFFF, 16);
    for (const Vector3& point : claimed_positions) WritePoint(stream, point);
    // The reserved positions, in key order, each by a reference to the
    // soldier holding it: unique ids are handed out anew when the world is
    // made again from the stream, references name the same soldier.
    stream.WriteBits(static_cast<uint32_t>(reserved_positions.Count()) & 0xFFFF, 16);
    for (auto* node = reserved_positions.First(); node != nullptr;
         node = CTreeMap<Vector3>::Successor(node)) {
      WriteObjectRef(stream, ReservationHolder(node->key));
      WritePoint(stream, node->value);
    }
  } else if (pass == 5) {
    claimed_positions.Clear();
    reserved_positions.ReleaseAll();
    if (StreamBitsLeft(stream) < 16) return RefuseSquad("a squad's claimed positions");
    const uint32_t count = stream.ReadBits(16);
    if (uint64_t{count} * 96 > StreamBitsLeft(stream)) return RefuseSquad("a squad's claimed positions");
    for (uint32_t i = 0; i < count; ++i) claimed_positions.PushBack(ReadPoint(stream));
    if (StreamBitsLeft(stream) < 16) return RefuseSquad("a squad's reserved positions");
    const uint32_t reserved = stream.ReadBits(16);
    // Each entry takes at least its presence bit and its point.
    if (uint64_t{reserved} * 97 > StreamBitsLeft(stream)) return RefuseSquad("a squad's reserved positions");
    uint32_t dropped = 0;
    for (uint32_t i = 0; i < reserved; ++i) {
      CAIActor* holder = ReadObjectRefAs<CAIActor>(stream);
      const Vector3 point = ReadPoint(stream);
      // Filed under the holder's id as it is now; a holder who is not there
      // any more holds nothing.
      if (holder != nullptr && holder->unique_id != 0) {
        CAITeam::ReservePosition(this, holder->unique_id, point);
      } else {
        ++dropped;
      }
    }
    if (dropped > 0)
      LOG_DEBUG("ai", "squad %08X: %u reserved position(s) without their soldier dropped", name_hash, dropped);
  }
  return CAIActor::SerializeActor(stream, pass);
}

const char* GetFireTeamRoleName(int32_t slot) {
  static constexpr const char* kNames[6] = {"None",         "rifleman",    "grenadier",
                                            "autorifleman", "team_leader", "squad_leader"};
  return slot >= 0 && slot <= 5 ? kNames[slot] : nullptr;
}
