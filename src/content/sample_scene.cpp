/*
 * Builds a package's scene records from instruction lines. ParseSampleScene turns the text into
 * nodes, placements and templates that refer to nodes by index, and a name can refer only to a
 * node declared on an earlier line. AddSampleSceneRecords relies on that order: it first fixes
 * every node's record offset and world position in one pass, then writes the records and links
 * parents, children and siblings by pointer. AddSampleScene joins the folder's file with lines
 * given by the caller and runs both steps.
 */
#include "content/sample_scene.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "content/package_writer.h"
#include "core/text/crc_string.h"
#include "foundation/level/instruction_lines.h"
#include "foundation/level/package_format.h"

namespace fs = std::filesystem;

namespace {

// Offsets of a node record (both sections) and of the game-object part.
constexpr uint32_t kRefCount = 8;
constexpr uint32_t kName = 12;
constexpr uint32_t kParent = 16;
constexpr uint32_t kFirstChild = 20;
constexpr uint32_t kNextSibling = 24;
constexpr uint32_t kLocal = 32;
constexpr uint32_t kWorld = 128;
constexpr uint32_t kRenderMask = 196;
constexpr uint32_t kFlags = 200;
constexpr uint32_t kPackedWord = 204;
constexpr uint32_t kHitPoints = 224;
constexpr uint32_t kMaximum = 226;
constexpr uint32_t kSpawnHitPoints = 228;
constexpr uint32_t kFlagWord = 230;
constexpr uint32_t kModelHash = 232;

// A word of ten characters starting with 0x is taken as the hash itself when the rest parses as
// hex; other words, shorter hex numbers among them, are hashed as text.
uint32_t SceneHashOf(const std::string& word) {
  if (word.size() == 10 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(word.c_str() + 2, &end, 16);
    if (end != nullptr && *end == '\0') return static_cast<uint32_t>(value);
  }
  return CrcString(0, word.c_str());
}

// Accepts a whole word within both limits, ends included. Base 0 means "0x20" is 32 and a leading
// zero makes the number octal. The value is left alone on failure.
bool ParseNumber(const std::string& word, long minimum, long maximum, long* value) {
  char* end = nullptr;
  const long parsed = std::strtol(word.c_str(), &end, 0);
  if (word.empty() || *end != '\0' || parsed < minimum || parsed > maximum) return false;
  *value = parsed;
  return true;
}

bool SceneParseFloat(const std::string& word, float* value) {
  char* end = nullptr;
  *value = std::strtof(word.c_str(), &end);
  return !word.empty() && *end == '\0';
}

// The latest node of that name, or -1.
int LatestNamed(const SampleScene& scene, uint32_t nameHash) {
  // Searching from the end lets a name be used again: a reference means the nearest declaration
  // above it. The decrement inside the test keeps the unsigned index from passing below 0.
  for (size_t i = scene.nodes.size(); i-- > 0;) {
    if (scene.nodes[i].nameHash == nameHash) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Clears the scene, then stops at the first bad line with its number in the error. What was read
// before that line stays in the scene, so a caller must not write it after a false result.
bool ParseSampleScene(const std::string& text, const std::string& where, SampleScene* scene,
                      std::string* error) {
  *scene = SampleScene{};
  size_t start = 0;
  int number = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // One past the size marks the end, so a last line without a newline is read once and the loop
    // stops.
    start = end == std::string::npos ? text.size() + 1 : end + 1;
    ++number;
    auto fail = [&](const std::string& why) {
      *error = where + ": line " + std::to_string(number) + ": " + why;
      return false;
    };
    const std::vector<std::string> words = InstructionWords(line);
    if (words.empty()) continue;
    const std::string& verb = words[0];
    if (verb == "template") {
      if (words.size() != 3) return fail("usage: template NAME ROOT");
      const int root = LatestNamed(*scene, SceneHashOf(words[2]));
      if (root < 0) return fail("template root '" + words[2] + "' is not declared before");
      // The root is kept as an index, not a hash, so a later node of the same name does not change
      // which one the template means.
      scene->templates.push_back(SampleSceneTemplate{SceneHashOf(words[1]), root});
      continue;
    }
    if (verb == "place") {
      // The verb and the name make two words and each key adds two more, so a sound line has an
      // even count.
      if (words.size() < 2 || words.size() % 2 != 0) return fail("usage: place NAME [KEY VALUE...]");
      SampleScenePlacement place;
      place.node = LatestNamed(*scene, SceneHashOf(words[1]));
      if (place.node < 0) return fail("placed node '" + words[1] + "' is not declared before");
      for (size_t i = 2; i + 1 < words.size(); i += 2) {
        const std::string& key = words[i];
        const std::string& value = words[i + 1];
        long n = 0;
        if (key == "health") {
          place.healthKey = SceneHashOf(value);
        } else if (key == "kind") {
          place.kindHash = SceneHashOf(value);
        } else if (key == "percent" || key == "lod") {
          if (!SceneParseFloat(value, key == "percent" ? &place.percent : &place.lodDistance)) return fail("bad " + key);
        } else if (key == "region") {
          // The lower limit of -1 is let through here and is later stored as 0xFFFFFFFF.
          if (!ParseNumber(value, -1, 0x7FFFFFFF, &n)) return fail("bad region");
          place.region = static_cast<int32_t>(n);
        } else if (key == "destructible" || key == "body" || key == "listener" || key == "objectflag" ||
                   key == "vulnerability" || key == "display") {
          if (!ParseNumber(value, 0, 0xFF, &n)) return fail("bad " + key);
          // These six keys share one range and one byte-sized type, so the reference picks the
          // field and a single assignment fills it. A new key must be added both to the condition
          // above and to this chain.
          uint8_t& field = key == "destructible" ? place.destructible
                           : key == "body"       ? place.body
                           : key == "listener"   ? place.listener
                           : key == "objectflag" ? place.objectFlag
                           : key == "vulnerability" ? place.vulnerability
                                                 : place.display;
          field = static_cast<uint8_t>(n);
        } else {
          return fail("unknown key '" + key + "' for place");
        }
      }
      scene->placements.push_back(place);
      continue;
    }
    if ((verb != "node" && verb != "object" && verb != "lod" && verb != "window" && verb != "setting") ||
        words.size() < 2)
      return fail("unknown or malformed instruction '" + verb + "'");
    SampleSceneNode node;
    // The special kinds are game objects as well, so they accept the object keys and get the
    // object fields. Code that sorts nodes by kind must therefore test the special flags before
    // this one.
    node.gameObject = verb == "object" || verb == "lod" || verb == "window" || verb == "setting";
    node.lodObject = verb == "lod";
    node.windowObject = verb == "window";
    node.renderSettingObject = verb == "setting";
    node.nameHash = SceneHashOf(words[1]);
    for (size_t i = 2; i < words.size();) {
      const std::string& key = words[i];
      const size_t values = key == "at" ? 3 : 1;
      // The last value sits at i + values and must lie inside the line. In "node A at 1 2", i is 2
      // and three values are needed, so 5 >= 5 fails.
      if (i + values >= words.size()) return fail("key '" + key + "' lacks its value");
      long number_value = 0;
      if (key == "parent") {
        // This node is not in the list yet, so it cannot find itself. A parent's index is thus
        // lower than its child's, which rules out cycles.
        node.parent = LatestNamed(*scene, SceneHashOf(words[i + 1]));
        if (node.parent < 0) return fail("parent '" + words[i + 1] + "' is not declared before");
      } else if (key == "at") {
        for (size_t k = 0; k < 3; ++k) {
          if (!SceneParseFloat(words[i + 1 + k], &node.at[k])) return fail("bad position");
        }
      } else if (key == "attribute") {
        if (!ParseNumber(words[i + 1], 0, 0x7F, &number_value)) return fail("attribute outside 0 to 127");
        node.attribute = static_cast<uint32_t>(number_value);
      } else if (key == "flags") {
        // The limit is the largest value a 32-bit long can hold, so the top bit cannot be set from
        // the text.
        if (!ParseNumber(words[i + 1], 0, 0x7FFFFFFF, &number_value)) return fail("bad node flags");
        node.flags = static_cast<uint32_t>(number_value);
      } else if (key == "objectflags" && node.gameObject) {
        if (!ParseNumber(words[i + 1], 0, 0xFFFF, &number_value)) return fail("bad object flags");
        node.objectFlags = static_cast<uint16_t>(number_value);
      } else if ((key == "hitpoints" || key == "maximum") && node.gameObject) {
        if (!ParseNumber(words[i + 1], -1, 0x7FFF, &number_value)) return fail("bad " + key);
        (key == "hitpoints" ? node.hitPoints : node.maximum) = static_cast<int16_t>(number_value);
      } else if (key == "model" && node.gameObject) {
        node.modelHash = SceneHashOf(words[i + 1]);
      } else {
        return fail("unknown key '" + key + "' for " + verb);
      }
      // Skips the key and its values: four words for "at", two for the others.
      i += 1 + values;
    }
    scene->nodes.push_back(node);
  }
  return true;
}

void AddSampleSceneRecords(LevelPackageWriter& writer, const SampleScene& scene) {
  // Nothing is lost by leaving here, as templates and placements cannot exist without a declared
  // node.
  if (scene.nodes.empty()) return;
  int32_t plain = 0;
  int32_t objects = 0;
  int32_t lods = 0;
  int32_t windows = 0;
  int32_t settings = 0;
  // Counts the nodes of each kind, since a section's size is needed when it is added. The order of
  // tests must match the one that assigns the records below; otherwise a node could be counted in
  // one section and written past the end of another.
  for (const SampleSceneNode& node : scene.nodes)
    ++(node.windowObject           ? windows
       : node.lodObject            ? lods
       : node.renderSettingObject  ? settings
       : node.gameObject           ? objects
                                   : plain);
  // A kind without nodes gets no section. Its start of 0 is never used, since no node picks that
  // branch later.
  const uint32_t plain_first = plain > 0 ? writer.AddSection(package_section::kSceneNodes, plain) : 0;
  const uint32_t object_first = objects > 0 ? writer.AddSection(package_section::kGameObjects, objects) : 0;
  const uint32_t lod_first = lods > 0 ? writer.AddSection(package_section::kLodObjects, lods) : 0;
  const uint32_t setting_first =
      settings > 0 ? writer.AddSection(package_section::kRenderSettingObjects, settings) : 0;
  const uint32_t window_first = windows > 0 ? writer.AddSection(package_section::kWindows, windows) : 0;
  int32_t next_setting = 0;
  int32_t next_lod = 0;
  int32_t next_window = 0;
  // Each node's record offset and world translation.
  std::vector<uint32_t> record(scene.nodes.size());
  // One pass is enough because a parent comes before its children and its world position is
  // already known.
  std::vector<std::array<float, 3>> world(scene.nodes.size());
  int32_t next_plain = 0;
  int32_t next_object = 0;
  for (size_t i = 0; i < scene.nodes.size(); ++i) {
    const SampleSceneNode& node = scene.nodes[i];
    // Takes the next free record in the section of the node's kind, so records keep the
    // declaration order within each section. The offsets are all settled before any record is
    // written, because links can cross sections.
    record[i] = node.windowObject ? window_first + PackageSectionRecordSize(package_section::kWindows) *
                                                       static_cast<uint32_t>(next_window++)
                : node.lodObject ? lod_first + PackageSectionRecordSize(package_section::kLodObjects) *
                                                 static_cast<uint32_t>(next_lod++)
                : node.renderSettingObject
                    ? setting_first + PackageSectionRecordSize(package_section::kRenderSettingObjects) *
                                          static_cast<uint32_t>(next_setting++)
                : node.gameObject ? object_first + PackageSectionRecordSize(package_section::kGameObjects) *
                                                       static_cast<uint32_t>(next_object++)
                                  : plain_first + PackageSectionRecordSize(package_section::kSceneNodes) *
                                                      static_cast<uint32_t>(next_plain++);
    for (int k = 0; k < 3; ++k) {
      const float base =
          node.parent >= 0 ? world[static_cast<size_t>(node.parent)][static_cast<size_t>(k)] : 0.0f;
      // Positions simply add up, as no node has a rotation or scale: a child at (1, 2, 0) under a
      // parent at (10, 0, 0) stands at (11, 2, 0).
      world[i][static_cast<size_t>(k)] = base + node.at[k];
    }
  }
  // Remembers the child linked last under each node, so that the next one can be chained to it
  // without walking the list.
  std::vector<int> last_child(scene.nodes.size(), -1);
  for (size_t i = 0; i < scene.nodes.size(); ++i) {
    const SampleSceneNode& node = scene.nodes[i];
    const uint32_t r = record[i];
    writer.PutU32(r + kRefCount, 1);
    writer.PutU32(r + kName, node.nameHash);
    for (uint32_t k = 0; k < 4; ++k) {
      // A step of 20 bytes is one row of four floats plus one column, so this sets the diagonal of
      // both 4 x 4 matrices. Only the diagonal and the translation are written; the other elements
      // keep what the section held.
      writer.PutF32(r + kLocal + 20 * k, 1.0f);
      writer.PutF32(r + kWorld + 20 * k, 1.0f);
    }
    for (uint32_t k = 0; k < 3; ++k) {
      // The translation is the fourth row, which starts 48 bytes into the matrix.
      writer.PutF32(r + kLocal + 48 + 4 * k, node.at[k]);
      writer.PutF32(r + kWorld + 48 + 4 * k, world[i][k]);
    }
    writer.PutU32(r + kRenderMask, 1);
    writer.PutU32(r + kFlags, node.flags);
    writer.PutU32(r + kPackedWord, node.attribute);
    // These offsets belong to the game-object part, so a plain node must not reach them.
    if (node.gameObject) {
      writer.PutU16(r + kHitPoints, static_cast<uint16_t>(node.hitPoints));
      writer.PutU16(r + kMaximum, static_cast<uint16_t>(node.maximum));
      // The starting hit points go into two fields, the current value and the spawn value.
      writer.PutU16(r + kSpawnHitPoints, static_cast<uint16_t>(node.hitPoints));
      writer.PutU16(r + kFlagWord, node.objectFlags);
      writer.PutU32(r + kModelHash, node.modelHash);
      // A level-of-detail object fades out from 45 units until its
      // placement gives its own distance.
      if (node.lodObject) writer.PutU16(r + 242, 45);
    }
    if (node.parent < 0) continue;
    const size_t parent = static_cast<size_t>(node.parent);
    writer.PutPointer(r + kParent, record[parent]);
    // Children keep their declaration order. If A has B and then C, A's first child is B, B's next
    // sibling is C, and both point to A as their parent. Nodes without a parent are not chained to
    // one another.
    if (last_child[parent] < 0) {
      writer.PutPointer(record[parent] + kFirstChild, r);
    } else {
      writer.PutPointer(record[static_cast<size_t>(last_child[parent])] + kNextSibling, r);
    }
    last_child[parent] = static_cast<int>(i);
  }
  if (!scene.placements.empty()) {
    // The placement records (44 bytes each).
    const uint32_t first =
        writer.AddSection(package_section::kPlacedObjects, static_cast<int32_t>(scene.placements.size()));
    for (size_t i = 0; i < scene.placements.size(); ++i) {
      const SampleScenePlacement& place = scene.placements[i];
      const uint32_t r = first + PackageSectionRecordSize(package_section::kPlacedObjects) * static_cast<uint32_t>(i);
      // The record holds both a pointer to the node and its name hash, taken from the same node so
      // that the two agree.
      writer.PutPointer(r, record[static_cast<size_t>(place.node)]);
      writer.PutU32(r + 4, scene.nodes[static_cast<size_t>(place.node)].nameHash);
      writer.PutU32(r + 8, place.healthKey);
      writer.PutU32(r + 12, place.kindHash);
      writer.PutU32(r + 20, static_cast<uint32_t>(place.region));
      writer.PutF32(r + 24, place.percent);
      writer.PutF32(r + 32, place.lodDistance);
      writer.PutU8(r + 36, place.destructible);
      writer.PutU8(r + 37, place.body);
      writer.PutU8(r + 38, place.listener);
      writer.PutU8(r + 39, place.objectFlag);
      writer.PutU8(r + 40, place.vulnerability);
      writer.PutU8(r + 41, place.display);
    }
  }
  if (!scene.templates.empty()) {
    const uint32_t first =
        writer.AddSection(package_section::kTemplates, static_cast<int32_t>(scene.templates.size()));
    for (size_t i = 0; i < scene.templates.size(); ++i) {
      const uint32_t r =
          first + PackageSectionRecordSize(package_section::kTemplates) * static_cast<uint32_t>(i);
      writer.PutU32(r, scene.templates[i].nameHash);
      // The root may be of any node kind, since record holds offsets from all the node sections.
      writer.PutPointer(r + 4, record[static_cast<size_t>(scene.templates[i].root)]);
    }
  }
}

bool AddSampleScene(LevelPackageWriter& writer, const fs::path& folder, std::string* error,
                    const std::string& moreLines) {
  const fs::path path = folder / "scene.txt";
  bool present = false;
  std::string text;
  if (!ReadOptionalSource(path, &present, &text, error)) return false;
  if (!moreLines.empty()) text += "\n" + moreLines;
  if (!present && moreLines.empty()) return true;
  SampleScene scene;
  // Parsing finishes before anything is written, so a bad line adds no section to the package.
  if (!ParseSampleScene(text, path.string(), &scene, error)) return false;
  AddSampleSceneRecords(writer, scene);
  return true;
}
