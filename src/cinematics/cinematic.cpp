/*
 * Turns a cinematic's command table into a tree of tracks and plays it while holding the soldiers
 * it names. Start parses the table; the first Update runs Begin, which launches the roots and
 * takes hold of the actors; later updates poll the active tracks, and once none is left Finish
 * gives back soldiers, screen and camera. The actor list built during parsing serves the readiness
 * and conflict tests as well as the hold and its release. Tracks are deleted through their roots,
 * while the active list only borrows pointers and must be emptied first. A restore parses the
 * table again and then lays the saved state over the new tracks.
 */
#include "cinematics/cinematic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "ai/ai_actor.h"
#include "ai/ai_manager.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "characters/human.h"
#include "characters/soldier.h"
#include "cinematics/camera_system.h"
#include "cinematics/cinematic_keywords.h"
#include "cinematics/cinematic_manager.h"
#include "cinematics/cinematic_track.h"
#include "core/debug/log.h"
#include "core/files/csv_table.h"
#include "core/memory/mem_alloc.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "rules/faction_manager.h"
#include "script/npc/group_manager.h"
#include "world/core.h"
#include "world/game_object.h"

// Packs the switches into two bytes: eight in first_flags, five in second_flags. A request with
// only exclusive and precedence on ends up with first_flags equal to kExclusive | kPrecedence and
// second_flags 0.
CCinematicRequest::CCinematicRequest(const CCore* subject, uint32_t name, bool exclusive, bool from_level_file,
                                     bool bound_to_actor, bool bound_to_unit, bool no_effect, bool lock_actors,
                                     bool precedence, bool yields, bool silence_on_kill, bool wait_while_engaged,
                                     float readiness, bool keep_flag_words, int8_t linger, bool wait_for_load,
                                     bool end_with_actor)
    : name_hash(name), readiness_time(readiness), linger_count(linger), first_flags(0) {
  SetSubject(subject);
  // Both branches are uint8_t, but joining them with | promotes to int, hence the casts around the
  // two sums.
  auto bit = [](bool on, uint8_t mask) { return on ? mask : uint8_t{0}; };
  first_flags = static_cast<uint8_t>(bit(exclusive, kExclusive) | bit(from_level_file, kFromLevelFile) |
                                     bit(bound_to_actor, kBoundToActor) | bit(bound_to_unit, kBoundToUnit) |
                                     bit(no_effect, kNoEffect) | bit(lock_actors, kLockActors) |
                                     bit(end_with_actor, kEndWithActor) | bit(precedence, kPrecedence));
  second_flags = static_cast<uint8_t>(bit(yields, kYields) | bit(silence_on_kill, kSilenceOnKill) |
                                      bit(wait_while_engaged, kWaitWhileEngaged) |
                                      bit(keep_flag_words, kKeepFlagWords) | bit(wait_for_load, kWaitForLoad));
}

// Looks the subject up by id on each call, so a core that no longer exists gives null instead of a
// stale pointer. Test the result every time; an id that belongs to something other than a CCore
// gives null too.
CCore* CCinematicRequest::Subject() const {
  return subject_id != 0 ? dynamic_cast<CCore*>(CSerializable::FindById(subject_id)) : nullptr;
}
void CCinematicRequest::SetSubject(const CCore* subject) {
  subject_id = subject != nullptr ? CSerializable::GetId(subject) : 0;
}

// Stops at the first soldier with a target. Units without an AI actor are passed over, and an
// empty unit list gives false.
bool AnySoldierHasPrimaryTarget() {
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  for (CGameObject* unit : units) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (actor != nullptr && actor->threat_list.GetPrimaryTarget() != nullptr) return true;
  }
  return false;
}

// Maps a callsign to a position in the default faction's fire_teams, so BRAVO reads fire_teams[1].
// A null result means either that the name is no callsign or that the faction, group or commanding
// team is absent; GatherRefActors then tries the name as a single actor.
CAITeam* FindTeamByCallsign(uint32_t name_hash) {
  int index = -1;
  if (name_hash == CrcStringConst("ALPHA")) index = 0;
  if (name_hash == CrcStringConst("BRAVO")) index = 1;
  if (name_hash == CrcStringConst("CHARLIE")) index = 2;
  if (index < 0) return nullptr;
  CFaction* faction = CFactionManager::Get().GetDefaultFaction();
  if (faction == nullptr) return nullptr;
  const CGroupManager::Group* group = CGroupManager::Get().FindGroup(faction->fire_teams[index]);
  CAIActor* team = group != nullptr ? group->GetCommandingTeam() : nullptr;
  return team != nullptr ? team->AsTeam() : nullptr;
}

