#pragma once
// Immediate drawing for diagnostics and markers: lines in the world; lines,
// triangles, rectangles, diamonds, circles and discs on the screen; a solid
// oriented box. Each call fills one of the module's two shared primitives
// (lines, triangles) and draws it at once with one of its untextured,
// vertex-coloured, alpha-blended materials, made on first use and released
// by Shutdown.
//
// Screen shapes take a camera and a view depth d: for d > 0 the vertices get
// reciprocal w 1/d and z = far / (far - near) - near far / ((far - near) d)
// and the depth-tested material, so nearer scene geometry hides them; for
// d <= 0 they are drawn over everything (z and reciprocal w 1.0). Shapes
// marked as culled draw nothing when their bounding square or rectangle lies
// wholly outside the camera's viewport.
#include <cstdint>

#include "core/math/math_types.h"

class CMaterial;
class CRenderPrimitive;
class VornCamera;
struct StatePair;

// The renderer's shared texture-stage description for untextured coloured
// drawing (the vertex colour and alpha as they come).
extern const StatePair kUntexturedColourStage[7];

struct DebugRect {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

class CDebugDraw {
 public:
  static void WorldLine(const Vector3& from, const Vector3& to, uint32_t colour, bool noDepth);
  static void WorldLineColours(const Vector3& from, const Vector3& to, uint32_t fromColour, uint32_t toColour);
  static void ScreenLine(float x0, float y0, float x1, float y1, float depth, const VornCamera* camera,
                         uint32_t colour);
  // Always depth-tested (a depth of 0 or less draws as the overlay).
  static void ScreenLineDepth(float x0, float y0, float x1, float y1, uint32_t colour, const VornCamera* camera,
                              float depth);
  static void ScreenTriangle(const float (&points)[3][2], const uint32_t (&colours)[3], float depth,
                             const VornCamera* camera);
  static void ScreenTriangleFlat(const float (&points)[3][2], uint32_t colour, float depth,
                                 const VornCamera* camera);
  static void ScreenRectOutline(const DebugRect& rect, const VornCamera* camera, uint32_t colour, float depth);
  static void ScreenRectUnculled(const DebugRect& rect, const VornCamera* camera, uint32_t colour, float depth);
  static void ScreenRectFilled(const DebugRect& rect, const VornCamera* camera, uint32_t colour, float depth);
  static void ScreenRectFilledUnculled(const DebugRect& rect, const VornCamera* camera, uint32_t colour,
                                       float depth);
  static void ScreenDiamond(float cx, float cy, const VornCamera* camera, uint32_t colour, float halfSize,
                            float depth);
  static void ScreenCircle(float cx, float cy, const VornCamera* camera, uint32_t colour, float radius, float depth);
  static void ScreenDisc(float cx, float cy, const VornCamera* camera, uint32_t colour, float radius, float depth);
  // An oriented box: rows 0-2 of the matrix its axes, row 3 its position,
  // and three half extents; drawn under the current object matrix.
  static void SolidBox(const Matrix44& box, const Vector3& halfExtents, const uint32_t* colour);
  // Releases the materials and the shared primitives; the next use makes
  // them again.
  static void Shutdown();
  static void ReleaseObjects();

  static CMaterial* GetLineMaterial();
  static CMaterial* GetLineNoZMaterial();
  static CMaterial* GetNoCullMaterial();
  static CMaterial* GetNoCullNoZMaterial();
  static CMaterial* GetSolidBoxMaterial();
  static CRenderPrimitive* GetLinePrimitive();
  static CRenderPrimitive* GetTrianglePrimitive();

  // Vertex k of a circle or disc: k x 2 pi / 16 around the centre, vertex
  // 16 repeating vertex 0.
  static void CirclePoint(float cx, float cy, float radius, int32_t k, float* x, float* y);
  // The z and reciprocal w of a view depth; true when the depth-tested
  // material applies.
  static bool ScreenDepth(float depth, const VornCamera* camera, float* z, float* rhw);
  // The culling rule for a bounding rectangle.
  static bool OutsideViewport(const VornCamera* camera, float left, float top, float right, float bottom);
};
