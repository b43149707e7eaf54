/*
 * Destroys the fixture's soldiers through the class table and builds "Manual" trigger records from
 * raw bytes.
 */
#include "script/npc/unit_script_test_support.h"

#include "foundation/class_table.h"

void UnitScriptTest::DestroyActor(CAISoldier* soldier) { DestroyClassTableObject(soldier); }

void UnitScriptTest::AddManualRecord(uint32_t name, uint8_t initial) {
  std::vector<uint8_t> bytes(44, 0);
  // Both words go in low byte first: the type at bytes 0 to 3, the name at 4 to 7.
  const uint32_t words[2] = {CrcStringConst("Manual"), name};
  for (int w = 0; w < 2; ++w)
    for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  bytes[40] = initial;
  auto record = CreateLevelTrigger(CrcStringConst("Manual"));
  record->Init(bytes.data(), static_cast<uint32_t>(bytes.size()));
  CScriptManager::Get().AddTrigger(std::move(record));
}
