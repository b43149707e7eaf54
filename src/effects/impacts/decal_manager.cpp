/*
 * Turns a ray into a decal and draws what the rings hold. PutDecal casts the ray and picks a path:
 * triangles cut from the struck shape for the world or a prop, or a flat quad for hits of kind 2.
 * The paths build a frame from the hit normal, take an atlas rectangle and hand the mesh to the
 * ring's AddDecal. Init must have built the rings first, and it starts by releasing those of the
 * level before. Render then merges the rings into one triangle list drawn with a single material.
 */
#include "effects/impacts/decal_manager.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "core/math/matrix_ops.h"
#include "core/math/vector3_arith.h"
#include "core/text/crc_string.h"
#include "core/time/game_random.h"
#include "effects/impacts/decal_weld.h"
#include "effects/impacts/effect_math.h"
#include "physics/physics_manager.h"
#include "physics/physics_mesh_queries.h"
#include "platform/graphics/shader_program_ids.h"
#include "render/material.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/shader_manager.h"
#include "render/state_cache.h"
#include "world/game_object.h"
#include "world/prop.h"

namespace {

constexpr const char* kAtlasName = "decals_02";
constexpr const char* kMaterialName = "DecalMtl";
constexpr uint32_t kMaterialFlags = 0x1208;
// No culling, depth test less-equal, no depth writes, blending, texture
// stage words.
constexpr StatePair kDecalRender[] = {{2, 0}, {9, 2}, {7, 0}, {13, 1}, {54, 0x10101}, {0, 0}};
constexpr StatePair kDecalStage[] = {{1, 2}, {4, 2}, {2, 1}, {3, 2}, {5, 1}, {6, 2}, {0, 0}};
// Position (3 floats) and one set of coordinates packed into 16 bits.
constexpr uint32_t kDecalFormat = 0x100 | 0x1000000;
// The ray asks for everything but the fraction.
constexpr uint32_t kDecalRayRequest = 0xFB;
// Distance of a quad's centre from the surface; AddDecal adds the ring's own normal offset on top.
constexpr float kQuadLift = 0.005f;
// Reach of the corner probes to either side. On a flat surface, with the lift, a probe runs from
// 0.025 in front to 0.015 behind.
constexpr float kQuadProbe = 0.02f;

using effect_math::Cross;
using effect_math::TransformPoint;
using effect_math::TransformVector;

Matrix44 Identity() { return *Mat4Identity(); }

// The decal's frame at a point with unit normal n: t = unit(n x (0.001, 1,
// 0)), s = unit(n x t). A normal along the world's vertical still gets a
// frame from the small x term.
void DecalFrame(const Vector3& n, Vector3* t, Vector3* s) {
  *t = vec3::Unit(Cross(n, Vector3{0.001f, 1.0f, 0.0f}));
  *s = vec3::Unit(Cross(n, *t));
}

// The box the triangles are cut to: rows the normal, s and t, then the
// centre; half extents (half depth, half width, half width).
Matrix44 DecalBox(const Vector3& n, const Vector3& s, const Vector3& t, const Vector3& centre) {
  // Starting from the identity leaves the fourth column at 0, 0, 0, 1, as the loop fills three
  // columns. The row order must match the half extents, whose first value is the depth along the
  // normal.
  Matrix44 m = Identity();
  const Vector3 rows[4] = {n, s, t, centre};
  for (int r = 0; r < 4; ++r) {
    m.m[r * 4 + 0] = rows[r].x;
    m.m[r * 4 + 1] = rows[r].y;
    m.m[r * 4 + 2] = rows[r].z;
  }
  return m;
}

CGameObject* StruckGameObject(VornObject* struck) {
  // Climbs from the struck object to the nearest physics root, which is the node a game object is
  // looked up by. Without one the hit counts as plain world.
  VornBaseNode* node = struck;
  while (node != nullptr && !IsPhysicsRootNode(node)) node = node->Parent();
  return node != nullptr ? CGameObject::FromNode(node) : nullptr;
}

// The placement of a decal with normal n about a centre, in the frame the
// positions are given in.
DecalPlacement PlacementAt(const Vector3& n, const Vector3& centre, const Vector3& t, const Vector3& s,
                           float halfWidth) {
  // Rectangle, owner and owner matrix keep their defaults, which mean a decal without an owner in
  // world space, until the caller fills them in.
  DecalPlacement p;
  p.normal = n;
  p.centre = centre;
  p.tangent = t;
  p.bitangent = s;
  p.halfWidth = halfWidth;
  return p;
}

// The atlas rectangle for a decal: the kind given, or the one the surface
// map names for the buffer and the struck surface.
bool PickRect(int32_t buffer, int32_t atlasKind, int32_t surface, DecalRect* rect) {
  const int32_t kind =
      atlasKind == CDecalManager::kKindBySurface ? DecalAtlas::Get().KindForSurface(buffer, surface) : atlasKind;
  return DecalAtlas::Get().NextRect(kind, rect);
}

}  // namespace

