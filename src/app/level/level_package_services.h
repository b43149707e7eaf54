#pragma once
// The services that loading and releasing a level package call in other
// subsystems: the loading screen, the texture packs, the palette meshes, the
// sound system, the cinematics, and the releases of the level's renderer,
// font, text, face and game-status data. Each is one function pointer that the
// subsystem (or the start-up) connects; an unset service is skipped, except
// the texture-pack load, which then counts as having worked.
#include <cstdint>


struct LevelPackageServices {
  // Loading screen (opened unless the shell package loads).
  void (*openLoadingScreen)() = nullptr;
  // The progress bar runs from `fromPercent` to `toPercent` while the next
  // step reports fractions through updateLoadingScreen (LoadingScreenUpdate).
  void (*setLoadingPhase)(int fromPercent, int toPercent) = nullptr;
  void (*updateLoadingScreen)(float fraction) = nullptr;

  // Texture packs: loads the pack at `path` into the graphics block.
  bool (*loadTexturePack)(const char* path, uint8_t* graphicsBlock, uint32_t graphicsSize) = nullptr;

  // Palette meshes: the palettes of package section 8 (SetPaletteTable), and
  // their release (the table shrunk, freed and emptied).
  void (*setPaletteTable)(const uint8_t* palettes, int32_t count) = nullptr;
  void (*releasePaletteTable)() = nullptr;
  // Sound system: refresh after mounting; a package bank unloaded at release.
  void (*refreshSound)() = nullptr;
  void (*unloadSoundBank)(uint32_t nameHash) = nullptr;
  // Cinematics: 1 loads the common file, 0 the level's own file.
  void (*loadCinematicFile)(int common) = nullptr;

  // Release of a level (in this order).
  void (*releaseAnimPageCache)() = nullptr;
  void (*releaseLevelDeviceResources)() = nullptr;
  void (*releaseFontLevelData)() = nullptr;
  void (*freeLocalizedTextBuffer)() = nullptr;
  void (*releaseFaceBank)(const uint8_t* voiceOverTable) = nullptr;
  // After the image is gone: the game status rebuilt with its recording
  // buffers, the game clock's pause flag cleared.
  void (*resetGameStatus)() = nullptr;
  void (*clearGameClockPause)() = nullptr;
};

// The services in use (all unset at start).
LevelPackageServices& GetLevelPackageServices();
// Replaces every service; returns the previous set.
LevelPackageServices SetLevelPackageServices(const LevelPackageServices& services);
