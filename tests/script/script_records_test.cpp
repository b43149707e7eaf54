// The script records: the tokenizer, the record loader, the registries of
// script kinds and the trigger lists.
#include "script/script_records.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "core/memory/mem_alloc.h"
#include "script/actions/vehicle_script.h"
#include "script/level_triggers.h"
#include "script/logical_expressions.h"
#include "script/npc/soldier_script.h"
#include "script/script_registries.h"
#include "script/script_test_support.h"

namespace {

using ScriptRecordTest = ScriptCoreTest;

// A record's bytes from its lines, each ended by a NUL.
std::vector<uint8_t> Record(const std::vector<std::string>& lines) {
  std::vector<uint8_t> bytes;
  for (const std::string& line : lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back(0);
  }
  return bytes;
}

// Takes the line by value because the tokenizer needs a writable cursor, which it moves on past
// each token it returns. The loop ends on the line's NUL or after eight tokens, so a tokenizer
// that stopped advancing fails the comparison instead of hanging the test.
std::vector<std::string> Tokens(std::string line) {
  std::vector<std::string> tokens;
  char* cursor = line.data();
  for (int i = 0; i < 8 && *cursor != '\0'; ++i) tokens.emplace_back(ScriptNextToken(cursor));
  return tokens;
}

TEST(ScriptTokenTest, TokensSplitAtBlanksQuotesAndHighBytes) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;
  };
  // In the second case the blank inside the quotes stays in the token and the quotes themselves
  // go. Bytes 0x80 and 0x01 both split a token as a blank does, and an empty pair of quotes still
  // counts as one token. The literals are broken after \x80 and \x01 because c and d are hex
  // digits and would otherwise be read into the escape.
  const Case cases[] = {
      {"  key = value", {"key", "=", "value"}},
      {"\tTrigger =\t\"two words\" rest", {"Trigger", "=", "two words", "rest"}},
      {"\"open quote runs on", {"open quote runs on"}},
      {"ab\x80" "cd", {"ab", "cd"}},
      {"ab\x01" "cd", {"ab", "cd"}},
      {"\"\" x", {"", "x"}},
      {"/END", {"/END"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.line), c.tokens) << c.line;
}

TEST(ScriptTokenTest, AnUnclosedQuoteLeavesTheCursorOnTheLinesEnd) {
  std::string line = "\"open";
  char* cursor = line.data();
  EXPECT_STREQ(ScriptNextToken(cursor), "open");
  EXPECT_EQ(*cursor, '\0');
  // The cursor has to rest on the NUL itself. Stepping over a closing quote that is not there
  // would put it one past the end, and the next call, which here answers an empty token, would
  // read beyond the string.
  EXPECT_EQ(cursor, line.data() + line.size());
  EXPECT_STREQ(ScriptNextToken(cursor), "");
}

TEST(ScriptTokenTest, NumbersSaturateAndReadInTheCLocale) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Reading stops at the first character that is no digit, so 12abc gives 12, and an empty text
  // gives 0. 2147483648 is one above the int32 maximum and clamps to 2147483647. The minimum is
  // written as a subtraction because 2147483648 alone does not fit an int.
  const Case ints[] = {{"42", 42},         {"  -17", -17},   {"+8", 8},
                       {"12abc", 12},       {"", 0},          {"99999999999", 2147483647},
                       {"-99999999999", -2147483647 - 1}, {"2147483648", 2147483647}};
  for (const Case& c : ints) {
    std::string text = c.text;
    char* cursor = text.data();
    EXPECT_EQ(ScriptReadIntToken(cursor), c.value) << c.text;
  }
  // A locale with a decimal comma does not change how the records read.
  const char* kept = std::setlocale(LC_NUMERIC, nullptr);
  // The string behind the returned pointer may be overwritten by the next setlocale call, so the
  // name is copied before the locale changes.
  const std::string kept_name = kept != nullptr ? kept : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  std::string text = "2.5 -0.25 1e3 x";
  char* cursor = text.data();
  // Under a decimal comma strtof would stop at the dot and read 2.5 as 2. The last token, x, holds
  // no number and reads as 0.
  EXPECT_FLOAT_EQ(ScriptReadFloatToken(cursor), 2.5f);
  EXPECT_FLOAT_EQ(ScriptReadFloatToken(cursor), -0.25f);
  EXPECT_FLOAT_EQ(ScriptReadFloatToken(cursor), 1000.0f);
  EXPECT_FLOAT_EQ(ScriptReadFloatToken(cursor), 0.0f);
  // The locale belongs to the whole process, so later tests would inherit it if it were not put
  // back.
  std::setlocale(LC_NUMERIC, kept_name.c_str());
}

