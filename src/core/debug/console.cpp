/*
 * Runs command lines against a map of named entries and keeps the edit line, history, completion
 * state and a capped output log. Keys arrive at OnKey, which edits the line or hands it to
 * ExecuteLine; that splits it into args_, looks up the first word and calls the entry's Execute,
 * which reads its arguments back through the console. Printing ends in AddLine, whose records Draw
 * paints above the prompt. Enable sets the callback for the input-handler list and also closes the
 * console, so it belongs before SetVisible, which links or unlinks the handler record.
 */
#include "core/debug/console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/debug/console_canvas.h"
#include "core/debug/log.h"
#include "core/files/text_scanner.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"

namespace {
constexpr const char* kLogCategory = "console";

std::string Cut(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), CConsole::kMaxText)));
}

std::string CutOrEmpty(const char* text) { return text ? Cut(text) : std::string(); }

// Folds the 26 ASCII letters only, whatever the locale; bytes above 0x7F compare as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// A token read as "%d" or "%f" reads it: one that does not begin with a
// number reads as 0.
int ScanInt(const char* text) {
  // A null text, which GetArg(-1) yields once the tokens run out, skips the scan and leaves the 0,
  // so NextArgInt needs no check of its own.
  int value = 0;
  if (text && ScanString(text, "%d", &value) != 1) value = 0;
  return value;
}

float ScanFloat(const char* text) {
  float value = 0.0f;
  if (text && ScanString(text, "%f", &value) != 1) value = 0.0f;
  return value;
}

// Entries outlive every change of application state, so they live in the
// runtime heap, never in the engine heap that each change throws away.
template <typename Entry, typename... Args>
Entry* MakeEntry(Args&&... args) {
  void* memory = ::operator new(sizeof(Entry));
  return new (memory) Entry(std::forward<Args>(args)...);
}

void DestroyEntry(CConsoleEntry* entry) {
  if (!entry) return;
  // The destructor is virtual, so this also ends the derived part; the memory then goes back to
  // the heap MakeEntry took it from.
  entry->~CConsoleEntry();
  ::operator delete(entry);
}
}  // namespace

// ---------------------------------------------------------------------------

bool ParseBool(std::string_view text) {
  return EqualsNoCase(text, "on") || EqualsNoCase(text, "1") || EqualsNoCase(text, "true") ||
         EqualsNoCase(text, "yes");
}

bool ParseBool(const char* text) { return text ? ParseBool(std::string_view(text)) : false; }

bool ExecuteConsoleCommand(const char* line) {
  CConsole& console = CConsole::Get();
  const bool ok = console.Execute(line);
  if (!ok) {
    // A failed line leaves its tokens in args_, so the unknown name can still be read back here.
    LOG_WARN(kLogCategory, "unknown console command \"%s\"", console.GetArgCount() > 0 ? console.GetArg(0) : "");
  }
  return ok;
}

// ---------------------------------------------------------------------------

CConsoleEntry::CConsoleEntry(const char* name, const char* help)
    : name_(CutOrEmpty(name)), help_(CutOrEmpty(help)) {}

void CConsoleEntry::Execute(CConsole&) {}

// The base is built first, so the hash covers the name as stored, after the cut to 255 characters.
CConsoleCommand::CConsoleCommand(const char* name, const char* help, ConsoleHandler handler)
    : CConsoleEntry(name, help), handler_(handler), hash_(CrcString(0, Name().c_str())) {}

void CConsoleCommand::Execute(CConsole& console) {
  if (handler_) handler_(console, hash_);
}

CConsoleBool::CConsoleBool(const char* name, const char* help, bool* value)
    : CConsoleEntry(name, help), value_(value) {}

void CConsoleBool::Execute(CConsole& console) {
  // The count includes the name itself: "fog on" has two tokens and sets the variable, while "fog"
  // and "fog on off" both print it.
  if (console.GetArgCount() == 2) {
    if (value_) *value_ = ParseBool(console.GetArg(1));
    return;
  }
  console.Print("%s", (value_ && *value_) ? "true" : "false");
}

