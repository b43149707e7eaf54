/*
 * Sorts console command lines into four queues by when they are due, and runs each queue from its
 * own call. Parsing fills in a turn, a frame or neither, and Add picks the queue from that. Each
 * run takes its commands out of the queue before executing them, so a command that adds others
 * cannot disturb the loop in progress.
 */
#include "app/console_schedule.h"

#include <algorithm>

#include "core/debug/console.h"

namespace {
void Run(const std::string& command) { ExecuteConsoleCommand(command.c_str()); }
}  // namespace

bool ParseConsoleCommandLine(const std::string& text, ConsoleCommandLine* out, std::string* error) {
  *out = ConsoleCommandLine{};
  // The 't' marks a turn only when digits and a colon follow: "t90:X" gives turn 90, while
  // "toggle" is kept whole as a plain command.
  const size_t first = !text.empty() && text[0] == 't' ? 1 : 0;
  size_t digits = first;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == first || digits >= text.size() || text[digits] != ':') {
    out->command = text;
    return true;
  }
  uint64_t frame = 0;
  for (size_t i = first; i < digits; ++i) {
    frame = frame * 10 + static_cast<uint64_t>(text[i] - '0');
    // Checked after every digit, so the 64-bit value stays below about 43 billion and cannot wrap,
    // however long the number is.
    if (frame > 0xFFFFFFFFull) {
      *error = "console command '" + text + "': the frame is too large";
      return false;
    }
  }
  if (frame == 0) {
    *error = "console command '" + text + "': frames count from 1";
    return false;
  }
  (first != 0 ? out->turn : out->frame) = static_cast<uint32_t>(frame);
  out->command = text.substr(digits + 1);
  if (out->command.empty()) {
    *error = "console command '" + text + "': no command after the frame";
    return false;
  }
  return true;
}

void CConsoleSchedule::Add(const ConsoleCommandLine& line, bool hold_for_level) {
  if (line.turn != 0) {
    turned_.push_back(line);
  } else if (line.frame != 0) {
    timed_.push_back(line);
  } else if (hold_for_level) {
    held_.push_back(line.command);
  } else {
    at_start_.push_back(line.command);
  }
}

void CConsoleSchedule::RunAtStart() {
  std::vector<std::string> commands;
  commands.swap(at_start_);
  for (const std::string& command : commands) Run(command);
}

void CConsoleSchedule::RunForFrame(uint32_t frame) {
  std::vector<ConsoleCommandLine> due;
  for (const ConsoleCommandLine& line : timed_)
    if (line.frame == frame) due.push_back(line);
  std::erase_if(timed_, [frame](const ConsoleCommandLine& line) { return line.frame == frame; });
  for (const ConsoleCommandLine& line : due) Run(line.command);
}

void CConsoleSchedule::RunForLevel() {
  std::vector<std::string> commands;
  commands.swap(held_);
  for (const std::string& command : commands) Run(command);
}

void CConsoleSchedule::RunForTurn(uint32_t turn) {
  std::vector<ConsoleCommandLine> due;
  // A turn already passed still counts: at turn 12, lines for 10 and 12 both run, in the order
  // added rather than by turn.
  for (const ConsoleCommandLine& line : turned_)
    if (line.turn <= turn) due.push_back(line);
  std::erase_if(turned_, [turn](const ConsoleCommandLine& line) { return line.turn <= turn; });
  for (const ConsoleCommandLine& line : due) Run(line.command);
}
