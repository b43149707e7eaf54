/*
 * Builds a tree's leaf cards from locator nodes in its model, moves them with the wind and draws
 * them as one batch of quads. Create builds a node, hands it to the level render and lists it;
 * UpdateWind then advances the phase of the listed nodes. Render only queues the node by depth,
 * and the sorted list's call back picks the detail sets in range, orders their cards and writes
 * the vertices. The node keeps its own reference to the source object, whose flags decide whether
 * it is queued. The sine tables are shared by all nodes.
 */
#include "world/tree_foliage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/vector3_arith.h"
#include "core/time/game_random.h"
#include "effects/particles/particle_effect_manager.h"
#include "render/level_render.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "render/vorn_camera.h"
#include "world/level_object_placement.h"
#include "world/lod_object.h"
#include "world/prop.h"

namespace {

// The second kind's passes 0, 7, 8, 9 and 10 take the shaders of vertex
// slots 0x9D to 0xA1 with pixel slot 0x27; a slot the shader manager has no
// shader for keeps the cut-out's own (said once).
void SetSecondKindShaders(CMaterial* material) {
  auto* device = dynamic_cast<DeviceMaterial*>(material);
  if (device == nullptr) return;
  constexpr int kPassSlots[5] = {0, 7, 8, 9, 10};
  constexpr int32_t kFirstVertexSlot = 0x9D;
  constexpr int32_t kPixelSlot = 0x27;
  int missing = 0;
  for (int i = 0; i < 5; ++i) {
    // Vertex slots run on while the pass numbers jump: i = 1 puts the shader of slot 0x9E into
    // pass 7.
    CShader* shader = CShaderManager::Get().FindShader(kFirstVertexSlot + i, kPixelSlot);
    if (shader != nullptr) device->shaders[kPassSlots[i]] = shader;
    else ++missing;
  }
  static bool said = false;
  if (missing > 0 && !said) {
    said = true;
    LOG_INFO("world", "tree foliage: %d of the bush's five shaders (vertex slots 9D-A1, pixel slot 27) are not in "
                      "the shader manager; those passes keep the cut-out's shaders", missing);
  }
}

// The foliage list and the sine tables live for the run, outside the engine
// heap; the list's entries die at each level teardown.
std::vector<CTreeFoliage*>& FoliageList() {
  static std::vector<CTreeFoliage*> list;
  return list;
}

uint64_t g_cards_drawn = 0;

struct SineTables {
  float f[kFoliageSineEntries];
  int32_t i[kFoliageSineEntries];
  SineTables() {
    const float step = 0.0015339808f;  // 2 pi / 4096 as the float it is
    for (int n = 0; n < kFoliageSineEntries; ++n) {
      const float angle = static_cast<float>(n) * step;
      f[n] = std::sin(angle);
      const float scaled = f[n] * 4095.0f;
      // Truncation is toward zero, so the entries lie within -4095 to 4095.
      i[n] = static_cast<int32_t>(scaled);
    }
  }
};

const SineTables& Tables() {
  static const SineTables tables;
  return tables;
}

// The phase wraps every 16 units: the sway reads (T >> 4) mod 4096 with
// T = phase x 4096, so the drawn cards are the same either side of a wrap.
constexpr float kWindPhasePeriod = 16.0f;

Vector3 Translation(const Matrix44& m) { return Vector3{m.m[12], m.m[13], m.m[14]}; }

// Each set is looked up on its own, and the p_leaf name is tried only when the p_lod name is not
// found, so one model may mix both.
VornObject* FindLocatorSet(VornObject* source, int n) {
  char name[16];
  std::snprintf(name, sizeof name, "p_lod%d", n);
  VornObject* node = source->FindInSubtree(CrcString(0, name));
  if (node == nullptr) {
    std::snprintf(name, sizeof name, "p_leaf%d", n);
    node = source->FindInSubtree(CrcString(0, name));
  }
  return node;
}

// Locator value: the low six bits a size kind, bit 6 the fixed-cell mark.
uint32_t LocatorKind(const VornObject& node) { return node.packedWord & 0x3Fu; }
bool LocatorFixed(const VornObject& node) { return (node.packedWord & 0x40u) != 0; }

// Visits direct children only and skips those that are no VornObject. Build counts with it first
// and fills the cards with it later, so both walks must visit the same nodes or the card index
// would leave its range.
template <class Visit>
void ForEachLocator(VornObject* set, Visit&& visit) {
  if (set == nullptr) return;
  for (VornBaseNode* child = set->FirstChild(); child != nullptr; child = child->NextSibling())
    if (auto* node = dynamic_cast<VornObject*>(child)) visit(*node);
}

// A stream the locked primitive lacks has a null address and is skipped. The copy is cut to the
// element's size where one is given, so it doesn't run into the next element.
void Put(const VertexCursor& cursor, uint32_t index, const void* value, uint32_t bytes) {
  if (cursor.address == nullptr) return;
  std::memcpy(cursor.address + index * cursor.stride, value, std::min(bytes, cursor.size != 0 ? cursor.size : bytes));
}

}  // namespace

