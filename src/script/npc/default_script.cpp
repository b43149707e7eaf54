/*
 * Keeps the mission's casualty and death lists, ends the mission once, and saves and restores that
 * state. Reports from NeedAid and AddDeadUnit fill the lists, and passing a limit calls OnLose;
 * FailWithText and EndGame are the other ways to an ending. Each of the three must first get
 * through CloseGate, then calls Record to store the result and ScheduleOuttro to arrange the stop.
 * The outtro callback leads to OnStop, which hands the stored winner to the score keeper, so
 * Record has to come before the scheduling.
 */
#include "script/npc/default_script.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "hud/hud_services.h"
#include "rules/rules_services.h"
#include "script/active_popup.h"
#include "script/actions/behaviour_state.h"
#include "script/manual_trigger.h"
#include "script/npc/entity_script.h"
#include "script/npc/human_script.h"
#include "script/script_callback.h"
#include "script/script_manager.h"
#include "script/timer_trigger.h"
#include "shell/level_screens.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/game_object.h"
#include "world/world_services.h"

SCRIPT_MEMBER_CALLBACK(CDefaultScript, OnLose);
SCRIPT_MEMBER_CALLBACK(CDefaultScript, OnOuttro);
SCRIPT_MEMBER_CALLBACK(CDefaultScript, OnStop);
SCRIPT_MEMBER_CALLBACK(CDefaultScript, OnReturnControl);
SCRIPT_MEMBER_CALLBACK(CDefaultScript, OnNeedAid);

namespace {
// The one shared instance: Get makes it on first use, Find only looks, and the destructor clears
// it so that a later Get can make a new one.
CDefaultScript* g_default_script = nullptr;
// The end record's bits in a snapshot.
constexpr uint32_t kEndRecordBits = 1 + 3 * 32;
// An attacker record's bits: the attacker, then the end record.
constexpr uint32_t kAttackerEndBits = 32 + kEndRecordBits;

uint32_t BitsLeft(const CBitStream& stream) {
  const uint32_t size = stream.GetSize();
  const uint32_t position = stream.GetPosition();
  // A position at or past the end gives 0; a plain unsigned subtraction would wrap to a huge
  // number and let the length checks pass.
  return position < size ? size - position : 0;
}
// "none", or the movie path of a plain name as the ending builds it.
bool IsEndingMoviePath(const std::string& path) {
  if (path == "none") return true;
  // Builds the path of the one-letter name "a" to learn what text surrounds a name, so the folder
  // and extension need not be repeated here.
  char probe[kMoviePathCapacity] = {};
  if (!LevelMoviePath("a", probe, sizeof probe)) return false;
  // Dropping the one-letter name and the extension leaves the folder part. If the probe were
  // "dir/a.vid", 9 characters, then 9 - 1 - 4 = 4 gives the prefix "dir/", and the suffix starts
  // at 4 + 1 with ".vid".
  const std::string prefix(probe, std::strlen(probe) - 1 - std::strlen(".vid"));
  const std::string suffix(probe + prefix.size() + 1);
  // The length test comes first and demands at least one character of name; it also keeps the
  // subtraction for the suffix position from going below zero.
  if (path.size() <= prefix.size() + suffix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string name = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
  char made[kMoviePathCapacity] = {};
  // Building the path again from the extracted name refuses a name that LevelMoviePath rejects or
  // would write differently.
  return LevelMoviePath(name.c_str(), made, sizeof made) && path == made;
}

bool Contains(const CList<uint32_t>& ids, uint32_t id) { return ids.Find(id) != nullptr; }

// The player's soldiers that are being carried off the field.
int32_t CountCarriedCasualties() {
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  int32_t carried = 0;
  for (CGameObject* unit : units) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    const auto* soldier = actor != nullptr ? static_cast<const CAISoldier*>(actor->AsSoldier()) : nullptr;
    if (soldier != nullptr && (soldier->flag_a & kSoldierCarried) != 0) ++carried;
  }
  return carried;
}
}  // namespace

CDefaultScript* CDefaultScript::Get() {
  if (g_default_script == nullptr) g_default_script = new CDefaultScript();
  return g_default_script;
}

