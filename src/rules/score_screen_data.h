#pragma once
// Data behind the score screens: built once at start-up as a static object
// and destroyed at exit.
#include <cstdint>

class CScoreScreenData {
 public:
  // Constructs the object on the first call only.
  static CScoreScreenData& Get();
  static bool Exists();

  uint32_t shown_player = 0;
  uint32_t page = 0;

 private:
  CScoreScreenData() = default;
};