namespace {

// "Sam" or "Sam, Dan": the actors' first names, for the log.
void AppendActorName(std::string* names, const CCore* core) {
  if (!names->empty()) *names += ", ";
  *names += core->GetName();
}

// Pose ids of the idle-pose table.
enum : int32_t {
  // RestorePoseFor compares these numbers with what CHuman::Pose returns, so adding an entry must
  // not shift the existing values.
  kStd = 0, kStdSight = 1, kKnl = 2, kKnlSight = 3, kKnlShiftL = 4, kKnlShiftR = 5, kStdShiftL = 6, kStdShiftR = 7,
  kKnlOc = 8, kKnlOcL = 9, kKnlOcR = 10, kStdOc = 11, kStdOcL = 12, kStdOcR = 13, kKnlPin = 14, kStdPin = 15,
  kStdPinL = 16, kStdPinR = 17, kKnlPassL = 18, kKnlPassR = 19, kStdPassL = 20, kStdPassR = 21, kRecover = 22,
  kKnlCarry = 23, kStdCarry = 24, kStdTagged = 25, kGnr = 26, kGnrHumvee = 27, kGnrHumveeOc = 28,
  kGnrHumveeRotL = 29, kGnrHumveeRotR = 30, kAid = 31, kKnlRadio = 32, kKnlRadioListen = 33, kStdRadio = 34,
  kStdRadioListen = 35, kKnlMap = 36, kFixMid = 37, kStdAttn = 38, kKnlMortar = 39, kDrag = 40, kWnd = 41,
};
}  // namespace

// Picks the resting pose an actor gets when a cinematic lets him go. Shifted, out-of-cover and
// pinned poses mostly go to the sighted stance of the same height, passing and radio poses to the
// plain one: kStdPinL (16) becomes kStdSight (1), kKnlPassR (19) becomes kKnl (2). Each result
// maps to itself, so ReleaseActors can run on successive updates without changing the pose again.
// The civilian test comes first, so a civilian keeps his pose even without a character.
int32_t RestorePoseFor(int32_t pose, bool civilian, bool has_character) {
  if (civilian) return pose;
  if (!has_character) return kKnl;
  switch (pose) {
    case kKnlShiftL: case kKnlShiftR: case kKnlOc: case kKnlOcL: case kKnlOcR: case kKnlPin: case kRecover:
      return kKnlSight;
    case kStdShiftL: case kStdShiftR: case kStdOc: case kStdOcL: case kStdOcR: case kStdPin: case kStdPinL:
    case kStdPinR:
      return kStdSight;
    case kKnlPassL: case kKnlPassR: case kKnlRadio: case kKnlRadioListen: case kFixMid: case kKnlMortar: case kDrag:
    case kWnd:
      return kKnl;
    case kStdPassL: case kStdPassR: case kStdTagged: case kAid: case kStdRadio: case kStdRadioListen: case kStdAttn:
      return kStd;
    case kGnrHumveeOc: case kGnrHumveeRotL: case kGnrHumveeRotR:
      return kGnrHumvee;
    // Poses without a listed replacement stay, for example kKnlCarry (23) and kKnlMap (36).
    default:
      return pose;
  }
}

// Reaches each soldier the AI manager lists, not just the actors of one cinematic, so it also cuts
// speech that has nothing to do with the caller.
void SilenceAllSpeech() {
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  for (CGameObject* unit : units) {
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
    if (soldier == nullptr) continue;
    soldier->StopVoiceLine();
    soldier->voice.FlushQueue(1.0e9f);
  }
}

// ---- the cinematic ---------------------------------------------------------------------------

CCinematic::CCinematic(CCinematicRequest* request) : request_(request) {
  // Guarantees a request, so the rest of the class can use Request() without a null test. The
  // cinematic owns it from here on and deletes it in the destructor; the caller must not.
  if (request_ == nullptr) request_ = new CCinematicRequest();
  type = kEventCinematic;
  name_hash = request_->name_hash;
}

CCinematic::~CCinematic() {
  // Busy counts still held go back before the tracks go.
  for (CCinematicTrack* track : active_) track->Release();
  active_.Clear();
  DestroyTracks();
  delete request_;
}

// Deletes the roots only, since the other tracks hang below them as dependents. It does not call
// Release, so callers first release the active tracks to return their busy counts. Each node
// leaves the list before its track is deleted, so roots_ never holds a freed pointer.
void CCinematic::DestroyTracks() {
  active_.Clear();
  while (CList<CCinematicTrack*>::Node* node = roots_.Head()) {
    CCinematicTrack* root = node->value;
    roots_.RemoveNode(node);
    delete root;
  }
}

// Keeps one entry per name, with a full use outranking a mere reference. If one row only refers to
// Sam and a later row uses him fully, the old entry is removed and a new one without
// kRefReferencedOnly goes to the back; a further reference then changes nothing. Hash 0 is not
// filtered here, as ResolveActor answers null for it.
void CCinematic::UpdateActorList(const CCinematicActorRef& r2, bool referenced_only) {
  CCinematicActorRef ref = r2;
  if (referenced_only) {
    for (const CCinematicActorRef& held : actors_)
      if (held.name_hash == ref.name_hash) return;
    ref.flags |= kRefReferencedOnly;
    actors_.PushBack(ref);
    return;
  }
  ref.flags &= ~kRefReferencedOnly;
  for (CList<CCinematicActorRef>::Node* node = actors_.Head(); node != nullptr; node = node->next) {
    if (node->value.name_hash == ref.name_hash) {
      actors_.RemoveNode(node);
      break;
    }
  }
  actors_.PushBack(ref);
}

