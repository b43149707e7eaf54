#include "content/level_load_data_root.h"

#include "content/shell_background_source.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "content/cinematic_file_writer.h"
#include "content/nav_collision_agreement.h"
#include "content/nav_source.h"
#include "content/vehicle_stream_writer.h"
#include "content/front_end_data_root.h"
#include "foundation/level/instruction_lines.h"
#include "content/level_object_file_source.h"
#include "core/debug/log.h"
#include "content/package_writer.h"
#include "content/sample_movies.h"
#include "foundation/profile/campaign_file.h"
#include "content/sample_animation.h"
#include "content/sample_fonts.h"
#include "content/sample_hud_settings.h"
#include "content/sample_geometry.h"
#include "content/sample_light_map.h"
#include "content/sample_materials.h"
#include "content/sample_mesh_subsets.h"
#include "content/sample_meshes.h"
#include "content/sample_occluders.h"
#include "content/particle_template_source.h"
#include "content/sample_mission_names.h"
#include "content/sample_physics.h"
#include "content/sample_scene.h"
#include "content/sample_sky.h"
#include "content/sample_sounds.h"
#include "content/sample_texts.h"
#include "content/sample_textures.h"
#include "core/text/crc_string.h"
#include "content/level_collision_source.h"
#include "content/mission_source.h"
#include "content/menu_layout_source.h"
#include "world/light_tree.h"

namespace fs = std::filesystem;

namespace {

bool ReadBytes(const fs::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path.string();
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

std::vector<fs::path> SortedFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The health table's reader drops a "[Health]" line that ends in a carriage
// return and a last line without a line feed: the file goes into the
// package with line feeds only, ending in one.
std::vector<uint8_t> HealthFileLines(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out;
  out.reserve(bytes.size() + 1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] == '\n')) continue;
    out.push_back(bytes[i]);
  }
  if (!out.empty() && out.back() != '\n') out.push_back('\n');
  return out;
}

bool CompileLightTreeText(std::vector<uint8_t>* bytes, const std::string& where, std::string* error);

bool AddFolder(LevelPackageWriter& writer, const fs::path& folder, bool loading, std::string* error) {
  for (const fs::path& file : SortedFiles(folder)) {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(file, &bytes, error)) return false;
    if (file.filename() == "health.ini") bytes = HealthFileLines(bytes);
    if (file.filename() == "level.ltr" && !CompileLightTreeText(&bytes, file.string(), error)) return false;
    if (loading)
      writer.AddLoadingFile(file.filename().string(), bytes);
    else
      writer.AddResidentFile(file.filename().string(), bytes);
  }
  return true;
}

// Each recorded drive's description, streams/NAME.txt, becomes the loading
// file "NAME.stream" of the resident directory (a drive plays at any time
// in the level).
bool AddVehicleStreams(LevelPackageWriter& writer, const fs::path& folder, std::string* error) {
  for (const fs::path& file : SortedFiles(folder)) {
    if (file.extension() != ".txt") continue;
    std::vector<uint8_t> text;
    std::vector<uint8_t> stream;
    if (!ReadBytes(file, &text, error) ||
        !CompileVehicleStreamSource(std::string(text.begin(), text.end()), file.string(), &stream, error))
      return false;
    writer.AddResidentFile(file.stem().string() + ".stream", stream);
  }
  return true;
}

constexpr const char* kMenuLayoutSourceName = "menu_layout.txt";
// The published text variables the layout's editors are checked against.
constexpr const char* kTextVariableManifestName = "text_variables.txt";

bool CompileMenuLayoutFolder(const fs::path& folder, std::vector<uint8_t>* layout, std::string* error) {
  std::vector<uint8_t> text;
  if (!ReadBytes(folder / kMenuLayoutSourceName, &text, error)) return false;
  std::map<uint32_t, uint32_t> variables;
  const bool with_manifest = fs::exists(folder / kTextVariableManifestName);
  if (with_manifest) {
    std::vector<uint8_t> manifest;
    if (!ReadBytes(folder / kTextVariableManifestName, &manifest, error) ||
        !ReadTextVariableManifest(std::string(manifest.begin(), manifest.end()),
                                  (folder / kTextVariableManifestName).string(), &variables, error))
      return false;
  }
  std::vector<std::string> warnings;
  const bool compiled =
      CompileMenuLayoutSource(std::string(text.begin(), text.end()), (folder / kMenuLayoutSourceName).string(),
                              layout, error, with_manifest ? &variables : nullptr, &warnings);
  for (const std::string& warning : warnings) LOG_WARN(logcat::kFiles, "%s", warning.c_str());
  return compiled;
}

