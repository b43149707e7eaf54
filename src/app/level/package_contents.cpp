/*
 * Turns the loaded package image into live engine objects and takes them down again. One static
 * Contents holds the results for the current package, chiefly tables keyed by record offset and
 * sorted, so that a pointer field in the image can be resolved to a native object by binary
 * search. Textures are fixed first, since named textures look them up; then geometry, materials,
 * meshes and nodes are built, in that order, because later kinds refer to earlier ones. Templates
 * resolve through the node table and so need the objects fixed. DestroyPackageObjects undoes this
 * and resets the two fixed flags, which lets the next package be processed.
 */
#include "app/level/package_contents.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "app/level/level_package.h"
#include "app/game_setup.h"
#include "effects/sky/sky.h"
#include "foundation/level/package_format.h"
#include "app/level/package_geometry.h"
#include "render/material_records.h"
#include "audio/sound_system.h"
#include "characters/animation/anim_set_list.h"
#include "characters/character_services.h"
#include "core/debug/call_trace.h"
#include "core/debug/log.h"
#include "app/level/language_fonts.h"
#include "core/locale/localized_text.h"
#include "core/serial/serializable.h"
#include "physics/physics_manager.h"
#include "platform/graphics/texture_header.h"
#include "render/level_render.h"
#include "render/package_render_records.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "shell/shell_services.h"
#include "world/game_object.h"
#include "world/lod_object.h"
#include "world/placed_object_kinds.h"
#include "world/render_setting_object.h"

class CBitStream;

