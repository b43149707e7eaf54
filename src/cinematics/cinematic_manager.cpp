/*
 * Carries cinematic events from request to deletion through a set of lists. A new event is first
 * bound to a definition and normally waits in the pending list; once the definition has loaded,
 * UpdateLoads moves a CCinematic to the queued list and other events straight to the running list.
 * UpdateRunning steps the running events, then deletes the finished ones or parks them in the
 * lingering list, which ReapLingering counts down. Queries and stop commands find events by id,
 * name or actor. UnloadCinematics has to empty all of this before the level's heap is reset.
 */
#include "cinematics/cinematic_manager.h"

#include <memory>

#include "ai/ai_actor.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "audio/sound_system.h"
#include "characters/human.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/shared_event.h"
#include "cinematics/timed_cinematic.h"
#include "core/debug/call_trace.h"
#include "core/debug/console.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/files/async_file.h"
#include "core/text/crc_string.h"
#include "hud/hud_controller.h"
#include "hud/hud_services.h"
#include "world/core.h"
#include "world/game_object.h"

bool CCinematicManager::first_letterbox = true;

// The manager is built on the first call, so the constructor's Reset runs then.
CCinematicManager& CCinematicManager::Get() {
  static CCinematicManager manager;
  return manager;
}

CCinematicManager::CCinematicManager() { Reset(); }

void CCinematicManager::Reset() {
  // Nothing of a level may be left: the last teardown emptied the lists.
  DeleteLevelEvents();
  spare_flag = 0;
  cinematic_running = 0;
  debug_text = true;
  animations = true;
  cinematic_space_count = 0;
  // The counter has to restart before the kill cam takes its id at the end of this method.
  next_event_id = 0;
  next_group_id = 0;
  letterbox_blend = letterbox_rate = fade_value = fade_rate = tint_time = 0.0f;
  fade_hold_frames = 0;
  tint_on = tint_alpha = 0;
  // The kill cam is an event of its own and takes the first id.
  kill_cam.ResetForLevel(TakeEventId());
}

// Deletes the events as well as the nodes, so the list must own them. The head is read afresh on
// each pass, which keeps the loop valid when a destructor changes the list.
void CCinematicManager::DeleteEventList(CList<CCinematicEvent*>& list) {
  // An event's destructor may look into the lists (its record, a shared
  // event's own list): unlink each before it goes.
  while (CList<CCinematicEvent*>::Node* node = list.Head()) {
    CCinematicEvent* event = node->value;
    list.RemoveNode(node);
    delete event;
  }
}

// Finished records are cleared after the four lists, as deleting an event can still add one. The
// group loop ends because it passes the id of a group that is in the list, so each pass removes
// one.
void CCinematicManager::DeleteLevelEvents() {
  DeleteEventList(running);
  DeleteEventList(queued);
  DeleteEventList(lingering);
  DeleteEventList(pending);
  // The deleted events' records go with the others.
  finished.Clear();
  while (!groups.IsEmpty()) RemoveGroup(groups.Head()->value->id);
}

// ---- creation -----------------------------------------------------------------------

int32_t CCinematicManager::StartCinematic(CCinematicRequest* request) {
  if (request == nullptr) return -1;
  // AddEvent takes the event over and deletes it on refusal, so there is nothing to free here; the
  // caller sees -1, as for a null request.
  return AddEvent(new CCinematic(request));
}

int32_t CCinematicManager::StartTimedCinematic(CCinematicRequest* request, float minimum_delay, float maximum_delay,
                                              int32_t repeat_count, int32_t selection_mode) {
  if (request == nullptr) return -1;
  return AddEvent(new CTimedCinematic(request, minimum_delay, maximum_delay, repeat_count, selection_mode));
}

// Gives the event a definition: one the library finds, or else a new one loading from the chosen
// file's directory. On success the event holds one reference; on false its definition is left
// unset and the caller must get rid of the event.
bool CCinematicManager::BindDefinition(CCinematicEvent* event, bool from_level_file) {
  if (CCinematicDefinition* found = CCinematicLibrary::Find(event->name_hash)) {
    // A definition that cannot load is no definition.
    if (found->HasFailed()) return false;
    // A shared definition needs a reference for this event. A new one, below, hands over the
    // reference it was created with.
    found->AddRef();
    event->definition = found;
    return true;
  }
  // Directory and Stream are asked with true for the common file, hence the negation.
  const std::vector<CinematicDirectoryEntry>& directory = Directory(!from_level_file);
  for (const CinematicDirectoryEntry& entry : directory) {
    if (entry.name_hash != event->name_hash) continue;
    auto* definition = new CCinematicDefinition(event->name_hash);
    // The first entry with the name decides: if its load cannot start, the new definition is
    // released and no later entry is tried.
    if (!definition->StartLoad(entry, Stream(!from_level_file))) {
      definition->Release();
      return false;
    }
    event->definition = definition;
    return true;
  }
  return false;
}

