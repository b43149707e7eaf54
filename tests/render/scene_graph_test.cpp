#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/text/crc_string.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/draw_lists.h"
#include "render/oriented_box_queries.h"
#include "render/render_camera.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"

namespace {

VornObject* Node(const char* name) { return new VornObject(CrcString(0, name)); }

std::vector<VornBaseNode*> Children(const VornBaseNode* node) {
  std::vector<VornBaseNode*> out;
  for (VornBaseNode* c = node->FirstChild(); c; c = c->NextSibling()) out.push_back(c);
  return out;
}

// A mesh that notes every node it is drawn for.
class RecordingMesh final : public VornMesh {
 public:
  void Draw(VornObject* node, uint32_t mode) override {
    drawn.push_back(node->NameHash());
    modes.push_back(mode);
  }
  std::vector<uint32_t> drawn;
  std::vector<uint32_t> modes;
};

TEST(SceneGraphTypes, TypeHashesAndAncestry) {
  EXPECT_EQ(kTypeVornUnknown, 0x8B612342u);
  EXPECT_EQ(kTypeVornObject, 0xB4115E38u);
  EXPECT_EQ(kTypeVornCamera, 0x5FF8BC30u);

  VornObject* node = Node("n");
  EXPECT_EQ(node->GetType(), kTypeVornObject);
  EXPECT_TRUE(node->IsType(kTypeVornObject));
  EXPECT_TRUE(node->IsType(kTypeVornBaseNode));
  EXPECT_TRUE(node->IsType(kTypeVornUnknown));
  EXPECT_FALSE(node->IsType(kTypeVornCamera));
  EXPECT_FALSE(node->IsType(kTypeVornMesh));
  node->Release();

  auto* camera = new CRenderCamera(640, 480, 1.3962634f, 1.0f, 1000.0f, 1.0f);
  EXPECT_EQ(camera->GetType(), kTypeVornCamera);
  for (uint32_t type : {kTypeVornCamera, kTypeVornObject, kTypeVornBaseNode, kTypeVornUnknown})
    EXPECT_TRUE(camera->IsType(type)) << std::hex << type;
  EXPECT_FALSE(camera->IsType(kTypeVornMesh));
  camera->Release();

  auto* skin = new VornSkinMesh;
  EXPECT_TRUE(skin->IsType(kTypeVornMesh));
  EXPECT_FALSE(skin->IsType(kTypeVornPaletteMesh));
  skin->Release();
}

TEST(SceneGraphTree, AttachKeepsOrderDetachUnlinksAndASecondParentIsRefused) {
  VornObject* root = Node("root");
  VornObject* a = Node("a");
  VornObject* b = Node("b");
  VornObject* c = Node("c");
  for (VornObject* n : {a, b, c}) n->AttachTo(root);
  EXPECT_EQ(Children(root), (std::vector<VornBaseNode*>{a, b, c}));
  EXPECT_EQ(b->RefCount(), 2);  // the creation and the list link
  EXPECT_EQ(b->Parent(), root);

  // Attaching an attached node elsewhere is refused: it stays in one list.
  VornObject* other = Node("other");
  c->AttachTo(other);
  EXPECT_EQ(other->FirstChild(), nullptr);
  EXPECT_EQ(c->Parent(), root);
  EXPECT_EQ(c->RefCount(), 2);
  a->AttachTo(nullptr);
  EXPECT_EQ(a->Parent(), root);

  b->Detach();
  EXPECT_EQ(Children(root), (std::vector<VornBaseNode*>{a, c}));
  EXPECT_EQ(b->Parent(), nullptr);
  EXPECT_EQ(b->NextSibling(), nullptr);
  EXPECT_EQ(b->RefCount(), 1);
  b->Detach();  // no parent: nothing
  EXPECT_EQ(b->RefCount(), 1);
  b->AttachTo(root);
  EXPECT_EQ(Children(root), (std::vector<VornBaseNode*>{a, c, b}));

  const int32_t live = VornObject::LiveCount();
  for (VornObject* n : {a, b, c}) n->Release();
  root->Release();
  other->Release();
  EXPECT_EQ(VornObject::LiveCount(), live - 5);
}

TEST(SceneGraphTree, DeletingASubtreeKeepsANodeReferencedElsewhere) {
  const int32_t live = VornObject::LiveCount();
  VornObject* root = Node("root");
  VornObject* a = Node("a");
  VornObject* a1 = Node("a1");
  VornObject* a2 = Node("a2");
  VornObject* a3 = Node("a3");
  a->AttachTo(root);
  for (VornObject* n : {a1, a2, a3}) n->AttachTo(a);
  for (VornObject* n : {a, a1, a3}) n->Release();  // the links hold them now
  // a2 keeps its creation reference: something else holds it.
  root->Release();
  EXPECT_EQ(VornObject::LiveCount(), live + 1);
  EXPECT_EQ(a2->RefCount(), 1);
  EXPECT_EQ(a2->Parent(), nullptr);
  EXPECT_EQ(a2->NextSibling(), nullptr);
  a2->Release();
  EXPECT_EQ(VornObject::LiveCount(), live);
}

// Deleting a root with a very long sibling chain, or a very deep chain of
// descendants, walks the nodes without nesting one destruction per node.
TEST(SceneGraphTree, HundredThousandChildrenOrDescendantsAreDeletedWithoutDeepRecursion) {
  const int32_t live = VornObject::LiveCount();
  constexpr int kNodes = 100000;
  // The wide list is linked directly (each attach walks the whole list);
  // each creation reference stands for the link's.
  VornObject* wide = Node("wide");
  VornBaseNode* last = nullptr;
  for (int i = 0; i < kNodes; ++i) {
    auto* child = new VornObject(static_cast<uint32_t>(i + 1));
    child->SetParent(wide);
    if (last) {
      last->SetNextSibling(child);
    } else {
      wide->SetStoredLinks(nullptr, child, nullptr);
    }
    last = child;
  }
  ASSERT_EQ(wide->FirstChild()->LastSibling(), last);
  VornObject* deep = Node("deep");
  VornObject* tip = deep;
  for (int i = 0; i < kNodes; ++i) {
    auto* child = new VornObject(static_cast<uint32_t>(i + 1));
    child->AttachTo(tip);
    child->Release();
    tip = child;
  }
  EXPECT_EQ(VornObject::LiveCount(), live + 2 * kNodes + 2);
  wide->Release();
  deep->Release();
  EXPECT_EQ(VornObject::LiveCount(), live);
}

TEST(SceneGraphTree, TheCloneSwitchDecidesWhetherChildrenAreCopied) {
  VornObject* root = Node("root");
  root->flags = VornObject::kFlagExcluded | VornObject::kFlagExcludedOther | VornObject::kFlagHidden;
  for (const char* name : {"x", "y"}) {
    VornObject* child = Node(name);
    child->AttachTo(root);
    child->Release();
  }
  auto* deep = static_cast<VornObject*>(root->Clone());
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->NameHash(), root->NameHash());
  EXPECT_EQ(deep->RefCount(), 1);
  EXPECT_EQ(deep->flags, VornObject::kFlagHidden);  // 0x1 and 0x8 stay behind
  const std::vector<VornBaseNode*> copies = Children(deep);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_NE(copies[0], root->FirstChild());
  EXPECT_EQ(copies[0]->NameHash(), CrcString(0, "x"));
  EXPECT_EQ(copies[1]->NameHash(), CrcString(0, "y"));
  EXPECT_EQ(copies[0]->Parent(), deep);
  EXPECT_EQ(copies[0]->RefCount(), 1);

