/*
 * Steps a radio line through opening, playing and closing, driven by Update's elapsed time and by
 * the line's cue going idle. The constructor takes its own references on source and line, so both
 * outlive the caller's; the open cue's handle is released when the line ends or, failing that, in
 * the destructor.
 */
#include "audio/vo_radio_playback.h"

#include "audio/positional_sound.h"
#include "audio/sound_handle.h"
#include "audio/vo_names.h"
#include "core/debug/log.h"

CVORadioPlayback::CVORadioPlayback(CSoundSource* source, CSoundHandle* line, bool own_radio)
    : own_radio(own_radio ? 1 : 0), source_(source), line_(line) {
  if (source_ != nullptr) source_->AddRef();
  if (line_ != nullptr) line_->AddRef();
  if (own_radio && source_ != nullptr) {
    open_cue_ = source_->PlayCueTracked(kVORadioOpenCue.hash);
    LOG_DEBUG("audio", "radio: opened (%s)", open_cue_ != nullptr ? kVORadioOpenCue.text : "no open cue");
  }
}

CVORadioPlayback::~CVORadioPlayback() {
  if (line_ != nullptr) line_->Release();
  if (open_cue_ != nullptr) open_cue_->Release();
  if (source_ != nullptr) source_->Release();
}

bool CVORadioPlayback::Update(float dt) {
  time += dt;
  if (state == kOpening) {
    if (time < kOpenSeconds) return false;
    if (line_ != nullptr) line_->Play();
    // Keeps the overshoot: at 0.52 s the line has counted 0.02 s.
    time -= kOpenSeconds;
    state = kPlaying;
  }
  if (state == kPlaying) {
    // A null line or one without a cue counts as ended, so the radio closes in this same call.
    if (line_ != nullptr && line_->Cue() != nullptr && !line_->Cue()->IsIdle()) return false;
    if (open_cue_ != nullptr) {
      open_cue_->Stop(false);
      open_cue_->Release();
      open_cue_ = nullptr;
    }
    state = kClosing;
    time = 0.0f;
  }
  if (own_radio != 0 && source_ != nullptr) {
    source_->PlayCue(kVORadioCloseCue.hash);
    LOG_DEBUG("audio", "radio: closed (%s)", kVORadioCloseCue.text);
  }
  return true;
}
