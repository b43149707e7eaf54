#include "app/cheat_codes.h"

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "core/text/wide_text.h"
#include "foundation/profile/profile_manager.h"
#include "net/net_session.h"
#include "platform/clock/clock.h"
#include "shell/bonus_movie_list.h"

namespace {

enum class CheatEffect : uint8_t {
  kRestartInOldJanuary,  // bit 0, only in January of 2006 or earlier
  kOpenAllLevels,        // bit 0 and every level of the main campaign
  kHumans,               // bit 9
  kAllBonuses,           // every bonus item, and "chapter1bio"
  kBonusItem,            // one named bonus item
};

struct CheatCode {
  uint32_t hash;
  CheatEffect effect;
  const char* bonus;
};

// The hashes of the eight codes (CrcString of the typed text, which ignores
// case); the texts are ours.
constexpr CheatCode kCheatCodes[8] = {
    {CrcStringConst("OLDSCHOOL"), CheatEffect::kRestartInOldJanuary, nullptr},
    {CrcStringConst("OPENALLDOORS"), CheatEffect::kOpenAllLevels, nullptr},
    {CrcStringConst("IRONSKIN"), CheatEffect::kHumans, nullptr},
    {CrcStringConst("FULLARCHIVE"), CheatEffect::kAllBonuses, nullptr},
    {CrcStringConst("DOSSIERONE"), CheatEffect::kBonusItem, "chapter1bio"},
    {CrcStringConst("DOSSIERTWO"), CheatEffect::kBonusItem, "chapter2bio"},
    {CrcStringConst("DOSSIERTHREE"), CheatEffect::kBonusItem, "chapter3bio"},
    {CrcStringConst("DOSSIERFOUR"), CheatEffect::kBonusItem, "chapter4bio"},
};

constexpr bool AllHashesDistinct() {
  for (int i = 0; i < 8; ++i)
    for (int j = i + 1; j < 8; ++j)
      if (kCheatCodes[i].hash == kCheatCodes[j].hash) return false;
  return true;
}
static_assert(AllHashesDistinct());

// Sets one bonus item's unlock bit in the current profile, which saves it.
// An item the bonus list lacks unlocks nothing (its bit is unknown).
void UnlockBonusItem(const char* name) {
  const int32_t bit = CBonusMovieList::Get().Find(name);
  if (bit < 0) {
    LOG_WARN(logcat::kCore, "cheat: bonus item %s is not in the bonus list", name);
    return;
  }
  if (CProfileManager* profiles = CProfileManager::Get()) profiles->SetUnlockBit(bit);
}

}  // namespace

bool IsNetworkedGameType(uint32_t gameType) { return gameType == 3 || gameType == 4 || gameType == 6; }

CCheatCodeManager& CCheatCodeManager::Get() {
  static CCheatCodeManager manager;
  return manager;
}

CCheatCodeManager::CCheatCodeManager() { ClearEntryText(); }

void CCheatCodeManager::ClearEntryText() {
  for (char16_t& c : entry_) c = u'\0';
}

bool CCheatCodeManager::IsCheatActive(uint32_t mask) const {
  if (IsNetworkedGameType(CNetSession::Get().GameType())) return false;
  return (flags_ & mask) != 0;
}

bool CCheatCodeManager::ApplyCode() {
  accepted_ = false;
  // The text entry writes into the buffer: keep it terminated whatever it did.
  entry_[kCheatEntryCapacity - 1] = u'\0';
  if (entry_[0] == u'\0') return false;

  char narrow[kCheatNarrowCapacity];
  WideToNarrow(narrow, sizeof narrow, entry_);
  const uint32_t hash = CrcString(0, narrow);

  for (const CheatCode& code : kCheatCodes) {
    if (code.hash != hash) continue;
    switch (code.effect) {
      case CheatEffect::kRestartInOldJanuary: {
        const platform::LocalDate date = platform::Clock().Today();
        if (date.year <= 2006 && date.month == 1) {
          flags_ |= kCheatRestart;
          accepted_ = true;
        }
        break;
      }
      case CheatEffect::kOpenAllLevels:
        flags_ |= kCheatRestart;
        if (CProfileManager* profiles = CProfileManager::Get()) profiles->UnlockAllLevels();
        accepted_ = true;
        break;
      case CheatEffect::kHumans:
        flags_ |= kCheatHumans;
        accepted_ = true;
        break;
      case CheatEffect::kAllBonuses:
        if (CProfileManager* profiles = CProfileManager::Get()) profiles->SetAllUnlockBits();
        UnlockBonusItem("chapter1bio");
        accepted_ = true;
        break;
      case CheatEffect::kBonusItem:
        UnlockBonusItem(code.bonus);
        accepted_ = true;
        break;
    }
    break;
  }
  tried_ = true;
  checked_ = true;
  return accepted_;
}