CDefaultScript* CDefaultScript::Find() { return g_default_script; }

// The limits are set here too, so a casualty counted before the first
// activation meets the level's limits rather than none.
CDefaultScript::CDefaultScript() = default;

CDefaultScript::~CDefaultScript() {
  // Only the shared instance clears the pointer; destroying another one leaves it standing.
  if (g_default_script == this) g_default_script = nullptr;
  dead.Clear();
  casualties.Clear();
  need_aid_trigger = CTrigger();
  casualty_trigger = CTrigger();
  attacker_ends_.Clear();
}

// Writes 1 + 3 * 32 = 97 bits. ReadEndRecord takes them in the same order, and kEndRecordBits must
// follow any change to the fields.
void CDefaultScript::WriteEndRecord(CBitStream& stream, const CEndRecord& record) {
  stream.WriteBool(record.useCinematic != 0);
  stream.WriteBits(record.cinematic, 32);
  stream.WriteBits(record.text, 32);
  stream.WriteBits(std::bit_cast<uint32_t>(record.delay), 32);
}

bool CDefaultScript::ReadEndRecord(CBitStream& stream, CEndRecord& record) {
  // With too few bits left nothing is read and the record stays as it was.
  if (BitsLeft(stream) < kEndRecordBits) return false;
  record.useCinematic = stream.ReadBool() ? 1 : 0;
  record.cinematic = stream.ReadBits(32);
  record.text = stream.ReadBits(32);
  const float delay = std::bit_cast<float>(stream.ReadBits(32));
  // A delay that is NaN, infinite or negative becomes 0, so a damaged value cannot hold up the
  // stop: -2.0 reads as 0.
  record.delay = std::isfinite(delay) && delay > 0.0f ? delay : 0.0f;
  return true;
}

