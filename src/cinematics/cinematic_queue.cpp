// The queue of in-engine cinematics that are loaded and started but wait
// for their start tests, and for player-bound ones the start message that
// every console applies at the same turn.
#include "app/game_status.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_definition.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "hud/hud_controller.h"
#include "net/game_messages.h"
#include "world/core.h"

// These are the start tests for a cinematic that ActivateEvent has just started. Precedence skips
// only the actor conflict test; the wait while soldiers have a primary target and the readiness of
// the actors still apply. UpdateQueued makes the same three tests for events that were already
// started, so a change here belongs there too.
bool CCinematicManager::MayPlayNow(CCinematic* cinematic) const {
  const CCinematicRequest& request = cinematic->Request();
  if (!request.Has(CCinematicRequest::kPrecedence) && cinematic->ConflictsWithRunning()) return false;
  if (request.HasSecond(CCinematicRequest::kWaitWhileEngaged) && AnySoldierHasPrimaryTarget()) return false;
  return cinematic->ActorsReady();
}

void CCinematicManager::UpdateQueued(float) {
  TraceCall("CCinematicManager::UpdateQueued");
  CCore* player_unit = CHUDController::Get().ControlledUnit();
  CAIActor* player_actor = player_unit != nullptr ? player_unit->GetAIActor() : nullptr;
  for (CList<CCinematicEvent*>::Node* node = queued.Head(); node != nullptr;) {
    // Read before the node can be unlinked below.
    CList<CCinematicEvent*>::Node* next = node->next;
    CCinematicEvent* event = node->value;
    if (event->finished || event->killed) {
      queued.RemoveNode(node);
      // An exclusive cinematic that waited for its load opened the
      // letterbox when it was added: it never played, so close it again.
      CCinematic* gone = event->AsCinematic();
      if (gone != nullptr && gone->Request().Has(CCinematicRequest::kExclusive) &&
          gone->Request().HasSecond(CCinematicRequest::kWaitForLoad))
        SetOverlay(false);
      delete event;
      node = next;
      continue;
    }
    CCinematic* cinematic = event->AsCinematic();
    // Other kinds of event have no request to test, so this loop leaves them in the queue.
    if (cinematic == nullptr) {
      node = next;
      continue;
    }
    const CCinematicRequest& request = cinematic->Request();
    CCore* subject = request.Subject();
    CAIActor* subject_actor = subject != nullptr ? subject->GetAIActor() : nullptr;
    bool may_start = true;
    // Stays true only for a request bound to neither the unit nor the actor. Such a cinematic
    // starts here at once; a bound one must go through the start message.
    bool local_only = true;
    if (request.Has(CCinematicRequest::kBoundToUnit)) {
      local_only = false;
      // Pointers are compared, so a request without a subject matches when the HUD controls no
      // unit.
      if (subject != player_unit) may_start = false;
    }
    if (request.Has(CCinematicRequest::kBoundToActor)) {
      local_only = false;
      if (subject_actor != player_actor) may_start = false;
    }
    // An event that is not started yet skips these tests, because ActivateEvent starts it and then
    // tests it through MayPlayNow.
    if (cinematic->IsStarted()) {
      if (!cinematic->ActorsReady()) may_start = false;
      if (!request.Has(CCinematicRequest::kPrecedence) && cinematic->ConflictsWithRunning()) may_start = false;
      if (request.HasSecond(CCinematicRequest::kWaitWhileEngaged) && AnySoldierHasPrimaryTarget()) {
        node = next;
        continue;
      }
    }
    if (!may_start) {
      node = next;
      continue;
    }
    if (local_only) {
      // Unlinked first, because ActivateEvent may delete the cinematic, append it to this queue
      // again or move it to the running list.
      queued.RemoveNode(node);
      ActivateEvent(cinematic);
    } else if (!CGameStatus::Get().HasPlayback() && cinematic->start_requested == 0) {
      // Every console starts it when the message is applied.
      SendGameMessage29(cinematic->id);
      // Keeps the message from being sent again on each frame until StartQueuedEvent clears the
      // mark.
      cinematic->start_requested = 1;
      LOG_DEBUG("cinematics", "cinematic event %u: start message sent", cinematic->id);
    }
    node = next;
  }
}

// Looks in the queue first, then among the members of the ambient groups. For a queued event, true
// means that the id was found and handed to ActivateEvent, which may still put it back in the
// queue.
bool CCinematicManager::StartQueuedEvent(int32_t id) {
  for (CList<CCinematicEvent*>::Node* node = queued.Head(); node != nullptr; node = node->next) {
    if (node->value->id != static_cast<uint32_t>(id)) continue;
    CCinematicEvent* event = node->value;
    CCinematic* cinematic = event->AsCinematic();
    if (cinematic == nullptr) return false;
    // Cleared before activation, so that an event put back in the queue can ask for its start
    // again.
    event->start_requested = 0;
    queued.RemoveNode(node);
    ActivateEvent(cinematic);
    LOG_INFO("cinematics", "queued cinematic event %d started", id);
    return true;
  }
  for (CAmbientCinematicGroup* group : groups) {
    for (CList<CCinematicEvent*>::Node* node = group->members.Head(); node != nullptr; node = node->next) {
      if (node->value->id != static_cast<uint32_t>(id)) continue;
      CCinematicEvent* member = node->value;
      member->start_requested = 0;
      // Groups with the same team hash are claimed together: a current_event other than -1 marks
      // the team as busy.
      for (CAmbientCinematicGroup* other : groups) {
        if (other->team_name_hash != group->team_name_hash) continue;
        // Another member of that team already plays.
        if (other->current_event != -1) return true;
        other->current_event = id;
      }
      if (member->definition == nullptr && !BindDefinition(member, true)) return false;
      // Loads within the call, since the member has to start now and does not pass through the
      // pending list.
      member->definition->LoadNow();
      if (!member->definition->IsLoaded()) return false;
      // Unlinked before the start, so that a failed start can delete the member without leaving
      // its pointer in the group.
      group->members.RemoveNode(node);
      if (!member->IsStarted() && !member->Start()) {
        delete member;
        return false;
      }
      // The member is started by now, so ActivateEvent skips MayPlayNow and puts it straight on
      // the running list.
      if (CCinematic* cinematic = member->AsCinematic()) ActivateEvent(cinematic);
      return true;
    }
  }
  return false;
}

// Takes over a cinematic that the caller has already unlinked: it is deleted when its start fails,
// otherwise it ends up queued or running.
bool CCinematicManager::ActivateEvent(CCinematic* cinematic) {
  // Read before Start, so that only a cinematic started by this call can be sent to the queue. For
  // one started earlier the tests are the caller's business.
  const bool was_started = cinematic->IsStarted();
  if (!was_started && !cinematic->Start()) {
    delete cinematic;
    return false;
  }
  if (!was_started && !MayPlayNow(cinematic)) {
    queued.PushBack(cinematic);
    return true;
  }
  // Done before the cinematic joins the running list, so a walk over that list does not meet the
  // cinematic itself.
  cinematic->InterruptSharing();
  running.PushBack(cinematic);
  const CCinematicRequest& request = cinematic->Request();
  if (request.Has(CCinematicRequest::kExclusive)) {
    kill_cam.Kill();
    SetOverlay(true);
  }
  if (request.Has(CCinematicRequest::kLockActors)) {
    std::vector<CGameObject*> actors;
    cinematic->GatherActors(&actors);
    SetActorsLocked(actors, true);
  }
  return true;
}
