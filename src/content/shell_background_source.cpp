/*
 * Parses the line-based source into tracks, events and subtitle lines, then lays them out as one
 * little-endian byte stream: a size word, the block it measures, and the subtitle table. The parse
 * stops at the first bad line, before the output vector is touched. Names are kept only as hashes,
 * so layout works on numbers alone. The file-level function reads the source whole, builds the
 * bank in memory and opens the output only once that has worked.
 */
#include "content/shell_background_source.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/text/crc_string.h"

namespace {

// Shifts make the byte order independent of the host: 0x01020304 goes out as 04 03 02 01.
void BankPutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Copies the bit pattern, so 1.0f goes out as 00 00 80 3F.
void BankPutF32(std::vector<uint8_t>& out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  BankPutU32(out, v);
}

// Takes 24 bytes in the bank: the frame, then the five values in the order the key line gives
// them.
struct BankKey {
  int32_t frame = 0;
  float values[5] = {};
};
struct BankTrack {
  uint32_t image = 0;
  uint8_t a = 0, b = 0;
  std::vector<BankKey> keys;
};
struct BankEvent {
  int32_t frame = 0;
  uint32_t subtitle = 0;
  uint32_t cue = 0;
};
struct BankLine {
  uint32_t key = 0;
  std::u16string text;
};

// Returns false in every case, so a caller can report and leave in one statement; a null `error`
// drops the message.
bool BankSourceFail(std::string* error, int line, const std::string& why) {
  if (error != nullptr) *error = "Shell.mbk source line " + std::to_string(line) + ": " + why;
  return false;
}

}  // namespace

