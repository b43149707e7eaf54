#include "script/level_triggers.h"

#include <gtest/gtest.h>

#include <vector>

#include "script/manual_trigger.h"
#include "script/script_test_support.h"

namespace {

using LevelTriggerTest = ScriptCoreTest;

void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4, 0);
  for (int b = 0; b < 4; ++b) bytes[offset + b] = static_cast<uint8_t>(value >> (8 * b));
}

TEST_F(LevelTriggerTest, OnlyTheNineteenKindsMakeRecords) {
  for (const char* kind : kLevelTriggerKinds)
    EXPECT_NE(CreateLevelTrigger(CrcString(0, kind)), nullptr) << kind;
  EXPECT_EQ(CreateLevelTrigger(CrcStringConst("Box")), nullptr);
  EXPECT_EQ(CreateLevelTrigger(0), nullptr);
  EXPECT_EQ(CrcStringConst("Manual"), 0xE18C643Eu);
  EXPECT_EQ(CrcStringConst("Expression"), 0x983F39F4u);
}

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
  ASSERT_EQ(built.Get(), CManualTrigger::FindByName(CrcStringConst("short")));
  EXPECT_FALSE(built.IsTrue());
}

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
