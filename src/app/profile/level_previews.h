#pragma once
// Level previews of the campaign list: the first preview image of every level
// (the file's first-image block) and, for the level in focus, its extra block
// (further images, two sound parts and the front end's background data),
// read in the background and checked by CRC. Images are copied into the
// textures "image0", "image1" ... (one digit, so at most 10 per level).
//
// The sound system, the front end's background player and image set and the
// renderer's textures are reached through the hooks below; a hook left null
// does nothing (a texture look-up then finds nothing).
#include <cstdint>

#include "app/profile/campaign_list.h"

inline constexpr uint32_t kMaxPreviewImages = 10;
inline constexpr const char* kPreviewSoundName = "campaign";
inline constexpr const char* kShellBackgroundFile = "Shell.mbk";

struct PreviewTexture {
  uint8_t* pixels = nullptr;
  uint32_t size = 0;  // bytes of pixel memory
};

struct LevelPreviewHooks {
  // Sound system: in-memory sound bank and wave data under a name.
  void (*loadSoundBank)(const char* name, const uint8_t* data, uint32_t size) = nullptr;
  void (*loadWaveData)(const char* name, const uint8_t* data, uint32_t size) = nullptr;
  void (*unloadSoundBank)(const char* name) = nullptr;
  void (*unloadWaveData)(const char* name) = nullptr;
  // Background player: data (null and 0 stop it), playback time.
  void (*setBackgroundData)(const uint8_t* data, uint32_t size) = nullptr;
  float (*getPlaybackTime)() = nullptr;
  void (*setPlaybackTime)(float seconds) = nullptr;
  // Front end: empties the image set that shows the textures.
  void (*clearImageSet)() = nullptr;
  // Renderer: the pixel memory of a texture by name; false when none.
  bool (*lookupTexture)(const char* name, PreviewTexture* out) = nullptr;
  void (*waitGraphicsIdle)() = nullptr;
  void (*flushCaches)() = nullptr;
};
// Installs the hooks (copied); null removes them.
void SetLevelPreviewHooks(const LevelPreviewHooks* hooks);