namespace {

using namespace package_section;

// Pairs of record offset and object. Entries are appended section by section, so a table must go
// through SortTable before Find may search it.
template <class T>
using OffsetTable = std::vector<std::pair<uint32_t, T>>;

// What the current package has become. The node pointers in lod and sky are borrowed from nodes,
// which is where DestroyPackageObjects deletes them.
struct Contents {
  // Scene nodes and game objects share this table, so a link may lead from one kind to the other.
  OffsetTable<VornObject*> nodes;
  // Borrowed from PackageRenderObjects: this table is merely cleared, and
  // ReleasePackageRenderRecords then lets the records go.
  OffsetTable<VornUnknown*> meshes;
  std::vector<PackageTexture> textures;
  // Newest first, because SetUpGameObject inserts at the front.
  std::vector<VornObject*> lod;
  std::vector<VornObject*> sky;
  std::vector<uint32_t> animSets;
  // Offsets of track records whose packed data is addressed in the graphics block. Sorted at the
  // end of RegisterPackageAnimSets, as PackageTrackData searches it by halving.
  std::vector<uint32_t> resolvedTracks;
  CTreeMap<VornObject*> templates;
  // Parents made by AttachNamedTemplate for templates that had none. They are kept here so that
  // DestroyPackageObjects can release them.
  std::vector<VornObject*> holders;
  // The renderer's textures over the named textures' data; the package holds
  // one reference on each.
  std::vector<std::pair<uint32_t, CTexture*>> namedTextures;
  LocalizedTextTable texts;
  // The two flags make each fix-up run once per package; a second run would append duplicate
  // records to the tables.
  bool texturesFixed = false;
  bool objectsFixed = false;
};

// Built on first use and kept for the whole run, so nothing is emptied by itself between packages:
// the release functions below have to do it.
Contents& ContentsState() {
  static Contents contents;
  return contents;
}

const PackageImage& Image() { return LevelPackageImage(); }

// Where a record of the package lies, for the messages that name it.
std::string Where(int section, uint32_t record) {
  char text[128];
  std::snprintf(text, sizeof text, "%s: section %d, record at %u", GetLevelPackageState().name.c_str(),
                section, record);
  return text;
}

// The renderer records' view of the current package.
PackageRenderSource RenderSource() {
  // Image and header are passed as pointers to the live package state, so a source is built when
  // needed and must not outlive the package.
  PackageRenderSource source;
  const LevelPackageState& state = GetLevelPackageState();
  source.name = state.name;
  source.image = &state.image;
  source.header = &state.header;
  source.graphics = GetGraphicsBlock();
  source.graphicsSize = GetGraphicsBlockSize();
  return source;
}

// A bad renderer record (named in the log by the step) keeps the level from
// starting.
void FailRenderRecords(const std::string& error) {
  (void)error;
  SetLevelPackageRecordsRefused();
}
PackageImage& MutableImage() { return GetLevelPackageState().image; }
const LevelPackageHeader& Header() { return GetLevelPackageState().header; }

// Record offsets of a section (checked against the image when it loaded).
template <class F>
void ForEachRecord(int section, F&& f) {
  const uint32_t size = PackageSectionRecordSize(section);
  const uint32_t first = Header().SectionOffset(section);
  const int32_t count = Header().SectionCount(section);
  // The product is taken in 64 bits so that a large count cannot wrap round and pass the bounds
  // test. An empty section, a negative count or an array that leaves the image gives no calls at
  // all.
  if (!Image().Attached() || count <= 0 || !Image().Contains(first, uint64_t{size} * static_cast<uint32_t>(count))) {
    return;
  }
  // Records lie back to back: with first 1000 and size 208 the calls get 1000, 1208 and 1416. A
  // return inside the callback skips that one record and the walk goes on.
  for (int32_t i = 0; i < count; ++i) f(first + size * static_cast<uint32_t>(i));
}

// Needs a table sorted by offset and answers for exact record starts only. With entries at 100 and
// 300, asking for 200 lands on 300, the offsets differ, and the result is null.
template <class T>
T Find(const OffsetTable<T>& table, uint32_t offset) {
  const auto it = std::lower_bound(table.begin(), table.end(), offset,
                                   [](const std::pair<uint32_t, T>& e, uint32_t o) { return e.first < o; });
  return it != table.end() && it->first == offset ? it->second : nullptr;
}

// Sections need not lie in the image in the order they are visited, so appended entries may be out
// of order until this has run.
template <class T>
void SortTable(OffsetTable<T>& table) {
  std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Null covers two cases: the pointer does not resolve within the image, or it resolves to an
// offset where no node record starts.
VornObject* NodeAtPointer(uint32_t field) {
  const uint32_t target = Image().PointerAt(field);
  return target == kNullImageOffset ? nullptr : Find(ContentsState().nodes, target);
}

// Graphics-block address of a data word, or null when it does not fit.
uint8_t* GraphicsAt(uint32_t offset) {
  // Offset 0 is a valid address here. Just the start is checked; callers that need a length take
  // the block size minus the offset.
  uint8_t* block = GetGraphicsBlock();
  return block && offset < GetGraphicsBlockSize() ? block + offset : nullptr;
}

// Serves two record kinds. A texture record is itself the header, so headerAt equals record; a
// device buffer carries its header 0x1C further in, and then format and size keep their defaults.
void AddTexture(uint32_t record, uint32_t headerAt) {
  PackageTexture t;
  t.recordOffset = record;
  t.common = Image().U32(headerAt);
  t.data = GraphicsAt(Image().U32(headerAt + 4));
  // The mask keeps bits 16 to 18 of the common word. 0x20001 masks to 0x20000 and gives false;
  // 0x40001 masks to 0x40000 and gives true.
  t.deviceAddressed = (t.common & 0x70000u) != 0x20000u;
  if (headerAt == record) {
    t.format = Image().U32(record + 12);
    t.size = Image().U32(record + 16);
  }
  if (!t.data)
    LOG_WARN(logcat::kRender, "%s: the texture's data lies outside the graphics block",
             Where(headerAt == record ? kTextures : kDeviceBuffers, record).c_str());
  // A texture header must describe a texture the device can hold within the
  // graphics block; a bad one is refused and keeps no data.
  const uint32_t type = platform::ResourceTypeOf(t.common);
  if (t.data && headerAt == record &&
      (type == platform::kResourceTypeTexture || type == platform::kResourceTypeSurface)) {
    // The header words are laid out again as little-endian bytes, so that ReadTextureHeader gets
    // the same byte order on any host.
    uint8_t bytes[platform::kTextureHeaderSize];
    for (uint32_t i = 0; i < platform::kTextureHeaderSize; i += 4)
      StoreLE32(bytes + i, Image().U32(record + i));
    platform::TextureDesc desc;
    std::string error;
    // Bytes from the texture's data to the end of the block. The data pointer is not null here, so
    // the offset is below the block size and the subtraction cannot wrap.
    const uint64_t available = GetGraphicsBlockSize() - Image().U32(headerAt + 4);
    if (!platform::DecodeTextureHeaderFor(platform::ReadTextureHeader(bytes), available, &desc, &error)) {
      LOG_ERROR(logcat::kRender, "%s: the texture is refused: %s", Where(kTextures, record).c_str(),
                error.c_str());
      // Only the data is dropped. The entry is still stored, so the record can be found, and
      // FixupPackageTextures can rely on the last entry being the one just added.
      t.data = nullptr;
    }
  }
  ContentsState().textures.push_back(t);
}

// Copies the stored fields into the native node. The mesh table must already be filled and sorted,
// as the renderable is looked up in it. Parent, child and sibling are left to LinkNodes, which
// needs the whole node table.
void ReadNodeRecord(VornObject* node, uint32_t r) {
  const PackageImage& image = Image();
  node->SetInImage(true);
  node->SetRefCount(static_cast<int32_t>(image.U32(r + 8)));
  node->SetNameHash(image.U32(r + 12));
  node->userWord = image.U32(r + 28);
  for (uint32_t i = 0; i < 16; ++i) node->box.frame.m[i] = image.F32(r + 32 + 4 * i);
  node->box.halfExtents = Vector3{image.F32(r + 96), image.F32(r + 100), image.F32(r + 104)};
  node->box.radius = image.F32(r + 108);
  node->box.centreOffset = Vector3{image.F32(r + 112), image.F32(r + 116), image.F32(r + 120)};
  for (uint32_t i = 0; i < 16; ++i) node->world.m[i] = image.F32(r + 128 + 4 * i);
  node->renderMask = image.U32(r + 196);
  node->flags = image.U32(r + 200);
  node->packedWord = image.U32(r + 204);
  // The cached plane starts at 0 in the node and in the image word at 124 alike, whatever value
  // was stored.
  node->box.cachedPlane = 0;
  MutableImage().SetU32(r + 124, 0);
  const uint32_t renderable = image.PointerAt(r + 192);
  // A pointer that resolves but names no mesh in the table sets a null renderable.
  if (renderable != kNullImageOffset) node->SetRenderable(Find(ContentsState().meshes, renderable));
}

// Index in the node table of the node a pointer field names, or -1.
int NodeIndexAtPointer(uint32_t field) {
  // Gives a position rather than a pointer because LinkNodes counts claims in an array that runs
  // parallel to the sorted node table.
  const uint32_t target = Image().PointerAt(field);
  if (target == kNullImageOffset) return -1;
  const auto& nodes = ContentsState().nodes;
  const auto it = std::lower_bound(nodes.begin(), nodes.end(), target,
                                   [](const std::pair<uint32_t, VornObject*>& e, uint32_t o) { return e.first < o; });
  return it != nodes.end() && it->first == target ? static_cast<int>(it - nodes.begin()) : -1;
}

// Links the nodes as stored. A node that two links claim, or a ring of links,
// would make every walk of the tree endless: such links are dropped.
void LinkNodes() {
  Contents& c = ContentsState();
  // For each node, how many child or sibling links name it. A count of 0 marks a root, from which
  // the walk below starts.
  std::vector<int> claims(c.nodes.size(), 0);
  auto claim = [&](int index, uint32_t field) -> VornObject* {
    if (index < 0) return nullptr;
    // The first link in offset order wins. If one node's child link and a later node's sibling
    // link both name X, the first is kept and the second becomes null, so X has a single place in
    // the tree.
    if (++claims[static_cast<size_t>(index)] > 1) {
      LOG_WARN(logcat::kRender, "package node linked twice (field at %u); link dropped", field);
      return nullptr;
    }
    return c.nodes[static_cast<size_t>(index)].second;
  };
  for (const auto& [offset, node] : c.nodes) {
    VornObject* child = claim(NodeIndexAtPointer(offset + 20), offset + 20);
    VornObject* next = claim(NodeIndexAtPointer(offset + 24), offset + 24);
    // A parent pointer is not a claim, since many children share one parent.
    const int parent = NodeIndexAtPointer(offset + 16);
    node->SetStoredLinks(parent < 0 ? nullptr : c.nodes[static_cast<size_t>(parent)].second, child, next);
  }
  // Nodes that no root reaches lie on a ring: cut their links.
  std::vector<VornBaseNode*> reached;
  // With at most one kept link leading to a node, nothing is pushed twice and the walk ends. If
  // A's sibling is B and B's sibling is A, both have one claim, neither is a root and neither is
  // reached.
  std::vector<VornBaseNode*> stack;
  for (size_t i = 0; i < claims.size(); ++i) {
    if (claims[i] == 0) stack.push_back(c.nodes[i].second);
  }
  while (!stack.empty()) {
    VornBaseNode* n = stack.back();
    stack.pop_back();
    reached.push_back(n);
    if (n->FirstChild()) stack.push_back(n->FirstChild());
    if (n->NextSibling()) stack.push_back(n->NextSibling());
  }
  std::sort(reached.begin(), reached.end());
  for (const auto& [offset, node] : c.nodes) {
    // Nodes that hang off a ring are not reached either, so they lose their links together with
    // it.
    if (!std::binary_search(reached.begin(), reached.end(), static_cast<VornBaseNode*>(node))) {
      LOG_WARN(logcat::kRender, "package node at %u lies on a ring of links; links cut", offset);
      node->SetStoredLinks(nullptr, nullptr, nullptr);
    }
  }
}

// The game object of a record of sections 15 to 18.
CGameObject* NewPackageGameObject(int section) {
  switch (section) {
    case kLodObjects: return new CLODObject;
    case kRenderSettingObjects: return new CRenderSettingObject;
    case kWindows: return new CWindows;
    default: return new CGameObject;
  }
}

// Builds the object's game state from its image, field by field; the stored
// body pointer is not read.
void ReadGameObjectImage(int section, uint32_t r, VornObject* node) {
  // Needs the complete node table: a level-of-detail record names another node at 244, and that
  // node may come from a different section.
  const uint32_t size = PackageSectionRecordSize(section);
  const uint8_t* bytes = Image().At(r, size);
  if (bytes == nullptr) return;
  if (section == kLodObjects) {
    if (auto* lod = dynamic_cast<CLODObject*>(node)) lod->ReadImage(bytes, size, NodeAtPointer(r + 244));
  } else if (CGameObject* object = CGameObject::FromNode(node)) {
    object->ReadImage(bytes, size);
  }
}

// Resets run-time words in the image first and reads the object from the image last, so that the
// object starts from the reset values and not from the stored ones.
void SetUpGameObject(int section, uint32_t r, VornObject* node) {
  Contents& c = ContentsState();
  PackageImage& image = MutableImage();
  image.SetU16(r + 0xE0, 0xFFFF);
  image.SetU16(r + 0xE2, 100);
  image.SetU16(r + 0xE4, 0xFFFF);
  // Clears bits 1 and 2 and sets bit 0, leaving the others: 0x00F6 becomes 0x00F1.
  image.SetU16(r + 0xE6, static_cast<uint16_t>((image.U16(r + 0xE6) & ~0x6u) | 0x1u));
  if (section == kLodObjects) {
    // Bits 1 and 2 are cleared, bit 0 and bits 3 to 11 are set, and the top four bits survive:
    // 0xA006 becomes 0xAFF9.
    image.SetU16(r + 0xF0, static_cast<uint16_t>((image.U16(r + 0xF0) & 0xFFF9u) | 0x0FF9u));
    c.lod.insert(c.lod.begin(), node);
    // Past the limit a flagged object still joins the level-of-detail list, but it enters neither
    // the sky list nor the sky's scattering.
    if ((node->flags & 0x40000u) && c.sky.size() < kMaxSkyDistantObjects) {
      c.sky.push_back(node);
      // Distant scenery takes the sky's scattering programs.
      CSky::Get().AddScatterObject(node);
    }
    image.SetU8(r + 0xF0, static_cast<uint8_t>(image.U8(r + 0xF0) | 0x4u));
  } else if (section == kRenderSettingObjects) {
    // The name hash is read: the slot is keyed by it.
    RegisterRenderSettingObject(static_cast<CRenderSettingObject*>(node));
  } else if (section == kWindows) {
    image.ClearField(r + 0xF0, 12);
  }
  ReadGameObjectImage(section, r, node);
}

// Finds scene nodes that draw a palette mesh, climbs to the root of their tree and flags the whole
// tree from there. A node already flagged is skipped, so a tree with several palette meshes is
// normally flagged once.
void MarkPaletteTrees() {
  // A parent chain cannot be longer than the number of nodes unless it loops, so this bound ends
  // the climb even when stored parent pointers form a ring.
  const int32_t limit = static_cast<int32_t>(ContentsState().nodes.size());
  ForEachRecord(kSceneNodes, [&](uint32_t r) {
    VornObject* node = Find(ContentsState().nodes, r);
    if (!node || (node->flags & VornObject::kFlagPaletteTree) || !node->Renderable() ||
        !node->Renderable()->IsType(kTypeVornPaletteMesh)) {
      return;
    }
    VornBaseNode* root = node;
    for (int32_t steps = 0; root->Parent() && steps < limit; ++steps) root = root->Parent();
    if (root->IsType(kTypeVornObject)) {
      static_cast<VornObject*>(root)->SetFlagsRecursive(VornObject::kFlagPaletteTree, VornObject::kFlagPaletteTree);
    }
  });
}

}  // namespace

void FixupPackageTextures() {
  Contents& c = ContentsState();
  // Without an image there is nothing to fix yet: a missing package must not
  // leave the next one's textures unfixed.
  if (c.texturesFixed || !Image().Attached()) return;
  std::string error;
  // Surfaces are installed before the records are walked, because each entry picks up its surface
  // through SurfaceAt.
  if (!InstallPackageSurfaces(RenderSource(), &error)) FailRenderRecords(error);
  ForEachRecord(kTextures, [](uint32_t r) {
    AddTexture(r, r);
    ContentsState().textures.back().surface = PackageRenderObjects::Get().SurfaceAt(r);
  });
  // PackageTextureAt searches by halving, so the order must be in place before named textures are
  // registered.
  std::sort(c.textures.begin(), c.textures.end(),
            [](const PackageTexture& a, const PackageTexture& b) { return a.recordOffset < b.recordOffset; });
  c.texturesFixed = true;
}

// Each record pairs a name hash with a pointer to a texture record. It must run after
// FixupPackageTextures and before DestroyPackageObjects, which gives back the references taken
// here.
void RegisterPackageNamedTextures() {
  TraceCall("RegisterPackageNamedTextures");
  CRenderer* renderer = GetRenderer();
  ForEachRecord(kNamedTextures, [renderer](uint32_t r) {
    const uint32_t target = Image().PointerAt(r + 4);
    const PackageTexture* texture = target == kNullImageOffset ? nullptr : PackageTextureAt(target);
    CRenderSurface* surface = target == kNullImageOffset ? nullptr : PackageRenderObjects::Get().SurfaceAt(target);
    if (texture || surface) {
      const uint32_t hash = Image().U32(r);
      CTexture* object = surface;
      if (surface) {
        // The surface takes the first name the package gives it.
        if (surface->NameHash() == 0) surface->SetNameHash(hash);
        // One reference per name: a surface listed under two names is counted twice here and
        // released twice in DestroyPackageObjects.
        surface->AddRef();
      } else {
        // Without an installed surface, a texture is made over the record's data in the graphics
        // block.
        object = CRenderSurface::OverMemory(hash, texture->data, 0);
      }
      if (!object) return;
      if (renderer != nullptr) renderer->RegisterTexture(hash, object);
      // Stored even when there is no renderer, so the reference is still released later. The hash
      // is kept because unregistering asks for the same one.
      ContentsState().namedTextures.emplace_back(hash, object);
    } else {
      LOG_WARN(logcat::kRender, "%s: named texture %08X names no texture record",
               Where(kNamedTextures, r).c_str(), Image().U32(r));
    }
  });
}

// Builds the package's objects in dependency order: primitives, materials, meshes, nodes, links,
// game state and last the palette flags. Moving a step ahead of what it looks up would leave null
// pointers in the objects.
void FixupPackageObjects() {
  Contents& c = ContentsState();
  if (c.objectsFixed || !Image().Attached()) return;
  c.objectsFixed = true;
  PackageImage& image = MutableImage();

  ForEachRecord(kDeviceBuffers, [](uint32_t r) { AddTexture(r, r + 0x1C); });
  // The device buffers were appended behind the sorted textures, so the shared table is put in
  // order again.
  std::sort(c.textures.begin(), c.textures.end(),
            [](const PackageTexture& a, const PackageTexture& b) { return a.recordOffset < b.recordOffset; });

  ForEachRecord(kPaletteMeshes, [&](uint32_t r) {
    // The embedded render primitive starts over: one reference, no device
    // buffer, the default vertex format.
    image.SetU32(r + 0x50, 1);
    image.ClearField(r + 0x54, 0x14);
    image.SetU32(r + 0x68, 0x50000);
    image.SetU8(r + 0x6C, 0);
    image.ClearField(r + 0x70, 4);
  });
  ForEachRecord(kRenderPrimitives, [&](uint32_t r) { image.SetU8(r + 0x24, 0); });
  InstallPackageGeometry();
  // The materials (sections 12 and 13) become native kinds, and the meshes
  // after the primitives and materials they draw.
  const PackageRenderSource render = RenderSource();
  std::string renderError;
  if (!InstallPackageMaterials(render, &renderError)) FailRenderRecords(renderError);
  if (!InstallPackageMeshes(render, &renderError)) FailRenderRecords(renderError);
  for (int section : {kMeshes, kSkinMeshes, kPaletteMeshes}) {
    ForEachRecord(section, [&](uint32_t r) {
      // A record for which no mesh was installed gets no entry, and a node that names it ends up
      // without a renderable.
      if (VornMesh* mesh = PackageRenderObjects::Get().MeshAt(r)) c.meshes.emplace_back(r, mesh);
    });
  }
  SortTable(c.meshes);

  // All nodes are created before the first one is read or linked, so a record may point forwards,
  // backwards or into another section.
  ForEachRecord(kSceneNodes, [&](uint32_t r) { c.nodes.emplace_back(r, new VornObject); });
  // Relies on the section numbers from kGameObjects to kWindows being consecutive.
  for (int section = kGameObjects; section <= kWindows; ++section) {
    ForEachRecord(section, [&](uint32_t r) { c.nodes.emplace_back(r, NewPackageGameObject(section)); });
  }
  SortTable(c.nodes);
  for (const auto& [offset, node] : c.nodes) {
    VornMesh* mesh = nullptr;
    // A failed check marks the package's records as refused but does not stop the loop: the
    // remaining nodes are still read, so the linking and set-up steps work on filled nodes.
    if (!PackageNodeRenderable(render, offset + 192, &mesh, &renderError)) {
      LOG_ERROR(logcat::kRender, "%s", renderError.c_str());
      FailRenderRecords(renderError);
    }
    ReadNodeRecord(node, offset);
  }
  LinkNodes();
  {
    std::vector<VornObject*> nodes;
    for (const auto& [offset, node] : c.nodes) nodes.push_back(node);
    BindPackageMeshes(nodes);
  }
  LOG_INFO(logcat::kRender, "%s", DescribePackageRenderRecords(render.name).c_str());
  // A separate pass after reading and linking, because the set-up tests the node's flags, keys
  // render-setting slots by name hash and resolves pointers to other nodes.
  for (int section = kGameObjects; section <= kWindows; ++section) {
    ForEachRecord(section, [&](uint32_t r) {
      VornObject* node = Find(c.nodes, r);
      SetUpGameObject(section, r, node);
      if (CGameObject* object = CGameObject::FromNode(node)) {
        LOG_DEBUG("world", "game object built: %s 0x%08X id %u, hit points %d of %d, vulnerability %d",
                  object->GetClassName(), object->NameHash(), CSerializable::GetId(object), object->HitPoints(),
                  object->MaxHitPoints(), static_cast<int>(object->Vulnerability()));
      }
    });
  }
  // Comes last, as it needs both the renderables and the parent links.
  MarkPaletteTrees();
}

void RegisterPackageAnimSets() {
  Contents& c = ContentsState();
  // The level's animation data: the page cache first, then each set.
  BeginLevelAnimationData();
  const CGameSetup* setup = CGameSetup::Get();
  // Static, so the pointer handed over with each set stays valid after this function returns. The
  // next call overwrites the text, and a name longer than 63 characters is cut.
  static char package[64];
  std::snprintf(package, sizeof package, "%s", setup != nullptr ? setup->PackageName() : "");
  ForEachRecord(kAnimSets, [&](uint32_t r) {
    const uint32_t name = Image().U32(r);
    // The word at 0x14 chooses the form: if it is not zero the set is one self-contained image,
    // otherwise bones and tracks are described by the fields from 0x04 to 0x10.
    if (Image().U32(r + 0x14) != 0) {
      // A self-contained set image: the pointer field at 0x14.
      const uint32_t source = Image().PointerAt(r + 0x14);
      if (source == kNullImageOffset) {
        LOG_WARN(logcat::kRender, "%s: the animation set's source image lies outside the image",
                 Where(kAnimSets, r).c_str());
        return;
      }
      // The set's own length is not known here, so the rest of the image is given as the upper
      // limit.
      if (AddAnimSetImage(Image().At(source), Image().Size() - source, package) == nullptr) return;
    } else {
      // Laid out in the package: bones and track records in the image, the
      // packed data in the graphics block (bit 4) or in the image.
      const int32_t bones = static_cast<int32_t>(Image().U32(r + 0x04));
      const uint32_t boneAt = Image().PointerAt(r + 0x08);
      const int32_t count = static_cast<int32_t>(Image().U32(r + 0x0C));
      const uint32_t tracks = Image().PointerAt(r + 0x10);
      // Counts are read as signed, so 0xFFFFFFFF becomes -1 and is refused. A track record takes
      // 44 bytes and a bone 32; the products use 64 bits because 100,000,000 tracks need
      // 4,400,000,000 bytes, more than 32 bits can hold. A count of 0 needs no array.
      if (count < 0 || bones < 0 ||
          (count > 0 && (tracks == kNullImageOffset || !Image().Contains(tracks, uint64_t{44} * static_cast<uint32_t>(count)))) ||
          (bones > 0 && (boneAt == kNullImageOffset || !Image().Contains(boneAt, uint64_t{32} * static_cast<uint32_t>(bones))))) {
        LOG_WARN(logcat::kRender, "%s: the animation set's track array lies outside the image",
                 Where(kAnimSets, r).c_str());
        return;
      }
      // Two arrays parallel to the track records. A track whose data cannot be located keeps null
      // and 0, so the positions of the others do not shift.
      std::vector<const uint8_t*> data(static_cast<size_t>(count), nullptr);
      std::vector<size_t> available(static_cast<size_t>(count), 0);
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t track = tracks + 44 * static_cast<uint32_t>(i);
        // Bit 0x10 decides how the word at 0x20 is read: set, it is an offset into the graphics
        // block; clear, it is a pointer within the image.
        if (Image().U8(track + 0x19) & 0x10) {
          // Noted before the address is checked. If the offset does not fit the block,
          // PackageTrackData finds the track but still returns null.
          c.resolvedTracks.push_back(track);
          const uint32_t offset = Image().U32(track + 0x20);
          data[static_cast<size_t>(i)] = GraphicsAt(offset);
          if (data[static_cast<size_t>(i)] != nullptr) available[static_cast<size_t>(i)] = GetGraphicsBlockSize() - offset;
        } else {
          const uint32_t at = Image().PointerAt(track + 0x20);
          if (at != kNullImageOffset && Image().Contains(at, 0)) {
            data[static_cast<size_t>(i)] = Image().At(at);
            available[static_cast<size_t>(i)] = Image().Size() - at;
          }
        }
      }
      AddPackageAnimSet(name, bones > 0 ? Image().At(boneAt) : nullptr,
                        bones, count > 0 ? Image().At(tracks) : nullptr, count, data.data(), available.data(),
                        package);
    }
    // Records the set's offset in package order. The early returns above keep refused sets out of
    // this list without stopping the others.
    c.animSets.push_back(r);
  });
  // Track arrays of different sets may lie in any order in the image, so the joint list is sorted
  // once at the end.
  std::sort(c.resolvedTracks.begin(), c.resolvedTracks.end());
}