namespace {
// A cell cut to 63 characters.
std::string_view Cell(const CCsvTable& table, int32_t row, int32_t column) {
  // The result is a view with a length and no promised terminator, so callers copy it into a
  // std::string or print it with an explicit size.
  std::string_view text = table.GetCell(row, column);
  return text.substr(0, std::min<size_t>(text.size(), 63));
}
}  // namespace

// Without a definition the table text is empty and no tracks are made. Assigning state_bits,
// instead of adding to it, also drops an old kBeginPostponed; kParsed makes the next Update call
// Begin.
bool CCinematic::Start() {
  ReadCommandTable(definition != nullptr ? definition->CommandText() : std::string_view{});
  state_bits = kParsed;
  return CCinematicEvent::Start();
}

// Works in three steps: make a track per row, drop tracks whose targets are missing, then link the
// rest. Linking has to wait because a row may name a target that stands further down the table.
// Anything left from an earlier parse is released and deleted first, so the method can run again
// on a restore.
void CCinematic::ReadCommandTable(std::string_view source) {
  actors_.Clear();
  for (CCinematicTrack* track : active_) track->Release();
  active_.Clear();
  DestroyTracks();
  rows_dropped = 0;
  // Parse gets a terminated, writable buffer, which the source view does not promise. The copy is
  // skipped for an empty source because its data pointer may be null, which memcpy does not allow
  // even for zero bytes.
  char* text = static_cast<char*>(MemAlloc(source.size() + 1));
  if (!source.empty()) std::memcpy(text, source.data(), source.size());
  text[source.size()] = '\0';
  CCsvTable table;
  table.Parse(text);
  // Tracks by key; the first row of a key keeps it.
  std::map<uint32_t, CCinematicTrack*> index;
  // Reading ends at the first empty row, so rows below a blank line are ignored.
  for (int32_t row = 0; row < table.Rows() && !table.IsRowEmpty(row); ++row) {
    auto* command = new CCinematicCommand();
    const std::string_view key_text = Cell(table, row, 0);
    command->key = CrcString(0, std::string(key_text).c_str());
    command->row = row + 1;
    command->kind = CommandKindFromKeyword(CrcString(0, std::string(Cell(table, row, 1)).c_str()));
    // A cell that does not read as a number leaves the command's own default in place. The
    // condition is cut to a whole number, so 2.9 becomes 2.
    float value = 0.0f;
    if (table.GetFloat(row, 8, &value)) command->start_delay = value;
    value = 0.0f;
    if (table.GetFloat(row, 10, &value)) command->radius = value;
    value = 0.0f;
    if (table.GetFloat(row, 11, &value)) command->condition = static_cast<int32_t>(value);
    std::vector<CCinematicTarget> targets;
    // Column 6 wins over column 7 when both are filled. Text in column 7 that yields no target
    // gives kModeEmptyAfter, and such a track still becomes a root because its target list is
    // empty.
    if (!Cell(table, row, 6).empty()) {
      ParseTargetList(Cell(table, row, 6), &targets);
      command->mode = CCinematicCommand::kModeWith;
    } else if (!Cell(table, row, 7).empty()) {
      ParseTargetList(Cell(table, row, 7), &targets);
      command->mode = targets.empty() ? CCinematicCommand::kModeEmptyAfter : CCinematicCommand::kModeAfterAll;
    }
    for (const CCinematicTarget& target : targets) command->targets.PushBack(target);
    // Only the speech kinds keep the text of column 3, at most 63 characters because of Cell. The
    // same column is parsed as refs[1] below, whatever the kind.
    if (command->kind == kCmdSay || command->kind == kCmdRadio || command->kind == kCmdSayAnimated) {
      const std::string_view line = Cell(table, row, 3);
      command->text = static_cast<char*>(MemAlloc(line.size() + 1));
      std::memcpy(command->text, line.data(), line.size());
      command->text[line.size()] = '\0';
    }
    for (int i = 0; i < 4; ++i) ParseActorRef(Cell(table, row, 2 + i), &command->refs[i]);
    // Ambient rows set up the cinematic at once and leave no track. Their key never enters the
    // index, so a row naming one as its target counts as having a missing target.
    if (command->kind == kCmdAmbientMode || command->kind == kCmdAmbientExclude) {
      ConfigureAmbient(*command);
      delete command;
      continue;
    }
    const CCinematicActorRef r2 = command->R2();
    const uint32_t r3 = command->R3().name_hash;
    const int32_t kind = command->kind;
    auto* track = new CCinematicTrack(command, this);
    if (index.count(command->key) != 0) {
      // A repeated key is no target; the later row is dropped so that a
      // restore finds each key once.
      LOG_WARN("cinematics", "cinematic 0x%08X row %d: key \"%.*s\" repeats an earlier row; the row is dropped",
               name_hash, row + 1, static_cast<int>(key_text.size()), key_text.data());
      ++rows_dropped;
      delete track;
      continue;
    }
    index[command->key] = track;
    if (command->targets.IsEmpty()) roots_.PushBack(track);
    // Decides how Begin treats the actor: one that is merely referenced is not given
    // kSoldierNoSelfPreservation and is left out of the logged names.
    const bool referenced_only = CommandKindOccupiesNoActor(kind, r3) && !CommandKindTakesControl(kind, r3) &&
                                 !CommandKindSurvivesKill(kind, r3);
    UpdateActorList(r2, referenced_only);
  }
  // Every target must exist before any link is made: a track whose target
  // is missing goes, and so, in turn, do the tracks that name it.
  bool removed = true;
  // Repeats until a pass removes nothing, because each removal can orphan another track. Say B
  // waits for a missing X and C waits for B: if C is visited before B it survives the first pass
  // and goes in the second. Tracks without targets always resolve, so no track deleted here is in
  // roots_.
  while (removed) {
    removed = false;
    for (auto it = index.begin(); it != index.end();) {
      CCinematicTrack* track = it->second;
      bool resolved = true;
      for (const CCinematicTarget& target : track->command->targets)
        if (index.count(target.name_hash) == 0) resolved = false;
      // A kModeWith track needs its first target only, since the linking below never looks at the
      // others.
      if (track->command->mode == CCinematicCommand::kModeWith && !track->command->targets.IsEmpty() &&
          index.count(track->command->targets.Head()->value.name_hash) != 0)
        resolved = true;
      if (resolved) {
        ++it;
        continue;
      }
      LOG_WARN("cinematics", "cinematic 0x%08X row %d: a target of track 0x%08X is no row's key; the row is dropped",
               name_hash, track->command->row, track->command->key);
      ++rows_dropped;
      // erase returns the next valid position; advancing the old iterator would be undefined.
      it = index.erase(it);
      delete track;
      removed = true;
    }
  }
  // The pruning above ensures that each lookup finds an existing track, so index[] never inserts a
  // null one. The map runs in order of key hash, so dependents are linked in that order and not in
  // row order.
  for (auto& [key, track] : index) {
    CCinematicCommand& command = *track->command;
    if (command.targets.IsEmpty()) continue;
    CCinematicTrack* first = index[command.targets.Head()->value.name_hash];
    track->parent = first;
    track->parent_and_link = command.targets.Head()->value.and_flag;
    first->dependents.PushBack(track);
    // The first target becomes the parent and the others go to the wait list. For an after-all row
    // with targets A, B and C, the parent is A, wait_list holds B and C, and both of those list
    // this track as a waiter.
    if (command.mode != CCinematicCommand::kModeAfterAll) continue;
    for (CList<CCinematicTarget>::Node* node = command.targets.Head()->next; node != nullptr; node = node->next) {
      CCinematicTrack* other = index[node->value.name_hash];
      track->wait_list.PushBack(CCinematicTrack::WaitEntry{other, node->value.and_flag});
      other->waiters.PushBack(track);
    }
  }
  LOG_INFO("cinematics", "cinematic 0x%08X (event %u) read %d tracks, %d roots", name_hash, id,
           static_cast<int>(index.size()), roots_.Count());
}