// The counts stay below 32768, as the vertex ring needs: the top bit of a record's first vertex is
// a flag.
const CDecalManager::BufferLayout CDecalManager::kBufferLayouts[kBuffers] = {
    {20, 204, 240, 0.014f, 2},     {100, 1024, 1200, 0.065f, 10}, {4, 180, 180, 0.015f, 1},
    {768, 4096, 5500, 0.015f, 30}, {100, 1024, 1200, 0.015f, 10},
};

CDecalManager& CDecalManager::Get() {
  static CDecalManager manager;
  return manager;
}

namespace {

// The decal shader: the backend's decal program (which maps the packed
// coordinates back and fades by the level in u) with the texture-times-
// diffuse pixel definition, in the custom slots; made once, found again
// by its program afterwards. Null before the shader tables are filled.
CShader* DecalShader() {
  CShaderManager& shaders = CShaderManager::Get();
  PixelDefinition* definition = shaders.PixelDefinitionAt(15);
  if (definition == nullptr) return nullptr;
  // Init runs again for later levels and CreateShader may have run before it, so an existing
  // shader is looked up before a new one is made.
  if (CShader* found = shaders.FindCustomShader(shader_program::kDecalVertexProgram, definition)) return found;
  VertexProgramEntry entry;
  entry.program_id = shader_program::kDecalVertexProgram;
  entry.instruction_count = 15;
  entry.requirement_word = 0;
  return shaders.CreateShader(CShaderManager::kOnDemandFlags, CShaderManager::kCustomVertexSlot,
                              CShaderManager::kCustomPixelSlot, shaders.AllocateVertexEntry(entry), definition);
}

}  // namespace

void CDecalManager::CreateShader() {
  shaderCreated_ = DecalShader() != nullptr;
}

// The rings are built before the renderer is asked for anything, so decals can be laid and counted
// even if a return below leaves no material. Render then draws nothing.
void CDecalManager::Init() {
  TraceCall("CDecalManager::Init");
  Release();
  // The level's decals take the atlas's rectangles in the same turns
  // whatever the levels before it laid.
  DecalAtlas::Get().RestartTurns();
  for (int32_t i = 0; i < kBuffers; ++i) {
    const BufferLayout& s = kBufferLayouts[i];
    auto* buffer = new CDecalBuffer(s.decals, s.triangles, s.vertices, s.normalOffset, s.fadeCount);
    // A ring that lacks an array becomes null, so the rest of the manager has one case to test
    // for.
    if (buffer != nullptr && !buffer->Valid()) {
      delete buffer;
      buffer = nullptr;
    }
    buffers_[i] = buffer;
  }
  missingAtlasNoted_ = false;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  atlas_ = renderer->FindTexture(CrcString(0, kAtlasName));
  // A level without the atlas gets the renderer's fallback texture: it has
  // no decal rectangles, so the level draws no decals (said at the draw).
  if (atlas_ != nullptr && atlas_->NameHash() != CrcString(0, kAtlasName)) {
    atlas_->Release();
    atlas_ = nullptr;
  }
  if (atlas_ == nullptr) return;
  MaterialDesc desc;
  CTexture* textures[1] = {atlas_};
  MakeDescriptor8(1, &desc, CrcString(0, kMaterialName), kMaterialFlags, 0, textures);
  material_ = renderer->CreateMaterial(desc);
  if (material_ == nullptr) return;
  const StatePair* stages[kStateStages] = {kDecalStage, nullptr, nullptr, nullptr};
  const StateBlock* block = renderer->FindStateBlock(0x70, kDecalRender, stages);
  const TextureSet* set = renderer->FindTextureSet3(atlas_, nullptr, nullptr, nullptr);
  // The same state block and texture set fill every entry, so the decal draws alike whichever
  // entry the renderer picks.
  for (const StateBlock*& b : material_->stateBlocks) b = block;
  for (const TextureSet*& t : material_->textureSets) t = set;
  // Shaders are set per column on a device material alone; with another kind of material,
  // shaderCreated_ keeps its earlier value.
  if (auto* device = dynamic_cast<DeviceMaterial*>(material_)) {
    CShader* shader = DecalShader();
    shaderCreated_ = shader != nullptr;
    for (int column = 0; column < 5; ++column) device->SetShaderAt(0, column, shader);
  }
}