TEST(ScriptTokenTest, HashTokensAndTriggerListEntries) {
  std::string text = "Foo 257";
  char* cursor = text.data();
  CList<uint32_t> names;
  CList<uint8_t> flags;
  // One entry adds one element to each list, so a name and its flags share a position. Foo matches
  // the hash of foo because the hash ignores case, and 257 is 256 + 1, which leaves 1 in the low
  // byte.
  ScriptReadTriggerListEntry(cursor, names, flags);
  ASSERT_EQ(names.Count(), 1);
  EXPECT_EQ(names.Head()->value, CrcStringConst("foo"));
  EXPECT_EQ(flags.Head()->value, 1);  // cut to 8 bits
  std::string empty;
  cursor = empty.data();
  EXPECT_EQ(ScriptReadHashToken(cursor), 0u);
  // An empty line still appends an entry, with hash 0, rather than leaving the list as it was.
  ScriptReadHashListEntry(cursor, names);
  EXPECT_EQ(names.Tail()->value, 0u);
}

// --- trigger lists ---------------------------------------------------------------

class TriggerListTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    for (const char* name : {"A", "B", "C"}) AddManual(name);
  }
  static void Set(const char* name, bool value) { CManualTrigger::SetByName(CrcString(0, name), value, 0); }
  static CTrigger Build(const std::vector<std::pair<const char*, uint8_t>>& entries, bool& had) {
    CList<uint32_t> names;
    CList<uint8_t> flags;
    for (const auto& [name, flag] : entries) {
      names.PushBack(CrcString(0, name));
      flags.PushBack(flag);
    }
    return BuildTriggerFromList(names, flags, had);
  }
};

TEST_F(TriggerListTest, EntriesCombineInOrderWithoutPrecedence) {
  struct Case {
    std::vector<std::pair<const char*, uint8_t>> entries;
    const char* shape;
    // The list's value for each of the eight settings of A, B and C (bit 0 A).
    bool values[8];
  };
  // In a flag byte bit 0 negates the entry, bit 1 joins it by AND and bit 2 by OR, so 5 is OR NOT.
  // The first entry has nothing before it to join, so its 3 is plain NOT A. A later entry with no
  // join bit drops out, as B does in the third case. Joining runs left to right: in the fifth case
  // A alone (bits = 1) gives (1 OR 0) AND 0, false, where AND before OR would give true.
  const Case cases[] = {
      {{{"A", 0}, {"B", 2}}, "A AND B", {false, false, false, true, false, false, false, true}},
      {{{"A", 0}, {"B", 5}}, "A OR NOT B", {true, true, false, true, true, true, false, true}},
      {{{"A", 0}, {"B", 0}}, "A", {false, true, false, true, false, true, false, true}},
      {{{"A", 3}}, "NOT A", {true, false, true, false, true, false, true, false}},
      {{{"A", 0}, {"B", 4}, {"C", 2}}, "(A OR B) AND C", {false, false, false, false, false, true, true, true}},
      // A name no record has is never true, its NOT bit or not.
      {{{"A", 0}, {"Nowhere", 4}}, "A OR never", {false, true, false, true, false, true, false, true}},
      {{{"A", 0}, {"Nowhere", 3}}, "A AND never", {false, false, false, false, false, false, false, false}},
      {{{"Nowhere", 1}, {"B", 4}}, "never OR B", {false, false, true, true, false, false, true, true}},
  };
  for (const Case& c : cases) {
    bool had = false;
    CTrigger trigger = Build(c.entries, had);
    EXPECT_TRUE(had) << c.shape;
    // The trigger is built once and read under all eight settings, so it must follow the live
    // values of A, B and C, not those it was built with.
    for (int bits = 0; bits < 8; ++bits) {
      Set("A", (bits & 1) != 0);
      Set("B", (bits & 2) != 0);
      Set("C", (bits & 4) != 0);
      EXPECT_EQ(trigger.IsTrue(), c.values[bits]) << c.shape << " with A B C = " << bits;
    }
  }
}