bool ParseUnsigned(const std::string& word, uint32_t* value) {
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(word.c_str(), &end, 0);
  if (word.empty() || *end != '\0' || parsed > 0xFFFFFFFFull) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

// Words of one instruction line after its verb, as floats or hashes.
bool ParseFloats(const std::vector<std::string>& words, size_t first, size_t count, float* out) {
  if (words.size() < first + count) return false;
  for (size_t i = 0; i < count; ++i) {
    char* end = nullptr;
    out[i] = std::strtof(words[first + i].c_str(), &end);
    if (words[first + i].empty() || *end != '\0') return false;
  }
  return true;
}

// A "level.ltr" written as text, one record a line: "item LIGHT MINX MAXX
// MINY MAXY MINZ MAXZ", "leaf ITEM...", "split x|z VALUE BELOW ABOVE"
// (nodes in index order). The indices are written as they stand, so a
// level can carry a tree that the game must refuse.
bool CompileLightTreeText(std::vector<uint8_t>* bytes, const std::string& where, std::string* error) {
  std::istringstream lines(std::string(bytes->begin(), bytes->end()));
  std::vector<uint8_t> items, nodes;
  int item_count = 0, node_count = 0, number = 0;
  auto u32 = [](std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto f32 = [&](std::vector<uint8_t>& out, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u32(out, bits);
  };
  auto i16 = [](std::vector<uint8_t>& out, long v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  };
  std::string line;
  while (std::getline(lines, line)) {
    ++number;
    const std::vector<std::string> words = InstructionWords(line);
    if (words.empty()) continue;
    auto fail = [&] {
      *error = where + ": line " + std::to_string(number) + ": malformed light tree record";
      return false;
    };
    float values[6] = {};
    if (words[0] == "item" && words.size() == 8) {
      uint32_t light = 0;
      if (!ParseUnsigned(words[1], &light) || !ParseFloats(words, 2, 6, values)) return fail();
      u32(items, light);
      items.push_back(0);
      for (float v : values) f32(items, v);
      ++item_count;
    } else if (words[0] == "leaf") {
      u32(nodes, 4u | static_cast<uint32_t>(words.size() - 1) << 3);
      f32(nodes, 0.0f);
      for (size_t i = 1; i < words.size(); ++i) i16(nodes, std::strtol(words[i].c_str(), nullptr, 0));
      ++node_count;
    } else if (words[0] == "split" && words.size() == 5 && (words[1] == "x" || words[1] == "z")) {
      if (!ParseFloats(words, 2, 1, values)) return fail();
      u32(nodes, words[1] == "x" ? 1u : 0u);
      f32(nodes, values[0]);
      i16(nodes, std::strtol(words[3].c_str(), nullptr, 0));
      i16(nodes, std::strtol(words[4].c_str(), nullptr, 0));
      ++node_count;
    } else {
      return fail();
    }
  }
  std::vector<uint8_t> out;
  u32(out, kLightTreeMagic);
  i16(out, item_count);
  out.insert(out.end(), items.begin(), items.end());
  i16(out, node_count);
  out.insert(out.end(), nodes.begin(), nodes.end());
  *bytes = std::move(out);
  return true;
}

// The package's own records, from "package.txt" (see the header): palettes,
// lights and the fonts it names.
bool AddPackageRecords(LevelPackageWriter& writer, const std::string& text, const std::string& where,
                       std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = where + ": line " + std::to_string(number) + ": " + why;
    return false;
  };
  struct Light {
    float values[9];
    uint32_t word;
  };
  std::vector<Light> lights;
  std::vector<uint32_t> fonts;
  uint32_t palettes = 0;
  while (std::getline(lines, line)) {
    ++number;
    const std::vector<std::string> words = InstructionWords(line);
    if (words.empty()) continue;
    const std::string& verb = words[0];
    float values[9] = {};
    if (verb == "palettes" && words.size() == 2) {
      if (!ParseUnsigned(words[1], &palettes) || palettes > 256) return fail("bad palette count");
    } else if (verb == "light" && words.size() == 10) {
      uint32_t word = 0;
      if (!ParseFloats(words, 1, 8, values) || !ParseUnsigned(words[9], &word)) return fail("bad light");
      Light light{};
      for (int i = 0; i < 8; ++i) light.values[i] = values[i];
      light.word = word;
      lights.push_back(light);
    } else if ((verb == "ambient" && words.size() == 5) ||
               ((verb == "sun" || verb == "fill") && words.size() == 8)) {
      if (!ParseFloats(words, 1, words.size() - 1, values)) return fail("bad " + verb);
      const uint32_t colour = verb == "ambient" ? package_header::kAmbientColour
                              : verb == "sun"   ? package_header::kKeyLightColour
                                                : package_header::kFillLightColour;
      for (int i = 0; i < 4; ++i) writer.SetHeaderF32(colour + 4 * static_cast<uint32_t>(i), values[i]);
      if (verb != "ambient") {
        const uint32_t direction =
            verb == "sun" ? package_header::kKeyLightDirection : package_header::kFillLightDirection;
        for (int i = 0; i < 3; ++i)
          writer.SetHeaderF32(direction + 4 * static_cast<uint32_t>(i), values[4 + i]);
      }
    } else if (verb == "font" && words.size() == 2) {
      fonts.push_back(CrcString(0, words[1].c_str()));
    } else {
      return fail("unknown or malformed instruction '" + verb + "'");
    }
  }

  if (palettes > 0) writer.AddSection(package_section::kPalettes, static_cast<int32_t>(palettes), 16);
  if (!lights.empty()) {
    const uint32_t first =
        writer.AddSection(package_section::kPointLights, static_cast<int32_t>(lights.size()));
    for (size_t i = 0; i < lights.size(); ++i) {
      const uint32_t r = first + 36 * static_cast<uint32_t>(i);
      for (uint32_t k = 0; k < 8; ++k) writer.PutF32(r + 4 * k, lights[i].values[k]);
      writer.PutU32(r + 0x20, lights[i].word);
    }
    // The level's light tree over the same point lights, in this order.
    std::vector<LightTreeSourceLight> sources;
    for (const Light& light : lights)
      sources.push_back(LightTreeSourceLight{{light.values[4], light.values[5], light.values[6]}, light.values[7]});
    writer.AddLoadingFile("level.ltr", BuildLightTreeFile(sources));
  }
  if (!fonts.empty()) {
    const uint32_t first = writer.AddSection(package_section::kFonts, static_cast<int32_t>(fonts.size()), 4);
    for (size_t i = 0; i < fonts.size(); ++i) writer.PutU32(first + 4 * static_cast<uint32_t>(i), fonts[i]);
  }
  return true;
}

// A level's collision.mesh, when it has one: its triangle section in the
// image and its "level.mopp" among the loading files.
bool AddLevelCollision(LevelPackageWriter& writer, const fs::path& folder, std::string* error) {
  std::error_code ec;
  if (!fs::is_regular_file(folder / "collision.mesh", ec)) return true;
  std::vector<uint8_t> text;
  if (!ReadBytes(folder / "collision.mesh", &text, error)) return false;
  LevelCollisionSource collision;
  if (!ParseLevelCollisionSource(std::string(text.begin(), text.end()), (folder / "collision.mesh").string(),
                                 &collision, error))
    return false;
  writer.SetTriangleSection(LevelCollisionSection(collision));
  writer.AddLoadingFile("level.mopp", LevelCollisionMoppFile(collision));
  return true;
}

// A level with both a navigation and a collision source: where soldiers
// walk and take cover must be where the collision (and the picture drawn from
// it) is open or solid; false with every place they disagree.
bool CheckLevelShapesAgree(const fs::path& folder, const std::string& navigationText, std::string* error) {
  std::error_code ec;
  if (!fs::is_regular_file(folder / "collision.mesh", ec)) return true;
  NavSource navigation;
  LevelCollisionSource collision;
  if (!ParseNavSource(navigationText, (folder / "navigation.txt").string(), &navigation, error) ||
      !ReadSampleCollision(folder, &collision, error))
    return false;
  std::vector<std::string> findings;
  CheckNavAgainstCollision(navigation.cells, collision, &findings);
  if (findings.empty()) return true;
  *error = (folder / "navigation.txt").string() + " and collision.mesh disagree:";
  for (const std::string& finding : findings) *error += "\n  " + finding;
  return false;
}

// The level's mission source, compiled into script, trigger and box records
// at the end of its level object file: its records must name what the level
// has, and its spawn count limits are coded with the level's id.
// A match copy's own "mission.txt" follows the copied level's, compiled with
// it (its records may watch the copied level's triggers).
bool AddMissionSource(const fs::path& folder, const fs::path& copy, const std::string& levelName,
                      const std::string& objectsText, std::vector<uint8_t>* objects, std::string* error) {
  bool present = false;
  std::string text;
  if (!ReadOptionalSource(folder / "mission.txt", &present, &text, error)) return false;
  std::string name = (folder / "mission.txt").string();
  if (!copy.empty()) {
    bool own = false;
    std::string added;
    if (!ReadOptionalSource(copy / "mission.txt", &own, &added, error)) return false;
    if (own) {
      if (!text.empty() && text.back() != '\n') text += '\n';
      text += added;
      name += " + " + (copy / "mission.txt").string();
      present = true;
    }
  }
  if (!present) return true;
  std::vector<MissionChunk> chunks;
  if (!CompileLevelMission(text, objectsText, CrcString(0, levelName.c_str()), name, &chunks, error))
    return false;
  AppendMissionChunks(chunks, objects);
  return true;
}

// `copy`: the folder of a match copy built from `folder`'s sources (empty
// for a level built from its own); its "objects.txt" and "mission.txt", when
// present, add to the copied level's.
bool BuildPackage(const fs::path& folder, const std::string& levelName, const std::vector<SampleTexture>& textures,
                  const fs::path& target, std::string* error, const fs::path& copy = fs::path()) {
  LevelPackageWriter writer;
  if (!AddSampleTextures(writer, folder, textures, error)) return false;
  if (!AddSampleTexts(writer, folder, CrcString(0, levelName.empty() ? "Shell" : levelName.c_str()), error))
    return false;
  std::error_code exists_error;
  if (fs::exists(folder / "package.txt", exists_error)) {
    std::vector<uint8_t> text;
    if (!ReadBytes(folder / "package.txt", &text, error)) return false;
    if (!AddPackageRecords(writer, std::string(text.begin(), text.end()), (folder / "package.txt").string(),
                           error))
      return false;
  }
  if (!levelName.empty()) {
    std::vector<uint8_t> text;
    if (!ReadBytes(folder / "objects.txt", &text, error)) return false;
    std::error_code own_error;
    if (!copy.empty() && fs::is_regular_file(copy / "objects.txt", own_error)) {
      std::vector<uint8_t> added;
      if (!ReadBytes(copy / "objects.txt", &added, error)) return false;
      if (!text.empty() && text.back() != '\n') text.push_back('\n');
      text.insert(text.end(), added.begin(), added.end());
    }
    std::vector<uint8_t> objects;
    std::string why;
    if (!BuildLevelObjectFileFromText(std::string(text.begin(), text.end()), &objects, &why)) {
      *error = (folder / "objects.txt").string() + ": " + why;
      return false;
    }
    if (!AddMissionSource(folder, copy, levelName, std::string(text.begin(), text.end()), &objects, error))
      return false;
    writer.AddLoadingFileHash(CrcString(0, levelName.c_str()), objects);
  }
  if (!AddFolder(writer, folder / "loading", true, error) || !AddFolder(writer, folder / "resident", false, error))
    return false;
  if (!AddVehicleStreams(writer, folder / "streams", error)) return false;
  AddSampleHUDSettings(writer);
  // The screen layout, compiled from its text.
  std::error_code layout_error;
  if (fs::is_regular_file(folder / kMenuLayoutSourceName, layout_error)) {
    std::vector<uint8_t> layout;
    if (!CompileMenuLayoutFolder(folder, &layout, error)) return false;
    writer.AddResidentFile("menu.ui", layout);
  }
  // The front end's bank "Shell.mbk": its animated background and timed
  // lines, compiled from their text.
  if (levelName.empty() && fs::is_regular_file(folder / kShellBackgroundSourceName, layout_error)) {
    std::vector<uint8_t> text;
    if (!ReadBytes(folder / kShellBackgroundSourceName, &text, error)) return false;
    std::vector<uint8_t> bank;
    if (!BuildShellBackgroundBank(std::string(text.begin(), text.end()), &bank, error)) return false;
    writer.AddResidentFile("Shell.mbk", bank);
  }
  if (!AddLevelCollision(writer, folder, error)) return false;
  // The sample fonts (data/fonts) go into every package.
  const fs::path root = levelName.empty() ? folder.parent_path() : folder.parent_path().parent_path();
  // A level's menus (pause, overlays, scores) use the front end's layout.
  if (!levelName.empty() && fs::is_regular_file(root / "shell" / kMenuLayoutSourceName, layout_error)) {
    std::vector<uint8_t> layout;
    if (!CompileMenuLayoutFolder(root / "shell", &layout, error)) return false;
    writer.AddResidentFile("menu.ui", layout);
    // So do the lists and the credits the menus read as they start (the
    // game state starts them with only its level's package mounted).
    for (const char* name : {"battledrills.dat", "credits.dat"}) {
      const fs::path file = root / "shell" / "resident" / name;
      if (!fs::is_regular_file(file, layout_error)) continue;
      std::vector<uint8_t> bytes;
      if (!ReadBytes(file, &bytes, error)) return false;
      writer.AddResidentFile(name, bytes);
    }
  }
  if (!AddSampleFonts(writer, root / "fonts", error)) return false;
  // The front end's own fonts (the credits') go into its package only.
  if (levelName.empty() && fs::is_directory(folder / "fonts", layout_error) &&
      !AddSampleFonts(writer, folder / "fonts", error))
    return false;
  std::string animationScene;
  if (!AddSampleAnimation(writer, folder, &animationScene, error)) return false;
  if (!AddSampleScene(writer, folder, error, animationScene)) return false;
  if (!AddSamplePhysics(writer, folder, error)) return false;
  if (!AddSampleGeometry(writer, folder, error)) return false;
  if (!AddSampleMeshes(writer, folder, error)) return false;
  if (!AddSampleMaterials(writer, folder, error)) return false;
  if (!AddSampleMeshSubsets(writer, folder, error)) return false;
  if (!AddSampleOccluders(writer, folder, error)) return false;
  if (!AddSampleSounds(writer, folder, error)) return false;
  if (!AddSampleSky(writer, folder, error)) return false;
  if (levelName.empty() && !AddSampleLogoMovies(writer, error)) return false;
  // The particle templates of every level (section 24).
  if (!levelName.empty() && !AddSampleParticleTemplates(writer, root / "effects", error)) return false;
  // The navigation: "level.cell" and the outline table from the polygons.
  std::error_code ec;
  if (fs::exists(folder / "navigation.txt", ec)) {
    std::vector<uint8_t> text;
    if (!ReadBytes(folder / "navigation.txt", &text, error)) return false;
    std::vector<uint8_t> cells;
    std::vector<NavOutlineSource> outlines;
    if (!CompileNavSource(std::string(text.begin(), text.end()), (folder / "navigation.txt").string(), &cells,
                          &outlines, error))
      return false;
    writer.AddLoadingFile("level.cell", cells);
    AddNavOutlinesToPackage(writer, outlines);
    if (!CheckLevelShapesAgree(folder, std::string(text.begin(), text.end()), error)) return false;
  }
  return WriteBytes(target, writer.Build(false), error);
}

// The folder a level's package is built from: its own, or, when it holds a
// "copy.txt" naming another level folder beside it ("from NAME"), that
// level's sources under this level's name (a match copy of a level).
bool LevelSourceFolder(const fs::path& level, fs::path* sources, std::string* error) {
  *sources = level;
  std::error_code ec;
  const fs::path copy = level / "copy.txt";
  if (!fs::is_regular_file(copy, ec)) return true;
  std::vector<uint8_t> text;
  if (!ReadBytes(copy, &text, error)) return false;
  std::istringstream lines(std::string(text.begin(), text.end()));
  std::string line;
  std::string from;
  while (std::getline(lines, line)) {
    const std::vector<std::string> words = InstructionWords(line);
    if (words.empty()) continue;
    if (words.size() != 2 || words[0] != "from" || !from.empty()) {
      *error = copy.string() + ": expected one line \"from LEVEL\"";
      return false;
    }
    from = words[1];
  }
  const bool plain = !from.empty() && from.find_first_of("/\\.:") == std::string::npos;
  if (!plain || from == level.filename().string() || !fs::is_directory(level.parent_path() / from, ec) ||
      fs::is_regular_file(level.parent_path() / from / "copy.txt", ec)) {
    *error = copy.string() + ": '" + from + "' is not another level folder beside it";
    return false;
  }
  *sources = level.parent_path() / from;
  return true;
}

}  // namespace