// Each record is read into a native record and goes into the template its
// group word names (a key already held keeps its first record); a refused
// record is named and skipped. The image is not written.
void RegisterPackagePhysicsData() {
  TraceCall("RegisterPackagePhysicsData");
  const PackageImage& image = Image();
  CPhysicsManager& physics = CPhysicsManager::Get();
  // Resolves a pointer field to an address and the number of bytes left in the image from there,
  // which gives the readers a limit to check their arrays against. A pointer that does not resolve
  // gives an empty reference.
  const auto array = [&image](uint32_t field) {
    const uint32_t at = image.PointerAt(field);
    if (at == kNullImageOffset || !image.Contains(at, 0)) return PhysicsArrayRef{};
    return PhysicsArrayRef{image.At(at), image.Size() - at};
  };
  const char* reason = nullptr;
  ForEachRecord(kPhysicsA, [&](uint32_t r) {
    PhysicsBodyDescription body;
    if (!ReadPhysicsBodyDescription(image.At(r, kPhysicsBodyRecordSize), array(r + 0x44), &body, &reason)) {
      LOG_WARN("physics", "%s: physics body (node 0x%08X) refused: %s", Where(kPhysicsA, r).c_str(),
               image.U32(r + 0x58), reason);
      return;
    }
    physics.AddBodyDescription(body);
  });
  ForEachRecord(kPhysicsB, [&](uint32_t r) {
    PhysicsShapeRecord shape;
    if (!ReadPhysicsShapeRecord(image.At(r, kPhysicsShapeRecordSize), array(r + 0x54), array(r + 0x58),
                                array(r + 0x60), &shape, &reason)) {
      LOG_WARN("physics", "%s: physics shape (0x%08X) refused: %s", Where(kPhysicsB, r).c_str(), image.U32(r),
               reason);
      return;
    }
    physics.AddTemplate(shape);
  });
  ForEachRecord(kPhysicsC, [&](uint32_t r) {
    PhysicsConstraintDescription constraint;
    if (!ReadPhysicsConstraintDescription(image.At(r, kPhysicsConstraintRecordSize), &constraint, &reason)) {
      LOG_WARN("physics", "%s: physics constraint refused: %s", Where(kPhysicsC, r).c_str(), reason);
      return;
    }
    physics.AddConstraintDescription(constraint);
  });
}