TEST_F(TriggerListTest, AnEmptyListIsTrueAtOnceAndHadNoEntries) {
  bool had = true;
  CTrigger trigger = Build({}, had);
  EXPECT_FALSE(had);
  EXPECT_TRUE(trigger.IsTrue());
  EXPECT_EQ(trigger.Get()->GetType(), CManualTrigger::kTypeHash);
}

// --- records ---------------------------------------------------------------------

TEST_F(ScriptRecordTest, ARecordCreatesItsScriptFeedsItsParametersAndTellsItItIsLoaded) {
  TestRecordScript::Created().clear();
  // The first three lines have fixed places: header, name and enable flag. The lines after them
  // are parameters until /END, which is why After does not reach params.
  const std::vector<uint8_t> bytes = Record({TestRecordScript::kHeader, "Name = alarm_one", "Enabled = 1",
                                             "Message =   \"raise it\" now", "  Count\t= 3", "/END",
                                             "After = ignored"});
  CScript* script = ScriptLoadRecord(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ASSERT_NE(script, nullptr);
  auto* made = dynamic_cast<TestRecordScript*>(script);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->NameHash(), CrcStringConst("alarm_one"));
  EXPECT_EQ(made->EnableFlag(), 1);
  EXPECT_EQ(made->loaded, 1);
  // The whole rest of the line after the key, the equals sign and the blanks.
  ASSERT_EQ(made->params.size(), 2u);
  EXPECT_EQ(made->params[0].first, "Message");
  EXPECT_EQ(made->params[0].second, "\"raise it\" now");
  EXPECT_EQ(made->params[1], (std::pair<std::string, std::string>{"Count", "3"}));
  EXPECT_EQ(CScriptManager::Get().FindScriptByName(CrcStringConst("alarm_one")), script);
}

TEST_F(ScriptRecordTest, RecordsReadOnlyWithinTheirBytes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool created;
    int enabled;
    size_t params;
  };
  // Without its NUL the last line ends only at the byte count given to the loader, and Key still
  // has to arrive as a parameter.
  std::vector<uint8_t> no_nul = Record({TestRecordScript::kHeader, "Name = a", "Enabled = 1", "Key = last"});
  no_nul.pop_back();
  std::vector<uint8_t> two_lines = Record({TestRecordScript::kHeader, "Name = a"});
  std::vector<uint8_t> header_only(TestRecordScript::kHeader,
                                   TestRecordScript::kHeader + std::string(TestRecordScript::kHeader).size());
  // A record needs its first three lines before a script is made. The second and third may lack
  // their values, though: Name and x alone still make a script, with enable flag 0. The empty
  // vector may hand over a null pointer with size 0, so the size has to be looked at before the
  // bytes.
  const Case cases[] = {
      {"last line without its NUL", no_nul, true, 1, 1},
      {"disabled", Record({TestRecordScript::kHeader, "Name = a", "Enabled = 0", "Key = v"}), true, 0, 1},
      {"short name and enable lines", Record({TestRecordScript::kHeader, "Name", "x"}), true, 0, 0},
      {"two lines", two_lines, false, 0, 0},
      {"the header without its NUL", header_only, false, 0, 0},
      {"nothing", {}, false, 0, 0},
      {"unregistered header", Record({"[CNoSuchDescriptor]", "Name = a", "Enabled = 1", "Key = v"}), false, 0, 0},
  };
  for (const Case& c : cases) {
    TestRecordScript::Created().clear();
    CScript* script = ScriptLoadRecord(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), 7);
    EXPECT_EQ(script != nullptr, c.created) << c.what;
    if (script == nullptr) {
      EXPECT_TRUE(TestRecordScript::Created().empty()) << c.what;
      continue;
    }
    auto* made = dynamic_cast<TestRecordScript*>(script);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->EnableFlag(), c.enabled) << c.what;
    // The count of loaded calls equals the enable flag: a disabled record gets its parameters but
    // is not told that it is loaded.
    EXPECT_EQ(made->loaded, c.enabled) << c.what;
    EXPECT_EQ(made->params.size(), c.params) << c.what;
  }
}

