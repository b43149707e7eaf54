#include "script/npc/default_script.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/serial/bit_stream.h"
#include "rules/rules_services.h"
#include "script/actions/behaviour_state.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/script_callback.h"
#include "shell/level_screens.h"
#include "shell/shell_services.h"
#include "world/world_services.h"

SCRIPT_MEMBER_CALLBACK(CDefaultScript, OnStop);

namespace {
CDefaultScript* g_default_script = nullptr;
// The defeat settings' bits in a snapshot.
constexpr uint32_t kDefeatBits = 1 + 3 * 32;

uint32_t BitsLeft(const CBitStream& stream) {
  const uint32_t size = stream.GetSize();
  const uint32_t position = stream.GetPosition();
  return position < size ? size - position : 0;
}
// "none", or the movie path of a plain name as the ending builds it.
bool IsEndingMoviePath(const std::string& path) {
  if (path == "none") return true;
  char probe[kMoviePathCapacity] = {};
  if (!LevelMoviePath("a", probe, sizeof probe)) return false;
  const std::string prefix(probe, std::strlen(probe) - 1 - std::strlen(".vid"));
  const std::string suffix(probe + prefix.size() + 1);
  if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  char made[kMoviePathCapacity] = {};
  return LevelMoviePath(name.c_str(), made, sizeof made) && path == made;
}
}  // namespace

CDefaultScript* CDefaultScript::Get() {
  if (g_default_script == nullptr) g_default_script = new CDefaultScript();
  return g_default_script;
}

CDefaultScript* CDefaultScript::Find() { return g_default_script; }

void CDefaultScript::WriteDefeat(CBitStream& stream, const DefeatSettings& settings) {
  stream.WriteBool(settings.use_cinematic);
  stream.WriteBits(settings.cinematic, 32);
  stream.WriteBits(settings.text, 32);
  stream.WriteBits(std::bit_cast<uint32_t>(settings.delay), 32);
}

bool CDefaultScript::ReadDefeat(CBitStream& stream, DefeatSettings& settings) {
  if (BitsLeft(stream) < kDefeatBits) return false;
  settings.use_cinematic = stream.ReadBool();
  settings.cinematic = stream.ReadBits(32);
  settings.text = stream.ReadBits(32);
  const float delay = std::bit_cast<float>(stream.ReadBits(32));
  settings.delay = std::isfinite(delay) && delay > 0.0f ? delay : 0.0f;
  return true;
}

void CDefaultScript::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 4) {
    stream.WriteBool(ended_ != 0);
    stream.WriteBool(stopped_ != 0);
    stream.WriteBits(winner_, 32);
    stream.WriteBits(end_text_, 32);
    stream.WriteBits(MissionEndState, 2);
    WriteDefeat(stream, defeat);
    const size_t path = std::min(movie_path.size(), kMoviePathCapacity - 1);
    stream.WriteBits(static_cast<uint32_t>(path), 8);
    for (size_t i = 0; i < path; ++i) stream.WriteBits(static_cast<uint8_t>(movie_path[i]), 8);
    stream.WriteBits(static_cast<uint32_t>(casualty_limit_), 32);
    stream.WriteBits(static_cast<uint32_t>(dead_limit_), 32);
    for (const std::vector<int32_t>* ids : {&casualties, &dead}) {
      const size_t count = std::min(ids->size(), kMaxSavedIds);
      stream.WriteBits(static_cast<uint32_t>(count), 8);
      for (size_t i = 0; i < count; ++i) stream.WriteBits(static_cast<uint32_t>((*ids)[i]), 32);
    }
    stream.WriteBits(losses, 32);
    return;
  }
  if (pass != 5) return;
  // Everything is read and checked before anything is kept.
  const auto refuse = [] { NoteScriptLoadFault("the default script's ending"); };
  if (BitsLeft(stream) < 2 + 32 + 32 + 2) return refuse();
  const bool ended = stream.ReadBool();
  const bool stopped = stream.ReadBool();
  const uint32_t winner = stream.ReadBits(32);
  const uint32_t text = stream.ReadBits(32);
  const uint32_t result = stream.ReadBits(2);
  DefeatSettings read_defeat;
  if (result == 3 || !ReadDefeat(stream, read_defeat) || BitsLeft(stream) < 8) return refuse();
  const uint32_t path_length = stream.ReadBits(8);
  if (path_length >= kMoviePathCapacity || uint64_t{path_length} * 8 + 64 + 8 > BitsLeft(stream)) return refuse();
  std::string path;
  for (uint32_t i = 0; i < path_length; ++i) path.push_back(static_cast<char>(stream.ReadBits(8)));
  // The path names a movie file: only the forms the ending itself makes.
  if (!IsEndingMoviePath(path)) return refuse();
  const int32_t casualty_limit = static_cast<int32_t>(stream.ReadBits(32));
  const int32_t dead_limit = static_cast<int32_t>(stream.ReadBits(32));
  std::vector<int32_t> lists[2];
  for (std::vector<int32_t>& ids : lists) {
    if (BitsLeft(stream) < 8) return refuse();
    const uint32_t count = stream.ReadBits(8);
    if (uint64_t{count} * 32 > BitsLeft(stream)) return refuse();
    for (uint32_t i = 0; i < count; ++i) ids.push_back(static_cast<int32_t>(stream.ReadBits(32)));
  }
  if (BitsLeft(stream) < 32) return refuse();
  losses = stream.ReadBits(32);
  if (stopped && !ended) return refuse();
  ended_ = ended ? 1 : 0;
  stopped_ = stopped ? 1 : 0;
  winner_ = winner;
  end_text_ = text;
  MissionEndState = result;
  defeat = read_defeat;
  movie_path = path;
  casualty_limit_ = casualty_limit;
  dead_limit_ = dead_limit;
  casualties = std::move(lists[0]);
  dead = std::move(lists[1]);
  // The score keeper keeps no result of its own in a snapshot.
  if (stopped_ != 0) CScoreKeeper::Get().SetMissionResult(winner_);
}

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
  const bool kill_cam_busy = CCinematicManager::Get().kill_cam.IsShowing();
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
  // A won mission carries the squad's losses and replacements to the
  // campaign's next level.
  if (result == 1) CSpawnManager::Get().SaveRoster();
  if (ScheduleCallback(kOnStopCallback, CManualTrigger::GetAlwaysTrue(), delay) == nullptr) OnStop();
}

bool CDefaultScript::OnStop() {
  LOG_INFO("script", "mission stopped: %s", MissionEndState == 1 ? "won" : "lost");
  stopped_ = 1;
  CScoreKeeper::Get().SetMissionResult(winner_);
  return false;
}
