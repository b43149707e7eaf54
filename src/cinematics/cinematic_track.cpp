/*
 * Schedules one command row and saves or restores its state. Poll takes a track from waiting
 * through its start to its end, holding it back for its targets, its delay and a busy actor, and
 * then launches its dependents. The kind tests tell Poll whether to claim the actor and whether
 * control must be handed back. Actors, teams and vehicle events are held by id and looked up when
 * used, while tracks point at each other directly and the destructor unlinks them on both sides.
 */
#include "cinematics/cinematic_track.h"

#include <cmath>

#include "ai/ai_soldier.h"
#include "characters/human.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_keywords.h"
#include "cinematics/cinematic_manager.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "core/serial/serializable.h"
#include "core/math/vector3_arith.h"
#include "ai/ai_team.h"
#include "script/expression.h"
#include "world/anim_prop.h"
#include "world/core.h"
#include "world/game_object.h"

// ---- kind properties -------------------------------------------------------------------

bool CommandKindOccupiesNoActor(int32_t kind, uint32_t r3_name) {
  // False means the command claims its actor: Poll then waits for a busy soldier and raises its
  // count. Kinds not listed run beside whatever the actor is doing, as do the three look keywords
  // below; other looks claim the actor.
  switch (kind) {
    case kCmdAnimation:
    case kCmdAnchorAnimation:
    case kCmdVehicle:
    case kCmdVehicleTeam:
    case kCmdTeamMove:
    case kCmdMove:
    case kCmdMoveToNode:
    case kCmdRadio:
    case kCmdHold:
    case kCmdAmbientMode:
    case kCmdAmbientExclude:
    case kCmdSayAnimated:
      return false;
    case kCmdLook:
      return r3_name == kLookGlance || r3_name == kLookAt || r3_name == kLookStop;
    default:
      return true;
  }
}

// True for commands whose end makes Poll call TakeControl(false). Of the looks, only the turn
// does.
bool CommandKindTakesControl(int32_t kind, uint32_t r3_name) {
  switch (kind) {
    case kCmdVehicle:
    case kCmdVehicleTeam:
    case kCmdTeamMove:
    case kCmdMove:
    case kCmdMoveToNode:
      return true;
    case kCmdLook:
      return r3_name == kLookTurn;
    default:
      return false;
  }
}

bool CommandKindSurvivesKill(int32_t kind, uint32_t r3_name) {
  switch (kind) {
    case kCmdAnimation:
    case kCmdAnchorAnimation:
    case kCmdVehicle:
    case kCmdVehicleTeam:
    case kCmdSayAnimated:
      return true;
    case kCmdLook:
      return r3_name == kLookTurn;
    default:
      return false;
  }
}

// The track forms pass R3's hash for every kind; only the look reads it.
bool CommandKindOccupiesNoActor(const CCinematicTrack& track) {
  return CommandKindOccupiesNoActor(track.command->kind, track.command->R3().name_hash);
}
bool CommandKindTakesControl(const CCinematicTrack& track) {
  return CommandKindTakesControl(track.command->kind, track.command->R3().name_hash);
}
bool CommandKindSurvivesKill(const CCinematicTrack& track) {
  return CommandKindSurvivesKill(track.command->kind, track.command->R3().name_hash);
}

// ---- the track ---------------------------------------------------------------------------

CCinematicTrack::CCinematicTrack(CCinematicCommand* command_in, CCinematic* owner_in)
    : command(command_in), owner(owner_in) {}

