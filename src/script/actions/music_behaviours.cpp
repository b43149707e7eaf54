/*
 * Lets script records steer the interactive music, mute a placed sound emitter and log a fog
 * switch. Active music states form a stack, doubly linked through below_ and above_, with its top
 * in g_music_top. Each push or pop works out the limits and the cue again by walking down from the
 * top. The links must stay mutual, since states point at each other without owning one another.
 * The ambient sound behaviour keeps no emitter pointer and looks it up by hash on every use.
 */
#include "script/actions/music_behaviours.h"

#include <algorithm>
#include <cstdio>

#include "audio/interactive_music.h"
#include "audio/sound_emitters.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/serial/object_ref.h"
#include "effects/effects_services.h"
#include "script/actions/behaviour_lookups.h"
#include "script/behaviour_params.h"
#include "script/npc/entity_script.h"
#include "script/script_records.h"

REGISTER_SCRIPT_DESCRIPTOR(CSetMusicState, "[CSetMusicStateDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CAmbientSoundBehavior, "[CAmbientSoundDescriptor]")
REGISTER_SCRIPT_DESCRIPTOR(CToggleFOW, "[CToggleFOWDescriptor]")

namespace {

// Null while the stack is empty. It does not own the state; the destructor unlinks a state so that
// this never points at a destroyed one.
CSetMusicState* g_music_top = nullptr;

bool BitsLeft(const CBitStream& stream, uint32_t bits) {
  return uint64_t{stream.GetPosition()} + bits <= stream.GetSize();
}

// A percentage of the record times 100, in 64 bits so that no record value
// overflows before the clamp.
int32_t ToLevel(int32_t percent) {
  // 75 becomes 7500, a negative percentage becomes 0, and anything too large ends at kLevelRange.
  const int64_t level = int64_t{percent} * 100;
  return static_cast<int32_t>(std::clamp<int64_t>(level, 0, CSetMusicState::kLevelRange));
}

}  // namespace

// --- CSetMusicState ----------------------------------------------------------------

CSetMusicState::CSetMusicState() {
  // Reactivating states stay in the stack when another is pushed over them; Activate drops a
  // covered state whose flag is off.
  SetReactivates(true);
  deactivate_on_rearm_ = 1;
}

CSetMusicState::~CSetMusicState() { Unlink(); }

CSetMusicState* CSetMusicState::Top() { return g_music_top; }

// Takes the stack apart without deleting a state or touching the music. The link downwards is read
// before it is cleared, and kMaxDepth ends the walk even if the links form a ring.
void CSetMusicState::ResetStack() {
  CSetMusicState* state = g_music_top;
  g_music_top = nullptr;
  for (int i = 0; state != nullptr && i < kMaxDepth; ++i) {
    CSetMusicState* below = state->below_;
    state->below_ = nullptr;
    state->above_ = nullptr;
    state = below;
  }
}

void CSetMusicState::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CSetMusicState> kKeys[] = {
      {"SetMinMax", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CSetMusicState, set_min_max_)},
      {"MaxIntensity", ParamKind::kInt, BEHAVIOUR_PARAM(CSetMusicState, max_intensity_)},
      {"MinIntensity", ParamKind::kInt, BEHAVIOUR_PARAM(CSetMusicState, min_intensity_)},
      {"SetMusic", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CSetMusicState, set_music_)},
      {"Immediately", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CSetMusicState, immediately_)},
      {"Music", ParamKind::kHash, BEHAVIOUR_PARAM(CSetMusicState, music_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

// A state alone on the stack has no neighbours, so the test for the top is needed besides the
// links.
bool CSetMusicState::OnStack() const { return g_music_top == this || below_ != nullptr || above_ != nullptr; }

// Joins the two neighbours: with A under B under C, removing B leaves C above A. A neighbour is
// changed only if it points back here. The top must move before the links are cleared, or the rest
// of the stack would be lost. On a state off the stack it changes nothing.
void CSetMusicState::Unlink() {
  if (above_ != nullptr && above_->below_ == this) above_->below_ = below_;
  if (below_ != nullptr && below_->above_ == this) below_->above_ = above_;
  if (g_music_top == this) g_music_top = below_;
  below_ = nullptr;
  above_ = nullptr;
}

// Finds the nearest state, from this one downwards, that sets the limits or the music. The two are
// searched separately: a top that sets only a cue plays it within the limits of a state further
// down. Null means that none within kMaxDepth sets it.
const CSetMusicState* CSetMusicState::FindSetter(bool limits) const {
  const CSetMusicState* state = this;
  for (int i = 0; state != nullptr && i < kMaxDepth; ++i, state = state->below_)
    if ((limits ? state->set_min_max_ : state->set_music_) != 0) return state;
  return nullptr;
}

int32_t CSetMusicState::EffectiveMaximum() const {
  const CSetMusicState* setter = FindSetter(true);
  return setter != nullptr ? setter->max_intensity_ : kDefaultMaximum;
}

int32_t CSetMusicState::EffectiveMinimum() const {
  const CSetMusicState* setter = FindSetter(true);
  return setter != nullptr ? setter->min_intensity_ : 0;
}

// Without a setter the music's current cue is handed back to it, so the intensity limits can
// change without choosing another cue.
uint32_t CSetMusicState::EffectiveCue() const {
  const CSetMusicState* setter = FindSetter(false);
  return setter != nullptr ? setter->music_ : CInteractiveMusic::Get().CurrentCue();
}

// The search starts at this state, so states above it are ignored; the music is right only when
// this is called on the top.
void CSetMusicState::Apply() const {
  CInteractiveMusic& music = CInteractiveMusic::Get();
  music.SetIntensityLimits(ToLevel(EffectiveMaximum()), ToLevel(EffectiveMinimum()));
  music.PlayCue(EffectiveCue());
}

void CSetMusicState::ApplyDefaults() {
  CInteractiveMusic& music = CInteractiveMusic::Get();
  // These are already levels, not percentages, and so do not pass through ToLevel.
  music.SetIntensityLimits(kLevelRange, 0);
  music.PlayCue(music.CurrentCue());
}

void CSetMusicState::Activate(bool on) {
  SetActivated(on);
  if (on) {
    OnActivate();
    // A state that is pushed again leaves its old place first; otherwise it could become its own
    // neighbour.
    Unlink();
    // A one-shot state does not survive being covered.
    if (g_music_top != nullptr && !g_music_top->Reactivates()) g_music_top->Unlink();
    below_ = g_music_top;
    if (below_ != nullptr) below_->above_ = this;
    g_music_top = this;
    LOG_INFO(logcat::kScript, "music state 0x%08X pushed: intensity %d..%d, cue 0x%08X", NameHash(),
             ToLevel(EffectiveMinimum()), ToLevel(EffectiveMaximum()), EffectiveCue());
    Apply();
    Finish();
    return;
  }
  // A state already dropped from the stack, such as a covered one-shot, must not disturb the music
  // when it is deactivated.
  if (!OnStack()) return;
  Unlink();
  LOG_INFO(logcat::kScript, "music state 0x%08X popped; %s", NameHash(),
           g_music_top != nullptr ? "the state below drives the music" : "the music's defaults return");
  // The top is applied again even when the popped state lay further down, since that state may
  // have supplied the limits or the cue.
  if (g_music_top != nullptr) {
    g_music_top->Apply();
  } else {
    ApplyDefaults();
  }
}

void CSetMusicState::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  if (pass == 2) {
    WriteObjectRef(stream, below_);
    WriteObjectRef(stream, above_);
  } else if (pass == 3) {
    // Each reference takes at least its presence bit.
    if (!BitsLeft(stream, 2)) return NoteScriptLoadFault("a music state's stack links");
    // The references must be read in the order pass 2 wrote them, below first.
    CSetMusicState* below = ReadObjectRefAs<CSetMusicState>(stream);
    CSetMusicState* above = ReadObjectRefAs<CSetMusicState>(stream);
    // The top is given up here and set again in pass 5 from the saved bit.
    if (g_music_top == this) g_music_top = nullptr;
    // A link to itself would make the walk down the stack circle, so it is dropped.
    below_ = below != this ? below : nullptr;
    above_ = above != this ? above : nullptr;
  } else if (pass == 4) {
    stream.WriteBits(g_music_top == this ? 1u : 0u, 1);
  } else if (pass == 5) {
    if (!BitsLeft(stream, 1)) return NoteScriptLoadFault("a music state");
    // Every state's links are read by now: a link its neighbour does not
    // return is dropped, so no state keeps a pointer nobody unlinks.
    if (below_ != nullptr && below_->above_ != this) below_ = nullptr;
    if (above_ != nullptr && above_->below_ != this) above_ = nullptr;
    if (stream.ReadBits(1) != 0) {
      g_music_top = this;
      Apply();
    } else if (g_music_top == this) {
      g_music_top = nullptr;
    }
  }
}

std::string CSetMusicState::DescribeState() const {
  char line[160];
  // Shows this state's own percentages, unclamped, whereas the log line in Activate gives the
  // levels in effect.
  std::snprintf(line, sizeof line, "%s%s%s; limits %d..%d%%%s, cue 0x%08X%s", g_music_top == this ? "top" : "",
                g_music_top != this && OnStack() ? "on the stack" : "", OnStack() ? "" : "off the stack",
                min_intensity_, max_intensity_, set_min_max_ ? "" : " (not set)", music_,
                set_music_ ? "" : " (not set)");
  return line;
}

// --- CAmbientSoundBehavior ------------------------------------------------------------

CAmbientSoundBehavior::CAmbientSoundBehavior() { deactivate_on_rearm_ = 1; }

// Returns the first positional emitter with this cue and passes over other kinds that share it. A
// hash of 0 counts as no sound. As the list is searched each time, an emitter no longer in it is
// simply not found.
CSoundEmitter* CAmbientSoundBehavior::FindEmitter() const {
  if (sound_ == 0) return nullptr;
  for (CSoundEmitter* emitter : SoundEmitters())
    if (emitter->CueHash() == sound_ && dynamic_cast<CPositionalSoundEmitter*>(emitter) != nullptr) return emitter;
  return nullptr;
}

void CAmbientSoundBehavior::Silence(bool silent) const {
  CSoundEmitter* emitter = FindEmitter();
  if (emitter == nullptr) return;
  emitter->SetMuted(silent);
}

void CAmbientSoundBehavior::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CAmbientSoundBehavior> kKeys[] = {
      {"Sound", ParamKind::kHash, BEHAVIOUR_PARAM(CAmbientSoundBehavior, sound_)},
  };
  if (!ReadParamTable(*this, kKeys, key, value)) return;
  if (FindEmitter() == nullptr) {
    LogUnresolvedName(*this, "Sound", sound_, "positional sound emitter");
    return;
  }
  // The emitter is muted as soon as its name is read, so it stays silent until the behaviour is
  // activated. This needs the emitter to exist by then.
  Silence(true);
}

