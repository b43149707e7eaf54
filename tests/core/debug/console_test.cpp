/*
 * Drives a CConsole with command lines and key events and checks what they leave in the output,
 * the history, the edit line and the registered switches. The fixture gives each test a new,
 * visible console with seven entries; its commands share one handler, which copies the hash and
 * arguments it gets into a global record that the test then reads. Lines go in through Execute, or
 * are typed through OnKey and run with Enter. Output is indexed from the newest line, so index 0
 * is the last line added. The tests of ParseBool and of the console from CConsole::Get() stand
 * outside the fixture.
 */
#include "core/debug/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug/console_canvas.h"
#include "core/debug/log.h"
#include "core/text/crc_string.h"

namespace {

// The two vectors run in parallel: entry i of each belongs to the i-th handler call.
struct Calls {
  std::vector<uint32_t> hashes;
  std::vector<std::vector<std::string>> args;
};
// A handler receives just the console and the hash, so its record has to live outside the fixture.
// SetUp replaces it, which lets a test expect exact counts.
Calls g_calls;

void RecordingHandler(CConsole& console, uint32_t hash) {
  g_calls.hashes.push_back(hash);
  std::vector<std::string> args;
  // Index 0 is the command name itself, so "Game.Restart now 3" records three strings. The text is
  // copied, so the record stays readable after the console has parsed another line.
  for (int i = 0; i < console.GetArgCount(); ++i) args.emplace_back(console.GetArg(i));
  g_calls.args.push_back(args);
}

// Sets the key code and flags and leaves character and kind at their defaults, which the tests
// rely on to mean a press that types no text.
InputEvent Key(uint8_t virtualKey, uint8_t flags = 0) {
  InputEvent e;
  e.virtualKey = virtualKey;
  e.flags = flags;
  return e;
}

InputEvent Char(char c) {
  InputEvent e;
  // Going through uint8_t keeps a char with its top bit set from widening to a negative number
  // where char is signed.
  e.character = static_cast<uint8_t>(c);
  return e;
}

// The registrations of the game state and the cinematic manager, with local
// switches.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls = Calls{};
    console.SetEchoToLog(false);
    CConsole::RegisterCommand("Game.Restart", nullptr, console, RecordingHandler);
    // The entry gets the address of the fixture's switch, so executing the command changes the
    // member and a test can read it without asking the console.
    CConsole::RegisterBool("cinematic.animations", "Enable Cinematic Animations", console, &animations);
    CConsole::RegisterBool("cinematic.debugtext", "Toggle Cinematic debugging text", console, &debugText);
    for (const char* name : {"cinematic.enablekillcam", "cinematic.disablekillcam",
                             "cinematic.enableopforkillcam", "cinematic.disableopforkillcam"}) {
      CConsole::RegisterCommand(name, nullptr, console, RecordingHandler);
    }
    console.Enable();
    // A closed console refuses keys, so without this Type and Tab would have no effect.
    console.SetVisible(true);
  }

  // Sends one character event per letter, so the text lands at the cursor just as typed input
  // does. It doesn't press Enter; the line is not run until a test does so.
  void Type(const std::string& text) {
    for (char c : text) console.OnKey(Char(c));
  }
  // Shift travels as a flag on the Tab event, not as a key press of its own.
  void Tab(bool shift = false) { console.OnKey(Key(CConsole::kKeyTab, shift ? kInputFlagShift : 0)); }

  CConsole console;
  bool animations = false;
  bool debugText = false;
};

// False covers both the words for off and whatever is not recognised, so a caller can't tell them
// apart. The whole text has to match: "onn", "y" and "yes " with its trailing space all give
// false.
TEST(ConsoleParseBool, AcceptedWordsIgnoreCase) {
  struct Case {
    const char* text;
    bool expected;
  };
  const Case cases[] = {{"on", true},   {"ON", true},    {"1", true},   {"true", true}, {"TrUe", true},
                        {"yes", true},  {"Yes", true},   {"off", false}, {"0", false},  {"no", false},
                        {"", false},    {"onn", false},  {"y", false},   {"yes ", false}, {"2", false}};
  for (const Case& c : cases) EXPECT_EQ(ParseBool(c.text), c.expected) << '"' << c.text << '"';
  EXPECT_FALSE(ParseBool(static_cast<const char*>(nullptr)));
}