bool BuildShellBackgroundBank(const std::string& source_text, std::vector<uint8_t>* bank, std::string* error) {
  std::istringstream in(source_text);
  uint32_t length = 0;
  uint32_t records = 0;
  std::vector<BankTrack> tracks;
  std::vector<BankEvent> events;
  std::vector<BankLine> lines;
  int number = 0;
  for (std::string text; std::getline(in, text);) {
    // Blank and comment lines count too, so the number in a message matches the source as an
    // editor shows it.
    ++number;
    // The file is read in binary mode, so a CRLF ending leaves its carriage return here.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::istringstream words(text);
    std::string word;
    if (!(words >> word) || word[0] == '#') continue;
    if (word == "length") {
      if (!(words >> length)) return BankSourceFail(error, number, "length needs a frame count");
    } else if (word == "track") {
      BankTrack track;
      std::string image;
      if (!(words >> image)) return BankSourceFail(error, number, "track needs an image name");
      track.image = CrcString(0, image.c_str());
      int a = 0, b = 0;
      // Both flags must parse or both stay 0: "track NAME 1" gives 0 and 0. Any nonzero number is
      // stored as 1.
      if (words >> a >> b) {
        track.a = a != 0 ? 1 : 0;
        track.b = b != 0 ? 1 : 0;
      }
      tracks.push_back(std::move(track));
    } else if (word == "key") {
      if (tracks.empty()) return BankSourceFail(error, number, "a key before any track");
      BankKey key;
      if (!(words >> key.frame >> key.values[0] >> key.values[1] >> key.values[2] >> key.values[3] >> key.values[4]))
        return BankSourceFail(error, number, "key needs a frame and five values");
      std::vector<BankKey>& keys = tracks.back().keys;
      // Compares within the current track only, and an equal frame is refused as well.
      if (!keys.empty() && key.frame <= keys.back().frame) return BankSourceFail(error, number, "key frames must ascend");
      keys.push_back(key);
    } else if (word == "records") {
      if (!(words >> records)) return BankSourceFail(error, number, "records needs a count");
    } else if (word == "event") {
      BankEvent event;
      std::string subtitle, cue;
      if (!(words >> event.frame >> subtitle >> cue)) return BankSourceFail(error, number, "event needs a frame, a subtitle and a cue");
      // Unlike keys, several events may share a frame; they keep their source order.
      if (!events.empty() && event.frame < events.back().frame) return BankSourceFail(error, number, "events must come in frame order");
      event.subtitle = CrcString(0, subtitle.c_str());
      event.cue = CrcString(0, cue.c_str());
      events.push_back(event);
    } else if (word == "subtitle") {
      std::string key;
      if (!(words >> key)) return BankSourceFail(error, number, "subtitle needs a key");
      std::string rest;
      std::getline(words, rest);
      // Inner and trailing blanks stay. For an all-blank rest the search gives npos, and the erase
      // then empties the text.
      rest.erase(0, rest.find_first_not_of(" \t"));
      BankLine line;
      line.key = CrcString(0, key.c_str());
      // Each byte becomes one 16-bit unit. The unsigned type matters: 0xE9 becomes 0x00E9, where a
      // signed char would extend to 0xFFE9.
      for (unsigned char c : rest) line.text.push_back(static_cast<char16_t>(c));
      // Compares hashes, so two different names with the same hash are refused too.
      for (const BankLine& other : lines)
        if (other.key == line.key) return BankSourceFail(error, number, "subtitle key " + key + " given twice");
      lines.push_back(std::move(line));
    } else {
      return BankSourceFail(error, number, "unknown instruction " + word);
    }
  }
  // Hashes are unique by now, so the order is the same whatever order the source used.
  std::sort(lines.begin(), lines.end(), [](const BankLine& x, const BankLine& y) { return x.key < y.key; });

  std::vector<uint8_t> block;
  BankPutU32(block, length);
  BankPutU32(block, static_cast<uint32_t>(tracks.size()));
  BankPutU32(block, records);
  BankPutU32(block, static_cast<uint32_t>(events.size()));
  // Track records are 16 bytes each and hold only a key count. The keys follow after the last
  // record, so a track's keys are found by adding up the counts before it.
  for (const BankTrack& track : tracks) {
    BankPutU32(block, track.image);
    block.push_back(track.a);
    block.push_back(track.b);
    block.push_back(0);
    block.push_back(0);
    BankPutU32(block, static_cast<uint32_t>(track.keys.size()));
    BankPutU32(block, 0);  // the player's key slot, never written here
  }
  for (const BankTrack& track : tracks)
    for (const BankKey& key : track.keys) {
      BankPutU32(block, static_cast<uint32_t>(key.frame));
      for (float v : key.values) BankPutF32(block, v);
    }
  block.insert(block.end(), static_cast<size_t>(records) * 20, 0);
  for (const BankEvent& event : events) {
    BankPutU32(block, static_cast<uint32_t>(event.frame));
    BankPutU32(block, event.subtitle);
    BankPutU32(block, event.cue);
  }

  bank->clear();
  // The size leaves out its own four bytes, so the subtitle table starts at 4 plus this value.
  BankPutU32(*bank, static_cast<uint32_t>(block.size()));
  bank->insert(bank->end(), block.begin(), block.end());
  std::vector<uint8_t> table;
  BankPutU32(table, static_cast<uint32_t>(lines.size()));
  // Offsets count from the start of the table, past the count word and the 12-byte entries. Two
  // lines of 5 and 3 characters have their texts at 28 and 38.
  uint32_t offset = 4 + 12 * static_cast<uint32_t>(lines.size());
  for (const BankLine& line : lines) {
    BankPutU32(table, line.key);
    BankPutU32(table, static_cast<uint32_t>(line.text.size()));
    BankPutU32(table, offset);
    offset += 2 * static_cast<uint32_t>(line.text.size());
  }
  // Texts must follow in entry order, without terminators or gaps, or the offsets above no longer
  // fit.
  for (const BankLine& line : lines)
    for (char16_t c : line.text) {
      table.push_back(static_cast<uint8_t>(c));
      table.push_back(static_cast<uint8_t>(c >> 8));
    }
  bank->insert(bank->end(), table.begin(), table.end());
  return true;
}

bool WriteShellBackgroundBank(const std::filesystem::path& source, const std::filesystem::path& out,
                              std::string* error) {
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot read " + source.string();
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> bank;
  // Opening the output truncates an existing file, so a source that fails must return before that.
  if (!BuildShellBackgroundBank(text, &bank, error)) return false;
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
  // A failed open also sets the stream's fail state, so this one test covers the open and the
  // write.
  if (!file) {
    if (error != nullptr) *error = "cannot write " + out.string();
    return false;
  }
  return true;
}
