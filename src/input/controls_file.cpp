#include "input/controls_file.h"

#include "core/text/crc_string.h"
#include "input/input_binding.h"

namespace {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool IsNone(std::string_view word) {
  return word.size() == 4 && (word[0] == 'N' || word[0] == 'n') && (word[1] == 'O' || word[1] == 'o') &&
         (word[2] == 'N' || word[2] == 'n') && (word[3] == 'E' || word[3] == 'e');
}

}  // namespace

InputMap* ControlsFileMaps::Find(uint32_t name_hash) {
  for (ControlsFileMap& m : maps)
    if (m.map.name_hash == name_hash) return &m.map;
  return nullptr;
}

size_t ParseControlsFile(std::string_view text, const std::string& source, ControlsFileMaps* out,
                         std::vector<std::string>* messages) {
  out->maps.clear();
  auto report = [&](size_t line, const std::string& why) {
    if (messages != nullptr) messages->push_back(source + ":" + std::to_string(line) + ": " + why);
  };
  ControlsFileMap* current = nullptr;
  size_t line_number = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t end = text.find('\n', pos);
    const std::string_view line = text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
    pos = end == std::string_view::npos ? text.size() + 1 : end + 1;
    ++line_number;
    const std::vector<std::string_view> words = Words(line);
    if (words.empty() || words[0][0] == '#' || words[0][0] == ';') continue;
    if (words[0] == "[InputMap]") {
      current = &out->maps.emplace_back();
      continue;
    }
    if (words[0][0] == '[') {
      report(line_number, "unknown section " + std::string(words[0]));
      current = nullptr;
      continue;
    }
    if (current == nullptr) {
      report(line_number, "a line outside an input map");
      continue;
    }
    if (words[0] == "Name" || words[0] == "Next") {
      if (words.size() != 2) {
        report(line_number, std::string(words[0]) + " takes one name");
        continue;
      }
      (words[0] == "Name" ? current->map.name_hash : current->map.next_map_hash) = CrcStringConst(words[1]);
      continue;
    }
    if (words.size() < 4 || words.size() > 5) {
      report(line_number, "a binding is CONTROL GATE KIND TAG [PARAMETER]");
      continue;
    }
    InputBindingText binding{words[0], "", IsNone(words[1]) ? std::string_view() : words[1], words[2], words[3],
                             words.size() == 5 && !IsNone(words[4]) ? words[4] : std::string_view()};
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
      case InputBindingKind::kRefused:
        report(line_number, why);
        break;
    }
  }
  // Maps without a name are dropped; the rest point at their bindings and
  // at their next map.
  for (auto it = out->maps.begin(); it != out->maps.end();) {
    if (it->map.name_hash == 0) {
      report(0, "an input map without a name is dropped");
      it = out->maps.erase(it);
    } else {
      ++it;
    }
  }
  for (ControlsFileMap& m : out->maps) {
    m.map.digital = m.digital.empty() ? nullptr : m.digital.data();
    m.map.digital_count = static_cast<uint32_t>(m.digital.size());
    m.map.analog = m.analog.empty() ? nullptr : m.analog.data();
    m.map.analog_count = static_cast<uint32_t>(m.analog.size());
  }
  for (ControlsFileMap& m : out->maps)
    m.map.next_map = m.map.next_map_hash != 0 ? out->Find(m.map.next_map_hash) : nullptr;
  return out->maps.size();
}
