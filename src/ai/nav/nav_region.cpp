#include "ai/nav/nav_region.h"

#include <cmath>

#include "ai/nav/nav_cell.h"
#include "ai/nav/nav_flags.h"
#include "ai/nav/nav_world.h"
#include "core/math/matrix_ops.h"

namespace {

// The side value of P against the segment from A to B: 0 or more on the
// inside of a floor region's cell.
float SideValue(const Vector3& a, const Vector3& b, const Vector4* p) {
  return (b.x - a.x) * (p->z - a.z) - (b.z - a.z) * (p->x - a.x);
}

// The distance from the interval between two ends to a value, less a margin
// for the rounding of a point computed on the interval and of this figure
// itself (2^-17 of the sizes involved, far above their few float roundings).
// Never above the distance from the value to any point so computed; 0 when
// the value lies within.
float GapBeyond(float end_a, float end_b, float value) {
  const float lo = end_a < end_b ? end_a : end_b;
  const float hi = end_a < end_b ? end_b : end_a;
  const float margin = (std::fabs(end_a) + std::fabs(end_b) + std::fabs(value)) * 0x1p-17f;
  const float below = lo - value - margin;
  const float above = value - hi - margin;
  const float gap = below > above ? below : above;
  return gap > 0.0f ? gap : 0.0f;
}

// Whether the cell's squared distance as FindNearestCell computes it (in
// float, from its closest point to the point on the ground plane) cannot be
// below `best`: the closest point lies on the segment, so its x and z lie
// between the ends'. The bound leaves out the height and allows a relative
// and an absolute margin, so that roundings (denormal results included)
// never make it pass a cell that is nearer; NaN inputs compare false.
bool CannotBeNearer(const CNavCell& cell, const Vector4& flat, float best) {
  const Vector3& a = cell.A();
  const Vector3& b = cell.B();
  const float gx = GapBeyond(a.x, b.x, flat.x);
  const float gz = GapBeyond(a.z, b.z, flat.z);
  return gx * gx + gz * gz >= best * (1.0f + 0x1p-16f) + 0x1p-100f;
}

}  // namespace

CNavRegion::CNavRegion(uint32_t flags, uint16_t index, float height)
    : flags_(flags | nav_region_flag::kChanged), index_(index), height_(height) {}

CNavRegion::~CNavRegion() {
  own_nodes_.Clear();
  nodes_.Clear();
  walls_.Clear();
  cells_.Free();
  obstacles_.Clear();
}

void CNavRegion::Reinit(uint32_t flags, uint16_t index, float height) {
  flags_ = flags | nav_region_flag::kChanged;
  index_ = index;
  height_ = height;
  mark_ = 0;
  attach_stamp_ = 0;
}

void CNavRegion::SetReachMark(bool on) {
  if (on)
    flags_ |= nav_region_flag::kReachMark;
  else
    flags_ &= ~nav_region_flag::kReachMark;
}

void CNavRegion::LinkCell(CNavRegion* neighbour, CNavCell* cell) {
  if (neighbour == nullptr || cell == nullptr) return;
  const int count = neighbour->GetCellCount();
  for (int i = 0; i < count; ++i) {
    CNavCell* other = neighbour->GetCell(i);
    if (other->A().x == cell->B().x && other->A().z == cell->B().z && other->B().x == cell->A().x &&
        other->B().z == cell->A().z) {
      cell->SetNeighbour(other->Region());
      other->SetNeighbour(cell->Region());
      cell->SetTwinIndex(other->Index());
      other->SetTwinIndex(cell->Index());
      return;
    }
  }
}

void CNavRegion::AddOwnNode(uint16_t id) {
  own_nodes_.PushBack(id);
  nodes_.PushBack(id);
}

bool CNavRegion::AddCell(CNavCell* cell) {
  // Cell indexes are 8-bit and 255 means "no twin".
  if (cell == nullptr || cells_.Count() >= 255) return false;
  if (cells_.Add(cell) == nullptr) return false;
  cell->SetIndex(static_cast<uint8_t>(cells_.Count() - 1));
  walls_.PushFront(cell);
  return true;
}

void CNavRegion::AttachObstacle(CNavCellRegion* obstacle) {
  obstacles_.PushFront(obstacle);
  MarkChanged();
}

void CNavRegion::AddNode(uint16_t id) {
  nodes_.PushFront(id);
  MarkChanged();
}

