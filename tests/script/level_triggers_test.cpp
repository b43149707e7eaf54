/*
 * Builds level trigger and box records from raw bytes and checks how they are read, turned into
 * triggers and refused. The tests write little-endian words into a byte vector and either
 * initialise a record directly or pass the bytes to the script manager's loader. Records handed to
 * the manager are then looked up by name hash, which yields the trigger built from them. The
 * second fixture also captures the log, because the loader reports a refused record through its
 * return value and an error line.
 */
#include "script/level_triggers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/containers/list.h"
#include "core/debug/log.h"
#include "script/manual_trigger.h"
#include "script/script_manager.h"
#include "script/script_records.h"
#include "script/script_test_support.h"

namespace {

using LevelTriggerTest = ScriptCoreTest;

// Writes the low byte first, so 0xE18C643E is stored as 3E 64 8C E1. The vector grows when the
// word does not fit and is never shortened, and the gap is filled with zeros: a word at offset 56
// turns an 8-byte record into one of 60 bytes.
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4, 0);
  for (int b = 0; b < 4; ++b) bytes[offset + b] = static_cast<uint8_t>(value >> (8 * b));
}

// The loop accepts whatever the kind table holds; the two null results show that a hash outside
// it, zero included, makes no record.
TEST_F(LevelTriggerTest, OnlyTheNineteenKindsMakeRecords) {
  for (const char* kind : kLevelTriggerKinds)
    EXPECT_NE(CreateLevelTrigger(CrcString(0, kind)), nullptr) << kind;
  EXPECT_EQ(CreateLevelTrigger(CrcStringConst("Box")), nullptr);
  EXPECT_EQ(CreateLevelTrigger(0), nullptr);
  EXPECT_EQ(CrcStringConst("Manual"), 0xE18C643Eu);
  EXPECT_EQ(CrcStringConst("Expression"), 0x983F39F4u);
}