// Takes ownership of the event and returns its id, or -1 after deleting it. Getting an id does not
// mean that the event plays yet, since its definition may still be loading.
int32_t CCinematicManager::AddEvent(CCinematicEvent* event) {
  if (event == nullptr) return -1;
  CCinematic* cinematic = event->AsCinematic();
  // Only a CCinematic can ask for the common file; every other event is looked up in the level's.
  const bool from_level = cinematic == nullptr || cinematic->Request().Has(CCinematicRequest::kFromLevelFile);
  if (!BindDefinition(event, from_level)) {
    LOG_WARN("cinematics", "no cinematic 0x%08X in %s: the event is refused", event->name_hash,
             from_level ? "the level's cinematic file" : "common.CIN");
    // The caller gets no id for a refused event, so no finished record is to be left for it.
    event->leaves_record = false;
    delete event;
    return -1;
  }
  const int32_t id = static_cast<int32_t>(event->id);
  if (cinematic != nullptr && cinematic->Request().HasSecond(CCinematicRequest::kWaitForLoad)) {
    // The definition is loaded on the spot, so the event skips the pending list. If it is still
    // not loaded after this call, the event is refused like one without a definition.
    event->definition->LoadNow();
    if (!event->definition->IsLoaded()) {
      event->leaves_record = false;
      delete event;
      return -1;
    }
    queued.PushBack(event);
    if (cinematic->Request().Has(CCinematicRequest::kExclusive)) {
      // An exclusive cinematic takes the screen at once: the kill cam is ended, and the overlay is
      // switched on and given a first small blend step without waiting for the next frame.
      kill_cam.Kill();
      SetOverlay(true);
      UpdateOverlayBlend(0.01f);
    }
  } else {
    pending.PushBack(event);
  }
  return id;
}

// ---- queries --------------------------------------------------------------------------

namespace {
template <class Match>
CCinematicEvent* FindIn(const CList<CCinematicEvent*>& list, Match match) {
  for (CCinematicEvent* event : list)
    if (match(event)) return event;
  return nullptr;
}

// The first event `match` accepts in the running, queued and pending lists,
// in that order; `list` says which list held it.
template <class Match>
CCinematicEvent* FindInLists(const CCinematicManager& manager, Match match, CCinematicManager::ListId* list) {
  // Set first, so the caller reads kNoList when nothing matches.
  if (list != nullptr) *list = CCinematicManager::kNoList;
  // The order matters for names, which several events may share: a running event is found before a
  // queued one, and a queued before a pending one. Lingering events are not searched.
  const std::pair<const CList<CCinematicEvent*>*, CCinematicManager::ListId> lists[] = {
      {&manager.running, CCinematicManager::kRunningList},
      {&manager.queued, CCinematicManager::kQueuedList},
      {&manager.pending, CCinematicManager::kPendingList}};
  for (const auto& [events, which] : lists) {
    if (CCinematicEvent* found = FindIn(*events, match)) {
      if (list != nullptr) *list = which;
      return found;
    }
  }
  return nullptr;
}
}  // namespace

CCinematicEvent* CCinematicManager::FindEvent(int32_t id, ListId* list) const {
  // Refused before the cast to unsigned, which would turn -1 into 4294967295 and compare that with
  // real ids.
  if (id < 0) {
    if (list != nullptr) *list = kNoList;
    return nullptr;
  }
  return FindInLists(*this, [id](const CCinematicEvent* e) { return e->id == static_cast<uint32_t>(id); }, list);
}

CCinematicEvent* CCinematicManager::FindRunningEvent(int32_t id) const {
  if (id < 0) return nullptr;
  return FindIn(running, [id](const CCinematicEvent* e) { return e->id == static_cast<uint32_t>(id); });
}

CCinematicEvent* CCinematicManager::FindEventByName(uint32_t name_hash, ListId* list) const {
  return FindInLists(*this, [name_hash](const CCinematicEvent* e) { return e->name_hash == name_hash; }, list);
}

