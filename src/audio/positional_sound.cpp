/*
 * Places sounds in the world and keeps the voice lent to each source in step with it. A source
 * stores its own volume, pitch, position and occlusion, so it can be set up without a voice;
 * AttachVoice hands the stored state over, and Update then sends changes each frame. For point
 * sources Update first works out occlusion and an apparent position from the level sound map, then
 * sends the position and eases the occlusion. Cues go to the sound system with the source as their
 * target, and one tracked loop per source is held by its handle.
 */
#include "audio/positional_sound.h"

#include <cmath>

#include "audio/level_sound_map.h"
#include "audio/sound_handle.h"
#include "audio/sound_system.h"
#include "audio/sound_voice.h"
#include "core/math/vector3_arith.h"
#include "core/time/clock.h"

namespace {
constexpr size_t kKeptCues = 256;

// The record takes its whole room when first used: grown by doubling, it
// would take more of the runtime heap with every level that plays more cues
// than the ones before, and keep it for the rest of the program.
std::vector<CSoundSource::Cue>& Cues() {
  static std::vector<CSoundSource::Cue> cues = [] {
    std::vector<CSoundSource::Cue> kept;
    kept.reserve(kKeptCues);
    return kept;
  }();
  return cues;
}
int g_live_sources = 0;
uint32_t g_next_loop = 1;

void Note(uint32_t cue, const Vector3& position, bool loop) {
  auto& cues = Cues();
  // Dropping the oldest entry before adding keeps the size within the reserved 256, so the vector
  // never has to grow.
  if (cues.size() >= kKeptCues) cues.erase(cues.begin());
  cues.push_back(CSoundSource::Cue{cue, position, loop});
}

Matrix44 Identity() { return Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }
}  // namespace

int32_t LinearToMillibels(float volume) {
  // Written as a negated comparison so that NaN also ends up silent instead of reaching the
  // logarithm. For the rest, 0.5 gives 2000 x -0.30103 = -602.06, cut to -602, and 1.0 gives 0.
  if (!(volume > 0.0f)) return -10000;
  if (volume > 1.0f) volume = 1.0f;
  const int32_t mb = static_cast<int32_t>(2000.0f * std::log10(volume));
  return mb < -10000 ? -10000 : mb;
}

CSoundSource::CSoundSource(int source_kind) : kind(source_kind), kind_(source_kind) {
  ++g_live_sources;
  Activate(3);
}

CSoundSource::~CSoundSource() {
  if (loop_ != nullptr) loop_->Release();
  if (voice_ != nullptr) voice_->Release();
  --g_live_sources;
}

// The count starts at 1 for whoever created the source; giving up the last reference deletes it,
// so the pointer must not be used after that.
void CSoundSource::Release() {
  if (refs_ == 0) return;
  if (--refs_ == 0) delete this;
}

CSoundSource* CSoundSource::Take(int wanted, const Vector3& at) {
  CSoundSystem* system = CSoundSystem::Get();
  CSoundSource* source = nullptr;
  if (system != nullptr && system->Initialised()) {
    if (wanted == kKindImpact) {
      // A shared source gets a reference for the caller and is returned before Place, because
      // moving it here would also move the sounds already playing on it.
      source = system->GetPointSource(at, 2);
      source->AddRef();
      return source;
    }
    source = wanted == kKind2D ? system->Acquire2DSource(2) : system->Acquire3DSource(2);
  } else {
    source = new CSoundSource(kKindInert);
  }
  source->Place(at, Vector3{0.0f, 0.0f, 0.0f});
  return source;
}

CSoundSource* CSoundSource::Take(int wanted, const Matrix44& placement) {
  return Take(wanted, Vector3{placement.m[12], placement.m[13], placement.m[14]});
}

bool CSoundSource::IsStopped() const { return voice_ == nullptr || voice_->IsStopped(); }

bool CSoundSource::AttachToListener(bool attached) {
  if (attached == attached_) return true;
  attached_ = attached;
  // The source takes the listener's position on both changes: after detaching it stays where the
  // listener was until it is placed again.
  if (const CSoundSystem* system = CSoundSystem::Get()) {
    const Vector3 at = system->ListenerPosition();
    local_.m[12] = at.x;
    local_.m[13] = at.y;
    local_.m[14] = at.z;
    local_.m[15] = 1.0f;
  }
  return true;
}

