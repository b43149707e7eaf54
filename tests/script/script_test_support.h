#pragma once
// Shared pieces of the script-core tests: a script class with registered
// member callbacks, a registered trigger class whose condition the test sets,
// an event trigger class that records the messages it receives, and a
// fixture that starts and ends each test with an empty level.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "content/mission_source.h"
#include "core/serial/bit_buffer.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "script/expression.h"
#include "script/manual_trigger.h"
#include "script/script.h"
#include "script/script_records.h"
#include "script/script_manager.h"
#include "script/script_messages.h"
#include "script/trigger.h"

// A script whose callbacks count their calls and answer `keep`.
class TestScript : public CScript {
 public:
  static const uint32_t kOnFireCallback;
  static const uint32_t kOnOtherCallback;
  static const uint32_t kOnSpawnCallback;
  bool OnFire() {
    ++fired;
    fired_expression = CScriptManager::Get().CurrentCallbackExpression();
    return keep;
  }
  bool OnOther() {
    ++other;
    return false;
  }
  // Schedules OnOther on the always-true trigger while the step walks.
  bool OnSpawn() {
    ++spawned;
    spawned_record = ScheduleCallback(kOnOtherCallback, CManualTrigger::GetAlwaysTrue(), 0.0f);
    return false;
  }
  void Activate(bool active) override { activations.push_back(active); }
  const char* GetClassName() const override { return "TestScript"; }

  int fired = 0;
  int other = 0;
  int spawned = 0;
  CPendingCallback* spawned_record = nullptr;
  bool keep = false;
  CExpression* fired_expression = nullptr;
  std::vector<bool> activations;
};

// A registered trigger whose condition the test sets; counts evaluations.
class TestCondition : public CExpression {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("TestCondition");
  TestCondition() : CExpression(true) {}
  bool Evaluate(float seconds) override {
    ++evaluations;
    last_step = seconds;
    return condition;
  }
  uint32_t GetType() const override { return kTypeHash; }
  void Reset() override {}
  static CExpression* CreateForLoad(CBitStream&) { return new TestCondition(); }
  // Makes one and answers a trigger holding it.
  static CTrigger Make(bool condition, TestCondition** out = nullptr) {
    auto* made = new TestCondition();
    made->condition = condition;
    if (out != nullptr) *out = made;
    return CTrigger(made);
  }

  bool condition = false;
  int evaluations = 0;
  float last_step = -1.0f;
};

// A registered event trigger that records which hooks ran.
class TestEvent : public CEventExpression {
 public:
  static constexpr uint32_t kTypeHash = CrcStringConst("TestEvent");
  TestEvent() : CEventExpression(true) {}
  uint32_t GetType() const override { return kTypeHash; }
  void Reset() override {}
  void OnActorCancelled(const AIActionsCancelledMessage&) override { hooks.push_back("cancelled"); }
  void OnManualTriggerMessage(const CManualTriggerMessage&) override { hooks.push_back("manual"); }
  void OnAIUnitEvent(const CAIUnitEventMessage&) override { hooks.push_back("unit"); }
  void OnPickupEvent(const CPickupEventMessage&) override { hooks.push_back("pickup"); }
  void OnCasevacEvent(const CHealthStateMessage&) override { hooks.push_back("casevac"); }
  void OnGrenadeThrown(const CGrenadeThrownMessage&) override { hooks.push_back("grenade"); }
  void OnSixthHookMessage(const CScriptSixthHookMessage&) override { hooks.push_back("sixth"); }
  void OnActionFinished(const AIMoveFormationDoneMessage&) override { hooks.push_back("finished"); }
  static CExpression* CreateForLoad(CBitStream&) { return new TestEvent(); }

  std::vector<std::string> hooks;
};

// The script kind of the sample level's "[CAlarmDescriptor]" records, linked
// only into the tests: it keeps the parameters it is given, reads its
// "TriggerList" lines into a trigger list and counts OnLoaded.
class TestRecordScript : public CScript {
 public:
  static constexpr const char* kHeader = "[CAlarmDescriptor]";
  TestRecordScript() { Created().push_back(this); }
  ~TestRecordScript() override;
  const char* GetClassName() const override { return "TestRecordScript"; }
  void ReadParam(const char* key, const char* value) override;
  void OnLoaded() override { ++loaded; }
  // The trigger of the "TriggerList" lines read.
  CTrigger BuildTrigger(bool& had_entries) const;