// Pass 4 writes the whole ending state and pass 5 reads it back in the same order; other passes do
// only the base class's work.
void CDefaultScript::Serialize(CBitStream& stream, int pass) {
  CScript::Serialize(stream, pass);
  if (pass == 4) {
    // The list never holds more than the count's 8 bits can say.
    const int32_t records = std::min(attacker_ends_.Count(), kMaxAttackerEnds);
    stream.WriteBits(static_cast<uint32_t>(records), 8);
    int32_t written = 0;
    for (const CAttackerEndRecord& entry : attacker_ends_) {
      // With a count of 2, the third round finds 2 already written and stops, so the entries
      // written match the count in front of them.
      if (written++ == records) break;
      stream.WriteBits(entry.attacker, 32);
      WriteEndRecord(stream, entry.record);
    }
    stream.WriteBool(ended_ != 0);
    stream.WriteBool(stopped_ != 0);
    stream.WriteBits(winner_, 32);
    stream.WriteBits(end_text_, 32);
    stream.WriteBits(MissionEndState, 2);
    WriteEndRecord(stream, end_record);
    // Leaves room for the terminator, matching the length test in pass 5. The length is written in
    // 8 bits, so the capacity must not grow beyond 256.
    const size_t path = std::min(movie_path.size(), kMoviePathCapacity - 1);
    stream.WriteBits(static_cast<uint32_t>(path), 8);
    for (size_t i = 0; i < path; ++i) stream.WriteBits(static_cast<uint8_t>(movie_path[i]), 8);
    stream.WriteBits(static_cast<uint32_t>(casualty_limit_), 32);
    stream.WriteBits(static_cast<uint32_t>(dead_limit_), 32);
    // Casualties first, then the dead; pass 5 relies on this order when it fills its two lists.
    for (const CList<uint32_t>* ids : {&casualties, &dead}) {
      const size_t count = std::min(static_cast<size_t>(ids->Count()), kMaxSavedIds);
      stream.WriteBits(static_cast<uint32_t>(count), 8);
      size_t i = 0;
      for (uint32_t id : *ids) {
        if (i++ == count) break;
        stream.WriteBits(id, 32);
      }
    }
    return;
  }
  if (pass != 5) return;
  // Everything is read and checked before anything is kept.
  const auto refuse = [] { NoteScriptLoadFault("the default script's ending"); };
  if (BitsLeft(stream) < 8) return refuse();
  const uint32_t records = stream.ReadBits(8);
  // One check covers the whole list at 32 + 97 = 129 bits an entry, so 3 records need 387 bits.
  // This is why the result of ReadEndRecord needs no test in the loop.
  if (uint64_t{records} * kAttackerEndBits > BitsLeft(stream)) return refuse();
  CList<CAttackerEndRecord> ends;
  for (uint32_t i = 0; i < records; ++i) {
    CAttackerEndRecord entry;
    entry.attacker = stream.ReadBits(32);
    ReadEndRecord(stream, entry.record);
    ends.PushBack(entry);
  }
  if (BitsLeft(stream) < 2 + 32 + 32 + 2) return refuse();
  const bool ended = stream.ReadBool();
  const bool stopped = stream.ReadBool();
  const uint32_t winner = stream.ReadBits(32);
  const uint32_t text = stream.ReadBits(32);
  const uint32_t result = stream.ReadBits(2);
  CEndRecord read_end;
  // Two bits can also say 3, a result that Record is never given here, so it is refused. The last
  // test makes sure the 8-bit path length can be read.
  if (result == 3 || !ReadEndRecord(stream, read_end) || BitsLeft(stream) < 8) return refuse();
  const uint32_t path_length = stream.ReadBits(8);
  // Beyond the path's characters this asks for the two 32-bit limits and the first list's 8-bit
  // count: a path of 10 characters needs 80 + 64 + 8 = 152 bits.
  if (path_length >= kMoviePathCapacity || uint64_t{path_length} * 8 + 64 + 8 > BitsLeft(stream)) return refuse();
  std::string path;
  for (uint32_t i = 0; i < path_length; ++i) path.push_back(static_cast<char>(stream.ReadBits(8)));
  // The path names a movie file: only the forms the ending itself makes.
  if (!IsEndingMoviePath(path)) return refuse();
  const int32_t casualty_limit = static_cast<int32_t>(stream.ReadBits(32));
  const int32_t dead_limit = static_cast<int32_t>(stream.ReadBits(32));
  CList<uint32_t> lists[2];
  for (CList<uint32_t>& ids : lists) {
    if (BitsLeft(stream) < 8) return refuse();
    const uint32_t count = stream.ReadBits(8);
    // The count is checked against the bits present before the loop runs, so a false count cannot
    // fill the list with values that are not in the stream.
    if (uint64_t{count} * 32 > BitsLeft(stream)) return refuse();
    for (uint32_t i = 0; i < count; ++i) ids.PushBack(stream.ReadBits(32));
  }
  // An ending is recorded before its stop is scheduled, so a snapshot that is stopped but not
  // ended contradicts itself.
  if (stopped && !ended) return refuse();
  attacker_ends_ = std::move(ends);
  ended_ = ended ? 1 : 0;
  stopped_ = stopped ? 1 : 0;
  winner_ = winner;
  end_text_ = text;
  MissionEndState = result;
  end_record = read_end;
  movie_path = path;
  casualty_limit_ = casualty_limit;
  dead_limit_ = dead_limit;
  casualties = std::move(lists[0]);
  dead = std::move(lists[1]);
  // The score keeper keeps no result of its own in a snapshot.
  if (stopped_ != 0) CScoreKeeper::Get().SetMissionResult(winner_);
  Reset();
}

void CDefaultScript::Activate(bool) {
  Reset();
  // Both limits are the highest number still allowed, since the tests ask for more than the limit:
  // a fourth casualty or a third death loses the mission.
  casualty_limit_ = 3;
  dead_limit_ = 2;
  LOG_INFO("script", "default script active: casualty limit %d, dead limit %d", casualty_limit_, dead_limit_);
}

// --- casualties -------------------------------------------------------------------