TEST_F(ConsoleTest, BoolVariableSetsWithOneArgumentAndPrintsOtherwise) {
  EXPECT_TRUE(console.Execute("cinematic.debugtext on"));
  EXPECT_TRUE(debugText);
  EXPECT_STREQ(console.OutputLine(0), "cinematic.debugtext on");  // the line itself, then nothing

  EXPECT_TRUE(console.Execute("cinematic.debugtext"));
  EXPECT_STREQ(console.OutputLine(0), "true");
  EXPECT_EQ(console.OutputColour(0), CConsole::kColourDefault);

  EXPECT_TRUE(console.Execute("cinematic.debugtext   OFF"));  // runs of spaces are one separator
  EXPECT_FALSE(debugText);

  // Three tokens: the value is printed, not changed.
  EXPECT_TRUE(console.Execute("cinematic.debugtext yes please"));
  EXPECT_FALSE(debugText);
  EXPECT_STREQ(console.OutputLine(0), "false");

  // An entry may be registered without storage: setting it succeeds but keeps nothing, and
  // printing it reads as false.
  CConsole::RegisterBool("nobody.owns", nullptr, console, nullptr);
  EXPECT_TRUE(console.Execute("nobody.owns on"));
  EXPECT_TRUE(console.Execute("nobody.owns"));
  EXPECT_STREQ(console.OutputLine(0), "false");
}

TEST_F(ConsoleTest, CommandGetsCaseFoldedHashAndArguments) {
  // Spaces before, between and after the tokens leave no empty arguments, so this line gives
  // exactly three. The name keeps its typed case in argument 0, although the hash ignores case.
  EXPECT_TRUE(console.Execute("  Game.Restart   now 3  "));
  ASSERT_EQ(g_calls.hashes.size(), 1u);
  // The hash is the name hash, which ignores case.
  EXPECT_EQ(g_calls.hashes[0], CrcStringConst("game.restart"));
  EXPECT_EQ(g_calls.args[0], (std::vector<std::string>{"Game.Restart", "now", "3"}));

  EXPECT_TRUE(console.Execute("cinematic.disableopforkillcam"));
  // CrcString started from 0 has to agree with the hash the handler is given, since handlers
  // shared by several names tell them apart by it.
  EXPECT_EQ(g_calls.hashes.back(), CrcString(0, "cinematic.disableopforkillcam"));
  EXPECT_EQ(console.HistoryCount(), 2u);
}

TEST_F(ConsoleTest, UnknownCommandListsMatchingNamesAndFails) {
  // Names are looked up exactly: a different case is another name.
  EXPECT_FALSE(console.Execute("Game.restart"));
  EXPECT_TRUE(g_calls.hashes.empty());
  // A line that fails is not remembered in the history.
  EXPECT_EQ(console.HistoryCount(), 0u);
  EXPECT_STREQ(console.OutputLine(0), " ");  // no entry begins with "Game.restart"

  console.Clear();
  EXPECT_FALSE(console.Execute("cinematic.d"));
  // The failed line is not echoed, unlike one that runs: the four lines are the blank one and the
  // three names that begin with "cinematic.d".
  ASSERT_EQ(console.OutputCount(), 4u);
  // Oldest first: the blank line, then the names in order with their help.
  EXPECT_STREQ(console.OutputLine(3), " ");
  EXPECT_STREQ(console.OutputLine(2), "cinematic.debugtext           Toggle Cinematic debugging text");
  // The same run of spaces follows a name whatever its length, so help texts don't line up in a
  // column. With null help the line simply ends in those spaces.
  EXPECT_STREQ(console.OutputLine(1), "cinematic.disablekillcam           ");
  EXPECT_STREQ(console.OutputLine(0), "cinematic.disableopforkillcam           ");
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(console.OutputColour(i), CConsole::kColourHighlight);
}

