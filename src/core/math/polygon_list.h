#pragma once
// A polygon list, the input of the polygon-soup tools: polygon sizes (the
// words of each polygon's index run, leading word included), the index
// stream (per polygon a leading word, then its vertex indices in order), the
// vertices (three floats each), and a fourth array of three-word records that
// the renderer's builder carries along and the tools only free.
#include <cstdint>

#include "core/math/growable_array.h"
#include "core/math/math_types.h"

struct PolygonRecordWords {
  uint32_t words[3];
};
static_assert(sizeof(PolygonRecordWords) == 12);

struct PolygonList {
  CGrowArray<int32_t> sizes;
  CGrowArray<uint32_t> indices;
  CGrowArray<Vector3> vertices;
  CGrowArray<PolygonRecordWords> records;

  int32_t PolygonCount() const { return sizes.Count(); }

  // Appends a polygon: its leading word and `count` vertex indices. False,
  // changing nothing, when the arrays cannot grow.
  bool AddPolygon(uint32_t word, const uint32_t* vertexIndices, int32_t count) {
    if (count < 0) return false;
    const int32_t at = indices.Count();
    if (!indices.Reserve(at + 1 + count) || !sizes.Reserve(sizes.Count() + 1)) return false;
    indices.Push(word);
    for (int32_t i = 0; i < count; ++i) indices.Push(vertexIndices[i]);
    sizes.Push(count + 1);
    return true;
  }
  // Frees the four arrays.
  void Clear() {
    sizes.Free();
    indices.Free();
    vertices.Free();
    records.Free();
  }
};