TEST_F(ScriptRecordTest, TheRegistriesHoldTheScriptKindsAndTheVehicleCallbacks) {
  EXPECT_NE(FindScriptDescriptor(CrcString(0, TestRecordScript::kHeader)), nullptr);
  EXPECT_EQ(FindScriptDescriptor(CrcStringConst("[CNoSuchDescriptor]")), nullptr);
  EXPECT_NE(FindScriptType(CrcStringConst("SoldierScript")), nullptr);
  EXPECT_NE(FindScriptType(CrcStringConst("CVehicleScript")), nullptr);
  for (const char* name : {"CVehicleScript::OnAutoFire", "CVehicleScript::OnResetAutoFire",
                           "CVehicleScript::OnKillAutoFire"})
    EXPECT_NE(FindScriptCallback(CrcString(0, name)), nullptr) << name;
  for (const char* name : {"CExpAnd", "CExpOr", "CExpNot"})
    EXPECT_NE(FindExpressionFactory(CrcString(0, name)), nullptr) << name;
  // No two of the program's own names share a hash (the registries' own test
  // leaves its made-up "Clash::" pair behind in this process).
  for (const std::string& clash : ScriptRegistryClashes()) EXPECT_EQ(clash.rfind("Clash::", 0), 0u) << clash;
  // A second registration under a hash already present is refused.
  const size_t before = ScriptDescriptorCount();
  RegisterScriptDescriptor("[calarmdescriptor]", &CreateDescribedScript<TestScript>);
  EXPECT_EQ(ScriptDescriptorCount(), before);
}

TEST_F(ScriptRecordTest, ScriptsAreCreatedByTypeName) {
  EXPECT_EQ(CreateScriptByType(0, CrcStringConst("x"), nullptr, 1), nullptr);
  EXPECT_EQ(CreateScriptByType(CrcStringConst("NoSuchType"), CrcStringConst("x"), nullptr, 1), nullptr);
  CScript* soldier = CreateScriptByType(CrcStringConst("SoldierScript"), CrcStringConst("rifleman"), nullptr, 1);
  ASSERT_NE(dynamic_cast<CSoldierScript*>(soldier), nullptr);
  EXPECT_EQ(soldier->NameHash(), CrcStringConst("rifleman"));
  EXPECT_GE(soldier->ScriptId(), 1);
  CScript* vehicle = CreateScriptByType(CrcStringConst("CVehicleScript"), CrcStringConst("jeep"), nullptr, 0);
  auto* vehicle_script = dynamic_cast<CVehicleScript*>(vehicle);
  ASSERT_NE(vehicle_script, nullptr);
  EXPECT_EQ(vehicle->EnableFlag(), 0);
  // Its auto-fire callbacks are scheduled on it by name.
  EXPECT_NE(vehicle->ScheduleCallback(CVehicleScript::kOnAutoFireCallback, CManualTrigger::GetAlwaysTrue(), 0.0f),
            nullptr);
  // A new record waits out the step it was made in; a vehicle without a
  // turret drops the rule at its first run.
  const CScriptCallback* auto_fire = CScriptManager::FindCallback(CVehicleScript::kOnAutoFireCallback);
  // The trigger is always true and the delay is zero, so only the record's newness keeps it
  // pending through this first step.
  Step();
  EXPECT_NE(CScriptManager::Get().FindPendingCallback(vehicle_script, auto_fire, false), nullptr);
  Step();
  EXPECT_EQ(CScriptManager::Get().FindPendingCallback(vehicle_script, auto_fire, false), nullptr);
}

}  // namespace
