/*
 * Converts level collision data between packed bytes and block structures, in both directions. The
 * readers move one cursor through the section and let Take bound each array; they copy no array,
 * so the views they fill are valid only as long as the input bytes. A failed read can leave the
 * view partly filled, so it is to be used only after true. The writers append fields in the order
 * in which the current-layout readers consume them.
 */
#include "physics/level_triangle_section.h"

#include <cstring>

namespace {

// Assembling single bytes works at unaligned addresses and on any host byte order: 00 49 52 54
// gives 0x54524900.
uint32_t Load32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t SectionLoad16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  Put32(out, bits);
}

// Returns false so that a caller can set the reason and leave in one statement; a null `reason` is
// allowed.
bool Fail(const char* why, const char** reason) {
  if (reason != nullptr) *reason = why;
  return false;
}

// Places `count` records of `size` bytes at `*at`, inside `size_total`.
bool Take(size_t* at, uint64_t count, uint64_t size, size_t total, const uint8_t* base, const uint8_t** out) {
  // Comparing with the bytes left avoids an overflowing sum, but needs *at <= total on entry. A
  // successful call keeps that true for the next one.
  const uint64_t bytes = count * size;
  if (bytes > total - *at) return false;
  *out = base + *at;
  *at += static_cast<size_t>(bytes);
  return true;
}

}  // namespace

// An index past the table gives 0. With fewer than 4096 objects, that covers
// kLevelTriangleNoObject too.
uint32_t LevelMeshBlockView::ObjectHash(uint32_t index) const {
  return index < objectCount ? Load32(objectHashes + 4 * static_cast<size_t>(index)) : 0u;
}

bool ReadLevelTriangleSection(const uint8_t* data, size_t size, LevelTriangleSectionView* out,
                              const char** reason) {
  *out = LevelTriangleSectionView{};
  if (data == nullptr || size < 4) return Fail("triangle section missing or too short", reason);
  if (Load32(data) != kLevelTriangleSectionTag) return Fail("triangle section without its tag", reason);
  size_t at = 4;
  for (int i = 0; i < kLevelMeshCount; ++i) {
    LevelMeshBlockView& block = out->blocks[i];
    if (size - at < 8) return Fail("triangle section ends inside a mesh block header", reason);
    block.objectCount = SectionLoad16(data + at);
    block.vertexCount = SectionLoad16(data + at + 2);
    block.triangleCount = Load32(data + at + 4);
    at += 8;
    // A triangle word has 12 bits for the object index, so it can address 4096 entries at most.
    if (block.objectCount > kMaxLevelMeshObjects)
      return Fail("mesh block with more than 4096 objects", reason);
    // The bound matches the 20 triangle bits of a shape key, which TriangleWord decodes.
    if (block.triangleCount > kMaxLevelMeshTriangles)
      return Fail("mesh block with more than 2^20 triangles", reason);
    // The calls must follow the stored order. A first block with 2 objects, 3 vertices and 1
    // triangle moves `at` from 12 to 20, 56 and 64.
    if (!Take(&at, block.objectCount, 4, size, data, &block.objectHashes) ||
        !Take(&at, block.vertexCount, 12, size, data, &block.vertices) ||
        !Take(&at, block.triangleCount, 8, size, data, &block.triangles))
      return Fail("mesh block runs past the triangle section", reason);
  }
  out->meshCount = kLevelMeshCount;
  return true;
}

bool ReadOlderLevelTriangleSection(const uint8_t* data, size_t size, LevelTriangleSectionView* out,
                                   const char** reason) {
  *out = LevelTriangleSectionView{};
  // This layout has no tag, so only the length and the counts can refuse it.
  if (data == nullptr || size < 12) return Fail("triangle section missing or too short", reason);
  LevelMeshBlockView& block = out->blocks[0];
  block.vertexCount = SectionLoad16(data);
  block.triangleCount = Load32(data + 4);
  block.objectCount = SectionLoad16(data + 8);
  if (block.objectCount > kMaxLevelMeshObjects) return Fail("mesh block with more than 4096 objects", reason);
  if (block.triangleCount > kMaxLevelMeshTriangles)
    return Fail("mesh block with more than 2^20 triangles", reason);
  size_t at = 12;
  if (!Take(&at, block.vertexCount, 12, size, data, &block.vertices) ||
      !Take(&at, block.triangleCount, 8, size, data, &block.triangles) ||
      !Take(&at, block.objectCount, 4, size, data, &block.objectHashes))
    return Fail("mesh block runs past the triangle section", reason);
  out->older = true;
  out->meshCount = 1;
  return true;
}

const char* CheckLevelMeshBlock(const LevelMeshBlockView& block) {
  return kit::CheckMeshSubpart(block.Subpart(), kMaxLevelMeshTriangles);
}

// Object and vertex counts are stored in 16 bits, and the reader takes at most 4096 objects, so
// the caller must keep blocks within those limits.
std::vector<uint8_t> WriteLevelTriangleSection(const LevelMeshBlockData (&blocks)[kLevelMeshCount]) {
  std::vector<uint8_t> out;
  Put32(out, kLevelTriangleSectionTag);
  for (const LevelMeshBlockData& block : blocks) {
    Put16(out, static_cast<uint16_t>(block.objectHashes.size()));
    Put16(out, static_cast<uint16_t>(block.VertexCount()));
    Put32(out, block.TriangleCount());
    for (uint32_t hash : block.objectHashes) Put32(out, hash);
    // Counting from VertexCount keeps the data in step with the header: 10 floats make 3 vertices,
    // and the tenth is not written.
    for (size_t i = 0; i < static_cast<size_t>(block.VertexCount()) * 3; ++i) PutF32(out, block.vertices[i]);
    for (size_t i = 0; i < static_cast<size_t>(block.TriangleCount()) * 4; ++i)
      Put16(out, block.triangles[i]);
  }
  return out;
}

std::vector<uint8_t> WriteLevelMoppFile(const LevelMeshBlockData (&blocks)[kLevelMeshCount],
                                        const bool (&flags)[kLevelMeshCount]) {
  std::vector<uint8_t> out;
  Put32(out, kLevelMoppMagicThreeMeshes);
  for (bool flag : flags) out.push_back(flag ? 1 : 0);
  // Flags true, false, true give the flag bytes 1, 0, 1 and then the tree codes of the first and
  // third mesh only.
  for (int i = 0; i < kLevelMeshCount; ++i)
    if (flags[i]) kit::AppendTreeCode(out, blocks[i].TriangleCount());
  return out;
}
