#pragma once
// Cheat codes: the player types a code on a front-end screen; a known code
// sets bits of the cheat flag word, which gameplay tests, or unlocks bonus
// content of the current profile. No cheat counts in the networked game
// types 3, 4 and 6.
//
// The manager reaches the network session, the current profile, the local
// date and the front end's registries through hooks, so that it stands alone
// until those systems exist; without a hook the game counts as not
// networked, profile effects do nothing and the date is the host's.
#include <cstdint>

// Bits of the flag word and what tests them.
enum CheatFlag : uint32_t {
  kCheatRestart = 0x1,             // restarting a level; level selection
  kCheatCursor = 0x2,              // the command cursor
  kCheatAiMovement = 0x4,          // the AI's movement position search
  kCheatRulesA = 0x8,              // the combat rules
  kCheatDamage = 0x10,             // damage to game objects
  kCheatRulesB = 0x20,             // the combat rules
  kCheatCover = 0x40,              // the cover evaluation of units
  kCheatUnlimitedAmmo = 0x80,      // ammunition counts and checks, airstrikes
  kCheatUnlimitedGrenades = 0x100, // grenade throws and menu entries
  kCheatHumans = 0x200,            // the human characters
};

inline constexpr int kCheatEntryCapacity = 16;  // wide characters, terminator included
inline constexpr int kCheatNarrowCapacity = 64; // the entry narrowed for hashing: at most 63 characters

struct CheatDate {
  int year;
  int month;  // 1 to 12
  int day;
};

// What the cheat codes need of the rest of the program.
struct CheatHooks {
  // The network session's game type (0 when there is no session).
  uint32_t (*game_type)() = nullptr;
  // The console's local date.
  CheatDate (*local_date)() = nullptr;
  // Opens every level of the main campaign in the current profile and saves it.
  void (*open_all_main_campaign_levels)() = nullptr;
  // CProfileManager::SetAllUnlockBits: every bonus unlocked, then saved.
  void (*set_all_unlock_bits)() = nullptr;
  // CProfileManager::SetUnlockBit: sets one unlock bit, then saves.
  void (*set_unlock_bit)(int bit) = nullptr;
  // The unlock bit of a named bonus item of the bonus list; negative when
  // the list has no such item.
  int (*find_bonus_unlock_bit)(const char* name) = nullptr;
};
// Installs the hooks (null members use the defaults) and returns the previous set.
CheatHooks SetCheatHooks(const CheatHooks& hooks);

// What the front end registers for the cheat screen.
struct CheatUiRegistry {
  void (*register_text_variable)(const char* name, char16_t* text, int capacity) = nullptr;
  void (*register_update_callback)(const char* name, void (*callback)()) = nullptr;
  void (*register_text_entry_action)(const char* name, bool (*action)()) = nullptr;
};
// Binds "CurrentCheat" to the entry text and registers "CheatCodeSelectorUpdate"
// (clears the entry) and "ApplyCheat" (applies it) through `registry`.
void RegisterCheatCodeUi(const CheatUiRegistry& registry);

class CCheatCodeManager {
 public:
  // The program's manager, built on first use and destroyed at exit.
  static CCheatCodeManager& Get();

  CCheatCodeManager();
  virtual ~CCheatCodeManager() = default;
  CCheatCodeManager(const CCheatCodeManager&) = delete;
  CCheatCodeManager& operator=(const CCheatCodeManager&) = delete;

  virtual const char* ClassName() const { return "CCheatCodeManager"; }

  // False in the game types 3, 4 and 6; otherwise whether the flag word
  // shares a bit with `mask`.
  bool IsCheatActive(uint32_t mask) const;
  // Tries the entry text; returns whether it was a known code that took effect.
  bool ApplyCode();
  // The entry text the front end's text entry writes into.
  char16_t* GetEntryText() { return entry_; }
  void ClearEntryText();

  uint32_t Flags() const { return flags_; }
  bool Accepted() const { return accepted_; }
  bool Tried() const { return tried_; }

 private:
  uint32_t flags_ = 0;
  bool accepted_ = false;
  bool tried_ = false;
  char16_t entry_[kCheatEntryCapacity];
};

// True for the session game types in which cheats never count.
bool IsNetworkedGameType(uint32_t gameType);
