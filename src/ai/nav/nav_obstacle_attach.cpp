// Obstacle regions in play: placement (with the upright rule for objects
// that tipped over), attachment to the level regions their cells cross, and
// their corner nodes in the region graph.
#include <cmath>

#include "ai/ai_graph_pools.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_vectors.h"
#include "ai/nav/nav_world.h"
#include "core/debug/log.h"
#include "core/math/angles.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector_ops.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shapes.h"

namespace {

constexpr float kUprightHeight = 0.8f;
constexpr float kCornerOffset = 0.5f;
constexpr float kFoldBack = 0.1f;


}  // namespace

bool MakeUprightTransform(const kit::RigidBody* body, Matrix44* m) {
  if (body == nullptr || body->GetShape() == nullptr || body->GetShape()->GetType() != kit::ShapeType::List)
    return false;
  const auto* list = static_cast<const kit::ListShape*>(body->GetShape());
  float hx = 0.0f, hy = 0.0f, hz = 0.0f;
  for (int i = 0; i < list->GetNumChildren(); ++i) {
    const kit::Shape* child = list->GetChildShape(i);
    if (child == nullptr || child->GetType() != kit::ShapeType::Box) continue;
    const kit::Vec3 half = static_cast<const kit::BoxShape*>(child)->GetHalfExtents();
    hx = std::fmax(hx, std::fabs(half.x));
    hy = std::fmax(hy, std::fabs(half.y));
    hz = std::fmax(hz, std::fabs(half.z));
  }
  // The body's centre: the mean of its six face centres.
  const Vector4 faces[6] = {{hx, 0.0f, 0.0f, 1.0f}, {-hx, 0.0f, 0.0f, 1.0f}, {0.0f, hy, 0.0f, 1.0f},
                            {0.0f, -hy, 0.0f, 1.0f}, {0.0f, 0.0f, hz, 1.0f}, {0.0f, 0.0f, -hz, 1.0f}};
  Vector4 centre{0.0f, 0.0f, 0.0f, 1.0f};
  for (const Vector4& face : faces) {
    Vector4 turned;
    Mat4RotateVector(&turned, m, &face);
    centre.x += turned.x;
    centre.y += turned.y;
    centre.z += turned.z;
  }
  centre.x /= 6.0f;
  centre.y /= 6.0f;
  centre.z /= 6.0f;
  // The yaw of the longer horizontal half extent as the matrix turns it.
  const Vector4 along_x{hx, 0.0f, 0.0f, 1.0f}, along_z{0.0f, 0.0f, hz, 1.0f};
  Vector4 turned_x, turned_z;
  Mat4TransformVector4(&turned_x, m, &along_x);
  Mat4TransformVector4(&turned_z, m, &along_z);
  const bool use_x = Vec3Length(&turned_x) >= Vec3Length(&turned_z);
  Vector4 chosen;
  Vec3Normalize(&chosen, use_x ? &turned_x : &turned_z);
  // Rounding can take the product just past 1, where the arc cosine has no
  // value.
  float dot = use_x ? chosen.x : chosen.z;
  dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
  float angle = Acosf(dot);
  // A yaw of a turns +x to (cos a, 0, -sin a) and +z to (sin a, 0, cos a):
  // the sense that carries the box's axis onto the chosen direction.
  if (use_x ? chosen.z > 0.0f : chosen.x < 0.0f) angle = -angle;
  Mat4FromYaw(m, angle);
  m->At(3, 0) = centre.x;
  m->At(3, 1) = centre.y;
  m->At(3, 2) = centre.z;
  m->At(3, 3) = 1.0f;
  return true;
}

void CNavCellRegion::Place(const kit::RigidBody* owner, const Matrix44& transform) {
  Matrix44 m = transform;
  bool placed = true;
  if (owner != nullptr && m.At(1, 1) < kUprightHeight) placed = MakeUprightTransform(owner, &m);
  if (placed) Transform(m);
  MarkChanged();
}

void CNavCellRegion::Detach() {
  for (CNavRegion* region : attached_) region->DetachObstacle(this);
  attached_.Clear();
  const int count = GetCellCount();
  for (int i = 0; i < count; ++i) static_cast<CNavObstacleCell*>(GetCell(i))->ClearCrossedRegions();
}

