#include "characters/character_services.h"

#include <algorithm>
#include <cstring>

#include "characters/soldier.h"
#include "core/debug/call_trace.h"
#include "core/debug/stand_in.h"
#include "core/memory/mem_alloc.h"

uint8_t CivilianResourcesFlag = 0;
uint8_t SoldierResourcesFlag = 0;

namespace {
std::vector<FaceBank>& BankList() {
  static std::vector<FaceBank> banks;
  return banks;
}
}  // namespace

// The bank's tracks are not resolved yet: the texts are kept for them.
void LoadFaceBank(const uint8_t* bank, uint32_t text_size, const uint8_t* text_block) {
  TraceCall("LoadFaceBank");
  NoteStandIn("LoadFaceBank");
  if (bank == nullptr) return;
  ReleaseFaceBank(bank);
  FaceBank entry;
  entry.bank = bank;
  if (text_size > 0 && text_block != nullptr) {
    entry.text_block = static_cast<char16_t*>(MemAlloc(text_size));
    if (entry.text_block != nullptr) {
      std::memcpy(entry.text_block, text_block, text_size);
      entry.text_size = text_size;
    }
  }
  BankList().push_back(entry);
}

void ReleaseFaceBank(const uint8_t* bank) {
  TraceCall("ReleaseFaceBank");
  std::vector<FaceBank>& banks = BankList();
  const auto it =
      std::find_if(banks.begin(), banks.end(), [bank](const FaceBank& b) { return b.bank == bank; });
  if (it == banks.end()) return;
  MemFree(it->text_block);
  banks.erase(it);
}

const std::vector<FaceBank>& FaceBanks() { return BankList(); }

void ReleaseAnimationTables() {
  TraceCall("ReleaseAnimationTables");
  // The soldier pose graph's tables (emptying the animation sets before has
  // already let them go when the level had sets).
  CSoldier::ReleaseAnimationTables();
}

void ClearCharacterFlags() {
  TraceCall("ClearCharacterFlags");
  CivilianResourcesFlag = 0;
  SoldierResourcesFlag = 0;
}