void CSoundSource::SetVelocity(const Vector3& v) {
  if (v.x == velocity.x && v.y == velocity.y && v.z == velocity.z) return;
  velocity = v;
  velocity_changed_ = true;
}

// Returns the state to its defaults so that nothing from an earlier use carries over. An occlusion
// of -1 means none has been applied yet, which lets StepOcclusion jump to its first target; the
// velocity is marked changed so that it is sent once. The references, the voice and the loop are
// left alone.
void CSoundSource::Activate(int priority) {
  cell_ = nullptr;
  apparent_ = last_sent_ = true_position_ = Vector3{0.0f, 0.0f, 0.0f};
  velocity_changed_ = true;
  velocity = Vector3{0.0f, 0.0f, 0.0f};
  volume_changed_ = false;
  volume_ = 1.0f;
  pitch_ = 1.0f;
  follows_time_scale = true;
  occlusion_ = -1.0f;
  target_occlusion_ = 0.0f;
  aux_ = 0.1f;
  effect_send_ = -1;
  attached_ = false;
  occlusion_enabled = true;
  placed_point_ = false;
  silent_time_ = 0.0f;
  local_ = Identity();
  position = Vector3{0.0f, 0.0f, 0.0f};
  priority_ = priority;
}

void CSoundSource::SetVolume(float v) {
  if (v == volume_) return;
  volume_ = v;
  volume_changed_ = true;
}

void CSoundSource::SetEffectSend(int index) {
  if (voice_ != nullptr) voice_->SetEffectSend(index);
  effect_send_ = index;
}

void CSoundSource::Place(const Vector3& at, const Vector3& moving) {
  local_.m[12] = at.x;
  local_.m[13] = at.y;
  local_.m[14] = at.z;
  position = at;
  SetVelocity(moving);
}

// Refuses a second voice, and takes its own reference on the one it accepts. The whole stored
// state is sent here because changes made while there was no voice were only remembered. An
// attached source gives a zero position and velocity instead of its own.
bool CSoundSource::AttachVoice(CSoundVoice* voice) {
  if (voice_ != nullptr || voice == nullptr) return false;
  voice_ = voice;
  voice->AddRef();
  if (kind_ == kKindPoint) {
    voice->SetMode(attached_ ? 1 : 2, false);
    const Vector3 zero{0.0f, 0.0f, 0.0f};
    voice->SetPosition(attached_ ? zero : apparent_, false);
    voice->SetVelocity(attached_ ? zero : velocity, false);
    last_sent_ = apparent_;
  }
  voice->SetVolume(LinearToMillibels(volume_));
  if (occlusion_ != -1.0f) voice->SetOcclusion(occlusion_);
  voice->SetParameter(aux_, true);
  voice->SetEffectSend(effect_send_);
  voice->SetPitch(pitch_);
  return true;
}

CSoundVoice* CSoundSource::DetachVoice() {
  CSoundVoice* voice = voice_;
  voice_ = nullptr;
  return voice;  // the source's reference passes to the caller
}

bool CSoundSource::Update(float step) {
  if (kind_ == kKindInert) return true;
  // One reference is the pool's own, so a silent source with no other owner is finished. While a
  // voice still sounds the source is kept, even if its owner has let go.
  if (refs_ <= 1 && IsStopped()) return false;
  const bool immediate = step == 0.0f;
  if (kind_ == kKindPoint) {
    if (attached_) {
      if (const CSoundSystem* system = CSoundSystem::Get()) local_ = system->ListenerMatrix();
    }
    ComputeOcclusion();
    if (!attached_ && voice_ != nullptr) {
      // The test is against the last position sent, not last frame's: steps of 0.01 or less are
      // held back, but a slow drift adds up until it is sent.
      if (vec3::DistanceSquared(apparent_, last_sent_) > 0.0001f) {
        voice_->SetPosition(apparent_, immediate);
        last_sent_ = apparent_;
      }
      if (velocity_changed_) {
        voice_->SetVelocity(velocity, immediate);
        velocity_changed_ = false;
      }
    }
  } else if (volume_changed_ && voice_ != nullptr) {
    voice_->SetVolume(LinearToMillibels(volume_));
    volume_changed_ = false;
  }
  if (kind_ == kKindPoint) StepOcclusion(step);
  UpdatePitch(immediate);
  if (IsStopped())
    silent_time_ += step;
  else
    silent_time_ = 0.0f;
  return true;
}