void CNavRegion::AddWall(CNavCell* cell) {
  walls_.PushFront(cell);
  MarkChanged();
}

void CNavRegion::DetachObstacle(CNavCellRegion* obstacle) {
  obstacles_.Remove(obstacle);
  if (obstacle != nullptr) {
    const int count = obstacle->GetCellCount();
    for (int i = 0; i < count; ++i) walls_.Remove(obstacle->GetCell(i));
    for (uint16_t id : obstacle->GetOwnNodes()) nodes_.Remove(id);
  }
  MarkChanged();
}

void CNavRegion::GetCentre(Vector4* out) const {
  float x = 0.0f, z = 0.0f;
  const int count = cells_.Count();
  for (int i = 0; i < count; ++i) {
    x += cells_[i]->A().x;
    z += cells_[i]->A().z;
  }
  if (count > 0) {
    x /= static_cast<float>(count);
    z /= static_cast<float>(count);
  }
  *out = Vector4{x, height_, z, 1.0f};
}

void CNavRegion::GetBounds(Vector4* min, Vector4* max) const {
  *min = Vector4{kNavFar, 0.0f, kNavFar, 1.0f};
  *max = Vector4{-kNavFar, 0.0f, -kNavFar, 1.0f};
  for (int i = 0; i < cells_.Count(); ++i) {
    const Vector3& a = cells_[i]->A();
    if (a.x < min->x) min->x = a.x;
    if (a.z < min->z) min->z = a.z;
    if (a.x > max->x) max->x = a.x;
    if (a.z > max->z) max->z = a.z;
  }
}

void CNavRegion::SetFlag6() {
  flags_ |= nav_region_flag::kFlag6;
  MarkChanged();
}

void CNavRegion::ClearFlag6() {
  flags_ &= ~nav_region_flag::kFlag6;
  MarkChanged();
}

uint32_t* CNavRegion::GetId(uint32_t* out) const {
  *out = id_;
  return out;
}

bool CNavRegion::BordersRegion(const CNavRegion* other) const {
  for (int i = 0; i < cells_.Count(); ++i)
    if (cells_[i]->Neighbour() == other) return true;
  return false;
}

CNavCell* CNavRegion::GetCell(int index) const {
  return index >= 0 && index < cells_.Count() ? cells_[index] : nullptr;
}

bool CNavRegion::ContainsPoint(const Vector4* point, bool checkObstacles, const CNavRegion* exclude,
                               int /*ignored*/, float tolerance) const {
  const float dy = std::fabs(point->y - height_);
  const float limit = IsFlag3() ? tolerance * 2.0f : tolerance;
  if (!(dy <= limit)) return false;
  for (int i = 0; i < cells_.Count(); ++i)
    if (SideValue(cells_[i]->A(), cells_[i]->B(), point) < 0.0f) return false;
  if (checkObstacles) {
    const bool bypass = CNavWorld::GetObstacleBypass(CNavWorld::Get());
    for (const CNavCellRegion* obstacle : obstacles_) {
      if (obstacle == exclude) continue;
      if (bypass && obstacle->IsFlag9()) continue;
      if (obstacle->BlocksPoint(point, 1, 0, false)) return false;
    }
  }
  return true;
}

bool CNavRegion::TouchesSegment(const Vector4* p, const Vector4* q) const {
  if (ContainsPoint(p, false, nullptr, 0, 2.0f) || ContainsPoint(q, false, nullptr, 0, 2.0f)) return true;
  // A side value of 0 counts as positive.
  auto positive = [](float v) { return v >= 0.0f; };
  for (int i = 0; i < cells_.Count(); ++i) {
    const CNavCell* cell = cells_[i];
    if (positive(SideValue(cell->A(), cell->B(), p)) == positive(SideValue(cell->A(), cell->B(), q)))
      continue;
    const Vector3 from{p->x, p->y, p->z}, to{q->x, q->y, q->z};
    const Vector4 a{cell->A().x, cell->A().y, cell->A().z, 1.0f};
    const Vector4 b{cell->B().x, cell->B().y, cell->B().z, 1.0f};
    if (positive(SideValue(from, to, &a)) != positive(SideValue(from, to, &b))) return true;
  }
  return false;
}

