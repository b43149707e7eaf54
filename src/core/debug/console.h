#pragma once
// The debug console: a one-line command prompt with an output log, and the
// registry of console commands and boolean variables.
//
// Modules register entries by name; a line's first word names the entry and
// the remaining words are its arguments, which handlers read back through the
// console. Everything works without a screen: lines can be executed from code
// (ExecuteConsoleCommand) and every printed line also goes to the log.
//
// Texts (edit line, names, help texts, tokens, printed lines) are cut at 255
// characters, the capacity of the console's fixed strings.
#include <cstdarg>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/debug/console_input.h"

class CConsole;
class CDebugCanvas;

// True for "on", "1", "true" and "yes" compared without regard to case; false
// for any other text and for null.
bool ParseBool(const char* text);
bool ParseBool(std::string_view text);

// Runs one command line on the program's console and returns whether it
// named a registered entry (an empty line counts as success). An unknown
// command is reported on the log.
bool ExecuteConsoleCommand(const char* line);

// Base of registered entries. Entries are made by the registration functions
// and owned by their console.
class CConsoleEntry {
 public:
  CConsoleEntry(const char* name, const char* help);
  virtual ~CConsoleEntry() = default;
  CConsoleEntry(const CConsoleEntry&) = delete;
  CConsoleEntry& operator=(const CConsoleEntry&) = delete;

  virtual void Execute(CConsole& console);

  const std::string& Name() const { return name_; }
  const std::string& Help() const { return help_; }

 private:
  std::string name_;
  std::string help_;
};

// A command: its handler receives the console that runs the line and the
// name hash (CrcString of the name), so one handler can serve several commands.
using ConsoleHandler = void (*)(CConsole& console, uint32_t nameHash);

class CConsoleCommand final : public CConsoleEntry {
 public:
  CConsoleCommand(const char* name, const char* help, ConsoleHandler handler);
  void Execute(CConsole& console) override;
  uint32_t NameHash() const { return hash_; }

 private:
  ConsoleHandler handler_;
  uint32_t hash_;
};

// A boolean variable owned by the registering module. With exactly one
// argument the variable is set to ParseBool of it; otherwise its value is
// printed as "true" or "false".
class CConsoleBool final : public CConsoleEntry {
 public:
  CConsoleBool(const char* name, const char* help, bool* value);
  void Execute(CConsole& console) override;

 private:
  bool* value_;
};

class CConsole {
 public:
  // Colours, 32-bit ARGB.
  static constexpr uint32_t kColourDefault = 0xFFDDDDDDu;
  static constexpr uint32_t kColourHighlight = 0xFFFF0000u;
  static constexpr uint32_t kColourPrompt = 0xFFFFFF00u;
  static constexpr uint32_t kColourShadow = 0xFF000000u;
  static constexpr uint32_t kColourCursor = 0xFFFF0000u;

  static constexpr size_t kMaxText = 255;         // characters kept of any text
  static constexpr size_t kMaxOutputLines = 512;  // printed lines kept
  static constexpr int kDrawnLines = 20;          // output lines drawn above the prompt
  static constexpr float kBlinkSeconds = 0.5f;

  // Virtual-key codes the console acts on.
  enum Key : uint8_t {
    kKeyBackspace = 0x08,
    kKeyTab = 0x09,
    kKeyEnter = 0x0D,
    kKeyEscape = 0x1B,
    kKeyPageUp = 0x21,
    kKeyPageDown = 0x22,
    kKeyLeft = 0x25,
    kKeyUp = 0x26,
    kKeyRight = 0x27,
    kKeyDown = 0x28,
    kKeyDelete = 0x2E,
    kKeyToggle = 0xC0,
  };
  static constexpr uint8_t kToggleCharacter = 0x60;  // grave accent

  CConsole();
  ~CConsole();
  CConsole(const CConsole&) = delete;
  CConsole& operator=(const CConsole&) = delete;

  // The program's console.
  static CConsole& Get();