void CSoundSource::UpdatePitch(bool) {
  if (!follows_time_scale) return;
  const float ratio = CClock::GetGameClock().GetScale();
  if (ratio == pitch_) return;
  pitch_ = ratio;
  if (voice_ != nullptr) voice_->SetPitch(ratio);
}

bool CSoundSource::PlayCue(uint32_t cue_hash) {
  if (cue_hash == 0) return false;
  // A silent source is brought up to date first, so that a voice lent for this cue starts from
  // current values; the zero step marks the changes as immediate.
  if (IsStopped()) Update(0.0f);
  return PlaySoundCue(CSoundSystem::Get(), cue_hash, this);
}

CSoundHandle* CSoundSource::PlayCueTracked(uint32_t cue_hash) {
  if (cue_hash == 0) return nullptr;
  if (IsStopped()) Update(0.0f);
  return PlaySoundCueTracked(CSoundSystem::Get(), cue_hash, this);
}

CSoundHandle* CSoundSource::PrepareCue(uint32_t cue_hash) {
  if (cue_hash == 0) return nullptr;
  if (IsStopped()) Update(0.0f);
  return PrepareSoundCue(CSoundSystem::Get(), cue_hash, this);
}

void CSoundSource::Play(uint32_t cue) {
  if (cue == 0) return;
  Note(cue, WorldPosition(), false);
  PlayCue(cue);
}

void CSoundSource::PlayWithVariable(uint32_t cue, const char* variable, float value) {
  if (cue == 0) return;
  Note(cue, WorldPosition(), false);
  // Prepared rather than played, because the variable has to be set before the cue starts. The
  // handle is released straight after Play, so nothing here can stop the cue later.
  CSoundHandle* handle = PrepareCue(cue);
  if (handle == nullptr) return;
  handle->SetVariable(variable, value);
  handle->Play();
  handle->Release();
}

uint32_t CSoundSource::StartLoop(uint32_t cue) {
  if (cue == 0) return 0;
  Note(cue, WorldPosition(), true);
  // A source holds one loop at a time, so the old one is stopped first, even if the new cue then
  // fails to start.
  Stop();
  loop_ = PlayCueTracked(cue);
  if (loop_ == nullptr) return 0;
  loop_id_ = g_next_loop++;
  // Zero means no loop, so the counter skips it when it wraps.
  if (g_next_loop == 0) g_next_loop = 1;
  return loop_id_;
}

void CSoundSource::StopLoop(uint32_t id) {
  // An id from an earlier loop is ignored: once loop 5 has been replaced by loop 6, StopLoop(5)
  // leaves 6 playing.
  if (id == 0 || id != loop_id_) return;
  Stop();
}

void CSoundSource::Stop() {
  if (loop_ == nullptr) return;
  loop_->Stop(false);
  loop_->Release();
  loop_ = nullptr;
  loop_id_ = 0;
}

const std::vector<CSoundSource::Cue>& CSoundSource::CuesPlayed() { return Cues(); }
void CSoundSource::ClearCuesPlayed() { Cues().clear(); }
int CSoundSource::LiveCount() { return g_live_sources; }

// ---------------------------------------------------------------- occlusion

