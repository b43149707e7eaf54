/*
 * Compiles line-based sound descriptions into binary banks, a sound map and wave bank files. Bank
 * text is parsed into BankSource records, checked as a whole, and then turned into images that go
 * either into a package section or back to the caller as named files. The map compiler works on
 * its own: it collects vertices and cells, refuses bad shapes, and links cells through shared
 * edges. Errors travel back through a string that names the source, mostly with the line.
 */
#include "content/sample_sounds.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "audio/level_sound_map.h"
#include "audio/sound_system.h"
#include "content/bank_builder.h"
#include "content/package_writer.h"
#include "core/text/crc_string.h"
#include "foundation/level/instruction_lines.h"
#include "platform/audio/bank_format.h"

namespace fs = std::filesystem;

namespace {
// Reads a whole file. A path that is absent, or is not a regular file, gives success with
// `present` false and leaves `text` as it was, so callers must test `present` before using the
// text.
bool ReadText(const fs::path& path, bool* present, std::string* text, std::string* error) {
  std::error_code ec;
  *present = fs::is_regular_file(path, ec);
  if (!*present) return true;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  // Reading through rdbuf leaves the state of `in` alone, so this mainly catches a failed open. An
  // empty file fails only the output stream and passes with empty text.
  if (!in.good() && !in.eof()) {
    *error = "cannot read " + path.string();
    return false;
  }
  *text = all.str();
  return true;
}

// One bank as parsed, before it is built. Sounds, curves and layers refer to cues by name and are
// joined to them only in BankImage.
struct BankSource {
  std::string name;
  bool crc = false;
  std::vector<SoundBankCueSource> cues;
  std::vector<SoundDescription> sounds;  // by cue; a cue without one gets the default
  std::vector<std::pair<std::string, SoundCurve>> curves;  // by cue
  std::vector<std::pair<std::string, SoundLayer>> layers;  // by cue
};

// Appends to `banks`; each cue, sound, curve or layer line belongs to the latest bank line. On
// failure the banks parsed so far stay in the list.
bool ParseSounds(const std::string& text, const std::string& where, std::vector<BankSource>* banks,
                 std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = where + ": line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    const std::vector<std::string> words = InstructionWords(line);
    if (words.empty()) continue;
    if (words[0] == "bank" && (words.size() == 2 || (words.size() == 3 && words[2] == "crc"))) {
      // A name of exactly kNameBytes characters is already refused.
      if (words[1].size() >= sound_bank::kNameBytes) return fail("bank name longer than 15 characters");
      banks->push_back(BankSource{words[1], words.size() == 3, {}, {}, {}, {}});
    } else if (words[0] == "cue" && words.size() >= 2 && words.size() % 2 == 0) {
      if (banks->empty()) return fail("a cue before any bank");
      // A cue line has an even number of words: the keyword and name, then key and value pairs.
      // Later pairs overwrite earlier ones with the same key.
      SoundBankCueSource cue;
      cue.name = words[1];
      cue.entry.category = 2;
      cue.entry.length_ms = 1000;
      // The wave number is the cue's position in its bank, 0 for the first. BankImage lists one
      // sound per cue in the same order, so the two must stay in step.
      cue.entry.wave = static_cast<uint32_t>(banks->back().cues.size());
      for (size_t i = 2; i + 1 < words.size(); i += 2) {
        const std::string& key = words[i];
        const std::string& value = words[i + 1];
        char* end = nullptr;
        const unsigned long number_value = std::strtoul(value.c_str(), &end, 10);
        // The whole word must be digits to the end: "12x" stops at the x and is not numeric.
        const bool numeric = !value.empty() && *end == '\0';
        if (key == "category" && numeric && number_value <= 4) {
          cue.entry.category = static_cast<uint8_t>(number_value);
        } else if (key == "placement" && (value == "point" || value == "2d" || value == "direct")) {
          cue.entry.placement = value == "point" ? 0 : value == "2d" ? 1 : 2;
        } else if (key == "length" && value == "loop") {
          cue.entry.length_ms = sound_bank::kLoops;
        } else if (key == "length" && numeric) {
          cue.entry.length_ms = static_cast<uint32_t>(number_value);
        } else {
          // Values out of range land here too: "category 5" is numeric but matches no branch
          // above.
          return fail("bad cue field '" + key + " " + value + "'");
        }
      }
      banks->back().cues.push_back(cue);
    } else if (words[0] == "sound" && words.size() >= 3) {
      if (banks->empty()) return fail("a sound before any bank");
      SoundDescription sound;
      std::string why;
      if (!ParseSoundDescription(words[1], std::vector<std::string>(words.begin() + 2, words.end()), &sound, &why))
        return fail(why);
      // File sounds are looked up in the folder of `where`, so `where` has to be the real path of
      // the description and not just a label for messages.
      if (sound.kind == SoundDescription::Kind::kFile &&
          !LoadSoundFile(fs::path(where).parent_path(), &sound, &why))
        return fail(why);
      banks->back().sounds.push_back(sound);
    } else if (words[0] == "curve" && words.size() >= 3) {
      if (banks->empty()) return fail("a curve before any bank");
      SoundCurve curve;
      std::string why;
      if (!ParseSoundCurve(words[1], std::vector<std::string>(words.begin() + 2, words.end()), &curve, &why))
        return fail(why);
      banks->back().curves.emplace_back(words[1], curve);
    } else if (words[0] == "layer" && words.size() >= 3) {
      if (banks->empty()) return fail("a layer before any bank");
      SoundLayer layer;
      std::string why;
      if (!ParseSoundLayer(words[1], std::vector<std::string>(words.begin() + 2, words.end()), &layer, &why))
        return fail(why);
      banks->back().layers.emplace_back(words[1], layer);
    } else {
      return fail("unknown or malformed instruction '" + words[0] + "'");
    }
  }
  // These checks wait until all lines are read, so a curve or layer may stand before its cue. The
  // cue must be in the same bank; one of that name in another bank does not count.
  for (const BankSource& bank : *banks) {
    std::vector<std::string> named;
    for (const auto& [cue_name, curve] : bank.curves) named.push_back(cue_name);
    for (const auto& [cue_name, layer] : bank.layers) named.push_back(cue_name);
    for (const std::string& cue_name : named)
      if (std::none_of(bank.cues.begin(), bank.cues.end(),
                       [&](const SoundBankCueSource& cue) { return cue.name == cue_name; })) {
        *error = where + ": curve or layer for '" + cue_name + "', which bank " + bank.name + " has no cue of";
        return false;
      }
  }
  for (const BankSource& bank : *banks)
    for (const SoundDescription& sound : bank.sounds)
      if (std::none_of(bank.cues.begin(), bank.cues.end(),
                       [&](const SoundBankCueSource& cue) { return cue.name == sound.cue; })) {
        *error = where + ": sound for '" + sound.cue + "', which bank " + bank.name + " has no cue of";
        return false;
      }
  return true;
}

