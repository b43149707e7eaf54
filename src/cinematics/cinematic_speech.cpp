/*
 * Starts the spoken lines of a cinematic's tracks and decides when they are over.
 * StartCommandSpeech is the common way in: a report goes to PlayCinematicLine, which picks a cue,
 * plays it on the 2D source and leaves its length in the track's timer, while other lines go to
 * the actor's own voice channel. StartRadioTalk and StartAnimatedSpeech set a pose or an animation
 * around that step and may put the line off. UpdateCommandSpeech then sets kEnded, judging by the
 * voice channel, the face animation or the timer; talk_state and kNoBodyPart tell it what the
 * start decided.
 */
#include "cinematics/cinematic_speech.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ai/ai_soldier.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "characters/animation/anim_command.h"
#include "characters/character_speech.h"
#include "characters/human.h"
#include "cinematics/cinematic.h"
#include "cinematics/cinematic_keywords.h"
#include "cinematics/cinematic_track.h"
#include "core/debug/log.h"
#include "core/locale/localized_text.h"
#include "core/text/crc_string.h"
#include "hud/text_panel.h"
#include "shell/player_records.h"
#include "shell/shell_services.h"
#include "world/core.h"
#include "world/world_services.h"

namespace {

// States of the radio talk, kept in the track's talk_state and written to the save stream as
// hashes. Changing a string here makes a saved state match nothing, and UpdateCommandSpeech then
// treats it as already talking.
constexpr uint32_t kEnterIdle = CrcStringConst("ENTER_IDLE");
constexpr uint32_t kStartTalking = CrcStringConst("START_TALKING");
constexpr uint32_t kTalking = CrcStringConst("TALKING");

// Idle pose ids the radio talk uses.
constexpr int32_t kPoseKnlRadio = 32;
// Each listening pose belongs to the radio pose one below it: 32 goes to 33 and 34 to 35 when the
// line is over.
constexpr int32_t kPoseKnlRadioListen = 33;
constexpr int32_t kPoseStdRadio = 34;
constexpr int32_t kPoseStdRadioListen = 35;

bool FacePlays(const CCinematicTrack& track) {
  const CHuman* human = track.ActorHuman();
  return human != nullptr && IsFaceAnimationPlaying(human);
}

// Whether the cinematic's subject is this console's: a subject of no
// player (or no subject at all) counts as local everywhere.
bool SubjectIsLocal(const CCinematicTrack& track) {
  CCore* subject = track.owner->Request().Subject();
  if (subject == nullptr || subject->player_id < 0) return true;
  const CPlayerRecord* local = CPlayerManager::Get().GetLocalPlayer();
  // With no local player there is nobody to compare with, so the line counts as local.
  return local == nullptr || local->player_id == subject->player_id;
}

// Adds text within the fixed line size and cuts what does not fit. With 63 characters used, 63 + 1
// reaches 64 and nothing is added; `line` must really have kCinematicLineSize bytes.
void Append(char* line, const char* text) {
  const size_t used = std::strlen(line);
  if (used + 1 >= kCinematicLineSize) return;
  std::snprintf(line + used, kCinematicLineSize - used, "%s", text);
}

}  // namespace

// Turns "go_*_01" with the voice "abc" into "go_abc_01". A null voice removes the mark and puts
// nothing in its place; later marks stay.
void ReplaceVoiceMark(char* line, const char* voice) {
  char* star = std::strchr(line, '*');
  if (star == nullptr) return;
  char after[kCinematicLineSize];
  // The tail is copied out first, because the voice name is written over the place where it
  // stands.
  std::snprintf(after, sizeof after, "%s", star + 1);
  *star = '\0';
  Append(line, voice != nullptr ? voice : "");
  Append(line, after);
}

// The channel plays while its line's time (the cue's length, counted down
// by the game step) runs, not while the sound device still sounds it: what
// the cinematic does next must not depend on the device's clock, or a replay
// or a loaded save would part from the run it follows.
bool SpeechChannelBusy(const CCinematicTrack& track) {
  CAISoldier* soldier = track.ActorSoldier();
  // A queued line counts as well, so a line that still waits with no duration set does not pass
  // for a finished one.
  return soldier != nullptr && (soldier->voice.duration > 0.0f || !soldier->voice.Queue().IsEmpty());
}