// The section is a plain array of 32-bit words, so it is read directly at 4 bytes an entry. A
// count of 0 or less, or an array that leaves the image, gives an empty list.
std::vector<uint32_t> PackageFontList() {
  std::vector<uint32_t> fonts;
  const uint32_t first = Header().SectionOffset(kFonts);
  const int32_t count = Header().SectionCount(kFonts);
  if (count <= 0 || !Image().Contains(first, uint64_t{4} * static_cast<uint32_t>(count))) return fonts;
  for (int32_t i = 0; i < count; ++i) fonts.push_back(Image().U32(first + 4 * static_cast<uint32_t>(i)));
  return fonts;
}

void SetUpPackageFonts() { SetUpLanguageFonts(); }

void RegisterPackageSoundBanks() {
  CSoundSystem* sound = CSoundSystem::Get();
  if (sound == nullptr) return;
  ForEachRecord(kSoundBanks, [sound](uint32_t r) {
    const uint32_t data = Image().PointerAt(r + 4);
    // A bank without data is passed over silently; the warning below is for data that starts
    // inside the image but does not fit in it.
    if (data == kNullImageOffset) return;
    const uint32_t size = Image().U32(r + 8);
    char origin[96];
    std::snprintf(origin, sizeof origin, "%s: section %d, record at %u (bank %08X)",
                  GetLevelPackageState().name.c_str(), kSoundBanks, r, Image().U32(r));
    if (!Image().Contains(data, size)) {
      LOG_WARN(logcat::kAudio, "sound bank of %s lies outside the image", origin);
      return;
    }
    sound->LoadSoundBankFromMemory(Image().At(data, size), size, origin);
  });
}

