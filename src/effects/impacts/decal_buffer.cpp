/*
 * Keeps decals in rings that advance together: record slots, indices, and vertices held twice,
 * once in the frame they were given in and once in world space. AddDecal frees the oldest slots
 * through MakeRoom and writes at the cursors, so the space in use stays one contiguous run behind
 * them. Space therefore comes back from the oldest end, and a younger decal that is removed is
 * merely moved out of sight. Update lowers the fade level inside the packed u, and Render joins
 * the live decals into the caller's arrays.
 */
#include "effects/impacts/decal_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/vector3_arith.h"
#include "core/memory/mem_alloc.h"
#include "core/memory/mem_alloc_zeroed.h"
#include "effects/impacts/effect_math.h"
#include "render/scene_node.h"

namespace {

// Slightly under 2048, so that a coordinate of 1 gives 2047.47 and truncates to 2047, the last
// unit of its texture width.
constexpr float kTexelScale = 2047.96875f;
constexpr int32_t kFadeWidths = 2048 * kDecalFadeLevelNew;
constexpr float kFadeStepSeconds = 1.0f / 30.0f;
// The highest u of level -16. A greater u is at least -30720, so taking 2048 from it gives -32768
// at the lowest and still fits 16 bits.
constexpr int16_t kFadedOut = -30721;

template <typename T>
T* AllocArray(int32_t count) {
  if (count <= 0) return nullptr;
  return static_cast<T*>(MemAllocZeroed(sizeof(T) * static_cast<size_t>(count)));
}

Vector3 Transform(const Matrix44* m, const Vector3& p) {
  return m != nullptr ? effect_math::TransformPoint(*m, p) : p;
}

float OwnerCheckValue(const VornObject& owner) {
  const float* m = owner.world.m;
  return m[0] + m[5] + m[12] + m[13] + m[14];
}

}  // namespace

int16_t PackDecalU(float u) {
  // u = 0.5 gives 1023 + 30720 = 31743, which is level 15. u = 1.5 gives 33791, which loses one
  // width below and ends at the same 31743.
  int32_t value = static_cast<int16_t>(static_cast<int32_t>(u * kTexelScale - 0.5f)) + kFadeWidths;
  // Whole texture widths bring the value back into the signed 16-bit range.
  if (value >= 32767) value -= 2048 * ((value - 30719) / 2048);
  if (value <= -32767) value += 2048 * ((-32767 - value) / 2048) + 2048;
  return static_cast<int16_t>(value);
}

int16_t PackDecalV(float v) { return static_cast<int16_t>(static_cast<int32_t>(v * kTexelScale - 0.5f)); }

int32_t DecalFadeLevel(int16_t u) {
  // Floor division: the fractional part of u lies in 0..2047.
  return static_cast<int32_t>(std::floor(static_cast<float>(u) / 2048.0f));
}

CDecalBuffer::CDecalBuffer(int32_t decals, int32_t triangles, int32_t vertices, float normalOffset,
                           int32_t fadeCount)
    : decalCapacity_(decals),
      indexCapacity_(3 * triangles),
      vertexCapacity_(vertices),
      normalOffset_(normalOffset),
      fadeCount_(fadeCount) {
  records_ = AllocArray<DecalRecord>(decals);
  indices_ = AllocArray<uint16_t>(indexCapacity_);
  local_ = AllocArray<DecalVertex>(vertices);
  world_ = AllocArray<DecalVertex>(vertices);
  if (records_ != nullptr)
    for (int32_t i = 0; i < decals; ++i) records_[i] = DecalRecord{};
}

CDecalBuffer::~CDecalBuffer() {
  // Comes before the records are freed, since they hold the owner references. It needs no other
  // array, so it also runs on a ring that is not Valid.
  if (records_ != nullptr) Clear();
  MemFree(records_);
  MemFree(indices_);
  MemFree(local_);
  MemFree(world_);
}

void CDecalBuffer::Clear() {
  for (int32_t slot = 0; slot < decalCapacity_; ++slot) FreeSlot(slot);
}