// Asks about the face animation alone, not the voice channel, and gives false for kinds that do
// not speak.
bool IsAnimationRunningAtEnd(const CCinematicTrack& track) {
  const int32_t kind = track.command->kind;
  if (kind != kCmdSay && kind != kCmdRadio && kind != kCmdSayAnimated) return false;
  return FacePlays(track);
}

// The line's subtitle goes to the subtitle panel; the log says whether the
// panel took it (a line without text shows nothing).
void ShowLineSubtitle(const CCinematicTrack& track, uint32_t speaker_key, const SubtitleRecord& record,
                      float seconds, const char* line) {
  CTextPanel& panel = CTextPanel::Panel(CTextPanel::kSubtitlePanel);
  // The growth of the queue during the call is the sign that the panel accepted the subtitle.
  const size_t before = panel.queue.size();
  panel.AddSubtitle(speaker_key, record, seconds, 0);
  if (panel.queue.size() > before)
    LOG_INFO("cinematics", "cinematic 0x%08X: subtitle of \"%s\" by 0x%08X%s for %.2f s", track.owner->name_hash, line,
             speaker_key, GetLocalizedText(speaker_key) != nullptr ? "" : " (no speaker name)",
             static_cast<double>(seconds));
  else
    LOG_INFO("cinematics", "cinematic 0x%08X: line \"%s\" has no subtitle text", track.owner->name_hash, line);
}

void PlayCinematicLine(CCinematicTrack& track, char* line) {
  const CCinematicActorRef& r2 = track.command->R2();
  // R2's sub name picks the speaker; without one, or when it is not found, the general report name
  // is shown and a '*' stays in the line.
  CCore* speaker = r2.sub_name_hash != 0 ? CSpawnManager::Get().FindCore(r2.sub_name_hash) : nullptr;
  uint32_t speaker_key = CrcStringConst("Charnames.Subtitles.Report");
  if (speaker != nullptr) {
    speaker_key = CrcString(CrcStringConst("charnames.subtitles."), speaker->GetName());
    if (const char* voice = GetSpeakerName(speaker->GetHuman())) ReplaceVoiceMark(line, voice);
  }
  // The entry is looked up by the line with its voice name filled in but without a variant suffix,
  // so this must come after the replacement and before the append below.
  const LipSyncEntry* entry = FindLipSyncTrack(CrcString(0, line));
  if (entry == nullptr) {
    LOG_INFO("cinematics", "cinematic 0x%08X: report \"%s\" has no face entry; nothing is played",
             track.owner->name_hash, line);
    return;
  }
  // Variant 2 makes "line" into "line.2"; zero or less leaves it as it is. The cue names below are
  // built from the result.
  if (entry->variant > 0) {
    char variant[16];
    std::snprintf(variant, sizeof variant, ".%d", static_cast<int>(entry->variant));
    Append(line, variant);
  }
  CSoundSystem* sound = CSoundSystem::Get();
  static constexpr const char* kPrefixes[] = {"Speech::", "Cinematic::", "Common::"};
  const int bank = entry->bank_kind == 0 ? 0 : entry->bank_kind == 1 ? 1 : 2;
  std::string cue_name = std::string(kPrefixes[bank]) + line;
  if (!entry->from_face_data && sound != nullptr) {
    // Without face data the bank is the first that holds the line.
    for (const char* prefix : kPrefixes) {
      // The prefixes are tried in array order, and if no bank has the cue the name chosen from
      // bank_kind stays.
      const std::string candidate = std::string(prefix) + line;
      if (sound->HasCue(CrcString(0, candidate.c_str()))) {
        cue_name = candidate;
        break;
      }
    }
  }
  CSoundSource* source = sound != nullptr ? sound->Default2DSource() : nullptr;
  CSoundHandle* handle = nullptr;
  const uint32_t cue = CrcString(0, cue_name.c_str());
  if (source != nullptr && cue != 0) handle = PrepareSoundCue(sound, cue, source);
  const bool local = SubjectIsLocal(track);
  SubtitleRecord record;
  record.text = entry->subtitle;
  if (handle != nullptr) {
    // The timer is set before the local test, so the track lasts as long on a console that does
    // not play the line. Without a handle it keeps its old value.
    track.timer = handle->CueLengthSeconds();
    if (local) {
      ShowLineSubtitle(track, speaker_key, record, track.timer, line);
      const std::string clean = cue_name + ".c";
      // A flagged line is swapped for its ".c" cue only if that cue exists; otherwise the first
      // one plays. The timer and the subtitle keep the first cue's length.
      if (entry->subtitle_flag > 0 && HideBleepedText() && sound->HasCue(CrcString(0, clean.c_str()))) {
        handle->Stop(true);
        handle->Release();
        handle = PrepareSoundCue(sound, CrcString(0, clean.c_str()), source);
        cue_name = clean;
      }
      // The swap may have returned no handle, hence the second null test here and before the
      // release.
      if (handle != nullptr) handle->Play();
    } else {
      handle->Stop(true);
    }
    if (handle != nullptr) handle->Release();
  } else if (local) {
    // With no cue to give a length, the subtitle is shown for one second.
    ShowLineSubtitle(track, speaker_key, record, 1.0f, line);
  }
  LOG_INFO("cinematics", "cinematic 0x%08X: report line \"%s\" (cue %s, %.2f s)%s", track.owner->name_hash, line,
           cue_name.c_str(), static_cast<double>(track.timer), local ? "" : " on another console");
}