  VornObject::CloneChildren() = false;
  auto* shallow = static_cast<VornObject*>(root->Clone());
  VornObject::CloneChildren() = true;
  EXPECT_EQ(shallow->FirstChild(), nullptr);
  EXPECT_EQ(Children(root).size(), 2u);
  for (VornObject* n : {deep, shallow, root}) n->Release();
}

// root -> A (a1, a2), B (b1); post-order: a1 a2 A b1 B root.
TEST(SceneGraphTree, FindByNameHashWalksPostOrderFromTheDeepestFirstDescendantOn) {
  VornObject* root = Node("root");
  VornObject* A = Node("A");
  VornObject* B = Node("B");
  VornObject* a1 = Node("a1");
  VornObject* a2 = Node("shared");
  VornObject* b1 = Node("b1");
  A->AttachTo(root);
  B->AttachTo(root);
  a1->AttachTo(A);
  a2->AttachTo(A);
  b1->AttachTo(B);
  B->SetNameHash(CrcString(0, "shared"));  // after a2 in post-order

  struct Case {
    VornObject* from;
    const char* name;
    VornBaseNode* expected;
  };
  const Case cases[] = {
      {root, "a1", a1},    {root, "root", root},       {root, "shared", a2},  // the first in post-order
      {A, "b1", b1},        // the walk goes on past the start's subtree
      {b1, "shared", B},    // ... and up to the parents
      {b1, "a1", nullptr},  // nodes before the start are not seen
      {a2, "root", root},  {root, "missing", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.from->FindByNameHash(CrcString(0, c.name)), c.expected);
  }
  EXPECT_EQ(root->FindByNameHash(0), nullptr);
  EXPECT_EQ(root->FindChildByNameHash(CrcString(0, "B")), nullptr);
  EXPECT_EQ(root->FindChildByNameHash(CrcString(0, "shared")), B);
  EXPECT_EQ(root->FindInSubtree(CrcString(0, "b1")), b1);
  EXPECT_EQ(A->FindInSubtree(CrcString(0, "b1")), nullptr);

  for (VornObject* n : {A, B, a1, a2, b1}) n->Release();
  root->Release();
}