void CSoundSource::ComputeOcclusion() {
  CLevelSoundMap& map = CLevelSoundMap::Get();
  const Vector3 world = WorldPosition();
  cell_ = map.Track(cell_, world);
  // The clear, unmoved result is set first, so the early returns below leave the source heard from
  // its true place with no occlusion.
  true_position_ = world;
  apparent_ = world;
  target_occlusion_ = 0.0f;
  const CSoundSystem* system = CSoundSystem::Get();
  if (!occlusion_enabled || system == nullptr || system->ListenerCell() == nullptr || cell_ == nullptr) return;
  const SoundMapCell* listener_cell = system->ListenerCell();
  const Vector3 listener = system->ListenerPosition();
  SoundMapHit near_hit, far_hit;
  // Tracing from both ends finds the two outer faces of whatever stands between: the first wall
  // seen from the listener and the first seen from the source.
  if (!map.TraceSegment(listener, world, listener_cell, cell_, &near_hit)) return;
  if (!map.TraceSegment(world, listener, cell_, listener_cell, &far_hit)) return;
  // A trace that stops without a wall counts as clear.
  if (near_hit.edge == nullptr || far_hit.edge == nullptr) return;
  const float dx = near_hit.point.x - far_hit.point.x, dz = near_hit.point.z - far_hit.point.z;
  const float t2 = dx * dx + dz * dz;
  // The gap between the two faces sets the strength: 1 unit apart gives 0.5, and 2 units or more
  // give 1.
  target_occlusion_ = t2 > 4.0f ? 1.0f : std::sqrt(t2) * 0.5f;
  if (target_occlusion_ <= 0.0f) return;

  std::vector<SoundMapWaypoint> path;
  if (!map.FindPath(cell_, world, listener_cell, listener, &path) || path.empty()) return;
  // The length of the walk from the source through the waypoints.
  float length = 0.0f;
  Vector3 from{world.x, 0.0f, world.z};
  for (const SoundMapWaypoint& w : path) {
    length += std::sqrt(vec3::DistanceSquared(from, w.point));
    from = w.point;
  }
  const float lx = listener.x - from.x, lz = listener.z - from.z;
  length += std::sqrt(lx * lx + lz * lz);
  // The corner the sound comes round: the waypoint through which the path
  // enters the cell where the straight line first meets a wall.
  Vector3 corner = path.back().point;
  float remaining = length;
  const SoundMapCell* h = near_hit.cell;
  if (h == listener_cell) {
    corner = path.back().point;
    const float cx = listener.x - corner.x, cz = listener.z - corner.z;
    remaining = length - std::sqrt(cx * cx + cz * cz);
  } else if (h != nullptr) {
    // A waypoint's cell is the one the path leaves, so the waypoint before it is the way in. For a
    // path through cells S, A, H and L the waypoints carry S, A and H; with the wall met in H, i
    // is 2 and the corner is path[1], the portal from A to H.
    for (size_t i = path.size(); i-- > 0;) {
      if (path[i].cell != h) continue;
      if (i == 0 || path[i - 1].cell == nullptr || path[i - 1].cell == cell_) break;
      corner = path[i - 1].point;
      const float cx = listener.x - corner.x, cz = listener.z - corner.z;
      remaining = length - std::sqrt(cx * cx + cz * cz);
      break;
    }
  }
  const float height = length > 0.0f ? (world.y - listener.y) / length : 0.0f;
  Vector3 u{corner.x - listener.x, height, corner.z - listener.z};
  const float n = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
  if (n > 0.0f) u = Vector3{u.x / n, u.y / n, u.z / n};
  // The source is heard in the direction of the corner, as far beyond it as the rest of the walk.
  // With a walk of 10 and the corner 4 from the listener, 6 remain, so on level ground it seems 10
  // away, not the shorter straight distance.
  apparent_ = Vector3{corner.x + u.x * remaining, corner.y + u.y * remaining, corner.z + u.z * remaining};
}

void CSoundSource::StepOcclusion(float step) {
  if (occlusion_ == -1.0f) {
    occlusion_ = target_occlusion_;
    if (voice_ != nullptr) voice_->SetOcclusion(occlusion_);
    return;
  }
  if (occlusion_ == target_occlusion_) return;
  // The rate is 4 per second, so a full change from 0 to 1 takes a quarter of a second. With steps
  // of 0.05 and a target of 0.5 the value goes 0, 0.2, 0.4, 0.5; the clamp prevents overshoot and
  // lets the equality test above end the movement.
  const float move = 4.0f * step;
  if (occlusion_ < target_occlusion_)
    occlusion_ = occlusion_ + move >= target_occlusion_ ? target_occlusion_ : occlusion_ + move;
  else
    occlusion_ = occlusion_ - move <= target_occlusion_ ? target_occlusion_ : occlusion_ - move;
  if (voice_ != nullptr) voice_->SetOcclusion(occlusion_);
}