// Deleting a ring also lets go of the owners its decals hold, through its destructor. The pointers
// are cleared so that a second call, or the one at the start of Init, finds nothing to release
// twice.
void CDecalManager::Release() {
  TraceCall("CDecalManager::Release");
  for (CDecalBuffer*& buffer : buffers_) {
    delete buffer;
    buffer = nullptr;
  }
  if (material_ != nullptr) material_->Release();
  material_ = nullptr;
  if (atlas_ != nullptr) atlas_->Release();
  atlas_ = nullptr;
}

void CDecalManager::Update(float seconds) {
  for (CDecalBuffer* buffer : buffers_)
    if (buffer != nullptr) buffer->Update(seconds);
}

void CDecalManager::UpdateBuffers(float seconds) {
  TraceCall("CDecalManager::UpdateBuffers");
  Update(seconds);
}

// True means that no decal may be laid. The point must be in world space, since the ring compares
// it with world vertices. With the test skipped, no random number is drawn either.
bool CDecalManager::OverlapRefused(CDecalBuffer& buffer, const Vector3& point, bool skipOverlapTest) {
  if (skipOverlapTest) return false;
  // The draw only keeps the effects stream in step with the test.
  CGameRandom::Get().Generator(CGameRandom::kParticles).NextU32();
  return !buffer.IsPointFree(point);
}

int32_t CDecalManager::PutDecal(int32_t buffer, const Vector3& from, const Vector3& to, float size,
                                int32_t atlasKind, float depth, bool skipOverlapTest) {
  const Vector3 d = vec3::Sub(to, from);
  // A ray shorter than 0.1 is refused: a length of 0.05 squares to 0.0025. Written with the
  // negation, the test also refuses a NaN, which fails every comparison.
  if (!(vec3::Dot(d, d) >= 0.01f)) return -1;
  if (Buffer(buffer) == nullptr) return -1;
  RayHit hit;
  hit.request = kDecalRayRequest;
  const Vector4 a{from.x, from.y, from.z, 1.0f}, b{to.x, to.y, to.z, 1.0f};
  if (!CPhysicsManager::Get().CastRay(&a, &b, &hit, kDecalLayer, 0)) return -1;
  // The normal is about to be made a unit vector and turned into a frame, which a zero or
  // non-finite one cannot give.
  if (!vec3::IsFinite(hit.point) || !vec3::IsFinite(hit.normal) || vec3::Dot(hit.normal, hit.normal) <= 0.0f) return -1;
  if (hit.material == 3 && buffer == kChipBuffer) size = 3.0f;
  // Depth along the normal comes first, as in DecalBox: a size of 3 and a depth of 0.5 give 1.5,
  // 3, 3.
  const Vector3 half{size * depth, size, size};
  CGameObject* object = hit.object != nullptr ? StruckGameObject(hit.object) : nullptr;
  if (object != nullptr && dynamic_cast<CProp*>(object) != nullptr) {
    // The prop path answers no id, so the caller gets -1 even when a decal was laid and cannot
    // remove it through RemoveDecal.
    ProjectOntoProp(buffer, hit, object, half, atlasKind, skipOverlapTest);
    return -1;
  }
  // Comes before the shape test because the quad path does not use the hit's shape.
  if (hit.kind == 2) return ProjectQuad(buffer, hit, size, atlasKind, nullptr, skipOverlapTest);
  if (hit.shape == nullptr) return -1;
  const int32_t id = ProjectOntoWorld(buffer, hit, half, atlasKind, hit.material, skipOverlapTest);
  // A scorch also cracks the glass around it.
  if (id != -1 && atlasKind == 1)
    ProjectOntoWorld(kGlassBuffer, hit, Vector3{4.0f * depth, 4.0f, 4.0f}, 2, 3, skipOverlapTest);
  return id;
}

