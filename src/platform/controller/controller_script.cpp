/*
 * Turns script text into a list of events sorted by frame, then replays it on the headless
 * gamepads one poll at a time. ParseControllerScript checks a line in full before adding its
 * event, so a rejected line leaves nothing behind. The constructor hands the wait texts to the log
 * watch in event order, and GetDeviceChanges walks the list with next_, passing plain events to
 * Apply and stopping at a wait whose text has not been seen. held_ shifts the script's frames by
 * the polls spent waiting, and waits_done_ pairs a wait with its text in the watch.
 */
#include "platform/controller/controller_script.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/debug/log.h"
#include "core/text/text_lines.h"

namespace platform {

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

// The whole word must be a number: "12x" stops before its end and fails, as does a value too large
// for int64_t.
bool ParseInt(std::string_view word, int64_t* value) {
  const char* end = word.data() + word.size();
  const std::from_chars_result result = std::from_chars(word.data(), end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

size_t ParseControllerScript(std::string_view text, const std::string& source, ControllerScript* script,
                             std::vector<std::string>* messages) {
  script->events.clear();
  TextLines lines(text);
  auto report = [&](const std::string& why) {
    if (messages != nullptr) messages->push_back(source + ":" + std::to_string(lines.Number()) + ": " + why);
  };
  std::string_view line;
  while (lines.Next(&line)) {
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    if (words.size() < 3) {
      report("an event needs a frame, a port and a verb");
      continue;
    }
    ControllerScriptEvent event;
    int64_t frame = 0, port = 0;
    if (!ParseInt(words[0], &frame) || frame < 1 || frame > kControllerScriptMaxFrame) {
      report("bad frame '" + std::string(words[0]) + "'");
      continue;
    }
    if (!ParseInt(words[1], &port) || port < 0 || port >= kControllerPorts) {
      report("bad port '" + std::string(words[1]) + "'");
      continue;
    }
    event.frame = static_cast<uint32_t>(frame);
    event.port = static_cast<uint32_t>(port);
    const std::string_view verb = words[2];
    // How many words the verb uses up; the check after the verbs rejects a line with more.
    size_t wanted = 3;
    if (verb == "insert" || verb == "remove") {
      event.kind = verb == "insert" ? ControllerScriptEvent::kInsert : ControllerScriptEvent::kRemove;
    } else if (verb == "down" || verb == "up" || verb == "axis") {
      wanted = verb == "axis" ? 5 : 4;
      if (words.size() < wanted) {
        report("'" + std::string(verb) + "' needs " + (verb == "axis" ? "an input and a value" : "an input"));
        continue;
      }
      if (!FindPadInput(words[3], &event.input)) {
        report("unknown input '" + std::string(words[3]) + "'");
        continue;
      }
      if (verb == "axis") {
        int64_t value = 0;
        GamepadState check;
        // The range test comes before the cast so that a large number cannot wrap into a valid
        // one. Setting the value on a scratch state shows whether the input accepts it.
        if (!ParseInt(words[4], &value) || value < INT32_MIN || value > INT32_MAX ||
            !SetPadInputValue(event.input, static_cast<int32_t>(value), &check)) {
          report("bad value '" + std::string(words[4]) + "' for '" + std::string(words[3]) + "'");
          continue;
        }
        event.kind = ControllerScriptEvent::kValue;
        event.value = static_cast<int32_t>(value);
      } else {
        if (event.input.kind == PadInput::kAxis) {
          report("'" + std::string(words[3]) + "' takes a value ('axis')");
          continue;
        }
        event.kind = verb == "down" ? ControllerScriptEvent::kDown : ControllerScriptEvent::kUp;
      }
    } else if (verb == "pending") {
      wanted = 4;
      int64_t polls = 0;
      if (words.size() < 4 || !ParseInt(words[3], &polls) || polls < 0 || polls > kControllerScriptMaxFrame) {
        report("'pending' needs a number of polls");
        continue;
      }
      event.kind = ControllerScriptEvent::kPending;
      event.value = static_cast<int32_t>(polls);
    } else if (verb == "wait") {
      // The text is the rest of the line as written.
      const size_t from = static_cast<size_t>(verb.data() + verb.size() - line.data());
      // Words are views into the line, so the end of the verb gives the offset of the text, and
      // spaces inside the text survive. A '#' has already cut the line, so a text cannot hold one.
      std::string_view text = line.substr(from);
      while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
      if (text.empty()) {
        report("'wait' needs a text");
        continue;
      }
      event.kind = ControllerScriptEvent::kWait;
      event.text = std::string(text);
      wanted = words.size();
    } else {
      report("unknown verb '" + std::string(verb) + "'");
      continue;
    }
    if (words.size() > wanted) {
      report("unexpected '" + std::string(words[wanted]) + "'");
      continue;
    }
    script->events.push_back(event);
  }
  // Lines may come in any frame order. The stable sort keeps file order within a frame, so a
  // 'down' written before an 'up' still happens first.
  std::stable_sort(
      script->events.begin(), script->events.end(),
      [](const ControllerScriptEvent& a, const ControllerScriptEvent& b) { return a.frame < b.frame; });
  return script->events.size();
}

ScriptedControllerDevices::ScriptedControllerDevices(ControllerScript script) : script_(std::move(script)) {
  std::vector<std::string> texts;
  for (const ControllerScriptEvent& event : script_.events)
    if (event.kind == ControllerScriptEvent::kWait) texts.push_back(event.text);
  watch_.Watch(std::move(texts));
}

void ScriptedControllerDevices::GetDeviceChanges(uint32_t* insertions, uint32_t* removals) {
  // The base class counts this poll only at the end, hence the + 1. If a wait at frame 10 holds
  // polls 10, 11 and 12 and passes at poll 13, held_ is 3 and an event of frame 12 happens at poll
  // 15.
  const uint32_t frame = Polls() + 1 - held_;
  while (next_ < script_.events.size() && script_.events[next_].frame <= frame) {
    const ControllerScriptEvent& event = script_.events[next_];
    if (event.kind != ControllerScriptEvent::kWait) {
      Apply(event);
      ++next_;
      continue;
    }
    // The script's own lines name the texts: they must not end a wait.
    watch_.Pause(true);
    bool held = false;
    // The count of texts seen may already be past this wait when its frame comes; then it passes
    // without holding a poll.
    if (watch_.SeenCount() > waits_done_) {
      LOG_INFO(logcat::kInput, "input script: frame %u waited %u poll(s) for \"%s\"", event.frame, waited_,
               event.text.c_str());
    } else if (waited_ >= kControllerScriptWaitLimit) {
      LOG_WARN(logcat::kInput, "input script: frame %u gave up waiting for \"%s\" after %u polls", event.frame,
               event.text.c_str(), waited_);
      // The next wait's text is looked for from now on.
      watch_.SkipTo(waits_done_ + 1);
    } else {
      if (waited_ == 0)
        LOG_INFO(logcat::kInput, "input script: frame %u waits for \"%s\"", event.frame, event.text.c_str());
      ++waited_;
      ++held_;
      held = true;
    }
    watch_.Pause(false);
    // next_ stays put, so the same wait is tried again at the next poll, and everything after it,
    // even of the same frame, is held back.
    if (held) break;
    waited_ = 0;
    ++waits_done_;
    ++next_;
  }
  // Runs on a held poll too, so the poll count keeps rising and changes applied earlier in this
  // call are reported now.
  HeadlessControllerDevices::GetDeviceChanges(insertions, removals);
}

void ScriptedControllerDevices::Apply(const ControllerScriptEvent& event) {
  switch (event.kind) {
    case ControllerScriptEvent::kInsert:
      Plug(event.port, true);
      break;
    case ControllerScriptEvent::kRemove:
      Plug(event.port, false);
      break;
    case ControllerScriptEvent::kDown:
      HoldPadInput(event.input, &State(event.port));
      break;
    case ControllerScriptEvent::kUp:
      ReleasePadInput(event.input, &State(event.port));
      break;
    case ControllerScriptEvent::kValue:
      SetPadInputValue(event.input, event.value, &State(event.port));
      break;
    case ControllerScriptEvent::kPending:
      SetFeedbackPendingPolls(event.port, static_cast<uint32_t>(event.value));
      break;
    // Waits are dealt with in GetDeviceChanges and do not get here.
    case ControllerScriptEvent::kWait:
      break;
  }
}

}  // namespace platform
