#include "script/npc/default_script.h"

#include <algorithm>

#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "rules/rules_services.h"
#include "script/actions/behaviour_state.h"
#include "script/manual_trigger.h"
#include "script/script_callback.h"
#include "shell/shell_services.h"

SCRIPT_MEMBER_CALLBACK(CDefaultScript, OnStop);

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
  ++losses;
  LOG_INFO("script", "default script: the mission is lost (%zu units ran out of aid time)", dead.size());
  End(2, CScoreKeeper::kNoWinner, defeat.text, defeat.delay);
}

void CDefaultScript::FailWithText(uint32_t text) { End(2, CScoreKeeper::kNoWinner, text, defeat.delay); }

void CDefaultScript::EndGame(uint32_t, uint32_t, float delay, int32_t, bool sepia,
                             const std::vector<uint32_t>& factions) {
  // An empty list names no winner: the score keeper's stays as it was.
  const uint32_t winner = factions.empty() ? CScoreKeeper::Get().winning_faction : factions.front();
  const bool won = winner != CScoreKeeper::kNoWinner && winner == CPlayerManager::Get().current_faction;
  if (ended_ == 0) LOG_INFO("script", "mission end: sepia %d, movie %s", sepia ? 1 : 0, movie_path.c_str());
  // The end delay lets a kill cam that is playing finish; otherwise the
  // mission stops at once.
  const bool kill_cam_busy = CCinematicManager::Get().kill_cam_play_count > 0;
  End(won ? 1 : 2, winner, 0, kill_cam_busy ? delay : 0.0f);
}

void CDefaultScript::End(uint32_t result, uint32_t winner, uint32_t text, float delay) {
  if (ended_ != 0) {
    LOG_INFO("script", "mission end: already over, ending %u ignored", result);
    return;
  }
  ended_ = 1;
  winner_ = winner;
  end_text_ = text;
  MissionEndState = result;
  const CScoreKeeper::ParRecord* par = CScoreKeeper::Get().FindPar(winner);
  LOG_INFO("script", "mission end: %s, winner 0x%08X, text 0x%08X, par %s, stop in %.2f s",
           result == 1 ? "won" : "lost", winner, text, par != nullptr ? "set" : "none", static_cast<double>(delay));
  if (ScheduleCallback(kOnStopCallback, CManualTrigger::GetAlwaysTrue(), delay) == nullptr) OnStop();
}

bool CDefaultScript::OnStop() {
  LOG_INFO("script", "mission stopped: %s", MissionEndState == 1 ? "won" : "lost");
  CScoreKeeper::Get().SetMissionResult(winner_);
  return false;
}