const float* FoliageSineTable() { return Tables().f; }
const int32_t* FoliageIntSineTable() { return Tables().i; }

// Each level puts three cells into three quadrants of its square and leaves the one at (0, 0) to
// the next, smaller level. Cell 4 is level 1, quadrant 1: edge 1/4, corner (0, 0.25). Cell 9 and
// above take the last quadrant of level 2: edge 1/8, corner (0, 0).
void FoliageAtlasCell(uint32_t cell, float* a, float* b, float* s) {
  uint32_t level = cell / 3u, quadrant = cell % 3u;
  if (cell >= 9u) {
    level = 2u;
    quadrant = 3u;
  }
  const float edge = 1.0f / static_cast<float>(2u << level);
  *s = edge;
  *a = (quadrant & 1u) != 0 ? 0.0f : edge;
  *b = (quadrant & 2u) != 0 ? 0.0f : edge;
}

// Coordinate 0 gives -0.5, which truncates to 0; 0.5 gives 1023 and 1 gives 2047.
uint16_t FoliageTexCoord(float c) {
  const float scaled = c * 2047.96875f - 0.5f;
  return static_cast<uint16_t>(static_cast<int32_t>(scaled));
}

// Adds a swing looked up by a cosine of time fed into a sine. Both lookups are taken modulo 4096,
// so the cell and sway bits of the packed word drop out and cards with the same start angle swing
// alike. The result isn't wrapped to a turn; the caller masks it.
uint32_t FoliageSwayAngle(uint32_t packed, int32_t sway_time) {
  const int32_t* table = FoliageIntSineTable();
  uint32_t angle = packed & CTreeLeaf::kAngleMask;
  if ((packed & CTreeLeaf::kSwayBit) == 0) return angle;
  // Unsigned arithmetic throughout: the inner difference may be negative
  // before it is taken modulo 4096.
  const uint32_t inner = ((static_cast<uint32_t>(sway_time) >> 4) + packed) & 4095u;
  // inner is at most 4095, so the cosine offset reaches entry 5119, the table's last.
  const uint32_t outer = (static_cast<uint32_t>(table[inner + 1024]) - 796u * packed) & 4095u;
  // The shift brings the swing to -64 to 63 steps of 1/4096 turn, under 6 degrees either way. A
  // negative swing wraps as unsigned and comes out right once masked to 12 bits.
  angle += static_cast<uint32_t>(table[outer] >> 6);
  return angle;
}

// With 2.5 units of room the alpha is 0.5, scaled to 127.5 and stored as 127. At no room or less
// it is 0.
uint8_t FoliageSetAlpha(float room) {
  float alpha = 1.0f;
  if (room < CTreeFoliage::kFadeUnits) alpha = room * 0.2f;
  if (!(alpha > 0.0f)) return 0;
  const float scaled = alpha * 255.0f;
  return static_cast<uint8_t>(std::min(255, static_cast<int32_t>(scaled)));
}

CTreeFoliage::CTreeFoliage() {
  (void)Tables();
  SetNameHash(kTypeCTreeFoliage);
}

// The null checks matter: a node whose Build failed has no source or primitive, and one built
// without a renderer has no texture or material.
CTreeFoliage::~CTreeFoliage() {
  cards.clear();
  draw_order_.clear();
  if (primitive != nullptr) primitive->Release();
  if (material != nullptr) material->Release();
  if (leaf_texture != nullptr) leaf_texture->Release();
  if (source != nullptr) source->Release();
  primitive = nullptr;
  material = nullptr;
  leaf_texture = nullptr;
  source = nullptr;
}

const std::vector<CTreeFoliage*>& CTreeFoliage::List() { return FoliageList(); }
uint64_t CTreeFoliage::CardsDrawn() { return g_cards_drawn; }

