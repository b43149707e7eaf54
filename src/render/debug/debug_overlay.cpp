/*
 * Collects debug shapes and text lines during a frame and draws them in one flush. The draw calls
 * only append records to the queues held by Geometry() or lines to g_text; boxes and axes are
 * broken down into segments first. DebugDrawInit gives the queues their storage and obtains the
 * materials, DebugDrawFlush hands both to the batches and then draws the text, and
 * DebugDrawShutdown releases them. The text needs no initialisation, since its lines sit in static
 * storage and its font is looked up at the first draw.
 */
#include "render/debug/debug_overlay.h"

#include "core/debug/call_trace.h"

#include <cstdarg>
#include <cstdio>

#include "core/debug/console_canvas.h"
#include "core/memory/memory_manager.h"
#include "render/vorn_camera.h"
#include "render/debug_batches.h"
#include "render/frame_canvas.h"
#include "render/material.h"
#include "render/renderer.h"

void* DebugRecordAlloc(size_t bytes) { return CMemoryManager::Get().RuntimeAllocator().Alloc(bytes, nullptr); }

void DebugRecordFree(void* block) {
  if (block != nullptr) CMemoryManager::Get().RuntimeAllocator().Free(block);
}

namespace {

// Only the first `count` entries of `lines` and `colours` are meaningful; `font` stays null until
// DrawText finds one.
struct DebugText {
  char lines[kDebugTextLines][kDebugTextBytes];
  uint32_t colours[kDebugTextLines];
  int count = 0;
  CDebugCanvas* font = nullptr;
};
DebugText g_text;

struct DebugGeometry {
  DebugTriangleBatch triangles;
  DebugLineBatch segments;
  DebugLineBatch overlay_segments;
  DebugCircleBatch spheres;
  DebugCircleBatch overlay_spheres;
  DebugScreenLineBatch screen_lines;
  CMaterial* screen_line_material = nullptr;
  CMaterial* depth_material = nullptr;
  CMaterial* overlay_material = nullptr;
  bool initialised = false;
};

// Never destroyed: the queues' blocks go back to the runtime heap only in
// DebugDrawShutdown, never during static destruction.
DebugGeometry& Geometry() {
  static DebugGeometry* geometry = new DebugGeometry;
  return *geometry;
}

// Truncates the font's height to whole pixels, and falls back to the default while no font has
// been found.
int LineHeight(CDebugCanvas* font) {
  return font ? static_cast<int>(font->LineHeight()) : kDebugTextDefaultLineHeight;
}

// Drops the row's fourth element, so row 3 yields the translation alone.
DebugVec3 Row(const DebugMatrix& m, int row) { return {m[row * 4], m[row * 4 + 1], m[row * 4 + 2]}; }

DebugVec3 Add(const DebugVec3& a, const DebugVec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
DebugVec3 Scale(const DebugVec3& a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }

void DrawText() {
  float y = static_cast<float>(kDebugTextTop);
  for (int i = 0; i < g_text.count; ++i) {
    // The search repeats for each line while no font is found, so a font loaded later is picked up
    // without a new DebugDrawInit.
    if (g_text.font == nullptr) {
      g_text.font = FindDebugFont("CONSOLE");
      if (g_text.font == nullptr) g_text.font = FindDebugFont("BookAntiguaBold12");
    }
    if (g_text.font == nullptr) continue;
    const uint32_t colour = g_text.colours[i];
    // The second colour keeps the line's alpha over black: 0x80FF2010 gives 0x80000000, so both
    // fade together.
    g_text.font->DrawText(kDebugTextX, y, g_text.lines[i], colour, colour & 0xFF000000u, kDebugTextAlign);
    y += static_cast<float>(LineHeight(g_text.font));
  }
  // Emptied even when no font was found, so undrawn lines do not pile up into later frames.
  g_text.count = 0;
}

}  // namespace

CDebugCanvas* FindDebugFont(const char* name) { return FindFontCanvas(name); }

void DebugPrintLine(const uint32_t& colour, const char* format, ...) {
  if (g_text.count >= kDebugTextLines || format == nullptr) return;
  va_list args;
  va_start(args, format);
  // Text beyond 255 characters is cut, as the last byte of the slot holds the terminator.
  std::vsnprintf(g_text.lines[g_text.count], kDebugTextBytes, format, args);
  va_end(args);
  g_text.colours[g_text.count] = colour;
  ++g_text.count;
}

int DebugTextLineCount() { return g_text.count; }
const char* DebugTextLine(int index) {
  return index >= 0 && index < g_text.count ? g_text.lines[index] : nullptr;
}

// With three lines queued and no font yet this is 50 + 3 x 16 = 98; the answer can change once
// DrawText has found a font of another height.
int DebugGetTextY() { return kDebugTextTop + g_text.count * LineHeight(g_text.font); }

void DebugDrawTriangle(const DebugVec3& a, const DebugVec3& b, const DebugVec3& c, uint32_t colour) {
  Geometry().triangles.Append(
      DebugTriangleRecord{{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]}}, colour});
}