// Answers from the finished records, so an id without a record, such as that of an event still
// running, gives false just like one that ended without being killed.
bool CCinematicManager::IsFlagSet(int32_t id) const {
  for (const CFinishedEventRecord& record : finished)
    if (record.id == static_cast<uint32_t>(id)) return record.Killed();
  return false;
}

// Reads the same records as IsFlagSet but asks whether the event completed; false again covers an
// id without a record.
bool CCinematicManager::IsSecondFlagSet(int32_t id) const {
  for (const CFinishedEventRecord& record : finished)
    if (record.id == static_cast<uint32_t>(id)) return record.Completed();
  return false;
}

// Asks each running CCinematic for its actors; other kinds of event are passed over, and queued
// ones do not count.
bool CCinematicManager::IsObjectInRunningCinematic(const CGameObject* object) const {
  if (object == nullptr) return false;
  std::vector<CGameObject*> actors;
  for (CCinematicEvent* event : running) {
    CCinematic* cinematic = event->AsCinematic();
    if (cinematic == nullptr) continue;
    cinematic->GatherActors(&actors);
    for (const CGameObject* actor : actors)
      if (actor == object) return true;
  }
  return false;
}

bool CCinematicManager::AnyRunningEventLaunches(uint32_t key_hash) {
  bool any = false;
  // The call stands before the "or" so that every running event is offered the key. The other way
  // round, the first launch would keep the rest from being asked.
  for (CCinematicEvent* event : running) any = event->LaunchByKey(key_hash) || any;
  return any;
}

namespace {
// The fire team whose flag bit 9 says whether a cinematic holds the actor.
CAITeam* LockTeamOf(CAIActor* actor) {
  if (actor == nullptr) return nullptr;
  // An actor may be a team itself or a soldier in one; both lead to the fire team. Anything else,
  // or a soldier without a team, gives null.
  CAITeam* team = actor->AsTeam();
  if (team == nullptr && actor->AsSoldier() != nullptr) team = static_cast<CAISoldier*>(actor)->GetTeam();
  return team != nullptr ? team->GetFireTeam() : nullptr;
}
}  // namespace

// The bit works in reverse: clear means locked, set means free. A nonzero cinematic_running locks
// every actor, including those without a team, whatever the bit says.
bool CCinematicManager::IsActorLocked(const CAIActor* actor) const {
  const CAITeam* team = LockTeamOf(const_cast<CAIActor*>(actor));
  if (team != nullptr && (team->team_flags & kTeamFlag9) == 0) return true;
  return cinematic_running != 0;
}

bool CCinematicManager::IsGroupActive(uint32_t group_id) const {
  for (const CAmbientCinematicGroup* group : groups)
    if (group->id == group_id) return true;
  return false;
}

// ---- commands --------------------------------------------------------------------------

void CCinematicManager::StopEvent(int32_t id) {
  // Reaches running, queued and pending events; a negative or unknown id does nothing.
  if (CCinematicEvent* event = FindEvent(id)) event->Kill();
}

// Ends the running cinematics that asked to end with their actor, when the cast holds this actor
// or another member of its fire team.
void CCinematicManager::StopEventsForActor(const CAIActor* actor) {
  if (actor == nullptr) return;
  std::vector<CGameObject*> actors;
  for (CCinematicEvent* event : running) {
    CCinematic* cinematic = event->AsCinematic();
    if (cinematic == nullptr || !cinematic->Request().Has(CCinematicRequest::kEndWithActor)) continue;
    cinematic->GatherActors(&actors);
    for (CGameObject* object : actors) {
      CAIActor* held = object->GetAIActor();
      // Two actors without a team both give null and would compare equal, so the match also
      // demands a real team.
      if (held == actor || (held != nullptr && LockTeamOf(held) == LockTeamOf(const_cast<CAIActor*>(actor)) &&
                            LockTeamOf(held) != nullptr)) {
        event->Kill();
        break;
      }
    }
  }
}

// Reaches the running and queued lists only; pending and lingering events are left as they are.
void CCinematicManager::KillAll() {
  for (CCinematicEvent* event : running) event->Kill();
  for (CCinematicEvent* event : queued) event->Kill();
}

// Unlinks the event without deleting it, so the caller must see to its deletion.
void CCinematicManager::RemoveRunningEvent(CCinematicEvent* event) { running.Remove(event); }

