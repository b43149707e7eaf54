/*
 * Turns the text of a radial menu file into RadialMenu values and hands them to the callback
 * registry. LoadRadialMenus reads the whole file into memory and passes it to ParseRadialMenus,
 * which walks it line by line: SplitWords cuts the line, the hash of the first word picks the
 * branch, and ReadDirection and ReadAction consume the words after it. Callback names are looked
 * up during the parse, so a callback has to be registered before the load for its name to bind.
 */
#include "input/radial_menu_file.h"

#include <algorithm>
#include <cstring>

#include "core/debug/log.h"
#include "core/debug/call_trace.h"
#include "core/files/file_stream.h"
#include "core/text/crc_string.h"

namespace {

// The length 10 takes in the literal's closing zero byte after the nine characters, so a zero byte
// in the file also separates words.
constexpr std::string_view kDelimiters(" =,\"\r\n\t()", 10);

// The words are views into `line` and live only as long as the text behind it. Runs of delimiters
// count as one and no empty word comes out: `Name = "A B"` gives Name, A and B.
std::vector<std::string_view> SplitWords(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    at = line.find_first_not_of(kDelimiters, at);
    if (at == std::string_view::npos) break;
    size_t end = line.find_first_of(kDelimiters, at);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

uint32_t RadialHash(std::string_view word) { return CrcStringConst(word); }

// The first empty slot of eight (tag hash 0), or null when all are used.
RadialActionPair* FirstEmpty(RadialActionPair* slots) {
  for (int i = 0; i < kRadialActionPairs; ++i)
    if (slots[i].action == 0) return &slots[i];
  return nullptr;
}

// Reads "Action TAG PARAMETER" from `words[at]` on into the first empty slot.
// Answers the index after the item; a missing tag or parameter word ends the
// line (words.size()).
size_t ReadAction(const std::vector<std::string_view>& words, size_t at, RadialActionPair* slots) {
  RadialActionPair* slot = FirstEmpty(slots);
  // All eight used: nothing stored, and the next word is read as an item word.
  if (slot == nullptr) return at + 1;
  if (at + 1 >= words.size()) return words.size();
  // Stored before the parameter is looked for, so a line that ends after the tag still uses up the
  // slot. For `up Action A B`, `at` is 1, A is word 2, B is word 3 and the answer is 4, the line's
  // end.
  slot->action = RadialHash(words[at + 1]);
  if (at + 2 >= words.size()) return words.size();
  slot->parameter = RadialHash(words[at + 2]);
  return at + 3;
}

// The callback of that kind named by the word; an empty one when the
// registry has none of that name and kind.
RadialCallback Bound(RadialCallbackKind kind, std::string_view word) {
  RadialCallback callback;
  // Callers assign the result as it is, so a word that does not resolve also clears a callback set
  // by an earlier line.
  if (!ResolveRadialCallback(kind, word, &callback)) return RadialCallback{};
  return callback;
}

void ReadDirection(RadialDirection& direction, const std::vector<std::string_view>& words) {
  // Word 0 is the direction's own keyword. Nothing in `direction` is reset here, so a second line
  // for the same direction adds to the first.
  size_t at = 1;
  while (at < words.size()) {
    const uint32_t item = RadialHash(words[at]);
    if (item == CrcStringConst("action")) {
      at = ReadAction(words, at, direction.actions);
      // Recounted from the slots instead of incremented, because ReadAction may have stored
      // nothing.
      direction.action_count = static_cast<int>(
          std::count_if(std::begin(direction.actions), std::end(direction.actions),
                        [](const RadialActionPair& pair) { return pair.action != 0; }));
      continue;
    }
    const bool known = item == CrcStringConst("text") || item == CrcStringConst("vis") ||
                       item == CrcStringConst("default") || item == CrcStringConst("setup");
    // Only the unknown word itself is passed over; the word after it is tested as an item next.
    if (!known) {
      ++at;
      continue;
    }
    // An item without its value word ends the line.
    if (at + 1 >= words.size()) return;
    const std::string_view value = words[at + 1];
    const bool is_true = RadialHash(value) == CrcStringConst("true");
    if (item == CrcStringConst("text")) {
      if (!is_true) {
        // One byte is kept for the terminator, which has to be written by hand since a view does
        // not end in zero.
        const size_t n = std::min(value.size(), static_cast<size_t>(kRadialTextChars - 1));
        std::memcpy(direction.label_key, value.data(), n);
        direction.label_key[n] = '\0';
        // The same word is also tried as a callback name. Without a match of the text kind,
        // direction.text stays as it was, unlike the Bound cases below.
        const RadialCallbackEntry* entry = CRadialCallbackRegistry::Get().Find(RadialHash(value));
        if (entry != nullptr && entry->kind == kRadialKindText) direction.text = entry->callback.text;
      }
    } else if (item == CrcStringConst("vis")) {
      if (!is_true) direction.visible = Bound(kRadialKindVisible, value).test;
    } else if (item == CrcStringConst("default")) {
      direction.default_test = Bound(kRadialKindDefault, value).test;
    } else {
      direction.setup = Bound(kRadialKindSetup, value).setup;
    }
    at += 2;
  }
}

}  // namespace

size_t ParseRadialMenus(std::string_view text, const std::string& source, std::vector<RadialMenu>* out,
                        std::vector<std::string>* messages) {
  size_t read = 0;
  RadialMenu* menu = nullptr;
  int number = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // Steps over the newline. After a last line without one this is text.size() + 1, which ends
    // the loop.
    at = end + 1;
    ++number;
    // The 1 stands for the newline: 255 bytes pass, 256 are refused. A carriage return is still
    // part of the line and counts.
    if (line.size() + 1 > kRadialMenuLineBytes) {
      if (messages != nullptr)
        messages->push_back(source + ":" + std::to_string(number) + ": the line is longer than " +
                            std::to_string(kRadialMenuLineBytes - 1) + " bytes; skipped");
      continue;
    }
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) continue;
    const uint32_t key = RadialHash(words[0]);
    if (key == CrcStringConst("[radial]")) {
      out->emplace_back();
      // Taken anew after each emplace_back, since growing the vector may move the menus and leave
      // an older pointer dangling.
      menu = &out->back();
      ++read;
      continue;
    }
    if (menu == nullptr) continue;
    // A keyword standing alone gives hash 0 and an empty word, so a bare `Name` sets name_hash to
    // 0.
    const uint32_t next = words.size() > 1 ? RadialHash(words[1]) : 0u;
    const std::string_view next_word = words.size() > 1 ? words[1] : std::string_view();
    if (key == CrcStringConst("name")) {
      menu->name_hash = next;
    } else if (key == CrcStringConst("enter")) {
      menu->enter = Bound(kRadialKindEnter, next_word).test;
    } else if (key == CrcStringConst("exit")) {
      menu->exit = Bound(kRadialKindExit, next_word).action;
    } else if (key == CrcStringConst("cancel")) {
      menu->cancel = Bound(kRadialKindCancel, next_word).action;
    } else if (key == CrcStringConst("mode")) {
      // Any other word leaves the mode unchanged.
      if (next == CrcStringConst("hold")) menu->mode = RadialMenu::kModeHold;
      if (next == CrcStringConst("toggle")) menu->mode = RadialMenu::kModeToggle;
    } else if (key == CrcStringConst("toggle")) {
      menu->toggle_hash = next;
    } else if (key == CrcStringConst("select") || key == CrcStringConst("selectalt1") ||
               key == CrcStringConst("selectalt2")) {
      if (next != CrcStringConst("action")) continue;
      const int set = key == CrcStringConst("select") ? 0 : key == CrcStringConst("selectalt1") ? 1 : 2;
      // One action a line; a ninth is ignored.
      if (FirstEmpty(menu->select_actions[set]) != nullptr) ReadAction(words, 1, menu->select_actions[set]);
    } else if (key == CrcStringConst("up")) {
      ReadDirection(menu->directions[0], words);
    } else if (key == CrcStringConst("down")) {
      ReadDirection(menu->directions[1], words);
    } else if (key == CrcStringConst("left")) {
      ReadDirection(menu->directions[2], words);
    } else if (key == CrcStringConst("right")) {
      ReadDirection(menu->directions[3], words);
    }
  }
  return read;
}

void LoadRadialMenus(const char* file_name) {
  TraceCall("LoadRadialMenus");
  const char* name = file_name != nullptr ? file_name : kRadialMenuFileName;
  CRadialCallbackRegistry& registry = CRadialCallbackRegistry::Get();
  registry.ClearMenus();
  CFileStream stream(name, "rb");
  if (!stream.IsOpen()) {
    LOG_WARN(logcat::kFiles, "%s cannot be opened: no radial menus from it", name);
    return;
  }
  std::string text;
  const uint32_t size = stream.GetSize();
  text.resize(size);
  // Cut to the count Read answers, so that a short read leaves no zero padding to be parsed.
  if (size > 0) text.resize(stream.Read(text.data(), 1, size));
  std::vector<RadialMenu> menus;
  std::vector<std::string> messages;
  ParseRadialMenus(text, name, &menus, &messages);
  for (const std::string& message : messages) LOG_WARN(logcat::kInput, "%s", message.c_str());
  for (const RadialMenu& menu : menus) registry.AddMenu(menu);
  LOG_INFO(logcat::kInput, "%s: %zu radial menus, %zu lines refused", name, menus.size(), messages.size());
}