TEST(SceneGraphBox, SegmentEntryOfTheUnitBox) {
  OrientedBox box{};
  box.frame = Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  box.halfExtents = Vector3{1, 1, 1};
  const Vector4 start{-2, 0, 0, 1};
  const Vector4 end{2, 0, 0, 1};
  Vector4 normal{9, 9, 9, 9};
  EXPECT_FLOAT_EQ(OrientedBoxSegmentEntry(&box, &start, &end, &normal), 0.25f);
  EXPECT_FLOAT_EQ(normal.x, -1.0f);
  EXPECT_FLOAT_EQ(normal.y, 0.0f);
  EXPECT_FLOAT_EQ(normal.z, 0.0f);

  // A segment that passes the box by enters through no face.
  const Vector4 above_start{-2, 3, 0, 1};
  const Vector4 above_end{2, 3, 0, 1};
  Vector4 untouched{7, 7, 7, 7};
  EXPECT_FLOAT_EQ(OrientedBoxSegmentEntry(&box, &above_start, &above_end, &untouched), 1.1f);
  EXPECT_FLOAT_EQ(untouched.x, 7.0f);
}

class RenderWalkTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_device_ = platform::SetGraphicsDevice(&device_); }
  void TearDown() override { platform::SetGraphicsDevice(previous_device_); }
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
};

