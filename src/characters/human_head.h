#pragma once
// The head of a human: a separate animated object on the skeleton of the
// "animhead" animation set, hung under the body's neck bone so that the face
// can move on its own. It has no object id of its own: its body saves it.
#include <cstdint>

#include "world/anim_object.h"

class CBitStream;
struct FaceTrack;

// One frame of a face track, read from its frame byte: the viseme (11 to
// 15, which have no clip, read as the neutral viseme 0) and the fraction at
// which its clip is sampled.
struct FaceViseme {
  int32_t index = 0;
  float fraction = 0.0f;
};
FaceViseme FaceFrameViseme(uint8_t frame);

// Where a track stands at a face time: the current and next frames and the
// blend between them; `ended` once the frames have run out.
struct FaceTrackPoint {
  bool speaking = false;
  bool ended = false;
  uint32_t frame = 0;
  FaceViseme current;
  FaceViseme next;
  float blend = 0.0f;
};
FaceTrackPoint FaceTrackAt(const FaceTrack& track, float face_time);

// The eyelids' phase (0 open, 1 closed) at a blink timer: closing over the
// timer's last 0.05 s above 0, closed for 0.02 s, opening over 0.09 s.
float BlinkLidPhase(float timer);

class CHumanHead : public CAnimObject {
 public:
  CHumanHead() = default;
  // Binds the "animhead" set and the head model under the node name "head";
  // the local matrix becomes the identity.
  void Create(uint32_t modelHash);
  // Plays the face track of the cue from `start_time` (seconds; below 0 the
  // mouth waits): true when a listed bank has it; otherwise the current track
  // plays on.
  bool PlayFaceTrack(uint32_t cue, float start_time);
  void StopFaceTrack();
  const FaceTrack* CurrentFaceTrack() const { return track_; }
  // The face's step: the spoken track's visemes and the blink.
  virtual void UpdateFace(float dt, bool hideEyes);
  // Pass 4 writes the face track's cue hash (0 without one), the face time
  // and the blink timer; pass 5 starts the track again and reads them back.
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CGameObject"; }
  int GetClassIndex() const override { return -1; }

  float blink_timer = 0.0f;
  float face_time = 0.0f;
  uint32_t face_cue = 0;
  bool eyes_hidden = false;
  // The face's pose this frame.
  FaceTrackPoint mouth;
  float lid_phase = 0.0f;

 private:
  const FaceTrack* track_ = nullptr;
  uint32_t track_generation_ = 0;
  int64_t logged_frame_ = -1;
};