// A line without tokens counts as success, null included, so the return value alone doesn't show
// that a command ran. It leaves neither an echo nor a history entry.
TEST_F(ConsoleTest, EmptyLinesSucceedWithoutEffect) {
  EXPECT_TRUE(console.Execute(""));
  EXPECT_TRUE(console.Execute("     "));
  EXPECT_TRUE(console.Execute(nullptr));
  EXPECT_EQ(console.OutputCount(), 0u);
  EXPECT_EQ(console.HistoryCount(), 0u);
}

// Switches and commands share one set of names, so a name taken by either kind is refused for
// both. Refusal is a null return and leaves the first entry as it was; empty and null names are
// refused in the same way.
TEST_F(ConsoleTest, SecondRegistrationOfANameIsRefused) {
  bool other = true;
  EXPECT_EQ(CConsole::RegisterBool("Game.Restart", nullptr, console, &other), nullptr);
  EXPECT_EQ(CConsole::RegisterCommand("cinematic.debugtext", nullptr, console, RecordingHandler), nullptr);
  EXPECT_EQ(CConsole::RegisterCommand("", nullptr, console, RecordingHandler), nullptr);
  EXPECT_EQ(CConsole::RegisterCommand(nullptr, nullptr, console, RecordingHandler), nullptr);
  // One restart command, two switches and four killcam commands from SetUp; the four refused calls
  // add nothing.
  EXPECT_EQ(console.EntryCount(), 7u);
  console.Execute("Game.Restart");
  EXPECT_EQ(g_calls.hashes.size(), 1u);  // still the first registration's handler
}

TEST_F(ConsoleTest, ArgumentReaders) {
  static CConsole* seen = nullptr;
  // The handler is a lambda without captures, so it can reach the results through a static. That
  // outlives a single run of the test and has to be emptied first.
  static std::vector<std::string> results;
  results.clear();
  seen = &console;
  CConsole::RegisterCommand("args", nullptr, console, [](CConsole& c, uint32_t) {
    // The starting values differ from what the readers should store, so a reader that leaves its
    // output untouched shows up in the results.
    int i = -1;
    float f = -1.0f;
    bool b = false;
    std::string s;
    auto add = [](bool ok, const std::string& value) { results.push_back(std::to_string(ok) + ":" + value); };
    bool ok = c.GetArgInt(1, i);
    add(ok, std::to_string(i));
    ok = c.GetArgFloat(2, f);
    add(ok, std::to_string(f));
    ok = c.GetArgBool(3, b);
    add(ok, std::to_string(b));
    ok = c.GetArgString(4, s);
    add(ok, s);
    // A missing argument returns false and also sets the output to 0, so the -42 read earlier does
    // not survive.
    ok = c.GetArgInt(9, i);  // missing
    add(ok, std::to_string(i));
    ok = c.GetArgInt(4, i);  // present but not a number: read as "%d" reads it
    add(ok, std::to_string(i));
    // Set back to -1 so that the 0.000000 expected for "word" must have been written by this call.
    f = -1.0f;
    ok = c.GetArgFloat(4, f);
    add(ok, std::to_string(f));
    // The cursor starts at the first argument.
    results.push_back(std::to_string(c.NextArgInt()));
    results.push_back(std::to_string(c.NextArgFloat()));
    results.push_back(std::to_string(c.NextArgBool()));
    // Index -1 means the next argument at that same cursor. It returns "word" here, and null on
    // the following call because the arguments have run out.
    const char* next = c.GetArg(-1);
    results.push_back(next ? next : "end");
    results.push_back(c.GetArg(-1) == nullptr ? "end" : "more");
    // Past the end the Next readers give 0 and false, the same values a real "0" or "no" would
    // give.
    const int exhaustedInt = c.NextArgInt();
    const bool exhaustedBool = c.NextArgBool();
    results.push_back(std::to_string(exhaustedInt) + std::to_string(exhaustedBool));
    // Other negative indexes give null, and so does 5, the first index past the five tokens of the
    // first line.
    results.push_back(c.GetArg(-2) == nullptr && c.GetArg(5) == nullptr ? "null" : "bad");
  });
  ASSERT_TRUE(console.Execute("args -42 2.5 Yes word"));
  // Each "ok:value" string joins the reader's return value and what it stored. The first seven
  // come from the indexed readers, the rest from the cursor and the null checks.
  const std::vector<std::string> expected = {"1:-42", "1:2.500000", "1:1", "1:word",   "0:0",
                                             "1:0",   "1:0.000000", "-42", "2.500000", "1",
                                             "word",  "end",        "00",  "null"};
  EXPECT_EQ(results, expected);

  results.clear();
  ASSERT_TRUE(console.Execute("args 12abc 0x10"));  // the leading number only; no hexadecimal
  // Reading stops at the first character that doesn't fit: "12abc" gives 12, and "0x10" gives 0
  // because it stops at the x. Both still count as present.
  EXPECT_EQ(results[0], "1:12");
  EXPECT_EQ(results[1], "1:0.000000");
  EXPECT_EQ(seen, &console);
}

