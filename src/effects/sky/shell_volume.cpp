/*
 * Turns one quad into a volume of layered shells and crossing fins, and supplies the helpers
 * around it. BuildShellGeometry limits the counts, then appends the shells and after them the fins
 * to one vertex and one index list. The fins draw from the caller's ShellJitter, whose state moves
 * on with each number, so a volume's look depends on what was drawn before it. The coordinate
 * shift and the frame matrix are separate steps that the builder does not call.
 */
#include "effects/sky/shell_volume.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "effects/float_to_int.h"
#include "effects/primitive_size.h"

namespace {

// Third texture coordinate gained per shell: shell 3 sits at 0.075, and 40 steps make 1.
constexpr float kDepthStep = 0.025f;
// Per fin, the eight jitter draws' scales.
constexpr float kJitterScales[8] = {0.03125f, 0.25f, 0.0625f, 0.125f, 0.03125f, 0.0625f, 0.0625f, 0.03125f};

struct Corner {
  float p[3];
  float uv[2];
  bool top;
};

// The inputs are still read while out is being written, so out must be a separate array.
void Cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

uint32_t White(uint8_t alpha) { return uint32_t{alpha} << 24 | 0xFFFFFFu; }

}  // namespace

// The state wraps modulo 2^32: from 0 it goes to 1013904223, which gives about 0.236. Rounding to
// float can turn the largest states into exactly 1.
float ShellJitter::Next() {
  state_ = state_ * 1664525u + 1013904223u;
  return static_cast<float>(static_cast<double>(state_) * 0x1p-32);
}

ShellJitter& ShellJitter::Run() {
  static ShellJitter jitter;
  return jitter;
}

// A fin costs four quads, so fins get a quarter of what the shells leave. Were the limit 100, 20
// shells would allow 20 fins. Zero shells become one; negative counts are refused unchanged.
bool ClampShellCounts(int64_t* shells, int64_t* fins) {
  if (*shells < 0 || *fins < 0) return false;
  *shells = std::clamp<int64_t>(*shells, 1, kMaxShellLayers);
  *fins = std::min<int64_t>(*fins, (kMaxShellLayers - *shells) / 4);
  return true;
}

// Takes one common amount from u and v alike, so the mapping slides without changing size.
void ShiftShellCoordinates(float uv[4][2]) {
  float m = FLT_MAX;
  for (int i = 0; i < 4; ++i) {
    if (uv[i][0] < m) m = uv[i][0];
    else if (uv[i][1] < m) m = uv[i][1];
  }
  if (m == FLT_MAX) return;
  for (int i = 0; i < 4; ++i) {
    uv[i][0] -= m;
    uv[i][1] -= m;
  }
}

// The rows come from the quad's centre turned by the world matrix without its translation: a
// centre direction of (1, 0, 0) gives (0, 1, 0) and (0, 0, 1) for the next two. Nothing is
// normalised, so their lengths grow with the centre's distance from the origin.
Matrix44 ShellVolumeFrame(const ShellSourceQuad& quad, const Matrix44& world) {
  float c[3] = {0, 0, 0};
  for (const auto& p : quad.position)
    for (int k = 0; k < 3; ++k) c[k] += p[k] * 0.25f;
  Matrix44 frame{};
  const float* r = world.m;
  float a[3];
  for (int k = 0; k < 3; ++k) a[k] = c[0] * r[k] + c[1] * r[4 + k] + c[2] * r[8 + k];
  const float cc[3] = {-a[2], 0.0f, a[0]};
  float b[3];
  Cross(cc, a, b);
  for (int k = 0; k < 3; ++k) {
    frame.m[k] = a[k];
    frame.m[4 + k] = b[k];
    frame.m[8 + k] = cc[k];
  }
  frame.m[12] = r[12];
  frame.m[13] = -r[13];
  frame.m[14] = r[14];
  frame.m[15] = r[15];
  return frame;
}

