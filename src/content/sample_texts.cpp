/*
 * Turns a folder of plain text sources into the text tables and language files of a level package.
 * ReadLines feeds both paths: AddTextTables builds a key table from the English keys and puts the
 * texts of each language file in its order, and AddVoiceOver builds a face bank and its subtitles.
 * Key and text are linked by position, so both sides have to keep the same order by hash. Errors
 * travel up as false with a message in `error`.
 */
#include "content/sample_texts.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "content/face_bank_writer.h"
#include "content/package_writer.h"
#include "core/text/crc_string.h"

namespace fs = std::filesystem;

namespace {

// The number counts from 1 over the whole file, skipped lines included, so a message points to the
// line an editor shows.
struct Line {
  int number = 0;
  std::string text;
};

// Appends to `lines` and leaves there what it had read when it fails. Blank lines and '#' comments
// are dropped before the ASCII check, so a comment may hold other characters.
bool ReadLines(const fs::path& path, std::vector<Line>* lines, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path.string();
    return false;
  }
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    // Binary mode keeps the '\r' of a CRLF line end, which would otherwise become the last
    // character of the text.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos || text[start] == '#') continue;
    for (char c : text) {
      // Where char is signed, a byte such as 0xE9 is negative and would pass this test without the
      // cast.
      if (static_cast<unsigned char>(c) >= 0x80) {
        *error = path.string() + ": line " + std::to_string(number) + ": texts are plain ASCII";
        return false;
      }
    }
    // Leading blanks go, but trailing ones stay part of the text.
    lines->push_back({number, text.substr(start)});
  }
  return true;
}

// Splits "KEY REST": the rest starts after the blanks that follow the key.
// A key in double quotes may hold blanks ("KEY WITH BLANKS" REST).
void SplitKey(const std::string& line, std::string* key, std::string* rest) {
  size_t end = line.find_first_of(" \t");
  // For `"A B" hi` the closing quote is at 4, so the key is `A B`, `end` is 5 and the rest starts
  // at 6. Without a closing quote the key is the first word, opening quote included.
  if (line.size() > 1 && line[0] == '"') {
    const size_t close = line.find('"', 1);
    if (close != std::string::npos) {
      *key = line.substr(1, close - 1);
      end = close + 1 < line.size() ? close + 1 : std::string::npos;
    } else {
      *key = line.substr(0, end);
    }
  } else {
    *key = line.substr(0, end);
  }
  const size_t start = end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", end);
  *rest = start == std::string::npos ? std::string() : line.substr(start);
}

// Copies character by character without decoding, which holds only because ReadLines lets nothing
// but ASCII through.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A key's hash: "0x" and eight hex digits name the hash itself (a text
// known only by its hash); any other key is hashed by name.
uint32_t KeyHash(const std::string& key) {
  // "0x0000001F" gives 31, while the shorter "0x1F" is hashed as a name. The digits are checked
  // first, so std::stoul has no bad input to throw on.
  if (key.size() == 10 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X') &&
      key.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos)
    return static_cast<uint32_t>(std::stoul(key.substr(2), nullptr, 16));
  return CrcString(0, key.c_str());
}

struct Keyed {
  uint32_t hash = 0;
  std::string key;
};

// The key table goes into the writer before the language files are read, so a false return can
// leave the writer partly filled.
bool AddTextTables(LevelPackageWriter& writer, const fs::path& folder, std::string* error) {
  const fs::path english = folder / "English.txt";
  std::error_code ec;
  if (!fs::is_regular_file(english, ec)) {
    *error = english.string() + ": every package with texts needs its English texts";
    return false;
  }
  // The table's keys are English's, sorted by hash.
  std::vector<Line> lines;
  if (!ReadLines(english, &lines, error)) return false;
  std::vector<Keyed> keys;
  for (const Line& line : lines) {
    std::string key, rest;
    SplitKey(line.text, &key, &rest);
    const uint32_t hash = KeyHash(key);
    // Compares hashes, not names, because the table stores nothing else: two names with one hash
    // could not be told apart. The name kept in Keyed only chooses the message.
    for (const Keyed& k : keys) {
      if (k.hash == hash) {
        *error = english.string() + ": line " + std::to_string(line.number) + ": key '" + key +
                 (k.key == key ? "' given twice" : "' has the hash of '" + k.key + "'");
        return false;
      }
    }
    keys.push_back({hash, key});
  }
  std::sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) { return a.hash < b.hash; });

  // Eight bytes of head and eight for each key: three keys take 32 bytes, with their hashes at
  // offsets 8, 16 and 24. The second word of the head and of each entry is a slot and is not
  // written here.
  const uint32_t table = writer.Allocate(8 + 8 * static_cast<uint32_t>(keys.size()), 16);
  writer.PutU32(table, static_cast<uint32_t>(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i)
    writer.PutU32(table + 8 + 8 * static_cast<uint32_t>(i), keys[i].hash);
  writer.SetTextKeyTable(table);

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
  // Directory order is unspecified, so sorting keeps the order of the added files repeatable.
  // English.txt is in this list too and gets its own ".ui" file.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::vector<Line> texts;
    if (!ReadLines(file, &texts, error)) return false;
    // One place for each key, empty at first, so a missing key does not shift the texts after it.
    // If a file repeats a key, its later line wins.
    std::vector<std::u16string> ordered(keys.size());
    for (const Line& line : texts) {
      std::string key, rest;
      SplitKey(line.text, &key, &rest);
      const uint32_t hash = KeyHash(key);
      auto found = std::find_if(keys.begin(), keys.end(), [&](const Keyed& k) { return k.hash == hash; });
      if (found == keys.end()) {
        *error = file.string() + ": line " + std::to_string(line.number) + ": key '" + key +
                 "' is not among the English keys";
        return false;
      }
      ordered[static_cast<size_t>(found - keys.begin())] = Widen(rest);
    }
    writer.AddLoadingFile(file.stem().string() + ".ui", EncodeLanguageTexts(ordered));
  }
  return true;
}