TEST_F(RenderWalkTest, HiddenNodesExclusionNameAndSkipBitLeaveTheirMeshesUndrawn) {
  CConsoleRenderer renderer;
  auto* mesh = new RecordingMesh;
  VornObject* root = Node("root");
  VornObject* shown = Node("shown");
  VornObject* hidden = Node("hidden");
  VornObject* below = Node("below");  // under the hidden node
  VornObject* excluded = new VornObject(VornObject::kExcludedName);
  VornObject* under_excluded = Node("under_excluded");
  VornObject* skipped = Node("skipped");
  shown->AttachTo(root);
  hidden->AttachTo(root);
  below->AttachTo(hidden);
  excluded->AttachTo(root);
  under_excluded->AttachTo(excluded);
  skipped->AttachTo(root);
  for (VornObject* n : {root, shown, hidden, below, excluded, under_excluded, skipped})
    n->SetRenderable(mesh);
  skipped->flags |= VornObject::kFlagSkipWalks;

  hidden->SetHidden(true);
  EXPECT_TRUE(hidden->flags & VornObject::kFlagHiddenChanged);
  EXPECT_TRUE(root->flags & VornObject::kFlagHiddenChanged);
  EXPECT_FALSE(shown->flags & VornObject::kFlagHiddenChanged);
  EXPECT_TRUE(below->IsAncestorHidden());

  root->Render(0);
  // The walk refreshed the hidden state from the root down.
  EXPECT_FALSE(root->flags & VornObject::kFlagHiddenChanged);
  EXPECT_TRUE(below->flags & VornObject::kFlagAncestorHidden);
  EXPECT_FALSE(shown->flags & VornObject::kFlagAncestorHidden);
  EXPECT_EQ(mesh->drawn, (std::vector<uint32_t>{CrcString(0, "root"), CrcString(0, "shown"),
                                                CrcString(0, "under_excluded")}));

  // Shown again: the next walk draws the subtree.
  mesh->drawn.clear();
  hidden->SetHidden(false);
  root->Render(0);
  EXPECT_FALSE(below->flags & VornObject::kFlagAncestorHidden);
  EXPECT_EQ(mesh->drawn,
            (std::vector<uint32_t>{CrcString(0, "root"), CrcString(0, "shown"), CrcString(0, "hidden"),
                                   CrcString(0, "below"), CrcString(0, "under_excluded")}));

  // Ignoring the exclusion bits draws the hidden nodes too, but never the
  // mesh of the excluded name.
  mesh->drawn.clear();
  hidden->SetHidden(true);
  root->Render(VornObject::kRenderIgnoreExclusion);
  EXPECT_EQ(mesh->drawn.size(), 5u);

  mesh->Release();
  for (VornObject* n : {shown, hidden, below, excluded, under_excluded, skipped}) n->Release();
  root->Release();
}

TEST_F(RenderWalkTest, AFadedTintQueuesTheWholeNodeInsteadOfDrawingIt) {
  CConsoleRenderer renderer;
  auto* mesh = new RecordingMesh;
  VornObject* root = Node("root");
  VornObject* child = Node("child");
  child->AttachTo(root);
  root->SetRenderable(mesh);
  child->SetRenderable(mesh);

  renderer.SetTintColour(0x80FFFFFFu);
  EXPECT_EQ(renderer.TintAlpha(), 128);
  root->Render(0);
  EXPECT_TRUE(mesh->drawn.empty());
  const DrawList& list = renderer.GetDrawList(kWholeNodeList);
  ASSERT_EQ(list.count, 1);
  const DrawEntry* entry = renderer.ListEntry(kWholeNodeList, 0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->node, root);
  EXPECT_EQ(entry->subset, kWholeNodeSubset);
  EXPECT_EQ(entry->tint, 0x80FFFFFFu);

  // Played back, the queued node draws itself and its children at once.
  root->DrawItem(*entry);
  EXPECT_EQ(mesh->drawn, (std::vector<uint32_t>{CrcString(0, "root"), CrcString(0, "child")}));
  EXPECT_EQ(mesh->modes[0], VornObject::kRenderNow);

  // The frame's end empties the lists and the tint goes back to white.
  renderer.EndFrame();
  EXPECT_EQ(renderer.GetDrawList(kWholeNodeList).count, 0);
  EXPECT_EQ(renderer.TintColour(), 0xFFFFFFFFu);
  mesh->drawn.clear();
  root->Render(0);
  EXPECT_EQ(mesh->drawn.size(), 2u);

  mesh->Release();
  child->Release();
  root->Release();
}

// A node type with a Render of its own, counting its calls.
class CountingNode final : public VornObject {
 public:
  explicit CountingNode(uint32_t nameHash) : VornObject(nameHash) {}
  void Render(uint32_t mode) override {
    ++renders;
    VornObject::Render(mode);
  }
  int renders = 0;
};

