/*
 * Turns the level's raw trigger records into script triggers and answers the geometric questions
 * about box records. A record copies its bytes at Init, and BuildExpression later reads them at
 * the offsets of its kind, resolves the ids it finds to cores, groups or named points, and picks
 * the matching trigger class. The kind table drives the loader's checks of name and length, so a
 * kind needs both a table row and a case in BuildExpression. Ids are resolved at build time, not
 * at load time, so the units and groups must exist by then; an id that resolves to nothing mostly
 * yields an empty trigger. Boxes have their own layout and are tested on the horizontal plane
 * only.
 */
#include "script/level_triggers.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "render/debug/debug_overlay.h"
#include "rules/faction_manager.h"
#include "script/box_trigger.h"
#include "script/explosion_trigger.h"
#include "script/expression.h"
#include "script/level_state_triggers.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"
#include "script/npc/group_manager.h"
#include "script/timer_trigger.h"
#include "script/combat_state_triggers.h"
#include "script/down_triggers.h"
#include "script/gunfire_triggers.h"
#include "script/proximity_triggers.h"
#include "script/script_manager.h"
#include "script/sight_triggers.h"
#include "script/spawning_done_trigger.h"
#include "script/unit_state_triggers.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// One row per record kind. The loader refuses a record shorter than minimum_length before it
// creates anything from it.
struct KindInfo {
  const char* name;
  uint32_t hash;
  uint32_t minimum_length;  // the end of the kind's last field
  bool built;               // its trigger class is built here
  const char* stand_in;     // what stands in for the others
};

// In the order the loader tests them.
constexpr KindInfo kKinds[] = {
    {"Down", CrcStringConst("Down"), 12, true, nullptr},
    {"Proximity", CrcStringConst("Proximity"), 28, true, nullptr},
    {"Timer", CrcStringConst("Timer"), 36, true, nullptr},
    {"See", CrcStringConst("See"), 16, true, nullptr},
    {"Cover", CrcStringConst("Cover"), 40, true, nullptr},
    {"Threat", CrcStringConst("Threat"), 12, true, nullptr},
    {"Detected", CrcStringConst("Detected"), 12, true, nullptr},
    {"Manual", CrcStringConst("Manual"), 41, true, nullptr},
    {"Explosion", CrcStringConst("Explosion"), 28, true, nullptr},
    {"CELevel", CrcStringConst("CELevel"), 56, true, nullptr},
    {"Expression", CrcStringConst("Expression"), 60, true, nullptr},
    {"SpawnDestroyed", CrcStringConst("SpawnDestroyed"), 12, true, nullptr},
    {"SpawningDone", CrcStringConst("SpawningDone"), 12, true, nullptr},
    {"InRole", CrcStringConst("InRole"), 16, true, nullptr},
    {"BulletSound", CrcStringConst("BulletSound"), 28, true, nullptr},
    {"ExplosionFrom", CrcStringConst("ExplosionFrom"), 28, true, nullptr},
    {"Engaged", CrcStringConst("Engaged"), 12, true, nullptr},
    {"Pinned", CrcStringConst("Pinned"), 12, true, nullptr},
    {"Grenade", CrcStringConst("Grenade"), 28, true, nullptr},
};
// Catches a kind added to only one of the two lists. Only the counts are compared, not the order
// or the hashes.
static_assert(std::size(kKinds) == kLevelTriggerKinds.size());

// Null for an unknown hash; the lookups by kind below turn that into 0, null or false.
const KindInfo* FindKind(uint32_t kind_hash) {
  for (const KindInfo& kind : kKinds)
    if (kind.hash == kind_hash) return &kind;
  return nullptr;
}

constexpr uint32_t kManualKind = CrcStringConst("Manual");
constexpr uint32_t kExpressionKind = CrcStringConst("Expression");
constexpr uint32_t kTimerKind = CrcStringConst("Timer");
constexpr uint32_t kDownKind = CrcStringConst("Down");
constexpr uint32_t kCELevelKind = CrcStringConst("CELevel");
constexpr uint32_t kSpawnDestroyedKind = CrcStringConst("SpawnDestroyed");
constexpr uint32_t kProximityKind = CrcStringConst("Proximity");
constexpr uint32_t kSeeKind = CrcStringConst("See");
constexpr uint32_t kCoverKind = CrcStringConst("Cover");
constexpr uint32_t kThreatKind = CrcStringConst("Threat");
constexpr uint32_t kDetectedKind = CrcStringConst("Detected");
constexpr uint32_t kInRoleKind = CrcStringConst("InRole");
constexpr uint32_t kBulletSoundKind = CrcStringConst("BulletSound");
constexpr uint32_t kEngagedKind = CrcStringConst("Engaged");
constexpr uint32_t kPinnedKind = CrcStringConst("Pinned");
constexpr uint32_t kGrenadeKind = CrcStringConst("Grenade");
constexpr uint32_t kExplosionKind = CrcStringConst("Explosion");
constexpr uint32_t kExplosionFromKind = CrcStringConst("ExplosionFrom");
constexpr uint32_t kSpawningDoneKind = CrcStringConst("SpawningDone");
// A "BulletSound" record's shooter that stands for any unit.
constexpr uint32_t kAnyShooter = CrcStringConst("ANY");