TEST_F(ConsoleTest, TextsAreCutAt255Characters) {
  const std::string longText(300, 'x');
  // Formatted and plain lines reach the output by different calls, so the limit is checked for
  // each.
  console.Print("%s", longText.c_str());
  EXPECT_EQ(std::string(console.OutputLine(0)), longText.substr(0, 255));
  console.AddLine(longText, 1);
  EXPECT_EQ(std::string(console.OutputLine(0)).size(), 255u);

  const std::string longName = std::string(260, 'n');
  ASSERT_NE(CConsole::RegisterCommand(longName.c_str(), longText.c_str(), console, RecordingHandler), nullptr);
  // The entry is stored under the cut name, so it is found by the first 255 of the 260 characters.
  // Long names that differ only after that point would therefore collide.
  EXPECT_NE(console.Find(longName.substr(0, 255)), nullptr);
  EXPECT_EQ(console.Find(longName.substr(0, 255))->Help().size(), 255u);
}

TEST_F(ConsoleTest, TypedPercentSignsAreNotFormats) {
  EXPECT_TRUE(console.Execute("Game.Restart %s%n%d"));
  // The echo has to be added as plain text. Used as a format, %s and %n would read and write
  // through arguments that were not passed.
  EXPECT_STREQ(console.OutputLine(0), "Game.Restart %s%n%d");
}

TEST_F(ConsoleTest, OutputKeeps512LinesAndResetsDisplayStart) {
  for (int i = 0; i < 512; ++i) console.Print("line %d", i);
  EXPECT_EQ(console.OutputCount(), 512u);
  // With 512 lines kept, index 511 is the oldest and index 0 the newest.
  EXPECT_STREQ(console.OutputLine(511), "line 0");
  console.OnKey(Key(CConsole::kKeyPageUp));
  console.OnKey(Key(CConsole::kKeyPageUp));
  // The display start counts lines back from the newest, and each Page Up moves it by one line,
  // not by a screen.
  EXPECT_EQ(console.DisplayStart(), 2u);
  console.OnKey(Key(CConsole::kKeyPageDown));
  EXPECT_EQ(console.DisplayStart(), 1u);
  console.Print("line %d", 512);  // the 513th drops the oldest
  EXPECT_EQ(console.OutputCount(), 512u);
  EXPECT_STREQ(console.OutputLine(511), "line 1");
  EXPECT_STREQ(console.OutputLine(0), "line 512");
  // A new line brings the view back to the newest output, even after scrolling up.
  EXPECT_EQ(console.DisplayStart(), 0u);
  console.OnKey(Key(CConsole::kKeyPageDown));
  EXPECT_EQ(console.DisplayStart(), 0u);  // stays at the newest
  // More presses than there are lines: from 0 the start climbs to 511, the last valid index, and
  // the remaining presses do nothing.
  for (int i = 0; i < 600; ++i) console.OnKey(Key(CConsole::kKeyPageUp));
  EXPECT_EQ(console.DisplayStart(), 511u);  // stays at the oldest
}