// Both lists are cleared first, so a false result leaves them empty.
bool BuildShellGeometry(const ShellSourceQuad& quad, const ShellVolumeSettings& settings, ShellJitter& jitter,
                        std::vector<ShellVertex>* vertices, std::vector<uint16_t>* indices) {
  vertices->clear();
  indices->clear();
  int64_t shells = settings.shells, fins = settings.fins;
  if (!ClampShellCounts(&shells, &fins)) return false;
  const uint32_t count = CheckedPrimitiveSize(4 * (shells + 4 * fins));
  if (count == 0) return false;
  vertices->reserve(count);
  indices->reserve(size_t{count} / 4 * 6);
  const uint8_t a = SaturatingTruncate<uint8_t>(settings.base_alpha * 255.0f);
  const uint8_t t = SaturatingTruncate<uint8_t>(settings.tip_alpha * 255.0f);
  // Indices are 16 bits wide, so the layer limit must keep a volume within 65,536 vertices.
  auto add_quad = [&](const ShellVertex (&q)[4]) {
    const auto b = static_cast<uint16_t>(vertices->size());
    for (const ShellVertex& v : q) vertices->push_back(v);
    for (uint16_t i : {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b, static_cast<uint16_t>(b + 2),
                       static_cast<uint16_t>(b + 3)})
      indices->push_back(i);
  };
  // Shells.
  const float shell_count = static_cast<float>(shells);
  const float k = settings.height / shell_count;
  for (int64_t s = 0; s < shells; ++s) {
    const float fs = static_cast<float>(s);
    ShellVertex q[4];
    // Alpha falls evenly but stops short of zero: 200 over four shells gives 200, 150, 100, 50.
    const uint8_t alpha =
        static_cast<uint8_t>(a - SaturatingTruncate<uint8_t>(static_cast<float>(a) * fs / shell_count));
    for (int i = 0; i < 4; ++i) {
      for (int c = 0; c < 3; ++c) {
        q[i].position[c] = quad.position[i][c] + fs * k * quad.normal[i][c];
        q[i].normal[c] = quad.normal[i][c];
      }
      q[i].colour = White(alpha);
      q[i].uv0[0] = q[i].uv1[0] = quad.uv[i][0];
      q[i].uv0[1] = q[i].uv1[1] = quad.uv[i][1];
      q[i].uv1[2] = kDepthStep * fs;
    }
    add_quad(q);
  }
  // Leaving here draws no jitter, so the generator's sequence is untouched.
  if (fins == 0) return true;
  // Fins: the four sides, each a base edge and the tops above it.
  float top[4][3], side[4][3];
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) top[i][c] = quad.position[i][c] + settings.height * quad.normal[i][c];
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    float up[3], along[3];
    for (int c = 0; c < 3; ++c) {
      up[c] = top[i][c] - quad.position[i][c];
      along[c] = quad.position[j][c] - quad.position[i][c];
    }
    Cross(up, along, side[i]);
    const float length = std::sqrt(side[i][0] * side[i][0] + side[i][1] * side[i][1] + side[i][2] * side[i][2]);
    // Zero height or coinciding corners give a zero normal instead of a division by zero.
    for (float& v : side[i]) v = length > 0.0f ? v / length : 0.0f;
  }
  auto base = [&](int i) {
    return Corner{{quad.position[i][0], quad.position[i][1], quad.position[i][2]}, {quad.uv[i][0], quad.uv[i][1]}, false};
  };
  auto tip = [&](int i) { return Corner{{top[i][0], top[i][1], top[i][2]}, {quad.uv[i][0], quad.uv[i][1]}, true}; };
  // Opposite sides list their corners in matching order, 0-1 against 3-2, so blending between them
  // goes straight across without twisting.
  const Corner sides[4][4] = {{base(0), base(1), tip(1), tip(0)},
                              {base(1), base(2), tip(2), tip(1)},
                              {base(3), base(2), tip(2), tip(3)},
                              {base(0), base(3), tip(3), tip(0)}};
  constexpr int kPairs[4][2] = {{0, 2}, {1, 3}, {2, 0}, {3, 1}};
  const float w = kDepthStep * shell_count;
  // Five fins stand at 0, 0.25, 0.5, 0.75 and 1 of the way; a single fin stays at 0 without
  // dividing by zero.
  const float span = fins > 1 ? static_cast<float>(fins - 1) : 1.0f;
  for (int64_t f = 0; f < fins; ++f) {
    const float q = static_cast<float>(f) / span;
    float j[8];
    // Each fin uses exactly eight draws in this order; changing either alters every later fin.
    for (int i = 0; i < 8; ++i) j[i] = jitter.Next() * kJitterScales[i];
    float jj = j[0];
    float depth[4][4];
    float extra_u = 0.0f;
    // The running sum jj makes later offsets build on earlier ones. The first two quads lean to w
    // or above, the last two to w or below.
    depth[0][0] = w + jj, depth[0][1] = w + jj + j[1], depth[0][2] = w + jj, depth[0][3] = w + j[1];
    jj += j[2];
    depth[1][0] = w + j[3], depth[1][1] = w, depth[1][2] = w + jj, depth[1][3] = w;
    jj += j[4];
    depth[2][0] = w - j[5], depth[2][1] = w, depth[2][2] = w - jj, depth[2][3] = w;
    extra_u = jj;
    depth[3][0] = w, depth[3][1] = w - (j[6] + jj) - j[7], depth[3][2] = w - (j[6] + jj) - j[7], depth[3][3] = w;
    for (int n = 0; n < 4; ++n) {
      const Corner (&first)[4] = sides[kPairs[n][0]];
      const Corner (&second)[4] = sides[kPairs[n][1]];
      ShellVertex v[4];
      for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) {
          v[i].position[c] = (1.0f - q) * first[i].p[c] + q * second[i].p[c];
          v[i].normal[c] = side[n][c];
        }
        for (int c = 0; c < 2; ++c) v[i].uv0[c] = v[i].uv1[c] = (1.0f - q) * first[i].uv[c] + q * second[i].uv[c];
        // Both sides of a pair have their tips at corners 2 and 3, so testing the first is enough.
        v[i].colour = White(first[i].top ? t : a);
        v[i].uv1[2] = depth[n][i];
      }
      // Only this corner's second set is skewed, by at most 0.125; uv0 stays straight.
      if (n == 2) v[3].uv1[0] += extra_u;
      add_quad(v);
    }
  }
  return true;
}