const CCore* RecordCore(uint32_t id) { return CSpawnManager::Get().FindCore(id); }
bool RecordGroup(uint32_t id) { return CGroupManager::Get().FindGroup(id) != nullptr; }

// The combat-state kinds: the subject as a core, else as a group, else none.
template <class Trigger>
CTrigger BuildCombatState(uint32_t subject) {
  // The core is tried first, so an id that names both a core and a group is taken as the core.
  if (const CCore* core = RecordCore(subject)) return Trigger::Create(core);
  if (RecordGroup(subject)) return Trigger::CreateForGroup(subject);
  return CTrigger();
}

// Leaves out y: distances along box axes are measured on the horizontal plane.
float Dot2(const Vector3& a, const Vector3& b) { return a.x * b.x + a.z * b.z; }

}  // namespace

uint32_t LevelTriggerMinimumLength(uint32_t kind_hash) {
  const KindInfo* kind = FindKind(kind_hash);
  return kind != nullptr ? kind->minimum_length : 0;
}

const char* LevelTriggerKindName(uint32_t kind_hash) {
  const KindInfo* kind = FindKind(kind_hash);
  return kind != nullptr ? kind->name : nullptr;
}

bool LevelTriggerKindIsBuilt(uint32_t kind_hash) {
  const KindInfo* kind = FindKind(kind_hash);
  return kind != nullptr && kind->built;
}

// A hash not listed gives 13, and so does the 0 that Word returns for a field outside the record.
int32_t ExplosionKindCode(uint32_t kind_hash) {
  switch (kind_hash) {
    case 0x73ED3E51u: return 0;
    case 0x6374E0F7u: return 2;
    case 0x61A2117Bu: return 4;
    case 0x09EF6E7Fu: return 5;
    case 0x42FDC55Du: return 6;
    case 0x92734D56u: return 9;
    default: return 13;
  }
}

// The record holds a reference to its cached expression and gives it up here. The field is emptied
// before Release, so code run by the release cannot find the old pointer in it.
CLevelTriggerRecord::~CLevelTriggerRecord() {
  CExpression* held = cached;
  cached = nullptr;
  if (held != nullptr) held->Release();
}

// The bytes are copied, so the caller's buffer may go away afterwards. A null record leaves a new
// object without bytes, and its fields then read as 0.
void CLevelTriggerRecord::Init(const uint8_t* record, uint32_t length) {
  if (record != nullptr) record_.assign(record, record + length);
  name_hash_ = Word(level_trigger_field::kName);
  subject_ = Word(level_trigger_field::kSubject);
}