// Parses the whole file before the first call to the writer, so a bad line leaves the package as
// it was.
bool AddVoiceOver(LevelPackageWriter& writer, const fs::path& path, uint32_t bankWord, std::string* error) {
  std::vector<Line> lines;
  if (!ReadLines(path, &lines, error)) return false;
  std::vector<FaceTrackSource> tracks;
  std::vector<std::u16string> texts;
  // Cues spoken as one of V numbered variants ("cue.1" .. "cue.V").
  std::vector<std::pair<uint32_t, uint32_t>> variants;
  for (const Line& line : lines) {
    auto fail = [&](const std::string& why) {
      *error = path.string() + ": line " + std::to_string(line.number) + ": " + why;
      return false;
    };
    std::istringstream in(line.text);
    std::string cue, word;
    in >> cue >> word;
    // "bank speech" or "bank cinematic": the bank word the voice takes the
    // cues' bank from (any other bank's cues are common ones).
    if (cue == "bank") {
      if (word != "speech" && word != "cinematic") return fail("expected 'bank speech' or 'bank cinematic'");
      // Replaces the word the caller passed; with several such lines the last one counts.
      bankWord = word == "speech" ? 0u : 1u;
      continue;
    }
    if (cue == "variants") {
      char* end = nullptr;
      std::string count;
      in >> count;
      const unsigned long v = std::strtoul(count.c_str(), &end, 10);
      // "3x" stops strtoul at the 'x' and is refused by the test of `*end`; "-1" wraps to a huge
      // value and fails the upper limit.
      if (word.empty() || count.empty() || *end != '\0' || v == 0 || v > 99)
        return fail("expected 'variants CUE COUNT' with a count of 1 to 99");
      const uint32_t hash = CrcString(0, word.c_str());
      for (const auto& known : variants)
        if (known.first == hash) return fail("variants of '" + word + "' given twice");
      variants.emplace_back(hash, static_cast<uint32_t>(v));
      continue;
    }
    if (word != "frames") return fail("expected 'CUE frames BYTE... text TEXT...'");
    FaceTrackSource track;
    track.cue = CrcString(0, cue.c_str());
    // When the line runs out, the read fails and `word` keeps its last value, so the check after
    // the loop notices the missing "text".
    while (in >> word && word != "text") {
      uint8_t frame = 0;
      if (!ParseFaceFrame(word, &frame)) return fail("bad frame byte '" + word + "'");
      track.frames.push_back(frame);
    }
    if (word != "text") return fail("a track needs its text");
    std::string rest;
    std::getline(in, rest);
    // Nothing after "text" is allowed and gives an empty subtitle.
    const size_t start = rest.find_first_not_of(" \t");
    for (const FaceTrackSource& t : tracks)
      if (t.cue == track.cue) return fail("cue '" + cue + "' given twice");
    tracks.push_back(track);
    texts.push_back(Widen(start == std::string::npos ? std::string() : rest.substr(start)));
  }
  // The texts follow the tracks in the bank's order.
  std::vector<size_t> order(tracks.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Sorts indices because `texts` runs parallel to `tracks`: cue hashes 30, 10, 20 give the order
  // 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return tracks[a].cue < tracks[b].cue; });
  std::vector<std::u16string> sorted;
  for (size_t i : order) sorted.push_back(texts[i]);
  const std::vector<uint8_t> image = BuildFaceBankImage(bankWord, tracks, variants);
  const uint32_t bank = writer.Allocate(static_cast<uint32_t>(image.size()), 16);
  writer.PutBytes(bank, image.data(), image.size());
  writer.SetVoiceOverTable(bank);
  writer.AddLoadingFile("English.vo", EncodeLanguageTexts(sorted));
  return true;
}

}  // namespace

// Writes the low byte first whatever the host's byte order. "Hi" and then an empty text give 48 00
// 69 00 00 00 00 00.
std::vector<uint8_t> EncodeLanguageTexts(const std::vector<std::u16string>& texts) {
  std::vector<uint8_t> bytes;
  for (const std::u16string& text : texts) {
    for (char16_t c : text) {
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
  }
  return bytes;
}

// Both sources are optional, and a missing one counts as success. With the error_code overloads a
// failed check of the path also reads as missing instead of throwing.
bool AddSampleTexts(LevelPackageWriter& writer, const fs::path& folder, uint32_t bankWord,
                    std::string* error) {
  std::error_code ec;
  if (fs::is_directory(folder / "texts", ec) && !AddTextTables(writer, folder / "texts", error)) return false;
  if (fs::is_regular_file(folder / "voiceover.txt", ec) &&
      !AddVoiceOver(writer, folder / "voiceover.txt", bankWord, error))
    return false;
  return true;
}
