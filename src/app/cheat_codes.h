#pragma once
// Cheat codes: the player types a code on a front-end screen; a known code
// sets bits of the cheat flag word, which gameplay tests, or unlocks levels
// and bonus content of the current profile, which is then saved. No cheat
// counts in the network session's game types 3, 4 and 6. The date-limited
// code reads the console's local date (the platform clock).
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
  // Sets (or, with `on` false, clears) the bits of `mask` in the flag word
  // without a typed code: the debug console's way to a cheat.
  void SetFlags(uint32_t mask, bool on) { flags_ = on ? (flags_ | mask) : (flags_ & ~mask); }
  bool Accepted() const { return accepted_; }
  bool Tried() const { return tried_; }
  // Set by each attempt with a non-empty entry; the cheat screen clears it
  // once it has moved on to the answer page, so one check moves it once.
  bool Checked() const { return checked_; }
  void ClearChecked() { checked_ = false; }

 private:
  uint32_t flags_ = 0;
  bool accepted_ = false;
  bool tried_ = false;
  bool checked_ = false;
  char16_t entry_[kCheatEntryCapacity];
};

// True for the session game types in which cheats never count.
bool IsNetworkedGameType(uint32_t gameType);
