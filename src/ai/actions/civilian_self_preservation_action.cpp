/*
 * Runs a civilian under fire through a loop of three states: decide, run, crouch, then decide
 * again. Each update first scans for firing soldiers; the decide state also scans for falling
 * grenades, then picks a place to run to or, failing that, crouches briefly. Sightings stay in the
 * members until Crouch clears them, so a shooter noticed during a crouch feeds the next decision.
 * The run is a separate path action queued on the civilian, and this action waits for it to end. A
 * calm timer, drawn anew whenever a shooter is near, ends the action when it runs out.
 */
#include "ai/actions/civilian_self_preservation_action.h"

#include <cmath>

#include "ai/actions/action_geometry.h"
#include "ai/actions/search_region.h"
#include "ai/actions/segment_probe.h"
#include "ai/actions/soldier_path_action.h"
#include "ai/actions/soldier_take_cover_action.h"
#include "ai/ai_soldier.h"
#include "ai/ai_stream.h"
#include "ai/ai_team.h"
#include "ai/ai_tuning.h"
#include "ai/nav/nav_cell.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/math/segment_tests.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/time/game_random.h"
#include "script/script_manager.h"
#include "world/game_object.h"
#include "world/projectile.h"
#include "world/weapon.h"
#include "world/world_services.h"


namespace {

// Gives null for a null unit, a unit without an AI actor and an actor that is no soldier, so
// callers need just one null test.
CAISoldier* SoldierOfUnit(const CGameObject* unit) {
  CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
  actor = actor != nullptr ? actor->AsSoldier() : nullptr;
  return static_cast<CAISoldier*>(actor);
}

CRandom& Draws() { return CGameRandom::Get().Generator(CGameRandom::kAI); }

// Height is ignored, so a soldier on a higher floor straight ahead still counts as in front.
float HorizontalDot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.z * b.z; }

// The positions the civilian's team keeps for its members; empty without a
// team.
void CollectReserved(CAISoldier* civilian, CList<Vector3>& out) {
  CAIActor* team_actor = civilian->GetTeamActor();
  CAITeam* team = team_actor != nullptr ? team_actor->AsTeam() : nullptr;
  if (team != nullptr && team->GetFireTeam() != nullptr) CAITeam::CollectReservedPositions(team->GetSquad(), out);
}

}  // namespace

// A draw of 0.25 gives 10 seconds.
float CAICivilianSelfPreservationAction::DrawCalmTime() { return 8.0f * (1.0f + Draws().NextFloat()); }

CAISoldier* CAICivilianSelfPreservationAction::Civilian() const {
  CAIActor* actor = GetOwnerSoldier();
  return actor != nullptr ? static_cast<CAISoldier*>(actor) : nullptr;
}

bool CAICivilianSelfPreservationAction::Setup() {
  threat = nullptr;
  projectile_seen = false;
  flags |= kActionNoCancel;
  calm_time = DrawCalmTime();
  state = kDecide;
  return true;
}

// Distances are horizontal and squared. The reach shrinks only when a shooter in front is taken;
// one behind still breaks the calm but does not become the threat. Skipping a shooter beyond the
// shrunken reach loses nothing, because calm is already false by then. With one shooter 10 m
// behind and another 20 m ahead, the result is false and the threat is the one at 20 m.
bool CAICivilianSelfPreservationAction::ScanThreats() {
  const CAISoldier* civilian = Civilian();
  if (civilian == nullptr) return true;
  const Vector3 p = civilian->GetPosition();
  const Vector3 f = civilian->GetFacing();
  int count = 0;
  CGameObject* const* units = CScriptManager::Get().GetSoldierSnapshot(count);
  bool calm = true;
  float best = kThreatRange2;
  CAISoldier* found = nullptr;
  for (int i = 0; i < count; ++i) {
    CAISoldier* soldier = SoldierOfUnit(units[i]);
    if (soldier == nullptr || soldier == civilian) continue;
    const CSoldier* body = soldier->SoldierCharacter();
    const CWeapon* weapon = body != nullptr ? body->Weapon() : nullptr;
    if (weapon == nullptr || !weapon->HasFiredRecently()) continue;
    const Vector3 q = soldier->GetPosition();
    const float d2 = (p.x - q.x) * (p.x - q.x) + (p.z - q.z) * (p.z - q.z);
    if (d2 > best) continue;
    calm = false;
    if (HorizontalDot(f, vec3::Sub(q, p)) > 0.0f) {
      best = d2;
      found = soldier;
    }
  }
  if (!calm) {
    // When the only shooters are behind, this drops an earlier threat. A calm scan leaves the
    // earlier threat and its position as they were.
    threat = found;
    if (found != nullptr) {
      threat_position = found->GetPosition();
      const Vector3 b = found->GetFacing();
      const float length = std::sqrt(b.x * b.x + b.z * b.z);
      // Dividing by the horizontal length makes x and z a unit vector, so the side distances in
      // FindEscapeSpot come out in metres. A facing of (3, 1, 4) has length 5 and becomes (0.6,
      // 0.2, 0.8).
      threat_direction = length > 0.0f ? Vector3{b.x / length, b.y / length, b.z / length} : Vector3{0.0f, 0.0f, 0.0f};
    }
  }
  return calm;
}

