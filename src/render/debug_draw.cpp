/*
 * Turns a shape call into a small vertex array on the stack, then hands it to DrawScreen or
 * DrawWorld, which refill a shared primitive and submit it before returning. Screen shapes first
 * go through DepthOf, whose result supplies both the vertex z and the choice between a
 * depth-tested and an untested material. Materials and primitives sit in one State() record as
 * slots filled on demand, so a getter may create an object, and ReleaseObjects empties the slots
 * again. With no renderer the draw calls have no effect. The slots are shared without
 * synchronisation, so calls must not overlap between threads.
 */
#include "render/debug_draw.h"

#include <cmath>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/math/matrix_ops.h"
#include "core/text/crc_string.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/state_cache.h"
#include "render/vorn_camera.h"

// The header's extern declaration gives this const array external linkage; without it a
// namespace-scope const would be private to this file. The {0, 0} pair closes the list, since the
// tables are passed on as bare pointers with no length.
const StatePair kUntexturedColourStage[7] = {{1, 2}, {4, 2}, {2, 1}, {3, 2}, {5, 1}, {6, 2}, {0, 0}};

namespace {

constexpr uint32_t kScreenFormat = 0x11;  // screen position with reciprocal w, diffuse
constexpr uint32_t kWorldFormat = 0x10;   // world position, diffuse
constexpr float kDebugTwoPi = 6.2831855f;
// Sixteen segments need 17 vertices, because the last vertex repeats the first to close the ring.
constexpr int32_t kCircleVertices = 17;

constexpr StatePair kLineRender[] = {{0x0D, 1}, {0x0E, 0x302}, {0x0F, 0x303}, {0x14, 0}, {0x24, 0}, {2, 0}, {0, 0}};
constexpr StatePair kLineNoZRender[] = {{0x0D, 1}, {0x0E, 0x302}, {0x0F, 0x303}, {0x14, 0},
                                        {0x24, 0}, {6, 0},        {7, 0},        {0, 0}};
// Holds the pairs of kLineRender plus the {6, 0} and {7, 0} that kLineNoZRender also carries. The
// three tables are written out separately, so a change to a shared pair must be made in each to
// keep the materials alike.
constexpr StatePair kNoCullNoZRender[] = {{0x0D, 1}, {0x0E, 0x302}, {0x0F, 0x303}, {0x14, 0}, {0x24, 0},
                                          {2, 0},    {6, 0},        {7, 0},        {0, 0}};
constexpr StatePair kBoxRender[] = {{6, 0}, {0x0D, 1}, {2, 0}, {0x14, 0}, {7, 0}, {0, 0}};
const StatePair* const kStage = kUntexturedColourStage;
constexpr StatePair kBoxStage[] = {{0x0D, 3}, {0x0E, 3}, {0x0F, 3}, {1, 2}, {4, 2},
                                   {2, 1},    {3, 2},    {5, 1},    {6, 2}, {0, 0}};

// A null slot means not made yet, or released. The record has no destructor, so what the slots
// point to is let go when ReleaseObjects runs, not at program exit.
struct DebugDrawState {
  CMaterial* line = nullptr;
  CMaterial* lineNoZ = nullptr;
  CMaterial* noCull = nullptr;
  CMaterial* noCullNoZ = nullptr;
  CMaterial* box = nullptr;
  CRenderPrimitive* linePrimitive = nullptr;
  CRenderPrimitive* trianglePrimitive = nullptr;
};

// Being a function-local static, the record is built at the first call and does not depend on the
// order in which globals of other files are initialised.
DebugDrawState& State() {
  static DebugDrawState state;
  return state;
}

// Returns the cached material, or creates it and stores it in the caller's slot, which is taken by
// reference for that purpose. A missing renderer or a failed creation leaves the slot null, so the
// next call tries again.
CMaterial* MakeMaterial(CMaterial*& slot, const char* name, uint8_t flags, uint8_t mask, const StatePair* render,
                        const StatePair* stage) {
  if (slot != nullptr) return slot;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return nullptr;
  MaterialDesc desc;
  MakeDescriptor8(0, &desc, CrcString(0, name), flags, 0, nullptr);
  slot = renderer->CreateMaterial(desc);
  if (slot != nullptr) {
    const StatePair* stages[kStateStages] = {stage, nullptr, nullptr, nullptr};
    const StateBlock* block = renderer->FindStateBlock(mask, render, stages);
    // The same block goes into every state slot of the material, so the states do not depend on
    // which slot is used for a draw.
    for (const StateBlock*& b : slot->stateBlocks) b = block;
  }
  return slot;
}

// Creates the primitive empty; its format, type and vertex count are set by each draw that borrows
// it.
CRenderPrimitive* SharedPrimitive(CRenderPrimitive*& slot) {
  if (slot == nullptr) slot = new CRenderPrimitive;
  return slot;
}

struct ScreenVertex {
  float x, y;
  uint32_t colour;
};

// The defaults are the overlay case, which DepthOf returns unchanged when it has no usable depth
// or camera.
struct Depth {
  float z = 1.0f;
  float rhw = 1.0f;
  bool tested = false;
};

// Maps a view depth to the z and reciprocal w that a perspective projection would give. The far !=
// near test keeps the divisions below from dividing by zero; a null camera also falls back to the
// overlay values.
Depth DepthOf(float depth, const VornCamera* camera) {
  Depth out;
  if (depth > 0.0f && camera != nullptr && camera->far_plane != camera->near_plane) {
    const float n = camera->near_plane, f = camera->far_plane;
    // With near 1 and far 101, q is 1.01 and b is -1.01, so depth 2 gives z = 1.01 - 0.505 = 0.505
    // and reciprocal w 0.5. Depth 1 gives z 0 and depth 101 gives z 1; values outside that range
    // are not clamped.
    const float q = f / (f - n);
    const float b = -n * f / (f - n);
    out.z = q + b / depth;
    out.rhw = 1.0f / depth;
    out.tested = true;
  }
  return out;
}

// Fills and draws one of the shared primitives (drawn at once, so the next
// shape can take it again): `count` screen vertices of one type.
void DrawScreen(CRenderPrimitive* primitive, uint32_t type, const ScreenVertex* vertices, int32_t count,
                const Depth& depth, CMaterial* material) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || primitive == nullptr) return;
  // Format, type and counts are set again on each draw, as the previous shape may have left
  // others: ScreenDisc, for one, puts a triangle fan in the line primitive.
  primitive->formatWord = kScreenFormat;
  primitive->type = type;
  primitive->SetVertexCount(static_cast<uint32_t>(count));
  primitive->indexCount = 0;
  RenderItem item;
  // When the lock fails the shape is dropped without a draw.
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
    for (int32_t v = 0; v < count; ++v) {
      const float xyzw[4] = {vertices[v].x, vertices[v].y, depth.z, depth.rhw};
      const uint32_t at = static_cast<uint32_t>(v);
      // Writing through each cursor's own stride works whether the components are interleaved or
      // stored apart; a component with no address is skipped.
      if (position.address) std::memcpy(position.address + at * position.stride, xyzw, 16);
      if (diffuse.address) std::memcpy(diffuse.address + at * diffuse.stride, &vertices[v].colour, 4);
    }
    primitive->Unlock();
    // Replaces whatever object matrix an earlier draw left, so it cannot affect this shape.
    renderer->PushMatrixConstants(Mat4Identity(), 1);
    renderer->DrawPrimitive(*primitive, material);
  }
}

