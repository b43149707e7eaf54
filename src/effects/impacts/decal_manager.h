#pragma once
// The decal manager: bullet holes and chips, scorches, blood, cracked glass
// and supply-drop marks laid onto the level and onto props. A decal is cut
// from the collision triangles in a box around the point where a segment
// meets the world, welded into a small mesh and mapped onto one rectangle
// of the atlas "decals_02". Decals live in five rings (decal_buffer.h) that
// exist from level start to level exit; all of them are drawn in one call
// with the material "DecalMtl".
#include <cstdint>

#include "core/math/math_types.h"
#include "effects/impacts/decal_buffer.h"

class CMaterial;
class CTexture;
struct RayHit;
class VornObject;

class CDecalManager {
 public:
  static constexpr int32_t kBuffers = 5;
  // The rings: 0 cracked glass, 1 scorches and blood, 2 supply-drop marks,
  // 3 bullet holes, 4 bullet chips.
  static constexpr int32_t kGlassBuffer = 0;
  static constexpr int32_t kBloodBuffer = 1;
  static constexpr int32_t kDropBuffer = 2;
  static constexpr int32_t kHoleBuffer = 3;
  static constexpr int32_t kChipBuffer = 4;
  // The atlas kind chosen by the struck surface.
  static constexpr int32_t kKindBySurface = -2;
  // The collision layer decals are cast against.
  static constexpr uint32_t kDecalLayer = 11;
  static constexpr int32_t kWorldCorners = 768;
  static constexpr int32_t kPropCorners = 384;

  struct BufferLayout {
    int32_t decals, triangles, vertices;
    float normalOffset;
    int32_t fadeCount;
  };
  static const BufferLayout kBufferLayouts[kBuffers];

  static CDecalManager& Get();

  // Lays a decal where the segment first meets the world; size is its half
  // width, depth scales the projection's half depth (size x depth). The
  // decal's id, or -1 (none made, or made on a prop: those have no id).
  int32_t PutDecal(int32_t buffer, const Vector3& from, const Vector3& to, float size, int32_t atlasKind,
                   float depth, bool skipOverlapTest);
  void RemoveDecal(int32_t buffer, int32_t id);

  // Start-up: the decal shader, kept for the whole run.
  void CreateShader();
  void Create() { CreateShader(); }
  // Level start: the five rings, the atlas texture and "DecalMtl"; the
  // atlas hands out its rectangles from the first turn again.
  void Init();
  // Level exit: the rings and the material go.
  void Release();
  void ReleaseBuffers() { Release(); }
  // The world pass: each ring's fade clock.
  void Update(float seconds);
  void UpdateBuffers(float seconds);
  // Inside the level's world pass: every ring in one draw.
  void Render();

  CDecalBuffer* Buffer(int32_t i) const { return i >= 0 && i < kBuffers ? buffers_[i] : nullptr; }
  bool ShaderCreated() const { return shaderCreated_; }
  CMaterial* Material() const { return material_; }
  // Vertices and indices of the last draw (0 when nothing was drawn).
  int32_t LastDrawVertices() const { return lastDrawVertices_; }
  int32_t LastDrawIndices() const { return lastDrawIndices_; }
  uint32_t DrawCalls() const { return drawCalls_; }

 private:
  CDecalManager() = default;
  bool OverlapRefused(CDecalBuffer& buffer, const Vector3& point, bool skipOverlapTest);
  int32_t ProjectOntoWorld(int32_t buffer, const RayHit& hit, const Vector3& halfExtents, int32_t atlasKind,
                           int32_t surface, bool skipOverlapTest);
  void ProjectOntoProp(int32_t buffer, const RayHit& hit, VornObject* prop, const Vector3& halfExtents,
                       int32_t atlasKind, bool skipOverlapTest);
  int32_t ProjectQuad(int32_t buffer, const RayHit& hit, float halfWidth, int32_t atlasKind,
                      VornObject* owner, bool skipOverlapTest);

  CDecalBuffer* buffers_[kBuffers] = {};
  bool shaderCreated_ = false;
  CTexture* atlas_ = nullptr;
  CMaterial* material_ = nullptr;
  bool missingAtlasNoted_ = false;
  int32_t lastDrawVertices_ = 0;
  int32_t lastDrawIndices_ = 0;
  uint32_t drawCalls_ = 0;
};