void CDefaultScript::NeedAid(int32_t script_id) {
  // An id that no longer leads to a script is dropped and counts nowhere.
  CEntityScript* script = SendUnitQueryEvent(script_id);
  if (script == nullptr) return;
  const uint32_t id = static_cast<uint32_t>(script_id);
  CAIActor* actor = script->GetActor();
  auto* human = dynamic_cast<CHumanScript*>(script);
  // The actor's answer goes first; without an actor the human script is asked, and with neither
  // the unit counts as down, not dead.
  const bool is_dead = actor != nullptr ? actor->IsDead() : human != nullptr && human->IsDead();
  if (is_dead) {
    if (Contains(dead, id)) return;
    casualties.PushBack(id);
    LOG_INFO("script", "default script: unit script %d dead, %d casualties", script_id, casualties.Count());
    // This may already lose the mission, with a third death against a limit of 2. The casualty
    // test below can then call OnLose again, and CloseGate turns that second call away.
    AddDeadId(script_id);
  } else {
    // A repeated report of a unit that is down ends here, so it neither counts twice nor starts
    // the aid countdown again.
    if (Contains(casualties, id)) return;
    casualties.PushBack(id);
    LOG_INFO("script", "default script: unit script %d down, %d casualties", script_id, casualties.Count());
    if (human != nullptr) human->StartAidCountdown();
  }
  const int32_t carried = CountCarriedCasualties();
  // Soldiers being carried off count on top of the list: 2 listed and 2 carried make 4, which is
  // over a limit of 3.
  if (casualties.Count() + carried > casualty_limit_) {
    LOG_INFO("script", "default script: %d casualties and %d carried, over the limit %d", casualties.Count(),
             carried, casualty_limit_);
    OnLose();
  }
}

bool CDefaultScript::OnNeedAid() {
  CExpression* expression = need_aid_trigger.Get();
  // A trigger with no expression, or whose expression gives no unit list, reports nobody.
  CList<CCore*>* units = expression != nullptr ? expression->GetUnitList() : nullptr;
  if (units == nullptr) return false;
  // The ids first: counting may end the mission and change what the
  // trigger reports.
  CList<int32_t> ids;
  for (CCore* core : *units) {
    const CEntityScript* script = core != nullptr ? core->GetScript() : nullptr;
    if (script != nullptr) ids.PushBack(script->ScriptId());
  }
  for (int32_t id : ids) NeedAid(id);
  return false;
}

void CDefaultScript::RemoveCasualty(const CScript* script) {
  if (script != nullptr) {
    // Takes out at most one entry, and none when the unit was not listed. The list of the dead is
    // not touched.
    if (auto* node = casualties.Find(static_cast<uint32_t>(script->ScriptId()))) casualties.RemoveNode(node);
  }
  // Runs for a null script too, so a call without a unit still cancels the pending aid callback.
  CScriptManager::Get().CancelCallback(this, kOnNeedAidCallback, true);
}

void CDefaultScript::AddDeadUnit(const CScript* script) {
  if (script != nullptr) AddDeadId(script->ScriptId());
}

void CDefaultScript::AddDeadId(int32_t script_id) {
  // There is no duplicate check here. NeedAid looks in the list before calling, but AddDeadUnit
  // passes straight through, so its callers must report a death only once.
  dead.PushBack(static_cast<uint32_t>(script_id));
  LOG_INFO("script", "default script: %d dead (limit %d)", dead.Count(), dead_limit_);
  if (dead.Count() > dead_limit_) OnLose();
}

void CDefaultScript::CancelLose(const CScript* object) {
  // Withdraws a loss that is still waiting as a callback for the object; an ending that has
  // already passed CloseGate is not undone.
  CScriptManager::Get().CancelCallback(object, kOnLoseCallback, true);
}

void CDefaultScript::MarkEnding(const CScript* object) {
  CScriptManager& manager = CScriptManager::Get();
  // Sets only the ending flag and leaves endedFlag alone, so CloseGate can still let a real ending
  // through afterwards.
  manager.endingFlag = 1;
  manager.CancelEntriesFor(object);
}

// --- attacker records -------------------------------------------------------------

