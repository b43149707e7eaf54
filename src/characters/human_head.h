#pragma once
// The head of a human: a separate animated object on the skeleton of the
// "animhead" animation set, hung under the body's neck bone so that the face
// can move on its own. It has no object id of its own: its body saves it.
#include <cstdint>

#include "world/anim_object.h"

class CBitStream;

class CHumanHead : public CAnimObject {
 public:
  CHumanHead() = default;
  // Binds the "animhead" set and the head model under the node name "head";
  // the local matrix becomes the identity.
  void Create(uint32_t modelHash);
  // The face's step (the face tracks play on it).
  virtual void UpdateFace(float dt, bool hideEyes);
  // Pass 4 writes the face track's cue hash (0 without one), the face time
  // and the blink timer; pass 5 reads them back.
  void Serialize(CBitStream& stream, int pass) override;
  const char* GetClassName() const override { return "CGameObject"; }
  int GetClassIndex() const override { return -1; }

  float blink_timer = 0.0f;
  float face_time = 0.0f;
  uint32_t face_cue = 0;
  bool eyes_hidden = false;
};