// ---------------------------------------------------------------------------

CConsole::CConsole() = default;

CConsole::~CConsole() {
  Clear();
  // The console owns its entries; at exit they go with it.
  for (auto& [name, entry] : commands_) DestroyEntry(entry);
  commands_.clear();
}

CConsole& CConsole::Get() {
  static CConsole console;
  return console;
}

// Takes ownership only when it returns true. emplace leaves an existing entry in place and reports
// false, and the caller must then destroy the new one. Names are compared after the cut, so two
// that differ only past character 255 count as duplicates.
bool CConsole::Insert(CConsoleEntry* entry) {
  if (!entry || entry->Name().empty()) return false;
  return commands_.emplace(entry->Name(), entry).second;
}

CConsoleCommand* CConsole::RegisterCommand(const char* name, const char* help, CConsole& console,
                                           ConsoleHandler handler) {
  if (!name || !*name) return nullptr;
  CConsoleCommand* entry = MakeEntry<CConsoleCommand>(name, help, handler);
  if (!console.Insert(entry)) {
    // The refused entry is in no map, so nothing else would free it.
    DestroyEntry(entry);
    return nullptr;
  }
  return entry;
}

CConsoleBool* CConsole::RegisterBool(const char* name, const char* help, CConsole& console, bool* value) {
  if (!name || !*name) return nullptr;
  CConsoleBool* entry = MakeEntry<CConsoleBool>(name, help, value);
  if (!console.Insert(entry)) {
    DestroyEntry(entry);
    return nullptr;
  }
  return entry;
}

// The lookup is exact and case-sensitive, unlike completion, which ignores case when it matches
// the prefix.
CConsoleEntry* CConsole::Find(std::string_view name) const {
  const auto it = commands_.find(std::string(name));
  return it == commands_.end() ? nullptr : it->second;
}

// --- printing ---------------------------------------------------------------

void CConsole::PrintV(uint32_t colour, const char* format, va_list args) {
  // One byte more than kMaxText leaves room for the terminator, so vsnprintf cuts at the same 255
  // characters as Cut.
  char buffer[kMaxText + 1];
  std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
  AddLine(buffer, colour);
}

void CConsole::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintV(kColourDefault, format, args);
  va_end(args);
}

void CConsole::PrintHighlight(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintV(kColourHighlight, format, args);
  va_end(args);
}

void CConsole::PrintColour(uint32_t colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintV(colour, format, args);
  va_end(args);
}

// Newest lines sit at the front, so an index into output_ is a line's age. The 513th line pushes
// out the oldest, and each new line scrolls the view back to the newest.
void CConsole::AddLine(std::string_view text, uint32_t colour) {
  output_.push_front(OutputLineRecord{Cut(text), colour});
  if (output_.size() > kMaxOutputLines) output_.pop_back();
  displayStart_ = 0;
  // The stored copy is logged because the incoming view need not end in a terminator; passing it
  // through "%s" keeps a '%' in the text from being read as a format.
  if (echoToLog_) LOG_INFO(kLogCategory, "%s", output_.front().text.c_str());
}

// The pointer leads into the stored record, so it lasts until that line drops off the end or Clear
// runs. The age of the same line grows by one with each line added.
const char* CConsole::OutputLine(size_t age) const {
  return age < output_.size() ? output_[age].text.c_str() : nullptr;
}

uint32_t CConsole::OutputColour(size_t age) const { return age < output_.size() ? output_[age].colour : 0; }

// --- arguments --------------------------------------------------------------

const char* CConsole::GetArg(int index) {
  if (args_.empty()) return nullptr;
  if (index == -1) {
    if (argCursor_ >= args_.size()) return nullptr;
    return args_[argCursor_++].c_str();
  }
  if (index < 0 || static_cast<size_t>(index) >= args_.size()) return nullptr;
  return args_[static_cast<size_t>(index)].c_str();
}

bool CConsole::GetArgString(int index, std::string& out) {
  out.clear();
  // Negative indexes are refused before GetArg sees them, as -1 would move the argument cursor.
  // The other typed readers do the same.
  if (index < 0) return false;
  const char* token = GetArg(index);
  if (!token) return false;
  out = token;
  return true;
}

