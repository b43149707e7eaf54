#pragma once
// The level start: the level object file of the mounted level package is
// walked chunk by chunk and each chunk is handed to the subsystem that
// creates its thing; the world object is set up from its "WRLD" chunk; the
// world registry is filled from the package. Also the level-state globals
// that the level start sets and other subsystems read: the world object, the
// world-template key, the console font, the unlimited-supply flags, a further
// flag byte and the stack of time scales.
#include <cstdint>

class CBuilding;
class CClock;
class CRenderer;
struct CFont;
struct VornCamera;

// Opens the level object file stored under `levelNameHash` in the mounted
// packages and starts the level from it. False when there is no such file
// or when it is damaged (the reason is logged and nothing is created).
bool LoadLevelObjects(uint32_t levelNameHash);

// Walks a level object file in memory: sets the main camera up, then hands
// every chunk to its subsystem, reporting progress to the loading screen.
// The whole file is checked first; a damaged file starts nothing and gives
// false.
bool StartLevel(const uint8_t* data, uint32_t size);

// Level-state globals.
CBuilding* GetLevelWorldObject();
uint32_t GetWorldTemplateKey();
void SetConsoleFont(const CFont* font);
const CFont* GetConsoleFont();
// Each test is also true while its cheat bit is active (128 ammunition,
// 256 grenades).
void SetUnlimitedAmmo(bool on);
bool UnlimitedAmmo();
void SetUnlimitedGrenades(bool on);
bool UnlimitedGrenades();
void SetLevelStateFlag(uint8_t value);
uint8_t GetLevelStateFlag();
CRenderer* GetLevelRenderer();
VornCamera* GetLevelCamera();
CClock& GetLevelRealClock();
CClock& GetLevelGameClock();

// Time scales: a stack of 8 floats and a depth.
inline constexpr int32_t kTimeScaleSlots = 8;
// Pushes `scale` and sets the game clock's rate and scale from it; returns
// the scale in force before. Beyond 8 entries only the depth grows and the
// eighth entry is returned.
float PushTimeScale(float scale);
// Removes the top entry; the game clock takes the entry now on top, or 1.0
// when the stack is empty. The depth never falls below 0.
void PopTimeScale();
int32_t GetTimeScaleDepth();
// The level initialisation clears the depth before the objects load.
void ResetTimeScaleDepth();

// Set when the level initialisation has finished; cleared by the teardown.
extern uint8_t LevelLoaded;

// The level teardown: drops the world object, resets the game clock and sets
// both clocks' scale back to 1.0.
void ReleaseLevelState();

// A small record of the level-state module: two words, up to four values
// with their count, and two flag bytes.
struct LevelStateParamRecord {
  static constexpr int32_t kMaxValues = 4;
  uint32_t first = 0;
  uint32_t second = 0;
  uint32_t values[kMaxValues] = {0, 0, 0, 0};
  int32_t count = 0;
  uint8_t flags[2] = {0, 0};

  void Clear() { *this = LevelStateParamRecord{}; }
  // False when four values are already held.
  bool Append(uint32_t value);
  void SetFirstFlag(uint8_t value) { flags[0] = value; }
  void SetSecondFlag(uint8_t value) { flags[1] = value; }
};