CCinematicTrack* CCinematic::FindTrack(uint32_t key) const {
  for (CCinematicTrack* root : roots_)
    if (CCinematicTrack* found = root->FindByKey(key)) return found;
  return nullptr;
}

// Starts the root without testing its condition. True means that the key belongs to a root; the
// track may still have been skipped for range, or ignored because the cinematic is winding down.
bool CCinematic::LaunchRootTrack(uint32_t key) {
  for (CCinematicTrack* root : roots_) {
    if (root->command->key != key) continue;
    LaunchTrack(root, false);
    return true;
  }
  return false;
}

// Makes a track active or skips it, passing a skip on to its dependents. If A is skipped, a
// dependent tied to it by the and flag is skipped as well, while one without the flag starts when
// its own range and condition allow. Nothing is launched while winding down.
void CCinematic::LaunchTrack(CCinematicTrack* track, bool check_condition) {
  if (WindingDown()) return;
  bool skip = !track->InRange();
  if (!skip && check_condition && definition != nullptr && !definition->EvaluateCondition(track->command->condition))
    skip = true;
  if (track->parent != nullptr && track->parent->Has(CCinematicTrack::kSkipped) && track->parent_and_link != 0)
    skip = true;
  if (!skip) {
    // The search keeps a track launched twice from being polled twice per update and released
    // twice.
    if (active_.Find(track) == nullptr) active_.PushBack(track);
    return;
  }
  // The flags must be set before the loop below, because each dependent reads kSkipped from its
  // parent.
  track->Set(CCinematicTrack::kSkipped | CCinematicTrack::kEnded);
  LOG_INFO("cinematics", "cinematic 0x%08X: track 0x%08X skipped", name_hash, track->command->key);
  for (CCinematicTrack* dependent : track->dependents) LaunchTrack(dependent, true);
}