TEST_F(ConsoleTest, TabCompletesToTheNextPartIgnoringCase) {
  // The text matches Game.Restart, but Tab shows the name just up to its dot and drops the typed
  // "r". The text must end in a dot before Tab offers the part after it. The registered spelling
  // replaces the typed one, and the cursor moves to the end.
  Type("game.r");
  Tab();
  EXPECT_EQ(console.EditLine(), "Game");
  EXPECT_EQ(console.Cursor(), 4);
  Type(".");
  Tab();
  EXPECT_EQ(console.EditLine(), "Game.Restart");
  EXPECT_EQ(console.Cursor(), 12);
  console.OnKey(Key(CConsole::kKeyEnter));
  EXPECT_EQ(g_calls.hashes.size(), 1u);
  // A line that runs is cleared; one that fails stays in place.
  EXPECT_EQ(console.EditLine(), "");
}

TEST_F(ConsoleTest, TabOnAPrefixKeepsTheGroupNameThroughTheGroup) {
  Type("cin");
  // Six names in the group: every Tab shows the group name while it passes them.
  for (int i = 0; i < 6; ++i) {
    // The edit line looks the same after every press, so the progress through the group can be
    // seen only in LastCompletion.
    Tab();
    EXPECT_EQ(console.EditLine(), "cinematic") << i;
  }
  // The sixth Tab has reached the last name in the group. The seventh finds nothing further and
  // empties the completion, and the eighth starts again at the first name.
  EXPECT_EQ(console.LastCompletion(), "cinematic.enableopforkillcam");
  Tab();  // past the last one: nothing changes, the walk starts over
  EXPECT_EQ(console.LastCompletion(), "");
  EXPECT_EQ(console.EditLine(), "cinematic");
  Tab();
  EXPECT_EQ(console.LastCompletion(), "cinematic.animations");
}

TEST_F(ConsoleTest, TabAfterADotWalksTheGroupInNameOrder) {
  Type("cinematic.");
  // This is sorted order, not the order of registration: SetUp adds enablekillcam before
  // disablekillcam, yet the walk reaches disablekillcam first.
  const char* expected[] = {"cinematic.animations",         "cinematic.debugtext",
                            "cinematic.disablekillcam",     "cinematic.disableopforkillcam",
                            "cinematic.enablekillcam",      "cinematic.enableopforkillcam"};
  for (const char* name : expected) {
    Tab();
    EXPECT_EQ(console.EditLine(), name);
  }
  // Shift starts the walk one name before the last completion.
  Tab(true);
  EXPECT_EQ(console.EditLine(), "cinematic.enablekillcam");
  Tab(true);
  EXPECT_EQ(console.EditLine(), "cinematic.disableopforkillcam");
}

TEST_F(ConsoleTest, TabSkipsDeeperNamesOfTheShownPart) {
  CConsole::RegisterCommand("a.b.c", nullptr, console, RecordingHandler);
  CConsole::RegisterCommand("a.b.d", nullptr, console, RecordingHandler);
  CConsole::RegisterCommand("a.e", nullptr, console, RecordingHandler);
  Type("a.");
  Tab();
  EXPECT_EQ(console.EditLine(), "a.b");
  // a.b.c and a.b.d would both show as "a.b", so a single Tab moves on to the last of them. The
  // next press can then offer a.e instead of showing "a.b" twice.
  EXPECT_EQ(console.LastCompletion(), "a.b.d");
  Tab();
  EXPECT_EQ(console.EditLine(), "a.e");
}

TEST_F(ConsoleTest, TabWithNoMatchOrEmptyMapChangesNothing) {
  Type("zzz");
  Tab();
  EXPECT_EQ(console.EditLine(), "zzz");
  EXPECT_EQ(console.LastCompletion(), "");

  // A console without entries has no first name to start the walk from, so Tab must cope with an
  // empty map. It needs its own Enable and SetVisible, as the fixture prepares just its own
  // console.
  CConsole empty;
  empty.SetEchoToLog(false);
  empty.Enable();
  empty.SetVisible(true);
  empty.OnKey(Char('g'));
  empty.OnKey(Key(CConsole::kKeyTab));
  EXPECT_EQ(empty.EditLine(), "g");
}