void DebugDrawSegment(const DebugVec3& start, const DebugVec3& end, uint32_t colour, bool overlay) {
  DebugSegmentQueue(overlay).Append(start, end, colour);
}

void DebugDrawSphere(const DebugVec3& centre, float radius, uint32_t colour, bool overlay) {
  DebugSphereQueue(overlay).Append(DebugSphereRecord{{centre[0], centre[1], centre[2]}, radius, colour});
}

void DebugDrawScreenLine(float startX, float startY, float endX, float endY, uint32_t colour) {
  Geometry().screen_lines.Append(DebugScreenLineRecord{startX, startY, endX, endY, colour});
}

// Builds the eight corners from sign combinations, then starts an edge at a corner for every clear
// bit of its number. Each bit is clear in four of the eight corners, which gives 3 x 4 = 12 edges
// and none twice. They take 12 records of the segment queue.
void DebugDrawBox(const DebugVec3& halfExtents, const DebugMatrix& matrix, uint32_t colour, bool overlay) {
  const DebugVec3 origin = Row(matrix, 3);
  const DebugVec3 axes[3] = {Scale(Row(matrix, 0), halfExtents[0]), Scale(Row(matrix, 1), halfExtents[1]),
                             Scale(Row(matrix, 2), halfExtents[2])};
  // Corner i takes +axis k when bit k of i is set, -axis k otherwise.
  DebugVec3 corners[8];
  for (int i = 0; i < 8; ++i) {
    DebugVec3 p = origin;
    // Corner 5 is binary 101, so it lies at origin + axis 0 - axis 1 + axis 2.
    for (int k = 0; k < 3; ++k) p = Add(p, Scale(axes[k], (i >> k) & 1 ? 1.0f : -1.0f));
    corners[i] = p;
  }
  // An edge joins two corners that differ in one axis.
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 3; ++k)
      if (!((i >> k) & 1)) DebugDrawSegment(corners[i], corners[i | (1 << k)], colour, overlay);
}

void DebugDrawAxes(const DebugObjectBounds& object, const DebugCameraView& camera, bool overlay) {
  if (object.radius == 0.0f) return;
  const DebugVec3 origin = Row(object.world, 3);
  const DebugVec3 eye = Row(camera.world, 3);
  const DebugVec3 forward = Row(camera.world, 0);
  // The object's offset from the eye measured along the camera's row 0. With that row (1, 0, 0)
  // and the eye at the origin, an object at x = -0.5 is still drawn and one at x = -2 is skipped.
  const float dot = forward[0] * (origin[0] - eye[0]) + forward[1] * (origin[1] - eye[1]) +
                    forward[2] * (origin[2] - eye[2]);
  if (dot < -1.0f) return;
  static constexpr uint32_t kColours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
  // The rows are not normalised, so a scaled object shows its scale: a row of length 2 gives a
  // segment of length 0.2.
  for (int axis = 0; axis < 3; ++axis)
    DebugDrawSegment(origin, Add(origin, Scale(Row(object.world, axis), 0.1f)), kColours[axis], overlay);
}

void DebugDrawObjectBox(const DebugObjectBounds& object, uint32_t colour, bool overlay) {
  DebugDrawBox(object.half_extents, object.world, colour, overlay);
}

void DebugDrawObjectSphere(const DebugObjectBounds& object, uint32_t colour, bool overlay) {
  DebugDrawSphere(object.world_centre, object.radius, colour, overlay);
}

