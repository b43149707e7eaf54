/*
 * Turns text descriptions of cinematics into .CIN files. ParseCinematicSource fills a
 * CinematicFileContent, WriteCinematicFile lays it out as bytes, and ValidateCinematicFile parses
 * those bytes again before WriteSampleCinematicFiles saves them. In the file the cinematic blocks
 * come first, then their language texts, then the tables that locate them, and last the wave and
 * sound banks. Fields whose value depends on later data are written as 0 and patched once it is
 * known. Cinematics, triggers and cast members are stored by the hash of their name.
 */
#include "content/cinematic_file_writer.h"

#include "content/face_bank_writer.h"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "characters/animation/anim_store.h"
#include "cinematics/cinematic_file_format.h"
#include "cinematics/vehicle_event_names.h"
#include "content/face_bank_writer.h"
#include "content/sample_sounds.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"

namespace {

void PutU32(std::vector<uint8_t>* out, uint32_t value) {
  const size_t at = out->size();
  out->resize(at + 4);
  StoreLE32(out->data() + at, value);
}
void PadTo4(std::vector<uint8_t>* out) {
  while (out->size() % 4 != 0) out->push_back(0);
}
// Sixteen zero bytes, written where a block brings no set of its own, so that both sets are
// present in every block.
std::vector<uint8_t> EmptyAnimSet() {
  std::vector<uint8_t> image;
  for (int i = 0; i < 4; ++i) PutU32(&image, 0);
  return image;
}

// The block without its language table's offsets (filled in once the
// language texts have their place in the file).
std::vector<uint8_t> BlockBytes(const CinematicBlockSource& block) {
  std::vector<uint8_t> out;
  PutU32(&out, static_cast<uint32_t>(block.command_text.size()));
  PutU32(&out, static_cast<uint32_t>(block.languages.size()));
  // The rest of the header, including the room for the language table, stays 0 here;
  // WriteCinematicFile fills in the entries.
  out.resize(kCinematicBlockHeaderSize, 0);
  out.insert(out.end(), block.command_text.begin(), block.command_text.end());
  // The padding counts from the block's start. It also holds for the file, because
  // WriteCinematicFile begins each block on a 4-byte boundary.
  for (const std::vector<uint8_t>* set : {&block.set_a, &block.set_b}) {
    PadTo4(&out);
    const std::vector<uint8_t> image = set->empty() ? EmptyAnimSet() : *set;
    out.insert(out.end(), image.begin(), image.end());
  }
  PadTo4(&out);
  PutU32(&out, static_cast<uint32_t>(block.triggers.size()));
  for (uint32_t hash : block.triggers) PutU32(&out, hash);
  uint32_t words = 0;
  // The + 1 counts the zero that ends each condition: conditions of 2 and 3 tokens make 3 + 4 = 7
  // words.
  for (const auto& condition : block.conditions) words += static_cast<uint32_t>(condition.size()) + 1;
  PutU32(&out, words);
  for (const auto& condition : block.conditions) {
    for (uint32_t token : condition) PutU32(&out, token);
    PutU32(&out, 0);
  }
  // Goes last without a size of its own; an empty bank adds nothing.
  out.insert(out.end(), block.face_bank.begin(), block.face_bank.end());
  return out;
}

// Joins the texts in source order, each as UTF-16 with the low byte first and a 16-bit zero at its
// end. No index is written, so a text is found only by its place in the order.
std::vector<uint8_t> LanguageBytes(const CinematicLanguageSource& language) {
  std::vector<uint8_t> out;
  for (const std::u16string& text : language.texts) {
    for (char16_t c : text) {
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

}  // namespace

// A name of "0x" and eight digits is taken as the hash itself, so "0x0000002A" gives 42. A shorter
// form such as "0x2A" is hashed as text like other names.
uint32_t CinematicSourceHash(const std::string& name) {
  if (name.size() == 10 && name.rfind("0x", 0) == 0) return static_cast<uint32_t>(std::stoul(name.substr(2), nullptr, 16));
  return CrcString(0, name.c_str());
}

std::vector<uint8_t> WriteCinematicFile(const CinematicFileContent& content) {
  std::vector<uint8_t> file;
  PutU32(&file, kCinematicFileVersion);
  PutU32(&file, 0);  // the table position, once known
  struct Placed {
    uint32_t position;
    uint32_t size;
  };
  // Same index as content.blocks; used for the language entries and again for the directory.
  std::vector<Placed> blocks;
  for (const CinematicBlockSource& block : content.blocks) {
    PadTo4(&file);
    std::vector<uint8_t> bytes = BlockBytes(block);
    const uint32_t position = static_cast<uint32_t>(file.size());
    file.insert(file.end(), bytes.begin(), bytes.end());
    blocks.push_back({position, static_cast<uint32_t>(bytes.size())});
  }
  // The language texts lie after the blocks; their entries are absolute.
  for (size_t b = 0; b < content.blocks.size(); ++b) {
    const CinematicBlockSource& block = content.blocks[b];
    for (size_t l = 0; l < block.languages.size() && l < kCinematicMaxLanguages; ++l) {
      const std::vector<uint8_t> texts = LanguageBytes(block.languages[l]);
      const uint32_t offset = static_cast<uint32_t>(file.size());
      file.insert(file.end(), texts.begin(), texts.end());
      // Must be computed after the insert above, which may move the buffer. The entries are 12
      // bytes each and follow two leading words, so language 2 sits at 8 + 2 * 12 = 32 bytes into
      // its block.
      uint8_t* entry = file.data() + blocks[b].position + 8 + l * 12;
      StoreLE32(entry, CrcString(0, block.languages[l].name.c_str()));
      StoreLE32(entry + 4, offset);
      StoreLE32(entry + 8, static_cast<uint32_t>(texts.size()));
    }
  }
  PadTo4(&file);
  // The tables start here, and the second word of the file points to them.
  StoreLE32(file.data() + 4, static_cast<uint32_t>(file.size()));
  // Each skipped section is a size followed by that many filler bytes; the zero word after the
  // loop closes the list.
  for (uint32_t size : content.skipped) {
    PutU32(&file, size);
    file.resize(file.size() + size, 0xA5);
  }
  PutU32(&file, 0);
  // The cast records, each block's at its offset.
  std::vector<uint8_t> cast;
  std::vector<uint32_t> cast_offsets;
  for (const CinematicBlockSource& block : content.blocks) {
    // Offsets count from the start of the cast data, not of the file: records of 20 and 16 bytes
    // get offsets 0 and 20.
    cast_offsets.push_back(block.has_cast ? static_cast<uint32_t>(cast.size()) : kNoCastRecord);
    if (block.has_cast) cast.insert(cast.end(), block.cast.begin(), block.cast.end());
  }
  PutU32(&file, static_cast<uint32_t>(content.blocks.size()));
  // Four words per cinematic, in the order of the blocks: name hash, position, size and cast
  // offset.
  for (size_t b = 0; b < content.blocks.size(); ++b) {
    PutU32(&file, CinematicSourceHash(content.blocks[b].name));
    PutU32(&file, blocks[b].position);
    PutU32(&file, blocks[b].size);
    PutU32(&file, cast_offsets[b]);
  }
  const std::pair<const std::vector<uint32_t>*, uint32_t> tables[] = {
      {&content.soldier_a, 5}, {&content.soldier_b, 3}, {&content.civilian_a, 5}, {&content.civilian_b, 3}};
  // Each table is a record count and then its words. The integer division leaves out an incomplete
  // last record: 12 words at 5 per record are written as 2 records with 10 words.
  for (const auto& [words, per_record] : tables) {
    PutU32(&file, static_cast<uint32_t>(words->size() / per_record));
    for (size_t i = 0; i < words->size() / per_record * per_record; ++i) PutU32(&file, (*words)[i]);
  }
  PutU32(&file, static_cast<uint32_t>(cast.size()));
  file.insert(file.end(), cast.begin(), cast.end());
  // Without a sound bank both its position and its size are 0, and a wave bank is not written
  // either.
  if (content.sound_bank.empty()) {
    PutU32(&file, 0);
    PutU32(&file, 0);
    return file;
  }
  // The wave bank goes in between, so the sound bank's position is patched into the first of these
  // two words afterwards.
  const size_t sound_fields = file.size();
  PutU32(&file, 0);
  PutU32(&file, static_cast<uint32_t>(content.sound_bank.size()));
  // Rounds up from the start of the file. No field records where the wave bank begins; this
  // rounding alone determines it.
  file.resize((file.size() + kCinematicWaveBankAlign - 1) / kCinematicWaveBankAlign * kCinematicWaveBankAlign, 0);
  file.insert(file.end(), content.wave_bank.begin(), content.wave_bank.end());
  PadTo4(&file);
  StoreLE32(file.data() + sound_fields, static_cast<uint32_t>(file.size()));
  file.insert(file.end(), content.sound_bank.begin(), content.sound_bank.end());
  return file;
}

// Reads the tables and parses each block they list, stopping at the first failure. `error` must
// not be null. For the common file a cast record that does not fit is not an error.
bool ValidateCinematicFile(const std::vector<uint8_t>& bytes, bool common, const std::string& file, std::string* error) {
  CinematicMemorySource source(bytes.data(), bytes.size());
  CinematicFileTables tables;
  std::string why;
  if (ReadCinematicTables(source, !common, &tables, &why) != CinematicReadResult::kOk) {
    *error = file + ": " + why;
    return false;
  }
  for (const CinematicDirectoryEntry& entry : tables.directory) {
    char name[16];
    std::snprintf(name, sizeof name, "0x%08X", entry.name_hash);
    CinematicBlockLayout layout;
    AnimSet a;
    AnimSet b;
    const bool ok = ParseCinematicBlock(bytes.data() + entry.block_position, entry.block_size, name, &layout, &a, &b, &why);
    // Both sets are cleared before the result is looked at, so that the early return does not skip
    // it.
    AnimSet::Clear(&a);
    AnimSet::Clear(&b);
    if (!ok) {
      *error = file + ": " + why;
      return false;
    }
    for (const CinematicLanguageEntry& language : layout.languages) {
      // The sum is made in 64 bits, as a large offset plus size could wrap in 32 bits and seem to
      // lie inside the file.
      if (uint64_t{language.offset} + language.size > bytes.size()) {
        *error = file + ": cinematic " + name + ": its language texts lie outside the file";
        return false;
      }
    }
    if (entry.cast_offset != kNoCastRecord && FindCastRecordIn(tables.cast, entry.cast_offset) == nullptr && !common) {
      *error = file + ": cinematic " + name + ": its cast record does not fit the cast block";
      return false;
    }
  }
  return true;
}

namespace {
// Runs of blanks count as one separator, so a blank line gives no words at all.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }
}  // namespace

bool ParseCinematicSource(const std::string& text, const std::string& where, const std::filesystem::path& folder,
                          CinematicFileContent* out, std::string* error) {
  *out = CinematicFileContent{};
  // `block` is the parser's state: null between cinematics, otherwise the one being filled. It
  // decides which keywords are accepted, so a "row" outside a cinematic or a "soldier" inside one
  // reaches the last branch as an error, as do many lines with the wrong number of words. After a
  // failure `out` is left partly filled.
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Both point into growing vectors. A new cinematic can start only while `block` is null, and
  // `language` is set anew after each push, so neither is used after its element has moved.
  CinematicBlockSource* block = nullptr;
  CinematicLanguageSource* language = nullptr;
  std::vector<FaceTrackSource> faces;
  auto fail = [&](const std::string& why) {
    *error = where + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    // A # starts a comment anywhere in the line, so commands and texts cannot contain one.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    const std::string& key = w[0];
    if (key == "cinematic") {
      if (block != nullptr || w.size() != 2) return fail("\"cinematic NAME\" outside a cinematic");
      out->blocks.emplace_back();
      block = &out->blocks.back();
      block->name = w[1];
      language = nullptr;
      faces.clear();
    } else if (key == "end") {
      if (block == nullptr) return fail("\"end\" without a cinematic");
      // The block's face bank: its spoken lines' tracks, a cinematic bank.
      if (!faces.empty()) block->face_bank = BuildFaceBankImage(1, faces, {});
      // A cinematic that names no language gets an English entry without texts, so its language
      // table is not empty.
      if (block->languages.empty()) block->languages.push_back(CinematicLanguageSource{"English", {}});
      block = nullptr;
    } else if (block != nullptr && key == "row") {
      // Works on the line rather than on the words, so the spacing within a command survives; only
      // spaces after the keyword are dropped. A bare "row" adds an empty line.
      const size_t at = line.find("row") + 3;
      const size_t start = line.find_first_not_of(' ', at);
      block->command_text += (start == std::string::npos ? std::string() : line.substr(start)) + "\n";
    } else if (block != nullptr && key == "trigger" && w.size() == 2) {
      block->triggers.push_back(CinematicSourceHash(w[1]));
    } else if (block != nullptr && key == "condition" && w.size() >= 2) {
      std::vector<uint32_t> tokens;
      for (size_t i = 1; i < w.size(); ++i) tokens.push_back(CinematicSourceHash(w[i]));
      block->conditions.push_back(tokens);
    } else if (block != nullptr && key == "face") {
      // "face LINE frames BYTE...": the face track of a line the cinematic
      // speaks; the languages' texts go with the faces in the order of their
      // lines' hashes.
      if (w.size() < 4 || w[2] != "frames") return fail("expected \"face LINE frames BYTE...\"");
      FaceTrackSource face;
      // Hashed as text even when it looks like "0x...", unlike the names that go through
      // CinematicSourceHash.
      face.cue = CrcString(0, w[1].c_str());
      for (size_t i = 3; i < w.size(); ++i) {
        uint8_t frame = 0;
        if (!ParseFaceFrame(w[i], &frame)) return fail("bad frame byte \"" + w[i] + "\"");
        face.frames.push_back(frame);
      }
      faces.push_back(face);
    } else if (block != nullptr && key == "language" && w.size() == 2) {
      block->languages.push_back(CinematicLanguageSource{w[1], {}});
      language = &block->languages.back();
    } else if (block != nullptr && key == "text") {
      if (language == nullptr) return fail("\"text\" before a \"language\"");
      const size_t start = line.find_first_not_of(' ', line.find("text") + 4);
      // A bare "text" adds an empty text, which keeps the ones after it in their places.
      language->texts.push_back(Widen(start == std::string::npos ? std::string() : line.substr(start)));
    } else if (block != nullptr && key == "cast" && w.size() >= 4) {
      // After the name and two numbers, names go to the first list until a "/" and to the second
      // from then on.
      std::vector<uint32_t> a;
      std::vector<uint32_t> b;
      bool second = false;
      for (size_t i = 4; i < w.size(); ++i) {
        if (w[i] == "/") {
          second = true;
          continue;
        }
        (second ? b : a).push_back(CinematicSourceHash(w[i]));
      }
      block->has_cast = true;
      // A second "cast" line replaces the record of the first.
      block->cast.clear();
      PutU32(&block->cast, CinematicSourceHash(w[1]));
      for (int i = 2; i < 4; ++i) {
        const float value = std::stof(w[static_cast<size_t>(i)]);
        uint32_t bits = 0;
        // Stores the float's bit pattern: 1.0 becomes 0x3F800000, not the integer 1.
        std::memcpy(&bits, &value, sizeof bits);
        PutU32(&block->cast, bits);
      }
      // Both counts share one word, the first list's in the low half: two names and one name give
      // 0x00010002.
      PutU32(&block->cast, static_cast<uint32_t>(a.size()) | static_cast<uint32_t>(b.size()) << 16);
      for (uint32_t hash : a) PutU32(&block->cast, hash);
      for (uint32_t hash : b) PutU32(&block->cast, hash);
    } else if (block == nullptr && (key == "soldier" || key == "civilian") && w.size() == 6) {
      // The line's fixed length keeps the vector a multiple of the 5 words per record that
      // WriteCinematicFile divides by; the short form does the same with 3.
      for (size_t i = 1; i < 6; ++i) (key == "soldier" ? out->soldier_a : out->civilian_a).push_back(CinematicSourceHash(w[i]));
    } else if (block == nullptr && (key == "soldier-short" || key == "civilian-short") && w.size() == 4) {
      for (size_t i = 1; i < 4; ++i)
        (key == "soldier-short" ? out->soldier_b : out->civilian_b).push_back(CinematicSourceHash(w[i]));
    } else if (block == nullptr && key == "skip" && w.size() == 2) {
      out->skipped.push_back(static_cast<uint32_t>(std::stoul(w[1])));
    } else if (block == nullptr && key == "sound" && w.size() == 3) {
      std::vector<DescribedBankFile> banks;
      // The builder is handed `error` directly, so this returns without fail() and its line
      // number. Paths are relative to `folder`.
      if (!BuildDescribedSoundBankFiles(folder / w[1], &banks, error)) return false;
      if (banks.empty()) return fail("the sound description names no bank");
      // Only the first bank of each description is used. Having no sound bank is an error, while
      // having no wave bank leaves wave_bank empty.
      out->sound_bank = banks.front().bytes;
      std::vector<DescribedBankFile> waves;
      if (!BuildDescribedWaveBankFiles(folder / w[2], &waves, error)) return false;
      if (!waves.empty()) out->wave_bank = waves.front().bytes;
    } else {
      return fail("\"" + key + "\" is not a line of a cinematic source here");
    }
  }
  // The face bank and the default language are added only at "end", so a cinematic left open would
  // be incomplete.
  if (block != nullptr) return fail("the last cinematic has no \"end\"");
  return true;
}

// Each vehicle event definition needs a cinematic with its name hash; further cinematics are
// allowed. Comparing hashes also accepts a block named in the "0x" form.
bool CheckVehicleDefinitions(const CinematicFileContent& content, const std::string& file, std::string* error) {
  for (size_t i = 0; i < VehicleEventDefinitionCount(); ++i) {
    const VehicleEventName& wanted = VehicleEventDefinition(i);
    bool found = false;
    for (const CinematicBlockSource& block : content.blocks)
      if (CinematicSourceHash(block.name) == wanted.name_hash) found = true;
    if (!found) {
      *error = file + ": the vehicle cinematic " + wanted.definition + " is missing";
      return false;
    }
  }
  return true;
}

// Converts each ".cin_source" file of the folder, so "intro.cin_source" becomes
// "Cinematics/intro.CIN" under `root`. A missing source folder counts as success. The first error
// ends the run, and files written before it stay.
bool WriteSampleCinematicFiles(const std::filesystem::path& source_folder, const std::filesystem::path& root,
                               std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(source_folder, ec)) return true;
  const std::filesystem::path out_folder = root / "Cinematics";
  std::filesystem::create_directories(out_folder, ec);
  for (const auto& item : std::filesystem::directory_iterator(source_folder, ec)) {
    if (item.path().extension() != ".cin_source") continue;
    std::ifstream in(item.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    CinematicFileContent content;
    if (!ParseCinematicSource(text.str(), item.path().string(), source_folder, &content, error)) return false;
    const std::vector<uint8_t> bytes = WriteCinematicFile(content);
    const std::string name = item.path().stem().string() + ".CIN";
    // Checked before the output is opened, so a source that fails does not overwrite an existing
    // file. Only "common.CIN" is read as the common file and has to hold the vehicle cinematics.
    if (!ValidateCinematicFile(bytes, name == "common.CIN", name, error)) return false;
    if (name == "common.CIN" && !CheckVehicleDefinitions(content, name, error)) return false;
    // Binary mode matters on Windows, where text mode would expand each newline byte and shift the
    // offsets.
    std::ofstream out(out_folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      *error = "cannot write " + (out_folder / name).string();
      return false;
    }
  }
  return true;
}
