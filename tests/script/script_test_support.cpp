/*
 * Registers the test classes with the script core and implements the record script, which stays
 * listed in a shared vector while it lives and gathers trigger entries line by line until a
 * trigger is built from them.
 */
#include "script/script_test_support.h"

#include "script/script_callback.h"
#include "script/script_records.h"
#include "script/script_registries.h"

SCRIPT_MEMBER_CALLBACK(TestScript, OnFire);
SCRIPT_MEMBER_CALLBACK(TestScript, OnOther);
SCRIPT_MEMBER_CALLBACK(TestScript, OnSpawn);
REGISTER_EXPRESSION_FACTORY(TestCondition)
REGISTER_EXPRESSION_FACTORY(TestEvent)
REGISTER_SCRIPT_DESCRIPTOR(TestRecordScript, TestRecordScript::kHeader)

TestRecordScript::~TestRecordScript() {
  std::vector<TestRecordScript*>& created = Created();
  for (auto it = created.begin(); it != created.end(); ++it) {
    if (*it == this) {
      created.erase(it);
      break;
    }
  }
}

void TestRecordScript::ReadParam(const char* key, const char* value) {
  params.emplace_back(key, value);
  if (std::string(key) == "TriggerList") {
    // The entry reader takes a writable cursor, so it works on a copy and leaves the caller's text
    // alone.
    std::string copy(value);
    char* cursor = copy.data();
    ScriptReadTriggerListEntry(cursor, names, flags);
  }
}

CTrigger TestRecordScript::BuildTrigger(bool& had_entries) const {
  return BuildTriggerFromList(names, flags, had_entries);
}

std::vector<TestRecordScript*>& TestRecordScript::Created() {
  static std::vector<TestRecordScript*> created;
  return created;
}