// Works in the struck shape's own frame, where the triangles are collected: the hit point and
// normal go through the inverse, the box is cut there, and AddDecal brings the welded mesh back to
// world space with the body matrix. No owner is set, so the decal stays put if the body moves
// later.
int32_t CDecalManager::ProjectOntoWorld(int32_t buffer, const RayHit& hit, const Vector3& half,
                                        int32_t atlasKind, int32_t surface, bool skipOverlapTest) {
  CDecalBuffer* ring = Buffer(buffer);
  if (ring == nullptr || OverlapRefused(*ring, hit.point, skipOverlapTest)) return -1;
  Matrix44 body = Identity();
  GetSubShapeWorldMatrix(&body, hit.body, hit.shape);
  Matrix44 inverse;
  body.Inverse(&inverse);
  const Vector3 p = TransformPoint(inverse, hit.point);
  const Vector3 n = vec3::Unit(TransformVector(inverse, hit.normal));
  Vector3 t, s;
  DecalFrame(n, &t, &s);
  std::vector<Vector3> corners(kWorldCorners);
  const bool bySurface = atlasKind == kKindBySurface || atlasKind == 2;
  int32_t material = surface;
  const int32_t count = CollectMoppTrianglesInBox(corners.data(), hit.shape, DecalBox(n, s, t, p), half,
                                                  kWorldCorners, &material, bySurface);
  // The count is in corners, three to a triangle, so fewer than 3 means that the box caught
  // nothing.
  if (count < 3) return -1;
  DecalMesh mesh;
  WeldDecalTriangles(corners.data(), count, n, &mesh);
  DecalPlacement placement = PlacementAt(n, p, t, s, half.y);
  if (!PickRect(buffer, atlasKind, hit.material, &placement.rect)) return -1;
  // A pointer to a local is enough here, because AddDecal applies the matrix at once and its
  // record does not keep it.
  placement.ownerMatrix = &body;
  return ring->AddDecal(mesh.vertices, mesh.vertexCount, mesh.indices, mesh.indexCount, placement);
}

