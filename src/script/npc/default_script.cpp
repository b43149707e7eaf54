#include "script/npc/default_script.h"

#include "core/debug/stand_in.h"

namespace {
CDefaultScript* g_default_script = nullptr;
}  // namespace

CDefaultScript* CDefaultScript::Get() {
  if (g_default_script == nullptr) g_default_script = new CDefaultScript();
  return g_default_script;
}

CDefaultScript* CDefaultScript::Find() { return g_default_script; }

CDefaultScript::~CDefaultScript() {
  if (g_default_script == this) g_default_script = nullptr;
}

void CDefaultScript::Activate(bool) {
  // The endings and the casualty bookkeeping come with the NPC scripts.
  NoteStandIn("CDefaultScript::Activate");
  Reset();
  casualty_limit_ = 3;
  dead_limit_ = 2;
}
