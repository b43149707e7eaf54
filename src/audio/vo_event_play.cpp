// Voice-over events at play: stimuli fill an event's accumulator until it
// fires, a fired or posted event speaks its lines, and each line chooses its
// speakers and hands the speech to their voice records.
#include <cstring>
#include <strings.h>

#include "ai/actor_handle.h"
#include "ai/ai_soldier.h"
#include "ai/ai_team.h"
#include "ai/ai_voice.h"
#include "audio/vo_manager.h"
#include "audio/vo_names.h"
#include "audio/vo_speaker_roles.h"
#include "characters/character_speech.h"
#include "characters/soldier.h"
#include "core/debug/log.h"
#include "core/serial/serializable.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "world/game_object.h"

namespace {

// The weapon clip the "hold" kind plays before its line.
constexpr int32_t kHoldClip = 44;

// Id 0 means no soldier and skips the lookup.
const CAISoldier* SoldierOfId(uint32_t id) {
  return id != 0 ? GetUnitAISoldier(CSerializable::FindById(id)) : nullptr;
}

// The soldier's seconds in play (its unit's running total).
float ElapsedSeconds(const CAISoldier* soldier) {
  const CGameObject* unit = soldier->GetUnit();
  return unit != nullptr ? unit->stats.total : 0.0f;
}

// The source and its two buddy teams count at least two members.
bool TeamOfTwo(CAITeam* source) {
  int members = source->CountMembers(false);
  for (CAITeam* buddy : source->buddy_teams)
    if (buddy != nullptr) members += buddy->CountMembers(false);
  return members >= 2;
}

// The relation and team conditions apply only when the payload supplied a subject or a source
// team; without them the matching flag is ignored.
bool SpeakerQualifies(const CVOLine& line, CAISoldier* soldier, const CAISoldier* subject, CAITeam* source) {
  if (soldier == nullptr || !soldier->IsActive()) return false;
  if (subject != nullptr && (line.flags & CVOLine::kNeedsRelation) != 0) {
    const VORelation* relation = CVOManager::Get().FindRelation(soldier, subject);
    // A relation value of 30 keeps the speaker silent until the subject's total reaches 30
    // seconds; no relation at all also refuses.
    if (relation == nullptr || relation->value > ElapsedSeconds(subject)) return false;
  }
  if ((line.flags & CVOLine::kNeedsTeamOfTwo) != 0 && source != nullptr && !TeamOfTwo(source)) return false;
  // A line without a sound still qualifies if it has a kind, since the kind alone can make the
  // soldier act.
  return line.sound[0] != '\0' || line.kind != kVOKindNone.hash;
}

// Hands the line to the speaker's voice record as its kind asks.
void QueueLine(const CVOLine& line, CAISoldier* soldier, const char* name, const VOEventPayload& payload) {
  const float priority = line.priority + payload.priority_bonus;
  uint32_t flags = CAIVoiceLine::kSpeakerPrefix;
  // A line that may not be interrupted holds its priority against equals.
  if ((line.flags & CVOLine::kInterruptible) == 0) flags |= CAIVoiceLine::kExclusive;
  if ((payload.flags & kVOPayloadRadio) != 0) flags |= CAIVoiceLine::kRadio;
  const Vector3 at{payload.position[0], payload.position[1], payload.position[2]};
  if (line.kind == kVOKindHold.hash) {
    if (auto* character = dynamic_cast<CSoldier*>(soldier->GetUnit())) {
      float length = 0.0f;
      character->PlayWeaponClip(kHoldClip, &length);
    }
  }
  // The line at the payload's place: the speaker looks (or points) there.
  const bool placed = line.kind == kVOKindAtPlace.hash || line.kind == kVOKindPoint.hash;
  soldier->voice.SayAt(name, -1, 0, priority, flags, placed ? &at : nullptr);
}

}  // namespace