// Looks each template's root up in the node table, so FixupPackageObjects must have run. The map
// then answers FindPackageTemplate by hash.
void RegisterPackageTemplates() {
  ForEachRecord(kTemplates, [](uint32_t r) {
    VornObject* node = NodeAtPointer(r + 4);
    if (node) {
      ContentsState().templates.Insert(Image().U32(r), node);
    } else {
      LOG_WARN(logcat::kRender, "%s: template %08X names no scene node", Where(kTemplates, r).c_str(),
               Image().U32(r));
    }
  });
}

LocalizedTextTable* PackageTextKeyTable() { return &ContentsState().texts; }

void LoadPackageTexts() {
  TraceCall("LoadPackageTexts");
  LocalizedTextTable* table = &ContentsState().texts;
  // The previous table is freed before it is filled again, otherwise its memory would be lost.
  ReleasePackageTextKeyTable();
  if (Image().Attached()) {
    const uint32_t offset = Header().U32(package_header::kTextKeyTable);
    const uint8_t* section = Image().At(offset);
    // An offset outside the image gives null and is passed over without a warning; only a table
    // that is present and unreadable is reported.
    if (section != nullptr && !ReadLocalizedTextTable(section, Image().Size() - offset, table))
      LOG_WARN(logcat::kFiles, "the package's text-key table is damaged; its texts are empty");
  }
  // Runs in every case, also without an image or after a damaged table.
  LoadLocalizedText(table);
}

