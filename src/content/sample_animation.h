#pragma once
// The animation sets of the sample data (the data tool and the tests use it):
//
//   FOLDER/animation/NAME.skel         the skeleton of the set NAME
//   FOLDER/animation/NAME.clips        its clips, made by formula
//   FOLDER/animation/NAME_model.txt    the pieces of the body model
//                                      "NAME_model", hung on the bones
//   FOLDER/animation/NAME_head.txt     more scene lines (a head model)
//
// Each set becomes a self-contained set image in the package's image, listed
// by a record of the animation-set section (25); every track is packed as
// AnimTrack::Pack packs it and must decode back to its keys. The model's
// scene lines (the bones as nodes under "NAME_model", then the pieces, then
// the template) are handed to the scene of the package.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/math/math_types.h"

class LevelPackageWriter;

struct SampleBone {
  std::string name;
  int parent = -1;
  Vector3 rest{0.0f, 0.0f, 0.0f};
};

struct SampleMotion {
  enum Kind { kTurn, kBend, kSway, kMove } kind = kTurn;
  int bone = 0;
  int axis = 0;  // 0 x, 1 y, 2 z
  float a = 0.0f;
  float b = 0.0f;  // phase for a turn, the end value for bend and move
};

struct SampleClip {
  std::string name;
  float length = 1.0f;
  int keys = 2;
  int shift = 0;
  std::vector<SampleMotion> motions;
  std::vector<std::pair<std::string, float>> events;
};

struct SampleAnimSet {
  std::string name;
  std::vector<SampleBone> bones;
  std::vector<SampleClip> clips;
};

// Parses the two sources; false with a reason naming `where` and the line.
bool ParseSampleSkeleton(const std::string& text, const std::string& where, SampleAnimSet* set, std::string* error);
bool ParseSampleClips(const std::string& text, const std::string& where, SampleAnimSet* set, std::string* error);

// The quantised keys of a clip's channel for bone `bone`: rotation keys (4
// components each) and position keys (3 each) with the position scale, as
// the set image stores them (before packing). Empty vectors for a bone
// without motion.
struct SampleChannelKeys {
  std::vector<int16_t> rotations;
  std::vector<int16_t> positions;
  float scale = 1.0f;
};
SampleChannelKeys SampleClipChannel(const SampleAnimSet& set, const SampleClip& clip, int bone);
// The unpacked track block of a clip.
std::vector<uint8_t> SampleClipBlock(const SampleAnimSet& set, const SampleClip& clip);
// The whole set image, every track packed. False when a track does not
// decode back to its block.
bool BuildSampleAnimSetImage(const SampleAnimSet& set, std::vector<uint8_t>* image, std::string* error);
// The scene lines of the set's body model: its bones as nodes, then the
// pieces `modelText` adds, then the template line.
std::string SampleModelSceneText(const SampleAnimSet& set, const std::string& modelText);

// Reads the sets of FOLDER/animation (none without the folder): their
// images go into the package, their model lines to `sceneText`.
bool AddSampleAnimation(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* sceneText,
                        std::string* error);
// Reads one set's sources from FOLDER/animation.
bool LoadSampleAnimSet(const std::filesystem::path& folder, const std::string& name, SampleAnimSet* set,
                       std::string* error);
