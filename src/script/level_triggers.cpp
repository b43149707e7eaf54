#include "script/level_triggers.h"

#include <map>

#include "core/debug/call_trace.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

namespace {
class CEventTriggerRecord final : public CLevelTriggerRecord {
 public:
  explicit CEventTriggerRecord(uint32_t kind) : CLevelTriggerRecord(kind) {}
};

class CManualTriggerRecord final : public CLevelTriggerRecord {
 public:
  CManualTriggerRecord() : CLevelTriggerRecord(CrcStringConst("Manual")) {}
  bool Query() const override { return true; }
};

std::map<uint32_t, bool>& ManualTriggers() {
  static std::map<uint32_t, bool> triggers;
  return triggers;
}
}  // namespace

std::unique_ptr<CLevelTriggerRecord> CreateLevelTrigger(uint32_t kind_hash) {
  if (kind_hash == CrcStringConst("Manual")) return std::make_unique<CManualTriggerRecord>();
  if (kind_hash == CrcStringConst("Expression")) return std::make_unique<CExpressionTriggerRecord>();
  for (const char* name : kLevelTriggerKinds)
    if (CrcString(0, name) == kind_hash) return std::make_unique<CEventTriggerRecord>(kind_hash);
  return nullptr;
}

CExpressionTriggerRecord::CExpressionTriggerRecord() : CLevelTriggerRecord(CrcStringConst("Expression")) {}

CExpressionTriggerRecord::~CExpressionTriggerRecord() {
  if (block_ != nullptr) MemFree(block_);
  block_ = nullptr;
  count_ = 0;
}

void CExpressionTriggerRecord::SetBlock(uint32_t count) {
  if (block_ != nullptr) MemFree(block_);
  block_ = nullptr;
  count_ = 0;
  if (count == 0) return;
  block_ = static_cast<uint32_t*>(MemAlloc(sizeof(uint32_t) * count));
  for (uint32_t i = 0; i < count; ++i) block_[i] = 0;
  count_ = count;
}

CBoxTriggerRecord::CBoxTriggerRecord(const uint8_t* payload, uint32_t length)
    : CLevelTriggerRecord(CrcStringConst("Box")) {
  record_.assign(payload, payload + length);
  flag_ = length > 0x58 ? payload[0x58] : 0;
}

void CManualTrigger::SetByName(const char* name, bool value) {
  TraceCall("CManualTrigger::SetByName");
  ManualTriggers()[CrcString(0, name)] = value;
}

bool CManualTrigger::GetByHash(uint32_t name_hash) {
  const auto it = ManualTriggers().find(name_hash);
  return it != ManualTriggers().end() && it->second;
}

void CManualTrigger::ClearAll() { ManualTriggers().clear(); }
