#pragma once
// Materials made by name and the transient primitives drawn with them.
//
// Until the renderer's material system exists a material is its name and
// its depth test, and the renderer keeps what it is given to draw (the
// material, the world matrix and the vertices) for the tests and the debug
// tools to look at.
#include <cstdint>
#include <vector>

#include "core/math/math_types.h"

// What a material is made from.
struct MaterialDescription {
  const char* name = "";
  bool depth_test = true;
};

// A counted material: made with one reference; the last Release deletes it.
class CMaterial {
 public:
  static CMaterial* Make(const MaterialDescription& description);
  void AddRef() { ++references_; }
  // The references left.
  uint32_t Release();
  uint32_t NameHash() const { return name_hash_; }
  bool DepthTest() const { return depth_test_; }
  uint32_t References() const { return references_; }

 private:
  CMaterial() = default;
  uint32_t name_hash_ = 0;
  bool depth_test_ = true;
  uint32_t references_ = 1;
};

// A primitive the caller fills for one draw.
struct CRenderPrimitive {
  enum Type : uint32_t { kLineList = 2, kTriangleList = 5 };
  uint32_t type = kLineList;
  uint32_t vertex_count = 0;
  uint32_t stride = 0;  // bytes a vertex
  const void* vertices = nullptr;
};

// One draw the renderer was given.
struct RecordedPrimitive {
  uint32_t material_hash = 0;
  bool depth_test = true;
  Matrix44 world;
  uint32_t type = 0;
  uint32_t vertex_count = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> vertices;
};
// The draws since the last clear, oldest first; the first 4096 are kept.
inline constexpr size_t kRecordedPrimitiveLimit = 4096;
const std::vector<RecordedPrimitive>& RecordedPrimitives();
void ClearRecordedPrimitives();