// The bank image with the audio engine's sound definitions and waves.
std::vector<uint8_t> BankImage(const BankSource& bank) {
  std::vector<uint8_t> image = BuildSoundBankImage(bank.name, bank.cues, bank.crc);
  std::vector<SoundDescription> sounds;
  // Builds exactly one sound per cue, in cue order, to match the wave numbers set while parsing.
  for (const SoundBankCueSource& cue : bank.cues) {
    // The first match is taken, so a second sound line for the same cue has no effect.
    const auto found = std::find_if(bank.sounds.begin(), bank.sounds.end(),
                                    [&](const SoundDescription& sound) { return sound.cue == cue.name; });
    // The sound is copied, so the curves and layers below are added to the copy and `bank` stays
    // unchanged. A cue with the default sound gets them as well.
    sounds.push_back(found != bank.sounds.end() ? *found : DefaultSoundDescription(cue.name, cue.entry.length_ms));
    for (const auto& [cue_name, curve] : bank.curves)
      if (cue_name == cue.name) sounds.back().curves.push_back(curve);
    for (const auto& [cue_name, layer] : bank.layers)
      if (cue_name == cue.name) sounds.back().layers.push_back(layer);
  }
  AddSoundDefinitions(&image, sounds);
  return image;
}
}  // namespace

