// Breakable windows: the pane list, the hit test and the saved whole panes.
#include <algorithm>
#include <limits>

#include "audio/positional_sound.h"
#include "audio/sound_system.h"
#include "core/debug/log.h"
#include "core/serial/bit_stream.h"
#include "core/text/crc_string.h"
#include "render/geometry_buffer.h"
#include "render/render_primitive.h"
#include "render/vorn_mesh.h"
#include "world/glass_shatter.h"
#include "world/placed_object_kinds.h"

namespace {

// Keeps a window's unbroken panes in a list and breaks them one at a time or all together.
// SetHitPoints fills the list from the child nodes, storing a widened box in each pane's own
// frame, so it has to run before DamageAt can find a pane. DamageAt carries the hit into that
// frame, and a pane that breaks is hidden and leaves the list. Serialize saves the names of the
// panes still listed and, on loading, hides the others.
constexpr uint32_t kGroundLocatorName = CrcStringConst("p_ground_locator");
constexpr uint32_t kWindowGlassCue = CrcStringConst("weapons::wpn_bullet_hits_glass");

// The box of every vertex of the node's triangle primitives, in the node's
// own frame; false when none gave a vertex.
bool PaneBox(VornObject* pane, Vector3* low, Vector3* high) {
  // Starting from an inverted box lets the first vertex set both corners through min and max.
  constexpr float kBig = std::numeric_limits<float>::max();
  *low = Vector3{kBig, kBig, kBig};
  *high = Vector3{-kBig, -kBig, -kBig};
  VornMesh* mesh = pane->Renderable();
  bool any = false;
  for (int i = 0; i < mesh->PrimitiveCount(); ++i) {
    CRenderPrimitive* primitive = mesh->GetPrimitive(i);
    if (primitive == nullptr) continue;
    RenderItem item;
    // A primitive that fails to lock is skipped before the Unlock below, so the two calls stay
    // paired.
    if (!primitive->Lock(0, &item)) continue;
    const uint32_t count = primitive->VertexCount();
    const bool triangles =
        primitive->type == CRenderPrimitive::kTriangleList || primitive->type == CRenderPrimitive::kTriangleStrip;
    // Only vertex positions matter for a box, so lists and strips are read alike without following
    // their indices.
    if (triangles && item.cursors[RenderItem::kPosition].address != nullptr) {
      for (uint32_t v = 0; v < count; ++v) {
        float p[3];
        ReadVertexPosition(item, v, p);
        *low = Vector3{std::min(low->x, p[0]), std::min(low->y, p[1]), std::min(low->z, p[2])};
        *high = Vector3{std::max(high->x, p[0]), std::max(high->y, p[1]), std::max(high->z, p[2])};
        any = true;
      }
    }
    primitive->Unlock();
  }
  return any;
}

// The point in the pane's frame: the pane's world position taken off, then
// the transpose of its world rotation.
Vector3 IntoPane(const VornObject* pane, const Vector3& point) {
  // Elements 12 to 14 hold the position and each row holds one pane axis, so a dot product per row
  // undoes the rotation. This holds only while the rows have unit length. For an unrotated pane at
  // x 10, a hit at x 10.5 becomes 0.5.
  const Matrix44& m = pane->world;
  const Vector3 t{point.x - m.m[12], point.y - m.m[13], point.z - m.m[14]};
  return Vector3{t.x * m.m[0] + t.y * m.m[1] + t.z * m.m[2], t.x * m.m[4] + t.y * m.m[5] + t.z * m.m[6],
                 t.x * m.m[8] + t.y * m.m[9] + t.z * m.m[10]};
}

// The comparisons are strict, so a point exactly on a face is outside.
bool PaneHolds(const CWindows::WindowPane& pane, const Vector3& p) {
  return p.x > pane.box_min.x && p.x < pane.box_max.x && p.y > pane.box_min.y && p.y < pane.box_max.y &&
         p.z > pane.box_min.z && p.z < pane.box_max.z;
}

}  // namespace