void CDecalBuffer::FreeSlot(int32_t slot) {
  DecalRecord& record = records_[slot];
  // A free slot has nothing to give back: freeing it again changes nothing.
  if (record.indexCount == 0) return;
  usedIndices_ -= record.indexCount;
  usedVertices_ -= record.vertexCount;
  --liveDecals_;
  ReleaseOwner(record);
  record.indexCount = 0;
}

void CDecalBuffer::MakeRoom(int32_t ni, int32_t nv) {
  // This slot is emptied even when space is plentiful, because the new decal takes it. If it is
  // live it is the oldest, and the slots after it follow in age.
  int32_t slot = nextId_ % decalCapacity_;
  FreeSlot(slot);
  // Each slot is visited at most once: after a full round every slot is free.
  for (int32_t step = 1; step < decalCapacity_; ++step) {
    if (indexCapacity_ - usedIndices_ >= ni && vertexCapacity_ - usedVertices_ >= nv) break;
    slot = (slot + 1) % decalCapacity_;
    FreeSlot(slot);
  }
}

int32_t CDecalBuffer::AddDecal(const Vector3* positions, int32_t nv, const uint16_t* indices, int32_t ni,
                               const DecalPlacement& p) {
  if (!Valid() || positions == nullptr || indices == nullptr) return -1;
  // Staying below the capacities guarantees that MakeRoom can find the space. A call refused here
  // or by the index check has changed nothing.
  if (nv <= 0 || nv >= vertexCapacity_ || ni <= 0 || ni >= indexCapacity_) return -1;
  for (int32_t i = 0; i < ni; ++i)
    if (indices[i] >= nv) return -1;
  MakeRoom(ni, nv);
  const int32_t slot = nextId_ % decalCapacity_;
  DecalRecord& record = records_[slot];
  record.id = nextId_;
  record.owner = p.owner;
  if (p.owner != nullptr) {
    p.owner->AddRef();
    ++ownedDecals_;
  }
  record.ownerCheck = 1337.0f;
  record.indexCount = static_cast<uint16_t>(ni);
  record.vertexCount = static_cast<uint16_t>(nv);
  record.firstIndex = static_cast<uint16_t>(indexWrite_);
  // Position and flag share 16 bits, so a vertex ring may hold at most 32768 vertices.
  record.firstVertex = static_cast<uint16_t>(vertexWrite_ | kRecomputeBit);
  Vector3 sum{0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < nv; ++i) sum = vec3::Add(sum, positions[i]);
  record.centre = vec3::Scale(sum, 1.0f / static_cast<float>(nv));

  for (int32_t i = 0; i < ni; ++i) {
    indices_[indexWrite_] = indices[i];
    indexWrite_ = (indexWrite_ + 1) % indexCapacity_;
  }
  const float du = p.rect.uMax - p.rect.uMin, dv = p.rect.vMax - p.rect.vMin;
  const float w = p.halfWidth != 0.0f ? p.halfWidth : 1.0f;
  const Vector3 lift = vec3::Scale(p.normal, normalOffset_);
  for (int32_t i = 0; i < nv; ++i) {
    const Vector3 offset = vec3::Sub(positions[i], p.centre);
    // Offsets from -w to +w along the tangent run from uMax to uMin. With u from 0 to 0.25, w = 2
    // and an offset of 1, u is 0.125 - 0.125 * 0.5 = 0.0625.
    const float u = p.rect.uMin + du * 0.5f - du * 0.5f * vec3::Dot(offset, p.tangent) / w;
    const float v = p.rect.vMin + dv * 0.5f + dv * 0.5f * vec3::Dot(offset, p.bitangent) / w;
    const Vector3 local = vec3::Add(positions[i], lift);
    // The matrix is used during this call and not kept, so the caller may pass a local one.
    // Without an owner the result is final.
    const Vector3 world = Transform(p.ownerMatrix, local);
    const int16_t pu = PackDecalU(u), pv = PackDecalV(v);
    local_[vertexWrite_] = DecalVertex{local.x, local.y, local.z, pu, pv};
    world_[vertexWrite_] = DecalVertex{world.x, world.y, world.z, pu, pv};
    vertexWrite_ = (vertexWrite_ + 1) % vertexCapacity_;
  }
  usedVertices_ += nv;
  usedIndices_ += ni;
  ++liveDecals_;
  const int32_t id = nextId_;
  // Wrapping at a multiple of the capacity keeps the slots in turn: with 20 slots, id 1310699 uses
  // slot 19 and the next id, 0, uses slot 0.
  nextId_ = (nextId_ + 1) % (decalCapacity_ * 65535);
  return id;
}