void CAmbientSoundBehavior::Activate(bool on) {
  SetActivated(on);
  if (on) OnActivate();
  Silence(!on);
  LOG_INFO(logcat::kScript, "ambient sound behaviour 0x%08X: emitter 0x%08X %s%s", NameHash(), sound_,
           on ? "sounds" : "silenced", FindEmitter() != nullptr ? "" : " (no such emitter)");
  if (on) Finish();
}

void CAmbientSoundBehavior::Serialize(CBitStream& stream, int pass) {
  CBehavior::Serialize(stream, pass);
  // The mute is not saved; it is derived again from the activated flag after a load.
  if (pass == 5) Silence(!IsActivated());
}

std::string CAmbientSoundBehavior::DescribeState() const {
  const CSoundEmitter* emitter = FindEmitter();
  char line[96];
  std::snprintf(line, sizeof line, "emitter 0x%08X%s", sound_,
                emitter == nullptr ? " not found" : emitter->Muted() ? " silent" : " sounding");
  return line;
}

// --- CToggleFOW --------------------------------------------------------------------

void CToggleFOW::ReadParam(const char* key, const char* value) {
  CBehavior::ReadParam(key, value);
  static const ParamKey<CToggleFOW> kKeys[] = {
      {"FOW_On", ParamKind::kFlagOne, BEHAVIOUR_PARAM(CToggleFOW, fow_on_)},
  };
  ReadParamTable(*this, kKeys, key, value);
}

void CToggleFOW::Activate(bool on) {
  // The switch asks the effects for nothing more: the world has no fog.
  (void)CEffectsManager::Get();
  // Switching off is ignored, so fired_ counts activations only. fow_on_ merely picks the word
  // shown in the log and the description.
  if (!on) return;
  ++fired_;
  LOG_INFO(logcat::kScript, "fog-of-war behaviour 0x%08X fired: fog %s (no fog in this world)", NameHash(),
           fow_on_ ? "on" : "off");
}

std::string CToggleFOW::DescribeState() const {
  char line[64];
  std::snprintf(line, sizeof line, "fog %s, fired %d time(s)", fow_on_ ? "on" : "off", fired_);
  return line;
}
