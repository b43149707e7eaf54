#pragma once
// Level previews of the campaign list: the first preview image of every level
// (the file's first-image block) and, for the level in focus, its extra block
// (further images, two sound parts and the front end's background data),
// read in the background and checked by CRC. Images are copied into the
// textures "image0", "image1" ... (one digit, so at most 10 per level).
//
// The two sound parts go to the sound system under the name "campaign", the
// background data to the front end's background player, and the images into
// the renderer's textures that the front end's layout made for them (a
// texture that does not exist is skipped).
#include <cstdint>

#include "app/profile/campaign_list.h"

inline constexpr uint32_t kMaxPreviewImages = 10;
inline constexpr const char* kPreviewSoundName = "campaign";
inline constexpr const char* kShellBackgroundFile = "Shell.mbk";
