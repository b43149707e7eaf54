/*
 * Merges vertices that count as the same and fills a table from old vertex numbers to new ones.
 * WeldVertices tests pairs directly, joins later vertices to earlier ones in the table, then
 * compacts the positions in a second pass. DedupeVertices sorts vertex numbers along one axis so
 * that a vertex is compared with near neighbours only, and builds its result in scratch memory
 * before copying it back over the input. DedupeVerticesPrecise runs that same routine under a
 * changed floating-point precision.
 */
#include "core/math/vertex_weld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/fpu_control.h"
#include "core/math/scratch_allocator.h"
#include "core/math/scratch_array.h"

namespace {

bool BitsEqual(float a, float b) {
  // Comparing bit patterns keeps -0 and +0 apart and lets a NaN match an identical NaN; == would
  // do neither.
  uint32_t ua, ub;
  std::memcpy(&ua, &a, 4);
  std::memcpy(&ub, &b, 4);
  return ua == ub;
}

// True when the first `k` floats of a and b are equal (as the comparison of
// numbers: -0 equals +0).
bool LeadingFloatsEqual(const float* a, const float* b, int32_t k) {
  // A NaN equals nothing, so a vertex with one among these floats never matches. With k = 0 the
  // loop is skipped and the result is true.
  for (int32_t i = 0; i < k; ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

bool IsExcluded(const float* v, int32_t k, const float* excluded, int32_t excludedStride,
                int32_t excludedCount) {
  for (int32_t e = 0; e < excludedCount; ++e) {
    if (LeadingFloatsEqual(v, excluded + static_cast<size_t>(e) * excludedStride, k)) return true;
  }
  return false;
}

// Sort order on one coordinate: smaller values first, equal values (and -0
// against +0) by vertex number, NaN after every number. A strict weak order
// for any input, so the result never depends on the sort's implementation.
struct AxisOrder {
  const float* data;
  int32_t stride;
  int32_t axis;
  bool operator()(int32_t a, int32_t b) const {
    const float va = data[static_cast<size_t>(a) * stride + axis];
    const float vb = data[static_cast<size_t>(b) * stride + axis];
    const bool na = std::isnan(va), nb = std::isnan(vb);
    // Exactly one of the two is NaN here, and a goes first only if that one is b.
    if (na != nb) return nb;
    if (!na) {
      if (va < vb) return true;
      if (vb < va) return false;
    }
    return a < b;
  }
};

}  // namespace

uint32_t WeldVertices(Vector3* positions, uint32_t* remap, uint32_t count, float tolerance, float minDot,
                      const Vector3* normals) {
  for (uint32_t i = 0; i < count; ++i) remap[i] = i;
  for (uint32_t i = 0; i < count; ++i) {
    // A vertex that has joined another gathers none itself, so each entry points straight at a
    // kept vertex.
    if (remap[i] != i) continue;
    const Vector3& p = positions[i];
    const Vector3& n = normals[i];
    for (uint32_t j = i + 1; j < count; ++j) {
      const Vector3& q = positions[j];
      // The negated form makes a NaN coordinate skip the pair.
      if (!(std::fabs(p.x - q.x) <= tolerance && std::fabs(p.y - q.y) <= tolerance &&
            std::fabs(p.z - q.z) <= tolerance))
        continue;
      const Vector3& m = normals[j];
      const float dot = n.x * m.x + n.y * m.y + n.z * m.z;
      // An earlier match is overwritten: with equal normals, x = 0, 2, 1 and a tolerance of 1,
      // vertex 2 first joins vertex 0, then moves to vertex 1.
      if (dot >= minDot) remap[j] = i;
    }
  }
  // Compaction: a kept vertex moves down over the merged ones before it; a
  // merged vertex takes the new slot of the vertex it joined (always an
  // earlier, kept one).
  uint32_t kept = 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (remap[k] == k) {
      positions[kept] = positions[k];
      remap[k] = kept++;
    } else {
      // The joined vertex has a lower number, so its entry already holds its new slot: 0, 0, 2, 2
      // becomes 0, 0, 1, 1.
      remap[k] = remap[remap[k]];
    }
  }
  return kept;
}

int32_t DedupeVertices(float* data, int32_t stride, int32_t count, int32_t* remap, int32_t tolerant,
                       float tolerance, const float* excluded, int32_t excludedStride,
                       int32_t excludedCount) {
  if (!data || !remap || count <= 0 || stride < 3 || tolerant < 0 || tolerant > stride) return 0;
  if (excludedCount < 0 || (excludedCount > 0 && (!excluded || excludedStride < tolerant))) return 0;
  const size_t s = static_cast<size_t>(stride);

  // Taken from the scratch stack (the heap when it is full): the order array,
  // then the output area; given back in the reverse order.
  CScratchArray<int32_t> order(&ScratchStack());
  CScratchArray<float> output(&ScratchStack());
  // The product is passed on below as a 32-bit int, so it is checked in 64 bits first.
  if (static_cast<uint64_t>(count) * s > INT32_MAX) return 0;
  if (!order.SetSize(count) || !output.SetSize(count * stride)) return 0;
  for (int32_t i = 0; i < count; ++i) {
    remap[i] = -1;
    order[i] = i;
  }

  double sum[3] = {0, 0, 0}, sumSquares[3] = {0, 0, 0};
  float lo[3], hi[3];
  for (int a = 0; a < 3; ++a) lo[a] = hi[a] = data[a];
  for (int32_t i = 0; i < count; ++i) {
    const float* v = data + static_cast<size_t>(i) * s;
    for (int a = 0; a < 3; ++a) {
      const double d = v[a];
      sum[a] += d;
      sumSquares[a] += d * d;
      if (v[a] < lo[a]) lo[a] = v[a];
      if (v[a] > hi[a]) hi[a] = v[a];
    }
  }
  // The smallest of the three extents sets the window: extents of 10, 4 and 2 with a tolerance of
  // 0.01 give 2 * (0.02 + 0.0001) + 0.0001 = 0.0403.
  float extent = hi[0] - lo[0];
  if (hi[1] - lo[1] < extent) extent = hi[1] - lo[1];
  if (hi[2] - lo[2] < extent) extent = hi[2] - lo[2];
  if (extent < 0.001f) extent = 0.001f;
  const float window = 2.0f * (extent * tolerance + 0.0001f) + 0.0001f;

  double variance[3];
  // This is count squared times the variance, which ranks the axes the same way without a
  // division: values 0 and 2 give 2 * 4 - 2 * 2 = 4.
  for (int a = 0; a < 3; ++a) variance[a] = count * sumSquares[a] - sum[a] * sum[a];
  int axis = 2;
  if (variance[0] >= variance[1] && variance[0] >= variance[2])
    axis = 0;
  else if (variance[1] >= variance[0] && variance[1] >= variance[2])
    axis = 1;
  std::sort(order.Data(), order.Data() + count, AxisOrder{data, stride, axis});

  int32_t next = 0;
  for (int32_t oi = 0; oi < count; ++oi) {
    const int32_t i = order[oi];
    if (remap[i] >= 0) continue;
    const float* vi = data + static_cast<size_t>(i) * s;
    // An excluded vertex still gets a number and is written out; it just gathers no others.
    if (!IsExcluded(vi, tolerant, excluded, excludedStride, excludedCount)) {
      const float limit = vi[axis] + window;
      for (int32_t oj = oi + 1; oj < count; ++oj) {
        const int32_t j = order[oj];
        const float* vj = data + static_cast<size_t>(j) * s;
        if (remap[j] >= 0 || IsExcluded(vj, tolerant, excluded, excludedStride, excludedCount)) continue;
        if (vj[axis] >= limit) break;
        bool same = true;
        // Candidates are measured against the group's first vertex, not against each other, so
        // small differences do not add up along a chain.
        for (int32_t f = 0; f < tolerant && same; ++f) same = std::fabs(vj[f] - vi[f]) <= tolerance;
        for (int32_t f = tolerant; f < stride && same; ++f) same = BitsEqual(vj[f], vi[f]);
        if (same) remap[j] = next;
      }
    }
    remap[i] = next;
    // The result cannot go straight into data, because later comparisons still read the original
    // vertices there.
    std::memcpy(output.Data() + static_cast<size_t>(next) * s, vi, sizeof(float) * s);
    ++next;
  }
  std::memcpy(data, output.Data(), sizeof(float) * s * static_cast<size_t>(next));
  output.Release();
  order.Release();
  return next;
}

int32_t DedupeVerticesPrecise(float* data, int32_t strideBytes, int32_t count, int32_t* remap,
                              int32_t tolerantBytes, float tolerance, const float* excluded,
                              int32_t excludedStrideBytes, int32_t excludedCount) {
  const uint32_t previous = SetFpuPrecision(kFpuPrecision53);
  const int32_t result = DedupeVertices(data, strideBytes / 4, count, remap, tolerantBytes / 4, tolerance,
                                        excluded, excludedStrideBytes / 4, excludedCount);
  LoadFpuControlWord(previous);
  return result;
}
