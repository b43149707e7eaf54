/*
 * Turns the text of a key timeline into key-down and key-up events sorted by frame. A line is cut
 * at '#', then TakeWord peels off the frame and the verb, and what remains is the key name, which
 * KeyScancodeOfName turns into a scancode. A line that fails a check is reported with its number
 * and skipped, while a blank one is passed over silently.
 */
#include "platform/controller/key_script.h"

#include <algorithm>
#include <charconv>

#include "core/text/text_lines.h"
#include "platform/controller/controller_script.h"
#include "platform/controller/keyboard_map.h"

namespace platform {

namespace {

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The first word of `text`, which is left holding the rest.
std::string_view TakeWord(std::string_view* text) {
  *text = TrimSpace(*text);
  // Trimming both ends first also takes off a trailing '\r', so it does not stick to the last
  // word. An empty text gives an empty word.
  size_t end = 0;
  while (end < text->size() && (*text)[end] != ' ' && (*text)[end] != '\t') ++end;
  const std::string_view word = text->substr(0, end);
  text->remove_prefix(end);
  return word;
}

}  // namespace

size_t ParseKeyScript(std::string_view text, const std::string& source, KeyScript* script,
                      std::vector<std::string>* messages) {
  script->events.clear();
  TextLines lines(text);
  auto report = [&](const std::string& why) {
    if (messages != nullptr) messages->push_back(source + ":" + std::to_string(lines.Number()) + ": " + why);
  };
  std::string_view line;
  while (lines.Next(&line)) {
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::string_view rest = line;
    const std::string_view frame_word = TakeWord(&rest);
    if (frame_word.empty()) continue;
    const std::string_view verb = TakeWord(&rest);
    // The key is the whole rest of the line, so a name with spaces in it stays in one piece.
    const std::string key(TrimSpace(rest));
    if (verb.empty() || key.empty()) {
      report("an event needs a frame, 'down' or 'up' and a key");
      continue;
    }
    int64_t frame = 0;
    const char* end = frame_word.data() + frame_word.size();
    const std::from_chars_result read = std::from_chars(frame_word.data(), end, frame);
    if (read.ec != std::errc() || read.ptr != end || frame < 1 || frame > kControllerScriptMaxFrame) {
      report("bad frame '" + std::string(frame_word) + "'");
      continue;
    }
    if (verb != "down" && verb != "up") {
      report("unknown verb '" + std::string(verb) + "'");
      continue;
    }
    KeyScriptEvent event;
    event.frame = static_cast<uint32_t>(frame);
    event.down = verb == "down";
    event.scancode = KeyScancodeOfName(key);
    // Stored scancodes lie between 1 and kKeyScancodeLimit - 1.
    if (event.scancode <= 0 || event.scancode >= kKeyScancodeLimit) {
      report("unknown key '" + key + "'");
      continue;
    }
    script->events.push_back(event);
  }
  // Stable, so a down and an up of the same key in one frame keep their file order.
  std::stable_sort(script->events.begin(), script->events.end(),
                   [](const KeyScriptEvent& a, const KeyScriptEvent& b) { return a.frame < b.frame; });
  return script->events.size();
}

}  // namespace platform
