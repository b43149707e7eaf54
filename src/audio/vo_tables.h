#pragma once
// The records of the voice-over tables ("VOAI.csv"): the events, each with
// its stimuli and candidate lines, and the relations between soldiers. The
// voice-over manager (audio/vo_manager.h) holds them for a level.
#include <cstddef>
#include <cstdint>

#include "audio/voice_over_events.h"
#include "core/containers/list.h"

class CAIActor;
class CAISoldier;
class CGameObject;

// One weighted stimulus of an event.
struct VOStimulus {
  uint32_t name = 0;  // the stimulus's name hash
  float weight = 0.0f;
};

// One candidate line of an event.
struct CVOLine {
  static constexpr size_t kSoundNameSize = 128;
  // Flag bits.
  static constexpr int32_t kInterruptible = 0x1;
  static constexpr int32_t kNeedsRelation = 0x2;
  static constexpr int32_t kNeedsTeamOfTwo = 0x4;

  // Plays the line for the payload (see vo_event_play.cpp); with delays
  // allowed a line with a delay waits for it first.
  void Play(const VOEventPayload& payload, bool delays_allowed);
  // Counts the delay timer down; the line plays when it runs out.
  void UpdateDelay(float step_seconds);

  uint32_t role = 0;             // the speaker role's hash, 0 for none
  CList<uint32_t> speakers;      // named speakers, by their units' object ids
  float priority = 0.0f;
  float chance = 0.0f;           // percent
  uint32_t kind = 0;             // the gesture kind's hash
  char sound[kSoundNameSize] = {};
  int32_t flags = 0;
  uint32_t follow_up = 0;        // the follow-up event's hash, 0 for none
  float delay = 0.0f;
  float delay_timer = 0.0f;
  VOEventPayload stored;         // the payload kept while the line waits
};

// One event: stimuli collect in the accumulator, which decays; the event
// fires at its threshold, plays its lines and rests for its cooldown.
struct CVOEvent {
  static constexpr int32_t kFlush = 0x1;
  static constexpr int32_t kRadio = 0x10;

  // Adds the weight of every stimulus pair of that hash (firing at the
  // threshold, once per pair that reaches it); nothing while cooling down.
  void Stimulate(uint32_t stimulus);
  // The same about an actor (its handle in the payload) or a unit.
  void StimulateFromActor(const CAIActor* actor, uint32_t stimulus);
  static void StimulateFromUnit(const CGameObject* unit, CVOEvent& event, uint32_t stimulus);
  // Without lines the accumulator stays at the threshold; otherwise it
  // drops to 0 and the event's message goes to the manager.
  void Fire();
  // Speaks the lines for the payload and starts the cooldown; nothing while
  // cooling down.
  void Play(VOEventPayload& message_payload);
  // The frame step: decay, cooldown, firing and the waiting lines.
  void Update(float step_seconds);

  uint32_t id = 0;
  uint32_t name = 0;
  float accumulator = 0.0f;
  float threshold = 0.0f;
  float decay = 0.0f;
  float cooldown = 0.0f;
  float cooldown_timer = 0.0f;
  float priority_bonus = 0.0f;
  float chance_bonus = 0.0f;
  CList<VOStimulus> stimuli;
  int32_t flags = 0;
  CList<CVOLine> lines;
  VOEventPayload payload;
};

// Soldier A may say a line about soldier B (line flag bit 1) once B's
// elapsed time has reached the value. The soldiers are compared, never
// read.
struct VORelation {
  const CAISoldier* a = nullptr;
  const CAISoldier* b = nullptr;
  float value = 0.0f;
};

// The sound name a speaker says: "*SoldierName" (any case) becomes the
// object soldier's name, and the ".u" variant is taken when the speaker's
// face data has it and the plain line is missing. `out` holds at least
// CVOLine::kSoundNameSize characters.
void ResolveVOSoundName(char* out, const char* sound, const CAISoldier* object, const CAISoldier* speaker);