// Works in one pass over the lines and then a second over the cells, because an edge's neighbour
// may be a cell declared later. `out` is written only on success.
bool CompileSoundMapSource(const std::string& text, const std::string& where, std::vector<uint8_t>* out,
                           std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    *error = where + ": line " + std::to_string(number) + ": " + why;
    return false;
  };
  std::map<std::string, int> names;
  // Flat x, z pairs: vertex i has x at 2 * i and z at 2 * i + 1.
  std::vector<float> xz;
  struct Cell {
    int environment;
    std::vector<int> corners;
    int line;
  };
  std::vector<Cell> cells;
  while (std::getline(lines, line)) {
    ++number;
    const std::vector<std::string> words = InstructionWords(line);
    if (words.empty()) continue;
    if (words[0] == "vertex" && words.size() == 4) {
      char* e1 = nullptr;
      char* e2 = nullptr;
      const float x = std::strtof(words[2].c_str(), &e1);
      const float z = std::strtof(words[3].c_str(), &e2);
      if (*e1 != '\0' || *e2 != '\0') return fail("bad vertex");
      if (names.count(words[1]) != 0) return fail("vertex '" + words[1] + "' named twice");
      // The index is taken before the pair is pushed: with two vertices stored, xz holds 4 floats
      // and the new one becomes 2.
      names[words[1]] = static_cast<int>(xz.size() / 2);
      xz.push_back(x);
      xz.push_back(z);
    } else if (words[0] == "cell" && words.size() >= 2) {
      int environment = -1;
      for (int i = 0; i < CSoundSystem::kEnvironmentCount; ++i)
        if (words[1] == ReverbEnvironmentAt(i).name) environment = i;
      if (environment < 0) return fail("unknown environment '" + words[1] + "'");
      Cell cell{environment, {}, number};
      for (size_t i = 2; i < words.size(); ++i) {
        // Vertices must be declared before the cell that uses them.
        const auto found = names.find(words[i]);
        if (found == names.end()) return fail("unknown vertex '" + words[i] + "'");
        cell.corners.push_back(found->second);
      }
      // Degenerate cells are refused here, not in the game.
      const size_t n = cell.corners.size();
      if (n < 3) return fail("a cell needs three corners");
      float area = 0.0f;
      // Walks the corners in threes, wrapping at the end. The cross product of edges ab and bc is
      // negative on a right turn. For the square (0,0) (1,0) (1,1) (0,1) the first is 1 * 1 - 0 *
      // 0 = 1, and `area` sums to 0 + 1 + 1 + 0 = 2, twice the true area. A cross product of 0, a
      // corner on a straight line, is allowed.
      for (size_t i = 0; i < n; ++i) {
        const int a = cell.corners[i], b = cell.corners[(i + 1) % n], c = cell.corners[(i + 2) % n];
        const float abx = xz[2 * b] - xz[2 * a], abz = xz[2 * b + 1] - xz[2 * a + 1];
        const float bcx = xz[2 * c] - xz[2 * b], bcz = xz[2 * c + 1] - xz[2 * b + 1];
        if (abx == 0.0f && abz == 0.0f) return fail("a zero-length edge");
        if (abx * bcz - abz * bcx < 0.0f) return fail("a reflex corner or clockwise cell");
        area += xz[2 * a] * xz[2 * b + 1] - xz[2 * b] * xz[2 * a + 1];
      }
      // Corners all on one line can pass the turn test with zeros and are caught here. The negated
      // comparison also refuses a NaN area, which "<= 0" would let through.
      if (!(area > 0.0f)) return fail("a cell without area");
      cells.push_back(cell);
    } else {
      return fail("unknown or malformed instruction '" + words[0] + "'");
    }
  }
  // Vertex and cell indices are stored as int16_t below, with -1 kept for no neighbour.
  if (xz.size() / 2 > 32767 || cells.size() > 32767) return fail("too many vertices or cells");
  std::vector<SoundMapSourceCell> out_cells;
  for (size_t c = 0; c < cells.size(); ++c) {
    SoundMapSourceCell cell;
    cell.environment = static_cast<uint8_t>(cells[c].environment);
    const std::vector<int>& corners = cells[c].corners;
    for (size_t i = 0; i < corners.size(); ++i) {
      const int a = corners[i], b = corners[(i + 1) % corners.size()];
      int neighbour = -1;
      // Both cells run anticlockwise, so a shared edge appears reversed in the other one. With
      // cell 0 as 0 1 2 3 and cell 1 as 1 4 5 2, edge 1-2 of cell 0 matches the closing edge 2-1
      // of cell 1. Matching is by vertex index: separate vertices at the same point do not join
      // cells. The search ends at the first cell that matches.
      for (size_t o = 0; o < cells.size() && neighbour < 0; ++o) {
        if (o == c) continue;
        const std::vector<int>& other = cells[o].corners;
        for (size_t k = 0; k < other.size(); ++k)
          if (other[k] == b && other[(k + 1) % other.size()] == a) neighbour = static_cast<int>(o);
      }
      // Each edge takes three values in this order: start vertex, end vertex, neighbour.
      cell.edges.push_back(static_cast<int16_t>(a));
      cell.edges.push_back(static_cast<int16_t>(b));
      cell.edges.push_back(static_cast<int16_t>(neighbour));
    }
    out_cells.push_back(cell);
  }
  *out = BuildSoundMapFile(xz, out_cells);
  return true;
}