CNavCell* CNavRegion::FindNearestCell(const Vector4* point, bool includePortals,
                                      const CNavRegion* excludeRegion, const CNavCell* excludeCell,
                                      bool includeWalls) const {
  const Vector4 flat{point->x, 0.0f, point->z, 1.0f};
  CNavCell* best = nullptr;
  float best_distance = kNavFar;
  for (CNavCell* cell : walls_) {
    if (cell == excludeCell) continue;
    if (cell->IsPassablePortal()) {
      if (!includePortals) continue;
    } else if (!includeWalls) {
      continue;
    }
    // A cell whose ends' box is no nearer than the best so far cannot take
    // its place (only a strictly nearer one does): its closest point is not
    // worked out.
    if (CannotBeNearer(*cell, flat, best_distance)) continue;
    if (cell->GetRegion(nullptr) == excludeRegion) continue;
    Vector4 q;
    cell->ClosestPoint(point, &q);
    const float dx = q.x - flat.x, dy = q.y - flat.y, dz = q.z - flat.z;
    const float d = dx * dx + dy * dy + dz * dz;
    if (d < best_distance) {
      best_distance = d;
      best = cell;
    }
  }
  return best;
}

CNavCell* CNavRegion::FindCellAtVertex(const CNavCell* exclude, const Vector4* point) const {
  for (int i = 0; i < cells_.Count(); ++i) {
    CNavCell* cell = cells_[i];
    if (cell == exclude) continue;
    const Vector3& a = cell->A();
    const Vector3& b = cell->B();
    if ((a.x == point->x && a.y == point->y && a.z == point->z) ||
        (b.x == point->x && b.y == point->y && b.z == point->z))
      return cell;
  }
  return nullptr;
}

CNavCellRegion::CNavCellRegion(uint32_t flags, uint16_t index, float height)
    : CNavRegion(flags, index, height) {}

CNavCellRegion::~CNavCellRegion() {
  local_.Free();
  attached_.Clear();
}

bool CNavCellRegion::AddCell(CNavCell* cell) {
  if (!CNavRegion::AddCell(cell)) return false;
  local_.Add(LocalEnds{cell->A(), cell->B()});
  return true;
}

bool CNavCellRegion::BlocksPoint(const Vector4* point, int /*ignored1*/, int /*ignored2*/, bool force) const {
  if (!IsEnabled() && !force) return false;
  if (IsFlag9() && CNavWorld::GetObstacleBypass(CNavWorld::Get())) return false;
  const int count = GetCellCount();
  for (int i = 0; i < count; ++i) {
    const CNavCell* cell = GetCell(i);
    const Vector3& a = cell->A();
    const Vector3& b = cell->B();
    if ((a.x - b.x) * (point->z - a.z) - (a.z - b.z) * (point->x - a.x) < 0.0f) return false;
  }
  return true;
}

void CNavCellRegion::Transform(const Matrix44& m) {
  const int count = GetCellCount();
  // Without cells there is no last B to take the height from.
  if (count == 0) return;
  auto apply = [&m](const Vector3& p) {
    const Vector4 in{p.x, p.y, p.z, 1.0f};
    Vector4 out;
    Mat4RotateVector(&out, &m, &in);
    return out;
  };
  float height = 0.0f;
  for (int i = 0; i < count; ++i) {
    const Vector4 a = apply(local_[i].a);
    const Vector4 b = apply(local_[i].b);
    GetCell(i)->SetEnds(Vector3{a.x, a.y, a.z}, Vector3{b.x, b.y, b.z});
    height = b.y;
  }
  // The obstacle's height is that of the last cell's transformed B; every
  // live end takes it.
  SetHeight(height);
  for (int i = 0; i < count; ++i) {
    CNavCell* cell = GetCell(i);
    cell->SetEnds(Vector3{cell->A().x, height, cell->A().z}, Vector3{cell->B().x, height, cell->B().z});
  }
}

void CNavCellRegion::PlaceQuiet(const Matrix44& transform) { Transform(transform); }

void CNavCellRegion::PlaceAt(const Vector4* point) {
  Matrix44 m = *Mat4Identity();
  m.At(3, 0) = point->x;
  m.At(3, 1) = point->y;
  m.At(3, 2) = point->z;
  m.At(3, 3) = 1.0f;
  Place(m);
}

void CNavCellRegion::SetEnabled(bool enabled) {
  const uint8_t value = enabled ? 1 : 0;
  if (value != enabled_) MarkChanged();
  enabled_ = value;
}
