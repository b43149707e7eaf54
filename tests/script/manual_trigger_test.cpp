/*
 * Covers triggers that hold a plain true or false value and can be found by the hash of their
 * name. A created trigger enters a name map, through which script code sets and reads it, while a
 * network game message reaches it by way of the message dispatcher. The tests fix how latch,
 * active flag and name map interact, and that a trigger's name and value survive being saved in
 * passes and loaded again.
 */
#include "script/manual_trigger.h"

#include <gtest/gtest.h>

#include "core/messages/message_dispatcher.h"
#include "core/serial/bit_buffer.h"
#include "net/game_message_block.h"
#include "script/script_test_support.h"

namespace {

constexpr uint32_t kDoor = CrcStringConst("door_open");

using ManualTriggerTest = ScriptCoreTest;

// The manual-trigger message as the game-message layer delivers it (through
// the AI manager's listener, whose registry holds the script manager).
int SendManualTriggerMessage(uint32_t name_hash, uint32_t value_word, uint32_t sender) {
  auto message = MakeScriptMessage<CManualTriggerMessage>(kManualTriggerMessageType,
                                                          CScriptManager::Get().ListenerId(), sender);
  message.name_hash = name_hash;
  message.value_word = value_word;
  return CMessageDispatcher::Get().Dispatch(message);
}

TEST_F(ManualTriggerTest, SettingByNameKeepsALatchedTrueValueButStoresTheUnitWord) {
  CTrigger door = CManualTrigger::Create(true, true, kDoor);
  door.Get()->SetLatched(true);
  // The result says that the name was found, not that the value changed. The latch keeps the value
  // true while the unit word 7 is stored all the same.
  EXPECT_TRUE(CManualTrigger::SetByName(kDoor, false, 7));
  EXPECT_TRUE(door.IsTrue());
  EXPECT_EQ(CManualTrigger::FindByName(kDoor)->ExtraWord(), 7u);
}

TEST_F(ManualTriggerTest, TheGameMessageSetIgnoresTheLatchAndComesOnlyFromTheGameMessages) {
  CTrigger door = CManualTrigger::Create(true, true, kDoor);
  door.Get()->SetLatched(true);
  CTrigger other = CManualTrigger::Create(true, true, CrcStringConst("other"));
  // From anyone else: refused.
  SendManualTriggerMessage(kDoor, 0x100, 12345);
  EXPECT_TRUE(door.IsTrue());
  // From the game messages: the low byte of the third word, latch or not.
  EXPECT_EQ(SendManualTriggerMessage(kDoor, 0x100, GetGameMessageListenerId()), 3);
  EXPECT_FALSE(door.IsTrue());
  EXPECT_TRUE(other.IsTrue());
  SendManualTriggerMessage(kDoor, 1, GetGameMessageListenerId());
  EXPECT_TRUE(door.IsTrue());
}

TEST_F(ManualTriggerTest, AnInactiveTriggerIsNotTrueButReportsItsValueByName) {
  CTrigger door = CManualTrigger::Create(true, false, kDoor);
  EXPECT_FALSE(door.IsTrue());
  bool value = false;
  EXPECT_TRUE(CManualTrigger::GetValueByName(kDoor, value));
  EXPECT_TRUE(value);
  EXPECT_EQ(door.Get()->RefCount(), 2);
  EXPECT_TRUE(door.Get()->IsEvaluated());
}

TEST_F(ManualTriggerTest, HashZeroAndUnknownNamesFindNothing) {
  // Hash 0 stands for no name: the trigger exists but is not entered in the name map, so the count
  // of named triggers stays 0.
  CTrigger unnamed = CManualTrigger::Create(true, true, 0);
  bool value = false;
  EXPECT_EQ(CManualTrigger::FindByName(0), nullptr);
  EXPECT_FALSE(CManualTrigger::SetByName(0, true, 0));
  EXPECT_FALSE(CManualTrigger::GetValueByName(0, value));
  EXPECT_FALSE(CManualTrigger::SetByName(kDoor, true, 0));
  EXPECT_FALSE(CManualTrigger::GetValueByName(kDoor, value));
  EXPECT_EQ(CManualTrigger::NamedCount(), 0);
}

TEST_F(ManualTriggerTest, TheAlwaysTrueTriggerIsSharedUntilTheLevelEnds) {
  CTrigger first = CManualTrigger::GetAlwaysTrue();
  CTrigger second = CManualTrigger::GetAlwaysTrue();
  EXPECT_EQ(first.Get(), second.Get());
  EXPECT_TRUE(first.IsTrue());
  CExpression* shared = first.Get();
  // Both handles are dropped before the level ends, because a handle still held would keep the
  // shared trigger alive. The raw pointer kept above serves just as an address to ask about.
  first = CTrigger();
  second = CTrigger();
  CScriptManager::Get().ResetLevelData();
  EXPECT_EQ(CManualTrigger::AlwaysTrue(), nullptr);
  EXPECT_FALSE(IsLive(shared));
  CTrigger again = CManualTrigger::GetAlwaysTrue();
  EXPECT_TRUE(again.IsTrue());
  EXPECT_EQ(CManualTrigger::AlwaysTrue(), again.Get());
}

TEST_F(ManualTriggerTest, ANameCreatedTwiceKeepsTheFirstEvenWhenTheSecondGoes) {
  CTrigger first = CManualTrigger::Create(false, true, kDoor);
  {
    CTrigger second = CManualTrigger::Create(true, true, kDoor);
    EXPECT_EQ(CManualTrigger::FindByName(kDoor), first.Get());
  }
  // Destroying the second trigger must not take the name out of the map, since the entry belongs
  // to the first one.
  Step();  // the second one is destroyed
  EXPECT_EQ(CManualTrigger::FindByName(kDoor), first.Get());
  EXPECT_TRUE(CManualTrigger::SetByName(kDoor, true, 0));
  EXPECT_TRUE(first.IsTrue());
}

TEST_F(ManualTriggerTest, TheSavedFormCarriesTheNameAndTheUnitWord) {
  CTrigger door = CManualTrigger::Create(true, true, kDoor);
  CManualTrigger::SetByName(kDoor, true, 0xA1B2C3D4);
  CBitBuffer buffer(64);
  door.Get()->Serialize(buffer, 0);
  const uint32_t pass0 = buffer.GetPosition();
  door.Get()->Serialize(buffer, 4);
  // Pass 0 writes the 32-bit name alone. Pass 4 adds 4 + 32 bits, the larger part being the unit
  // word, so the position ends at 68.
  EXPECT_EQ(pass0, 32u);
  EXPECT_EQ(buffer.GetPosition(), 32u + 4u + 32u);
  ASSERT_TRUE(buffer.SetPosition(0));
  EXPECT_EQ(buffer.ReadBits(32), kDoor);
  // A load under a fresh name map: the factory reads the name and registers it.
  door = CTrigger();
  CScriptManager::Get().ResetLevelData();
  ASSERT_TRUE(buffer.SetPosition(0));
  CTrigger loaded(CManualTrigger::CreateForLoad(buffer));
  loaded.Get()->Serialize(buffer, 5);
  ASSERT_EQ(CManualTrigger::FindByName(kDoor), loaded.Get());
  EXPECT_EQ(CManualTrigger::FindByName(kDoor)->ExtraWord(), 0xA1B2C3D4u);
  EXPECT_TRUE(loaded.IsTrue());
}

}  // namespace