// Writes the cue name for this speaker into `out`, which must hold kSoundNameSize bytes. The plain
// name wins if the speaker has a lip-sync track for it, then the ".u" variant if that has one; if
// neither does, the plain name stays.
void ResolveVOSoundName(char* out, const char* sound, const CAISoldier* object, const CAISoldier* speaker) {
  constexpr size_t kSize = CVOLine::kSoundNameSize;
  std::strncpy(out, sound != nullptr ? sound : "", kSize - 1);
  // strncpy writes no terminator when the text fills the space it is given.
  out[kSize - 1] = '\0';
  if (object != nullptr && strcasecmp(out, "*SoldierName") == 0) {
    std::strncpy(out, GetCharacterName(object->GetUnit()), kSize - 1);
    out[kSize - 1] = '\0';
  }
  const char* voice = speaker != nullptr ? GetSpeakerName(speaker->GetUnit()) : "";
  char cue[CAIVoice::kCueNameSize];
  const bool plain_found = FormatSpeakerCueName(cue, sizeof cue, voice, out) && FindLipSyncTrack(CrcString(0, cue));
  // The ".u" variant stands in for a line the speaker's face data lacks.
  if (plain_found) return;
  char variant[kSize];
  std::strncpy(variant, out, kSize - 1);
  variant[kSize - 1] = '\0';
  if (!AppendCueText(variant, sizeof variant, ".u")) return;
  if (FormatSpeakerCueName(cue, sizeof cue, voice, variant) && FindLipSyncTrack(CrcString(0, cue)))
    std::memcpy(out, variant, kSize);
}

// --- CVOLine ---

void CVOLine::Play(const VOEventPayload& payload, bool delays_allowed) {
  CVOManager& manager = CVOManager::Get();
  CAITeam* source = payload.actor != 0 ? CActorHandle::Resolve(payload.actor) : nullptr;
  // The chance: a presentation draw.
  const uint32_t draw = CGameRandom::Get().Generator(CGameRandom::kSound).NextU32();
  // Scales the draw to 0..100: 0x80000000 gives 50, so a chance of 40 fails, but passes with a
  // bonus of 20. A sum of 100 always passes, because the roll cannot exceed 100.
  const float roll = static_cast<float>(draw) * 0x1p-32f * 100.0f;
  if (roll > payload.chance_bonus + chance) return;
  if (delays_allowed && delay > 0.0f) {
    // The payload is copied because the caller's message will not outlive the wait. UpdateDelay
    // later calls Play again, which draws the chance anew. Another play during the wait replaces
    // the stored payload and restarts the timer.
    delay_timer = delay;
    stored = payload;
    return;
  }
  CList<CGameObject*> units;
  ResolveVOSpeakers(role, payload, units, false);
  // The units listed by id join those found by role; ids that no longer resolve to a game object
  // are skipped.
  for (uint32_t id : speakers) {
    if (auto* unit = dynamic_cast<CGameObject*>(CSerializable::FindById(id))) units.PushBack(unit);
  }
  const CAISoldier* subject = SoldierOfId(payload.subject);
  const CAISoldier* object = SoldierOfId(payload.object);
  const CAISoldier* last_speaker = nullptr;
  for (CGameObject* unit : units) {
    CAISoldier* soldier = GetUnitAISoldier(unit);
    if (!SpeakerQualifies(*this, soldier, subject, source)) continue;
    char name[kSoundNameSize];
    // Resolved for each speaker separately, as the choice of the ".u" variant depends on that
    // speaker's voice.
    ResolveVOSoundName(name, sound, object, soldier);
    // Only the bonus is compared, not the line's own priority: a bonus of 2 leaves the queue alone
    // when the voice's current priority is 3.
    if ((payload.flags & kVOPayloadFlush) != 0 && payload.priority_bonus <= soldier->voice.current_priority)
      soldier->voice.FlushQueue(payload.priority_bonus);
    LOG_DEBUG("audio", "voice-over: event %08X line \"%s\" given to soldier %08X, priority %.2f", payload.event, name,
              soldier->name_hash, static_cast<double>(priority + payload.priority_bonus));
    QueueLine(*this, soldier, name, payload);
    last_speaker = soldier;
    ++manager.lines_spoken;
    manager.last_line_speaker = CSerializable::GetId(unit);
    std::memcpy(manager.last_line, name, sizeof manager.last_line);
  }
  if (follow_up == 0) return;
  // The follow-up is posted as a message, so its event applies its own cooldown, chances and
  // bonuses. It goes out even if nobody qualified, and then keeps the incoming position; otherwise
  // it takes place where the last speaker stands.
  VOEventPayload next = payload;
  next.event = follow_up;
  if (last_speaker != nullptr) {
    const Vector3 at = last_speaker->GetPosition();
    next.position[0] = at.x;
    next.position[1] = at.y;
    next.position[2] = at.z;
  }
  PostVOMessage(manager.GetListenerId(), manager.GetListenerId(), next);
}