  std::vector<std::pair<std::string, std::string>> params;
  CList<uint32_t> names;
  CList<uint8_t> flags;
  int loaded = 0;
  // The scripts of this kind the last loads created.
  static std::vector<TestRecordScript*>& Created();
};

// Loads a behaviour record of the header with the name, enable value and
// parameter lines given; the script made, as the kind asked for (null when
// none was made or it is of another kind).
template <class Kind = CScript>
Kind* LoadTestBehaviourRecord(const char* header, const char* name, const std::vector<std::string>& params,
                              int enable = 0) {
  std::vector<std::string> lines = {header, std::string("Name = ") + name, "Enabled = " + std::to_string(enable)};
  lines.insert(lines.end(), params.begin(), params.end());
  std::vector<uint8_t> bytes;
  for (const std::string& line : lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.push_back(0);
  }
  return dynamic_cast<Kind*>(ScriptLoadRecord(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// Loads the box records of a mission source into the level; false (with
// the compiler's message in `error`) when the source does not compile or a
// box is refused.
inline bool LoadTestBoxes(const std::string& source, std::string* error) {
  std::vector<MissionChunk> chunks;
  if (!CompileMissionSource(source, "test", &chunks, error)) return false;
  for (const MissionChunk& chunk : chunks) {
    if (chunk.tag != kMissionBoxTag) continue;
    if (!CScriptManager::Get().LoadLevelBox(chunk.payload.data(), static_cast<uint32_t>(chunk.payload.size())))
      return false;
  }
  return true;
}

// A level "Manual" trigger record of the name (initially false).
inline void AddTestManualTrigger(const char* name) {
  std::vector<uint8_t> bytes(44, 0);
  const uint32_t words[2] = {CrcStringConst("Manual"), CrcString(0, name)};
  for (int w = 0; w < 2; ++w)
    for (int b = 0; b < 4; ++b) bytes[w * 4 + b] = static_cast<uint8_t>(words[w] >> (8 * b));
  CScriptManager::Get().LoadLevelTrigger(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Writes the trigger's reference and value passes, a marker after them, and
// reads them into a fresh object of its class (through `factory`); the
// reader must end where the writer did. The copy answers for its one
// reference (the caller releases it).
template <class Trigger>
Trigger* SaveAndLoadTrigger(CExpression* trigger) {
  constexpr uint32_t kMarker = 0x5A5;
  CBitBuffer buffer(4096);
  trigger->Serialize(buffer, 2);
  trigger->Serialize(buffer, 4);
  buffer.WriteBits(kMarker, 12);
  buffer.SetPosition(0);
  CExpression* copy = Trigger::CreateForLoad(buffer);
  copy->Serialize(buffer, 3);
  copy->Serialize(buffer, 5);
  EXPECT_EQ(buffer.ReadBits(12), kMarker) << trigger->GetClassName();
  return static_cast<Trigger*>(copy);
}

class ScriptCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMessageDispatcher();
    CScriptManager::Get().ResetLevelData();
    CScriptManager::Get().RegisterHandlers();
    CSerializable::ResetIds();
    CSerializable::SetIdsOn(true);
    script_ids::RestartIds();
  }
  void TearDown() override {
    CScriptManager::Get().ResetLevelData();
    CSerializable::ResetIds();
  }

  // A script of the level, initialised (reference count 2: its own and the
  // script list's; the level teardown takes both).
  static TestScript* NewScript(const char* name, uint8_t enable = 1) {
    auto* script = new TestScript();
    script->InitByHash(CrcString(0, name), enable);
    return script;
  }

  static size_t ExpressionCount() { return CScriptManager::Get().Expressions().size(); }
  static bool IsLive(const CExpression* expression) {
    for (const CExpression* e : CScriptManager::Get().Expressions())
      if (e == expression) return true;
    return false;
  }
  static void Step(float seconds = 0.5f) { CScriptManager::Get().Update(seconds); }
  // Loads a behaviour record of the header with the name, enable value and
  // parameter lines given; the script made, as the kind asked for (null
  // when none was made or it is of another kind).
  template <class Kind = CScript>
  static Kind* LoadBehaviourRecord(const char* header, const char* name, const std::vector<std::string>& params,
                                   int enable = 0) {
    return LoadTestBehaviourRecord<Kind>(header, name, params, enable);
  }
  // A level "Manual" trigger record of the name (initially false).
  static void AddManual(const char* name) { AddTestManualTrigger(name); }
};