// The first match in the AI manager's order wins. A starred root name means the request's subject
// and needs no search; for other starred names the core's own name is accepted besides the AI
// actor's.
CCore* CCinematic::ResolveActor(const CCinematicActorRef& ref) const {
  if (ref.name_hash == 0) return nullptr;
  if ((ref.flags & kRefStarred) != 0 && ref.name_hash == kCinematicRoot) return Request().Subject();
  CList<CGameObject*> units;
  CAIManager::Get().CollectSoldierUnits(units);
  int searched = 0;
  for (CGameObject* unit : units) {
    // Looks at no more than 80 list entries, null ones included; an actor further back is not
    // found.
    if (++searched > 80) break;
    CAIActor* actor = unit != nullptr ? unit->GetAIActor() : nullptr;
    if (actor == nullptr) continue;
    CCore* core = FindCoreOfActor(actor);
    if (core == nullptr) continue;
    // A starred name is a speaker of that name: its unit's own name.
    if (actor->name_hash == ref.name_hash) return core;
    if ((ref.flags & kRefStarred) != 0 && CrcString(0, core->GetName()) == ref.name_hash) return core;
  }
  return nullptr;
}

// Adds to the list without clearing it and leaves out cores already there, so several references
// can be gathered into one set. A callsign is tried before an actor's name, and a team without a
// fitting member adds nothing.
void CCinematic::GatherRefActors(std::vector<CCore*>* out, const CCinematicActorRef& ref) const {
  auto add = [out](CCore* core) {
    if (core != nullptr && std::find(out->begin(), out->end(), core) == out->end()) out->push_back(core);
  };
  if (CAITeam* team = FindTeamByCallsign(ref.name_hash)) {
    team->ForEachMemberSoldier([&](CAIActor* soldier) {
      CCore* core = FindCoreOfActor(soldier);
      if (core != nullptr && core->GetHuman() != nullptr) add(core);
    });
    return;
  }
  add(ResolveActor(ref));
}

void CCinematic::GatherActorCores(std::vector<CCore*>* out) const {
  out->clear();
  for (const CCinematicActorRef& ref : actors_) GatherRefActors(out, ref);
}

// Returns game objects where GatherActorCores returns cores. The human is preferred to the
// vehicle, and a core with neither is left out.
void CCinematic::GatherActors(std::vector<CGameObject*>* actors) const {
  actors->clear();
  std::vector<CCore*> cores;
  GatherActorCores(&cores);
  for (CCore* core : cores) {
    if (CGameObject* unit = core->GetHuman()) {
      actors->push_back(unit);
    } else if (CGameObject* vehicle = core->GetVehicle()) {
      actors->push_back(vehicle);
    }
  }
}

// A negative readiness_time turns the test off. Names that resolve to nobody, and cores without an
// AI soldier, do not hold the cinematic back.
bool CCinematic::ActorsReady() const {
  if (Request().readiness_time < 0.0f) return true;
  std::vector<CCore*> cores;
  GatherActorCores(&cores);
  for (CCore* core : cores) {
    // A soldier is ready once it is calm: nothing to shoot at and no
    // action under way.
    CAIActor* actor = core->GetAISoldier();
    CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
    if (soldier != nullptr && (soldier->threat_list.GetPrimaryTarget() != nullptr || soldier->HasActiveAction()))
      return false;
  }
  return true;
}

namespace {
// Compares resolved cores, not name hashes, so a cinematic naming Sam shares an actor with one
// naming the team Sam belongs to.
bool SharesActor(const CCinematic& a, const CCinematic& b) {
  std::vector<CCore*> mine;
  std::vector<CCore*> theirs;
  a.GatherActorCores(&mine);
  b.GatherActorCores(&theirs);
  for (CCore* core : mine)
    if (std::find(theirs.begin(), theirs.end(), core) != theirs.end()) return true;
  return false;
}
}  // namespace

// Looks at running cinematics only, and passes over those that yield, as InterruptSharing can kill
// them.
bool CCinematic::ConflictsWithRunning() const {
  for (CCinematicEvent* event : CCinematicManager::Get().running) {
    CCinematic* other = event->AsCinematic();
    if (other == nullptr || other == this || other->Request().HasSecond(CCinematicRequest::kYields)) continue;
    if (SharesActor(*this, *other)) return true;
  }
  return false;
}

// With kPrecedence this cinematic kills each other one that shares an actor; without it, only
// those marked as yielding. Queued cinematics are included, unlike in ConflictsWithRunning.
void CCinematic::InterruptSharing() {
  CCinematicManager& manager = CCinematicManager::Get();
  for (CList<CCinematicEvent*>* list : {&manager.running, &manager.queued}) {
    for (CCinematicEvent* event : *list) {
      CCinematic* other = event->AsCinematic();
      if (other == nullptr || other == this) continue;
      if (!Request().Has(CCinematicRequest::kPrecedence) && !other->Request().HasSecond(CCinematicRequest::kYields))
        continue;
      if (SharesActor(*this, *other)) other->Kill();
    }
  }
}

