#pragma once
// Cheat codes: typed codes set bits of one flag word that gameplay tests.
#include <cstdint>

class CCheatCodeManager {
 public:
  // Builds the manager on first use.
  static CCheatCodeManager& Get();

  uint32_t Flags() const { return flags_; }
  bool IsSet(int bit) const { return bit >= 0 && bit < 32 && (flags_ >> bit) & 1u; }

 private:
  CCheatCodeManager() = default;
  uint32_t flags_ = 0;
};
