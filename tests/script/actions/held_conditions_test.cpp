// Behaviours that keep the condition they waited on after its callback ran,
// on an empty level: the held conditions go through the reference passes of
// the script part, so a loaded record holds the very expressions the saved
// one held; a cut stream or a reference to something not an expression
// reads as none and is a load fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/serial/bit_buffer.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/npc/default_script.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "script/script_test_support.h"
#include "script/trigger.h"

namespace {

class HeldConditionsTest : public ScriptCoreTest {
 protected:
  void SetUp() override {
    ScriptCoreTest::SetUp();
    CDefaultScript::Get()->Init(CScriptCreationRecord{CrcStringConst("Default"), nullptr, 1});
    for (const char* name : {"cond", "other", "driven"}) AddManual(name);
    TakeScriptLoadFault();
  }
  void TearDown() override {
    TakeScriptLoadFault();
    ScriptCoreTest::TearDown();
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) Step(0.1f);
  }
  static std::vector<CExpression*> Held(CScript& script) {
    std::vector<CExpression*> held;
    for (CTrigger* trigger : script.HeldConditions()) held.push_back(trigger->Get());
    return held;
  }
  static size_t PendingOf(const CScript* script) {
    size_t count = 0;
    for (const CPendingCallback* record : CScriptManager::Get().PendingCallbacks())
      count += record->cancelled == 0 && record->bound.IsBoundTo(script) ? 1 : 0;
    return count;
  }
};

struct HeldCase {
  const char* header;
  std::vector<std::string> params;
  // Callbacks of the record still waiting once both names were set.
  size_t pending_after;
};

// Each record waits on "cond" and "other", both set at once; the records
// that ran their callback once hold the list's condition with nothing of
// theirs waiting on it, the others under a callback on its negation.
const HeldCase kHeldCases[] = {
    {"[CPermanentTriggerDescriptor]",
     {"ManualTrigger = driven", "UseTriggerList = 1", "Trigger = cond 0", "Trigger = other 0", "Easy = 1", "Hard = 1"},
     0},
    {"[CLoseBehaviorDescriptor]", {"Trigger = cond 0", "Trigger = other 0", "Text = mission.failed", "delay = 0"}, 1},
    {"[CResumeCinematicDescriptor]", {"Trigger = cond 0", "Trigger = other 0"}, 0},
    {"[CResetTriggerDescriptor]", {"Trigger = cond 0", "Trigger = other 0", "GenericString = driven", "Once = 1"}, 0},
};

TEST_F(HeldConditionsTest, AConditionStillHeldAfterItsCallbackRanComesBackThroughTheReferencePasses) {
  for (const HeldCase& c : kHeldCases) {
    SCOPED_TRACE(c.header);
    CManualTrigger::SetByName(CrcStringConst("cond"), false, 0);
    CManualTrigger::SetByName(CrcStringConst("other"), false, 0);
    auto* saved = LoadBehaviourRecord<CScript>(c.header, "saved", c.params);
    ASSERT_NE(saved, nullptr);
    saved->SetEnabled(true);
    Settle();
    CManualTrigger::SetByName(CrcStringConst("cond"), true, 0);
    CManualTrigger::SetByName(CrcStringConst("other"), true, 0);
    Settle();
    EXPECT_EQ(PendingOf(saved), c.pending_after);
    const std::vector<CExpression*> held = Held(*saved);
    ASSERT_EQ(held.size(), 1u);
    ASSERT_NE(held[0], nullptr);
    const int32_t refs = held[0]->RefCount();

    CBitBuffer refs_out(256);
    saved->Serialize(refs_out, 2);
    EXPECT_GT(refs_out.GetPosition(), 0u);
    auto* loaded = LoadBehaviourRecord<CScript>(c.header, "loaded", c.params);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(Held(*loaded), std::vector<CExpression*>{nullptr});
    ASSERT_TRUE(refs_out.SetPosition(0));
    loaded->Serialize(refs_out, 3);
    EXPECT_EQ(Held(*loaded), held);
    EXPECT_EQ(held[0]->RefCount(), refs + 1);
    EXPECT_FALSE(TakeScriptLoadFault());
    // The value passes leave the held condition alone.
    CBitBuffer values(256);
    saved->Serialize(values, 4);
    ASSERT_TRUE(values.SetPosition(0));
    loaded->Serialize(values, 5);
    EXPECT_EQ(Held(*loaded), held);
    CScriptManager::Get().CancelEntriesFor(saved);
    CScriptManager::Get().CancelEntriesFor(loaded);
  }
}

TEST_F(HeldConditionsTest, ACutStreamOrAReferenceToAScriptReadsAsNoConditionAndIsALoadFault) {
  const HeldCase& c = kHeldCases[0];
  auto* saved = LoadBehaviourRecord<CScript>(c.header, "saved", c.params);
  ASSERT_NE(saved, nullptr);
  saved->SetEnabled(true);
  Settle();
  ASSERT_NE(Held(*saved)[0], nullptr);

  struct Stream {
    const char* what;
    bool script_reference;  // a whole reference to the script itself
  };
  for (const Stream& s : {Stream{"a reference to a script", true}, Stream{"a reference cut after its mark", false}}) {
    SCOPED_TRACE(s.what);
    auto* loaded = LoadBehaviourRecord<CScript>(c.header, "loaded", c.params);
    ASSERT_NE(loaded, nullptr);
    loaded->SetEnabled(true);
    Settle();
    CExpression* before = Held(*loaded)[0];
    ASSERT_NE(before, nullptr);
    const int32_t refs = before->RefCount();
    CBitBuffer written(64);
    if (s.script_reference)
      WriteObjectRef(written, saved);
    else
      written.WriteBits(1, 1);
    // The stream ends where the writing did (to the byte).
    CBitBuffer stream(written.Data(), (written.GetPosition() + 7) / 8, false);
    loaded->Serialize(stream, 3);
    EXPECT_EQ(Held(*loaded), std::vector<CExpression*>{nullptr});
    EXPECT_EQ(before->RefCount(), refs - 1);
    EXPECT_EQ(stream.GetPosition(), s.script_reference ? written.GetPosition() : stream.GetSize());
    EXPECT_TRUE(TakeScriptLoadFault());
    CScriptManager::Get().CancelEntriesFor(loaded);
  }
  // A whole reference to an expression is no fault.
  CBitBuffer whole(64);
  saved->Serialize(whole, 2);
  ASSERT_TRUE(whole.SetPosition(0));
  auto* copy = LoadBehaviourRecord<CScript>(c.header, "copy", c.params);
  ASSERT_NE(copy, nullptr);
  copy->Serialize(whole, 3);
  EXPECT_EQ(Held(*copy), Held(*saved));
  EXPECT_FALSE(TakeScriptLoadFault());
}

}  // namespace