// Both source files are optional and handled in turn. If the map fails, the banks are already in
// the writer, so a caller should drop the package on false.
bool AddSampleSounds(LevelPackageWriter& writer, const fs::path& folder, std::string* error) {
  bool present = false;
  std::string text;
  if (!ReadText(folder / "sounds.txt", &present, &text, error)) return false;
  if (present) {
    std::vector<BankSource> banks;
    if (!ParseSounds(text, (folder / "sounds.txt").string(), &banks, error)) return false;
    // A source without any bank line adds no section.
    if (!banks.empty()) {
      const uint32_t first =
          writer.AddSection(package_section::kSoundBanks, static_cast<int32_t>(banks.size()));
      for (size_t i = 0; i < banks.size(); ++i) {
        const std::vector<uint8_t> image = BankImage(banks[i]);
        const uint32_t data = writer.Allocate(static_cast<uint32_t>(image.size()), 16);
        writer.PutBytes(data, image.data(), image.size());
        // Records are 12 bytes: name hash, pointer to the image, image size. The third bank's
        // record starts at first + 24.
        const uint32_t r = first + 12 * static_cast<uint32_t>(i);
        writer.PutU32(r, CrcString(0, banks[i].name.c_str()));
        writer.PutPointer(r + 4, data);
        writer.PutU32(r + 8, static_cast<uint32_t>(image.size()));
      }
    }
  }
  if (!ReadText(folder / "soundmap.txt", &present, &text, error)) return false;
  // Without a map file `text` still holds the sounds source, so this test keeps it from being
  // compiled as a map.
  if (present) {
    std::vector<uint8_t> map;
    if (!CompileSoundMapSource(text, (folder / "soundmap.txt").string(), &map, error)) return false;
    writer.AddLoadingFile("level.smp", map);
  }
  return true;
}

