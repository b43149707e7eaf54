/*
 * Has a soldier look past one end of the wall segment nearest a given point. Start finds the
 * navigation cell near the point, records in peek_bits which end is closer, and may queue a lean
 * animation as a child action. Update waits until that child is finished or gone, then has Report
 * run a threat update with a forced facing and post a voice-over event if no primary target turns
 * up. The lean handle and peek_bits are what the steps share, and SerializeOwn saves both.
 */
#include "ai/actions/soldier_peek_action.h"

#include <cmath>

#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_anim_action.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/nav/nav_world.h"
#include "ai/threat_list.h"
#include "audio/audio_services.h"
#include "audio/voice_over_events.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "world/game_object.h"

namespace {

float Distance3(const Vector3& a, const Vector3& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float dz = b.z - a.z;
  const float xx = dx * dx;
  const float yy = dy * dy;
  const float zz = dz * dz;
  return std::sqrt(xx + yy + zz);
}

}  // namespace

bool CAISoldierPeekAction::Setup() {
  lean = CAIActionHandle::None();
  peek_bits = 0;
  return true;
}

bool CAISoldierPeekAction::Start() {
  CAIAction::Start();
  const Vector3& point = GetRequest().point;
  const Vector4 at{point.x, point.y, point.z, 1.0f};
  CNavCell* cell = nullptr;
  if (!CNavWorld::FindNearestPoint(CNavWorld::Get(), nullptr, &at, nullptr, nullptr, nullptr, nullptr, &cell,
                                   nullptr, nullptr, nullptr) ||
      cell == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  // A is the segment's start and B its end. With the point 3 from B and 1 from A, 3 > 1 marks the
  // start; equal distances leave the bit clear, which means the end.
  if (Distance3(point, cell->B()) > Distance3(point, cell->A())) peek_bits |= kAtStart;
  CAIActor* soldier = GetOwnerSoldier();
  if (soldier == nullptr) {
    Finish(kFinishNormal);
    return true;
  }
  CAIActor* team_actor = soldier->GetTeamActor();
  CAITeam* team = team_actor != nullptr ? team_actor->AsTeam() : nullptr;
  // A soldier without a team leans too; the clip is skipped just for a team whose kTeamLeans bit
  // is clear.
  if (team == nullptr || (team->team_flags & kTeamLeans) != 0) {
    CAISoldierAnimActionRequest request(soldier);
    // The bit doubles as the clip offset, 40 + 0 or 40 + 1, so kAtStart must keep the value 1.
    request.weapon_clip = kLeanClip + static_cast<int32_t>(peek_bits & kAtStart);
    request.time_scale = 0.5f;
    request.start_pose = 0;
    request.end_pose = 0;
    request.options = CAISoldierAnimActionRequest::kNoTurn;
    lean = CAISoldierAnimAction::Queue(request);
    soldier->AddAction(lean, 96, nullptr, false);
  }
  LOG_DEBUG("ai", "peek: unit %u looks past the wall's %s", owner_unit != nullptr ? CSerializable::GetId(owner_unit) : 0u,
            (peek_bits & kAtStart) != 0 ? "start" : "end");
  return true;
}

bool CAISoldierPeekAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAIAction* child = CAIActionManager::Get().Find(lean);
  if (child == nullptr || child->IsFinished()) {
    Report();
    Finish(kFinishNormal);
  }
  return true;
}

void CAISoldierPeekAction::Report() {
  auto* soldier = static_cast<CAISoldier*>(GetOwnerSoldier());
  if (soldier == nullptr) return;
  const CNavCell* cell = soldier->nav_cell;
  if (cell == nullptr) return;
  const Vector3 body = soldier->GetBodyPosition();
  Vector3 along = SegmentDirection(cell);
  // Reversed at the start so that the view point, body plus direction, lies beyond that end and
  // not back along the wall.
  if ((peek_bits & kAtStart) != 0) along = Vector3{-along.x, -along.y, -along.z};
  const Vector3 view{body.x + along.x, body.y + along.y, body.z + along.z};
  const Vector3 side = SegmentSideDirection(cell);
  const Vector3 look{-side.x, -side.y, -side.z};
  // The override lasts for this one threat update and is cleared before the early return below, or
  // the soldier would keep the forced facing.
  soldier->SetFacingOverride(true, &view, &look);
  soldier->threat_list.Update(0.0f, true, true);
  soldier->SetFacingOverride(false, nullptr, nullptr);
  if (soldier->threat_list.GetPrimaryTarget() != nullptr) return;
  VOEventPayload payload;
  payload.event = kVONothingSeen;
  payload.subject = owner_unit != nullptr ? CSerializable::GetId(owner_unit) : 0u;
  PostVOMessage(CVOManager::Get().GetListenerId(), CAIManager::Get().GetListenerId(), payload);
  ++reports;
  LOG_DEBUG("ai", "peek: unit %u sees nobody", payload.subject);
}

bool CAISoldierPeekAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(lean.slot), 32);
    stream.WriteBits(lean.id, 32);
    stream.WriteBits(peek_bits, 32);
  } else if (pass == 5) {
    // Three 32-bit words must be left before anything is read, so a short save leaves the fields
    // as they were.
    if (StreamBitsLeft(stream) < 3 * 32) return false;
    const int32_t slot = static_cast<int32_t>(stream.ReadBits(32));
    const uint32_t id = stream.ReadBits(32);
    const uint32_t bits = stream.ReadBits(32);
    if (slot < -1 || slot >= CAIActionManager::kSlots) return false;
    lean = CAIActionHandle{slot, id};
    peek_bits = bits & kAtStart;
  }
  return true;
}
