// The human's own animation events: what every soldier and civilian does at
// the marked frames of its clips. The kinds handle their own events first
// and pass the rest here; nothing happens while the character's events are
// off. Event keys are the name hashes the clip data carries.
#include <cstring>

#include "audio/positional_sound.h"
#include "characters/human.h"
#include "cinematics/cinematic_manager.h"
#include "core/debug/log.h"
#include "core/debug/stand_in.h"
#include "core/time/clock.h"
#include "physics/character_mover.h"
#include "render/level_render.h"

namespace {

using HumanEventAction = void (*)(CHuman& human, uint32_t argument);

// One row of the table below. OnAnimationEvent compares hash with the event's key and, on a match,
// calls action with the character and the raw 32-bit argument. Each action reads that argument its
// own way, for example as a cue, a hand or a template hash, or ignores it.
struct HumanEventEntry {
  uint32_t hash;
  HumanEventAction action;
};

void OpenDoors(CHuman& human, uint32_t) { human.OpenDoorsOfFrontClip(); }
void CloseDoors(CHuman& human, uint32_t) { human.CloseDoorsOfFrontClip(); }
void FootstepAtCog(CHuman& human, uint32_t kind) { human.PlayFootstepAtBone(kBoneNodeCog, kind); }
void FootstepLeft(CHuman& human, uint32_t kind) { human.PlayFootstepAtBone(kBoneNodeLeftFoot, kind); }
void FootstepRight(CHuman& human, uint32_t kind) { human.PlayFootstepAtBone(kBoneNodeRightFoot, kind); }
// A sound at the character; dropped in slow motion.
void Sound(CHuman& human, uint32_t cue) {
  // A scale of exactly 1.0 still plays; 0.99 returns here, and the cue is not kept for later. The
  // footstep actions above make no such check themselves.
  if (CClock::GetGameClock().GetScale() < 1.0f) return;
  if (CSoundSource* source = human.GetSoundSource()) source->Play(cue);
}
void RideWithVehicle(CHuman& human, uint32_t) {
  human.SetStateFlag1(false);
  human.SetAttachedToVehicle(true);
}
// Any argument other than kHumanEventArgumentLeft, zero included, gives false, so the actions
// taking a hand have no error case for an unknown value.
bool LeftHand(uint32_t hand) { return hand == kHumanEventArgumentLeft; }
void Exhale(CHuman& human, uint32_t) { human.Exhale(); }
void StartSmoke(CHuman& human, uint32_t) { human.StartSmoke(); }
void LightCigarette(CHuman& human, uint32_t hand) { human.LightCigarette(LeftHand(hand)); }
void PutOutLight(CHuman& human, uint32_t) { human.PutOutLight(); }
void AttachCigarette(CHuman& human, uint32_t hand) { human.AttachCigarette(LeftHand(hand)); }
void AttachCigarettePack(CHuman& human, uint32_t hand) { human.AttachCigarettePack(LeftHand(hand)); }
void CigaretteInMouth(CHuman& human, uint32_t) { human.PutCigaretteInMouth(); }
void RemoveCigarette(CHuman& human, uint32_t) { human.RemoveCigarette(); }
void RemoveCigarettePack(CHuman& human, uint32_t) { human.RemoveCigarettePack(); }
void TakeClipProp(CHuman& human, uint32_t templateHash) { human.CreateClipProp(templateHash); }
void DropClipProp(CHuman& human, uint32_t) { human.DropClipProp(); }
void Die(CHuman& human, uint32_t) { human.SetHealthState(kHealthDead); }
void MoverOn(CHuman& human, uint32_t) {
  // A character without a mover passes through here unchanged, as in MoverOff.
  if (CCharacterMover* mover = human.Mover()) mover->SetEnabled(true);
}
void MoverOff(CHuman& human, uint32_t) {
  if (CCharacterMover* mover = human.Mover()) mover->SetEnabled(false);
}
// The script of the character's core learns that the clip reached its mark.
void NotifyScript(CHuman&, uint32_t) { NoteStandIn("CNPCScript::NotifyAnimationMark"); }
void MarkDynamic(CHuman& human, uint32_t) { CLevelRender::Get().MarkEntryDynamic(&human); }
// The character plays no part: the argument goes straight to the cinematic manager as the key.
void LaunchCinematicKey(CHuman&, uint32_t key) { CCinematicManager::Get().AnyRunningEventLaunches(key); }

// Searched from the top with the first match winning, so a second row with the same hash would
// never run. Otherwise the order of rows is free.
constexpr HumanEventEntry kHumanEvents[] = {
    {kHumanEventOpenDoors, &OpenDoors},
    {kHumanEventCloseDoors, &CloseDoors},
    {kHumanEventFootstep, &FootstepAtCog},
    {kHumanEventFootstepLeft, &FootstepLeft},
    {kHumanEventFootstepRight, &FootstepRight},
    {kHumanEventSound, &Sound},
    {kHumanEventRideWithVehicle, &RideWithVehicle},
    {kHumanEventExhale, &Exhale},
    {kHumanEventStartSmoke, &StartSmoke},
    {kHumanEventLightCigarette, &LightCigarette},
    {kHumanEventPutOutLight, &PutOutLight},
    {kHumanEventAttachCigarette, &AttachCigarette},
    {kHumanEventAttachCigarettePack, &AttachCigarettePack},
    {kHumanEventCigaretteInMouth, &CigaretteInMouth},
    {kHumanEventRemoveCigarette, &RemoveCigarette},
    {kHumanEventRemoveCigarettePack, &RemoveCigarettePack},
    {kHumanEventTakeClipProp, &TakeClipProp},
    {kHumanEventDropClipProp, &DropClipProp},
    {0x744E9D42u, &Die},
    {0xC6B3BFF4u, &MoverOn},
    {0xBEC0F08Du, &MoverOff},
    {0xB580183Bu, &NotifyScript},
    {0x31B26267u, &MarkDynamic},
    {0xF8284AC5u, &LaunchCinematicKey},
};

}  // namespace

void CHuman::OnAnimationEvent(uint32_t eventHash, uint32_t argument) {
  // Returning before the bookkeeping means that events_seen_, last_event_ and last_event_argument_
  // cover only events that arrived while events were on.
  if (events_off_ != 0) return;
  ++events_seen_;
  // Recorded before the search, so an event that matches no row is still counted and remembered,
  // though it runs no action.
  last_event_ = eventHash;
  float value;
  // Copies the bits without converting the number: 0x3F800000 is remembered as 1.0, while an
  // integer 1 becomes a tiny fraction. The action below still gets the untouched integer.
  std::memcpy(&value, &argument, 4);
  last_event_argument_ = value;
  for (const HumanEventEntry& entry : kHumanEvents) {
    if (entry.hash == eventHash) {
      entry.action(*this, argument);
      return;
    }
  }
}