// World-space counterpart of DrawScreen: three floats per position and one colour per vertex. Both
// arrays must hold at least `count` elements.
void DrawWorld(CRenderPrimitive* primitive, uint32_t type, const Vector3* points, const uint32_t* colours,
               int32_t count, CMaterial* material, bool pushIdentity) {
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr || primitive == nullptr) return;
  primitive->formatWord = kWorldFormat;
  primitive->type = type;
  primitive->SetVertexCount(static_cast<uint32_t>(count));
  primitive->indexCount = 0;
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& diffuse = item.cursors[RenderItem::kDiffuse];
    for (int32_t v = 0; v < count; ++v) {
      const float xyz[3] = {points[v].x, points[v].y, points[v].z};
      const uint32_t at = static_cast<uint32_t>(v);
      if (position.address) std::memcpy(position.address + at * position.stride, xyz, 12);
      if (diffuse.address) std::memcpy(diffuse.address + at * diffuse.stride, &colours[v], 4);
    }
    primitive->Unlock();
    // Points already in world space need the identity. SolidBox passes false, so its points are
    // still subject to the object matrix in force.
    if (pushIdentity) renderer->PushMatrixConstants(Mat4Identity(), 1);
    renderer->DrawPrimitive(*primitive, material);
  }
}

// Keeps the material in step with the vertices: a computed z goes with the depth-tested material,
// the fixed z of 1 with the untested one.
CMaterial* LineMaterialFor(const Depth& depth) {
  return depth.tested ? CDebugDraw::GetLineMaterial() : CDebugDraw::GetLineNoZMaterial();
}

