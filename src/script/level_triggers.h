#pragma once
// Level trigger records: the level events of "TRIG" chunks (one kind per
// name hash) and the box triggers of "BTRG" chunks. Each record answers five
// operations in a fixed order: destruction, building the trigger's
// expression, the second behaviour step, taking its chunk record, and a
// boolean query ("Manual" answers true, "Expression" and the box its own flag
// byte, every other kind false).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CLevelTriggerRecord {
 public:
  virtual ~CLevelTriggerRecord() = default;
  virtual void BuildExpression() {}
  virtual void Behaviour() {}
  // Keeps a copy of the chunk's record.
  virtual void Load(const uint8_t* record, uint32_t length) { record_.assign(record, record + length); }
  virtual bool Query() const { return false; }

  uint32_t Kind() const { return kind_; }
  const std::vector<uint8_t>& Record() const { return record_; }

 protected:
  explicit CLevelTriggerRecord(uint32_t kind) : kind_(kind) {}
  uint32_t kind_;
  uint32_t word_ = 0;
  std::vector<uint8_t> record_;
};

// The 19 level-event kinds, by name.
inline constexpr std::array<const char*, 19> kLevelTriggerKinds = {
    "Down",   "Proximity", "Timer",       "See",           "Cover",          "Threat",   "Detected",
    "Manual", "Explosion", "CELevel",     "Expression",    "SpawnDestroyed", "SpawningDone", "InRole",
    "BulletSound", "ExplosionFrom", "Engaged", "Pinned", "Grenade"};

// A level-event record of the kind named by `kind_hash`; null for an unknown
// kind.
std::unique_ptr<CLevelTriggerRecord> CreateLevelTrigger(uint32_t kind_hash);

// The "Expression" kind owns a block (pointer and count, both 0 when made)
// and a flag byte that its query answers.
class CExpressionTriggerRecord final : public CLevelTriggerRecord {
 public:
  CExpressionTriggerRecord();
  ~CExpressionTriggerRecord() override;
  bool Query() const override { return flag_ != 0; }
  // Replaces the block with `count` zeroed words.
  void SetBlock(uint32_t count);
  uint32_t BlockCount() const { return count_; }
  void SetFlag(uint8_t flag) { flag_ = flag; }

 private:
  uint32_t* block_ = nullptr;
  uint32_t count_ = 0;
  uint8_t flag_ = 0;
};

// A level-placed box trigger, filled from its "BTRG" chunk when made; its
// query answers the byte at payload offset 0x58.
class CBoxTriggerRecord final : public CLevelTriggerRecord {
 public:
  CBoxTriggerRecord(const uint8_t* payload, uint32_t length);
  bool Query() const override { return flag_ != 0; }

 private:
  uint8_t flag_ = 0;
};

// The named manual triggers that mission scripts test.
class CManualTrigger {
 public:
  static void SetByName(const char* name, bool value);
  // False for a name never set.
  static bool GetByHash(uint32_t name_hash);
  static void ClearAll();
};