void CVOLine::UpdateDelay(float step_seconds) {
  // Zero or less means nothing is waiting. Testing before the subtraction makes a wait end once,
  // and passing false below keeps the line from starting its delay over.
  if (delay_timer <= 0.0f) return;
  delay_timer -= step_seconds;
  if (delay_timer <= 0.0f) Play(stored, false);
}

// --- CVOEvent ---

void CVOEvent::Stimulate(uint32_t stimulus) {
  // Stimuli that arrive during the cooldown are lost, not saved up.
  if (cooldown_timer > 0.0f) return;
  for (const VOStimulus& pair : stimuli) {
    if (pair.name != stimulus) continue;
    // With a weight of 0.4 and a threshold of 1, the third stimulus brings the sum to 1.2 and
    // fires, if nothing decayed in between.
    accumulator += pair.weight;
    if (accumulator >= threshold) Fire();
  }
}

void CVOEvent::StimulateFromActor(const CAIActor* actor, uint32_t stimulus) {
  // The payload is overwritten even if the event does not fire now, so a later firing speaks for
  // the most recent source of a stimulus.
  payload.subject = 0;
  payload.object = 0;
  payload.actor = CActorHandle::FromActor(actor);
  Stimulate(stimulus);
}

void CVOEvent::StimulateFromUnit(const CGameObject* unit, CVOEvent& event, uint32_t stimulus) {
  const CAISoldier* soldier = GetUnitAISoldier(unit);
  if (soldier == nullptr) return;
  // The music intensity event takes no stimuli from soldiers without a team.
  if (event.name == kVONameMusicIntensity.hash && soldier->GetTeam() == nullptr) return;
  event.payload.subject = CSerializable::GetId(unit);
  event.payload.object = 0;
  event.payload.actor = CActorHandle::FromActor(soldier);
  event.Stimulate(stimulus);
}

void CVOEvent::Fire() {
  if (lines.IsEmpty()) {
    // An event without lines posts nothing and holds its level at the threshold, where
    // FindVOEventLevel can read it; from there it only changes by decay or new stimuli.
    accumulator = threshold;
    return;
  }
  // The cooldown does not start here but in Play, once the posted message has come back through
  // the manager.
  accumulator = 0.0f;
  PostVOMessage(CVOManager::Get().GetListenerId(), id, payload);
}

void CVOEvent::Play(VOEventPayload& message_payload) {
  if (cooldown_timer != 0.0f) return;
  // These writes go into the message itself, so the relay's subscribers see the event's bonuses
  // and flags too. A message refused by the cooldown above is relayed unchanged.
  message_payload.priority_bonus = priority_bonus;
  message_payload.chance_bonus = chance_bonus;
  // Incoming radio and flush bits are discarded in favour of the event's own; the other bits pass
  // through.
  uint8_t bits = static_cast<uint8_t>(message_payload.flags & ~(kVOPayloadRadio | kVOPayloadFlush));
  if ((flags & kRadio) != 0) bits |= kVOPayloadRadio;
  if ((flags & kFlush) != 0) bits |= kVOPayloadFlush;
  message_payload.flags = bits;
  for (CVOLine& line : lines) line.Play(message_payload, true);
  // Starts even if no line found a speaker.
  cooldown_timer = cooldown;
  ++CVOManager::Get().events_played;
}

void CVOEvent::Update(float dt) {
  // A negative decay makes the level grow, even from zero: at -0.1 a second, a threshold of 1 is
  // reached in about ten seconds without any stimulus.
  if (accumulator > 0.0f || decay < 0.0f) {
    accumulator -= decay * dt;
    if (accumulator < 0.0f) accumulator = 0.0f;
  }
  if (cooldown_timer > 0.0f) {
    cooldown_timer -= dt;
    // Play refuses on any value other than 0, so the timer must end at exactly 0 and not below it.
    if (cooldown_timer < 0.0f) cooldown_timer = 0.0f;
  }
  if (accumulator >= threshold) Fire();
  // Waiting lines count down regardless of the event's cooldown, which usually runs at the same
  // time.
  for (CVOLine& line : lines) line.UpdateDelay(dt);
}