// In front is judged horizontally, but the 9 m reach is measured in space from the eye. A grenade
// counts only while it falls and while its holder is a soldier with a character. The scan sets
// projectile_seen but does not clear it; that is left to Crouch and Setup.
bool CAICivilianSelfPreservationAction::ScanProjectiles() {
  const CAISoldier* civilian = Civilian();
  if (civilian == nullptr) return true;
  const Vector3 e = civilian->GetEyePoint(false);
  const Vector3 f = civilian->GetFacing();
  float best = kProjectileRange2;
  const CProjectile* found = nullptr;
  for (const CProjectile* projectile : CProjectileManager::Get().live) {
    if (projectile == nullptr || (projectile->kind != kProjectileFragGrenade && projectile->kind != kProjectileRifleGrenade))
      continue;
    const CAISoldier* owner = SoldierOfUnit(projectile->holder);
    if (owner == nullptr || owner->Character() == nullptr) continue;
    const Vector3 to = vec3::Sub(projectile->position, e);
    if (!(HorizontalDot(f, to) > 0.0f) || !(projectile->velocity.y < 0.0f)) continue;
    const float d2 = vec3::Dot(to, to);
    if (d2 > best) continue;
    best = d2;
    found = projectile;
  }
  if (found == nullptr) return true;
  projectile_seen = true;
  projectile_position = found->position;
  projectile_velocity = found->velocity;
  return false;
}

// Both sightings are forgotten here so that the next decision rests on newer scans. The threat can
// be filled in again during the crouch, as ScanThreats runs on each update, while projectiles are
// looked for only when deciding.
void CAICivilianSelfPreservationAction::Crouch(bool long_hold) {
  projectile_seen = false;
  threat = nullptr;
  const float u = Draws().NextFloat();
  hold_time = long_hold ? 1.5f + 3.5f * u : 0.2f + 0.5f * u;
  if (CAISoldier* civilian = Civilian()) civilian->RefreshMoveState(kCrouchPose, false);
  state = kCrouching;
  LOG_DEBUG("ai", "civilian self-preservation: unit %u crouches %.2f s, state 2", CSerializable::GetId(owner_unit),
            hold_time);
}

