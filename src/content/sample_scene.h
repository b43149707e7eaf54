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
//   lod NAME [KEY VALUE...]      a level-of-detail object (section 16): a
//                                game object that fades with distance
//   window NAME [KEY VALUE...]   a breakable window (section 18): a game
//                                object whose children with meshes are its
//                                panes
//   setting NAME [KEY VALUE...]  a render-setting object (section 17): a
//                                game object that takes a settings slot
//   template NAME ROOT           a named attachment template whose root is
//                                the latest node called ROOT
//   place NAME [KEY VALUE...]    a placement record (section 32) of the
//                                latest node called NAME
//
// Keys: "parent NAME" (the latest node so called, declared before),
// "at X Y Z" (the translation from the parent), "attribute N" (the node's
// 7-bit damage-state level), "flags N" (node flags), "objectflags N" (the
// game object's flag word, default 7), "hitpoints N" and "maximum N" (the
// stored hit points, default -1 and 100) and "model NAME". A NAME is hashed
// with CrcString unless written 0x and eight hex digits. Placement keys:
// "health KEY" (the health class), "region N" (the navigation outline, -1
// none), "percent P" (initial health, default 100), "destructible 0|1",
// "body 0|1", "listener 0|1", "objectflag N", "vulnerability N", "display N"
// (bits 0-1 render flags, bit 2 gore), "kind NAME" and "lod D". Children keep the
// order of their lines; every record holds one reference; the world matrix
// is the parent's world translated by the node's own.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class LevelPackageWriter;

struct SampleSceneNode {
  bool gameObject = false;
  bool lodObject = false;  // a game object of section 16
  bool windowObject = false;  // a breakable window of section 18
  bool renderSettingObject = false;  // a render-setting object of section 17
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

struct SampleScenePlacement {
  int node = -1;  // index into the node list
  uint32_t healthKey = 0;
  uint32_t kindHash = 0;
  int32_t region = -1;
  float percent = 100.0f;
  float lodDistance = 0.0f;
  uint8_t destructible = 0;
  uint8_t body = 0;
  uint8_t listener = 0;
  uint8_t objectFlag = 0;
  uint8_t vulnerability = 0;
  uint8_t display = 0;
};

struct SampleScene {
  std::vector<SampleSceneNode> nodes;
  std::vector<SampleSceneTemplate> templates;
  std::vector<SampleScenePlacement> placements;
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
