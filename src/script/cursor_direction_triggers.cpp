/*
 * Turns the player's cursor, the camera view or a soldier's look direction into yes-or-no answers
 * for scripts. The cursor trigger lays out the selected fire team twice through
 * ResolveFireTeamPlaces, once for the named point at construction and again for the cursor at each
 * timed test, then compares the two layouts place by place. The direction triggers keep no result
 * between calls: each Evaluate compares a dot product with a stored minimum cosine. For a load,
 * CreateForLoad builds a blank object and Serialize then fills it, so the read passes must mirror
 * the write passes field by field.
 */
#include "script/cursor_direction_triggers.h"

#include <cmath>

#include "ai/actor_handle.h"
#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/formation_preview.h"
#include "ai/nav/nav_world.h"
#include "cinematics/camera_geometry.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/math/vector_ops.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "hud/fire_team_services.h"
#include "hud/unit_selection.h"
#include "input/order_cursors.h"
#include "render/vorn_camera.h"
#include "rules/faction_manager.h"
#include "script/npc/entity_script.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script/script_registries.h"
#include "ui/ui_manager.h"

// CPointDirectionTrigger is not listed because it is only the base of the last two classes; its
// constructor is protected.
REGISTER_EXPRESSION_FACTORY(CCursorLocatorTrigger)
REGISTER_EXPRESSION_FACTORY(CFacingDirectionTrigger)
REGISTER_EXPRESSION_FACTORY(CCameraDirectionTrigger)
REGISTER_EXPRESSION_FACTORY(CFireSectorTargetTrigger)

namespace {

// One bit for each of the kPlaces places. The two must grow together, or the saved mask would lose
// its upper bits.
constexpr uint32_t kPresentBits = 4;

// The camera's world matrix rows: its first axis and its eye.
bool CameraAxisAndEye(Vector3* axis, Vector3* eye) {
  const VornCamera* camera = CursorViewCamera();
  if (camera == nullptr) return false;
  // The whole matrix is checked before either output is written, so a caller that gets false finds
  // its vectors untouched. A NaN or infinity let through here would spread into the dot products.
  for (float v : camera->world.m)
    if (!std::isfinite(v)) return false;
  if (axis != nullptr) *axis = MatrixRow(camera->world, 0);
  *eye = MatrixRow(camera->world, 3);
  return true;
}

}  // namespace

bool ResolveFireTeamPlaces(const CAITeam* team, const Vector3& destination, Vector3 (&places)[4], uint8_t& present) {
  // Both outputs are cleared first, so a failed call leaves zero places and an empty mask rather
  // than stale ones.
  for (Vector3& place : places) place = Vector3{0.0f, 0.0f, 0.0f};
  present = 0;
  if (team == nullptr) return false;
  // The resolver answers the occupied slots only, in slot order, each with
  // the fire-team slot of the member who would stand there.
  AIFormationPreview preview;
  Vector3 positions[CAIFormation::kSlots] = {};
  int count = 0;
  if (!AIResolveFormationPosition(preview, CActorHandle::FromActor(team), destination, positions, count)) return false;
  for (int i = 0; i < count && i < CAIFormation::kSlots; ++i) {
    // Positions are re-ordered from the resolver's order to that of kSlots. If team_slots holds
    // {1, 4}, positions[0] goes to places[2] and positions[1] to places[0], and present becomes
    // 0b0101. Slots outside kSlots are dropped.
    for (int k = 0; k < CCursorLocatorTrigger::kPlaces; ++k) {
      if (preview.team_slots[i] != CCursorLocatorTrigger::kSlots[k]) continue;
      places[k] = positions[i];
      present = static_cast<uint8_t>(present | (1u << k));
    }
  }
  // A layout that holds none of the four slots counts as a failure, even though the resolver
  // succeeded.
  return present != 0;
}

// --- cursor locator -----------------------------------------------------------------

CCursorLocatorTrigger::CCursorLocatorTrigger(uint32_t point_name, const Vector3* point, int32_t region_kind,
                                             float radius)
    : CExpression(true), region_kind_(region_kind), point_name_(point_name), radius_squared_(radius * radius) {
  // Without a point the places stay zero, present_ stays 0 and the script ids stay -1.
  // CreateForLoad relies on this path, as the load passes fill those fields afterwards.
  if (point == nullptr) return;
  // Where the player's fire team would stand on the point, fixed now.
  ResolveFireTeamPlaces(GetSelectedUnitTeam(), *point, places_, present_);
  const CFactionManager& factions = CFactionManager::Get();
  // The ids of both teams share one array, the second team starting at index kPlaces: slot 1 of
  // the second team has k = 2 and lands at 1 * 4 + 2 = 6.
  const uint32_t teams[2] = {GetPlayerFireTeamAlpha(nullptr, factions), GetPlayerFireTeamBravo(nullptr, factions)};
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < kPlaces; ++k) member_scripts_[t * kPlaces + k] = TeamMemberScriptId(teams[t], kSlots[k]);
}

