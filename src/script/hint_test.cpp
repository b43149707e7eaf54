#include "script/hint_test.h"

#include "core/debug/stand_in.h"

bool ScriptHintMayShow() {
  // The scripts raise no hints yet, so none is ever pending.
  NoteStandIn("ScriptHintMayShow");
  return false;
}