// screen_taken_ makes this work once and tells Finish whether there is an overlay to remove.
void CCinematic::TakeScreen() {
  if (screen_taken_ || !Request().Has(CCinematicRequest::kExclusive)) return;
  screen_taken_ = true;
  HideHUDForCinematic(true);
}

// Resolves the names anew on each call and visits a soldier once, under the first reference that
// reaches him. If "Sam" stands before Sam's team, he is visited with the "Sam" entry. The
// reference is passed by address into actors_, so flags the visitor sets are still there at
// release.
template <class Visit>
void CCinematic::VisitActorSoldiers(Visit visit) {
  std::vector<CCore*> visited;
  for (CCinematicActorRef& ref : actors_) {
    std::vector<CCore*> cores;
    GatherRefActors(&cores, ref);
    for (CCore* core : cores) {
      if (std::find(visited.begin(), visited.end(), core) != visited.end()) continue;
      visited.push_back(core);
      CAIActor* actor = core->GetAISoldier();
      CAISoldier* soldier = actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
      if (soldier != nullptr) visit(ref, core, soldier);
    }
  }
}

bool CCinematic::Begin() {
  state_bits = static_cast<uint8_t>(state_bits & ~kParsed);
  for (CCinematicTrack* root : roots_) {
    const int32_t condition = root->command->condition;
    // A root with a positive condition that the definition does not report as false puts the whole
    // start off by one update. On the second call kBeginPostponed is set, so this test is passed
    // over and LaunchTrack judges the condition. Clearing active_ drops roots launched before this
    // one, as the second call launches them all again.
    if ((state_bits & kBeginPostponed) == 0 && condition > 0 && definition != nullptr &&
        !definition->IsConditionFalse(condition)) {
      state_bits = static_cast<uint8_t>(state_bits | kBeginPostponed);
      active_.Clear();
      return false;
    }
    LaunchTrack(root, true);
  }
  std::string held;
  VisitActorSoldiers([this, &held](CCinematicActorRef& ref, CCore* core, CAISoldier* soldier) {
      if ((ref.flags & kRefReferencedOnly) == 0) AppendActorName(&held, core);
      // ReleaseActors tests the same request flag, so the bits cleared here are given back only if
      // they were taken.
      if (!Request().HasSecond(CCinematicRequest::kKeepFlagWords)) {
        soldier->flag_a &= ~(kSoldierIdleAllowed | kSoldierSettleAllowed);
        soldier->flag_b &= ~1u;
      }
      if ((ref.flags & kRefReferencedOnly) == 0) {
        // Notes whether the bit was on before the cinematic set it, so that ReleaseActors can
        // leave it as it was found.
        if ((soldier->flag_a & kSoldierNoSelfPreservation) != 0) {
          ref.flags |= kRefHoldWasSet;
        } else {
          ref.flags &= ~kRefHoldWasSet;
        }
        soldier->flag_a |= kSoldierNoSelfPreservation;
      }
  });
  state_bits = static_cast<uint8_t>(state_bits & ~kBeginPostponed);
  TakeScreen();
  LOG_INFO("cinematics", "cinematic 0x%08X (event %u) begins%s (%d tracks)", name_hash, id,
           Request().Has(CCinematicRequest::kExclusive) ? ", exclusive" : "", active_.Count());
  if (!held.empty()) LOG_INFO("cinematics", "cinematic 0x%08X (event %u) holds %s", name_hash, id, held.c_str());
  return true;
}

// While Begin is postponed the update ends early and frames_played does not rise. The step is
// stored first because Finish adds it to its waiting time.
void CCinematic::Update(float step_seconds) {
  if (finished) return;
  last_step_ = step_seconds;
  if ((state_bits & (kParsed | kBeginPostponed)) != 0 && !Begin()) return;
  ++frames_played;
  CList<CCinematicTrack*>::Node* node = active_.Head();
  while (node != nullptr) {
    CCinematicTrack* track = node->value;
    bool keep;
    // When winding down, a track that never started goes at once. A started one is polled further
    // only if its kind survives a kill or its animation is still running; the && order keeps Poll
    // from being called on the rest.
    if (WindingDown()) {
      keep = track->Has(CCinematicTrack::kStarted) &&
             (CommandKindSurvivesKill(*track) || IsAnimationRunningAtEnd(*track)) && track->Poll(step_seconds);
    } else {
      keep = track->Poll(step_seconds);
    }
    // Tracks launched by the poll were appended behind: the walk reaches
    // them in this update.
    CList<CCinematicTrack*>::Node* next = node->next;
    if (!keep) {
      // One track that started and was not skipped is enough to mark the cinematic completed.
      if (track->Has(CCinematicTrack::kStarted) && !track->Has(CCinematicTrack::kSkipped)) completed = 1;
      LOG_INFO("cinematics", "cinematic 0x%08X: track 0x%08X (kind %d) %s", name_hash, track->command->key,
               track->command->kind, track->Has(CCinematicTrack::kSkipped) ? "skipped" : "ends");
      // The next node was read before this removal, since this node cannot be followed afterwards.
      active_.RemoveNode(node);
      track->Release();
    }
    node = next;
  }
  // Finish may return without finishing while actors are busy; active_ stays empty, so each later
  // update comes back here and tries again.
  if (!active_.IsEmpty()) return;
  if (killed != 0 && Request().HasSecond(CCinematicRequest::kSilenceOnKill)) SilenceAllSpeech();
  Finish();
}

