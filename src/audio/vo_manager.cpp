/*
 * Takes in voice-over messages, plays the event each one names and passes the message on through
 * the relay. Update advances the radio playbacks and then the events, whose firing posts messages
 * that return to this handler. Triggers are a second origin of messages: they add up the events
 * reported to NotifyTriggers and post when full. Reset empties the level's data, while the ids and
 * registrations made in the constructor remain for the next level.
 */
#include "audio/vo_manager.h"

#include "audio/positional_sound.h"
#include "audio/sound_system.h"
#include "audio/vo_radio_playback.h"
#include "core/debug/log.h"
#include "core/messages/message_dispatcher.h"
#include "core/messages/unique_id.h"
#include "core/text/crc_string.h"

CVOManager& CVOManager::Get() {
  static CVOManager manager;
  return manager;
}

CVOManager::CVOManager() : event_handler_(this, VOEventType(), &CVOManager::OnVOMessage) {
  // The ids have to be made before the receivers are registered under them.
  MakeUniqueId(listener_id_, kDefaultIdSource);
  MakeUniqueId(relay_id_, kDefaultIdSource);
  CMessageDispatcher& dispatcher = CMessageDispatcher::Get();
  dispatcher.RegisterReceiver(listener_, listener_id_);
  dispatcher.RegisterReceiver(relay_, relay_id_);
  dispatcher.RegisterHandler(event_handler_);
}

void CVOManager::Reset() {
  if (radio_source_ != nullptr) {
    radio_source_->Release();
    radio_source_ = nullptr;
  }
  radio_playbacks_.DeleteAll();
  relations_.Clear();
  // The loaded flag is not cleared here, so a message arriving after this finds no event but is
  // still relayed.
  events_.Clear();
  // The triggers are the level's.
  triggers.Clear();
  trigger_flags = 0;
}

CVOEvent* CVOManager::FindEvent(uint32_t name_hash) {
  for (CVOEvent& event : events_)
    if (event.name == name_hash) return &event;
  return nullptr;
}

CVOEvent* CVOManager::FindEventByName(const char* name) { return FindEvent(name != nullptr ? CrcString(0, name) : 0); }

// The pair is ordered: a relation from a to b is not found when asked for from b to a.
const VORelation* CVOManager::FindRelation(const CAISoldier* a, const CAISoldier* b) const {
  if (a == nullptr || b == nullptr) return nullptr;
  for (const VORelation& relation : relations_)
    if (relation.a == a && relation.b == b) return &relation;
  return nullptr;
}

void CVOManager::PushRelation(const VORelation& relation) { relations_.PushFront(relation); }

int CVOManager::OnVOMessage(CMessage& message) {
  return OnVOMessage(static_cast<VOEventMessage&>(message).payload);
}

int CVOManager::OnVOMessage(VOEventPayload& payload) {
  ++events_heard;
  last_event = payload.event;
  last_speaker = payload.subject;
  if (TablesLoaded()) {
    // Playing comes before relaying because Play fills in the payload that the subscribers
    // receive. An unknown event is relayed all the same.
    if (CVOEvent* event = FindEvent(payload.event)) event->Play(payload);
    SendVOMessage(relay_id_, listener_id_, payload);
  }
  return 4;
}

void CVOManager::Update(float dt) {
  for (CListNode<CVORadioPlayback*>* node = radio_playbacks_.Head(); node != nullptr;) {
    // Read before the node can be removed, after which its link may no longer be used.
    CListNode<CVORadioPlayback*>* next = node->next;
    if (node->value->Update(dt)) {
      delete node->value;
      radio_playbacks_.RemoveNode(node);
    }
    node = next;
  }
  if (!TablesLoaded()) return;
  for (CVOEvent& event : events_) event.Update(dt);
}

CSoundSource* CVOManager::GetRadioSource() {
  if (radio_source_ == nullptr) {
    CSoundSystem* sound = CSoundSystem::Get();
    // Nothing is stored on failure, so the next call tries again.
    if (sound == nullptr || !sound->Initialised()) return nullptr;
    radio_source_ = sound->Acquire2DSource(1);
    if (radio_source_ != nullptr) radio_source_->SetEffectSend(0);
  }
  return radio_source_;
}

void CVOManager::AddRadioPlayback(CSoundSource* source, CSoundHandle* line) {
  // Tells the playback whether it runs on the manager's shared radio source; a null source never
  // counts as that.
  const bool own = source != nullptr && source == radio_source_;
  radio_playbacks_.PushFront(new CVORadioPlayback(source, line, own));
}

void CVOManager::NotifyTriggers(uint32_t team_handle, uint32_t event_hash) {
  LOG_DEBUG("vo", "voice-over triggers: event %08X of team handle 0x%08X (%d triggers, %s)", event_hash, team_handle,
            triggers.Count(), (trigger_flags & kTriggersEnabled) != 0 ? "on" : "off");
  if ((trigger_flags & kTriggersEnabled) == 0) return;
  for (Trigger& trigger : triggers) {
    trigger.message.subject = 0;
    trigger.message.object = 0;
    // Set before any test, so a trigger that posts later names the team last reported, not the one
    // that first raised its count.
    trigger.message.actor = team_handle;
    // While a delay remains, events add nothing to the count.
    if (trigger.delay > 0.0f) continue;
    for (const Trigger::Row& row : trigger.events)
      if (row.event == event_hash) trigger.count += row.weight;
    // With a threshold of 3 and a count of 2, a weight of 2 makes 4: an armed trigger posts and
    // restarts from 0, losing the extra 1, while an unarmed one is held at 3. Once armed, that one
    // posts on the next call, whatever the event.
    if (trigger.count < trigger.threshold) continue;
    if (trigger.armed) {
      PostVOMessage(listener_id_, listener_id_, trigger.message);
      ++trigger_messages_posted;
      trigger.count = 0.0f;
    } else {
      trigger.count = trigger.threshold;
    }
  }
}