bool CDefaultScript::AddAttackerEnd(const CAttackerEndRecord& record) {
  // The limit keeps the list within what Serialize can count. Two records for one attacker are
  // both accepted, and OnLose then uses the earlier.
  if (attacker_ends_.Count() >= kMaxAttackerEnds) {
    LOG_WARN("script", "default script: attacker record of 0x%08X refused, %d records already", record.attacker,
             attacker_ends_.Count());
    return false;
  }
  attacker_ends_.PushBack(record);
  return true;
}

void CDefaultScript::RemoveAttackerEnds(uint32_t attacker) {
  for (auto* node = attacker_ends_.Head(); node != nullptr;) {
    // The next node is fetched first because the current one may be removed. The walk goes on to
    // the end, so every record of the attacker goes.
    auto* next = node->next;
    if (node->value.attacker == attacker) attacker_ends_.RemoveNode(node);
    node = next;
  }
}

// --- endings ----------------------------------------------------------------------

uint32_t CDefaultScript::EndText() const {
  // The end record's text stands in only for a lost mission without a text of its own. OnLose
  // records text 0 and so shows the end record's text, while a won mission with text 0 shows none.
  if (end_text_ != 0 || MissionEndState != 2) return end_text_;
  return end_record.text;
}

bool CDefaultScript::CloseGate() {
  CScriptManager& manager = CScriptManager::Get();
  // The second flag is the one Serialize restores, so a mission loaded after its ending stays over
  // whatever the manager's flag says.
  if (manager.endedFlag != 0 || ended_ != 0) {
    LOG_INFO("script", "mission end: already over, this ending changes nothing");
    return false;
  }
  manager.endedFlag = 1;
  return true;
}

void CDefaultScript::Record(uint32_t result, uint32_t winner, uint32_t text) {
  // The log names the text that explains the ending.
  ended_ = 1;
  winner_ = winner;
  end_text_ = text;
  // Must be set before the log line below, because EndText chooses its text by this state.
  MissionEndState = result;
  const CScoreKeeper::ParRecord* par = CScoreKeeper::Get().FindPar(winner);
  LOG_INFO("script", "mission end: %s, winner 0x%08X, text 0x%08X, par %s", result == 1 ? "won" : "lost", winner,
           EndText(), par != nullptr ? "set" : "none");
}

void CDefaultScript::ScheduleOuttro(const CTrigger& trigger, float delay) {
  // The gate is already closed when this runs, so no other ending could finish the mission. If the
  // callback cannot be scheduled, the mission therefore stops at once.
  if (ScheduleCallback(kOnOuttroCallback, trigger, delay) == nullptr) OnStop();
}

bool CDefaultScript::OnLose() {
  if (!CloseGate()) return false;
  CCinematicManager& cinematics = CCinematicManager::Get();
  cinematics.SetOverlay(true);
  CScriptManager::Get().CancelEntriesFor(this);
  // The latest casualty's attacker may have an end record of his own.
  if (casualty_trigger.IsTrue()) {
    const int32_t id = casualty_trigger.Get()->GetHandle();
    // A negative handle means there is no unit to ask. A missing link anywhere in this chain
    // leaves the end record as it was.
    const CEntityScript* script = id >= 0 ? SendUnitQueryEvent(id) : nullptr;
    const CAIActor* actor = script != nullptr ? script->GetActor() : nullptr;
    const auto* victim = actor != nullptr ? static_cast<const CAISoldier*>(actor->AsSoldier()) : nullptr;
    const CGameObject* attacker = victim != nullptr ? victim->RecordedAttacker() : nullptr;
    const CAIActor* attacker_actor = attacker != nullptr ? attacker->GetAIActor() : nullptr;
    // Only an attacker who is himself a soldier can bring in his own record.
    if (attacker_actor != nullptr && attacker_actor->AsSoldier() != nullptr) {
      const uint32_t name = attacker_actor->GetNameHash();
      for (const CAttackerEndRecord& entry : attacker_ends_) {
        if (entry.attacker != name) continue;
        // Replaces the whole record before Record and the delay below use it, so the attacker's
        // text and delay both apply. The first matching entry wins.
        end_record = entry.record;
        LOG_INFO("script", "mission end: the end record of attacker 0x%08X applies", name);
        break;
      }
    }
  }
  Record(2, CScoreKeeper::kNoWinner, 0);
  // The extra time goes into a local value only, so the record that a snapshot saves keeps its own
  // delay.
  const float delay = end_record.delay + (cinematics.IsAnyEventRunning() ? kCinematicEndExtra : 0.0f);
  LOG_INFO("script", "mission lost: %d casualties, %d dead, text 0x%08X, stop in %.2f s", casualties.Count(),
           dead.Count(), end_record.text, static_cast<double>(delay));
  // Here the wait lies in the timer trigger and the callback's own delay is 0; EndGame does the
  // reverse, with a trigger that is true at once and the wait as the delay.
  ScheduleOuttro(CTimerTrigger::Create(delay, false, false, false), 0.0f);
  return false;
}