TEST_F(RenderWalkTest, BareLeavesAndNodesWithTheirOwnRenderUnderAnExcludedNode) {
  CConsoleRenderer renderer;
  auto* mesh = new RecordingMesh;
  VornObject* root = Node("root");
  VornObject* bare = Node("bare");  // a leaf without a mesh
  auto* own = new CountingNode(CrcString(0, "own"));
  VornObject* drawn = Node("drawn");
  bare->AttachTo(root);
  own->AttachTo(root);
  drawn->AttachTo(own);
  drawn->SetRenderable(mesh);
  root->flags |= VornObject::kFlagExcluded;

  // Drawn in white: the excluded root walks on, the bare leaf does nothing,
  // the node type's own Render runs and draws its child.
  root->Render(0);
  EXPECT_EQ(own->renders, 1);
  EXPECT_EQ(mesh->drawn, (std::vector<uint32_t>{CrcString(0, "drawn")}));
  EXPECT_EQ(renderer.GetDrawList(kWholeNodeList).count, 0);

  // Faded: each child of the excluded root queues itself, the bare leaf too.
  mesh->drawn.clear();
  renderer.SetTintColour(0x80FFFFFFu);
  root->Render(0);
  EXPECT_EQ(own->renders, 2);
  EXPECT_TRUE(mesh->drawn.empty());
  ASSERT_EQ(renderer.GetDrawList(kWholeNodeList).count, 2);
  EXPECT_EQ(renderer.ListEntry(kWholeNodeList, 0)->node, bare);
  EXPECT_EQ(renderer.ListEntry(kWholeNodeList, 1)->node, own);

  mesh->Release();
  for (VornObject* n : {bare, static_cast<VornObject*>(own), drawn}) n->Release();
  root->Release();
}

// A chain without meshes under the root is passed over once the walk knows
// it draws nothing; every change of the tree's shape below the root (a
// mesh set, a node attached, detached, replaced or relinked) is seen by the
// next walk.
TEST_F(RenderWalkTest, ASubtreeWithoutMeshesIsWalkedAgainOnceItsShapeChanges) {
  struct Tree {
    VornObject* root;
    VornObject* a;  // root -> a -> b -> c, no meshes
    VornObject* b;
    VornObject* c;
    VornObject* spare;  // a detached node with the mesh
    CountingNode* own;  // a detached node type with its own Render
    RecordingMesh* mesh;
  };
  struct Case {
    const char* change;
    void (*apply)(Tree& t);
    std::vector<const char*> drawn;
    int ownRenders;
  };
  const Case cases[] = {
      {"nothing", [](Tree&) {}, {}, 0},
      {"a mesh on the deepest node", [](Tree& t) { t.c->SetRenderable(t.mesh); }, {"c"}, 0},
      {"a meshed node attached below", [](Tree& t) { t.spare->AttachTo(t.b); }, {"spare"}, 0},
      {"a node with its own Render attached", [](Tree& t) { t.own->AttachTo(t.c); }, {}, 1},
      {"a meshed node put in the place of a bare one", [](Tree& t) { t.b->ReplaceWith(t.spare); }, {"spare"}, 0},
      {"a meshed chain detached and attached again",
       [](Tree& t) {
         t.c->SetRenderable(t.mesh);
         t.b->AddRef();
         t.b->Detach();
         t.root->Render(0);  // drawn without the chain: nothing
         t.b->AttachTo(t.a);
         t.b->Release();
       },
       {"c"},
       0},
      {"a parent link cleared by hand",
       [](Tree& t) {
         // Still in b's list: walked as a child, it refreshes its hidden
         // state as a node without a parent does.
         t.c->SetParent(nullptr);
         t.c->flags |= VornObject::kFlagHiddenChanged;
       },
       {},
       0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.change);
    CConsoleRenderer renderer;
    Tree t{Node("root"), Node("a"), Node("b"), Node("c"), Node("spare"), new CountingNode(CrcString(0, "own")),
           new RecordingMesh};
    t.a->AttachTo(t.root);
    t.b->AttachTo(t.a);
    t.c->AttachTo(t.b);
    t.spare->SetRenderable(t.mesh);
    t.root->Render(0);
    ASSERT_TRUE(t.mesh->drawn.empty());
    k.apply(t);
    t.mesh->drawn.clear();
    t.root->Render(0);
    std::vector<uint32_t> expected;
    for (const char* name : k.drawn) expected.push_back(CrcString(0, name));
    EXPECT_EQ(t.mesh->drawn, expected);
    EXPECT_EQ(t.own->renders, k.ownRenders);
    EXPECT_FALSE(t.c->flags & VornObject::kFlagHiddenChanged);

    // Faded, under an excluded root, the first node queues itself whole.
    t.mesh->drawn.clear();
    t.root->flags |= VornObject::kFlagExcluded;
    renderer.SetTintColour(0x80FFFFFFu);
    t.root->Render(0);
    EXPECT_TRUE(t.mesh->drawn.empty());
    ASSERT_EQ(renderer.GetDrawList(kWholeNodeList).count, 1);
    EXPECT_EQ(renderer.ListEntry(kWholeNodeList, 0)->node, t.a);
    renderer.EndFrame();

    for (VornObject* n : {t.a, t.b, t.c, t.spare, static_cast<VornObject*>(t.own)}) n->Release();
    t.root->Release();
    t.mesh->Release();
  }
}