void CWindows::SetHitPoints(int32_t hitPoints, int32_t maxHitPoints, uint32_t typeMask) {
  for (VornBaseNode* child = FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (!child->IsType(kTypeVornObject)) continue;
    auto* pane = static_cast<VornObject*>(child);
    // PaneBox uses the mesh without a null check, so children without one must be dropped here.
    if (pane->Renderable() == nullptr) continue;
    WindowPane record;
    record.pane = pane;
    // A mesh without triangles keeps the empty box: no hit lies inside it.
    PaneBox(pane, &record.box_min, &record.box_max);
    const Vector3 margin{kPaneBoxMargin, kPaneBoxMargin, kPaneBoxMargin};
    record.box_min = Vector3{record.box_min.x - margin.x, record.box_min.y - margin.y, record.box_min.z - margin.z};
    record.box_max = Vector3{record.box_max.x + margin.x, record.box_max.y + margin.y, record.box_max.z + margin.z};
    panes_.push_back(record);
  }
  // The ground locator among the window's siblings (the window included); a
  // window without a parent has none.
  ground_locator_ = nullptr;
  if (VornBaseNode* parent = Parent()) {
    for (VornBaseNode* sibling = parent->FirstChild(); sibling != nullptr; sibling = sibling->NextSibling()) {
      if (sibling->NameHash() != kGroundLocatorName || !sibling->IsType(kTypeVornObject)) continue;
      ground_locator_ = static_cast<VornObject*>(sibling);
      ground_locator_->UpdateWorldMatrix(true);
      ground_locator_->SetHidden(true);
      break;
    }
  }
  LOG_DEBUG("world", "window %08X: %zu panes, ground %.2f", NameHash(), panes_.size(),
            static_cast<double>(GroundHeight()));
  CGameObject::SetHitPoints(hitPoints, maxHitPoints, typeMask);
}

bool CWindows::DamageAt(uint32_t /*typeMask*/, int32_t amount, const Vector3& point, int32_t /*weaponKind*/,
                        CGameObject* /*attacker*/) {
  // Negative hit points stand for the maximum. With -1 of 100, an amount of 100 breaks every pane,
  // while 40 breaks at most the one pane whose box holds the point.
  const int32_t effective = hit_points < 0 ? max_hit_points : hit_points;
  const bool all = amount >= effective;
  const float ground = GroundHeight();
  for (size_t i = 0; i < panes_.size(); ++i) {
    const WindowPane& record = panes_[i];
    if (!all && !PaneHolds(record, IntoPane(record.pane, point))) continue;
    record.pane->SetHidden(true);
    LOG_INFO("world", "window %08X: pane %08X broken%s", NameHash(), record.pane->NameHash(),
             all ? " (every pane)" : "");
    CGlassShatter::Create(record.pane, ground, all ? &point : nullptr);
    if (!all) {
      // The erase shifts the later panes and leaves the record reference stale, so the method
      // returns at once.
      panes_.erase(panes_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    // Reached only when every pane breaks; the cue is started once per pane, at the hit point.
    if (CSoundSystem* sound = CSoundSystem::Get()) {
      if (CSoundSource* source = sound->GetPointSource(point, 2)) source->PlayCue(kWindowGlassCue);
    }
  }
  // Emptied after the loop, which still indexes the list.
  if (all) panes_.clear();
  return true;
}

void CWindows::Serialize(CBitStream& stream, int pass) {
  if (pass == 4) {
    // Count and loop share the 0xFFFF cap, so the 16-bit count matches the hashes written. Three
    // panes take 16 + 96 = 112 bits.
    stream.WriteBits(static_cast<uint32_t>(std::min<size_t>(panes_.size(), 0xFFFF)), 16);
    for (size_t i = 0; i < panes_.size() && i < 0xFFFF; ++i) stream.WriteBits(panes_[i].pane->NameHash(), 32);
    return;
  }
  if (pass != 5) return;
  auto bits_left = [&stream]() -> uint32_t {
    const uint32_t size = stream.GetSize(), position = stream.GetPosition();
    // A position past the end gives 0 rather than a wrapped, huge unsigned difference.
    return position <= size ? size - position : 0;
  };
  if (bits_left() < 16) {
    LOG_ERROR("world", "window %08X snapshot share refused: bad pane count", NameHash());
    return;
  }
  const uint32_t count = stream.ReadBits(16);
  // Checked before anything is allocated or changed: a count of 3 needs 96 bits, and with 80 left
  // the panes stay as they were.
  if (uint64_t{count} * 32 > bits_left()) {
    LOG_ERROR("world", "window %08X snapshot share refused: %u panes in %u bits", NameHash(), count, bits_left());
    return;
  }
  std::vector<uint32_t> whole(count);
  for (uint32_t& hash : whole) hash = stream.ReadBits(32);
  // Loading only takes panes away, without shards or sound; a saved count of 0 hides them all. The
  // index advances only past a kept pane, because an erase moves the next one into its place.
  for (size_t i = 0; i < panes_.size();) {
    if (std::find(whole.begin(), whole.end(), panes_[i].pane->NameHash()) != whole.end()) {
      ++i;
      continue;
    }
    panes_[i].pane->SetHidden(true);
    panes_.erase(panes_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}