void CTreeFoliage::ReleaseAll() {
  TraceCall("CTreeFoliage::ReleaseAll");
  std::vector<CTreeFoliage*> list;
  // The shared list is emptied before the first Release, so nothing that runs during a node's
  // destruction can meet a half-released list.
  list.swap(FoliageList());
  for (CTreeFoliage* node : list) node->Release();
}

bool CTreeFoliage::Create(const LevelObjectRecord& record, VornObject* object) {
  TraceCall("CTreeFoliage::Create");
  // Any kind other than the tree hash gets the second form: quarter-size cards, no sway.
  const bool first_kind = record.kind_hash == kTreeKindHash;
  auto* node = new CTreeFoliage;  // the creation reference: the foliage list's
  if (!node->Build(object, record.vegetation_hash, first_kind ? 1.0f : 0.25f, first_kind)) {
    // Drops the creation reference, which nobody else has taken over yet.
    node->Release();
    return false;
  }
  CLevelRender::Get().AddObject(node, 0);
  FoliageList().push_back(node);
  LOG_INFO("world", "tree %08X: foliage of %u cards (sets %u, %u, %u), draw distance %.0f",
           record.name_hash, static_cast<unsigned>(node->cards.size()), node->sets[0].count, node->sets[1].count,
           node->sets[2].count, static_cast<double>(node->draw_distance));
  return true;
}