TEST(SceneGraphTransforms, MeasuredBoundsHoldEveryDescendantAndLeaveTheStoredOnes) {
  VornObject* root = Node("root");
  VornObject* shown = Node("shown");
  VornObject* hidden = Node("hidden");
  VornObject* empty = Node("empty");
  for (VornObject* child : {shown, hidden, empty}) child->AttachTo(root);
  auto* mesh = new VornMesh;
  mesh->halfExtents = Vector3{1, 1, 1};
  shown->SetRenderable(mesh);
  hidden->SetRenderable(mesh);
  hidden->SetHidden(true);
  shown->Local().m[13] = 5.0f;
  hidden->Local().m[13] = -5.0f;
  // A node with nothing to draw, far off: its origin must not stretch the box.
  empty->Local().m[12] = 100.0f;
  Vector3 centre, half;
  float radius = 0.0f;
  ASSERT_TRUE(root->MeasureBounds(&centre, &half, &radius));
  // The hidden child counts too: it may be shown later.
  EXPECT_FLOAT_EQ(half.x, 1.0f);
  EXPECT_FLOAT_EQ(half.y, 6.0f);
  EXPECT_FLOAT_EQ(centre.x, 0.0f);
  EXPECT_FLOAT_EQ(centre.y, 0.0f);
  EXPECT_FLOAT_EQ(radius, std::sqrt(38.0f));
  for (const VornObject* n : {root, shown, hidden, empty}) EXPECT_EQ(n->box.radius, 0.0f) << "stored bounds unchanged";
  EXPECT_FALSE(empty->MeasureBounds(&centre, &half, &radius));
  EXPECT_EQ(radius, 0.0f);
  EXPECT_EQ(half.y, 0.0f);
  mesh->Release();
  for (VornObject* n : {shown, hidden, empty}) n->Release();
  root->Release();
}

TEST(SceneGraphTransforms, WorldMatricesAndBoundsFollowTheTree) {
  VornObject* root = Node("root");
  VornObject* child = Node("child");
  child->AttachTo(root);
  auto* mesh = new VornMesh;
  mesh->halfExtents = Vector3{1, 1, 1};
  mesh->radius = 1.7320508f;
  child->SetRenderable(mesh);
  root->Local().m[12] = 10.0f;
  child->Local().m[13] = 5.0f;
  root->UpdateWorldMatrix(true);
  EXPECT_FLOAT_EQ(child->world.m[12], 10.0f);
  EXPECT_FLOAT_EQ(child->world.m[13], 5.0f);
  EXPECT_FLOAT_EQ(child->ComputeWorldMatrix().m[12], 10.0f);

  root->UpdateBounds(true, true);
  EXPECT_TRUE(root->HasRenderable(true));
  EXPECT_FALSE(root->HasRenderable(false));
  // The root's box holds the child's box placed 5 up.
  EXPECT_FLOAT_EQ(root->box.halfExtents.y, 1.0f);
  EXPECT_FLOAT_EQ(root->box.centreOffset.y, 5.0f);
  EXPECT_GT(root->box.radius, 0.0f);
  mesh->Release();
  child->Release();
  root->Release();
}

}  // namespace
