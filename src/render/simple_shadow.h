#pragma once
// Blob shadows: a soft dark disc under objects that have no real shadow. The
// objects add one request each during a frame; the renderer's shadow pass
// draws them with the shadow material and the shared quad primitive, and the
// list is emptied before the next frame collects again.
//
// One static instance, reached through Get, with both resources null until
// the level start builds them.
#include <cstdint>

#include "core/math/math_types.h"

class VornCamera;
class VornUnknown;

struct ShadowRequest {
  float x, y, z;   // centre in world units
  float scale;     // half-width of the disc
  float opacity;   // 0 to 1
};

class CSimpleShadow {
 public:
  static constexpr int32_t kMaxRequests = 128;

  static CSimpleShadow& Get();

  // Appends {position, scale, opacity} while fewer than 128 requests are
  // stored; a further request of the frame is dropped.
  void AddRequest(const Vector3& position, float scale, float opacity);
  void AddShadow(const Vector3& position, float scale, float opacity) { AddRequest(position, scale, opacity); }
  // Count 0.
  void ClearRequests() { count_ = 0; }
  void Clear() { ClearRequests(); }

  // The level start's set-up: the material "SimpleShadowMat" (a translucent
  // material over the texture "simpleshadow") and the shared unit quad with
  // its four vertices. Resources of an earlier start are let go first.
  void Init();
  // Writes the quad's vertices again (they lie in per-frame vertex memory,
  // which other primitives take over after the frame) and draws every
  // request of the frame with the shared quad: placed at the
  // request, scaled by its size on x and z, faded by its opacity and moved
  // 0.05 units toward the viewer; the renderer's tint is kept. Nothing
  // without resources or a camera.
  void Draw(const VornCamera* camera);
  int32_t Draws() const { return draws_; }

  // Keeps the resources that draw the shadows; the table takes over one
  // reference of each.
  void SetResources(VornUnknown* material, VornUnknown* primitive);
  // Drops the reference held on each resource (destroying it at the last
  // one), then nulls both.
  void Release();
  // Nulls both references without releasing them.
  void Reset();

  int32_t Count() const { return count_; }
  const ShadowRequest& Request(int32_t index) const { return requests_[index]; }
  VornUnknown* Material() const { return material_; }
  VornUnknown* Primitive() const { return primitive_; }

 private:
  CSimpleShadow() = default;

  int32_t count_ = 0;
  int32_t draws_ = 0;  // discs drawn since the program started
  ShadowRequest requests_[kMaxRequests] = {};
  VornUnknown* material_ = nullptr;
  VornUnknown* primitive_ = nullptr;
};
