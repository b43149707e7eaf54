#pragma once
// Level trigger records: the named triggers a level places in its file, as
// the typed records of "TRIG" chunks (one kind per name hash) and the box
// records of "BTRG" chunks. A record only describes its trigger: it builds
// the expression the first time a script asks for its name
// (CScriptManager::GetTrigger), and the manager keeps that expression for
// later askers until nobody holds it any more (records that keep their
// expression hold it for the whole level).
//
// Record fields are read field by field from a copy of the chunk's bytes; a
// field beyond the record's length reads as 0, and the loader refuses a
// record shorter than its kind's fields (LevelTriggerMinimumLength).
//
// The box records are also the areas other parts of the game test units
// against (BoxContainsPoint, BoxOverlapsCircle, BoxRecordContainsUnit).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/math/math_types.h"
#include "core/text/crc_string.h"
#include "script/trigger.h"

class CCore;
class CExpression;

class CLevelTriggerRecord {
 public:
  virtual ~CLevelTriggerRecord();

  // The record's trigger, or an empty one.
  virtual CTrigger BuildExpression() = 0;
  // Draws the record's shape (box records only).
  virtual void DebugDraw(const void*) {}
  // Copies the fields of the chunk's record.
  virtual void Init(const uint8_t* record, uint32_t length);
  // True keeps the built expression while nobody else holds it.
  virtual bool KeepExpression() const { return false; }

  uint32_t Kind() const { return kind_; }
  uint32_t GetName() const { return name_hash_; }
  void GetName(uint32_t& out) const { out = name_hash_; }
  uint32_t Subject() const { return subject_; }
  const std::vector<uint8_t>& Record() const { return record_; }
  // The 32-bit little-endian word at `offset`, 0 beyond the record.
  uint32_t Word(uint32_t offset) const;
  float Float(uint32_t offset) const;
  uint8_t Byte(uint32_t offset) const;

  // The built expression the manager keeps (one reference), or null.
  CExpression* cached = nullptr;
  // Set while the record builds, so a record whose expression names itself
  // builds nothing instead of recursing.
  bool building = false;
  // Set once the record's expression was first seen true (for the log).
  bool reported_true = false;

 protected:
  explicit CLevelTriggerRecord(uint32_t kind) : kind_(kind) {}
  uint32_t kind_;
  uint32_t name_hash_ = 0;
  uint32_t subject_ = 0;
  std::vector<uint8_t> record_;
};

// The typed-record offsets.
namespace level_trigger_field {
inline constexpr uint32_t kKind = 0;
inline constexpr uint32_t kName = 4;
inline constexpr uint32_t kSubject = 8;
inline constexpr uint32_t kSecondParty = 12;
inline constexpr uint32_t kRadius = 24;
inline constexpr uint32_t kDuration = 28;
inline constexpr uint32_t kTimerFlags = 32;
inline constexpr uint32_t kCoverValue = 36;
inline constexpr uint32_t kInitialValue = 40;
inline constexpr uint32_t kLatch = 41;
inline constexpr uint32_t kDifficulty = 42;
inline constexpr uint32_t kCELevelWords = 48;
inline constexpr uint32_t kPostfix = 56;
}  // namespace level_trigger_field

// The 19 typed kinds, by name, in the order the loader tests them.
inline constexpr std::array<const char*, 19> kLevelTriggerKinds = {
    "Down",        "Proximity",     "Timer",   "See",        "Cover",          "Threat",       "Detected",
    "Manual",      "Explosion",     "CELevel", "Expression", "SpawnDestroyed", "SpawningDone", "InRole",
    "BulletSound", "ExplosionFrom", "Engaged", "Pinned",     "Grenade"};

// The bytes a typed record of the kind needs for its fields (0 for an
// unknown kind).
uint32_t LevelTriggerMinimumLength(uint32_t kind_hash);
// The kind's name, or null for an unknown kind.
const char* LevelTriggerKindName(uint32_t kind_hash);
// True when the kind's trigger classes are built here; the others build an
// empty trigger until their subsystems come.
bool LevelTriggerKindIsBuilt(uint32_t kind_hash);
// The explosion kind code of an "Explosion" record's kind word (13: any).
int32_t ExplosionKindCode(uint32_t kind_hash);

