/*
 * Matches the typed entry text by hash against a fixed table and applies the effect of the
 * matching code. The front end is handed the manager's own buffer and two callbacks, one that
 * clears it and one that applies it. Effects either set bits in the manager's flag word or go out
 * through the installed hooks, which are looked up at each use. Gameplay then asks for flag bits
 * through a query that first rules out networked game types.
 */
#include "core/debug/cheat_codes.h"

#include <ctime>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "core/text/wide_text.h"

namespace {

enum class CheatEffect : uint8_t {
  kRestartInOldJanuary,  // bit 0, only in January of 2006 or earlier
  kOpenAllLevels,        // bit 0 and every level of the main campaign
  kHumans,               // bit 9
  kAllBonuses,           // every bonus item, and "chapter1bio"
  kBonusItem,            // one named bonus item
};

// The bonus name is null except for kBonusItem, the one effect that reads it.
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

// ApplyCode stops at the first matching hash, so of two codes with equal hashes the later could
// never run; the assertion below turns that into a build error.
constexpr bool AllHashesDistinct() {
  for (int i = 0; i < 8; ++i)
    for (int j = i + 1; j < 8; ++j)
      if (kCheatCodes[i].hash == kCheatCodes[j].hash) return false;
  return true;
}
static_assert(AllHashesDistinct());

uint32_t NoSession() { return 0; }

CheatDate HostLocalDate() {
  const std::time_t now = std::time(nullptr);
  // tm_year counts from 1900 and tm_mon from 0, so January 2006 arrives as 106 and 0 and leaves as
  // 2006 and 1.
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) return {1970, 1, 1};
  return {local->tm_year + 1900, local->tm_mon + 1, local->tm_mday};
}

CheatHooks g_hooks;

uint32_t GameType() { return (g_hooks.game_type ? g_hooks.game_type : NoSession)(); }
CheatDate LocalDate() { return (g_hooks.local_date ? g_hooks.local_date : HostLocalDate)(); }

void UnlockBonusItem(const char* name) {
  const int bit = g_hooks.find_bonus_unlock_bit ? g_hooks.find_bonus_unlock_bit(name) : -1;
  // SetUnlockBit(-1) would unlock everything: an item missing from the
  // bonus list unlocks nothing.
  if (bit < 0) {
    LOG_WARN(logcat::kCore, "cheat: bonus item %s is not in the bonus list", name);
    return;
  }
  if (g_hooks.set_unlock_bit) g_hooks.set_unlock_bit(bit);
}

// The registry takes plain function pointers with no context argument, so these two forward to the
// single manager.
void ClearEntryCallback() { CCheatCodeManager::Get().ClearEntryText(); }
bool ApplyCallback() { return CCheatCodeManager::Get().ApplyCode(); }

}  // namespace

bool IsNetworkedGameType(uint32_t gameType) { return gameType == 3 || gameType == 4 || gameType == 6; }

CheatHooks SetCheatHooks(const CheatHooks& hooks) {
  const CheatHooks previous = g_hooks;
  g_hooks = hooks;
  return previous;
}

void RegisterCheatCodeUi(const CheatUiRegistry& registry) {
  CCheatCodeManager& manager = CCheatCodeManager::Get();
  // The front end receives the address of the live buffer, which stays valid because the manager
  // is a function-local static.
  if (registry.register_text_variable)
    registry.register_text_variable("CurrentCheat", manager.GetEntryText(), kCheatEntryCapacity);
  if (registry.register_update_callback)
    registry.register_update_callback("CheatCodeSelectorUpdate", &ClearEntryCallback);
  if (registry.register_text_entry_action) registry.register_text_entry_action("ApplyCheat", &ApplyCallback);
}

CCheatCodeManager& CCheatCodeManager::Get() {
  static CCheatCodeManager manager;
  return manager;
}

CCheatCodeManager::CCheatCodeManager() { ClearEntryText(); }

void CCheatCodeManager::ClearEntryText() {
  for (char16_t& c : entry_) c = u'\0';
}

bool CCheatCodeManager::IsCheatActive(uint32_t mask) const {
  // Checked on each query and leaves the flags alone, so cheats entered earlier count again once
  // the game type is no longer networked.
  if (IsNetworkedGameType(GameType())) return false;
  return (flags_ & mask) != 0;
}

bool CCheatCodeManager::ApplyCode() {
  accepted_ = false;
  // The text entry writes into the buffer: keep it terminated whatever it did.
  entry_[kCheatEntryCapacity - 1] = u'\0';
  // An empty entry is not a try: Accepted() becomes false, but Tried() keeps its earlier value.
  if (entry_[0] == u'\0') return false;

  char narrow[kCheatNarrowCapacity];
  WideToNarrow(narrow, sizeof narrow, entry_);
  const uint32_t hash = CrcString(0, narrow);

  for (const CheatCode& code : kCheatCodes) {
    if (code.hash != hash) continue;
    switch (code.effect) {
      case CheatEffect::kRestartInOldJanuary: {
        const CheatDate date = LocalDate();
        // January 2006 passes; December 2005 and January 2007 do not, and the code is then refused
        // like an unknown one.
        if (date.year <= 2006 && date.month == 1) {
          flags_ |= kCheatRestart;
          accepted_ = true;
        }
        break;
      }
      case CheatEffect::kOpenAllLevels:
        flags_ |= kCheatRestart;
        if (g_hooks.open_all_main_campaign_levels) g_hooks.open_all_main_campaign_levels();
        accepted_ = true;
        break;
      case CheatEffect::kHumans:
        flags_ |= kCheatHumans;
        accepted_ = true;
        break;
      case CheatEffect::kAllBonuses:
        if (g_hooks.set_all_unlock_bits) g_hooks.set_all_unlock_bits();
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
  // Set for unknown codes too, so Tried() without Accepted() means the last non-empty entry was
  // refused.
  tried_ = true;
  return accepted_;
}
