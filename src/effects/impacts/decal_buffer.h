#pragma once
// One ring of decals: fixed arrays of decal slots, indices and vertices that
// a new decal overwrites from the oldest on, and whose oldest decals fade out
// while the ring is more than 90 % full. Decals on the level keep world
// vertices; decals on a moving owner keep vertices in the owner's frame and
// recompute their world vertices when the owner moves.
#include <cstdint>

#include "core/math/math_types.h"
#include "core/memory/allocator.h"
#include "effects/impacts/decal_atlas.h"

class VornObject;

// A decal vertex: a position and texture coordinates in fixed point (2048
// units a texture width). Whole widths added to u carry the decal's fade
// level: 15 when new, one less each fade step, down to -16.
struct DecalVertex {
  float x, y, z;
  int16_t u, v;
};
static_assert(sizeof(DecalVertex) == 16, "decal vertices are 16 bytes");

inline constexpr int32_t kDecalFadeLevelNew = 15;
// Packs coordinates as the decal vertex holds them (u at fade level 15).
int16_t PackDecalU(float u);
int16_t PackDecalV(float v);
// The fade level a packed u carries (15 new, -16 faded out).
int32_t DecalFadeLevel(int16_t u);
// A vertex position far out of sight: where removed and hidden decals go.
inline constexpr float kDecalOutOfSight = 10000.0f;

// A decal slot; a new one (index count 0) is free.
struct DecalRecord {
  Vector3 centre{0.0f, 0.0f, 0.0f};
  VornObject* owner = nullptr;  // counted reference; null on the level
  float ownerCheck = 1337.0f;
  uint16_t indexCount = 0;  // 0: a free slot
  uint16_t firstIndex = 0;
  uint16_t vertexCount = 0;
  uint16_t firstVertex = 0;  // top bit: the world vertices must be recomputed
  int32_t id = 0;
};
using CDecalRecord = DecalRecord;

// The frame and texture mapping of a new decal.
struct DecalPlacement {
  Vector3 normal{0.0f, 0.0f, 0.0f};
  Vector3 centre{0.0f, 0.0f, 0.0f};
  Vector3 tangent{0.0f, 0.0f, 0.0f};    // t: u runs against it
  Vector3 bitangent{0.0f, 0.0f, 0.0f};  // s: v runs along it
  float halfWidth = 1.0f;
  DecalRect rect;
  VornObject* owner = nullptr;
  const Matrix44* ownerMatrix = nullptr;  // null: identity
};

class CDecalBuffer : public CMemObject {
 public:
  static constexpr uint16_t kRecomputeBit = 0x8000;

  // Capacities: decals, triangles (the index ring holds three each),
  // vertices. The arrays come from the engine heap; `Valid` is false when
  // one could not be had.
  CDecalBuffer(int32_t decals, int32_t triangles, int32_t vertices, float normalOffset, int32_t fadeCount);
  ~CDecalBuffer();
  CDecalBuffer(const CDecalBuffer&) = delete;
  CDecalBuffer& operator=(const CDecalBuffer&) = delete;
  bool Valid() const {
    return records_ != nullptr && indices_ != nullptr && local_ != nullptr && world_ != nullptr;
  }

  // Adds a decal of `nv` positions (in the owner's frame, or the world) and
  // `ni` indices into them; the decal's id, or -1 when it cannot fit at all.
  int32_t AddDecal(const Vector3* positions, int32_t nv, const uint16_t* indices, int32_t ni,
                   const DecalPlacement& placement);
  // Takes a decal away: nothing for -1 or an id whose slot holds another.
  void RemoveDecal(int32_t id);
  // Whether no live decal's box (grown by 0.1) holds the point.
  bool IsPointFree(const Vector3& point) const;
  // The fade clock: one fade step every 1/30 s at most.
  void Update(float seconds);
  // Moves the vertices of decals whose owner is hidden out of sight.
  void HideDecalsOfHiddenOwners();
  // Appends the live decals, oldest first, to the vertex and index arrays
  // (indices offset by `baseVertex`); answers the vertices written.
  int32_t Render(DecalVertex* vertices, uint16_t* indices, int32_t baseVertex, int32_t* indicesWritten);
  // Releases every owner reference and frees every slot.
  void Clear();
  // destination[i] = ring[first + i] + base (16-bit, per index) for i below
  // count; the run does not wrap (a count past the ring's end is cut there).
  void CopyIndices(int32_t first, int32_t count, uint16_t base, uint16_t* destination) const;

  int32_t DecalCapacity() const { return decalCapacity_; }
  int32_t IndexCapacity() const { return indexCapacity_; }
  int32_t VertexCapacity() const { return vertexCapacity_; }
  int32_t LiveDecals() const { return liveDecals_; }
  // Live decals that hold an owner.
  int32_t OwnedDecals() const { return ownedDecals_; }
  int32_t UsedIndices() const { return usedIndices_; }
  int32_t UsedVertices() const { return usedVertices_; }
  int32_t NextId() const { return nextId_; }
  float NormalOffset() const { return normalOffset_; }
  const DecalRecord& Record(int32_t slot) const { return records_[slot]; }
  uint16_t RingIndex(int32_t i) const { return indices_[i]; }
  const DecalVertex& WorldVertex(int32_t i) const { return world_[i]; }
  const DecalVertex& LocalVertex(int32_t i) const { return local_[i]; }
  // Whether the ring is more than 90 % full by any of its three counts.
  bool OverFadeThreshold() const;

 private:
  void FreeSlot(int32_t slot);
  // Lets a record's owner go (nothing without one).
  void ReleaseOwner(DecalRecord& record);
  void MakeRoom(int32_t ni, int32_t nv);
  void MoveOutOfSight(const DecalRecord& record);
  void FadeStep();

  DecalRecord* records_ = nullptr;
  int32_t decalCapacity_ = 0;
  int32_t liveDecals_ = 0;
  int32_t ownedDecals_ = 0;
  int32_t nextId_ = 0;
  uint16_t* indices_ = nullptr;
  int32_t indexCapacity_ = 0;
  int32_t usedIndices_ = 0;
  int32_t indexWrite_ = 0;
  DecalVertex* local_ = nullptr;
  DecalVertex* world_ = nullptr;
  int32_t vertexCapacity_ = 0;
  int32_t usedVertices_ = 0;
  int32_t vertexWrite_ = 0;
  float normalOffset_ = 0.0f;
  float fadeClock_ = 0.0f;
  int32_t fadeCount_ = 0;
};