// A typed record of the kind named by `kind_hash`; null for an unknown kind.
std::unique_ptr<CLevelTriggerRecord> CreateLevelTrigger(uint32_t kind_hash);

// A typed record: its kind's rule builds the trigger. "Manual" builds a
// manual trigger under the record's name with its initial value and keeps
// it; "Expression" builds its postfix list and keeps it when latched.
class CTypedTriggerRecord final : public CLevelTriggerRecord {
 public:
  explicit CTypedTriggerRecord(uint32_t kind) : CLevelTriggerRecord(kind) {}
  CTrigger BuildExpression() override;
  bool KeepExpression() const override;
};
using CExpressionTriggerRecord = CTypedTriggerRecord;

// The box kinds.
namespace box_kind {
inline constexpr uint32_t kCharacter = CrcStringConst("Character");
inline constexpr uint32_t kVehicle = CrcStringConst("Vehicle");
inline constexpr uint32_t kFaction = CrcStringConst("Faction");
inline constexpr uint32_t kGroup = CrcStringConst("Group");
inline constexpr uint32_t kGroupAll = 0x9C445FE9u;
inline constexpr uint32_t kGPS = CrcStringConst("GPS");
}  // namespace box_kind

// The kind's name ("Character", "GroupAll", ...), or null for another hash.
const char* BoxKindName(uint32_t kind_hash);

// A box record of the "BTRG" chunk: an oriented box (rows 0 to 2 of its
// matrix are its axes, row 3 its centre), its name, a kept word, the half
// sizes along the first and third axes, its kind, target and latch flag.
class CLevelBoxRecord final : public CLevelTriggerRecord {
 public:
  static constexpr uint32_t kNameOffset = 64;
  static constexpr uint32_t kSubjectOffset = 68;
  static constexpr uint32_t kHalfSize0Offset = 72;
  static constexpr uint32_t kHalfSize2Offset = 76;
  static constexpr uint32_t kKindOffset = 80;
  static constexpr uint32_t kTargetOffset = 84;
  static constexpr uint32_t kLatchOffset = 88;
  static constexpr uint32_t kLength = 89;

  CLevelBoxRecord(const uint8_t* payload, uint32_t length);
  // A box trigger bound to this record by its name.
  CTrigger BuildExpression() override;
  bool KeepExpression() const override { return latch_ != 0; }
  void Init(const uint8_t* record, uint32_t length) override;
  // The box's four edges in the horizontal plane as red lines of the debug
  // drawing.
  void DebugDraw(const void*) override;
  static constexpr uint32_t kDebugColour = 0xFFFF0000u;
  uint32_t BoxKind() const { return box_kind_; }
  uint32_t Target() const { return target_; }
  bool Latch() const { return latch_ != 0; }
  const Vector3& Axis(int i) const { return axes_[i]; }
  const Vector3& Centre() const { return centre_; }
  // Half sizes along the three axes (the second is 0).
  float HalfSize(int i) const { return half_[i]; }

 private:
  uint32_t box_kind_ = 0;
  uint32_t target_ = 0;
  uint8_t latch_ = 0;
  Vector3 axes_[3] = {};
  Vector3 centre_{0.0f, 0.0f, 0.0f};
  float half_[3] = {0.0f, 0.0f, 0.0f};
};
using CBoxTriggerRecord = CLevelBoxRecord;

// True when the point lies in the box in the horizontal plane (x and z; the
// height is not tested).
bool BoxContainsPoint(const CLevelBoxRecord& box, const Vector3& point);
// True when a circle of the radius round the point reaches into the box.
bool BoxOverlapsCircle(const CLevelBoxRecord& box, const Vector3& point, float radius);

// What a caller tests units against: a box record with a kind and a target.
struct CBoxHolder {
  const CLevelBoxRecord* record = nullptr;
  uint32_t kind = 0;
  uint32_t target = 0;
};
// Whether the unit (a core, or none) at the point counts for the box: the
// point must be inside; with a unit the kind then decides ("Character" and
// "Vehicle" compare the unit's entity id with the target, "Group" asks the
// player-unit table or the script group named by the target, GPS takes any
// unit, the others none).
bool BoxRecordContainsUnit(const CBoxHolder& holder, const CCore* unit, const Vector3& point);