bool ParseCampaignDescription(const std::string& text, const std::string& fileName, CampaignFileSpec* layout,
                              std::string* error) {
  *layout = CampaignFileSpec{};
  layout->fileName = fileName;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = fileName + ": line " + std::to_string(number) + ": " + why;
    return false;
  };
  std::vector<std::pair<uint32_t, std::u16string>> texts;
  while (std::getline(lines, line)) {
    ++number;
    const std::vector<std::string> words = InstructionWords(line);
    if (words.empty()) continue;
    const std::string& verb = words[0];
    if (verb == "language" && words.size() == 2) {
      layout->languages.push_back(words[1]);
    } else if (verb == "id" && words.size() == 2) {
      // The campaign's list key: its id is the key's name hash (the file's
      // name when there is none).
      layout->campaignId = CrcString(0, words[1].c_str());
    } else if (verb == "separate" && words.size() == 2) {
      if (!ParseUnsigned(words[1], &layout->separateChapters)) return fail("bad count");
    } else if (verb == "chapter" && words.size() == 1) {
      CampaignChapterSpec chapter;
      chapter.id = CrcString(0, (fileName + "_chapter" + std::to_string(layout->chapters.size() + 1)).c_str());
      layout->chapters.push_back(chapter);
    } else if (verb == "replacements" && words.size() >= 3) {
      // replacements LIST NAME...: the chapter's replacement list LIST (0 to
      // 7), at most ten soldiers' names in order.
      if (layout->chapters.empty()) return fail("replacements before any chapter");
      uint32_t list = 0;
      if (!ParseUnsigned(words[1], &list) || list >= CampaignChapterSpec::kReplacementLists)
        return fail("replacement list '" + words[1] + "' is not 0 to 7");
      if (words.size() - 2 > CampaignChapterSpec::kReplacementsPerList)
        return fail("more than ten replacements in list " + words[1]);
      uint32_t* entries = layout->chapters.back().replacements[list];
      std::fill(entries, entries + CampaignChapterSpec::kReplacementsPerList, 0u);
      for (size_t i = 2; i < words.size(); ++i) entries[i - 2] = CrcString(0, words[i].c_str());
    } else if (verb == "level" && words.size() >= 2) {
      if (layout->chapters.empty()) return fail("a level before any chapter");
      CampaignLevelSpec level;
      level.name = words[1];
      level.chapterNumber = static_cast<uint32_t>(layout->chapters.size());
      for (size_t i = 2; i + 1 < words.size() + 1; i += 2) {
        if (i + 1 >= words.size()) return fail("'" + words[i] + "' has no value");
        if (words[i] == "id") {
          // The level's own key, when another campaign lists the same
          // package: the id is the key's name hash (the package name's
          // otherwise).
          level.id = CrcString(0, words[i + 1].c_str());
          continue;
        }
        uint32_t value = 0;
        if (!ParseUnsigned(words[i + 1], &value)) return fail("bad number '" + words[i + 1] + "'");
        if (words[i] == "chapter")
          level.chapterNumber = value;
        else if (words[i] == "flags")
          level.flags = value;
        else
          return fail("unknown level field '" + words[i] + "'");
      }
      layout->chapters.back().levels.push_back(level);
    } else if ((verb == "intro" || verb == "ending") && words.size() == 2) {
      if (layout->chapters.empty() || layout->chapters.back().levels.empty()) return fail("a movie before any level");
      if (words[1].size() > LevelRecord::kMovieNameSize) return fail("movie name '" + words[1] + "' too long");
      CampaignLevelSpec& level = layout->chapters.back().levels.back();
      (verb == "intro" ? level.introMovie : level.endingMovie) = words[1];
    } else if (verb == "faction" && words.size() >= 2) {
      // faction NAME [name KEY] [colour AARRGGBB] [briefing KEY]: the name
      // and briefing keys are stored as their hashes, the colour as it
      // stands (the lobby's rows and briefing show them).
      if (layout->chapters.empty() || layout->chapters.back().levels.empty()) return fail("a faction before any level");
      CampaignFactionSpec faction;
      faction.hash = CrcString(0, words[1].c_str());
      if (words.size() % 2 != 0) return fail("faction " + words[1] + ": a word without its value");
      for (size_t i = 2; i + 1 < words.size(); i += 2) {
        const std::string& value = words[i + 1];
        if (words[i] == "name") {
          faction.word1 = CrcString(0, value.c_str());
        } else if (words[i] == "briefing") {
          faction.briefingKey = CrcString(0, value.c_str());
        } else if (words[i] == "colour") {
          if (value.size() != 8 || !std::all_of(value.begin(), value.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
              }))
            return fail("faction colour '" + value + "' is not eight hex digits");
          faction.colour = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
        } else {
          return fail("unknown faction word '" + words[i] + "'");
        }
      }
      CampaignLevelSpec& level = layout->chapters.back().levels.back();
      if (level.defaultFaction == 0) level.defaultFaction = faction.hash;
      level.factions.push_back(faction);
    } else if (verb == "slot" && (words.size() == 4 || words.size() == 5)) {
      if (layout->chapters.empty() || layout->chapters.back().levels.empty() ||
          layout->chapters.back().levels.back().factions.empty())
        return fail("a slot before any faction");
      CampaignSlotSpec slot;
      slot.hash = CrcString(0, words[1].c_str());
      if (!ParseUnsigned(words[2], &slot.valueA) || !ParseUnsigned(words[3], &slot.valueB))
        return fail("bad slot values");
      if (words.size() == 5) {
        if (words[4] != "closed") return fail("unknown slot word '" + words[4] + "'");
        slot.closed = true;
      }
      layout->chapters.back().levels.back().factions.back().slots.push_back(slot);
    } else if (verb == "option" && words.size() >= 5) {
      // option COUNT NAME VALUE TEXT [VALUE TEXT]...: a versus campaign's
      // option in the chapter: COUNT -1 (never allowed) or 1 (on/off) with
      // one value, or 2 to 6 values to choose from; NAME, each VALUE and
      // each TEXT are keys, stored as their hashes.
      if (layout->chapters.empty()) return fail("an option before any chapter");
      char* end = nullptr;
      const long parsed = std::strtol(words[1].c_str(), &end, 10);
      if (end == words[1].c_str() || *end != 0 || (parsed != -1 && (parsed < 1 || parsed > 6)))
        return fail("option count '" + words[1] + "' is not -1 or 1 to 6");
      const int32_t count = static_cast<int32_t>(parsed);
      const size_t pairs = count >= 2 ? static_cast<size_t>(count) : 1;
      if (words.size() != 3 + 2 * pairs)
        return fail("option " + words[2] + " needs " + std::to_string(pairs) + " value and text pair(s)");
      CampaignChapterExtraSpec option;
      option.kind = count;
      option.value = CrcString(0, words[3].c_str());
      option.words.assign(12, 0u);
      option.words[0] = CrcString(0, words[2].c_str());
      for (size_t v = 0; v < pairs; ++v) {
        if (v > 0) option.words[v] = CrcString(0, words[3 + 2 * v].c_str());
        option.words[6 + v] = CrcString(0, words[4 + 2 * v].c_str());
      }
      layout->chapters.back().extras.push_back(option);
    } else if (verb == "text" && words.size() >= 3) {
      const std::string joined = JoinWords(words, 2);
      texts.emplace_back(CrcString(0, words[1].c_str()), std::u16string(joined.begin(), joined.end()));
    } else {
      return fail("unknown or malformed instruction '" + verb + "'");
    }
  }
  if (layout->languages.empty()) layout->languages.push_back("English");
  for (const auto& [key, wide] : texts) {
    CampaignTextSpec text_spec;
    text_spec.key = key;
    text_spec.perLanguage.assign(layout->languages.size(), wide);
    layout->texts.push_back(text_spec);
  }
  // The file's texts are searched by key: they are stored in key order.
  std::sort(layout->texts.begin(), layout->texts.end(),
            [](const CampaignTextSpec& a, const CampaignTextSpec& b) { return a.key < b.key; });
  return true;
}