TEST_F(ConsoleTest, HistoryBrowsing) {
  Type("ab");
  // Two steps left put the cursor at 0, so the 2 expected below shows that Up moved it.
  console.OnKey(Key(CConsole::kKeyLeft));
  console.OnKey(Key(CConsole::kKeyLeft));
  console.OnKey(Key(CConsole::kKeyUp));  // empty history: the line stays, the cursor goes to its end
  EXPECT_EQ(console.EditLine(), "ab");
  EXPECT_EQ(console.Cursor(), 2);

  console.OnKey(Key(CConsole::kKeyEscape));
  console.Execute("Game.Restart 1");
  console.Execute("Game.Restart 2");
  console.Execute("Game.Restart 3");
  console.OnKey(Key(CConsole::kKeyUp));
  EXPECT_EQ(console.EditLine(), "Game.Restart 3");
  // The three presses go from 3 to 2, then to 1, and the last finds nothing older.
  console.OnKey(Key(CConsole::kKeyUp));
  console.OnKey(Key(CConsole::kKeyUp));
  console.OnKey(Key(CConsole::kKeyUp));  // stays at the oldest
  EXPECT_EQ(console.EditLine(), "Game.Restart 1");
  console.OnKey(Key(CConsole::kKeyDown));
  EXPECT_EQ(console.EditLine(), "Game.Restart 2");
  console.OnKey(Key(CConsole::kKeyDown));
  console.OnKey(Key(CConsole::kKeyDown));  // stays at the newest
  EXPECT_EQ(console.EditLine(), "Game.Restart 3");
  // The cursor goes to the end of a recalled line: twelve characters of name, a space and a digit.
  EXPECT_EQ(console.Cursor(), 14);

  // Executing ends the browse: Down takes the newest line again.
  console.OnKey(Key(CConsole::kKeyEnter));
  console.OnKey(Key(CConsole::kKeyDown));
  EXPECT_EQ(console.EditLine(), "Game.Restart 3");
}

TEST_F(ConsoleTest, EditingKeys) {
  Type("abcd");
  console.OnKey(Key(CConsole::kKeyLeft));
  console.OnKey(Key(CConsole::kKeyLeft));
  // The cursor stands at 2, between 'b' and 'c'. Backspace takes the character before it and moves
  // the cursor back to 1; Delete below takes the one at the cursor and leaves the cursor where it
  // is.
  console.OnKey(Key(CConsole::kKeyBackspace));  // removes 'b'
  EXPECT_EQ(console.EditLine(), "acd");
  EXPECT_EQ(console.Cursor(), 1);
  console.OnKey(Key(CConsole::kKeyDelete));  // removes 'c'
  EXPECT_EQ(console.EditLine(), "ad");
  console.OnKey(Char('X'));
  EXPECT_EQ(console.EditLine(), "aXd");
  // Typing in the middle of the line also updates the prefix that Tab completes from.
  EXPECT_EQ(console.CompletionPrefix(), "aXd");
  // The cursor is at 2 after the insertion, so five presses run past the start and it must stop at
  // 0.
  for (int i = 0; i < 5; ++i) console.OnKey(Key(CConsole::kKeyLeft));
  EXPECT_EQ(console.Cursor(), 0);
  console.OnKey(Key(CConsole::kKeyBackspace));  // nothing before the cursor
  EXPECT_EQ(console.EditLine(), "aXd");
  for (int i = 0; i < 5; ++i) console.OnKey(Key(CConsole::kKeyRight));
  EXPECT_EQ(console.Cursor(), 3);
  console.OnKey(Key(CConsole::kKeyDelete));  // nothing at the cursor
  EXPECT_EQ(console.EditLine(), "aXd");
  console.OnKey(Char('\x01'));  // not printable
  EXPECT_EQ(console.EditLine(), "aXd");

  // A failed line stays for correction.
  console.OnKey(Key(CConsole::kKeyEnter));
  // No entry is named "aXd", so Enter fails and the text is kept.
  EXPECT_EQ(console.EditLine(), "aXd");
  console.OnKey(Key(CConsole::kKeyEscape));
  EXPECT_EQ(console.EditLine(), "");
  EXPECT_EQ(console.Cursor(), 0);

  // The line holds at most 255 characters.
  Type(std::string(300, 'q'));
  // Characters typed beyond the limit are dropped; the earlier ones stay.
  EXPECT_EQ(console.EditLine().size(), 255u);
}