CMaterial* TriangleMaterialFor(const Depth& depth) {
  return depth.tested ? CDebugDraw::GetNoCullMaterial() : CDebugDraw::GetNoCullNoZMaterial();
}

// Nulls the slot after releasing, so a second release does nothing and the next getter call makes
// a new object.
void Release(CMaterial*& material) {
  if (material != nullptr) material->Release();
  material = nullptr;
}

void Release(CRenderPrimitive*& primitive) {
  if (primitive != nullptr) primitive->Release();
  primitive = nullptr;
}

// Five vertices for four edges: a line strip does not close itself, so the top-left corner comes
// twice.
void Outline(const DebugRect& r, uint32_t colour, float depthValue, const VornCamera* camera) {
  const Depth depth = DepthOf(depthValue, camera);
  const ScreenVertex v[5] = {{r.left, r.top, colour},
                             {r.right, r.top, colour},
                             {r.right, r.bottom, colour},
                             {r.left, r.bottom, colour},
                             {r.left, r.top, colour}};
  DrawScreen(CDebugDraw::GetLinePrimitive(), CRenderPrimitive::kLineStrip, v, 5, depth, LineMaterialFor(depth));
}

// Shared by ScreenCircle and ScreenDisc, which differ just in the primitive type they pass for the
// same 17 rim points.
void Circle(float cx, float cy, uint32_t colour, float radius, float depthValue, const VornCamera* camera,
            uint32_t type) {
  const Depth depth = DepthOf(depthValue, camera);
  ScreenVertex v[kCircleVertices];
  for (int32_t k = 0; k < kCircleVertices; ++k) {
    CDebugDraw::CirclePoint(cx, cy, radius, k, &v[k].x, &v[k].y);
    v[k].colour = colour;
  }
  DrawScreen(CDebugDraw::GetLinePrimitive(), type, v, kCircleVertices, depth, LineMaterialFor(depth));
}

}  // namespace

CMaterial* CDebugDraw::GetLineMaterial() { return MakeMaterial(State().line, "LineMtl", 0x70, 0x70, kLineRender, kStage); }
CMaterial* CDebugDraw::GetLineNoZMaterial() {
  return MakeMaterial(State().lineNoZ, "LineNoZMtl", 0xF0, 0xF0, kLineNoZRender, kStage);
}
// Uses the same render table as GetLineMaterial; the two differ in name, flags and state block
// mask.
CMaterial* CDebugDraw::GetNoCullMaterial() {
  return MakeMaterial(State().noCull, "NoCullMtl", 0xF0, 0xF0, kLineRender, kStage);
}
CMaterial* CDebugDraw::GetNoCullNoZMaterial() {
  return MakeMaterial(State().noCullNoZ, "NoCullNoZMtl", 0xF0, 0xF0, kNoCullNoZRender, kStage);
}
CMaterial* CDebugDraw::GetSolidBoxMaterial() {
  return MakeMaterial(State().box, "EasyScreenMtl", 0, 8, kBoxRender, kBoxStage);
}
CRenderPrimitive* CDebugDraw::GetLinePrimitive() { return SharedPrimitive(State().linePrimitive); }
CRenderPrimitive* CDebugDraw::GetTrianglePrimitive() { return SharedPrimitive(State().trianglePrimitive); }

// The factor 0.0625 is 1/16, so k = 4 gives an angle of pi/2 and the point (cx, cy + radius).
// Vertex 16 meets vertex 0 to within float rounding.
void CDebugDraw::CirclePoint(float cx, float cy, float radius, int32_t k, float* x, float* y) {
  const float a = static_cast<float>(k) * kDebugTwoPi * 0.0625f;
  *x = cx + radius * std::cos(a);
  *y = cy + radius * std::sin(a);
}

// Exposes DepthOf, so a caller placing its own vertices gets the same numbers as the shapes here.
bool CDebugDraw::ScreenDepth(float depth, const VornCamera* camera, float* z, float* rhw) {
  const Depth d = DepthOf(depth, camera);
  *z = d.z;
  *rhw = d.rhw;
  return d.tested;
}

// A null camera counts as nothing being outside, so the culled shapes are still drawn without one.
bool CDebugDraw::OutsideViewport(const VornCamera* camera, float left, float top, float right, float bottom) {
  if (camera == nullptr) return false;
  const int32_t* vp = camera->viewport;
  // Touching an edge counts as outside, and the right and bottom limits are pulled in by one. With
  // a viewport of {0, 0, 640, 480}, a left of 639 is culled and 638 is not; a right of 0 is culled
  // and 1 is not.
  return left >= static_cast<float>(vp[2] - 1) || top >= static_cast<float>(vp[3] - 1) ||
         static_cast<float>(vp[0]) >= right || static_cast<float>(vp[1]) >= bottom;
}

