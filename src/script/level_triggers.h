#pragma once
// Level trigger records: the named triggers a level places in its file, as
// the typed records of "TRIG" chunks (one kind per name hash) and the box
// records of "BTRG" chunks. A record only describes its trigger: it builds
// the expression the first time a script asks for its name
// (CScriptManager::GetTrigger), and the manager keeps that expression for
// later askers until nobody holds it any more (records that keep their
// expression hold it for the whole level).
//
// Record fields are read field by field from the chunk's bytes; a field
// beyond the record's length reads as 0.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "script/trigger.h"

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
  uint32_t Subject() const { return subject_; }
  const std::vector<uint8_t>& Record() const { return record_; }
  // The 32-bit little-endian word at `offset`, 0 beyond the record.
  uint32_t Word(uint32_t offset) const;
  uint8_t Byte(uint32_t offset) const;

  // The built expression the manager keeps (one reference), or null.
  CExpression* cached = nullptr;
  // Set while the record builds, so a record whose expression names itself
  // builds nothing instead of recursing.
  bool building = false;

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
inline constexpr uint32_t kPostfix = 56;
}  // namespace level_trigger_field

// The 19 typed kinds, by name, in the order the loader tests them.
inline constexpr std::array<const char*, 19> kLevelTriggerKinds = {
    "Down",        "Proximity",     "Timer",   "See",        "Cover",          "Threat",       "Detected",
    "Manual",      "Explosion",     "CELevel", "Expression", "SpawnDestroyed", "SpawningDone", "InRole",
    "BulletSound", "ExplosionFrom", "Engaged", "Pinned",     "Grenade"};

// A typed record of the kind named by `kind_hash`; null for an unknown kind.
std::unique_ptr<CLevelTriggerRecord> CreateLevelTrigger(uint32_t kind_hash);

// A typed record. "Manual" builds a manual trigger under the record's name
// with its initial value and keeps it; "Expression" builds its postfix list
// and keeps it when latched.
class CTypedTriggerRecord final : public CLevelTriggerRecord {
 public:
  explicit CTypedTriggerRecord(uint32_t kind) : CLevelTriggerRecord(kind) {}
  CTrigger BuildExpression() override;
  bool KeepExpression() const override;
};

// A box record of the "BTRG" chunk.
class CBoxTriggerRecord final : public CLevelTriggerRecord {
 public:
  static constexpr uint32_t kNameOffset = 64;
  static constexpr uint32_t kSubjectOffset = 68;
  static constexpr uint32_t kKindOffset = 80;
  static constexpr uint32_t kTargetOffset = 84;
  static constexpr uint32_t kLatchOffset = 88;

  CBoxTriggerRecord(const uint8_t* payload, uint32_t length);
  CTrigger BuildExpression() override;
  bool KeepExpression() const override { return latch_ != 0; }
  void Init(const uint8_t* record, uint32_t length) override;
  uint32_t BoxKind() const { return box_kind_; }
  uint32_t Target() const { return target_; }

 private:
  uint32_t box_kind_ = 0;
  uint32_t target_ = 0;
  uint8_t latch_ = 0;
};