// Both rings are written, or Render could bring the decal back from the local vertices. With all
// its vertices on one point, its triangles have no area under any owner matrix.
void CDecalBuffer::MoveOutOfSight(const DecalRecord& record) {
  const int32_t first = record.firstVertex & ~kRecomputeBit;
  for (int32_t i = 0; i < record.vertexCount; ++i) {
    const int32_t at = (first + i) % vertexCapacity_;
    for (DecalVertex* ring : {local_, world_}) {
      ring[at].x = kDecalOutOfSight;
      ring[at].y = kDecalOutOfSight;
      ring[at].z = kDecalOutOfSight;
    }
  }
}

void CDecalBuffer::RemoveDecal(int32_t id) {
  if (id < 0 || !Valid()) return;
  const int32_t slot = id % decalCapacity_;
  DecalRecord& record = records_[slot];
  if (record.indexCount == 0 || record.id != id) return;
  // Just the oldest slot borders the free run. Freeing one in the middle would count space that
  // the write cursors do not reach next, and a later decal would overwrite live ones.
  if (slot == nextId_ % decalCapacity_) {
    FreeSlot(slot);
    return;
  }
  // Out of sight; the slot stays taken until the ring comes round to it.
  MoveOutOfSight(record);
}

bool CDecalBuffer::IsPointFree(const Vector3& point) const {
  if (!Valid()) return true;
  for (int32_t slot = 0; slot < decalCapacity_; ++slot) {
    const DecalRecord& record = records_[slot];
    if (record.indexCount == 0) continue;
    const int32_t first = record.firstVertex & ~kRecomputeBit;
    // The inverted start lets the first vertex set both corners. For a moving owner the box is
    // where world_ was last stored.
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (int32_t i = 0; i < record.vertexCount; ++i) {
      const DecalVertex& v = world_[(first + i) % vertexCapacity_];
      lo = Vector3{std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
      hi = Vector3{std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    if (point.x >= lo.x - 0.1f && point.x <= hi.x + 0.1f && point.y >= lo.y - 0.1f &&
        point.y <= hi.y + 0.1f && point.z >= lo.z - 0.1f && point.z <= hi.z + 0.1f)
      return false;
  }
  return true;
}

bool CDecalBuffer::OverFadeThreshold() const {
  // Percentages are cut to whole numbers: of 20 slots, 18 make 90 and are not over, 19 make 95 and
  // are.
  return usedIndices_ * 100 / indexCapacity_ > 90 || usedVertices_ * 100 / vertexCapacity_ > 90 ||
         liveDecals_ * 100 / decalCapacity_ > 90;
}

void CDecalBuffer::FadeStep() {
  int32_t faded = 0;
  // Starts at the slot to be reused next, so the oldest fade first. Decals already faded out still
  // count towards fadeCount_, so younger ones wait until those are overwritten.
  for (int32_t step = 0; step < decalCapacity_ && faded < fadeCount_; ++step) {
    const DecalRecord& record = records_[(nextId_ + step) % decalCapacity_];
    if (record.indexCount == 0) continue;
    ++faded;
    const int32_t first = record.firstVertex & ~kRecomputeBit;
    for (int32_t i = 0; i < record.vertexCount; ++i) {
      const int32_t at = (first + i) % vertexCapacity_;
      // Changing both rings keeps the level when world vertices are recomputed. A new decal takes
      // 31 steps from 15 down to -16.
      for (DecalVertex* ring : {local_, world_})
        if (ring[at].u > kFadedOut) ring[at].u = static_cast<int16_t>(ring[at].u - 2048);
    }
  }
}

void CDecalBuffer::Update(float seconds) {
  if (!Valid()) return;
  fadeClock_ += seconds;
  if (fadeClock_ < kFadeStepSeconds) return;
  // Subtracting keeps the remainder, and a call makes one step at most: 0.1 s leaves about 0.067 s
  // for the following calls to work off.
  fadeClock_ -= kFadeStepSeconds;
  if (OverFadeThreshold()) FadeStep();
}

void CDecalBuffer::ReleaseOwner(DecalRecord& record) {
  if (record.owner == nullptr) return;
  record.owner->Release();
  record.owner = nullptr;
  --ownedDecals_;
}

void CDecalBuffer::HideDecalsOfHiddenOwners() {
  if (!Valid()) return;
  // The scan ends once it has met every owned decal there was.
  int32_t owned = ownedDecals_;
  for (int32_t slot = 0; slot < decalCapacity_ && owned > 0; ++slot) {
    DecalRecord& record = records_[slot];
    if (record.indexCount == 0 || record.owner == nullptr) continue;
    --owned;
    const uint32_t hidden = VornObject::kFlagHidden | VornObject::kFlagAncestorHidden;
    if ((record.owner->flags & hidden) == 0) continue;
    // Gone for good: the owner is let go so that nothing moves them back.
    MoveOutOfSight(record);
    ReleaseOwner(record);
  }
}

// The caller provides room for UsedVertices and UsedIndices entries. While an owner moves, its
// decals are transformed straight into the output; the first call that finds it at rest stores
// them in world_, and later calls just copy.
int32_t CDecalBuffer::Render(DecalVertex* vertices, uint16_t* indices, int32_t baseVertex,
                             int32_t* indicesWritten) {
  int32_t nv = 0, ni = 0;
  if (Valid()) {
    for (int32_t step = 0; step < decalCapacity_; ++step) {
      DecalRecord& record = records_[(nextId_ + step) % decalCapacity_];
      if (record.indexCount == 0) continue;
      // The run up to the ring's end, then the rest from its start.
      const uint16_t base = static_cast<uint16_t>(baseVertex + nv);
      const int32_t start = record.firstIndex % indexCapacity_;
      // In a ring of 612 indices, a decal of 6 that starts at 609 has 3 before the end and 3 at
      // the start.
      const int32_t fit = std::min<int32_t>(record.indexCount, indexCapacity_ - start);
      CopyIndices(start, fit, base, indices + ni);
      if (record.indexCount > fit) CopyIndices(0, record.indexCount - fit, base, indices + ni + fit);
      ni += record.indexCount;
      const int32_t first = record.firstVertex & ~kRecomputeBit;
      DecalVertex* out = vertices + nv;
      if (record.owner != nullptr) {
        const float check = OwnerCheckValue(*record.owner);
        const Matrix44* m = &record.owner->world;
        if (check != record.ownerCheck) {
          record.ownerCheck = check;
          // The stored world vertices are now out of date, so the bit asks for a recompute once
          // the owner rests.
          record.firstVertex |= kRecomputeBit;
          for (int32_t i = 0; i < record.vertexCount; ++i) {
            const DecalVertex& l = local_[(first + i) % vertexCapacity_];
            const Vector3 w = Transform(m, Vector3{l.x, l.y, l.z});
            out[i] = DecalVertex{w.x, w.y, w.z, l.u, l.v};
          }
          nv += record.vertexCount;
          continue;
        }
        if ((record.firstVertex & kRecomputeBit) != 0) {
          for (int32_t i = 0; i < record.vertexCount; ++i) {
            const int32_t at = (first + i) % vertexCapacity_;
            const DecalVertex& l = local_[at];
            const Vector3 w = Transform(m, Vector3{l.x, l.y, l.z});
            world_[at] = DecalVertex{w.x, w.y, w.z, l.u, l.v};
          }
          record.firstVertex = static_cast<uint16_t>(first);
        }
      }
      for (int32_t i = 0; i < record.vertexCount; ++i) out[i] = world_[(first + i) % vertexCapacity_];
      nv += record.vertexCount;
    }
  }
  if (indicesWritten != nullptr) *indicesWritten = ni;
  return nv;
}

void CDecalBuffer::CopyIndices(int32_t first, int32_t count, uint16_t base, uint16_t* destination) const {
  if (indices_ == nullptr || destination == nullptr || first < 0 || count <= 0 || first >= indexCapacity_) return;
  count = std::min(count, indexCapacity_ - first);
  for (int32_t i = 0; i < count; ++i) destination[i] = static_cast<uint16_t>(indices_[first + i] + base);
}