// The record has 9 bytes, so its subject has only the first of four. The whole word then reads as
// 0 and not as 0xAB. The offset 0xFFFFFFFF guards the range check itself, since adding 4 to it in
// 32 bits wraps round to 3 and would seem to lie inside the record.
TEST_F(LevelTriggerTest, FieldsBeyondAShortRecordReadAsZero) {
  std::vector<uint8_t> bytes;
  PutU32(bytes, 0, CrcStringConst("Manual"));
  PutU32(bytes, 4, CrcStringConst("short"));
  bytes.push_back(0xAB);  // half a subject
  auto record = CreateLevelTrigger(CrcStringConst("Manual"));
  record->Init(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(record->GetName(), CrcStringConst("short"));
  EXPECT_EQ(record->Subject(), 0u);
  EXPECT_EQ(record->Word(level_trigger_field::kPostfix), 0u);
  EXPECT_EQ(record->Byte(level_trigger_field::kInitialValue), 0u);
  EXPECT_EQ(record->Word(0xFFFFFFFFu), 0u);
  // It builds its manual trigger with the initial value 0, and keeps it.
  CScriptManager::Get().AddTrigger(std::move(record));
  CTrigger built = CScriptManager::Get().GetTrigger(CrcStringConst("short"));
  // Compares pointers: the manager must hand out the very trigger that is registered under the
  // name, or setting it by name would not reach those who hold it.
  ASSERT_EQ(built.Get(), CManualTrigger::FindByName(CrcStringConst("short")));
  EXPECT_FALSE(built.IsTrue());
}

// The first lookup builds the trigger with its initial value of 1. After it is set to false, two
// steps and another lookup must not apply the record's initial value again.
TEST_F(LevelTriggerTest, AManualRecordStartsWithItsInitialValueAndKeepsWhatIsSetByName) {
  std::vector<uint8_t> bytes;
  PutU32(bytes, 0, CrcStringConst("Manual"));
  PutU32(bytes, 4, CrcStringConst("gate"));
  bytes.resize(44, 0);
  bytes[level_trigger_field::kInitialValue] = 1;
  auto record = CreateLevelTrigger(CrcStringConst("Manual"));
  record->Init(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CScriptManager::Get().AddTrigger(std::move(record));
  EXPECT_TRUE(CScriptManager::Get().GetTrigger(CrcStringConst("gate")).IsTrue());
  CManualTrigger::SetByName(CrcStringConst("gate"), false, 0);
  Step();
  Step();
  EXPECT_FALSE(CScriptManager::Get().GetTrigger(CrcStringConst("gate")).IsTrue());
}

// The last word written ends at byte 60, the minimum length of this kind, so the record is long
// enough to be read but has no room for an end word. The result is an empty handle, not a trigger
// that is merely false.
TEST_F(LevelTriggerTest, AnExpressionRecordWithoutItsEndWordBuildsNothing) {
  std::vector<uint8_t> bytes;
  PutU32(bytes, 0, CrcStringConst("Expression"));
  PutU32(bytes, 4, CrcStringConst("open_end"));
  PutU32(bytes, 56, CrcStringConst("open_end"));  // the list runs off the record
  auto record = CreateLevelTrigger(CrcStringConst("Expression"));
  record->Init(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CScriptManager::Get().AddTrigger(std::move(record));
  EXPECT_TRUE(CScriptManager::Get().GetTrigger(CrcStringConst("open_end")).IsEmpty());
  // A record that built nothing keeps no cache and tries again.
  EXPECT_EQ(CScriptManager::Get().FindLevelTriggerRecord(CrcStringConst("open_end"))->cached, nullptr);
}

// The full record has 0x5C bytes. The second one is given the same buffer but a length of 0x50, so
// the kind and the latch are still in memory behind the end; reading them as zero shows that the
// stated length sets the limit.
TEST_F(LevelTriggerTest, ABoxRecordReadsItsNameKindTargetAndLatch) {
  std::vector<uint8_t> bytes(0x5C, 0);
  PutU32(bytes, CBoxTriggerRecord::kNameOffset, CrcStringConst("yard"));
  PutU32(bytes, CBoxTriggerRecord::kSubjectOffset, 77);
  PutU32(bytes, CBoxTriggerRecord::kKindOffset, 0x9CED8E0Du);
  PutU32(bytes, CBoxTriggerRecord::kTargetOffset, 5);
  bytes[CBoxTriggerRecord::kLatchOffset] = 1;
  CBoxTriggerRecord box(bytes.data(), static_cast<uint32_t>(bytes.size()));
  EXPECT_EQ(box.GetName(), CrcStringConst("yard"));
  EXPECT_EQ(box.Subject(), 77u);
  EXPECT_EQ(box.BoxKind(), 0x9CED8E0Du);
  EXPECT_EQ(box.Target(), 5u);
  EXPECT_TRUE(box.KeepExpression());
  CBoxTriggerRecord cut(bytes.data(), 0x50);
  EXPECT_EQ(cut.BoxKind(), 0u);
  EXPECT_FALSE(cut.KeepExpression());
}

}  // namespace

namespace {

// The loader's error lines, kept for the test to read.
class LevelTriggerLoadTest : public ScriptCoreTest {
 protected:
  // The sink captures this fixture, so it may only stay installed while the fixture lives. The
  // level is set to Info so that the loader's lines are let through whatever level was set before.
  void SetUp() override {
    ScriptCoreTest::SetUp();
    kept_level_ = GetLogLevel();
    SetLogLevel(LogLevel::Info);
    SetLogSink([this](LogLevel, const char*, const std::string& text) { log_.push_back(text); });
  }
  // Undoes SetUp in reverse: the sink goes first, so nothing logged during the base class's
  // teardown reaches log_.
  void TearDown() override {
    SetLogSink(nullptr);
    SetLogLevel(kept_level_);
    ScriptCoreTest::TearDown();
  }
  // Searches every line since SetUp, as log_ is not emptied between cases. The texts looked for
  // therefore need something of their own, such as the record index.
  bool Logged(const std::string& text) const {
    for (const std::string& line : log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> log_;
  LogLevel kept_level_ = LogLevel::Info;
};

// The cases run against one manager, and their order matters because each error line carries the
// record's running index.
TEST_F(LevelTriggerLoadTest, TheLoaderRefusesUnknownKindsAndShortRecordsByIndexAndGoesOn) {
  CScriptManager& manager = CScriptManager::Get();
  struct Case {
    const char* what;
    uint32_t kind;
    size_t length;
    const char* error;
  };
  const Case cases[] = {
      {"an unknown kind", CrcStringConst("Nonsense"), 44, "level trigger record 0 (name 0x"},
      {"a timer cut short", CrcStringConst("Timer"), 10, "level trigger record 1 (name 0x"},
      {"only the kind", CrcStringConst("Manual"), 4, "level trigger record 2 (name 0x00000000"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    PutU32(bytes, 0, c.kind);
    PutU32(bytes, 4, CrcStringConst("refused"));
    // Sets the final length after both words are in place: the timer is padded from 8 to 10 bytes,
    // short of its 36, while the last case is cut to 4 and loses its name, which is why that one
    // is logged as 0x00000000.
    bytes.resize(c.length);
    EXPECT_FALSE(manager.LoadLevelTrigger(bytes.data(), static_cast<uint32_t>(bytes.size()))) << c.what;
    EXPECT_TRUE(Logged(c.error)) << c.what;
    EXPECT_EQ(manager.FindLevelTriggerRecord(CrcStringConst("refused")), nullptr) << c.what;
  }
  EXPECT_TRUE(Logged("kind 0x"));
  EXPECT_TRUE(Logged("bytes of the"));
  // A box record shorter than its fields is refused; loading goes on with
  // the next record.
  std::vector<uint8_t> box(CLevelBoxRecord::kLength - 1, 0);
  PutU32(box, CLevelBoxRecord::kNameOffset, CrcStringConst("short_box"));
  // Writing the name may have lengthened the vector, so it is brought back to one byte less than a
  // full box record.
  box.resize(CLevelBoxRecord::kLength - 1);
  EXPECT_FALSE(manager.LoadLevelBox(box.data(), static_cast<uint32_t>(box.size())));
  EXPECT_FALSE(manager.LoadLevelBox(nullptr, 0));
  EXPECT_TRUE(Logged("box trigger record refused"));
  EXPECT_EQ(manager.FindLevelTriggerRecord(CrcStringConst("short_box")), nullptr);
  AddManual("next");
  EXPECT_NE(manager.FindLevelTriggerRecord(CrcStringConst("next")), nullptr);
  // The index counts every record, the kept ones too.
  std::vector<uint8_t> cut(4, 0);
  PutU32(cut, 0, CrcStringConst("Timer"));
  EXPECT_FALSE(manager.LoadLevelTrigger(cut.data(), static_cast<uint32_t>(cut.size())));
  // Records 0 to 2 were refused and "next" took 3, so this one is 4. The two refused boxes do not
  // count here.
  EXPECT_TRUE(Logged("level trigger record 4 (name"));
}

// An unknown name does not void the list: its entry counts as never true, and flag 4 joins it by
// OR, so the trigger simply follows A. The log line names both the list's owner, passed as the
// last argument, and the entry that was not found.
TEST_F(LevelTriggerLoadTest, AListEntryNoTriggerHasIsLoggedWithItsRecordsName) {
  AddManual("A");
  CList<uint32_t> names;
  CList<uint8_t> flags;
  names.PushBack(CrcStringConst("A"));
  flags.PushBack(0);
  names.PushBack(CrcStringConst("Misspelt"));
  flags.PushBack(4);
  bool had = false;
  CTrigger trigger = BuildTriggerFromList(names, flags, had, CrcStringConst("guard_post"));
  char expected[96];
  std::snprintf(expected, sizeof expected, "trigger list of 0x%08X names 0x%08X", CrcStringConst("guard_post"),
                CrcStringConst("Misspelt"));
  EXPECT_TRUE(Logged(expected));
  CManualTrigger::SetByName(CrcStringConst("A"), true, 0);
  EXPECT_TRUE(trigger.IsTrue());  // A OR never
  names.Clear();
  flags.Clear();
}

}  // namespace