CCinematicTrack::~CCinematicTrack() {
  // Must run while the command still exists, because SetTrigger reads its kind to decide about the
  // watcher.
  SetTrigger(nullptr, false);
  // The vehicle events this track kept go once they finish.
  for (uint32_t event_id : vehicle_events)
    if (CCinematicEvent* event = CCinematicManager::Get().FindEvent(static_cast<int32_t>(event_id))) event->kept = 0;
  while (CList<CCinematicTrack*>::Node* node = dependents.Head()) {
    CCinematicTrack* dependent = node->value;
    // The node is taken out before the delete, so the loop always goes on from a valid head. Each
    // dependent also removes itself from the waiters of the tracks it waits for, this one
    // included.
    dependents.RemoveNode(node);
    delete dependent;
  }
  // Tracks that still wait for this one forget it.
  for (CCinematicTrack* waiter : waiters) {
    for (CList<WaitEntry>::Node* node = waiter->wait_list.Head(); node != nullptr;) {
      // The next node is read first, as removing the current one would lose it.
      CList<WaitEntry>::Node* next = node->next;
      if (node->value.track == this) waiter->wait_list.RemoveNode(node);
      node = next;
    }
  }
  // The targets still listed are alive, since a target that is destroyed takes itself out of its
  // waiters' lists in the loop above.
  for (const WaitEntry& entry : wait_list) entry.track->waiters.Remove(this);
  delete command;
}

void CCinematicTrack::SetTrigger(CExpression* expression, bool watch) {
  if (trigger != nullptr) {
    // Whether a watcher is removed depends on the command's kind, not on the earlier `watch`. Pass
    // true for wait-for-trigger commands and false for others, or the watcher count goes out of
    // balance.
    if (command != nullptr && command->kind == kCmdWaitTrigger) trigger->RemoveWatcher();
    trigger->Release();
  }
  trigger = expression;
  if (trigger != nullptr) {
    trigger->AddRef();
    if (watch) trigger->AddWatcher();
  }
}

CCore* CCinematicTrack::Actor() const {
  return actor_id != 0 ? dynamic_cast<CCore*>(CSerializable::FindById(actor_id)) : nullptr;
}

void CCinematicTrack::SetActor(const CCore* core) { actor_id = core != nullptr ? CSerializable::GetId(core) : 0; }

// An actor that cannot be resolved stores id 0, so the one found earlier is forgotten.
CCore* CCinematicTrack::ResolveActorNow() {
  CCore* core = owner->ResolveActor(command->R2());
  SetActor(core);
  return core;
}

CAISoldier* CCinematicTrack::ActorSoldier() const {
  CCore* core = Actor();
  CAIActor* actor = core != nullptr ? core->GetAISoldier() : nullptr;
  return actor != nullptr ? static_cast<CAISoldier*>(actor->AsSoldier()) : nullptr;
}

CHuman* CCinematicTrack::ActorHuman() const {
  CCore* core = Actor();
  return core != nullptr ? core->GetHuman() : nullptr;
}

bool CCinematicTrack::ActorAlive() const {
  CAISoldier* soldier = ActorSoldier();
  return soldier != nullptr && !soldier->IsOutOfAction();
}

// The track itself is tested before its dependents, and the first match wins if a key occurs
// twice.
CCinematicTrack* CCinematicTrack::FindByKey(uint32_t key) {
  if (command->key == key) return this;
  for (CCinematicTrack* dependent : dependents)
    if (CCinematicTrack* found = dependent->FindByKey(key)) return found;
  return nullptr;
}

const char* CCinematicTrack::StateName() const {
  // EndAndSkip sets both bits, so skipped is tested before ended or it would never show for such a
  // track.
  if (Has(kSkipped)) return "skipped";
  if (Has(kEnded)) return "ended";
  if (Has(kDeferred)) return "deferred";
  if (Has(kStarted)) return "running";
  return "waiting";
}

void CCinematicTrack::Reset() {
  Clear(kStarted | kEnded | kSkipped | kDeferred);
  for (CCinematicTrack* dependent : dependents) dependent->Reset();
}