// The offset is compared before the subtraction, which would otherwise wrap for an offset past the
// end. In a 28-byte record the word at 24 is the last; offset 25 gives 0.
uint32_t CLevelTriggerRecord::Word(uint32_t offset) const {
  if (offset > record_.size() || record_.size() - offset < 4) return 0;
  const uint8_t* p = record_.data() + offset;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The stored bits are the float itself, not a number to convert; a missing word gives 0.0f.
float CLevelTriggerRecord::Float(uint32_t offset) const { return std::bit_cast<float>(Word(offset)); }

uint8_t CLevelTriggerRecord::Byte(uint32_t offset) const {
  return offset < record_.size() ? record_[offset] : 0;
}

// Null for an unknown kind. The record returned is still empty, and the caller must run Init
// before it builds or reads anything.
std::unique_ptr<CLevelTriggerRecord> CreateLevelTrigger(uint32_t kind_hash) {
  if (FindKind(kind_hash) == nullptr) return nullptr;
  return std::make_unique<CTypedTriggerRecord>(kind_hash);
}

// Each case either returns its trigger or breaks out to the common end, which returns an empty
// one. Where a subject may be a core or a group, the group is looked up only if no core has the
// id.
CTrigger CTypedTriggerRecord::BuildExpression() {
  using namespace level_trigger_field;
  switch (kind_) {
    case kManualKind: return CManualTrigger::Create(Byte(kInitialValue) != 0, true, name_hash_);
    case kTimerKind: return CTimerTrigger::Create(Float(kDuration), Word(kTimerFlags) != 0, true, false);
    case kCELevelKind:
      return CCELevelTrigger::Create(Float(kCELevelWords), Float(kCELevelWords + 4), subject_, Word(kSecondParty));
    case kSpawnDestroyedKind: return CSpawnNodeDestroyedTrigger::Create(subject_);
    case kExpressionKind: {
      // The list runs from its offset to the record's end; its 0 word must lie inside.
      std::vector<uint32_t> tokens;
      bool ended = false;
      // Steps one word at a time and stops before reading past the end, so up to three odd bytes
      // at the tail are ignored. The 0 word is itself added to the list and counted in the size
      // handed on.
      for (uint32_t offset = kPostfix; offset <= record_.size() && record_.size() - offset >= 4; offset += 4) {
        tokens.push_back(Word(offset));
        if (tokens.back() == 0) {
          ended = true;
          break;
        }
      }
      if (!ended) {
        LOG_ERROR(logcat::kScript, "expression trigger 0x%08X: its list has no end word inside the record; it is never true",
                  name_hash_);
        return CTrigger();
      }
      return BuildTriggerFromPostfix(tokens.data(), tokens.size(), Byte(kLatch) != 0, Byte(kDifficulty) != 0,
                                     Byte(kDifficulty + 1) != 0, Byte(kDifficulty + 2) != 0);
    }
    // A subject that is neither core nor group is passed on as an object id, so this case does not
    // reach the empty trigger below.
    case kDownKind:
      if (const CCore* core = RecordCore(subject_)) return CDownTrigger::CreateForCore(core);
      if (RecordGroup(subject_)) return CDownTrigger::CreateForGroup(subject_);
      return CDownTrigger::CreateForObject(subject_);
    case kProximityKind: return CProximityTrigger::Create(subject_, Float(kRadius), Word(kSecondParty));
    // Both parties must resolve. The four combinations of core and group each have their own
    // factory, and if either side names nothing the case breaks out to the empty trigger.
    case kSeeKind: {
      const uint32_t other = Word(kSecondParty);
      const CCore* seer = RecordCore(subject_);
      const CCore* target = RecordCore(other);
      const bool seer_group = seer == nullptr && RecordGroup(subject_);
      const bool target_group = target == nullptr && RecordGroup(other);
      if (seer != nullptr && target != nullptr) return CSeeTrigger::Create(seer, target, -1.0f, true);
      if (seer_group && target != nullptr) return CSeeTrigger::CreateGroupToCore(subject_, target, -1.0f, true);
      if (seer != nullptr && target_group) return CSeeTrigger::CreateCoreToGroup(seer, other, -1.0f, true);
      if (seer_group && target_group) return CSeeTrigger::CreateGroupToGroup(subject_, other, -1.0f, true);
      break;
    }
    case kCoverKind:
      // The record keeps the percentage as a whole number.
      return CCoverTrigger::Create(RecordCore(subject_), static_cast<float>(Word(kCoverValue)));
    case kThreatKind: return BuildCombatState<CThreatTrigger>(subject_);
    case kEngagedKind: return BuildCombatState<CEngagedTrigger>(subject_);
    case kPinnedKind: return BuildCombatState<CPinnedTrigger>(subject_);
    case kDetectedKind: return CDetectedTrigger::Create(RecordCore(subject_));
    case kInRoleKind: return CInRoleTrigger::Create(subject_, Word(kSecondParty));
    case kBulletSoundKind: {
      const uint32_t shooter_id = Word(kSecondParty);
      const float radius = Float(kRadius);
      const CCore* listener = RecordCore(subject_);
      const bool listener_group = listener == nullptr && RecordGroup(subject_);
      if (listener == nullptr && !listener_group) break;
      // Tested before the shooter is looked up, because this hash stands for no real unit. The
      // null shooter passed on means any unit.
      if (shooter_id == kAnyShooter) {
        return listener != nullptr ? CBulletSoundTrigger::CreateCoreToCore(listener, nullptr, radius)
                                   : CBulletSoundTrigger::CreateGroupToCore(subject_, nullptr, radius);
      }
      const CCore* shooter = RecordCore(shooter_id);
      const bool shooter_group = shooter == nullptr && RecordGroup(shooter_id);
      if (shooter == nullptr && !shooter_group) break;
      if (listener != nullptr) {
        return shooter != nullptr ? CBulletSoundTrigger::CreateCoreToCore(listener, shooter, radius)
                                  : CBulletSoundTrigger::CreateCoreToGroup(listener, shooter_id, radius);
      }
      return shooter != nullptr ? CBulletSoundTrigger::CreateGroupToCore(subject_, shooter, radius)
                                : CBulletSoundTrigger::CreateGroupToGroup(subject_, shooter_id, radius);
    }
    case kGrenadeKind:
      // The same id may name a point or a core; the point is tried first and wins.
      if (const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(subject_))
        return CGrenadeDetectTrigger::Create(point->position, Float(kRadius));
      if (const CCore* core = RecordCore(subject_))
        return CGrenadeDetectTrigger::CreateForCore(core, CGrenadeDetectTrigger::kPointKind, Float(kRadius), false);
      break;
    case kExplosionKind: {
      // In this kind the second party word names the sort of explosion, not a unit.
      const int32_t code = ExplosionKindCode(Word(kSecondParty));
      if (const CNamedPoint* point = CScriptManager::Get().FindNamedRecord(subject_))
        return CExplosionTrigger::CreateAtPoint(point->position, Float(kRadius), code);
      if (const CCore* core = RecordCore(subject_))
        return CExplosionTrigger::CreateForUnitFrom(core, Float(kRadius), code, nullptr);
      break;
    }
    // Here the second party word is the source of the explosion, so the record has no room for a
    // sort and kAny is passed in each form.
    case kExplosionFromKind: {
      const uint32_t source_id = Word(kSecondParty);
      const float radius = Float(kRadius);
      const CCore* target = RecordCore(subject_);
      const CCore* source = RecordCore(source_id);
      const bool source_group = source == nullptr && RecordGroup(source_id);
      constexpr int32_t kAny = CExplosionTrigger::kAnyKind;
      if (target != nullptr && source != nullptr) return CExplosionTrigger::CreateForUnitFrom(target, radius, kAny, source);
      if (target != nullptr && source_group)
        return CExplosionTrigger::CreateForUnitFromGroup(target, radius, kAny, source_id);
      if (target == nullptr && RecordGroup(subject_)) {
        if (source != nullptr) return CExplosionTrigger::CreateForGroupFrom(subject_, radius, kAny, source);
        return CExplosionTrigger::CreateForGroup(subject_, radius, kAny);
      }
      break;
    }
    case kSpawningDoneKind: return CSpawningDoneTrigger::Create(subject_);
    default: break;
  }
  // A subject that names nothing builds an empty trigger; the trigger
  // classes of the kinds not built here come with their own subsystems.
  const KindInfo* kind = FindKind(kind_);
  if (kind != nullptr && !kind->built) NoteStandIn(kind->stand_in);
  return CTrigger();
}

// A manual record keeps its expression in every case, an expression record only when its latch
// byte is set, and the other kinds do not. LoadLevelTrigger relies on this to make manual triggers
// at once.
bool CTypedTriggerRecord::KeepExpression() const {
  if (kind_ == kManualKind) return true;
  if (kind_ == kExpressionKind) return Byte(level_trigger_field::kLatch) != 0;
  return false;
}

// --- boxes ----------------------------------------------------------------------

CLevelBoxRecord::CLevelBoxRecord(const uint8_t* payload, uint32_t length) : CLevelTriggerRecord(CrcStringConst("Box")) {
  Init(payload, length);
}

// Boxes use their own offsets for name and subject, not those of the other records. The axes are
// three rows of 16 bytes of which the first 12 are read: row 2 comes from offsets 32, 36 and 40.
// The centre follows as a fourth row at 48.
void CLevelBoxRecord::Init(const uint8_t* record, uint32_t length) {
  if (record != nullptr) record_.assign(record, record + length);
  name_hash_ = Word(kNameOffset);
  subject_ = Word(kSubjectOffset);
  box_kind_ = Word(kKindOffset);
  target_ = Word(kTargetOffset);
  latch_ = Byte(kLatchOffset);
  for (int row = 0; row < 3; ++row)
    axes_[row] = Vector3{Float(row * 16), Float(row * 16 + 4), Float(row * 16 + 8)};
  centre_ = Vector3{Float(48), Float(52), Float(56)};
  half_[0] = Float(kHalfSize0Offset);
  // The record gives no half size for axis 1. Zero keeps that axis from adding anything to the
  // reach in BoxOverlapsCircle.
  half_[1] = 0.0f;
  half_[2] = Float(kHalfSize2Offset);
}

CTrigger CLevelBoxRecord::BuildExpression() { return CBoxTrigger::Create(name_hash_); }

void CLevelBoxRecord::DebugDraw(const void*) {
  DebugVec3 corners[4];
  // The signs go round the rectangle, so neighbouring corners share an edge and the modulo below
  // joins corner 3 back to corner 0. In any other order the lines would cross the box.
  const float signs[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
  for (int i = 0; i < 4; ++i) {
    const float a = signs[i][0] * half_[0];
    const float c = signs[i][1] * half_[2];
    corners[i] =
        DebugVec3{centre_.x + axes_[0].x * a + axes_[2].x * c, centre_.y + axes_[0].y * a + axes_[2].y * c,
                  centre_.z + axes_[0].z * a + axes_[2].z * c};
  }
  for (int i = 0; i < 4; ++i) DebugDrawSegment(corners[i], corners[(i + 1) % 4], kDebugColour, false);
}

const char* BoxKindName(uint32_t kind_hash) {
  switch (kind_hash) {
    case box_kind::kCharacter: return "Character";
    case box_kind::kVehicle: return "Vehicle";
    case box_kind::kFaction: return "Faction";
    case box_kind::kGroup: return "Group";
    case box_kind::kGroupAll: return "GroupAll";
    case box_kind::kGPS: return "GPS";
    default: return nullptr;
  }
}

// Projects the offset from the centre onto the two flat axes; the edges count as inside and height
// is ignored. With axes along x and z and half sizes 2 and 3, the point (2, 50, -3) is inside. The
// axes must have unit length for the half sizes to be true distances.
bool BoxContainsPoint(const CLevelBoxRecord& box, const Vector3& point) {
  const Vector3 d{point.x - box.Centre().x, 0.0f, point.z - box.Centre().z};
  return std::fabs(Dot2(d, box.Axis(0))) <= box.HalfSize(0) && std::fabs(Dot2(d, box.Axis(2))) <= box.HalfSize(2);
}

bool BoxOverlapsCircle(const CLevelBoxRecord& box, const Vector3& point, float radius) {
  const Vector3 d{point.x - box.Centre().x, 0.0f, point.z - box.Centre().z};
  if (std::fabs(Dot2(d, box.Axis(0))) > box.HalfSize(0) + radius) return false;
  if (std::fabs(Dot2(d, box.Axis(2))) > box.HalfSize(2) + radius) return false;
  const float r = std::sqrt(d.x * d.x + d.z * d.z);
  // A circle centred on the box always overlaps it, and returning here avoids dividing by zero
  // below.
  if (r == 0.0f) return true;
  const Vector3 u{d.x / r, 0.0f, d.z / r};
  // Starts at the radius and grows by how far each half size extends towards the circle, giving
  // the greatest distance at which the two can still touch.
  float reach = radius;
  for (int i = 0; i < 3; ++i) {
    const Vector3& axis = box.Axis(i);
    reach += box.HalfSize(i) * std::fabs(u.x * axis.x + u.y * axis.y + u.z * axis.z);
  }
  return r <= reach;
}

// Position is tested first, then whether the unit is the one the holder asks for. Without a record
// the answer is false; without a unit it is the position test alone. An unknown kind accepts no
// unit.
bool BoxRecordContainsUnit(const CBoxHolder& holder, const CCore* unit, const Vector3& point) {
  if (holder.record == nullptr) return false;
  const bool inside = BoxContainsPoint(*holder.record, point);
  if (unit == nullptr || !inside) return inside;
  switch (holder.kind) {
    case box_kind::kCharacter:
    case box_kind::kVehicle: return unit->entity_id == holder.target;
    case box_kind::kGroup:
      // Player units are settled here without looking in the group manager; only other targets are
      // searched for as script groups, and a missing group has no members.
      if (BoxTargetIsPlayerUnit(holder.target)) return PlayerUnitContainsActor(holder.target, unit->GetAIActor());
      if (const CGroupManager::Group* group = CGroupManager::Get().FindGroup(holder.target))
        return group->HasMember(unit->entity_id);
      return false;
    case box_kind::kGPS: return true;
    case box_kind::kFaction: {
      const CFaction* faction = CFactionManager::Get().FindFactionOfObject(unit->GetAIActor());
      // A unit without a faction matches no target, so the null test must precede the name
      // comparison.
      return faction != nullptr && faction->name == holder.target;
    }
    default: return false;
  }
}
