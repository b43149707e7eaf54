#pragma once
// The scene nodes, game objects and named attachment templates of the sample
// data (the data tool and the tests use it):
//
//   FOLDER/scene.txt  ->  the package's scene nodes (section 14), game
//                         objects (section 15) and templates (section 29)
//
// One instruction a line ('#' starts a comment line):
//
//   node NAME [KEY VALUE...]     a scene node
//   object NAME [KEY VALUE...]   a game object (a node with the game-object
//                                part: hit points, flag word, model hash)
//   template NAME ROOT           a named attachment template whose root is
//                                the latest node called ROOT
//
// Keys: "parent NAME" (the latest node so called, declared before),
// "at X Y Z" (the translation from the parent), "attribute N" (the node's
// 7-bit damage-state level), "flags N" (node flags), "objectflags N" (the
// game object's flag word, default 7), "hitpoints N" and "maximum N" (the
// stored hit points, default -1 and 100) and "model NAME". A NAME is hashed
// with CrcString unless written 0x and eight hex digits. Children keep the
// order of their lines; every record holds one reference; the world matrix
// is the parent's world translated by the node's own.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class LevelPackageWriter;

struct SampleSceneNode {
  bool gameObject = false;
  uint32_t nameHash = 0;
  int parent = -1;  // index into the node list
  float at[3] = {0.0f, 0.0f, 0.0f};
  uint32_t attribute = 0;
  uint32_t flags = 0;
  uint16_t objectFlags = 7;
  int16_t hitPoints = -1;
  int16_t maximum = 100;
  uint32_t modelHash = 0;
};

struct SampleSceneTemplate {
  uint32_t nameHash = 0;
  int root = -1;  // index into the node list
};

struct SampleScene {
  std::vector<SampleSceneNode> nodes;
  std::vector<SampleSceneTemplate> templates;
};

// Parses a scene source; false with a reason naming `where` and the line.
bool ParseSampleScene(const std::string& text, const std::string& where, SampleScene* scene,
                      std::string* error);

// Writes the scene's records into the package. Plain nodes go to section
// 14 and game objects to section 15, each in line order.
void AddSampleSceneRecords(LevelPackageWriter& writer, const SampleScene& scene);

// Adds the records of FOLDER/scene.txt (nothing without the file) followed
// by `moreLines` (scene lines made elsewhere, such as the models of the
// animation sets).
bool AddSampleScene(LevelPackageWriter& writer, const std::filesystem::path& folder, std::string* error,
                    const std::string& moreLines = "");