// Depth testing is picked by the noDepth flag here, not by a depth value, since the points go
// through the world transform.
void CDebugDraw::WorldLine(const Vector3& from, const Vector3& to, uint32_t colour, bool noDepth) {
  const Vector3 points[2] = {from, to};
  const uint32_t colours[2] = {colour, colour};
  DrawWorld(CDebugDraw::GetLinePrimitive(), CRenderPrimitive::kLineStrip, points, colours, 2,
            noDepth ? GetLineNoZMaterial() : GetLineMaterial(), true);
}

void CDebugDraw::WorldLineColours(const Vector3& from, const Vector3& to, uint32_t fromColour, uint32_t toColour) {
  const Vector3 points[2] = {from, to};
  const uint32_t colours[2] = {fromColour, toColour};
  DrawWorld(GetLinePrimitive(), CRenderPrimitive::kLineStrip, points, colours, 2, GetLineMaterial(), true);
}

void CDebugDraw::ScreenLine(float x0, float y0, float x1, float y1, float depthValue, const VornCamera* camera,
                            uint32_t colour) {
  const Depth depth = DepthOf(depthValue, camera);
  const ScreenVertex v[2] = {{x0, y0, colour}, {x1, y1, colour}};
  DrawScreen(CDebugDraw::GetLinePrimitive(), CRenderPrimitive::kLineStrip, v, 2, depth, LineMaterialFor(depth));
}

void CDebugDraw::ScreenLineDepth(float x0, float y0, float x1, float y1, uint32_t colour, const VornCamera* camera,
                                 float depthValue) {
  // No overlay case was meant here: a depth of 0 or less is drawn as one
  // rather than divided by.
  ScreenLine(x0, y0, x1, y1, depthValue, camera, colour);
}

// No viewport test is made for triangles, and the colours go in per corner. The points are copied
// to the vertices in the order given.
void CDebugDraw::ScreenTriangle(const float (&p)[3][2], const uint32_t (&colours)[3], float depthValue,
                                const VornCamera* camera) {
  const Depth depth = DepthOf(depthValue, camera);
  const ScreenVertex v[3] = {{p[0][0], p[0][1], colours[0]}, {p[1][0], p[1][1], colours[1]}, {p[2][0], p[2][1], colours[2]}};
  DrawScreen(CDebugDraw::GetTrianglePrimitive(), CRenderPrimitive::kTriangleList, v, 3, depth, TriangleMaterialFor(depth));
}

void CDebugDraw::ScreenTriangleFlat(const float (&p)[3][2], uint32_t colour, float depthValue,
                                    const VornCamera* camera) {
  const Depth depth = DepthOf(depthValue, camera);
  const ScreenVertex v[3] = {{p[0][0], p[0][1], colour}, {p[1][0], p[1][1], colour}, {p[2][0], p[2][1], colour}};
  DrawScreen(GetTrianglePrimitive(), CRenderPrimitive::kTriangleList, v, 3, depth, TriangleMaterialFor(depth));
}

void CDebugDraw::ScreenRectOutline(const DebugRect& r, const VornCamera* camera, uint32_t colour, float depth) {
  if (OutsideViewport(camera, r.left, r.top, r.right, r.bottom)) return;
  Outline(r, colour, depth, camera);
}

// Skips the viewport test of ScreenRectOutline; the camera is still needed for the depth
// calculation.
void CDebugDraw::ScreenRectUnculled(const DebugRect& r, const VornCamera* camera, uint32_t colour, float depth) {
  Outline(r, colour, depth, camera);
}

// A four-vertex fan from the top-left corner makes two triangles. The filled rectangles take the
// line materials, not the no-cull ones used by the triangles.
void CDebugDraw::ScreenRectFilled(const DebugRect& r, const VornCamera* camera, uint32_t colour, float depthValue) {
  if (OutsideViewport(camera, r.left, r.top, r.right, r.bottom)) return;
  const Depth depth = DepthOf(depthValue, camera);
  const ScreenVertex v[4] = {{r.left, r.top, colour}, {r.right, r.top, colour}, {r.right, r.bottom, colour},
                             {r.left, r.bottom, colour}};
  DrawScreen(CDebugDraw::GetTrianglePrimitive(), CRenderPrimitive::kTriangleFan, v, 4, depth, LineMaterialFor(depth));
}