// Unlike in AddSampleSounds, a missing description is an error here. `out` is cleared only after
// the parse succeeds, so a failed call leaves its old contents.
bool BuildDescribedSoundBankFiles(const fs::path& description, std::vector<DescribedBankFile>* out,
                                  std::string* error) {
  bool present = false;
  std::string text;
  if (!ReadText(description, &present, &text, error)) return false;
  if (!present) {
    *error = "cannot read " + description.string();
    return false;
  }
  std::vector<BankSource> banks;
  if (!ParseSounds(text, description.string(), &banks, error)) return false;
  out->clear();
  for (const BankSource& bank : banks) out->push_back({bank.name, BankImage(bank)});
  return true;
}

bool BuildDescribedWaveBankFiles(const fs::path& path, std::vector<DescribedBankFile>* out,
                                 std::string* error) {
  bool present = false;
  std::string text;
  // Cleared before reading, so a missing file gives an empty list and no stale banks.
  out->clear();
  if (!ReadText(path, &present, &text, error)) return false;
  if (!present) return true;
  std::vector<std::pair<std::string, std::vector<SoundDescription>>> banks;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const std::vector<std::string> words = InstructionWords(line);
    if (words.empty()) continue;
    std::string why;
    SoundDescription wave;
    if (words[0] == "wavebank" && words.size() == 2) {
      banks.emplace_back(words[1], std::vector<SoundDescription>{});
      continue;
    }
    // A wave needs a bank before it. The checks below run in order: the line is parsed first, and
    // only a file sound is then loaded, from the description's folder. Whichever step fails leaves
    // its reason in `why`.
    if (words[0] != "wave" || words.size() < 3 || banks.empty()) {
      why = "expected 'wavebank NAME' or 'wave NAME KIND ...' after a bank";
    } else if (ParseSoundDescription(words[1], std::vector<std::string>(words.begin() + 2, words.end()),
                                     &wave, &why) &&
               (wave.kind != SoundDescription::Kind::kFile ||
                LoadSoundFile(path.parent_path(), &wave, &why))) {
      banks.back().second.push_back(wave);
      continue;
    }
    *error = path.string() + ": line " + std::to_string(number) + ": " + why;
    return false;
  }
  for (const auto& [name, waves] : banks) {
    DescribedBankFile file{name, {}};
    // The builder's own message is kept and prefixed with the path and bank name. Banks finished
    // before the failure remain in `out`.
    if (!BuildDescribedWaveBank(waves, &file.bytes, error)) {
      *error = path.string() + ": wave bank " + name + ": " + *error;
      return false;
    }
    out->push_back(std::move(file));
  }
  return true;
}

bool WriteSampleAudioFiles(const fs::path& source, const fs::path& out, std::string* error) {
  std::error_code ec;
  // The result is not tested here; if the folder cannot be made, opening the first file fails and
  // is reported below.
  fs::create_directories(out / "Audio", ec);
  for (const char* name : {"Music-DVD", "Ingame-HD", "SpeechCommon-HD"}) {
    // Each of these files is 4096 bytes: the four letters at 0, the name at 8 and zeros elsewhere,
    // which also end the name.
    std::vector<char> bytes(4096, 0);
    std::memcpy(bytes.data(), "WBND", 4);
    std::memcpy(bytes.data() + 8, name, std::strlen(name));
    std::ofstream file(out / "Audio" / (std::string(name) + ".xwb"), std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
      *error = "cannot write " + (out / "Audio" / name).string() + ".xwb";
      return false;
    }
  }
  // "wavebanks.txt": the data root's streamed wave banks.
  std::vector<DescribedBankFile> banks;
  // Described banks are written last, so one named like a file above, such as "Music-DVD",
  // replaces it.
  if (!BuildDescribedWaveBankFiles(source / "wavebanks.txt", &banks, error)) return false;
  for (const DescribedBankFile& bank : banks) {
    std::ofstream file(out / "Audio" / (bank.name + ".xwb"), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bank.bytes.data()),
               static_cast<std::streamsize>(bank.bytes.size()));
    if (!file) {
      *error = "cannot write " + (out / "Audio" / bank.name).string() + ".xwb";
      return false;
    }
  }
  return true;
}