void CCinematic::Kill() {
  if (killed == 0) LOG_INFO("cinematics", "cinematic 0x%08X (event %u) killed", name_hash, id);
  CCinematicEvent::Kill();
}

// Undoes what Begin did to the actors and reports through `pending` whether one is still busy.
// Finish may call it on several updates, so each write gives the same result when repeated. A busy
// actor gets his pose and cinematic_flag reset now and his flag words on a later call. The names
// are logged only on the call that finds nobody pending, which keeps the message to one.
void CCinematic::ReleaseActors(bool* pending) {
  *pending = false;
  std::string released;
  VisitActorSoldiers([this, pending, &released](CCinematicActorRef& ref, CCore* core, CAISoldier* soldier) {
      CHuman* human = core->GetHuman();
      if (human == nullptr) return;
      const bool civilian = human->AsCivilianHuman() != nullptr;
      const int32_t restored = RestorePoseFor(human->Pose(), civilian, true);
      if (restored != human->Pose()) human->SetPose(restored);
      human->cinematic_flag = 0;
      // Such a human gets the pose and flag reset above, but his flag words stay as they are and
      // he is never waited for.
      if (human->HealthState() >= 2) return;
      // An actor still busy is waited for, a bounded time.
      if (finish_wait < kFinishWaitSeconds && human->IsPlayingAction()) {
        *pending = true;
        return;
      }
      // A soldier with kSoldierKeepsClaim does not get his idle and settle bits back here.
      if (!Request().HasSecond(CCinematicRequest::kKeepFlagWords) && (soldier->flag_b & kSoldierKeepsClaim) == 0) {
        soldier->flag_a |= kSoldierIdleAllowed | kSoldierSettleAllowed;
        soldier->flag_b |= 1u;
      }
      if ((ref.flags & kRefReferencedOnly) == 0) {
        if ((ref.flags & kRefHoldWasSet) != 0) {
          soldier->flag_a |= kSoldierNoSelfPreservation;
        } else {
          soldier->flag_a &= ~kSoldierNoSelfPreservation;
        }
        AppendActorName(&released, core);
      }
  });
  if (!*pending && !released.empty())
    LOG_INFO("cinematics", "cinematic 0x%08X (event %u) lets %s go", name_hash, id, released.c_str());
}

void CCinematic::Finish() {
  if (finished) return;
  // A positive linger_count skips the release, so the actors stay held after the cinematic ends.
  if (Request().linger_count <= 0) {
    bool pending = false;
    ReleaseActors(&pending);
    if (pending) {
      // Sums the time of the updates spent waiting: 20 updates of 0.05 seconds add one second.
      // Once the sum reaches kFinishWaitSeconds, ReleaseActors stops waiting for busy actors.
      // `finished` is still unset, so Update calls again.
      finish_wait = finish_wait + last_step_;
      return;
    }
  }
  CCinematicManager& manager = CCinematicManager::Get();
  if (screen_taken_) manager.SetOverlay(false);
  screen_taken_ = false;
  // A view still held by this cinematic's camera track goes back to the
  // player (a kill could otherwise leave the view frozen).
  if (holds_camera_slot) {
    CCameraSystem& cameras = CCameraSystem::Get();
    // The slot is emptied only if it still shows the cinematic's controller; a camera that has
    // taken it over since is left alone.
    if (cameras.GetSlotController(kCinematicCameraSlot) == kCinematicCameraController) {
      cameras.SetSlot(0, kCinematicCameraSlot);
      manager.RestorePlayerCamera();
      LOG_INFO("cinematics", "cinematic 0x%08X (event %u): the view goes back to the player", name_hash, id);
    }
    holds_camera_slot = false;
  }
  // The names are resolved now, so only actors that can still be found are unlocked.
  if (Request().Has(CCinematicRequest::kLockActors)) {
    std::vector<CGameObject*> actors;
    GatherActors(&actors);
    manager.SetActorsLocked(actors, false);
  }
  CCinematicEvent::Finish();
  LOG_INFO("cinematics", "cinematic 0x%08X (event %u) finished%s", name_hash, id, killed != 0 ? " (killed)" : "");
}