// Besides skipping the viewport test, this lists the corners in the opposite direction to
// ScreenRectFilled, which gives the fan the reverse winding.
void CDebugDraw::ScreenRectFilledUnculled(const DebugRect& r, const VornCamera* camera, uint32_t colour,
                                          float depthValue) {
  const Depth depth = DepthOf(depthValue, camera);
  const ScreenVertex v[4] = {{r.left, r.top, colour}, {r.left, r.bottom, colour}, {r.right, r.bottom, colour},
                             {r.right, r.top, colour}};
  DrawScreen(CDebugDraw::GetTrianglePrimitive(), CRenderPrimitive::kTriangleFan, v, 4, depth, LineMaterialFor(depth));
}

// The outline runs through the points at distance s along each axis and returns to the right-hand
// one. The square from (cx - s, cy - s) to (cx + s, cy + s) that bounds them is what gets culled.
void CDebugDraw::ScreenDiamond(float cx, float cy, const VornCamera* camera, uint32_t colour, float s,
                               float depthValue) {
  if (OutsideViewport(camera, cx - s, cy - s, cx + s, cy + s)) return;
  const Depth depth = DepthOf(depthValue, camera);
  const ScreenVertex v[5] = {
      {cx + s, cy, colour}, {cx, cy + s, colour}, {cx - s, cy, colour}, {cx, cy - s, colour}, {cx + s, cy, colour}};
  DrawScreen(CDebugDraw::GetLinePrimitive(), CRenderPrimitive::kLineStrip, v, 5, depth, LineMaterialFor(depth));
}

void CDebugDraw::ScreenCircle(float cx, float cy, const VornCamera* camera, uint32_t colour, float r, float depth) {
  if (OutsideViewport(camera, cx - r, cy - r, cx + r, cy + r)) return;
  Circle(cx, cy, colour, r, depth, camera, CRenderPrimitive::kLineStrip);
}

// The fan pivots on rim vertex 0, not on the centre. Its 17 vertices make 15 triangles, the last
// of zero area because vertex 16 repeats vertex 0; the other 14 cover the 16-sided shape.
void CDebugDraw::ScreenDisc(float cx, float cy, const VornCamera* camera, uint32_t colour, float r, float depth) {
  if (OutsideViewport(camera, cx - r, cy - r, cx + r, cy + r)) return;
  Circle(cx, cy, colour, r, depth, camera, CRenderPrimitive::kTriangleFan);
}

// A null colour means no box is drawn. The colour is passed by pointer but applied to all 14
// vertices.
void CDebugDraw::SolidBox(const Matrix44& box, const Vector3& e, const uint32_t* colour) {
  if (colour == nullptr) return;
  // One strip over the six faces.
  static constexpr float kStrip[14][3] = {{-1, 1, 1},  {1, 1, 1},   {-1, -1, 1}, {1, -1, 1},  {1, -1, -1},
                                          {1, 1, 1},   {1, 1, -1},  {-1, 1, 1},  {-1, 1, -1}, {-1, -1, 1},
                                          {-1, -1, -1}, {1, -1, -1}, {-1, 1, -1}, {1, 1, -1}};
  Vector3 points[14];
  uint32_t colours[14];
  for (int i = 0; i < 14; ++i) {
    // The unit corner is scaled by the half extents, then taken as a row vector through the
    // matrix. With unrotated axes, position (10, 0, 0) and extents (2, 1, 1), the corner (1, 1, 1)
    // lands at (12, 1, 1).
    const float x = kStrip[i][0] * e.x, y = kStrip[i][1] * e.y, z = kStrip[i][2] * e.z;
    const float* m = box.m;
    points[i] = Vector3{x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                        x * m[2] + y * m[6] + z * m[10] + m[14]};
    colours[i] = *colour;
  }
  DrawWorld(CDebugDraw::GetTrianglePrimitive(), CRenderPrimitive::kTriangleStrip, points, colours, 14, GetSolidBoxMaterial(),
            false);
}

// Empties each slot of the record. A drawing call made afterwards fills the slots it needs again,
// so this has to come after the last draw if nothing is to be left behind.
void CDebugDraw::ReleaseObjects() {
  DebugDrawState& s = State();
  Release(s.linePrimitive);
  Release(s.trianglePrimitive);
  Release(s.line);
  Release(s.lineNoZ);
  Release(s.noCull);
  Release(s.noCullNoZ);
  Release(s.box);
}

void CDebugDraw::Shutdown() {
  TraceCall("CDebugDraw::Shutdown");
  ReleaseObjects();
}