// Fails before any texture, material or source reference is taken, so a refused node has nothing
// extra to give back. Card positions stay in world space until the last step, which moves them
// into the node's frame.
bool CTreeFoliage::Build(VornObject* src, uint32_t texture_hash, float card_scale, bool sway) {
  // 1.
  if (source != nullptr || src == nullptr) return false;
  if (texture_hash == 0) texture_hash = kDefaultLeafTexture;
  // 2.
  if (src->IsType(kTypeCLODObject))
    draw_distance = static_cast<float>(static_cast<const CLODObject*>(src)->FadeDistance()) + 5.0f;
  // 7. The locator sets (looked up first: nothing is kept for a source
  //    without any).
  VornObject* set_nodes[3] = {};
  uint32_t total = 0;
  bool any_fixed = false;
  for (int n = 1; n <= 3; ++n) {
    set_nodes[n - 1] = FindLocatorSet(src, n);
    // The sets lie one after another in cards: 10, 6 and 4 locators give first indices 0, 10 and
    // 16.
    sets[n - 1].first = total;
    sets[n - 1].count = 0;
    ForEachLocator(set_nodes[n - 1], [&](const VornObject& locator) {
      ++sets[n - 1].count;
      // Gathered over all three sets before the first card is made, because one fixed locator
      // changes the cell choice of every unfixed card.
      any_fixed = any_fixed || LocatorFixed(locator);
    });
    total += sets[n - 1].count;
  }
  // 8.
  if (total == 0) return false;
  // Without a renderer the cards are still built, with the same random draws; only texture and
  // material stay null.
  CRenderer* renderer = GetRenderer();
  // 3.-6.
  if (renderer != nullptr) {
    leaf_texture = renderer->FindTexture(texture_hash);
    if (leaf_texture == nullptr)
      LOG_WARN("world", "tree foliage: no leaf texture %08X; the cards draw untextured", texture_hash);
    MaterialDesc desc;
    CTexture* textures[1] = {leaf_texture};
    MakeDescriptor8(leaf_texture != nullptr ? 1 : 0, &desc, kTreeMaterialName, 0x0500u, 0, textures);
    material = renderer->CreateMaterial(desc);
    if (!sway && material != nullptr) {
      // The second kind samples the leaf texture and the blur surface.
      const TextureSet* set = renderer->FindTextureSet3(leaf_texture, renderer->GetBlurTexture(), nullptr, nullptr);
      for (const TextureSet*& s : material->textureSets) s = set;
      SetSecondKindShaders(material);
    }
  }
  atlas_levels = 3;
  primitive = new CRenderPrimitive;
  src->AddRef();
  source = src;
  // Sized once here. The draw order holds pointers into this vector, so growing it later would
  // leave them dangling.
  cards.assign(total, CTreeLeaf{});
  draw_order_.reserve(total);
  // 9. The cards, drawing from the particle generator in record order.
  CRandom& random = CGameRandom::Get().Generator(CGameRandom::kParticles);
  uint32_t index = 0;
  for (int set = 0; set < 3; ++set) {
    ForEachLocator(set_nodes[set], [&](VornObject& locator) {
      CTreeLeaf& leaf = cards[index++];
      // Kinds 2, 3 and 4 become size classes 0, 1 and 2. Kinds 0 and 1 wrap to huge unsigned
      // values and, like 5 and above, get a random class.
      const uint32_t k = LocatorKind(locator) - 2u;
      const uint32_t size_class = k <= 2u ? k : random.NextBelow(3);
      // The smallest class has four atlas cells, 6 to 9; the others have three, 0 to 2 and 3 to 5.
      const uint32_t n = size_class == 2u ? 4u : 3u;
      uint32_t cell = 0, angle = 0;
      bool sway_bit = false;
      if (LocatorFixed(locator)) {
        cell = 3u * size_class + random.NextBelow(n);
      } else {
        if (any_fixed) {
          const uint32_t r = random.NextBelow(n - 1u);
          // Among fixed cards an unfixed one takes cell 0 or 1, whatever its size, and in class 2
          // also cell 3, since r = 2 is moved past cell 2.
          cell = r == 2u ? 3u : r;
        } else {
          cell = 3u * size_class + random.NextBelow(n);
        }
        // Fixed cards and those of the second kind skip this draw and keep angle 0.
        if (sway) angle = random.NextBelow(4096);
        sway_bit = sway;
      }
      leaf.packed = (angle & CTreeLeaf::kAngleMask) | (cell << CTreeLeaf::kCellShift) |
                    (sway_bit ? CTreeLeaf::kSwayBit : 0u);
      // At scale 1 the classes give half sizes of 1, 1/2 and 1/3.
      leaf.half_size = card_scale / static_cast<float>(size_class + 1u);
      leaf.position = Translation(locator.ComputeWorldMatrix());
      leaf.colour[2] = static_cast<uint8_t>(200u + random.NextBelow(15));
      leaf.colour[1] = static_cast<uint8_t>(200u + random.NextBelow(15));
      leaf.colour[0] = static_cast<uint8_t>(200u + random.NextBelow(15));
    });
  }
  // 10. Normals about each set's centre.
  for (const DetailSet& set : sets) {
    // An empty last set starts one past the final card, so its first card must not be read.
    if (set.count == 0) continue;
    Vector3 lo = cards[set.first].position, hi = lo;
    for (uint32_t i = set.first; i < set.first + set.count; ++i) {
      const Vector3& p = cards[i].position;
      lo = Vector3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = Vector3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const Vector3 c = vec3::Scale(vec3::Add(lo, hi), 0.5f);
    for (uint32_t i = set.first; i < set.first + set.count; ++i) {
      const Vector3 d = vec3::Sub(cards[i].position, c);
      const Vector3 h = vec3::Unit(Vector3{d.x, 0.0f, d.z});
      const Vector3 f = vec3::Unit(d);
      // Averaging the outward direction with its horizontal part tilts the normal toward the
      // horizon. An offset of (3, 4, 0) gives (0.6, 0.8, 0) plus (1, 0, 0), which ends as about
      // (0.447, 0.224, 0).
      cards[i].normal = vec3::Scale(vec3::Unit(vec3::Add(f, h)), 0.5f);
    }
  }
  // 11. The node about the box of all cards; the cards in its frame.
  Vector3 lo = vec3::Sub(cards[0].position, Vector3{cards[0].half_size, cards[0].half_size, cards[0].half_size});
  Vector3 hi = vec3::Add(cards[0].position, Vector3{cards[0].half_size, cards[0].half_size, cards[0].half_size});
  for (const CTreeLeaf& leaf : cards) {
    const Vector3 e{leaf.half_size, leaf.half_size, leaf.half_size};
    const Vector3 a = vec3::Sub(leaf.position, e), b = vec3::Add(leaf.position, e);
    lo = Vector3{std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
    hi = Vector3{std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
  }
  const Vector3 centre = vec3::Scale(vec3::Add(lo, hi), 0.5f);
  SetLocalBounds(vec3::Sub(hi, centre), vec3::Sub(lo, centre));
  Matrix44& local = Local();
  // No rotation or scale, so moving between node and world space is a plain subtraction or
  // addition of the centre; drawing relies on this.
  local = Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, centre.x, centre.y, centre.z, 1}};
  // Needed before the node is used: wind, depth key and card selection read its place from the
  // world matrix.
  UpdateWorldMatrix(false);
  for (CTreeLeaf& leaf : cards) leaf.position = vec3::Sub(leaf.position, centre);
  return true;
}

void CTreeFoliage::UpdateWind(float dt) {
  TraceCall("CTreeFoliage::UpdateWind");
  if (FoliageList().empty()) return;
  const CParticleEffectManager& effects = CParticleEffectManager::Get();
  for (CTreeFoliage* node : FoliageList()) {
    const Vector3 wind = effects.GetWindAt(Translation(node->world));
    // The added 1 keeps the leaves moving in still air, where the phase advances by dt alone.
    node->wind_phase += (vec3::Length(wind) + 1.0f) * dt;
    if (node->wind_phase >= kWindPhasePeriod) node->wind_phase = std::fmod(node->wind_phase, kWindPhasePeriod);
  }
}

void CTreeFoliage::Render(uint32_t) {
  // 1.
  if (source == nullptr) return;
  // The foliage is a node of its own, so it doesn't inherit the tree's state and must walk up from
  // the source. Ancestors that are no VornObject are passed over without ending the walk.
  for (VornBaseNode* at = source; at != nullptr; at = at->Parent()) {
    const auto* node = dynamic_cast<const VornObject*>(at);
    if (node == nullptr) continue;
    if ((node->flags & (kFlagExcluded | kFlagExcludedOther)) != 0) return;
    // The hidden flag counts only on a prop or a node with flag 0x400; on others it is ignored
    // here.
    if ((node->IsType(kTypeCProp) || (node->flags & 0x400u) != 0) && (node->flags & kFlagHidden) != 0) return;
  }
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  // 2.-3. Queued by depth; the sorted list calls DrawItem back.
  const Vector3 at = Translation(world);
  renderer->QueueSorted(this, renderer->DistanceKey(Vector4{at.x, at.y, at.z, 1.0f}));
}

// The sets are nested by distance: near trees draw all three, far ones only the first. With a draw
// distance of 60 the limits are 60, 40 and 20; at d = 38 set 0 has alpha 255, set 1 with 2 units
// of room has 102, and set 2 is left out.
int32_t CTreeFoliage::CollectCards(const Vector3& eye, const Vector3& forward, float scale) {
  draw_order_.clear();
  const Vector3 at = Translation(world);
  const float along = vec3::Dot(vec3::Sub(at, eye), forward);
  // Distance is measured along the view direction, and a larger scale makes the tree count as
  // nearer. A scale of 0 is not divided by.
  const float d = scale != 0.0f ? along / scale : along;
  for (int i = 0; i < 3; ++i) {
    const float limit = static_cast<float>(3 - i) * draw_distance / 3.0f;
    if (d > limit) continue;
    const uint8_t alpha = FoliageSetAlpha(limit - d);
    for (uint32_t c = sets[i].first; c < sets[i].first + sets[i].count; ++c) {
      CTreeLeaf& leaf = cards[c];
      // Depth is taken at the card's near side, half a size in front of its centre.
      leaf.depth = vec3::Dot(vec3::Sub(vec3::Add(at, leaf.position), eye), forward) - leaf.half_size;
      leaf.colour[3] = alpha;
      draw_order_.push_back(&leaf);
    }
  }
  // Blended cards need far to near order; the stable sort keeps cards of equal depth in build
  // order, so they don't swap between frames.
  std::stable_sort(draw_order_.begin(), draw_order_.end(),
                   [](const CTreeLeaf* a, const CTreeLeaf* b) { return a->depth > b->depth; });
  return static_cast<int32_t>(draw_order_.size());
}

void CTreeFoliage::DrawQueuedItem(const DrawEntry&) {
  CRenderer* renderer = GetRenderer();
  const VornCamera* camera = renderer != nullptr ? renderer->CurrentCamera() : nullptr;
  if (camera == nullptr && renderer != nullptr) camera = renderer->MainCamera();
  if (renderer == nullptr || camera == nullptr || primitive == nullptr) return;
  // 1.
  const uint32_t saved = renderer->TintColour();
  renderer->SetTintColour(0xFFFFFFFFu);
  // 2.-4.
  const Vector3 eye{camera->world.m[12], camera->world.m[13], camera->world.m[14]};
  // The camera matrix holds forward, up and right in its first three rows, and the position in the
  // fourth.
  const Vector3 forward{camera->world.m[0], camera->world.m[1], camera->world.m[2]};
  const Vector3 up{camera->world.m[4], camera->world.m[5], camera->world.m[6]};
  const Vector3 right{camera->world.m[8], camera->world.m[9], camera->world.m[10]};
  const int32_t taken = CollectCards(eye, forward, camera->zoom);
  if (taken == 0) {
    renderer->SetTintColour(saved);
    return;
  }
  const float wrapped = std::fmod(wind_phase, kWindPhasePeriod) * 4096.0f;
  const int32_t sway_time = static_cast<int32_t>(wrapped);
  // 5. One quad a card (the device draws quads as two triangles).
  primitive->formatWord = kTreeCardFormat;
  primitive->packingWord = kTreeCardPacking;
  primitive->type = CRenderPrimitive::kQuadList;
  primitive->indexCount = 0;
  primitive->SetVertexCount(static_cast<uint32_t>(taken) * 4u);
  RenderItem lock;
  if (!primitive->Lock(CRenderPrimitive::kLockNew, &lock)) {
    renderer->SetTintColour(saved);
    return;
  }
  const float* sine = FoliageSineTable();
  const Vector3 origin = Translation(world);
  uint32_t v = 0;
  for (const CTreeLeaf* leaf : draw_order_) {
    // The mask folds the swayed angle into one turn, which also keeps a + 1024 inside the sine
    // table.
    const uint32_t a = FoliageSwayAngle(leaf->packed, sway_time) & 4095u;
    Vector3 r, u;
    // The general formula gives the same axes at angle 0; this branch only saves the arithmetic.
    if (a == 0) {
      r = vec3::Scale(up, leaf->half_size);
      u = vec3::Scale(right, leaf->half_size);
    } else {
      const float s = sine[a], c = sine[a + 1024];
      u = vec3::Scale(vec3::Add(vec3::Scale(up, s), vec3::Scale(right, c)), leaf->half_size);
      r = vec3::Scale(vec3::Sub(vec3::Scale(up, c), vec3::Scale(right, s)), leaf->half_size);
    }
    // Written in world space (the node's frame is a translation only).
    const Vector3 p = vec3::Add(leaf->position, origin);
    // The corners run round the quad, and uv below follows the same order; changing one without
    // the other twists the texture.
    const Vector3 corners[4] = {vec3::Add(vec3::Add(p, r), u), vec3::Sub(vec3::Add(p, r), u),
                                vec3::Sub(vec3::Sub(p, r), u), vec3::Add(vec3::Sub(p, r), u)};
    float ca = 0, cb = 0, cs = 0;
    FoliageAtlasCell(leaf->Cell(), &ca, &cb, &cs);
    const uint16_t uv[4][2] = {{FoliageTexCoord(ca), FoliageTexCoord(cb)},
                               {FoliageTexCoord(ca + cs), FoliageTexCoord(cb)},
                               {FoliageTexCoord(ca + cs), FoliageTexCoord(cb + cs)},
                               {FoliageTexCoord(ca), FoliageTexCoord(cb + cs)}};
    const uint32_t colour = static_cast<uint32_t>(leaf->colour[3]) << 24 | static_cast<uint32_t>(leaf->colour[2]) << 16 |
                            static_cast<uint32_t>(leaf->colour[1]) << 8 | leaf->colour[0];
    for (int k = 0; k < 4; ++k, ++v) {
      const float xyz[3] = {corners[k].x, corners[k].y, corners[k].z};
      const float n[3] = {leaf->normal.x, leaf->normal.y, leaf->normal.z};
      Put(lock.cursors[RenderItem::kPosition], v, xyz, sizeof xyz);
      Put(lock.cursors[RenderItem::kNormal], v, n, sizeof n);
      Put(lock.cursors[RenderItem::kDiffuse], v, &colour, 4);
      Put(lock.cursors[RenderItem::kTexture0], v, uv[k], 4);
    }
  }
  // 6.
  primitive->Unlock();
  // The vertices are already in world space, so the node's own matrix would move them a second
  // time.
  const Matrix44 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  renderer->PushMatrixConstants(&identity, 1);
  if (material != nullptr) renderer->DrawPrimitive(*primitive, material);
  g_cards_drawn += static_cast<uint64_t>(taken);
  renderer->SetTintColour(saved);
}