// Multiplies the point as a row vector with w = 1, divides by the clip w and maps -1..1 to pixels.
// A point outside the screen still returns true, with coordinates beyond its edges; either output
// pointer may be null.
bool DebugProjectToScreen(const DebugCameraView& camera, const DebugVec3& point, float* x, float* y) {
  const DebugMatrix& m = camera.view_projection;
  float clip[4];
  for (int c = 0; c < 4; ++c) clip[c] = point[0] * m[c] + point[1] * m[4 + c] + point[2] * m[8 + c] + m[12 + c];
  // Tested before the divisions, which need a non-zero w; on false the outputs are left unwritten.
  if (clip[3] <= 0.0f) return false;
  const float nx = clip[0] / clip[3];
  const float ny = clip[1] / clip[3];
  if (x) *x = (1.0f + nx) * 0.5f * camera.width;
  // Clip y points up and screen y down, hence the minus: ny = 1 gives 0, the top row, and ny = -1
  // gives the full height.
  if (y) *y = (1.0f - ny) * 0.5f * camera.height;
  return true;
}

BoundedRecordList<DebugTriangleRecord>& DebugTriangleQueue() { return Geometry().triangles; }
BoundedRecordList<DebugSegmentRecord>& DebugSegmentQueue(bool overlay) {
  return overlay ? Geometry().overlay_segments : Geometry().segments;
}
BoundedRecordList<DebugSphereRecord>& DebugSphereQueue(bool overlay) {
  return overlay ? Geometry().overlay_spheres : Geometry().spheres;
}
BoundedRecordList<DebugScreenLineRecord>& DebugScreenLineQueue() { return Geometry().screen_lines; }

void DebugDrawInit() {
  DebugGeometry& g = Geometry();
  // The material pointers are overwritten below, so the old references must be released first.
  if (g.initialised) DebugDrawShutdown();
  g.triangles.Allocate(kDebugTriangleCapacity);
  g.segments.Allocate(kDebugSegmentCapacity);
  g.overlay_segments.Allocate(kDebugSegmentCapacity);
  g.spheres.Allocate(kDebugSphereCapacity);
  g.overlay_spheres.Allocate(kDebugSphereCapacity);
  g.screen_lines.Allocate(kDebugScreenLineCapacity);
  // Without a renderer the queues are still allocated and the material pointers stay null.
  if (CRenderer* renderer = GetRenderer()) {
    g.screen_line_material = renderer->CreateMaterial(MaterialDescription{"DebugNormalMaterial", false});
    g.depth_material = renderer->CreateMaterial(MaterialDescription{"DebugNormalMaterial", true});
    g.overlay_material = renderer->CreateMaterial(MaterialDescription{"DebugOverlayMaterial", false});
  }
  g.initialised = true;
}

// Depth-tested segments and spheres go before their overlay counterparts, then come screen lines
// and finally text. Triangles have a single queue and use the overlay material. The camera is null
// when there is no renderer.
void DebugDrawFlush() {
  DebugGeometry& g = Geometry();
  const CRenderer* renderer = GetRenderer();
  const VornObject* camera = renderer ? renderer->MainCamera() : nullptr;
  g.triangles.Flush(g.overlay_material);
  g.segments.Flush(g.depth_material);
  g.spheres.Flush(g.depth_material, camera);
  g.overlay_segments.Flush(g.overlay_material);
  g.overlay_spheres.Flush(g.overlay_material, camera);
  DrawDebugLines(g.screen_lines, g.screen_line_material);
  DrawText();
}
void DebugDrawShutdown() {
  TraceCall("DebugDrawShutdown");
  DebugGeometry& g = Geometry();
  g.triangles.Free();
  g.segments.Free();
  g.overlay_segments.Free();
  g.spheres.Free();
  g.overlay_spheres.Free();
  g.screen_lines.Free();
  // The next DrawText looks the font up again rather than using a pointer kept from before the
  // shutdown.
  g_text.font = nullptr;
  // Walks the addresses of the members so that each can be nulled after its release; a second
  // shutdown then finds nothing left to release.
  for (CMaterial** material : {&g.screen_line_material, &g.depth_material, &g.overlay_material}) {
    if (*material != nullptr) (*material)->Release();
    *material = nullptr;
  }
  g.initialised = false;
}

bool DebugDrawInitialised() { return Geometry().initialised; }