bool PackageHasSubtitleTable() {
  const uint32_t offset = Header().U32(package_header::kSubtitleTable);
  // Offset 0 stands for no table, and at least four bytes must lie within the image.
  return offset != 0 && Image().Contains(offset, 4);
}

void LoadPackageSubtitles() {
  if (!PackageHasSubtitleTable()) return;
  const uint32_t offset = Header().U32(package_header::kSubtitleTable);
  LoadMovieSubtitles(Image().At(offset), Image().Size() - offset);
}

void ReleasePackageTextKeyTable() {
  TraceCall("ReleasePackageTextKeyTable");
  LocalizedTextTable& table = ContentsState().texts;
  if (table.entries != nullptr || table.textBlock != nullptr) FreeLocalizedTextTable(&table);
  // Resetting the table drops the freed pointers, so a repeated call does not free them again.
  table = LocalizedTextTable{};
}

// The order matters in its first half: named textures look up the sorted texture table. Templates,
// animation sets, physics data and lights are not part of this sequence.
void PostLoadShellPackage() {
  TraceCall("PostLoadShellPackage");
  FixupPackageTextures();
  RegisterPackageNamedTextures();
  FixupPackageObjects();
  SetUpPackageFonts();
  RegisterPackageSoundBanks();
  LoadPackageTexts();
  LoadPackageSubtitles();
}