TEST_F(ConsoleTest, ToggleKeyAndClosedConsole) {
  InputEvent toggle = Char('`');
  EXPECT_TRUE(console.OnKey(toggle));
  // Without flag bit 1 the grave accent is typed, not a toggle.
  EXPECT_EQ(console.EditLine(), "`");
  toggle.flags = kInputFlagToggleAllowed;
  console.OnKey(toggle);
  EXPECT_FALSE(console.IsVisible());
  // A false return tells the dispatcher that the event was not used, so another handler may take
  // it.
  EXPECT_FALSE(console.OnKey(Char('a')));  // closed: keys pass through
  EXPECT_EQ(console.EditLine(), "`");
  // The toggle is recognised by key code as well as by character, and it has to work while the
  // console is closed, or it could not be opened again. The edit line survives closing and
  // reopening.
  console.OnKey(Key(CConsole::kKeyToggle, kInputFlagToggleAllowed));
  EXPECT_TRUE(console.IsVisible());
  InputEvent release = Char('b');
  release.kind = 1;  // not a press
  EXPECT_FALSE(console.OnKey(release));
  EXPECT_EQ(console.EditLine(), "`");
}

TEST_F(ConsoleTest, OpeningLinksTheInputHandlerFirst) {
  CInputHandler other;
  static int otherCalls = 0;
  otherCalls = 0;
  // The comma expression counts the call and returns true, which marks the event as used. If this
  // handler were asked first, the console would not see the key.
  other.SetCallback([](void*, const InputEvent&) { return ++otherCalls, true; }, nullptr);
  CInputHandler::Register(other);
  // SetUp linked the console before `other` was registered. Closing unlinks it and opening links
  // it again, which makes it the latest handler, and the latest is asked first.
  console.SetVisible(false);
  console.SetVisible(true);  // now after `other`, so it is offered events first
  EXPECT_TRUE(console.InputHandler().IsLinked());
  EXPECT_TRUE(CInputHandler::Dispatch(Char('z')));
  EXPECT_EQ(console.EditLine(), "z");
  EXPECT_EQ(otherCalls, 0);
  console.SetVisible(false);
  EXPECT_FALSE(console.InputHandler().IsLinked());
  EXPECT_TRUE(CInputHandler::Dispatch(Char('y')));
  // With the console unlinked, 'y' reaches the other handler and the edit line keeps its "z".
  EXPECT_EQ(otherCalls, 1);
  EXPECT_EQ(console.EditLine(), "z");
}

TEST_F(ConsoleTest, CursorBlinks) {
  EXPECT_TRUE(console.CursorShown());
  console.Update(0.3f);
  EXPECT_TRUE(console.CursorShown());
  console.Update(0.2f);  // reaches 0
  EXPECT_FALSE(console.CursorShown());
  // Each phase lasts half a second: 0.3 + 0.2 ends the shown one, 0.49 stays just inside the
  // hidden one, and 0.02 more passes its end.
  console.Update(0.49f);
  EXPECT_FALSE(console.CursorShown());
  console.Update(0.02f);
  EXPECT_TRUE(console.CursorShown());
}

struct DrawCall {
  float x, y;
  std::string text;
  uint32_t colour, shadow;
};

// Fixed metrics, 8 units a character and 16 a line, let the expected positions be worked out by
// hand. DrawText keeps copies of the texts, in the order they are drawn.
class RecordingCanvas : public CDebugCanvas {
 public:
  float TextWidth(const char* text) override { return 8.0f * static_cast<float>(std::string(text).size()); }
  float LineHeight() override { return 16.0f; }
  void DrawText(float x, float y, const char* text, uint32_t colour, uint32_t shadow, uint32_t) override {
    calls.push_back({x, y, text, colour, shadow});
  }
  std::vector<DrawCall> calls;
};