void CCinematicManager::RemoveGroup(uint32_t group_id) {
  for (CList<CAmbientCinematicGroup*>::Node* node = groups.Head(); node != nullptr; node = node->next) {
    if (node->value->id != group_id) continue;
    CAmbientCinematicGroup* group = node->value;
    // Unlinked before Destroy, so IsGroupActive no longer finds the group while it is taken apart.
    // The loop must return after this, since the node it would step from is gone.
    groups.RemoveNode(node);
    group->Destroy();
    delete group;
    return;
  }
}

void CCinematicManager::SetActorsLocked(const std::vector<CGameObject*>& actors, bool lock) {
  for (CGameObject* object : actors) {
    CAITeam* team = LockTeamOf(object != nullptr ? object->GetAIActor() : nullptr);
    if (team == nullptr) continue;
    // Locking clears the bit and unlocking sets it, matching IsActorLocked. The whole fire team is
    // affected, not just the listed actor; naming several of its members repeats the same write.
    // The 32-bit complement leaves the other flags alone.
    team->team_flags = lock ? team->team_flags & ~uint32_t{kTeamFlag9} : team->team_flags | kTeamFlag9;
  }
}

void CCinematicManager::SetInCinematicSpace(CAISoldier* soldier, bool on) {
  // Only a real change may move the counter. Two calls with true add 1 once, and the following
  // false brings it back, so the count equals the soldiers marked.
  if (soldier == nullptr || (soldier->in_cinematic_space != 0) == on) return;
  soldier->in_cinematic_space = on ? 1 : 0;
  cinematic_space_count += on ? 1 : -1;
}

// Drops what a cinematic set on the soldier camera (look-at, zoom, framing, eye lift), then aims
// the cameras at the unit the player controls, on foot or in a vehicle. Without such a unit only
// the settings are reset.
void CCinematicManager::RestorePlayerCamera() {
  CCameraSystem& cameras = CCameraSystem::Get();
  CSoldierCamera& camera = cameras.soldier;
  // Read before the calls below change the camera's target, as these may change which controller
  // is active.
  const int32_t shown_before = cameras.ActiveController();
  camera.look_at_id = 0;
  camera.look_at_weight = 0.0f;
  camera.zoom_goal = 0.0f;
  camera.zoom_rate = 0.0f;
  camera.RestoreFraming();
  camera.eye_lift_goal = 0.0f;
  // The rate is the negated lift, so the lift reaches its goal of 0 in one unit of time whatever
  // its size: a lift of 0.5 falls at 0.5.
  camera.eye_lift_rate = -camera.eye_lift;
  CCore* unit = CHUDController::Get().ControlledUnit();
  if (unit != nullptr && unit->GetHuman() != nullptr) {
    cameras.SetSoldier(unit->GetHuman(), 0.0f);
  } else if (unit != nullptr && unit->GetVehicle() != nullptr) {
    HUDStateMachineSetVehicleInactive();
    cameras.SetTarget(unit->GetVehicle());
  }
  if (shown_before == 1) camera.SetMatrix(camera.world);
  // Comes last so that the choice is made with the new target and matrix in place.
  cameras.SelectActiveCamera();
}

// ---- frame steps --------------------------------------------------------------------------

void CCinematicManager::UpdateKillCam(float step_seconds) { kill_cam.Update(step_seconds); }

// Each call uses up one count before the event may go. With a linger_count of 2, the first call
// leaves 1, the second 0, and the third deletes the event.
void CCinematicManager::ReapLingering() {
  for (CList<CCinematicEvent*>::Node* node = lingering.Head(); node != nullptr;) {
    // Saved now because the node may be removed before the loop moves on.
    CList<CCinematicEvent*>::Node* next = node->next;
    CCinematic* cinematic = node->value->AsCinematic();
    if (cinematic != nullptr && cinematic->Request().linger_count > 0) {
      --cinematic->Request().linger_count;
    } else {
      CCinematicEvent* event = node->value;
      lingering.RemoveNode(node);
      delete event;
    }
    node = next;
  }
}

void CCinematicManager::UpdateLoads() {
  TraceCall("CCinematicManager::UpdateLoads");
  // Polled first, so a load that has just ended moves its event on in this same call.
  CCinematicLibrary::PollLoads();
  for (CList<CCinematicEvent*>::Node* node = pending.Head(); node != nullptr;) {
    CList<CCinematicEvent*>::Node* next = node->next;
    CCinematicEvent* event = node->value;
    CCinematicDefinition* definition = event->definition;
    if (definition == nullptr || definition->HasFailed()) {
      // Its definition can never load: the event goes.
      pending.RemoveNode(node);
      delete event;
    } else if (definition->IsLoaded()) {
      // Unlinked before it is added elsewhere, so the event is in one list at a time and has one
      // owner. An event whose definition is neither loaded nor failed simply stays pending.
      pending.RemoveNode(node);
      (event->AsCinematic() != nullptr ? queued : running).PushBack(event);
    }
    node = next;
  }
}

