#pragma once
// Vertex mergers that prepare polygon soups: a weld by distance and normal,
// and a sorted de-duplication. Both run on the main thread only.
#include <cstdint>

#include "core/math/math_types.h"

// Merges vertex j into an earlier vertex i when every coordinate differs by at
// most `tolerance` and normal[i] . normal[j] >= minDot (for each unmerged i in
// order, over every j > i; a later i may take over j). The kept positions are
// compacted in place (normals are not moved); remap receives, for every old
// vertex, its new slot. Returns the new vertex count.
uint32_t WeldVertices(Vector3* positions, uint32_t* remap, uint32_t count, float tolerance, float minDot,
                      const Vector3* normals);

// Merges duplicate vertices of `stride` floats each. The first `tolerant`
// floats may differ by up to `tolerance` (inclusive), the remaining floats
// must be bit for bit equal; vertices whose first `tolerant` floats equal
// those of one of the `excludedCount` excluded vertices (`excludedStride`
// floats each) are never merged. The vertices are sorted on the axis of
// greatest spread (ties by vertex number) and each is compared only with the
// later ones inside a window along that axis. The merged vertices are written
// over the start of `data` in the sorted order of their first members; remap
// receives each old vertex's new number. Returns the new count (0 when the
// arguments are unusable or no memory was found).
int32_t DedupeVertices(float* data, int32_t stride, int32_t count, int32_t* remap, int32_t tolerant,
                       float tolerance, const float* excluded, int32_t excludedStride, int32_t excludedCount);

// DedupeVertices with its three per-vertex widths (stride, tolerant floats,
// excluded stride) given in bytes, run with the floating-point precision
// control raised to 53 bits and restored afterwards.
int32_t DedupeVerticesPrecise(float* data, int32_t strideBytes, int32_t count, int32_t* remap,
                              int32_t tolerantBytes, float tolerance, const float* excluded,
                              int32_t excludedStrideBytes, int32_t excludedCount);
