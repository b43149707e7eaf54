// Reads arbitrary bytes as a level's script record ("BEHV"): the loader
// copies the record within its bytes, reads its three leading lines and feeds
// the parameter lines to a script of the fuzz's own kind, whose parameters
// go through every token reader and the trigger lists; the level then steps
// and its end frees it all.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/containers/list.h"
#include "core/debug/log.h"
#include "core/messages/init_message_dispatcher.h"
#include "core/serial/serializable.h"
#include "script/script.h"
#include "script/script_manager.h"
#include "script_level_input.h"
#include "script/script_records.h"

namespace {

// Reads each parameter with the token readers a script kind uses.
class FuzzRecordScript : public CScript {
 public:
  ~FuzzRecordScript() override {
    names.Clear();
    flags.Clear();
  }
  void ReadParam(const char* key, const char* value) override {
    std::string copy(value);
    char* cursor = copy.data();
    switch (key[0] % 5) {
      case 0: ScriptReadTriggerListEntry(cursor, names, flags); break;
      case 1: (void)ScriptReadIntToken(cursor); break;
      case 2: (void)ScriptReadFloatToken(cursor); break;
      case 3: ScriptReadHashListEntry(cursor, names); break;
      default:
        while (*cursor != '\0') ScriptNextToken(cursor);
        break;
    }
  }
  CList<uint32_t> names;
  CList<uint8_t> flags;
};

REGISTER_SCRIPT_DESCRIPTOR(FuzzRecordScript, "[CFuzzDescriptor]")

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CScriptManager& manager = StartScriptFuzzLevel();
  // As it is, and behind the fuzz kind's header.
  CScript* script = manager.LoadScriptRecord(data, static_cast<uint32_t>(size));
  std::string record = "[CFuzzDescriptor]";
  record.push_back('\0');
  record.append(reinterpret_cast<const char*>(data), size);
  script = manager.LoadScriptRecord(reinterpret_cast<const uint8_t*>(record.data()),
                                    static_cast<uint32_t>(record.size()));
  if (auto* fuzz = dynamic_cast<FuzzRecordScript*>(script)) {
    bool had = false;
    CTrigger trigger = BuildTriggerFromList(fuzz->names, fuzz->flags, had);
    (void)trigger.IsTrue();
  }
  manager.RestartDisabledScripts();
  manager.Update(0.1f);
  manager.ResetLevelData();
  return 0;
}
