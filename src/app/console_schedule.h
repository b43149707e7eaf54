#pragma once
// Debug console commands given on the command line ("--console"). A command
// may carry the main-loop frame it runs at, "FRAME:COMMAND" (for example
// "120:Game.Restart"): it runs right before that frame's step. A command
// without a frame runs once start-up is done, or, when the program starts a
// level from a start command, right after the level's first frame.
// "tTURN:COMMAND" runs in a level right before the first step whose game-clock
// turn is TURN or later: consoles of one session given the same commands
// run them at the same point of the shared game, whatever their frames.
#include <cstdint>
#include <string>
#include <vector>

struct ConsoleCommandLine {
  uint32_t frame = 0;  // 0: no frame given
  uint32_t turn = 0;   // 0: no turn given
  std::string command;
};

// Splits "FRAME:COMMAND" (FRAME: 1 to 4294967295, decimal) from a plain
// command. False, with `error` set, for a frame that is 0, too large or
// followed by no command.
bool ParseConsoleCommandLine(const std::string& text, ConsoleCommandLine* out, std::string* error);

class CConsoleSchedule {
 public:
  // Plain commands are held for the level when `hold_for_level` is set.
  void Add(const ConsoleCommandLine& line, bool hold_for_level);
  // Runs the plain commands that are not held for the level.
  void RunAtStart();
  // Runs the commands given for this main-loop frame, in the order given.
  void RunForFrame(uint32_t frame);
  // Runs the commands given for this turn or an earlier one, in the order
  // given.
  void RunForTurn(uint32_t turn);
  bool HasTurnCommands() const { return !turned_.empty(); }
  // Runs the commands held for the level (once).
  void RunForLevel();
  bool HasHeldCommands() const { return !held_.empty(); }
  size_t Pending() const { return at_start_.size() + timed_.size() + held_.size() + turned_.size(); }

 private:
  std::vector<std::string> at_start_;
  std::vector<ConsoleCommandLine> timed_;
  std::vector<ConsoleCommandLine> turned_;
  std::vector<std::string> held_;
};