  // Registration. The first entry of a name stays; a later one is refused and
  // the result is null. Name and help are cut at 255 characters; help may be null.
  static CConsoleCommand* RegisterCommand(const char* name, const char* help, CConsole& console,
                                          ConsoleHandler handler);
  static CConsoleBool* RegisterBool(const char* name, const char* help, CConsole& console,
                                    bool* value);
  // The entry registered under exactly this name, or null.
  CConsoleEntry* Find(std::string_view name) const;
  size_t EntryCount() const { return commands_.size(); }

  // Printing (formatted into 256 characters; longer output is cut).
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void PrintHighlight(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void PrintColour(uint32_t colour, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void AddLine(std::string_view text, uint32_t colour);
  // Whether printed lines are also written to the log (on by default).
  void SetEchoToLog(bool echo) { echoToLog_ = echo; }

  // Arguments of the line being executed, for handlers. Index 0 is the
  // command name; index -1 hands out the token at the argument cursor and
  // advances it. Null past the end.
  int GetArgCount() const { return static_cast<int>(args_.size()); }
  const char* GetArg(int index);
  // Typed readers: false, with the value 0/false/empty, when the token is
  // missing; otherwise true with the token's value (integers read as "%d",
  // floats as "%f": a token that does not begin with a number gives 0).
  bool GetArgString(int index, std::string& out);
  bool GetArgBool(int index, bool& out);
  bool GetArgInt(int index, int& out);
  bool GetArgFloat(int index, float& out);
  // The next token's value; false, 0 or 0.0 when exhausted or unreadable.
  bool NextArgBool();
  int NextArgInt();
  float NextArgFloat();

  // Runs a line; true when a command was found or the line was empty.
  bool ExecuteLine(std::string_view line);
  bool Execute(const char* text) { return ExecuteLine(text ? std::string_view(text) : std::string_view()); }

  // Keyboard input. Returns true when the event was consumed.
  bool OnKey(const InputEvent& event);

  void SetVisible(bool visible);
  bool IsVisible() const { return (flags_ & kFlagOpen) != 0; }
  void Enable();
  void Update(float elapsedSeconds);
  void Draw(CDebugCanvas& canvas) const;
  void Clear();

  // State, for the program and tests.
  const std::string& EditLine() const { return editLine_; }
  int Cursor() const { return cursor_; }
  bool CursorShown() const { return (flags_ & kFlagCursorShown) != 0; }
  const std::string& LastCompletion() const { return lastCompletion_; }
  const std::string& CompletionPrefix() const { return completionPrefix_; }
  size_t OutputCount() const { return output_.size(); }
  // Printed line by age (0 = newest), or null.
  const char* OutputLine(size_t age) const;
  uint32_t OutputColour(size_t age) const;
  size_t DisplayStart() const { return displayStart_; }
  size_t HistoryCount() const { return history_.size(); }
  CInputHandler& InputHandler() { return inputHandler_; }

 private:
  static constexpr uint8_t kFlagOpen = 0x01;
  static constexpr uint8_t kFlagCursorShown = 0x04;

  struct OutputLineRecord {
    std::string text;
    uint32_t colour;
  };

  bool Insert(CConsoleEntry* entry);
  void PrintV(uint32_t colour, const char* format, va_list args);
  void ListCommands(std::string_view prefix);
  void ResetCompletion();
  void Complete(bool backwards);
  void SetEditLine(const std::string& text);
  void BrowseHistory(bool older);
  static bool StaticOnKey(void* owner, const InputEvent& event);

  std::string editLine_;
  int cursor_ = 0;
  float blinkTimer_ = 0.0f;
  // Ordered by byte-wise comparison of the names (std::string compares as
  // unsigned bytes).
  std::map<std::string, CConsoleEntry*> commands_;
  std::vector<std::string> args_;
  size_t argCursor_ = 0;
  std::deque<std::string> history_;  // newest first
  int historyPos_ = -1;              // -1: not browsing
  std::string lastCompletion_;
  std::string completionPrefix_;
  std::deque<OutputLineRecord> output_;  // newest first
  size_t displayStart_ = 0;              // age of the newest line shown
  uint8_t flags_ = 0;
  bool echoToLog_ = true;
  CInputHandler inputHandler_;
};
