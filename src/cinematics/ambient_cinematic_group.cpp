// The ambient cinematic groups' frame step: the running member's time, the
// group's idle time, and the member that is asked to start when its cast
// is ready, near the player of the group's fire team, and the group has
// idled long enough.
#include <cmath>

#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "app/game_status.h"
#include "cinematics/ambient_cinematic.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/time/game_random.h"
#include "hud/hud_controller.h"
#include "net/game_messages.h"
#include "world/core.h"

namespace {
// The name hash of the fire team of the player's controlled soldier; 0
// without one.
uint32_t PlayerTeamName() {
  CCore* player = CHUDController::Get().ControlledUnit();
  CAIActor* actor = player != nullptr ? player->GetAISoldier() : nullptr;
  CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
  CAITeam* team = soldier != nullptr ? soldier->GetTeam() : nullptr;
  if (team != nullptr && team->GetFireTeam() != nullptr) team = team->GetFireTeam();
  return team != nullptr ? team->name_hash : 0;
}
}  // namespace

void CAmbientCinematicGroup::Update(float frame_seconds) {
  CCinematicManager& manager = CCinematicManager::Get();
  if (members.IsEmpty() || manager.cinematic_space_count > 0) return;
  if (current_event != -1 && manager.FindEvent(current_event) != nullptr) {
    if (running_time == 0.0f) running_time = idle_time;
    running_time = running_time + frame_seconds;
    idle_time = 0.0f;
    return;
  }
  if (running_time != 0.0f) {
    // The member has just gone: one that did not complete is no break.
    if (!manager.IsSecondFlagSet(current_event)) idle_time = running_time;
    running_time = 0.0f;
    current_event = -1;
  }
  idle_time = idle_time + frame_seconds;
  CGameRandom::Get().Generator(CGameRandom::kScripts).NextU32();
  CAmbientCinematic* candidate = nullptr;
  for (CCinematicEvent* event : members) {
    auto* member = event->IsAmbientCinematic() ? static_cast<CAmbientCinematic*>(event) : nullptr;
    if (member == nullptr) continue;
    member->UpdateSettle(frame_seconds);
    if (candidate == nullptr && member->ActorsClose(true) && member->ActorsSettled(timing[0])) candidate = member;
  }
  if (candidate == nullptr || !candidate->ActorsClose(false) || PlayerTeamName() != team_name_hash) return;
  if (idle_time > timing[1] && idle_time > candidate->gap && candidate->start_requested == 0 &&
      !CGameStatus::Get().HasPlayback()) {
    SendGameMessage29(candidate->id);
    candidate->start_requested = 1;
    LOG_INFO("cinematics", "ambient group %u: member 0x%08X (event %u) asked to start after %.2f s idle", id,
             candidate->name_hash, candidate->id, static_cast<double>(idle_time));
  }
}

void CAmbientCinematicGroup::Destroy() { CCinematicManager::DeleteEventList(members); }

namespace {

constexpr uint32_t kMemberCountBits = 16;
constexpr uint32_t kMemberIdBits = 16;
// The least a member can take: its by-id bit and its id, or its bits, its
// kind and the base's fields.
constexpr uint32_t kLeastMemberBits = 1 + kMemberIdBits;

bool RefuseGroup(uint32_t id, const char* why) {
  LOG_ERROR("cinematics", "cinematic state refused: ambient group %u: %s", id, why);
  return false;
}

// The members the manager does not hold itself: those the group writes in
// full, and whose values it carries.
bool HeldByManager(const CCinematicEvent* member) {
  return CCinematicManager::Get().FindEvent(static_cast<int32_t>(member->id)) != nullptr;
}

uint32_t MemberCountToWrite(const CList<CCinematicEvent*>& members) {
  const uint32_t limit = (1u << kMemberCountBits) - 1;
  const uint32_t count = static_cast<uint32_t>(members.Count());
  return count > limit ? limit : count;
}

}  // namespace

void CAmbientCinematicGroup::Write(CBitStream& stream) const {
  stream.WriteBits(id & 0xFFFFu, 16);
  stream.WriteFloat(idle_time);
  stream.WriteFloat(running_time);
  stream.WriteBits(static_cast<uint32_t>(current_event), 32);
  const uint32_t count = MemberCountToWrite(members);
  stream.WriteBits(count, kMemberCountBits);
  uint32_t written = 0;
  for (CCinematicEvent* member : members) {
    if (written++ == count) break;
    if (HeldByManager(member)) {
      stream.WriteBool(true);
      stream.WriteBits(member->id & 0xFFFFu, kMemberIdBits);
      continue;
    }
    stream.WriteBool(false);
    stream.WriteBool(member->definition != nullptr && member->definition->IsLoaded());
    stream.WriteBits(static_cast<uint32_t>(member->type), 8);
    member->Serialize(stream, 0);
  }
}

bool CAmbientCinematicGroup::Read(CBitStream& stream) {
  CCinematicManager& manager = CCinematicManager::Get();
  id = stream.ReadBits(16);
  idle_time = stream.ReadFloat();
  running_time = stream.ReadFloat();
  current_event = static_cast<int32_t>(stream.ReadBits(32));
  if (!std::isfinite(idle_time) || !std::isfinite(running_time)) return RefuseGroup(id, "a time is not a number");
  const uint32_t count = stream.ReadBits(kMemberCountBits);
  if (!object_ref_detail::CountFits(stream, count, kLeastMemberBits))
    return RefuseGroup(id, "the member count runs past the end");
  for (uint32_t i = 0; i < count; ++i) {
    if (stream.ReadBool()) {
      // A member is owned by its group alone: one the manager's lists hold
      // too would be deleted twice.
      const uint32_t member_id = stream.ReadBits(kMemberIdBits);
      return RefuseGroup(id, manager.FindEvent(static_cast<int32_t>(member_id)) != nullptr
                                 ? "a member is an event of the manager's lists"
                                 : "a member names no event");
    }
    const bool loaded = stream.ReadBool();
    CCinematicEvent* event = manager.CreateEventFromStream(stream, loaded);
    if (event == nullptr) return RefuseGroup(id, "a member cannot be made");
    if (!event->IsAmbientCinematic()) {
      event->leaves_record = false;
      delete event;
      return RefuseGroup(id, "a member is not an ambient cinematic");
    }
    auto* member = static_cast<CAmbientCinematic*>(event);
    // The cast of its cast record serves the readiness tests.
    member->BindCast();
    members.PushBack(member);
  }
  return stream.GetPosition() <= stream.GetSize() || RefuseGroup(id, "the stream ends inside the group");
}

void CAmbientCinematicGroup::ForwardValues(CBitStream& stream) {
  uint32_t written = 0;
  const uint32_t count = MemberCountToWrite(members);
  for (CCinematicEvent* member : members) {
    if (written++ == count) break;
    if (!HeldByManager(member)) member->Serialize(stream, 4);
  }
}

bool CAmbientCinematicGroup::ForwardValuesRead(CBitStream& stream) {
  for (CCinematicEvent* member : members)
    if (!member->Serialize(stream, 5)) return RefuseGroup(id, "a member's values do not read");
  return stream.GetPosition() <= stream.GetSize() || RefuseGroup(id, "the stream ends inside the members' values");
}