// Steps every running event and takes out those that are finished, unless they are marked as kept;
// a kept event stays in the list and goes on being updated.
void CCinematicManager::UpdateRunning(float step_seconds) {
  for (CList<CCinematicEvent*>::Node* node = running.Head(); node != nullptr;) {
    CList<CCinematicEvent*>::Node* next = node->next;
    CCinematicEvent* event = node->value;
    event->Update(step_seconds);
    if (event->finished && !event->kept) {
      running.RemoveNode(node);
      CCinematic* cinematic = event->AsCinematic();
      // A positive linger_count delays the deletion: the event is no longer updated, but it stays
      // in memory until ReapLingering has counted it down.
      if (cinematic != nullptr && cinematic->Request().linger_count > 0) {
        lingering.PushBack(event);
      } else {
        delete event;
      }
    }
    node = next;
  }
}

void CCinematicManager::UpdateGroups(float step_seconds) {
  // Each group steps; a group left without members goes before the next
  // one steps.
  for (CList<CAmbientCinematicGroup*>::Node* node = groups.Head(); node != nullptr;) {
    // Saved first because RemoveGroup deletes both the group and its node.
    CList<CAmbientCinematicGroup*>::Node* next = node->next;
    node->value->Update(step_seconds);
    if (node->value->members.IsEmpty()) RemoveGroup(node->value->id);
    node = next;
  }
}

void CCinematicManager::UpdateCurrent(float step_seconds) {
  TraceCall("CCinematicManager::UpdateCurrent");
  UpdateKillCam(step_seconds);
}
// Lingering is therefore measured in calls of this step, not in seconds.
void CCinematicManager::ExpireEvents() {
  TraceCall("CCinematicManager::ExpireEvents");
  ReapLingering();
}
void CCinematicManager::UpdatePlaying(float step_seconds) {
  TraceCall("CCinematicManager::UpdatePlaying");
  UpdateRunning(step_seconds);
}
void CCinematicManager::UpdateUnitCinematic(float step_seconds) {
  TraceCall("CCinematicManager::UpdateUnitCinematic");
  UpdateGroups(step_seconds);
}

// ---- teardown -------------------------------------------------------------------------------

void CCinematicManager::UnloadCinematics() {
  TraceCall("CCinematicManager::UnloadCinematics");
  // Loads under way read from the streams released next, so they have to end first.
  CCinematicLibrary::FinishLoads();
  for (CAsyncFile** stream : {&common_stream_, &level_stream_}) {
    if (*stream != nullptr) (*stream)->Release();
    *stream = nullptr;
  }
  level_tables_ = CinematicFileTables{};
  common_tables_ = CinematicFileTables{};
  if (CSoundSystem* sound = CSoundSystem::Get()) {
    // Both banks are unloaded while their images still exist; the memory they were loaded from is
    // freed right after.
    sound->UnloadSoundBank(CrcStringConst("common"));
    sound->UnloadSoundBank(CrcStringConst("cinematic"));
  }
  MemFree(level_sound_image_);
  MemFree(common_sound_image_);
  // Cleared so that a later load or a second unload does not free the same memory again.
  level_sound_image_ = common_sound_image_ = nullptr;
  kill_cam.active.Clear();
  kill_cam.pending.Clear();
  kill_cam.current = nullptr;
  kill_cam.disabled = 0;
  DeleteLevelEvents();
  // Definitions still held outside the events (a handle's shared event
  // without a run, a failed load) go too: nothing of the level may
  // outlive the heap reset.
  CCinematicLibrary::DestroyAll();
  // Reset after the events are gone, so that nothing their destructors did to these values is
  // carried into the next level.
  next_event_id = 0;
  cinematic_space_count = 0;
  fade_hold_frames = 0;
  tint_on = tint_alpha = 0;
  letterbox_blend = letterbox_rate = fade_value = fade_rate = tint_time = 0.0f;
  next_group_id = 0;
  loaded_files = 0;
  files_asked_.clear();
}

