#pragma once
// Render primitives: geometry that a caller describes (vertex format word,
// primitive type, counts), locks to get one write cursor per vertex
// attribute, fills, unlocks and hands to the renderer with a material. The
// device side is a geometry buffer (geometry_buffer.h), made on the first
// lock, or installed from a level package.
//
// Vertex format word: 0x1 screen position (4 floats); 0x2 position with
// blend data (3 floats + 5 bytes); else a position of 3 floats unless
// 0x10000; 0x4 normal; 0x10 diffuse and 0x20 specular colours (4 bytes);
// bits 8-11 texture-coordinate sets (bit 12 + i: set i has 3 components);
// bits 6-7 extra vectors; 0x20000 a trailing 15-byte element. 0x40000 packs
// positions into 16-bit values, 0x80000 normals into bytes, 0x100000 and
// 0x200000 colours into 3 bytes, 0x1000000 coordinates into 16 bits.
#include <cstdint>

#include "render/material.h"
#include "render/vorn_unknown.h"

class CGeometryBuffer;

// One write cursor: where vertex 0's attribute goes, the bytes to the next
// vertex's, and the attribute's size.
struct VertexCursor {
  uint8_t* address = nullptr;
  uint32_t stride = 0;
  uint32_t size = 0;
};

// What a lock hands out: 17 cursors (position, normal, blend data, trailing
// element, diffuse, specular, coordinate sets 0-7, extra vectors 0-2), the
// scale of packed positions (-1 for unpacked), the vertex and index blocks.
struct RenderItem {
  static constexpr int kCursors = 17;
  enum Cursor : int {
    kPosition = 0,
    kNormal = 1,
    kBlend = 2,
    kTrailing = 3,
    kDiffuse = 4,
    kSpecular = 5,
    kTexture0 = 6,
    kExtra0 = 14,
  };
  VertexCursor cursors[kCursors];
  float positionScale = -1.0f;
  uint8_t* vertexBlock = nullptr;
  uint16_t* indexBlock = nullptr;

  // Clears the cursors, keeping the last three fields.
  void Clear();
  // Writes `bytes` of `data` as vertex `vertex`'s attribute at `cursor` (at
  // most the attribute's size); nothing when the layout has no such
  // attribute.
  void Put(int cursor, uint32_t vertex, const void* data, uint32_t bytes) const;
  // Copies every attribute both items have for `vertices` vertices (the
  // destination's element size), then `indices` indices.
  static void CopyVertices(uint32_t vertices, uint32_t indices, RenderItem* destination, const RenderItem* source);
};

class CRenderPrimitive : public VornUnknown {
 public:
  enum Type : uint32_t {
    kPointList = 1,
    kLineList = 2,
    kLineStrip = 3,
    kTriangleList = 4,
    kTriangleStrip = 5,
    kTriangleFan = 6,
    kQuadList = 7,
  };
  // A primitive of `vertices` vertices without indices in the vertex layout
  // `format` (one reference, the caller's).
  static CRenderPrimitive* NewUnindexed(Type type, uint32_t format, uint32_t vertices);
  // The vertex count is 17 bits of the key word; a lock refuses more.
  static constexpr uint32_t kMaxVertices = 131071;
  static constexpr uint32_t kDefaultPacking = 0x50000;
  // Lock flags: new vertex memory (and a new index block) for this lock.
  static constexpr uint8_t kLockNew = 0x1;
  // The primitive's own lock flags: indices written in this lock; a private
  // index block.
  static constexpr uint8_t kIndicesWritten = 0x1;
  static constexpr uint8_t kPrivateIndices = 0x2;

  CRenderPrimitive() = default;
  ~CRenderPrimitive() override;

  // Makes the geometry buffer on first use, then locks it; false (cursors
  // cleared) when no memory could be had or the counts cannot be drawn.
  bool Lock(uint8_t lockFlags, RenderItem* item);
  void Unlock();
  // A private index block of `count` indices (the buffer made on first use).
  uint16_t* AllocIndices(uint32_t count);
  CRenderPrimitive* AddRefPrimitive() {
    AddRef();
    return this;
  }

  uint32_t VertexCount() const { return vertexCount; }
  // Sets the count, keeping the caller's upper bits of the key word.
  void SetVertexCount(uint32_t count) { vertexCount = count; }
  // The key word: the caller's bits 17-31 over the low 17 bits of the count.
  uint32_t KeyWord() const { return (keyBits & ~0x1FFFFu) | (vertexCount & 0x1FFFFu); }
  void SetKeyWord(uint32_t word) {
    keyBits = word & ~0x1FFFFu;
    vertexCount = word & 0x1FFFFu;
  }
  // The light set the item was last queued with (bits 17-30).
  uint32_t LightSetField() const { return (keyBits >> 17) & 0x3FFFu; }
  void SetLightSetField(uint32_t set) { keyBits = (keyBits & 0x8001FFFFu) | ((set & 0x3FFFu) << 17); }
  // The scale of packed positions: 2^(s - 5) / 32767 with s the packing
  // word's bits 16-19; -1 for unpacked positions.
  float PositionScale() const;

  uint32_t formatWord = 0;
  uint32_t type = 0;
  uint32_t vertexCount = 0;
  uint32_t keyBits = 0;
  uint32_t indexCount = 0;
  uint32_t packingWord = kDefaultPacking;
  uint8_t lockFlags = 0;
  // The selector word of the shaders that draw it.
  uint32_t shaderSelectors = 0;
  CGeometryBuffer* geometry = nullptr;
};