// Works on a copy of the command's text, cut to 63 characters, since filling in the voice changes
// it. A report returns true even when PlayCinematicLine found nothing to play, so callers do not
// mark it skipped.
bool StartCommandSpeech(CCinematicTrack& track) {
  char line[kCinematicLineSize];
  std::snprintf(line, sizeof line, "%s", track.command->text != nullptr ? track.command->text : "");
  if (track.command->R2().name_hash == kCinematicReport) {
    PlayCinematicLine(track, line);
    return true;
  }
  CHuman* human = track.ActorHuman();
  if (std::strchr(line, '*') != nullptr) {
    // The mark needs the actor's own voice name, so a missing actor or a health state of 2 or more
    // refuses the line.
    if (human == nullptr || human->HealthState() >= 2) return false;
    ReplaceVoiceMark(line, human->GetSpeakerName());
  }
  CAISoldier* soldier = track.ActorSoldier();
  if (soldier == nullptr || soldier->IsOutOfAction()) return false;
  uint32_t flags = CAIVoiceLine::kExclusive;
  if (track.command->kind == kCmdRadio) flags |= CAIVoiceLine::kRadio;
  soldier->voice.SayAt(line, -1, 0, 1.0f, flags, nullptr);
  LOG_INFO("cinematics", "cinematic 0x%08X: %s says \"%s\"", track.owner->name_hash, track.Actor()->GetName(), line);
  return true;
}

// The listed numbers include 34 and 35, while 32 and 33 fall to the default, so an actor already
// in a radio pose keeps its stance: 35 gives 34, and 33 gives 32.
int32_t RadioPoseFor(const CHuman* human) {
  if (human == nullptr) return kPoseKnlRadio;
  switch (human->Pose()) {
    // Standing poses (the sighted and gunner families, carrying, tagged,
    // attention, wounded) take the standing radio pose.
    case 0: case 1: case 6: case 7: case 11: case 12: case 13: case 15: case 16: case 17: case 23: case 24:
    case 25: case 26: case 27: case 28: case 29: case 30: case 34: case 35: case 38: case 41:
      return kPoseStdRadio;
    default:
      return kPoseKnlRadio;
  }
}