bool CConsole::GetArgBool(int index, bool& out) {
  out = false;
  if (index < 0) return false;
  const char* token = GetArg(index);
  if (!token) return false;
  out = ParseBool(token);
  return true;
}

bool CConsole::GetArgInt(int index, int& out) {
  out = 0;
  if (index < 0) return false;
  const char* token = GetArg(index);
  if (!token) return false;
  out = ScanInt(token);
  return true;
}

bool CConsole::GetArgFloat(int index, float& out) {
  out = 0.0f;
  if (index < 0) return false;
  const char* token = GetArg(index);
  if (!token) return false;
  out = ScanFloat(token);
  return true;
}

bool CConsole::NextArgBool() { return ParseBool(GetArg(-1)); }

int CConsole::NextArgInt() { return ScanInt(GetArg(-1)); }

float CConsole::NextArgFloat() { return ScanFloat(GetArg(-1)); }

// --- running lines ----------------------------------------------------------

bool CConsole::ExecuteLine(std::string_view text) {
  // A copy: the line may be the edit line, which handlers can change.
  const std::string line = Cut(text);
  // An empty line returns before args_ is touched, so the previous line's tokens stay; a line of
  // spaces clears them and then also counts as success.
  if (line.empty()) return true;

  args_.clear();
  argCursor_ = 0;
  size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    const size_t start = pos;
    while (pos < line.size() && line[pos] != ' ') ++pos;
    // Trailing spaces end the scan with pos equal to start, so no empty token is stored: "fog  on
    // " gives "fog" and "on". Only the space separates; a tab stays part of its token.
    if (pos > start) args_.push_back(Cut(std::string_view(line).substr(start, pos - start)));
  }
  if (args_.empty()) return true;
  // The cursor starts behind the command name, so a handler's first NextArg call gets the first
  // argument.
  argCursor_ = 1;

  CConsoleEntry* entry = Find(args_[0]);
  if (!entry) {
    // An unknown word lists the entries that start with it, and the line does not enter the
    // history.
    ListCommands(args_[0]);
    return false;
  }
  ResetCompletion();
  history_.push_front(line);
  // Added as plain text: a typed '%' must not be read as a format.
  AddLine(line, kColourDefault);
  // Runs after the line has been echoed, so whatever the entry prints is newer than the line and
  // is drawn below it.
  entry->Execute(*this);
  // The next Up or Down key starts again at the newest history line.
  historyPos_ = -1;
  return true;
}

void CConsole::ListCommands(std::string_view prefix) {
  // A single space rather than an empty text: Draw skips empty lines, so this one leaves a visible
  // gap above the list.
  PrintHighlight(" ");
  for (const auto& [name, entry] : commands_) {
    if (!StartsWith(name, prefix)) continue;
    AddLine(name + std::string(11, ' ') + entry->Help(), kColourHighlight);
  }
}

// --- editing ----------------------------------------------------------------

void CConsole::ResetCompletion() {
  completionPrefix_ = editLine_;
  lastCompletion_.clear();
}

void CConsole::SetEditLine(const std::string& text) {
  editLine_ = Cut(text);
  cursor_ = static_cast<int>(editLine_.size());
}