void CDecalManager::ProjectOntoProp(int32_t buffer, const RayHit& hit, VornObject* prop, const Vector3& half,
                                    int32_t atlasKind, bool skipOverlapTest) {
  // Props of the no-impact surface take no decals.
  if (hit.material == 11) return;
  // The prop's node is its one collision part: the decal is laid in its
  // frame and follows it.
  if ((prop->flags & (VornObject::kFlagHidden | VornObject::kFlagAncestorHidden)) != 0) return;
  // The copy carries a normal that points away from the prop's origin. With the origin at 0, a hit
  // at (1, 0, 0) and a normal of (-1, 0, 0), the dot product is -1 and the normal becomes (1, 0,
  // 0).
  RayHit local = hit;
  const Vector3 centre{prop->world.m[12], prop->world.m[13], prop->world.m[14]};
  if (vec3::Dot(hit.normal, vec3::Sub(hit.point, centre)) < 0.0f)
    local.normal = vec3::Scale(hit.normal, -1.0f);
  CDecalBuffer* ring = Buffer(buffer);
  if (ring == nullptr || OverlapRefused(*ring, hit.point, skipOverlapTest)) return;
  if (hit.kind == 2) {
    // The overlap test has just been made, so the quad skips it; a second one would also draw
    // another random number.
    ProjectQuad(buffer, local, half.y, atlasKind, prop, true);
    return;
  }
  Matrix44 inverse;
  prop->world.Inverse(&inverse);
  Matrix44 shapeWorld = Identity();
  GetSubShapeWorldMatrix(&shapeWorld, hit.body, hit.shape);
  // The triangles come in the shape's frame; the decal keeps them in the
  // prop's.
  Matrix44 shapeInverse;
  shapeWorld.Inverse(&shapeInverse);
  // Point and normal go to the shape's frame for the cut and are worked out again in the prop's
  // frame for the placement.
  const Vector3 ps = TransformPoint(shapeInverse, hit.point);
  const Vector3 ns = vec3::Unit(TransformVector(shapeInverse, local.normal));
  Vector3 t, s;
  DecalFrame(ns, &t, &s);
  std::vector<Vector3> corners(kPropCorners);
  int32_t material = hit.material;
  const int32_t count = CollectMoppTrianglesInBox(corners.data(), hit.shape, DecalBox(ns, s, t, ps), half,
                                                  kPropCorners, &material, atlasKind == kKindBySurface);
  if (count < 3) return;
  for (int32_t i = 0; i < count; ++i)
    corners[i] = TransformPoint(inverse, TransformPoint(shapeWorld, corners[i]));
  // The corners are now in the prop's frame, so the normal, the centre and both tangents must be
  // too, or AddDecal would measure texture coordinates across two frames.
  const Vector3 n = vec3::Unit(TransformVector(inverse, local.normal));
  const Vector3 p = TransformPoint(inverse, hit.point);
  DecalFrame(n, &t, &s);
  DecalMesh mesh;
  WeldDecalTriangles(corners.data(), count, n, &mesh);
  DecalPlacement placement = PlacementAt(n, p, t, s, half.y);
  if (!PickRect(buffer, atlasKind, hit.material, &placement.rect)) return;
  // The record takes a counted reference to the prop, and Render follows its matrix from then on.
  placement.owner = prop;
  placement.ownerMatrix = &prop->world;
  ring->AddDecal(mesh.vertices, mesh.vertexCount, mesh.indices, mesh.indexCount, placement);
}