// The values s and c are signed distances from the line of fire, so their signs tell the two sides
// apart. The wall edges are tried only when the cover search yields nothing, and a false result
// leaves the outputs untouched. If b is zero, the normal is zero too, so s and c are 0 and no wall
// edge can pass the margin.
bool CAICivilianSelfPreservationAction::FindEscapeSpot(const Vector3& t, const Vector3& b, Vector3& out_destination,
                                                       Vector3& out_facing) {
  CAISoldier* civilian = Civilian();
  if (civilian == nullptr) return false;
  const Vector3 p = civilian->GetPosition();
  // The horizontal normal of the line of fire.
  const Vector3 n{-b.z, 0.0f, b.x};
  // With b = (1, 0, 0) the normal is (0, 0, 1), so a civilian at z = 3 and a shooter at z = 1 give
  // s = 2.
  const float s = vec3::Dot(n, vec3::Sub(p, t));
  CList<Vector3> reserved;
  CollectReserved(civilian, reserved);
  // 1. A cover search in a box on the civilian's side: a local query that
  // is read for its answer and never given to the civilian.
  {
    const Vector3 back{-b.x, -b.y, -b.z};
    const Vector3 minus_n{-n.x, -n.y, -n.z};
    // Within 0.1 m of the line the civilian is on neither side, and the first axis then runs back
    // along the line of fire instead of across it.
    const Vector3 first = s < -kLineMargin ? n : (s > kLineMargin ? minus_n : back);
    const Vector3 third = s < -kLineMargin ? back : (s > kLineMargin ? b : minus_n);
    const Vector3 up{first.y * third.z - first.z * third.y, first.z * third.x - first.x * third.z,
                     first.x * third.y - first.y * third.x};
    Matrix44 box{};
    box.m[0] = first.x, box.m[1] = first.y, box.m[2] = first.z;
    box.m[4] = up.x, box.m[5] = up.y, box.m[6] = up.z;
    box.m[8] = third.x, box.m[9] = third.y, box.m[10] = third.z;
    box.m[12] = p.x, box.m[13] = p.y, box.m[14] = p.z, box.m[15] = 1.0f;
    CAISearchRegion region;
    region.MakeBox(box, kEscapeRadius, kEscapeRadius, kEscapeRadius);
    CAISoldierTakeCoverActionRequest probe(civilian, region, 1, nullptr, reserved.IsEmpty() ? nullptr : &reserved, 0,
                                           0, 0, 0, nullptr, nullptr, 0, 0, &t,
                                           CAISoldierTakeCoverActionRequest::kModeBackward, 0, 0.0f, 0);
    probe.local = true;
    // The answer is read straight after this call, so the code relies on the search being done by
    // the time Queue returns.
    const CAIActionHandle handle = CAISoldierTakeCoverAction::Queue(probe);
    auto* cover = static_cast<CAISoldierTakeCoverAction*>(CAIActionManager::Get().Find(handle));
    if (cover != nullptr) {
      // Both results are copied out before Finish ends the action they are read from.
      const bool found = (cover->state & CAISoldierTakeCoverAction::kCoverFound) != 0;
      const Vector3 spot = cover->cover_point;
      // The probe is never held: it goes with the table's next step.
      cover->Finish(kFinishInterrupted);
      // A spot within 0.1 m is where the civilian already stands, so it is no escape and the wall
      // edges get their turn.
      if (found && AIHorizontalDistance(spot, p) > kLineMargin) {
        out_destination = spot;
        out_facing = AIHorizontalUnit(vec3::Sub(spot, p));
        return true;
      }
    }
  }
  // 2. The wall edges round the civilian.
  CList<CNavCell*> cells;
  if (!CAISearchRegion::Circle(kEscapeRadius).CollectCells(p, cells)) return false;
  const float snap = CAITuning::Get().Float(kAITuningFormationEdgeSelectionSnapDistance);
  for (CNavCell* cell : cells) {
    const Vector3 side = SegmentSideDirection(cell);
    const Vector4 a = vec3::Point(cell->A());
    const Vector4 e = vec3::Point(cell->B());
    // The civilian's point is moved to the height of the edge's first end, so how high the
    // civilian stands has no say in the closest point.
    const Vector4 at = vec3::Point(Vector3{p.x, cell->A().y, p.z});
    Vector4 c4{};
    ClosestPointOnSegment(&c4, &a, &at, &e);
    const Vector3 k{c4.x + side.x * snap, c4.y + side.y * snap, c4.z + side.z * snap};
    const float c = vec3::Dot(n, vec3::Sub(k, t));
    // The spot must be over 0.1 m from the line and farther out on the civilian's own side. With s
    // = 2, c = 3.5 passes, while c = 1 and c = -4 fail. A civilian within the margin may go to
    // either side. The first edge that passes is taken, even if a later one lies nearer.
    if ((s < kLineMargin && c < -kLineMargin && c < s) || (s > -kLineMargin && c > kLineMargin && c > s)) {
      out_destination = k;
      out_facing = AIHorizontalUnit(vec3::Sub(k, p));
      return true;
    }
  }
  return false;
}

// The state changes only once the queued action has been found, so after a false result the caller
// can still crouch instead.
bool CAICivilianSelfPreservationAction::QueueRun(CAISoldier* civilian) {
  CAISoldierPathActionRequest run(civilian, destination, facing, 1, 0, 0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, nullptr,
                                  0.0f);
  const CAIActionHandle handle = CAISoldierPathAction::Queue(run);
  if (CAIActionManager::Get().Find(handle) == nullptr) return false;
  civilian->AddAction(handle, kChannelKindCode, nullptr, false);
  state = kMoving;
  LOG_DEBUG("ai", "civilian self-preservation: unit %u runs to (%.2f, %.2f, %.2f), state 1",
            CSerializable::GetId(owner_unit), destination.x, destination.y, destination.z);
  return true;
}

// The time runs down only over calm updates in a row; one shooter within reach draws the whole
// wait anew.
void CAICivilianSelfPreservationAction::CalmCheck(bool calm, float dt) {
  if (!calm) {
    calm_time = DrawCalmTime();
    return;
  }
  calm_time -= dt;
  if (calm_time < 0.0f) {
    LOG_DEBUG("ai", "civilian self-preservation: unit %u calms down", CSerializable::GetId(owner_unit));
    Finish(kFinishNormal);
  }
}

