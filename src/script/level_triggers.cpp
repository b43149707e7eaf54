#include "script/level_triggers.h"

#include <cstring>

#include "core/debug/stand_in.h"
#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/logical_expressions.h"
#include "script/manual_trigger.h"

namespace {
constexpr uint32_t kManualKind = CrcStringConst("Manual");
constexpr uint32_t kExpressionKind = CrcStringConst("Expression");
}  // namespace

CLevelTriggerRecord::~CLevelTriggerRecord() {
  CExpression* held = cached;
  cached = nullptr;
  if (held != nullptr) held->Release();
}

void CLevelTriggerRecord::Init(const uint8_t* record, uint32_t length) {
  if (record != nullptr) record_.assign(record, record + length);
  name_hash_ = Word(level_trigger_field::kName);
  subject_ = Word(level_trigger_field::kSubject);
}

uint32_t CLevelTriggerRecord::Word(uint32_t offset) const {
  if (offset > record_.size() || record_.size() - offset < 4) return 0;
  const uint8_t* p = record_.data() + offset;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint8_t CLevelTriggerRecord::Byte(uint32_t offset) const {
  return offset < record_.size() ? record_[offset] : 0;
}

std::unique_ptr<CLevelTriggerRecord> CreateLevelTrigger(uint32_t kind_hash) {
  for (const char* name : kLevelTriggerKinds)
    if (CrcString(0, name) == kind_hash) return std::make_unique<CTypedTriggerRecord>(kind_hash);
  return nullptr;
}

CTrigger CTypedTriggerRecord::BuildExpression() {
  using namespace level_trigger_field;
  if (kind_ == kManualKind) return CManualTrigger::Create(Byte(kInitialValue) != 0, true, name_hash_);
  if (kind_ == kExpressionKind) {
    // The list runs from its offset to the record's end; its 0 word must lie inside.
    std::vector<uint32_t> tokens;
    for (uint32_t offset = kPostfix; offset <= record_.size() && record_.size() - offset >= 4; offset += 4)
      tokens.push_back(Word(offset));
    return BuildTriggerFromPostfix(tokens.data(), tokens.size(), Byte(kLatch) != 0, Byte(kDifficulty) != 0,
                                   Byte(kDifficulty + 1) != 0, Byte(kDifficulty + 2) != 0);
  }
  // The trigger classes of the other kinds come with their own subsystems.
  NoteStandIn("CLevelTriggerRecord::BuildExpression");
  return CTrigger();
}

bool CTypedTriggerRecord::KeepExpression() const {
  if (kind_ == kManualKind) return true;
  if (kind_ == kExpressionKind) return Byte(level_trigger_field::kLatch) != 0;
  return false;
}

CBoxTriggerRecord::CBoxTriggerRecord(const uint8_t* payload, uint32_t length)
    : CLevelTriggerRecord(CrcStringConst("Box")) {
  Init(payload, length);
}

void CBoxTriggerRecord::Init(const uint8_t* record, uint32_t length) {
  if (record != nullptr) record_.assign(record, record + length);
  name_hash_ = Word(kNameOffset);
  subject_ = Word(kSubjectOffset);
  box_kind_ = Word(kKindOffset);
  target_ = Word(kTargetOffset);
  latch_ = Byte(kLatchOffset);
}

CTrigger CBoxTriggerRecord::BuildExpression() {
  // The box trigger class finds its box by the record's name.
  NoteStandIn("CBoxTrigger::Create");
  return CTrigger();
}