// Checks that a teardown was complete. Besides the manager's own lists, streams and sound images
// it asks the library and the shared events for their counts, because a forgotten reference would
// show only there. Tables and counters are not looked at.
bool CCinematicManager::HoldsNothingOfALevel() const {
  return running.IsEmpty() && queued.IsEmpty() && pending.IsEmpty() && lingering.IsEmpty() && groups.IsEmpty() &&
         finished.IsEmpty() && !kill_cam.IsBusy() && CCinematicLibrary::Count() == 0 &&
         CCinematicLibrary::LoadingCount() == 0 && CCinematicLibrary::DeferredCount() == 0 &&
         CSharedEvent::LiveCount() == 0 && level_stream_ == nullptr && common_stream_ == nullptr &&
         level_sound_image_ == nullptr && common_sound_image_ == nullptr;
}

// ---- debug ----------------------------------------------------------------------------------

void CCinematicManager::OnDebugCommand(uint32_t hash) {
  // The field says "disabled", so the enabling command writes 0. A hash that matches none of the
  // four changes nothing.
  if (hash == CrcStringConst("cinematic.enablekillcam")) kill_cam.disabled = 0;
  if (hash == CrcStringConst("cinematic.disablekillcam")) kill_cam.disabled = 1;
  if (hash == CrcStringConst("cinematic.enableopforkillcam")) kill_cam.opfor = 1;
  if (hash == CrcStringConst("cinematic.disableopforkillcam")) kill_cam.opfor = 0;
}

namespace {
// A plain function the console can hold a pointer to; it passes the hash on to the manager.
void DebugCommand(CConsole&, uint32_t hash) { CCinematicManager::Get().OnDebugCommand(hash); }
}  // namespace

void CCinematicManager::RegisterDebugOptions() {
  CConsole& console = CConsole::Get();
  CCinematicManager& manager = Get();
  // The console keeps working on these two fields by address, which holds because the manager is a
  // static object that stays in place.
  CConsole::RegisterBool("cinematic.animations", "Enable Cinematic Animations", console, &manager.animations);
  CConsole::RegisterBool("cinematic.debugtext", "Toggle Cinematic debugging text", console, &manager.debug_text);
  // Commands arrive as hashes only, so these names must match the strings in OnDebugCommand letter
  // for letter.
  for (const char* name : {"cinematic.enablekillcam", "cinematic.disablekillcam", "cinematic.enableopforkillcam",
                           "cinematic.disableopforkillcam"})
    CConsole::RegisterCommand(name, nullptr, console, &DebugCommand);
}

void UpdateInGameCameraProp(const VornCamera*) {
  TraceCall("UpdateInGameCameraProp");
  // The world has stepped since the cameras updated: the prop camera takes
  // its body's new place, so the view published this frame shows it.
  CCameraSystem::Get().prop.FollowBody();
}

namespace {
enum : unsigned { kLeftOf = 1, kRightOf = 2, kAbove = 4, kBelow = 8 };
// Tells on which sides of the clip a point lies, one bit a side; a point on the edge counts as
// inside. For a clip from 0 to 100 both ways, (-5, 50) gives 1 and (120, 110) gives 2 + 8 = 10.
unsigned OutCode(const ScreenRect& clip, int32_t x, int32_t y) {
  unsigned code = 0;
  if (x < clip.left) code |= kLeftOf;
  if (x > clip.right) code |= kRightOf;
  if (y < clip.top) code |= kAbove;
  if (y > clip.bottom) code |= kBelow;
  return code;
}
}  // namespace

// Returns -1 when nothing of the rectangle is inside, 0 when all of it is, and 1 after cutting it;
// only the last changes rect. Left must not exceed right, nor top bottom. With a clip of 0 to 100
// both ways, left -10, top 20, right 50 and bottom 120 give the codes 1 and 8, so left becomes 0,
// bottom becomes 100 and the answer is 1.
int ClipScreenRect(const ScreenRect& clip, ScreenRect& rect) {
  const unsigned first = OutCode(clip, rect.left, rect.top);
  const unsigned second = OutCode(clip, rect.right, rect.bottom);
  // A shared bit means that both corners lie beyond the same side, so the whole rectangle does.
  if ((first & second) != 0) return -1;
  if ((first | second) == 0) return 0;
  // Each corner is tested only for its own two sides. Were the right edge left of the clip, the
  // left edge would be too, and the shared bit would have ended the call above.
  if (first & kLeftOf) rect.left = clip.left;
  if (first & kAbove) rect.top = clip.top;
  if (second & kRightOf) rect.right = clip.right;
  if (second & kBelow) rect.bottom = clip.bottom;
  return 1;
}