void StartRadioTalk(CCinematicTrack& track) {
  CHuman* human = track.ActorHuman();
  CAISoldier* soldier = track.ActorSoldier();
  // An actor free to move only takes the pose here; UpdateCommandSpeech speaks the line once the
  // pose is reached.
  if (track.ActorAlive() && CinematicAnimationSwitch() && !CinematicSoldierBusy(track) && soldier != nullptr &&
      !soldier->IsCharacterLinked() && human != nullptr) {
    track.Clear(CCinematicTrack::kNoBodyPart);
    track.talk_state = kEnterIdle;
    human->SetPose(RadioPoseFor(human));
    return;
  }
  // No pose is possible, so the line starts at once and the flag keeps the listening pose from
  // being set at the end.
  track.Set(CCinematicTrack::kNoBodyPart);
  if (!StartCommandSpeech(track)) track.Set(CCinematicTrack::kSkipped | CCinematicTrack::kEnded);
  track.talk_state = kTalking;
}

bool StartAnimatedSpeech(CCinematicTrack& track) {
  CAISoldier* soldier = track.ActorSoldier();
  if (track.ActorAlive() && soldier != nullptr && !soldier->IsCharacterLinked() && CinematicAnimationSwitch()) {
    // A busy soldier is prepared first and the start put off: neither animation nor line has begun
    // when this returns false.
    if (CinematicSoldierBusy(track)) {
      PrepareSoldierForCommand(track);
      track.Set(CCinematicTrack::kDeferred);
      return false;
    }
    track.Clear(CCinematicTrack::kNoBodyPart);
    PlayCommandAnimation(track, track.command->R4().name_hash, track.command->R5().value, false);
  } else {
    track.Set(CCinematicTrack::kNoBodyPart);
  }
  // True means the start was not deferred, not that the line plays; a refused line ends the track
  // here.
  if (!StartCommandSpeech(track)) track.Set(CCinematicTrack::kSkipped | CCinematicTrack::kEnded);
  return true;
}

void UpdateCommandSpeech(CCinematicTrack& track, float dt) {
  const int32_t kind = track.command->kind;
  const bool talking = SpeechChannelBusy(track) || FacePlays(track);
  if (kind == kCmdSay) {
    if (track.ActorAlive()) {
      if (!talking) track.Set(CCinematicTrack::kEnded);
      return;
    }
    // Without a living actor the timer decides, which PlayCinematicLine set for a report. A timer
    // of 0.05 less a dt of 0.1 is -0.05 and ends the track; exactly zero waits one more update.
    track.timer = track.timer - dt;
    if (track.timer < 0.0f) track.Set(CCinematicTrack::kEnded);
    return;
  }
  if (!track.ActorAlive()) {
    track.Set(CCinematicTrack::kEnded);
    return;
  }
  CHuman* human = track.ActorHuman();
  if (kind == kCmdSayAnimated) {
    if (talking) return;
    // The line and the animation must both be over; with kNoBodyPart no animation was started, so
    // the line alone counts.
    if (track.Has(CCinematicTrack::kNoBodyPart) || AnimationSettled(human)) track.Set(CCinematicTrack::kEnded);
    return;
  }
  // The radio talk.
  if (track.talk_state == kEnterIdle) {
    const CAnimCommand* front = human != nullptr ? human->QueueHead() : nullptr;
    // The pose change is taken as done when the queue is empty or its front command has kind 0;
    // the line starts on the next update.
    if (front == nullptr || front->kind == 0) track.talk_state = kStartTalking;
    return;
  }
  if (track.talk_state == kStartTalking) {
    // A refused line sets only kSkipped here. The state still moves on, and a later update ends
    // the track when nothing is talking.
    if (!StartCommandSpeech(track)) track.Set(CCinematicTrack::kSkipped);
    track.talk_state = kTalking;
    return;
  }
  if (talking) return;
  // The listening pose follows only if the actor is still in the matching radio pose, so a pose
  // set by something else in between is left alone.
  if (CinematicAnimationSwitch() && !track.Has(CCinematicTrack::kNoBodyPart) && human != nullptr) {
    if (human->Pose() == kPoseKnlRadio) human->SetPose(kPoseKnlRadioListen);
    if (human->Pose() == kPoseStdRadio) human->SetPose(kPoseStdRadioListen);
  }
  track.Set(CCinematicTrack::kEnded);
}