bool BuildLevelDataRoot(const fs::path& source, const fs::path& out, DataRootReport* report, std::string* error) {
  DataRootReport counts;
  std::string ini;
  for (const fs::path& file : SortedFiles(source / "campaigns")) {
    if (file.extension() != ".campaign") continue;
    std::vector<uint8_t> text;
    if (!ReadBytes(file, &text, error)) return false;
    const std::string fileName = file.stem().string() + ".cam";
    CampaignFileSpec layout;
    if (!ParseCampaignDescription(std::string(text.begin(), text.end()), fileName, &layout, error)) return false;
    std::string why;
    const std::vector<uint8_t> bytes = BuildCampaignFile(layout, &why);
    if (bytes.empty()) {
      *error = file.string() + ": " + why;
      return false;
    }
    if (!WriteBytes(out / "Campaigns" / fileName, bytes, error)) return false;
    ini += fileName + "\r\n";
    ++counts.campaigns;
  }
  if (counts.campaigns > 0 && !WriteBytes(out / "Campaigns" / "Campaigns.ini", {ini.begin(), ini.end()}, error))
    return false;

  std::vector<SampleTexture> textures;
  if (!ReadSampleTextures(source / "textures", &textures, error)) return false;

  std::error_code ec;
  // The match copies of levels: (the level copied, the copy's name).
  std::vector<std::pair<std::string, std::string>> copies;
  if (fs::is_directory(source / "levels", ec)) {
    std::vector<fs::path> levels;
    for (const auto& entry : fs::directory_iterator(source / "levels", ec))
      if (entry.is_directory()) levels.push_back(entry.path());
    std::sort(levels.begin(), levels.end());
    // The light maps the levels' geometry names, baked before any package
    // lists them; they go into the texture pack after the sources'.
    for (const fs::path& level : levels) {
      SampleTexture baked;
      bool made = false;
      if (!BakeLevelLightMap(level, &baked, &made, error)) return false;
      if (!made) continue;
      for (const SampleTexture& other : textures) {
        if (SampleTextureId(other.name) == SampleTextureId(baked.name)) {
          *error = (level / "geometry.txt").string() + ": the light map '" + baked.name + "' is already a texture";
          return false;
        }
      }
      textures.push_back(std::move(baked));
    }
    for (const fs::path& level : levels) {
      const std::string name = level.filename().string();
      fs::path sources;
      if (!LevelSourceFolder(level, &sources, error)) return false;
      if (!BuildPackage(sources, name, textures, out / "Chapters" / (name + ".pak"), error,
                        sources != level ? level : fs::path()))
        return false;
      if (sources != level) copies.emplace_back(sources.filename().string(), name);
      ++counts.packages;
    }
  }
  if (fs::is_directory(source / "shell", ec)) {
    if (!BuildPackage(source / "shell", std::string(), textures, out / "Chapters" / "Shell.pak", error))
      return false;
    ++counts.packages;
    // The screen layout also lies in the data root, and the keyboard's
    // default bindings as a pad beside it.
    if (fs::is_regular_file(source / "shell" / kMenuLayoutSourceName, ec)) {
      std::vector<uint8_t> layout;
      if (!CompileMenuLayoutFolder(source / "shell", &layout, error) || !WriteBytes(out / "menu.ui", layout, error))
        return false;
    }
  }
  if (fs::is_regular_file(source / "keyboard.ini", ec)) {
    std::vector<uint8_t> keys;
    if (!ReadBytes(source / "keyboard.ini", &keys, error) || !WriteBytes(out / "keyboard.ini", keys, error))
      return false;
  }
  if (!WriteBytes(out / "main.tex", BuildSampleTexturePack(textures), error)) return false;
  if (!WriteSampleAudioFiles(source / "audio", out, error)) return false;
  if (!WriteSampleCinematicFiles(source / "cinematics", out, error)) return false;
  // A copy plays the cinematics of the level it copies.
  for (const auto& [from, name] : copies) {
    const fs::path original = out / "Cinematics" / (from + ".CIN");
    if (!fs::is_regular_file(original, ec)) continue;
    std::vector<uint8_t> bytes;
    if (!ReadBytes(original, &bytes, error) || !WriteBytes(out / "Cinematics" / (name + ".CIN"), bytes, error))
      return false;
  }
  if (!WriteSampleDiscMovies(out, error)) return false;
  if (!BuildFrontEndDataRoot(source, out, error)) return false;
  if (report != nullptr) *report = counts;
  return true;
}
