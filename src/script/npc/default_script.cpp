#include "script/npc/default_script.h"

#include <algorithm>

#include "core/debug/log.h"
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

void CDefaultScript::RemoveCasualty(const CScript* script) {
  // The need-aid callbacks the default script cancels here come with its
  // casualty bookkeeping.
  NoteStandIn("CDefaultScript::RemoveCasualty");
  if (script == nullptr) return;
  casualties.erase(std::remove(casualties.begin(), casualties.end(), script->ScriptId()), casualties.end());
}

void CDefaultScript::OnLose() {
  // The mission's endings come with the default script.
  NoteStandIn("CDefaultScript::OnLose");
  ++losses;
  LOG_INFO("script", "default script: the mission is lost (%zu units ran out of aid time)", dead.size());
}
