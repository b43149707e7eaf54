#pragma once
// The bone camera rides a matrix that something else animates (a bone's
// world matrix, or a frame a script builds): it eases from the view it
// started with into that matrix and then follows it, and blends its zoom
// factor toward a goal at a set rate.
#include <cstdint>

#include "cinematics/camera.h"

class CBitStream;

class CBoneCamera : public CCamera {
 public:
  static constexpr uint8_t kFlip = 0x01;

  void Update(float step_seconds) override;
  bool OnReset() override;
  // The camera's matrix becomes the starting view; the source (not owned:
  // the caller keeps it alive while the camera follows it, and the level
  // teardown's Clear lets it go), rate, limit and flip are kept, the ease
  // time starts at 0.
  void Attach(const Matrix44* source_matrix, float ease_rate, float ease_limit, bool flip,
              const Matrix44& starting_view);
  // The zoom factor becomes `start` and blends to `goal` over `time`
  // seconds (at once for a time of at most 1e-6).
  void SetZoomBlend(float goal, float start, float time);
  // The source as a camera matrix: as it stands, or with flip forward =
  // minus its third row, up its second, side its first.
  Matrix44 SourceView() const;
  // Pass 4 writes the matrix, the active flag, the zoom goal and the flip
  // flag; pass 5 reads them and takes the zoom goal as the zoom. The source
  // is not saved (the world a load replaces owns it).
  void Serialize(CBitStream& stream, int pass);
  static constexpr uint32_t kShareBits = 16 * 32 + 1 + 32 + 1;
  // Whether the matrix and the zoom goal are numbers.
  bool SharedValuesFinite() const;

  const Matrix44* source = nullptr;
  float rate = 0.0f;
  float limit = 0.0f;
  float ease_time = 0.0f;
  float zoom_goal = 1.0f;
  float zoom_rate = 1.0f;
  uint8_t bone_flags = 0;
};