// No radius, or a subject without an AI soldier, means no limit. Past those tests the call also
// stores the actor's id and the team's handle, which TakeControl reads later.
bool CCinematicTrack::InRange() {
  if (command->radius <= 0.0f) return true;
  CCore* subject = owner->Request().Subject();
  CAIActor* subject_soldier = subject != nullptr ? subject->GetAISoldier() : nullptr;
  if (subject_soldier == nullptr) return true;
  CCore* actor = ResolveActorNow();
  CAITeam* team = FindTeamByCallsign(command->R2().name_hash);
  ai_handle = team != nullptr ? CSerializable::GetId(team) : 0;
  // Zero stays when neither an actor with a soldier nor a team is found, and the command then
  // counts as in range.
  float distance_sq = 0.0f;
  const Vector3 from = subject_soldier->GetPosition();
  if (actor != nullptr && actor->GetAISoldier() != nullptr) {
    distance_sq = vec3::DistanceSquared(actor->GetAISoldier()->GetPosition(), from);
  } else if (team != nullptr) {
    // Starts at the largest float so that the nearest member wins; a team without members stays
    // out of reach.
    distance_sq = 3.4028235e38f;
    team->ForEachMemberSoldier([&](CAIActor* member) {
      const float d = vec3::DistanceSquared(member->GetPosition(), from);
      if (d < distance_sq) distance_sq = d;
    });
  }
  // Squares are compared to save the root. With a radius of 10, a distance of 8 passes (100 > 64)
  // and exactly 10 does not.
  return command->radius * command->radius > distance_sq;
}

namespace {
// Sets or clears the hold bit of one soldier.
void SetHold(CAISoldier* soldier, bool on) {
  if (soldier == nullptr) return;
  soldier->flag_a = on ? soldier->flag_a | kSoldierNoSelfPreservation : soldier->flag_a & ~kSoldierNoSelfPreservation;
}
}  // namespace

CAITeam* CCinematicTrack::HandleTeam() const {
  return ai_handle != 0 ? dynamic_cast<CAITeam*>(CSerializable::FindById(ai_handle)) : nullptr;
}

// A team found by the handle goes before the actor, so one call changes either the team or the
// single soldier, not both.
void CCinematicTrack::TakeControl(bool on) {
  if (CAITeam* team = HandleTeam()) {
    team->SetBuddyFlag16(on);
  } else {
    SetHold(ActorSoldier(), on);
  }
}

// Runs once per frame and returns false when the track is to leave the active list. A command that
// ends during its own start is finished in the same call.
bool CCinematicTrack::Poll(float frame_seconds) {
  if (Has(kEnded)) return false;
  if (Has(kStarted)) {
    UpdateCommand(frame_seconds);
  } else {
    if (command->mode == CCinematicCommand::kModeAfterAll) {
      for (const WaitEntry& entry : wait_list) {
        // Skipped is tested before ended, so a target that is skipped but not yet ended already
        // skips this track if the link is an "and". This return launches no dependents.
        if (entry.track->Has(kSkipped) && entry.and_link != 0) {
          EndAndSkip();
          return false;
        }
        if (!entry.track->Has(kEnded)) return true;
      }
    }
    // Counts only once the targets have ended. A delay of 0.5 with frames of 0.2 leaves 0.3, then
    // 0.1, then -0.1, and the third poll goes on to the start.
    command->start_delay = command->start_delay - frame_seconds;
    if (command->start_delay > 0.0f) return true;
    // Resolved again on each try, so an actor that appears while the track waits is still found.
    CCore* actor = ResolveActorNow();
    CAIActor* ai = actor != nullptr ? actor->GetAISoldier() : nullptr;
    CAISoldier* soldier = ai != nullptr ? static_cast<CAISoldier*>(ai->AsSoldier()) : nullptr;
    if (soldier != nullptr && !CommandKindOccupiesNoActor(*this) && owner->Request().linger_count == 0) {
      // Another holder keeps the track waiting; the delay has run out by now, so it starts on the
      // first poll that finds the soldier free.
      if (soldier->cinematic_busy > 0) return true;
      ++soldier->cinematic_busy;
      // The id remembers whose count was raised, even if the track's actor changes later. Poll
      // does not lower the count at the end; that is left to Release.
      busy_holder_id = CSerializable::GetId(soldier);
    }
    StartCommand();
  }
  if (!Has(kEnded)) return true;
  // A cinematic that is winding down launches no followers, but control is still given back below.
  if (!owner->WindingDown()) {
    for (CCinematicTrack* dependent : dependents)
      if (dependent->command->mode != CCinematicCommand::kModeWith) owner->LaunchTrack(dependent, true);
  }
  if (CommandKindTakesControl(*this)) TakeControl(false);
  return false;
}