// Each call continues from lastCompletion_, or from the first entry when that is empty. Running
// out of entries clears it and leaves the edit line alone, so the following Tab starts over.
void CConsole::Complete(bool backwards) {
  if (commands_.empty()) {
    lastCompletion_.clear();
    return;
  }
  auto start = commands_.begin();
  if (!lastCompletion_.empty()) {
    auto it = commands_.find(lastCompletion_);
    if (it == commands_.end()) {
      lastCompletion_.clear();
      return;
    }
    if (backwards) {
      if (it == commands_.begin()) {
        lastCompletion_.clear();
        return;
      }
      start = std::prev(it);
    } else {
      start = std::next(it);
      if (start == commands_.end()) {
        lastCompletion_.clear();
        return;
      }
    }
  }

  const std::string prefix = completionPrefix_;
  auto found = start;
  while (found != commands_.end() && !StartsWithNoCase(found->first, prefix)) ++found;
  if (found == commands_.end()) {
    lastCompletion_.clear();
    return;
  }
  const std::string& name = found->first;
  lastCompletion_ = name;

  if (prefix.empty() || prefix.back() != '.') {
    // Complete up to the next '.' behind what already matches exactly.
    size_t common = 0;
    while (common < name.size() && common < prefix.size() && name[common] == prefix[common]) ++common;
    // With prefix "ca" and name "cam.far", two characters match and the next dot is at 3, so the
    // edit line becomes "cam". Typing the dot then leads to the group case below.
    const size_t dot = name.find('.', common);
    if (dot != std::string::npos) {
      completionPrefix_ = name.substr(0, dot);
      SetEditLine(completionPrefix_);
    } else {
      SetEditLine(name);
    }
    return;
  }

  // The prefix names a group: show the next part of the found name and let
  // the next Tab move past every deeper name of that part.
  const size_t parts = static_cast<size_t>(std::count(prefix.begin(), prefix.end(), '.')) + 1;
  size_t cut = name.size();
  size_t dots = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '.' && ++dots == parts) {
      cut = i;
      break;
    }
  }
  SetEditLine(name.substr(0, cut));
  // Names sharing a group are neighbours in the ordered map, so the walk can stop at the first one
  // outside. After "r.fog.end" it moves lastCompletion_ on to "r.fog.start", and the next Tab
  // begins at "r.sun".
  const std::string group = editLine_ + ".";
  auto it = found;
  for (;;) {
    if (backwards) {
      if (it == commands_.begin()) break;
      --it;
    } else {
      ++it;
      if (it == commands_.end()) break;
    }
    if (!StartsWith(it->first, group)) break;
    lastCompletion_ = it->first;
  }
}

void CConsole::BrowseHistory(bool older) {
  if (history_.empty()) {
    cursor_ = static_cast<int>(editLine_.size());
    return;
  }
  const int last = static_cast<int>(history_.size()) - 1;
  // The first key press in either direction shows the newest line. With three lines, four Up
  // presses give positions 0, 1, 2 and 2; Down stops at 0.
  if (historyPos_ < 0) {
    historyPos_ = 0;
  } else if (older) {
    historyPos_ = std::min(historyPos_ + 1, last);
  } else {
    historyPos_ = std::max(historyPos_ - 1, 0);
  }
  SetEditLine(history_[static_cast<size_t>(historyPos_)]);
}

bool CConsole::OnKey(const InputEvent& event) {
  if (event.kind != 0) return false;
  // Tested before visibility so that the key can open a closed console. Without the flag, a grave
  // accent reaches the switch of an open console and is typed like other characters.
  if ((event.flags & kInputFlagToggleAllowed) &&
      (event.character == kToggleCharacter || event.virtualKey == kKeyToggle)) {
    SetVisible(!IsVisible());
    return true;
  }
  if (!IsVisible()) return false;

  const int length = static_cast<int>(editLine_.size());
  switch (event.virtualKey) {
    case kKeyBackspace:
      if (cursor_ > 0) {
        editLine_.erase(static_cast<size_t>(cursor_ - 1), 1);
        --cursor_;
        ResetCompletion();
      }
      break;
    case kKeyTab:
      Complete((event.flags & kInputFlagShift) != 0);
      break;
    case kKeyEnter:
      // A line that fails stays in the edit line, where it can be corrected.
      if (ExecuteLine(editLine_)) {
        editLine_.clear();
        cursor_ = 0;
      }
      break;
    case kKeyEscape:
      editLine_.clear();
      cursor_ = 0;
      break;
    case kKeyPageUp:
      // Adding 1 on the left avoids the wrap of size() - 1 on an empty log. With three lines the
      // view stops at 2, the oldest.
      if (displayStart_ + 1 < output_.size()) ++displayStart_;
      break;
    case kKeyPageDown:
      if (displayStart_ > 0) --displayStart_;
      break;
    case kKeyLeft:
      if (cursor_ > 0) --cursor_;
      break;
    case kKeyRight:
      if (cursor_ < length) ++cursor_;
      break;
    case kKeyUp:
      BrowseHistory(true);
      break;
    case kKeyDown:
      BrowseHistory(false);
      break;
    case kKeyDelete:
      if (cursor_ < length) editLine_.erase(static_cast<size_t>(cursor_), 1);
      ResetCompletion();
      break;
    default:
      // Only printable ASCII is typed, and a full line of 255 characters ignores further input.
      if (event.character >= 0x20 && event.character <= 0x7E && editLine_.size() < kMaxText) {
        editLine_.insert(static_cast<size_t>(cursor_), 1, static_cast<char>(event.character));
        ++cursor_;
        ResetCompletion();
      }
      break;
  }
  // An open console consumes every key press, even one it has no use for, so handlers registered
  // earlier do not see it.
  return true;
}

