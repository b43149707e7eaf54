#include "characters/human_head.h"

#include <algorithm>

#include "characters/face_bank.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"

namespace {

// The viseme clips the frames name: 0 to 10.
constexpr int32_t kVisemeCount = 11;
constexpr float kFractionStep = 0.005f;
// The blink: the timer runs down past 0 and the next blink is drawn at
// -0.16, 1 to 8 seconds ahead.
constexpr float kBlinkEnd = -0.16f;
constexpr float kBlinkOpening = -0.07f;
constexpr float kBlinkClosed = -0.05f;

}  // namespace

FaceViseme FaceFrameViseme(uint8_t frame) {
  FaceViseme v;
  v.index = frame & 0x0F;
  if (v.index >= kVisemeCount) v.index = 0;
  v.fraction = static_cast<float>(frame >> 4) * kFractionStep;
  return v;
}

FaceTrackPoint FaceTrackAt(const FaceTrack& track, float face_time) {
  FaceTrackPoint p;
  if (!(face_time > 0.0f)) return p;
  const uint32_t length = track.frame_count;
  const float scaled = face_time * kFaceFramesPerSecond;
  // Any time past the last frame ends the track (also one too large to count).
  if (!(scaled < static_cast<float>(length) + 1.0f)) {
    p.ended = true;
    return p;
  }
  const uint32_t i = static_cast<uint32_t>(scaled);
  if (length < i) {
    p.ended = true;
    return p;
  }
  const uint32_t j = std::min(i + 1, length);
  const float ti = static_cast<float>(i) / kFaceFramesPerSecond;
  const float tj = static_cast<float>(j) / kFaceFramesPerSecond;
  p.blend = tj <= ti ? 0.0f : (face_time - ti) / (tj - ti);
  // A frame past the last reads the terminating 0: viseme 0 at fraction 0.
  auto frame = [&](uint32_t k) { return k < length ? track.frames[k] : uint8_t{0}; };
  p.speaking = true;
  p.frame = i;
  p.current = FaceFrameViseme(frame(i));
  p.next = FaceFrameViseme(frame(j));
  return p;
}

float BlinkLidPhase(float t) {
  if (t < kBlinkOpening) return (t - kBlinkEnd) * 11.1111f;
  if (t < kBlinkClosed) return 1.0f;
  if (t < 0.0f) return t * -20.0f;
  return 0.0f;
}

void CHumanHead::Create(uint32_t modelHash) {
  Init(CrcStringConst("head"), modelHash, CrcStringConst("animhead"));
  Matrix44& m = Local();
  m = Matrix44{};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
}

bool CHumanHead::PlayFaceTrack(uint32_t cue, float start_time) {
  const FaceTrack* track = FindFaceBankTrack(cue);
  if (track == nullptr) return false;
  track_ = track;
  track_generation_ = FaceBankListGeneration();
  face_cue = cue;
  face_time = start_time;
  logged_frame_ = -1;
  return true;
}

void CHumanHead::StopFaceTrack() {
  track_ = nullptr;
  face_cue = 0;
  mouth = FaceTrackPoint{};
}

// The pose of the face's bones comes from the "animhead" set's viseme, eye
// and lid clips; this step decides which visemes show and how far the lids
// are shut.
void CHumanHead::UpdateFace(float dt, bool hideEyes) {
  // A bank listed or released since the track started: the cue is looked up
  // again (it plays on from where it was), and stops when no bank has it.
  if (track_ != nullptr && track_generation_ != FaceBankListGeneration()) {
    const float kept = face_time;
    const uint32_t cue = face_cue;
    const int64_t logged = logged_frame_;
    if (PlayFaceTrack(cue, kept)) {
      logged_frame_ = logged;
    } else {
      StopFaceTrack();
    }
  }
  mouth = FaceTrackPoint{};
  if (track_ != nullptr) {
    face_time += dt;
    mouth = FaceTrackAt(*track_, face_time);
    if (mouth.ended) {
      LOG_DEBUG("anim", "face: track %08X ended after %u frame(s)", face_cue, track_->frame_count);
      StopFaceTrack();
    } else if (mouth.speaking && static_cast<int64_t>(mouth.frame) != logged_frame_) {
      logged_frame_ = mouth.frame;
      LOG_DEBUG("anim", "face: track %08X frame %u viseme %d at %.3f, next %d", face_cue, mouth.frame,
                mouth.current.index, static_cast<double>(mouth.current.fraction), mouth.next.index);
    }
  }
  blink_timer -= dt;
  if (blink_timer < kBlinkEnd) {
    // A presentation draw: where a face blinks changes nothing in play.
    const float r = CGameRandom::Get().Generator(CGameRandom::kSpare).NextFloat();
    blink_timer = r * 7.0f + 1.0f;
    lid_phase = 0.0f;
  } else {
    lid_phase = BlinkLidPhase(blink_timer);
  }
  eyes_hidden = hideEyes;
}

void CHumanHead::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    stream.WriteBits(track_ != nullptr ? face_cue : 0u, 32);
    stream.WriteFloat(face_time);
    stream.WriteFloat(blink_timer);
  } else if (pass == 5) {
    StopFaceTrack();
    const uint32_t cue = stream.ReadBits(32);
    if (cue != 0) PlayFaceTrack(cue, 0.0f);
    face_time = stream.ReadFloat();
    blink_timer = stream.ReadFloat();
  }
}