// Passes the lights to the level renderer in a fixed order: the point lights from their section,
// then ambient, key and fill from the package header. The type number tells the renderer which
// kind it gets.
void CreateLevelLights() {
  TraceCall("CreateLevelLights");
  CLevelRender& render = CLevelRender::Get();
  ForEachRecord(kPointLights, [&render](uint32_t r) {
    LevelLightDescription light;
    light.type = 1;
    for (uint32_t i = 0; i < 4; ++i) light.colour[i] = Image().F32(r + 4 * i);
    for (uint32_t i = 0; i < 3; ++i) light.vector[i] = Image().F32(r + 0x10 + 4 * i);
    light.range = Image().F32(r + 0x1C);
    light.word = Image().U32(r + 0x20);
    render.ApplyLevelLightData(light);
  });
  const LevelPackageHeader& h = Header();
  using namespace package_header;
  LevelLightDescription ambient;
  ambient.type = 5;
  for (uint32_t i = 0; i < 4; ++i) ambient.ambient[i] = h.F32(kAmbientColour + 4 * i);
  render.ApplyLevelLightData(ambient);

  LevelLightDescription key;
  key.type = 2;
  for (uint32_t i = 0; i < 4; ++i) key.colour[i] = h.F32(kKeyLightColour + 4 * i);
  for (uint32_t i = 0; i < 3; ++i) key.vector[i] = h.F32(kKeyLightDirection + 4 * i);
  render.ApplyLevelLightData(key);

  LevelLightDescription fill;
  fill.type = 3;
  for (uint32_t i = 0; i < 4; ++i) fill.colour[i] = h.F32(kFillLightColour + 4 * i);
  for (uint32_t i = 0; i < 3; ++i) fill.vector[i] = h.F32(kFillLightDirection + 4 * i);
  // A fill direction of exactly zero means none was stored. The key direction turned half way
  // round the y axis takes its place: a key of (0.5, -0.7, 0.2) gives a fill of (-0.5, -0.7,
  // -0.2).
  if (fill.vector[0] == 0.0f && fill.vector[1] == 0.0f && fill.vector[2] == 0.0f) {
    fill.vector[0] = -key.vector[0];
    fill.vector[1] = key.vector[1];
    fill.vector[2] = -key.vector[2];
  }
  render.ApplyLevelLightData(fill);
}

VornObject* FindPackageTemplate(uint32_t nameHash) {
  auto* found = ContentsState().templates.Find(nameHash);
  return found ? found->value : nullptr;
}

// Puts a template under a node, either by copying it or by moving the package's own nodes. A root
// that already has a parent is copied; one without a parent is moved, unless keepMaster is set.
// After a move the root has a parent, so the next request for the same template makes copies.
// Returns null when the hash is unknown.
VornObject* AttachNamedTemplate(VornObject* node, uint32_t templateHash, bool keepMaster) {
  VornObject* root = FindPackageTemplate(templateHash);
  if (!root) return nullptr;
  // Made only after the template was found, so a failed lookup creates nothing.
  if (!node) node = new VornObject;
  // The holder gives the master a parent, which sends this call and later ones down the copying
  // path and leaves the master where it is. A template may be a chain of siblings, so they all get
  // the same parent.
  if (!root->Parent() && keepMaster) {
    auto* holder = new VornObject;
    ContentsState().holders.push_back(holder);
    root->AttachTo(holder);
    for (VornBaseNode* n = root->NextSibling(); n; n = n->NextSibling()) n->SetParent(holder);
  }
  if (root->Parent()) {
    for (VornBaseNode* master = root; master; master = master->NextSibling()) {
      auto* copy = static_cast<VornBaseNode*>(master->Clone());
      if (!copy) continue;
      copy->AttachTo(node);
      // Gives up the reference that came with the copy, leaving it to the tree it was attached to.
      copy->Release();
    }
    VornBaseNode* child = node->FirstChild();
    // Walks both lists in step and binds by position: the first child to the root, the second to
    // the root's next sibling. It stops when either list ends.
    for (VornBaseNode* master = root; master && child; master = master->NextSibling(), child = child->NextSibling()) {
      child->Bind(master);
    }
  } else {
    root->AttachTo(node);
    for (VornBaseNode* n = root->NextSibling(); n; n = n->NextSibling()) n->SetParent(node);
  }
  // Done once the tree is complete, so that the context word and the world matrices reach the
  // newly attached nodes as well.
  node->HandDownContext(VornObject::DefaultContextWord());
  node->UpdateWorldMatrix(true);
  return node;
}

