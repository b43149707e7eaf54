#pragma once
// Sound and speech objects that start-up builds, the game frame updates and
// the teardowns reset.
#include <cstdint>

class CVOManager {
 public:
  static CVOManager& Get();

 private:
  CVOManager() = default;
};

class CVOReportManager {
 public:
  static CVOReportManager& Get();

 private:
  CVOReportManager() = default;
};

class CLevelSoundMap {
 public:
  static CLevelSoundMap& Get();
  void Clear();
  uint32_t entries = 0;

 private:
  CLevelSoundMap() = default;
};

class CInteractiveMusic {
 public:
  static CInteractiveMusic& Get();
  void Stop();
  void Update(float step_seconds);
  // Puts the state back to its values before any level: five words 0, two
  // floats 0.0, a float 1.0, a word -100, a word 10,000, a word 0, two flags
  // clear and a third flag set.
  void ResetState();

  uint32_t words[5] = {0, 0, 0, 0, 0};
  float fades[2] = {0.0f, 0.0f};
  float volume = 1.0f;
  int32_t low_mark = -100;
  int32_t high_mark = 10000;
  int32_t current = 0;
  uint8_t flags[3] = {0, 0, 1};

 private:
  CInteractiveMusic() = default;
};

// The positional sound emitters of the level.
void UpdateSoundEmitters(float step_seconds);
void DestroySoundEmitters();
inline void UpdatePositionalEmitters(float step_seconds) { UpdateSoundEmitters(step_seconds); }
inline void ReleasePositionalEmitters() { DestroySoundEmitters(); }
