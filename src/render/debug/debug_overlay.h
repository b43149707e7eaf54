#pragma once
// The debug overlay: a per-frame list of coloured text lines and bounded
// queues of debug geometry (triangles, segments, spheres, screen lines),
// drawn over the frame by DebugDrawFlush, which the game frame calls after
// the HUD and the AI's debug drawing.
//
// The queues are the renderer's debug shape batches (render/debug_batches.h):
// the flush draws them through locked render primitives with the overlay's
// three materials, made by the renderer at DebugDrawInit. Text goes through
// the debug canvas of the first font found by name.
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The runtime heap's blocks for the overlay's record arrays (null when it
// has no memory); the release ignores null.
void* DebugRecordAlloc(size_t bytes);
void DebugRecordFree(void* block);

class CDebugCanvas;

using DebugVec3 = std::array<float, 3>;
// A 4x4 matrix of row vectors (p' = p M): rows 0-2 are the axes, row 3 the
// translation.
using DebugMatrix = std::array<float, 16>;

struct DebugTriangleRecord {
  float points[3][3];
  uint32_t colour;
};
struct DebugSegmentRecord {
  float start[3];
  float end[3];
  uint32_t colour;
};
struct DebugSphereRecord {
  float centre[3];
  float radius;
  uint32_t colour;
};
struct DebugScreenLineRecord {
  float start_x, start_y, end_x, end_y;
  uint32_t colour;
};
static_assert(sizeof(DebugTriangleRecord) == 40);
static_assert(sizeof(DebugSegmentRecord) == 28);
static_assert(sizeof(DebugSphereRecord) == 20);
static_assert(sizeof(DebugScreenLineRecord) == 20);

// A fixed array of records from the runtime heap: the overlay lives across
// every change of state, so its arrays must outlive each engine heap reset.
// A record is stored only while the count is below the capacity, but the
// count grows on every add, so it tells how many were asked for; drawing
// uses at most `capacity` records.
template <typename Record>
class BoundedRecordList {
 public:
  BoundedRecordList() = default;
  ~BoundedRecordList() { Free(); }
  BoundedRecordList(const BoundedRecordList&) = delete;
  BoundedRecordList& operator=(const BoundedRecordList&) = delete;

  // A fresh, empty array of `capacity` records in place of the old one.
  // When the runtime heap cannot give it, the old array, its capacity and
  // its records stay, and the answer is false.
  bool Allocate(uint32_t capacity) {
    Record* fresh = nullptr;
    if (capacity != 0) {
      fresh = static_cast<Record*>(DebugRecordAlloc(sizeof(Record) * size_t{capacity}));
      if (fresh == nullptr) return false;
    }
    Free();
    records_ = fresh;
    capacity_ = capacity;
    return true;
  }
  void Free() {
    DebugRecordFree(records_);
    records_ = nullptr;
    capacity_ = 0;
    count_ = 0;
  }

  void Append(const Record& record) {
    if (count_ < capacity_) records_[count_] = record;
    if (count_ != UINT32_MAX) ++count_;
  }
  // The segment append shared by every user of the segment queues.
  void Append(const DebugVec3& start, const DebugVec3& end, uint32_t colour)
    requires std::is_same_v<Record, DebugSegmentRecord>
  {
    Append(DebugSegmentRecord{{start[0], start[1], start[2]}, {end[0], end[1], end[2]}, colour});
  }

  void Clear() { count_ = 0; }
  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  uint32_t StoredCount() const { return count_ < capacity_ ? count_ : capacity_; }
  const Record* Records() const { return records_; }

 private:
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
  Record* records_ = nullptr;
};

// Capacities of the queues, set by DebugDrawInit.
inline constexpr uint32_t kDebugTriangleCapacity = 512;
inline constexpr uint32_t kDebugSegmentCapacity = 2048;  // each of the two segment queues
inline constexpr uint32_t kDebugSphereCapacity = 256;    // each of the two sphere queues
inline constexpr uint32_t kDebugScreenLineCapacity = 512;

// The debug canvas of the font manager's font of that name ("CONSOLE",
// "BookAntiguaBold12"); null when the font is not loaded.
CDebugCanvas* FindDebugFont(const char* name);

// Debug text.
inline constexpr int kDebugTextLines = 32;
inline constexpr int kDebugTextBytes = 256;
inline constexpr float kDebugTextX = 50.0f;
inline constexpr int kDebugTextTop = 50;
inline constexpr int kDebugTextDefaultLineHeight = 16;
inline constexpr uint32_t kDebugTextAlign = 2;

// Queues a formatted line in `colour` for this frame; once 32 lines are
// queued, further lines are dropped.
void DebugPrintLine(const uint32_t& colour, const char* format, ...) __attribute__((format(printf, 2, 3)));
int DebugTextLineCount();
const char* DebugTextLine(int index);  // null beyond the queued lines
// The y at which the next line would be drawn.
int DebugGetTextY();

// Geometry.
void DebugDrawTriangle(const DebugVec3& a, const DebugVec3& b, const DebugVec3& c, uint32_t colour);
void DebugDrawSegment(const DebugVec3& start, const DebugVec3& end, uint32_t colour, bool overlay);
void DebugDrawSphere(const DebugVec3& centre, float radius, uint32_t colour, bool overlay);
void DebugDrawScreenLine(float startX, float startY, float endX, float endY, uint32_t colour);
// The 12 edges of the box around the matrix's origin whose axes are the
// matrix's axis rows scaled by the half extents.
void DebugDrawBox(const DebugVec3& halfExtents, const DebugMatrix& matrix, uint32_t colour, bool overlay);

// What the overlay needs of a scene object and of the camera.
struct DebugObjectBounds {
  DebugMatrix world;
  DebugVec3 half_extents;
  float radius;
  DebugVec3 world_centre;
};
struct DebugCameraView {
  DebugMatrix world;
  DebugMatrix view_projection;  // world to clip space
  float width;                  // screen size in pixels
  float height;
};

// The object's axes as segments from its origin, 0.1 times each axis row
// long, in red, green and blue; nothing for an object of radius 0 or one
// well behind the camera (its direction's dot product with the camera's
// first axis row below -1).
void DebugDrawAxes(const DebugObjectBounds& object, const DebugCameraView& camera, bool overlay);
void DebugDrawObjectBox(const DebugObjectBounds& object, uint32_t colour, bool overlay);
void DebugDrawObjectSphere(const DebugObjectBounds& object, uint32_t colour, bool overlay);
// Projects a world point into screen pixels; false when it is behind the camera.
bool DebugProjectToScreen(const DebugCameraView& camera, const DebugVec3& point, float* x, float* y);

// The queues, for code that appends to them directly.
BoundedRecordList<DebugTriangleRecord>& DebugTriangleQueue();
BoundedRecordList<DebugSegmentRecord>& DebugSegmentQueue(bool overlay);
BoundedRecordList<DebugSphereRecord>& DebugSphereQueue(bool overlay);
BoundedRecordList<DebugScreenLineRecord>& DebugScreenLineQueue();

// Allocates the queues and has the renderer make the three materials
// ("DebugNormalMaterial" for screen lines and for depth-tested shapes,
// "DebugOverlayMaterial" for the rest); running it again starts over.
void DebugDrawInit();
// Draws everything queued and empties the queues (a queue asked for more
// than it held grows for the next frames), then draws and empties the text.
// Circles face the renderer's main camera.
void DebugDrawFlush();
// Frees the queues, forgets the font and releases the materials.
void DebugDrawShutdown();
bool DebugDrawInitialised();