bool CAICivilianSelfPreservationAction::Update(float dt) {
  if (!CAIAction::Update(dt)) return false;
  CAISoldier* civilian = Civilian();
  if (civilian == nullptr) return true;
  // This has to come before the switch, because it fills in the threat and the line of fire that
  // the decide state reads.
  const bool calm = ScanThreats();
  switch (state) {
    case kDecide: {
      // 1.
      const bool none = ScanProjectiles();
      // The threat can be null while calm is false, when all the shooters are behind. The civilian
      // then crouches and CalmCheck draws the wait anew.
      if (none && threat == nullptr && !request_.points_given) {
        Crouch(false);
        CalmCheck(calm, dt);
        return true;
      }
      // 2.
      if (request_.points_given) {
        threat_position = request_.threat_point;
        const Vector3 b = request_.point_b;
        const float length = std::sqrt(b.x * b.x + b.z * b.z);
        threat_direction = length > 0.0f ? Vector3{b.x / length, b.y / length, b.z / length} : Vector3{0.0f, 0.0f, 0.0f};
        request_.points_given = false;
      }
      const Vector3 p = civilian->GetPosition();
      bool have_destination = false;
      // A falling projectile outranks a shooter: the line of fire is not considered, even if no
      // free place to run to is found.
      if (projectile_seen) {
        // 3. Away from where the projectile will be in two seconds.
        const Vector3 ahead{projectile_position.x + kFlightLead * projectile_velocity.x, projectile_position.y,
                            projectile_position.z + kFlightLead * projectile_velocity.z};
        const Vector3 u = AIHorizontalUnit(vec3::Sub(ahead, p));
        Vector3 d{p.x - kFlightDistance * u.x, p.y, p.z - kFlightDistance * u.z};
        CList<Vector3> reserved;
        CollectReserved(civilian, reserved);
        if (CAISoldier::FindFreePositionOnRings(d, 3.0f, 0.5f, reserved.IsEmpty() ? nullptr : &reserved, civilian)) {
          destination = d;
          facing = AIHorizontalUnit(vec3::Sub(d, p));
          have_destination = true;
        }
        LOG_DEBUG("ai", "civilian self-preservation: unit %u sees a projectile at (%.2f, %.2f, %.2f)%s",
                  CSerializable::GetId(owner_unit), projectile_position.x, projectile_position.y,
                  projectile_position.z, have_destination ? "" : ", no free place to run to");
      } else if (Draws().NextFloat() < 0.5f) {
        // 4.
        have_destination = FindEscapeSpot(threat_position, threat_direction, destination, facing);
      }
      // 5.
      if (!have_destination || !QueueRun(civilian)) Crouch(false);
      // 6.
      calm_time = DrawCalmTime();
      // CalmCheck is passed over here, as the wait has just been drawn anew.
      return true;
    }
    case kMoving:
      // With no other action left on this channel the run is over, whether it arrived or not, and
      // a long crouch follows.
      if (civilian->IsIdleExcept(this, kChannelKindCode)) Crouch(true);
      break;
    case kCrouching:
    default:
      hold_time -= dt;
      // Only the state changes now; the decision falls on the next update, after another threat
      // scan.
      if (hold_time < 0.0f) state = kDecide;
      break;
  }
  CalmCheck(calm, dt);
  return true;
}

void CAICivilianSelfPreservationAction::OnFinish(int) {
  if (CAISoldier* civilian = Civilian()) civilian->RefreshMoveState(0, false);
}

bool CAICivilianSelfPreservationAction::SerializeOwn(CBitStream& stream, int pass) {
  if (pass == 2) WriteObjectRef(stream, threat);
  if (pass == 3) threat = ReadObjectRefAs<CAIActor>(stream);
  if (pass == 4) {
    stream.WriteBits(static_cast<uint32_t>(state), 32);
    stream.WriteFloat(hold_time);
    stream.WriteFloat(calm_time);
    WritePoint(stream, destination);
    WritePoint(stream, facing);
    WritePoint(stream, threat_position);
    WritePoint(stream, threat_direction);
    stream.WriteBool(projectile_seen);
    WritePoint(stream, projectile_position);
    WritePoint(stream, projectile_velocity);
  } else if (pass == 5) {
    // The sum is 673 bits: three 32-bit values, four points, the flag and two more points. A new
    // field must be added here and at the same place in both branches.
    if (StreamBitsLeft(stream) < 3 * 32 + 4 * 96 + 1 + 2 * 96) return false;
    const int32_t read_state = static_cast<int32_t>(stream.ReadBits(32));
    // The state is checked before it is stored, so a bad one fails the load before this pass has
    // changed a member.
    if (read_state < kDecide || read_state > kCrouching) return false;
    state = read_state;
    hold_time = stream.ReadFloat();
    calm_time = stream.ReadFloat();
    destination = ReadPoint(stream);
    facing = ReadPoint(stream);
    threat_position = ReadPoint(stream);
    threat_direction = ReadPoint(stream);
    projectile_seen = stream.ReadBool();
    projectile_position = ReadPoint(stream);
    projectile_velocity = ReadPoint(stream);
  }
  return true;
}
