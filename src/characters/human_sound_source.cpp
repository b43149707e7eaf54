// The character's own sound source: the sounds its clips mark play from its
// neck. The source is taken when first needed and given back once it has
// been silent for five seconds; a downed or dead character sounds from a
// shared point source at its neck instead.
#include "audio/positional_sound.h"
#include "characters/human.h"

namespace {
// Seconds of silence before the own source is given back.
constexpr float kSoundSourceIdleLimit = 5.0f;
}  // namespace

Vector3 CHuman::SoundPoint() const {
  const VornObject* neck = bone_node_slots_[kBoneNodeNeck];
  if (neck != nullptr) return Vector3{neck->world.m[12], neck->world.m[13], neck->world.m[14]};
  return Vector3{position_.x, position_.y + 1.6f, position_.z};
}

CSoundSource* CHuman::GetSoundSource() {
  const Vector3 at = SoundPoint();
  if (health_state_ >= kHealthDown) {
    ReleaseSoundSource();
    // Held until the next call or the character's end, like the own source.
    sound_source_ = CSoundSource::Take(CSoundSource::kKindImpact, at);
    shared_sound_source_ = 1;
    return sound_source_;
  }
  if (sound_source_ != nullptr && shared_sound_source_ != 0) ReleaseSoundSource();
  if (sound_source_ == nullptr) sound_source_ = CSoundSource::Take(CSoundSource::kKindPoint, at);
  sound_source_->Place(at, Vector3{0.0f, 0.0f, 0.0f});
  sound_time_ = 0.0f;
  return sound_source_;
}

void CHuman::UpdateSoundSource(float dt) {
  if (sound_source_ == nullptr) return;
  if (shared_sound_source_ == 0) sound_source_->Place(SoundPoint(), Vector3{0.0f, 0.0f, 0.0f});
  if (!sound_source_->IsStopped()) return;
  sound_time_ += dt;
  if (sound_time_ > kSoundSourceIdleLimit) ReleaseSoundSource();
}

void CHuman::ReleaseSoundSource() {
  if (sound_source_ == nullptr) return;
  if (shared_sound_source_ == 0) sound_source_->Stop();
  sound_source_->Release();
  sound_source_ = nullptr;
  shared_sound_source_ = 0;
  sound_time_ = 0.0f;
}