bool CConsole::StaticOnKey(void* owner, const InputEvent& event) {
  return static_cast<CConsole*>(owner)->OnKey(event);
}

// --- visibility, blink, drawing -----------------------------------------------

void CConsole::SetVisible(bool visible) {
  // Returning early on no change keeps an already open console from moving to the front of the
  // handler order again.
  if (visible == IsVisible()) return;
  if (visible) {
    flags_ |= kFlagOpen;
    CInputHandler::Register(inputHandler_);
  } else {
    flags_ &= static_cast<uint8_t>(~kFlagOpen);
    inputHandler_.Unlink();
  }
}

void CConsole::Enable() {
  inputHandler_.Unlink();
  flags_ = kFlagCursorShown;
  cursor_ = 0;
  blinkTimer_ = kBlinkSeconds;
  inputHandler_.SetCallback(&CConsole::StaticOnKey, this);
}

void CConsole::Update(float elapsedSeconds) {
  // A call toggles the cursor at most once and restarts the full half second, so a long frame does
  // not cause a burst of blinks.
  blinkTimer_ -= elapsedSeconds;
  if (blinkTimer_ <= 0.0f) {
    blinkTimer_ = kBlinkSeconds;
    flags_ ^= kFlagCursorShown;
  }
}

void CConsole::Draw(CDebugCanvas& canvas) const {
  if (!IsVisible()) return;
  constexpr float kX = 50.0f;
  constexpr float kY = 420.0f;
  const char* prompt = "> ";
  canvas.DrawText(kX, kY, prompt, kColourPrompt, kColourShadow, 0);
  const float lineX = kX + canvas.TextWidth(prompt);
  canvas.DrawText(lineX, kY, editLine_.c_str(), kColourPrompt, kColourShadow, 0);
  if (CursorShown()) {
    const float end = lineX + canvas.TextWidth(editLine_.c_str());
    canvas.DrawText(end - 3.0f, kY, "|", kColourCursor, 0, 0);
    canvas.DrawText(end - 2.0f, kY, "|", kColourCursor, 0, 0);
  }
  const float lineHeight = canvas.LineHeight();
  int row = 1;
  for (size_t i = displayStart_, shown = 0; i < output_.size() && shown < kDrawnLines; ++i, ++shown) {
    const OutputLineRecord& line = output_[i];
    // An empty line uses up one of the twenty places but no row, so the lines around it are drawn
    // without a gap.
    if (line.text.empty()) continue;
    // Rows climb from the prompt: with a line height of 12, the newest line shown is at 408 and
    // the next at 396.
    canvas.DrawText(lineX, kY - static_cast<float>(row) * lineHeight, line.text.c_str(), line.colour,
                    kColourShadow, 0);
    ++row;
  }
}

// Registered entries, the edit line and visibility are kept. A handler that calls this also loses
// the arguments of its own line.
void CConsole::Clear() {
  args_.clear();
  argCursor_ = 0;
  history_.clear();
  historyPos_ = -1;
  output_.clear();
  displayStart_ = 0;
}