void CCinematicTrack::Release() {
  if (busy_holder_id == 0) return;
  auto* soldier = dynamic_cast<CAISoldier*>(CSerializable::FindById(busy_holder_id));
  // Cleared before the lookup, so a second call does nothing and the count is lowered once per
  // claim, also when the soldier is gone.
  busy_holder_id = 0;
  if (soldier == nullptr) return;
  // The count stops at zero: 2 becomes 1, and 1 or less becomes 0.
  soldier->cinematic_busy = static_cast<int8_t>(soldier->cinematic_busy > 1 ? soldier->cinematic_busy - 1 : 0);
}

// Pass 5 must read the same fields in the same order and widths as pass 4 writes them. Other
// passes only walk the dependents. A refused read leaves the track partly restored.
bool CCinematicTrack::Serialize(CBitStream& stream, int pass) {
  for (CCinematicTrack* dependent : dependents)
    if (!dependent->Serialize(stream, pass)) return false;
  if (pass == 4) {
    for (uint8_t bit : {kStarted, kEnded, kSkipped, kDeferred}) stream.WriteBool(Has(bit));
    WriteObjectRef(stream, Actor());
    WriteObjectRef(stream, trigger);
    stream.WriteBits(IdToWrite(ai_handle), 32);
    stream.WriteFloat(timer);
    stream.WriteBits(talk_state, 32);
    stream.WriteBool(Has(kNoBodyPart));
    // The count has eight bits, so of 300 events the first 255 are written and the loop stops
    // there.
    const uint32_t count = static_cast<uint32_t>(vehicle_events.Count() > 255 ? 255 : vehicle_events.Count());
    stream.WriteBits(count, 8);
    uint32_t written = 0;
    for (uint32_t event_id : vehicle_events) {
      if (written++ == count) break;
      stream.WriteBits(event_id & 0xFFFFu, 16);
    }
    stream.WriteBits(IdToWrite(busy_holder_id), 32);
    // What is left of the start delay (counted down in the command while
    // the track waits) and the object a camera track rides.
    stream.WriteFloat(command->start_delay);
    WriteObjectRef(stream, camera_object_id != 0 ? CSerializable::FindById(camera_object_id) : nullptr);
  } else if (pass == 5) {
    for (uint8_t bit : {kStarted, kEnded, kSkipped, kDeferred}) {
      if (stream.ReadBool()) {
        Set(bit);
      } else {
        Clear(bit);
      }
    }
    SetActor(ReadObjectRefAs<CCore>(stream));
    // The watch is not in the stream; it is derived from the command's kind, the same test
    // SetTrigger uses to remove it.
    SetTrigger(ReadObjectRefAs<CExpression>(stream), command->kind == kCmdWaitTrigger);
    ai_handle = stream.ReadBits(32);
    timer = stream.ReadFloat();
    talk_state = stream.ReadBits(32);
    if (stream.ReadBool()) {
      Set(kNoBodyPart);
    } else {
      Clear(kNoBodyPart);
    }
    const uint32_t count = stream.ReadBits(8);
    vehicle_events.Clear();
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t event_id = stream.ReadBits(16);
      // Only vehicle events are taken; anything else refuses the stream.
      CCinematicEvent* event = CCinematicManager::Get().FindEvent(static_cast<int32_t>(event_id));
      if (event == nullptr || event->type != kEventVehicle) return false;
      // Marks the event as kept by this track, which the destructor undoes.
      event->kept = 1;
      vehicle_events.PushBack(event_id);
    }
    busy_holder_id = stream.ReadBits(32);
    const float delay_left = stream.ReadFloat();
    // An infinite delay would never count down and the track would never start, so such a value
    // refuses the stream.
    if (!std::isfinite(delay_left)) return false;
    command->start_delay = delay_left;
    CAnimProp* camera_object = ReadObjectRefAs<CAnimProp>(stream);
    camera_object_id = camera_object != nullptr ? CSerializable::GetId(camera_object) : 0;
    // One test after the last field catches a stream that ended too early for this track.
    if (stream.GetPosition() > stream.GetSize()) return false;
  }
  return true;
}