void CDefaultScript::FailWithText(const char* text) {
  if (!CloseGate()) return;
  CScriptManager& manager = CScriptManager::Get();
  manager.endingFlag = 1;
  // Has to come before ScheduleOuttro, whose new entry belongs to this same object and could
  // otherwise be cancelled with the rest.
  manager.CancelEntriesFor(this);
  // A null text is recorded as 0, which makes EndText fall back to the end record's text.
  Record(2, CScoreKeeper::kNoWinner, text != nullptr ? CrcString(0, text) : 0);
  ScheduleOuttro(CTimerTrigger::Create(kFailTextSeconds, false, false, false), 0.0f);
}

void CDefaultScript::EndGame(uint32_t, uint32_t, float delay, uint32_t result_text, bool fade,
                             const std::vector<uint32_t>& factions) {
  if (!CloseGate()) return;
  CCinematicManager& cinematics = CCinematicManager::Get();
  cinematics.SetOverlay(true);
  HUDStateMachineSetInactive();
  if (fade) {
    cinematics.FadeToMissionEndColour();
  } else {
    cinematics.StopScreenFade();
  }
  // An empty list names no winner: the score keeper's stays as it was.
  const uint32_t winner = factions.empty() ? CScoreKeeper::Get().winning_faction : factions.front();
  // The victory trigger fires only for a winner named by the caller, not for one taken over from
  // the score keeper. Of several factions only the first counts.
  if (!factions.empty()) {
    if (const CFaction* faction = CFactionManager::Get().FindFaction(winner); faction != nullptr &&
                                                                             faction->victory_trigger != 0)
      CManualTrigger::SetByName(faction->victory_trigger, true, 0);
  }
  // The first test keeps a player without a faction from winning by matching the value that stands
  // for no winner.
  const bool won = winner != CScoreKeeper::kNoWinner && winner == CPlayerManager::Get().current_faction;
  LOG_INFO("script", "mission end: fade %d, movie %s", fade ? 1 : 0, movie_path.c_str());
  // The end delay lets the kill cam show its kills; otherwise the mission
  // stops at once.
  const float d = cinematics.kill_cam.IsBusy() ? delay : 0.0f;
  // Stored in the record as well, so a snapshot taken before the stop carries the delay that was
  // used and not the level's earlier one.
  end_record.delay = d;
  Record(won ? 1 : 2, winner, result_text);
  // A won mission carries the squad's losses and replacements to the
  // campaign's next level.
  if (won) CSpawnManager::Get().SaveRoster();
  LOG_INFO("script", "mission end: stop in %.2f s", static_cast<double>(d));
  ScheduleOuttro(CManualTrigger::GetAlwaysTrue(), d);
}

bool CDefaultScript::OnOuttro() { return OnStop(); }

bool CDefaultScript::OnStop() {
  LOG_INFO("script", "mission stopped: %s", MissionEndState == 1 ? "won" : "lost");
  // Saved with the snapshot: on loading, this flag decides whether the winner is handed to the
  // score keeper again.
  stopped_ = 1;
  CScoreKeeper& keeper = CScoreKeeper::Get();
  keeper.game_over = 1;
  // Takes the winner that Record stored; after OnLose or FailWithText that is kNoWinner.
  keeper.SetMissionResult(winner_);
  SetActivePopup(nullptr);
  return false;
}

bool CDefaultScript::OnReturnControl() {
  ReturnControl();
  return false;
}