// Lays a square of side 2 * halfWidth on the surface without looking at its triangles. The corners
// are built and probed in world space and, with an owner, moved into its frame last. One corner
// without support refuses the whole quad.
int32_t CDecalManager::ProjectQuad(int32_t buffer, const RayHit& hit, float halfWidth, int32_t atlasKind,
                                   VornObject* owner, bool skipOverlapTest) {
  if (hit.material == 11 || hit.material == 14) return -1;
  CDecalBuffer* ring = Buffer(buffer);
  if (ring == nullptr || OverlapRefused(*ring, hit.point, skipOverlapTest)) return -1;
  DecalPlacement placement;
  if (!PickRect(buffer, atlasKind, hit.material, &placement.rect)) return -1;
  const Vector3 n = vec3::Unit(hit.normal);
  Vector3 t, s;
  DecalFrame(n, &t, &s);
  const Vector3 centre = vec3::Add(hit.point, vec3::Scale(n, kQuadLift));
  // The corners go round the square in order, so that triangles 0, 1, 2 and 0, 2, 3 share the
  // diagonal from 0 to 2 and cover it once.
  const float signs[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
  Vector3 corners[4];
  CPhysicsManager& physics = CPhysicsManager::Get();
  for (int i = 0; i < 4; ++i) {
    corners[i] = vec3::Add(
        centre, vec3::Add(vec3::Scale(t, signs[i][0] * halfWidth), vec3::Scale(s, signs[i][1] * halfWidth)));
    const Vector3 front = vec3::Add(corners[i], vec3::Scale(n, kQuadProbe));
    const Vector3 back = vec3::Sub(corners[i], vec3::Scale(n, kQuadProbe));
    const Vector4 a{front.x, front.y, front.z, 1.0f}, b{back.x, back.y, back.z, 1.0f};
    // A corner over an edge has nothing under it.
    if (!physics.IsLineBlocked(&a, &b, kDecalLayer, 0)) return -1;
  }
  static constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
  placement.tangent = t;
  placement.bitangent = s;
  placement.halfWidth = halfWidth;
  Matrix44 inverse;
  // Render applies the owner's matrix to what is stored, so positions left in world space would be
  // transformed twice.
  if (owner != nullptr) {
    owner->world.Inverse(&inverse);
    for (Vector3& c : corners) c = TransformPoint(inverse, c);
    placement.normal = vec3::Unit(TransformVector(inverse, n));
    placement.centre = TransformPoint(inverse, centre);
    DecalFrame(placement.normal, &placement.tangent, &placement.bitangent);
    placement.owner = owner;
    placement.ownerMatrix = &owner->world;
  } else {
    placement.normal = n;
    placement.centre = centre;
  }
  return ring->AddDecal(corners, 4, kQuadIndices, 6, placement);
}

void CDecalManager::RemoveDecal(int32_t buffer, int32_t id) {
  if (CDecalBuffer* ring = Buffer(buffer)) ring->RemoveDecal(id);
}

void CDecalManager::Render() {
  TraceCall("CDecalManager::Render");
  // Reset first, so that a return before the draw reports nothing drawn.
  lastDrawVertices_ = 0;
  lastDrawIndices_ = 0;
  int32_t vertices = 0, indices = 0;
  for (CDecalBuffer* ring : buffers_) {
    if (ring == nullptr) continue;
    // Hiding comes before the vertices are gathered, so a decal disappears in the same frame as
    // its owner. It leaves the used counts alone, which makes them exact sizes for the arrays
    // below.
    ring->HideDecalsOfHiddenOwners();
    vertices += ring->UsedVertices();
    indices += ring->UsedIndices();
  }
  if (vertices == 0) return;
  CRenderer* renderer = GetRenderer();
  if (renderer == nullptr) return;
  if (material_ == nullptr || atlas_ == nullptr) {
    if (!missingAtlasNoted_)
      LOG_WARN("effects", "the level has no texture \"%s\": decals are not drawn", kAtlasName);
    missingAtlasNoted_ = true;
    return;
  }
  std::vector<DecalVertex> v(static_cast<size_t>(vertices));
  std::vector<uint16_t> x(static_cast<size_t>(indices));
  int32_t nv = 0, ni = 0;
  for (CDecalBuffer* ring : buffers_) {
    if (ring == nullptr) continue;
    int32_t written = 0;
    // Passing nv as the base makes a ring's indices point into the merged array: after 40 vertices
    // from earlier rings, local index 2 becomes 42.
    nv += ring->Render(v.data() + nv, x.data() + ni, nv, &written);
    ni += written;
  }
  // Indices have 16 bits and the primitive has its own limit, so a larger batch is left out as a
  // whole.
  if (nv == 0 || nv > static_cast<int32_t>(CRenderPrimitive::kMaxVertices) || nv > 65535) return;
  CRenderPrimitive* primitive = new CRenderPrimitive;
  primitive->formatWord = kDecalFormat;
  primitive->type = CRenderPrimitive::kTriangleList;
  primitive->SetVertexCount(static_cast<uint32_t>(nv));
  primitive->indexCount = static_cast<uint32_t>(ni);
  RenderItem item;
  if (primitive->Lock(CRenderPrimitive::kLockNew, &item)) {
    const VertexCursor& position = item.cursors[RenderItem::kPosition];
    const VertexCursor& uv = item.cursors[RenderItem::kTexture0];
    // Positions and coordinates have their own address and stride, so they are copied vertex by
    // vertex: 12 bytes for x, y, z and 4 for the packed u, v.
    for (int32_t i = 0; i < nv; ++i) {
      const uint32_t at = static_cast<uint32_t>(i);
      if (position.address != nullptr) std::memcpy(position.address + at * position.stride, &v[i].x, 12);
      if (uv.address != nullptr) std::memcpy(uv.address + at * uv.stride, &v[i].u, 4);
    }
    if (item.indexBlock != nullptr)
      std::memcpy(item.indexBlock, x.data(), sizeof(uint16_t) * static_cast<size_t>(ni));
    primitive->Unlock();
    // The vertices are already in world space, so the object matrix has to be the identity.
    renderer->PushMatrixConstants(Mat4Identity(), 1);
    renderer->DrawPrimitive(*primitive, material_);
    lastDrawVertices_ = nv;
    lastDrawIndices_ = ni;
    ++drawCalls_;
  }
  // Gives back the reference held since the primitive was made, whether or not the lock succeeded.
  primitive->Release();
}
