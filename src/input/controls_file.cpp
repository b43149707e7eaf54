/*
 * Reads the controls text in three passes. The first splits each line into words and fills the
 * maps and their binding lists, going on after a line it cannot use. The second points each
 * InputMap at its own lists and looks up its next map by name hash; the third cuts chains that
 * loop. The pointers lead into the caller's ControlsFileMaps, so they hold only while it lives and
 * is not parsed into again.
 */
#include "input/controls_file.h"

#include <unordered_set>

#include "core/text/crc_string.h"
#include "input/input_binding.h"

namespace {

// Square brackets are not in the set, so [InputMap] stays one word.
bool IsSeparator(char c) {
  return c == ' ' || c == '=' || c == ',' || c == '"' || c == '\r' || c == '\n' || c == '\t' || c == '(' ||
         c == ')';
}

// The words are views into the line, not copies, and runs of separators give no empty words: Name
// = "Walk" yields Name and Walk.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsSeparator(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

constexpr uint32_t Hash(std::string_view word) { return CrcStringConst(word); }

}  // namespace

InputMap* ControlsFileMaps::Find(uint32_t name_hash) {
  for (ControlsFileMap& m : maps)
    if (m.map.name_hash == name_hash) return &m.map;
  return nullptr;
}

size_t ControlsFileMaps::DigitalCount() const {
  size_t n = 0;
  for (const ControlsFileMap& m : maps) n += m.digital.size();
  return n;
}

size_t ControlsFileMaps::AnalogCount() const {
  size_t n = 0;
  for (const ControlsFileMap& m : maps) n += m.analog.size();
  return n;
}

size_t ParseControlsFile(std::string_view text, const std::string& source, ControlsFileMaps* out,
                         std::vector<std::string>* messages) {
  out->maps.clear();
  auto report = [&](size_t line, const std::string& why) {
    if (messages != nullptr) messages->push_back(source + ":" + std::to_string(line) + ": " + why);
  };
  constexpr uint32_t kInputMap = Hash("[InputMap]");
  constexpr uint32_t kName = Hash("Name");
  constexpr uint32_t kNextMap = Hash("NextMap");
  constexpr uint32_t kRemapTag = Hash("RemapTag");
  ControlsFileMap* current = nullptr;
  size_t line_number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    // The line keeps its '\n', so 254 characters and the line end pass the size test below and 255
    // do not.
    const size_t stop = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(pos, stop - pos);
    pos = stop;
    ++line_number;
    if (line.size() >= kControlsFileLineBytes) {
      report(line_number, "a line longer than " + std::to_string(kControlsFileLineBytes - 1) + " bytes");
      continue;
    }
    const std::vector<std::string_view> words = Words(line);
    if (words.empty() || words[0][0] == '#' || words[0][0] == ';') continue;
    const uint32_t first = Hash(words[0]);
    if (first == kInputMap) {
      current = &out->maps.emplace_back();
      continue;
    }
    if (current == nullptr) {
      report(line_number, "a line before the first [InputMap]");
      continue;
    }
    if (first == kName || first == kNextMap) {
      if (words.size() < 2) {
        report(line_number, std::string(words[0]) + " without a name");
        continue;
      }
      (first == kName ? current->map.name_hash : current->map.next_map_hash) = Hash(words[1]);
      continue;
    }
    // A button line: groups of [RemapTag TAG] GATE KIND TAG PARAMETER.
    size_t w = 1;
    // For BUTTON RemapTag TAG GATE KIND TAG PARAMETER, seven words, w goes from 1 to 3, the four
    // words from 3 on fit exactly, and w ends at 7. The remap tag is local to its group.
    while (w < words.size()) {
      std::string_view remap;
      if (Hash(words[w]) == kRemapTag) {
        if (w + 1 >= words.size()) break;
        remap = words[w + 1];
        w += 2;
      }
      if (w + 4 > words.size()) break;  // a partial group is dropped
      const InputBindingText binding{words[0], remap, words[w], words[w + 1], words[w + 2], words[w + 3]};
      w += 4;
      DigitalBinding digital;
      AnalogBinding analog;
      std::string why;
      switch (MakeInputBinding(binding, &digital, &analog, &why)) {
        case InputBindingKind::kDigital:
          current->digital.push_back(digital);
          break;
        case InputBindingKind::kAnalog:
          current->analog.push_back(analog);
          break;
        // Only this group is lost; the loop goes on with the next group of the line.
        case InputBindingKind::kRefused:
          report(line_number, why);
          break;
      }
    }
  }
  // This waits for the whole file: push_back may move a list's storage, and NextMap may name a map
  // further down. An unknown name gives a null next map without a message.
  for (ControlsFileMap& m : out->maps) {
    m.map.digital = m.digital.empty() ? nullptr : m.digital.data();
    m.map.digital_count = static_cast<uint32_t>(m.digital.size());
    m.map.analog = m.analog.empty() ? nullptr : m.analog.data();
    m.map.analog_count = static_cast<uint32_t>(m.analog.size());
    m.map.next_map = m.map.next_map_hash != 0 ? out->Find(m.map.next_map_hash) : nullptr;
  }
  // A chain that comes back to a map it passed ends before the repeat.
  for (ControlsFileMap& m : out->maps) {
    std::unordered_set<const InputMap*> seen{&m.map};
    // For A to B to A, the walk from A meets A again at B's link and clears that link, leaving A
    // to B.
    for (InputMap* map = &m.map; map->next_map != nullptr; map = map->next_map) {
      if (!seen.insert(map->next_map).second) {
        map->next_map = nullptr;
        break;
      }
    }
  }
  return out->maps.size();
}