CTrigger CCursorLocatorTrigger::Create(const CNamedPoint* point, int32_t region_kind, float radius) {
  return CTrigger(new CCursorLocatorTrigger(point != nullptr ? point->name_hash : 0u,
                                            point != nullptr ? &point->position : nullptr, region_kind, radius));
}

// A name that finds no point is stored as 0, just as Create does for a null point, and no places
// are worked out.
CTrigger CCursorLocatorTrigger::CreateByName(uint32_t point_name, int32_t region_kind, float radius) {
  const CNamedPoint* point = FindScriptPoint(point_name);
  return CTrigger(new CCursorLocatorTrigger(point != nullptr ? point_name : 0u,
                                            point != nullptr ? &point->position : nullptr, region_kind, radius));
}

CExpression* CCursorLocatorTrigger::CreateForLoad(CBitStream&) {
  return new CCursorLocatorTrigger(0, nullptr, kAnyRegion, 0.0f);
}

bool CCursorLocatorTrigger::Evaluate(float step_seconds) {
  // Time is added before the early returns, so it also gathers on calls that make no test.
  accumulator_ += step_seconds;
  if (IsMultiplayerGame()) return false;
  // The point must still exist on each call, but its position is not read again: the comparison
  // uses the places stored at construction.
  if (FindScriptPoint(point_name_) == nullptr) {
    value_ = 0;
    return false;
  }
  // Between tests the last stored value is the answer. With steps of 0.25 s the first call only
  // gathers time, and the second reaches 0.5, tests and carries 0.2 over. Subtracting the interval
  // instead of zeroing the accumulator keeps the average rate; after one long step the following
  // calls test too until less than 0.3 is left.
  if (accumulator_ < kTestInterval) return value_ != 0;
  accumulator_ -= kTestInterval;
  if (CScriptManager::Get().LastLockIndex() == kConfirmLockIndex) return value_ != 0;
  // The team's places for a move to the cursor, slot by slot. A layout that
  // fails, or lacks a slot the point's layout held, is no test.
  Vector3 now[kPlaces];
  uint8_t present_now = 0;
  const Vector3 cursor = CCommandCursor::Get().position;
  // Each slot in present_ must also be in the new layout, while extra slots do no harm. With
  // present_ = 0b0101, a new mask of 0b1101 is tested, but 0b0100 keeps the old value. The team is
  // the one selected now, which need not be the one selected at construction.
  if (present_ == 0 || !ResolveFireTeamPlaces(GetSelectedUnitTeam(), cursor, now, present_now) ||
      (present_now & present_) != present_)
    return value_ != 0;
  for (int k = 0; k < kPlaces; ++k) {
    if ((present_ & (1u << k)) == 0) continue;
    // Both sides are squared, which saves a root: a radius of 3 is held as 9. A place exactly on
    // the radius still passes, and a single place beyond it decides the answer.
    if (FlatDistanceSquared(now[k], places_[k]) > radius_squared_) {
      if (value_ != 0)
        LOG_DEBUG(logcat::kScript, "cursor locator 0x%08X: the fire team is off the point", point_name_);
      value_ = 0;
      return false;
    }
  }
  // The nav world is asked only after the places have passed, and only when a particular region
  // kind is wanted. No nav world, a failed lookup or another kind all answer false.
  if (region_kind_ != kAnyRegion) {
    const Vector4 at{cursor.x, cursor.y, cursor.z, 1.0f};
    int kind = -1;
    CNavWorld* world = CNavWorld::Get();
    if (world == nullptr || !CNavWorld::FindNearestPoint(world, nullptr, &at, nullptr, nullptr, nullptr, nullptr,
                                                         nullptr, &kind, nullptr, nullptr) ||
        kind != region_kind_)
      return false;
  }
  // Logged only on the change from 0 to 1, so a cursor resting on the point does not fill the log.
  if (value_ == 0)
    LOG_DEBUG(logcat::kScript, "cursor locator 0x%08X: the cursor places the fire team on the point (%.2f, %.2f, %.2f)",
              point_name_, static_cast<double>(cursor.x), static_cast<double>(cursor.y), static_cast<double>(cursor.z));
  value_ = 1;
  return true;
}

void CCursorLocatorTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 2) {
    // Scripts are saved as object references, not as raw ids, and the id is taken afresh from the
    // script that the reference yields on load. A negative id is written as a null reference and
    // comes back as -1.
    for (int32_t id : member_scripts_) WriteObjectRef(stream, id >= 0 ? CScript::FromId(id) : nullptr);
  } else if (pass == 3) {
    for (int32_t& id : member_scripts_) {
      const CScript* script = ReadObjectRefAs<CScript>(stream);
      id = script != nullptr ? script->ScriptId() : -1;
    }
  } else if (pass == 4) {
    stream.WriteBits(point_name_, 32);
    stream.WriteFloat(radius_squared_);
    for (const Vector3& place : places_) stream.WriteVector3(place);
    stream.WriteFloat(accumulator_);
    stream.WriteBool(value_ != 0);
    stream.WriteBits(static_cast<uint32_t>(region_kind_), 32);
    stream.WriteBits(present_, kPresentBits);
  } else if (pass == 5) {
    point_name_ = stream.ReadBits(32);
    radius_squared_ = stream.ReadFloat();
    for (Vector3& place : places_) place = stream.ReadVector3();
    accumulator_ = stream.ReadFloat();
    value_ = stream.ReadBool() ? 1 : 0;
    region_kind_ = static_cast<int32_t>(stream.ReadBits(32));
    present_ = static_cast<uint8_t>(stream.ReadBits(kPresentBits));
  }
}

// --- facing direction ---------------------------------------------------------------

CFacingDirectionTrigger::CFacingDirectionTrigger(const CCore* core, const Vector3& direction, float min_cos)
    : CExpression(true), core_(UnitIdOf(core)), direction_(direction), min_cos_(min_cos) {}

CExpression* CFacingDirectionTrigger::CreateForLoad(CBitStream&) {
  return new CFacingDirectionTrigger(nullptr, Vector3{0.0f, 0.0f, 0.0f}, 0.0f);
}

bool CFacingDirectionTrigger::Evaluate(float) {
  const CAISoldier* soldier = CoreSoldier(FindUnitCore(core_));
  // A soldier who is missing, down, dead or inactive faces nowhere, even when any direction is
  // accepted.
  if (soldier == nullptr || soldier->IsDownOrDead() || !soldier->IsActive()) return false;
  // Skipping the dot product here matters because rounding could put the result for opposite
  // vectors just below -1.0 and fail the comparison.
  if (min_cos_ == kAnyDirection) return true;
  // The raw dot product is compared, so min_cos_ acts as a cosine only for unit vectors; 0.5 then
  // means within 60 degrees.
  return vec3::Dot(soldier->GetLookDirection(), direction_) >= min_cos_;
}

void CFacingDirectionTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  SerializeUnitRef(stream, pass, 2, core_);
  if (pass == 4) {
    stream.WriteVector3(direction_);
    stream.WriteFloat(min_cos_);
  } else if (pass == 5) {
    direction_ = stream.ReadVector3();
    min_cos_ = stream.ReadFloat();
  }
}

// --- camera and fire-sector directions ----------------------------------------------

bool CPointDirectionTrigger::PointWithin(const Vector3& eye, Vector3 direction) const {
  // Both vectors are scaled to unit length so that only the angle counts, not the distance. With
  // the eye at the origin, the point at (3, 0, 4) and direction (2, 0, 0), the dot product is 0.6:
  // it passes a minimum of 0.5 but fails 0.7. The direction is taken by value, so the caller's
  // copy is unchanged.
  Vector3 to_point = point_ - eye;
  Vec3NormalizeInPlace(&direction);
  Vec3NormalizeInPlace(&to_point);
  return vec3::Dot(direction, to_point) >= min_cos_;
}

void CPointDirectionTrigger::Serialize(CBitStream& stream, int pass) {
  CExpression::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteVector3(point_);
    stream.WriteFloat(min_cos_);
  } else if (pass == 5) {
    point_ = stream.ReadVector3();
    min_cos_ = stream.ReadFloat();
  }
}

CTrigger CCameraDirectionTrigger::Create(const Vector3& point, float min_cos) {
  return CTrigger(new CCameraDirectionTrigger(point, min_cos));
}

CExpression* CCameraDirectionTrigger::CreateForLoad(CBitStream&) {
  return new CCameraDirectionTrigger(Vector3{0.0f, 0.0f, 0.0f}, 0.0f);
}

bool CCameraDirectionTrigger::Evaluate(float) {
  Vector3 axis, eye;
  // The axis and eye are used only once the helper has succeeded; a missing camera or a non-finite
  // matrix answers false.
  if (IsMultiplayerGame() || !CameraAxisAndEye(&axis, &eye)) return false;
  return PointWithin(eye, axis);
}

CTrigger CFireSectorTargetTrigger::Create(const Vector3& point, float min_cos) {
  return CTrigger(new CFireSectorTargetTrigger(point, min_cos));
}

CExpression* CFireSectorTargetTrigger::CreateForLoad(CBitStream&) {
  return new CFireSectorTargetTrigger(Vector3{0.0f, 0.0f, 0.0f}, 0.0f);
}

bool CFireSectorTargetTrigger::Evaluate(float) {
  Vector3 eye;
  // Only the eye is needed, as the direction runs from it to the cursor's aim point. Both sides of
  // the angle thus start at the eye, and PointWithin removes the length.
  if (IsMultiplayerGame() || !CameraAxisAndEye(nullptr, &eye)) return false;
  // The cursor's origin plus its direction times the fire-sector reach.
  return PointWithin(eye, CTargetCursor::Get().GetAimPoint() - eye);
}