// Walks the tree depth first with a stack, pushing in reverse so that lines come out in list
// order. Roots A and D, with B and C below A, print as A, B, C, D. A line longer than 159
// characters is cut.
std::vector<std::string> CCinematic::TrackLines() const {
  std::vector<std::string> lines;
  std::vector<const CCinematicTrack*> stack;
  for (const CCinematicTrack* root : roots_) stack.push_back(root);
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    const CCinematicTrack* track = stack.back();
    stack.pop_back();
    CCore* actor = track->Actor();
    char line[160];
    std::snprintf(line, sizeof line, "track 0x%08X kind %d %s actor %s waiters %d", track->command->key,
                  track->command->kind, track->StateName(), actor != nullptr ? actor->GetName() : "-",
                  track->waiters.Count());
    lines.emplace_back(line);
    std::vector<const CCinematicTrack*> children;
    for (const CCinematicTrack* dependent : track->dependents) children.push_back(dependent);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return lines;
}

// Passes 0 and 1 write and read the request; passes 4 and 5 do the same for the tracks and the
// playing state. Each pair must keep the same fields, widths and order, or all later reads shift.
bool CCinematic::Serialize(CBitStream& stream, int pass) {
  if (!CCinematicEvent::Serialize(stream, pass)) return false;
  CCinematicRequest& r = Request();
  if (pass == 0) {
    stream.WriteBits(IdToWrite(r.subject_id), 32);
    stream.WriteBits(r.name_hash, 32);
    stream.WriteFloat(r.readiness_time);
    // The cast keeps a negative count within eight bits: -1 is written as 255 and read back as -1.
    stream.WriteBits(static_cast<uint8_t>(r.linger_count), 8);
    stream.WriteBits(r.first_flags, 8);
    stream.WriteBits(r.second_flags, 8);
  } else if (pass == 1) {
    const uint32_t subject = stream.ReadBits(32);
    // An id that finds no core here leaves the subject empty; pass 5 sets it again from an object
    // reference.
    r.SetSubject(dynamic_cast<CCore*>(CSerializable::FindById(subject)));
    r.name_hash = stream.ReadBits(32);
    r.readiness_time = stream.ReadFloat();
    r.linger_count = static_cast<int8_t>(stream.ReadBits(8));
    r.first_flags = static_cast<uint8_t>(stream.ReadBits(8));
    r.second_flags = static_cast<uint8_t>(stream.ReadBits(8));
  } else if (pass == 4) {
    WriteObjectRef(stream, r.Subject());
    for (CCinematicTrack* root : roots_)
      if (!root->Serialize(stream, pass)) return false;
    // The count has eight bits, so at most 255 keys are written. The loop stops at the same
    // number, which keeps the count and the keys in step.
    const uint32_t active = static_cast<uint32_t>(std::min(active_.Count(), 255));
    stream.WriteBits(active, 8);
    uint32_t written = 0;
    for (CCinematicTrack* track : active_) {
      if (written++ == active) break;
      stream.WriteBits(track->command->key, 32);
    }
    stream.WriteBool((state_bits & kParsed) != 0);
    stream.WriteBool((state_bits & kBeginPostponed) != 0);
    stream.WriteBits(frames_played, 32);
    stream.WriteBool(screen_taken_);
    stream.WriteBool(holds_camera_slot);
    stream.WriteFloat(finish_wait);
  } else if (pass == 5) {
    r.SetSubject(ReadObjectRefAs<CCore>(stream));
    if (started != 0) {
      // The tracks and the actor list are read anew from the table, then
      // take back their saved state.
      CCinematic::Start();
      RebindAfterRestore();
    }
    // Each root reads its own share in turn, so this relies on the table giving the same roots in
    // the same order as when pass 4 wrote them.
    for (CCinematicTrack* root : roots_)
      if (!root->Serialize(stream, pass)) return false;
    const uint32_t active = stream.ReadBits(8);
    active_.Clear();
    for (uint32_t i = 0; i < active; ++i) {
      const uint32_t key = stream.ReadBits(32);
      CCinematicTrack* track = FindTrack(key);
      if (track == nullptr) {
        LOG_WARN("cinematics", "cinematic 0x%08X: saved active track 0x%08X is not in its table; refused", name_hash,
                 key);
        return false;
      }
      if (active_.Find(track) == nullptr) active_.PushBack(track);
    }
    // Parsing the table again has left kParsed set. The saved bits must replace it, or a cinematic
    // that was already playing would run Begin a second time.
    state_bits = 0;
    if (stream.ReadBool()) state_bits |= kParsed;
    if (stream.ReadBool()) state_bits |= kBeginPostponed;
    frames_played = stream.ReadBits(32);
    screen_taken_ = stream.ReadBool();
    holds_camera_slot = stream.ReadBool();
    finish_wait = stream.ReadFloat();
  }
  // Running past the end of the stream is detected here, after the reads, so a false result can
  // leave fields already changed.
  return stream.GetPosition() <= stream.GetSize();
}
