#pragma once
// The soldier the soldier fuzz targets drive: an animation set built from a
// small skeleton and clip text, added to the animation store, and a soldier
// set up on it.
#include <cstdint>
#include <string>
#include <vector>

#include "characters/animation/anim_page_cache.h"
#include "characters/animation/anim_set_list.h"
#include "characters/soldier.h"
#include "content/sample_animation.h"

// The set's image, named "soldier", from the sample animation texts.
inline std::vector<uint8_t> BuildFuzzSoldierSet(const std::string& skeleton, const std::string& clips) {
  SampleAnimSet set;
  set.name = "soldier";
  std::string error;
  ParseSampleSkeleton(skeleton, "fuzz", &set, &error);
  ParseSampleClips(clips, "fuzz", &set, &error);
  std::vector<uint8_t> out;
  BuildSampleAnimSetImage(set, &out, &error);
  return out;
}

// A fresh page cache with `image` in the store, and a soldier on it.
inline CSoldier* StartFuzzSoldier(const std::vector<uint8_t>& image) {
  CAnimPageCache::Get().Construct();
  AddAnimSetImage(image.data(), image.size(), "fuzz.pak");
  auto* soldier = new CSoldier;
  soldier->InitSkeleton(0, 0);
  return soldier;
}