void CNavCellRegion::Attach(bool buildNodes) {
  CNavWorld* world = CNavWorld::Get();
  const uint32_t stamp = world->NextAttachStamp();
  Detach();
  if (IsEnabled()) {
    const int count = GetCellCount();
    for (int i = 0; i < count; ++i) {
      auto* cell = static_cast<CNavObstacleCell*>(GetCell(i));
      const Vector4 a = NavPoint4(cell->A()), b = NavPoint4(cell->B());
      CList<CNavRegion*> crossed;
      CNavRegion* from = CNavWorld::FindRegionAtPoint(world, &a, this, kNavRegionTolerance);
      bool blocked = true;
      if (from != nullptr)
        blocked = world->TestSegment(&a, &b, nullptr, false, &crossed, this, nullptr, true, nullptr, nullptr, from);
      if (from == nullptr || blocked) {
        CNavRegion* back = CNavWorld::FindRegionAtPoint(world, &b, this, kNavRegionTolerance);
        if (back != nullptr)
          world->TestSegment(&b, &a, nullptr, false, &crossed, this, nullptr, true, nullptr, nullptr, back);
      }
      for (auto* node = crossed.Head(); node != nullptr; node = node->next) {
        CNavRegion* region = node->value;
        // Both walks may pass a region: it is listed once, so that the wall
        // list holds the cell once and detaching takes it off again.
        if (crossed.Find(region) != node) continue;
        cell->AddCrossedRegion(region);
        region->AddWall(cell);
        if (region->GetAttachStamp() < stamp) {
          region->SetAttachStamp(stamp);
          attached_.PushFront(region);
          region->AttachObstacle(this);
        }
      }
    }
  }
  if (buildNodes) BuildNodes();
}

void CNavCellRegion::RemoveNodes() {
  CNavGraph* graph = CNavWorld::Get()->RegionGraph();
  for (const uint16_t id : GetOwnNodes()) {
    if (graph != nullptr) graph->nodes.Remove(id);
    for (CNavRegion* region : attached_) region->GetNodes().Remove(id);
  }
  // Each node's point goes with it: nothing else frees a corner's point.
  for (const uint16_t id : GetNodes())
    if (const CNavGraphNode* node = CNavGraph::Node(id)) CAIGraphPools::Get().points.Free(node->point);
  CNavGraph::FreeNodes(GetNodes());
  GetOwnNodes().Clear();
}

void CNavCellRegion::BuildNodes() {
  RemoveNodes();
  const int count = GetCellCount();
  CNavGraph* graph = CNavWorld::Get()->RegionGraph();
  if (!IsEnabled() || count == 0) return;
  for (int i = 0; i < count; ++i) {
    CNavCell* cell = GetCell(i);
    const Vector4 corner = NavPoint4(cell->A());
    CNavCell* other = FindCellAtVertex(cell, &corner);
    if (other == nullptr) {
      // An open outline blocks nothing until someone enables it again.
      LOG_WARN(kNavLog, "obstacle 0x%08X: its outline is open at (%g, %g); it is switched off", GetId(),
               static_cast<double>(corner.x), static_cast<double>(corner.z));
      SetEnabled(false);
      return;
    }
    Vector4 n1, n2;
    other->InwardNormal(&n1);
    cell->InwardNormal(&n2);
    Vector4 m{(n1.x + n2.x) / 2.0f, (n1.y + n2.y) / 2.0f, (n1.z + n2.z) / 2.0f, 1.0f};
    if (Vec3Length(&m) < kFoldBack) {
      Vector4 d;
      cell->Direction(&d);
      m = Vector4{-d.x, -d.y, -d.z, 1.0f};
    } else {
      Vec3NormalizeInPlace(&m);
    }
    const Vector4 p{corner.x + m.x * kCornerOffset, corner.y + m.y * kCornerOffset,
                    corner.z + m.z * kCornerOffset, 1.0f};
    if (graph == nullptr || !CNavGraph::IsPointUsable(cell, other, &p)) continue;
    const uint16_t id = CNavGraph::NewPointNode(&p, cell, nullptr);
    if (id == kNavNoId) {
      if (!graph->exhausted) LOG_WARN(kNavLog, "path graph pools full: obstacle corners get no more nodes");
      graph->exhausted = true;
      return;
    }
    AddOwnNode(id);
    graph->nodes.PushBack(id);
    for (CNavRegion* region : attached_)
      if (region->ContainsPoint(&p, true, nullptr, 0, kNavRegionTolerance)) region->AddNode(id);
    CNavGraph::ConnectNodeInRegion(this, id);
    if (CNavRegion* region = cell->GetRegion(&p)) CNavGraph::ConnectNodeInRegion(region, id);
  }
}

bool CNavCellRegion::RefreshIfChanged() {
  if (IsChanged()) Attach(true);
  return IsChanged();
}