TEST_F(ConsoleTest, DrawLaysOutPromptCursorAndLines) {
  RecordingCanvas canvas;
  console.Print("older");
  console.AddLine("", CConsole::kColourDefault);
  console.PrintHighlight("newest");
  Type("ab");
  console.Draw(canvas);
  // The prompt, the edit text, two draws for the cursor and the two lines that have text.
  ASSERT_EQ(canvas.calls.size(), 6u);
  EXPECT_EQ(canvas.calls[0].text, "> ");
  EXPECT_EQ(canvas.calls[0].x, 50.0f);
  EXPECT_EQ(canvas.calls[0].y, 420.0f);
  EXPECT_EQ(canvas.calls[1].text, "ab");
  // The prompt starts at 50 and its two characters take 16 units, so the edit text begins at 66.
  EXPECT_EQ(canvas.calls[1].x, 66.0f);
  EXPECT_EQ(canvas.calls[1].colour, CConsole::kColourPrompt);
  EXPECT_EQ(canvas.calls[2].x, 79.0f);  // 66 + 16 - 3
  EXPECT_EQ(canvas.calls[3].x, 80.0f);
  EXPECT_EQ(canvas.calls[3].colour, CConsole::kColourCursor);
  // The empty line takes no row.
  EXPECT_EQ(canvas.calls[4].text, "newest");
  // Output climbs from the prompt with the newest line lowest: 420 - 16 = 404, then 388.
  EXPECT_EQ(canvas.calls[4].y, 404.0f);
  EXPECT_EQ(canvas.calls[4].colour, CConsole::kColourHighlight);
  EXPECT_EQ(canvas.calls[5].text, "older");
  EXPECT_EQ(canvas.calls[5].y, 388.0f);

  canvas.calls.clear();
  console.SetVisible(false);
  console.Draw(canvas);
  EXPECT_TRUE(canvas.calls.empty());
}

TEST_F(ConsoleTest, ClearEmptiesListsButKeepsEntries) {
  console.Execute("Game.Restart");
  console.Clear();
  EXPECT_EQ(console.OutputCount(), 0u);
  EXPECT_EQ(console.HistoryCount(), 0u);
  // The arguments of the last command go too, so GetArg(0) is null although Game.Restart has just
  // run.
  EXPECT_EQ(console.GetArgCount(), 0);
  EXPECT_EQ(console.GetArg(0), nullptr);
  EXPECT_EQ(console.EntryCount(), 7u);
}

TEST(ConsoleProgram, ExecuteConsoleCommandRunsOnTheProgramConsoleAndLogs) {
  static int runs = 0;
  CConsole::RegisterCommand("test.console.run", "runs", CConsole::Get(), [](CConsole& c, uint32_t) {
    ++runs;
    c.Print("ran with %d", c.NextArgInt());
  });
  // Comparing with the count taken here keeps the test valid when it is repeated within one
  // process.
  const int before = runs;
  std::vector<std::string> lines;
  const LogLevel level = GetLogLevel();
  SetLogLevel(LogLevel::Info);
  // The sink refers to the local vector, so it has to be removed before this function ends. That
  // happens ahead of the ASSERT below, which could return early.
  SetLogSink([&](LogLevel, const char*, const std::string& text) { lines.push_back(text); });
  EXPECT_TRUE(ExecuteConsoleCommand("test.console.run 7"));
  EXPECT_FALSE(ExecuteConsoleCommand("test.console.nothing"));
  SetLogSink(nullptr);
  SetLogLevel(level);
  EXPECT_EQ(runs, before + 1);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "test.console.run 7");
  EXPECT_EQ(lines[1], "ran with 7");
  // The failed command's own output is logged before this message, so the message is looked for at
  // the end and not at a fixed index.
  EXPECT_EQ(lines.back(), "unknown console command \"test.console.nothing\"");
  CConsole::Get().Clear();
}

}  // namespace