// Empties the lists only; the nodes they point to stay in the node table until
// DestroyPackageObjects.
void EmptyPackageObjectLists() {
  Contents& c = ContentsState();
  c.lod.clear();
  c.sky.clear();
}

void EmptyPackageAnimationSets() {
  ReleaseAnimSets();
  Contents& c = ContentsState();
  c.animSets.clear();
  c.resolvedTracks.clear();
}

// Takes the package down in reverse dependency order: outside registrations, links, nodes, then
// meshes and geometry. The text table is not touched here; ReleasePackageTextKeyTable frees that.
void DestroyPackageObjects() {
  TraceCall("DestroyPackageObjects");
  Contents& c = ContentsState();
  // What the fix-up registered elsewhere refers into the image: it goes first.
  CRenderer* renderer = GetRenderer();
  for (const auto& [hash, texture] : c.namedTextures) {
    if (renderer) renderer->UnregisterTexture(hash, texture);
    // Gives back the one reference held per name, whether or not a renderer exists.
    texture->Release();
  }
  c.namedTextures.clear();
  CPhysicsManager::Get().ReleaseTemplates();
  // A level-of-detail object's companion is a node of the package too.
  for (const auto& [offset, node] : c.nodes) {
    if (auto* lod = dynamic_cast<CLODObject*>(node)) lod->SetCompanion(nullptr);
  }
  for (VornObject* holder : c.holders) holder->Release();
  c.holders.clear();
  c.templates.ReleaseAll();

  // Nodes created at run time hang off the package's nodes, or hold them:
  // those links are undone; the links between the package's own nodes stay
  // until the native objects go.
  for (const auto& [offset, node] : c.nodes) {
    if (node->Parent() && !node->Parent()->InImage()) node->Detach();
    VornBaseNode* child = node->FirstChild();
    while (child) {
      // The next sibling is fetched first, because detaching the child takes it out of the list
      // being walked.
      VornBaseNode* next = child->NextSibling();
      if (!child->InImage()) child->Detach();
      child = next;
    }
  }
  // A pass of its own: the stored links of all nodes are gone before the first node is deleted, so
  // no deletion can follow a link to a node that no longer exists.
  for (const auto& [offset, node] : c.nodes) node->ClearStoredLinks();
  // The settings slots let go of the render-setting objects before they go.
  ReleaseRenderSettingObjects();
  // Deleted directly rather than released, since the reference counts were taken from the records
  // and need not fall to zero.
  for (const auto& [offset, node] : c.nodes) delete node;
  c.nodes.clear();
  c.meshes.clear();
  // The meshes hold the primitives: they go first.
  ReleasePackageRenderRecords();
  ReleasePackageGeometry();
  c.textures.clear();
  c.lod.clear();
  c.sky.clear();
  ReleaseAnimSets();
  c.animSets.clear();
  c.resolvedTracks.clear();
  c.texturesFixed = false;
  c.objectsFixed = false;
}

VornObject* PackageNodeAt(uint32_t recordOffset) { return Find(ContentsState().nodes, recordOffset); }
VornUnknown* PackageMeshAt(uint32_t recordOffset) { return Find(ContentsState().meshes, recordOffset); }

// The result points into the texture table. It holds until the table changes, which
// FixupPackageObjects does when it adds the device buffers and sorts again.
const PackageTexture* PackageTextureAt(uint32_t recordOffset) {
  const auto& t = ContentsState().textures;
  const auto it = std::lower_bound(t.begin(), t.end(), recordOffset,
                                   [](const PackageTexture& e, uint32_t o) { return e.recordOffset < o; });
  return it != t.end() && it->recordOffset == recordOffset ? &*it : nullptr;
}

const std::vector<VornObject*>& PackageLodObjects() { return ContentsState().lod; }
const std::vector<VornObject*>& PackageSkyDistantObjects() { return ContentsState().sky; }
const std::vector<uint32_t>& PackageAnimSets() { return ContentsState().animSets; }

// Answers only for tracks listed as addressed in the graphics block. A track whose data lies in
// the image gives null, as does any other offset.
const uint8_t* PackageTrackData(uint32_t trackRecordOffset) {
  const auto& tracks = ContentsState().resolvedTracks;
  if (!std::binary_search(tracks.begin(), tracks.end(), trackRecordOffset)) return nullptr;
  return GraphicsAt(Image().U32(trackRecordOffset + 0x20));
}

// Returns -1 both for a record that is no game object and for an object without an id. The 64-bit
// result keeps -1 apart from every 32-bit id.
int64_t PackageGameObjectId(uint32_t recordOffset) {
  CGameObject* object = CGameObject::FromNode(PackageNodeAt(recordOffset));
  if (!object) return -1;
  const uint32_t word = CSerializable::GetIdWord(object);
  return word == CSerializable::kNoIdWord ? -1 : static_cast<int64_t>(CSerializable::GetId(object));
}
