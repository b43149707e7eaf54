// The level render on the recording device with the render targets made as
// start-up makes them: entries and their visibility records, deferred
// releases, set-up and teardown, "level.occ", the screen projection, entry
// lighting and the pass schedule.
#include "render/level_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "core/text/crc_string.h"
#include "effects/effects_services.h"
#include "net/net_session.h"
#include "platform/graphics/device_call.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/material_kinds.h"
#include "render/render_primitive.h"
#include "render/render_surface.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vorn_mesh.h"
#include "render/water_effect.h"
#include "shell/shell_services.h"

namespace {

// Fixture that runs each test on a device and renderer of its own. CLevelRender is one object
// shared by the whole test program, so it is emptied before and after every test; the device and
// renderer that were installed before are kept and put back.
class LevelRenderTest : public ::testing::Test {
 protected:
  // The device goes in before the renderer is built, because making the render targets needs a
  // device to work on. The level render's Init comes last, since it sets the sun and ambient
  // colour on the renderer.
  void SetUp() override {
    previous_device_ = platform::SetGraphicsDevice(&device_);
    previous_renderer_ = SetRenderer(nullptr);
    renderer_ = std::make_unique<CConsoleRenderer>();
    const uint32_t config[3] = {0, 1, 0};
    renderer_->CreateRenderTargets(config);
    // Whatever an earlier test left in the shared level render goes first, so Init starts from no
    // entries, no records and no materials.
    Level().Unload();
    Level().Reset();
    Level().Init();
  }
  // Undone in reverse: the level render drops its references while the nodes still exist, then the
  // test drops its own, and the renderer is destroyed while its device is still installed. Putting
  // the old device back earlier would have the resources released on the wrong device.
  void TearDown() override {
    Level().Unload();
    Level().Reset();
    // The last reference of the test's own; a node attached to a parent lives on until the parent
    // lets go of it too.
    for (VornObject* node : made_) node->Release();
    CWater::Get().Reset();
    renderer_->ReleaseLevel();
    renderer_->ReleaseLevelStateCaches();
    renderer_.reset();
    SetRenderer(previous_renderer_);
    platform::SetGraphicsDevice(previous_device_);
  }
  static CLevelRender& Level() { return CLevelRender::Get(); }
  // A node this test holds one reference on.
  VornObject* Node(const char* name, VornObject* parent = nullptr) {
    // A new node starts with one reference, which made_ holds until TearDown. AttachTo adds the
    // parent's on top, so reference counts in the tests are compared with a value read beforehand
    // rather than with a fixed number.
    auto* node = new VornObject(CrcString(0, name));
    if (parent != nullptr) node->AttachTo(parent);
    made_.push_back(node);
    return node;
  }
  // A node whose mesh the node's own render walk leaves out.
  VornObject* DrawableNode(const char* name, VornObject* parent) {
    VornObject* node = Node(name, parent);
    auto* mesh = new VornMesh;
    // Disabled or not, the mesh still makes this a drawable node for AddObject, which counts it in
    // node_count and gives it a visibility record.
    mesh->flags = VornMesh::kFlagDisabled;
    node->SetRenderable(mesh);
    // The node keeps its own reference on the mesh, so the one from new is given back here.
    mesh->Release();
    return node;
  }
  // An object with three drawable nodes.
  VornObject* ObjectWithThreeNodes(const char* name) {
    // The root itself has no mesh, so an entry for this object counts three nodes, not four.
    VornObject* object = Node(name);
    for (const char* n : {"a", "b", "c"}) DrawableNode(n, object);
    return object;
  }
  // Walks the record list as it stands, removed records included. Those have a null node, so a
  // caller has to check IsRemoved before following it.
  std::vector<const VisibilityTestRecord*> Records() const {
    std::vector<const VisibilityTestRecord*> out;
    for (const VisibilityTestRecord* r = Level().FirstRecord(); r != nullptr; r = r->next) out.push_back(r);
    return out;
  }

  // Declared before the renderer, so that it would also be destroyed after it.
  platform::HeadlessGraphicsDevice device_;
  platform::IGraphicsDevice* previous_device_ = nullptr;
  CRenderer* previous_renderer_ = nullptr;
  std::unique_ptr<CConsoleRenderer> renderer_;
  std::vector<VornObject*> made_;
};

TEST_F(LevelRenderTest, InitSetsTheFixedSunAndAmbientAndMakesTheScreenMaterials) {
  // The direction has length one: 0.2764 + 0.4729 + 0.2507 = 1. It points the way the light
  // travels, hence the negative y.
  const float* sun = renderer_->SunDirection();
  EXPECT_NEAR(sun[0], 0.5257470f, 1e-6f);
  EXPECT_NEAR(sun[1], -0.6876588f, 1e-6f);
  EXPECT_NEAR(sun[2], 0.5007150f, 1e-6f);
  EXPECT_FLOAT_EQ(renderer_->AmbientColour()[0], 0.09864f);
  EXPECT_FLOAT_EQ(Level().FixedLight(0).colour[1], 0.4506f);
  // The fixed light stands 500 units back against the sun's direction: y = -0.6876588 x -500 =
  // 343.83, above the level.
  EXPECT_FLOAT_EQ(Level().FixedLight(0).position[1], -0.6876588f * -500.0f);
  EXPECT_EQ(Level().mask_word, 0xFFFFu);
  for (int i = 0; i < 3; ++i) EXPECT_NE(Level().ScreenMaterial(i), nullptr) << i;
  ASSERT_NE(Level().ScreenQuad(), nullptr);
  EXPECT_EQ(Level().ScreenQuad()->formatWord, 0x401u);
  // As a fan, four corners are enough for the quad's two triangles.
  EXPECT_EQ(Level().ScreenQuad()->type, uint32_t{CRenderPrimitive::kTriangleFan});
}

// There is no check for duplicates: adding an object again makes a second entry with references
// and a group record of its own. RemoveObject then marks the first entry of the object that is not
// yet marked, so it takes one call for each add, and a further call returns false.
TEST_F(LevelRenderTest, EntriesTakeAReferenceAndAnObjectAddedTwiceIsRemovedOnceAtATime) {
  VornObject* object = Node("crate");
  const int32_t refs = object->RefCount();
  ASSERT_TRUE(Level().AddObject(object, 0x2));
  ASSERT_TRUE(Level().AddObject(object, 0x2));
  EXPECT_EQ(Level().EntryCount(), 2u);
  EXPECT_EQ(object->RefCount(), refs + 2 + 2);  // two entries, two group records
  // The object has no mesh, so its only records are the two group records.
  EXPECT_EQ(Records().size(), 2u);
  EXPECT_TRUE(Level().RemoveObject(object));
  // Removing only sets a flag; the entry keeps its slot until the next FrameUpdate. That is why
  // the object added below lands at index 2.
  EXPECT_NE(Level().Entry(0)->flags & LevelRenderEntry::kRemoved, 0u);
  EXPECT_EQ(Level().Entry(1)->flags & LevelRenderEntry::kRemoved, 0u);
  EXPECT_TRUE(Level().RemoveObject(object));
  EXPECT_FALSE(Level().RemoveObject(object));
  // A caller's drawn, shadow and removed bits are not taken.
  ASSERT_TRUE(Level().AddObject(Node("other"), 0x704));
  // 0x704 without the bits 0x700 is 0x4. Those three bits belong to the level render, and a caller
  // who could set them might add an entry that already counts as removed.
  EXPECT_EQ(Level().Entry(2)->flags, 0x4u);
  // A single-node entry starts at the largest float, a place no object stands at, so its first
  // lighting update takes it as moved and casts a shadow ray.
  EXPECT_EQ(Level().Entry(2)->light_test_position[0], 3.4028235e38f);
}

// Shows how AddObject turns entry flags into records. Bit 0x2 asks for a group record for the
// whole object, bit 0x4 cuts the per-node records down to one and pairs it with the group, and bit
// 0x40 leaves 0x80 out of the group's flags (0xA4 becomes 0x24). With three drawable nodes, 0x2
// gives 1 + 3 = 4 records and 0x6 gives 1 + 1 = 2.
TEST_F(LevelRenderTest, RecordsOfGroupsAndDrawableNodesFollowTheEntryFlags) {
  struct Case {
    uint32_t flags;
    size_t records;
    uint32_t group_flags;  // 0: no group record
    int paired;
  };
  const Case cases[] = {
      {0x6, 2, 0xA4, 1},   // one per-node record, paired with the group
      {0x2, 4, 0xA4, 0},   // three unpaired per-node records beside the group
      {0x0, 3, 0, 0},      // no group, three unpaired per-node records
      {0x42, 4, 0x24, 0},  // without the visible-run hold
  };
  for (const Case& c : cases) {
    // The level render is emptied for each case, or the records of the case before would be
    // counted as well.
    Level().Unload();
    Level().Reset();
    Level().Init();
    VornObject* object = ObjectWithThreeNodes("object");
    ASSERT_TRUE(Level().AddObject(object, c.flags));
    EXPECT_EQ(Level().Entry(0)->node_count, 3) << c.flags;
    const auto records = Records();
    ASSERT_EQ(records.size(), c.records) << c.flags;
    int paired = 0;
    for (const VisibilityTestRecord* r : records) {
      if (r->IsPerNode()) {
        // A per-node record carries the group's 0xA4 plus 0x10, whichever flags the entry has.
        EXPECT_EQ(r->flags, 0xB4u);
        // Partners are counted from the per-node side only, so a pair counts once.
        if (r->partner != nullptr) ++paired;
      }
    }
    EXPECT_EQ(paired, c.paired) << c.flags;
    if (c.group_flags != 0) {
      EXPECT_FALSE(records.front()->IsPerNode()) << "group records lead the list";
      EXPECT_EQ(records.front()->flags, c.group_flags);
      EXPECT_EQ(records.front()->node, object);
    }
    // Any entry with records brings the geometry for the visibility tests into being, with or
    // without a group record.
    EXPECT_TRUE(Level().VisibilityGeometryMade());
  }
}

// Two ways to remove: RemoveObject takes the records of the object and of the nodes below it,
// RemoveVisibilityRecords those of one node. Either way no record may keep a partner link to a
// removed one.
TEST_F(LevelRenderTest, RemovingAnObjectRemovesTheRecordsOfItsNodesAndSeversPartners) {
  VornObject* loose = ObjectWithThreeNodes("loose");
  VornObject* single = ObjectWithThreeNodes("single");
  ASSERT_TRUE(Level().AddObject(loose, 0x2));
  ASSERT_TRUE(Level().AddObject(single, 0x6));
  VornObject* first_node = static_cast<VornObject*>(loose->FirstChild());
  // Read after AddObject, so it includes the reference held by the node's visibility record; that
  // is the one that goes at once on removal.
  const int32_t node_refs = first_node->RefCount();
  EXPECT_TRUE(Level().RemoveObject(loose));
  EXPECT_EQ(first_node->RefCount(), node_refs - 1);
  // Removed records may still be in the list, but they hold neither node nor partner, so nothing
  // can be reached through them.
  for (const VisibilityTestRecord* r : Records()) {
    if (r->IsRemoved()) {
      EXPECT_EQ(r->node, nullptr);
      EXPECT_EQ(r->partner, nullptr);
    }
  }
  // The single-node entry's per-node record goes alone: both links go.
  VornObject* single_node = static_cast<VornObject*>(single->FirstChild());
  // The lookup by the object finds the group record; the lookup by the child node finds the
  // per-node one.
  VisibilityTestRecord* group = Level().FindVisibilityRecord(single);
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->partner, nullptr);
  EXPECT_TRUE(Level().RemoveVisibilityRecords(single_node));
  // The group record outlives its partner, so its link has to be cleared or it would point at a
  // removed record.
  EXPECT_EQ(group->partner, nullptr);
  EXPECT_FALSE(group->IsRemoved());
  EXPECT_EQ(Level().FindVisibilityRecord(single_node), nullptr);
}

// The call looks for a group record of the given object and passes the change on to its partner. A
// node that has only a per-node record is left as it is.
TEST_F(LevelRenderTest, MarkEntryDynamicHoldsAGroupRecordVisibleAndLeavesPerNodeRecords) {
  VornObject* object = ObjectWithThreeNodes("object");
  ASSERT_TRUE(Level().AddObject(object, 0x6));
  VisibilityTestRecord* group = Level().FindVisibilityRecord(object);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->flags, 0xA4u);
  Level().MarkEntryDynamic(object);
  // The bits 0xA40 are added to both: 0xA4 becomes 0xAE4 for the group, and 0xB4 becomes 0xAF4 for
  // the partner.
  EXPECT_EQ(group->flags, 0xAE4u);
  EXPECT_EQ(group->partner->flags, 0xAF4u);
  // Only per-node records: nothing changes.
  VornObject* other = ObjectWithThreeNodes("other");
  ASSERT_TRUE(Level().AddObject(other, 0x0));
  VornObject* node = static_cast<VornObject*>(other->FirstChild());
  Level().MarkEntryDynamic(node);
  EXPECT_EQ(Level().FindVisibilityRecord(node)->flags, 0xB4u);
}

// DeferRelease takes over a reference the caller already holds and adds none. Each update counts
// one level frame; the first two leave the object alone and the third releases it.
TEST_F(LevelRenderTest, ADeferredReleaseLetsGoInTheThirdLevelFrame) {
  VornObject* object = Node("debris");
  // The reference to be handed over. Without it the deferred release would use up the one made_
  // gives back in TearDown.
  object->AddRef();
  const int32_t refs = object->RefCount();
  Level().DeferRelease(object);
  Level().UpdateDeferredReleases();
  Level().UpdateDeferredReleases();
  EXPECT_EQ(object->RefCount(), refs);
  Level().UpdateDeferredReleases();
  EXPECT_EQ(object->RefCount(), refs - 1);
  EXPECT_EQ(Level().DeferredCount(), 0u);
}

TEST_F(LevelRenderTest, TheEntryArrayRefusesTheObjectPastItsCapacity) {
  VornObject* object = Node("many");
  // One object fills the whole array, since duplicates are allowed. With flags 0 and no mesh it
  // makes no visibility records, so only the entry capacity is put to the test.
  for (uint32_t i = 0; i < CLevelRender::kEntryCapacity; ++i) ASSERT_TRUE(Level().AddObject(object, 0));
  const int32_t refs = object->RefCount();
  EXPECT_FALSE(Level().AddObject(object, 0));
  // A refused add must leave no reference behind, as there is no entry that would ever release it.
  EXPECT_EQ(object->RefCount(), refs);
  EXPECT_EQ(Level().EntryCount(), CLevelRender::kEntryCapacity);
}

// The tree is root with the children match and sibling, and nested below match. Collecting by
// 0x2000 stops descending at a match, so it returns match and sibling but not nested.
TEST_F(LevelRenderTest, FindsAndCollectionsOfNodes) {
  VornObject* root = Node("root");
  VornObject* match = Node("match", root);
  match->flags = 0x2000;
  Node("nested", match)->flags = 0x2000;
  VornObject* sibling = Node("sibling", root);
  // Holds both 0x2000 and 0x4000: it is collected with the first and is the only node the search
  // for the second can find.
  sibling->flags = 0x6000;
  std::vector<VornObject*> out;
  EXPECT_TRUE(CLevelRender::CollectNodesWithFlags(root, 0x2000, out));
  EXPECT_EQ(out.size(), 2u) << "nothing below a match is collected";
  ASSERT_TRUE(Level().AddObject(root, 0));
  // The entry is now marked but still in its slot, since no FrameUpdate has run. With a null root
  // the search by name goes through the entries, this one included.
  EXPECT_TRUE(Level().RemoveObject(root));
  EXPECT_EQ(Level().FindNodeByName(nullptr, CrcStringConst("nested")), match->FirstChild())
      << "removed entries are searched too";
  EXPECT_EQ(CLevelRender::FindNodeWithFlags(root, 0x4000), sibling);
}

// Fills the level render with one of each kind of thing it holds, then checks that Unload and
// Reset bring all reference counts back to where they were, and that both can run again on an
// empty level render.
TEST_F(LevelRenderTest, UnloadAndResetLeaveNothingAndInitMakesTheMaterialsAgain) {
  VornObject* object = ObjectWithThreeNodes("object");
  const int32_t refs = object->RefCount();
  ASSERT_TRUE(Level().AddObject(object, 0x6));
  VornObject* occluder = Node("occluder");
  Level().AddOccluderNode(occluder);
  // Adding a node as an occluder hides it, so it is not drawn as ordinary geometry.
  EXPECT_NE(occluder->flags & VornObject::kFlagHidden, 0u);
  // A count of zero is accepted and still makes a mesh, so there is something for the teardown to
  // release.
  const uint8_t occ[8] = {'O', 'C', 'C', '1', 0, 0, 0, 0};
  ASSERT_TRUE(Level().LoadOccluderMesh(occ, sizeof occ));
  const uint8_t ltr[8] = {'L', 'G', 'T', '2', 0, 0, 0, 0};
  EXPECT_TRUE(Level().LoadLightTree(ltr, sizeof ltr));
  Level().Unload();
  Level().Reset();
  EXPECT_EQ(object->RefCount(), refs);
  // Only the test's own reference is left.
  EXPECT_EQ(occluder->RefCount(), 1);
  EXPECT_EQ(Level().EntryCount(), 0u);
  EXPECT_EQ(Level().FirstRecord(), nullptr);
  EXPECT_EQ(Level().OccluderMesh(), nullptr);
  EXPECT_EQ(Level().LightTree(), nullptr);
  EXPECT_FALSE(Level().VisibilityGeometryMade());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Level().ScreenMaterial(i), nullptr);
  // Test indices start over at 1, not 0.
  EXPECT_EQ(Level().NextTestIndex(), 1u);
  // A second Unload and Reset release nothing twice.
  Level().Unload();
  Level().Reset();
  Level().Init();
  for (int i = 0; i < 3; ++i) EXPECT_NE(Level().ScreenMaterial(i), nullptr);
}

// Builds the start of a file: the four magic characters without their terminator, then each word
// with its low byte first, so 6 becomes 06 00 00 00.
std::vector<uint8_t> Bytes(const char* magic, std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out(magic, magic + 4);
  for (uint32_t w : words)
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(w >> (8 * k)));
  return out;
}
// Low byte first as well, the order the 16-bit indices have in the file.
void AppendU16(std::vector<uint8_t>& out, std::initializer_list<uint16_t> values) {
  for (uint16_t v : values) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
}
// Appends count rising values from first on, so a test can tell by a value which place in the file
// it was read from.
void AppendFloats(std::vector<uint8_t>& out, int count, float first) {
  for (int i = 0; i < count; ++i) {
    const float f = first + static_cast<float>(i);
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    out.insert(out.end(), b, b + 4);
  }
}

// Each file goes through the parser alone and through the level render's loader, which have to
// agree. An accepted file gives a mesh even when it is empty; a refused one gives a reason, no
// partial data and no mesh.
TEST_F(LevelRenderTest, OccluderMeshFilesAreReadOrRefusedByTheirSizes) {
  // Six indices and four vertices: a 20-byte header, 12 bytes of indices and 48 bytes of
  // positions, 80 bytes in all.
  std::vector<uint8_t> occ2 = Bytes("OCC2", {6, 4, 0, 0});
  AppendU16(occ2, {0, 1, 2, 2, 1, 3});
  AppendFloats(occ2, 12, 100.0f);
  // The count is in triangles: 2 triangles are 6 corners, or 18 floats.
  std::vector<uint8_t> two = Bytes("OCC1", {2});
  AppendFloats(two, 18, 0.0f);
  // One byte short of what its count asks for, which is enough to be refused.
  std::vector<uint8_t> truncated = two;
  truncated.pop_back();
  // The sizes add up here (26 + 24 bytes), so only the check of the indices can refuse it: with
  // two vertices the highest valid index is 1, and the last one is 2.
  std::vector<uint8_t> past_v = Bytes("OCC2", {3, 2, 0, 0});
  AppendU16(past_v, {0, 1, 2});
  AppendFloats(past_v, 6, 0.0f);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool accepted;
    size_t vertices;
    size_t indices;
  };
  // Two cases guard the arithmetic. 0x80000000 indices of two bytes each come to 2^32 bytes, which
  // is 0 in 32 bits, so a size worked out in 32 bits would look small. 43691 triangles need 131073
  // corners, more than 16 bits can count.
  const Case cases[] = {
      {"OCC1 n = 0", Bytes("OCC1", {0}), true, 0, 0},
      {"OCC1 n = 2", two, true, 6, 0},
      {"OCC2 i = 6, v = 4", occ2, true, 4, 6},
      {"truncated OCC1", truncated, false, 0, 0},
      {"index past v", past_v, false, 0, 0},
      {"counts that wrap", Bytes("OCC2", {0x80000000u, 4, 0, 0}), false, 0, 0},
      {"more corners than a primitive holds", Bytes("OCC1", {43691}), false, 0, 0},
      {"other magic", Bytes("OCC3", {0}), false, 0, 0},
      {"header only", std::vector<uint8_t>{'O', 'C', 'C', '1'}, false, 0, 0},
  };
  for (const Case& c : cases) {
    OccluderMeshData mesh;
    std::string why;
    EXPECT_EQ(ParseOccluderMesh(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), &mesh, &why), c.accepted)
        << c.name << ": " << why;
    // A refused file has 0 in both columns: the parser must not leave behind what it read before
    // it gave up.
    EXPECT_EQ(mesh.positions.size() / 3, c.vertices) << c.name;
    EXPECT_EQ(mesh.indices.size(), c.indices) << c.name;
    EXPECT_EQ(Level().LoadOccluderMesh(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.accepted) << c.name;
    // The level render is not emptied between cases, so a refused load also has to drop the mesh
    // that an accepted case before it left.
    EXPECT_EQ(Level().OccluderMesh() != nullptr, c.accepted) << c.name;
    if (!c.accepted) {
      EXPECT_FALSE(why.empty()) << c.name;
    }
  }
  // The OCC2 vertices are read from offset 20 + 2i = 32.
  OccluderMeshData mesh;
  std::string why;
  ASSERT_TRUE(ParseOccluderMesh(occ2.data(), static_cast<uint32_t>(occ2.size()), &mesh, &why));
  // Reading 100, the first value appended, shows that the index block was skipped by its exact
  // length.
  EXPECT_EQ(mesh.positions[0], 100.0f);
  EXPECT_EQ(mesh.indices[5], 3);
  // A second load replaces the first mesh.
  ASSERT_TRUE(Level().LoadOccluderMesh(occ2.data(), static_cast<uint32_t>(occ2.size())));
  // The two formats differ in kind: OCC2 is an indexed strip over shared vertices, OCC1 a plain
  // list with three vertices for each triangle.
  EXPECT_EQ(Level().OccluderMesh()->type, uint32_t{CRenderPrimitive::kTriangleStrip});
  EXPECT_EQ(Level().OccluderMesh()->VertexCount(), 4u);
  ASSERT_TRUE(Level().LoadOccluderMesh(two.data(), static_cast<uint32_t>(two.size())));
  EXPECT_EQ(Level().OccluderMesh()->type, uint32_t{CRenderPrimitive::kTriangleList});
  EXPECT_EQ(Level().OccluderMesh()->VertexCount(), 6u);
}

// Pixel x maps to 2x / 640 - 1 and pixel y to 1 - 2y / 480. Pixel rows count downward while device
// y points up, so (0, 0) is the upper left corner (-1, 1) and (320, 240) the centre.
TEST_F(LevelRenderTest, ScreenProjectionPutsPixelCornersOnTheScreenCorners) {
  SetupScreenProjection(640, 480);
  struct Case {
    float x, y;
    float ndc_x, ndc_y;
  };
  const Case cases[] = {{0, 0, -1, 1}, {640, 480, 1, -1}, {320, 240, 0, 0}, {640, 0, 1, 1}};
  for (const Case& c : cases) {
    float out[3];
    const float point[3] = {c.x, c.y, 0.0f};
    renderer_->WorldToDevice(out, point);
    EXPECT_NEAR(out[0], c.ndc_x, 1e-5f) << c.x << "," << c.y;
    EXPECT_NEAR(out[1], c.ndc_y, 1e-5f) << c.x << "," << c.y;
  }
}

// Bit 0x4 is the only difference between the two entries. Without it an entry takes the ambient
// colour and casts no ray; with it the entry is tested against the sun and joins the lit list.
// Both end up with the shared set 1.
TEST_F(LevelRenderTest, EntriesWithoutTheSingleNodeFlagTakeTheAmbientColourAndStayOffTheLitList) {
  VornObject* plain = Node("plain");
  VornObject* single = Node("single");
  ASSERT_TRUE(Level().AddObject(plain, 0x10));
  ASSERT_TRUE(Level().AddObject(single, 0x14));
  // The count is compared as a difference, so rays cast earlier do not matter.
  const uint32_t rays = Level().ShadowRaysCast();
  Level().UpdateEntryLighting(0.033f);
  EXPECT_EQ(Level().VisibleCount(), 2u);
  ASSERT_EQ(Level().LitCount(), 1u);
  EXPECT_EQ(Level().LitEntry(0)->object, single);
  const LevelRenderEntry& p = *Level().Entry(0);
  EXPECT_EQ(p.light_set, 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(p.light_colour[k], renderer_->AmbientColour()[k]);
  // The single-node entry was tested once: it stood at FLT_MAX.
  EXPECT_EQ(Level().ShadowRaysCast(), rays + 1);
  const LevelRenderEntry& s = *Level().Entry(1);
  EXPECT_EQ(s.light_set, 1);
  // With nothing loaded that could block the ray, the entry is in full sun from its first update,
  // without a blend.
  EXPECT_EQ(s.light_colour[0], renderer_->SunColour()[0]);
  // It has not moved: no new ray.
  Level().EmptyFrameLists();
  // The second update is at the same position as the first, so the stored ray position matches and
  // the earlier result stands.
  Level().UpdateEntryLighting(0.033f);
  EXPECT_EQ(Level().ShadowRaysCast(), rays + 1);
}

// Walks an entry from the sun into the shadow. The light set shows the state: 1 settled in the
// sun, 3 while the colour is blending, 0 settled in the shadow.
TEST_F(LevelRenderTest, AShadowedEntryBlendsAndSnapsOntoTheShadowTarget) {
  VornObject* single = Node("single");
  ASSERT_TRUE(Level().AddObject(single, 0x14));
  // The first update casts the ray and stores its position. Without it the next update would cast
  // one and overwrite the shadow bit set by hand below.
  Level().UpdateEntryLighting(0.033f);
  LevelRenderEntry& e = *Level().Entry(0);
  // Stand the entry in shadow from now on: its ray position is kept.
  e.flags |= LevelRenderEntry::kInShadow;
  // In shadow the sun's colour is scaled by the renderer's shadow scale.
  const float target = renderer_->SunColour()[0] * renderer_->ShadowScale();
  int frames = 0;
  // The limit of 400 frames, about 13 seconds of level time, turns a blend that never settles into
  // a failure instead of an endless loop.
  while (e.light_set != 0 && frames < 400) {
    Level().EmptyFrameLists();
    Level().UpdateEntryLighting(0.033f);
    if (frames == 0) {
      EXPECT_EQ(e.light_set, 3) << "in transition it wants a set of its own";
    }
    ++frames;
  }
  EXPECT_LT(frames, 400);
  // Compared exactly: a blend that only came nearer each frame might never reach the target, so
  // this holds because the colour snaps onto it once close.
  EXPECT_EQ(e.light_colour[0], target);
  EXPECT_EQ(e.light_colour[3], renderer_->ShadowScale());
}

// A settled entry can share a set, but one that a point light reaches needs its own, numbered from
// 3 up, because the set lists the lights.
TEST_F(LevelRenderTest, LightSetsForEntriesInTransitionAndNearPointLights) {
  VornObject* single = Node("single");
  ASSERT_TRUE(Level().AddObject(single, 0x14));
  // Whether a light reaches an entry depends on the radius of the entry's box, so the node, which
  // has no mesh, is given one.
  single->box.radius = 1.0f;
  LevelLightDescription point;
  point.type = 1;
  point.range = 5.0f;
  point.colour[0] = 1.0f;
  Level().ApplyLevelLightData(point);
  LevelLightDescription tiny = point;
  tiny.range = 0.1f;
  Level().ApplyLevelLightData(tiny);
  Level().UpdateEntryLighting(0.033f);
  // Runs after UpdateEntryLighting: the sets are filled from the lit list and the entry colours
  // that update has just worked out.
  Level().AssignLightSets(0.033f);
  const LevelRenderEntry& e = *Level().Entry(0);
  ASSERT_GE(e.light_set, 3);
  const LightSet& set = renderer_->GetLightSet(e.light_set);
  EXPECT_EQ(set.count, 1u) << "the light of radius 0.1 lights nothing";
  // The light's range travels as the fourth component of its position.
  EXPECT_EQ(set.lights[0]->position[3], 5.0f);
  EXPECT_EQ(set.colour[0], e.light_colour[0]);
}

// An explosion's light (radius 5, one second) lights the single-node entry
// 3 units away while its shrinking radius still reaches it, then leaves the
// list; a light without the entry bit, or one beyond reach, lights nothing.
TEST_F(LevelRenderTest, ATimedLightLightsTheEntriesItReachesUntilItEnds) {
  VornObject* single = Node("single");
  ASSERT_TRUE(Level().AddObject(single, 0x14));
  // With this radius the light, 3 units off, has to reach only 2 units to touch the entry.
  single->box.radius = 1.0f;
  const float colour[4] = {1.5f, 1.0f, 0.3f, 1.0f};
  const float at[3] = {3.0f, 0.0f, 0.0f};
  DynamicLight* flash = Level().AddLight(colour, nullptr, at, 5.0f, 1.0f);
  const float far[3] = {30.0f, 0.0f, 0.0f};
  // 30 units off with a radius of 5, this one never comes near the entry.
  Level().AddLight(colour, nullptr, far, 5.0f, 1.0f);
  DynamicLight* geometry_only = Level().AddLight(colour, nullptr, at, 5.0f, 1.0f);
  // Same place and radius as the flash, so only the cleared bit keeps it out; if the bit were
  // ignored, the set would hold two lights.
  geometry_only->flags &= ~DynamicLight::kLightsEntries;
  struct Frame {
    float dt;
    bool lit;  // the radius of this frame (from the age before it) reaches 3 - 1
  };
  // Radii: 5 (age 0), 5 x (1 - 0.6^2) = 3.2 (age 0.6), 5 x (1 - 0.8^2) = 1.8
  // (age 0.8, short of the entry), then the second is over.
  const Frame frames[] = {{0.6f, true}, {0.2f, true}, {0.15f, false}, {0.1f, false}};
  // The test runs the steps of a frame by hand. The ages before each frame are 0, 0.6, 0.8 and
  // 0.95, and the last step takes them to 1.05, past the lights' one second.
  for (const Frame& f : frames) {
    Level().EmptyFrameLists();
    Level().UpdateEntryLighting(f.dt);
    Level().AssignLightSets(f.dt);
    const LevelRenderEntry& e = *Level().Entry(0);
    const LightSet& set = renderer_->GetLightSet(e.light_set);
    // Sets below 3 are shared and carry no point lights for this entry, so they count as 0.
    EXPECT_EQ(f.lit ? 1u : 0u, e.light_set >= 3 ? set.count : 0u) << f.dt;
    // The conditions are repeated so that a failed count above cannot lead to reading a light the
    // set does not have.
    if (f.lit && e.light_set >= 3 && set.count == 1) {
      EXPECT_EQ(set.lights[0], &flash->record);
    }
  }
  EXPECT_TRUE(Level().DynamicLights().empty()) << "all three lights had one second";
}

// FrameUpdate closes the gap of a removed entry with the last one, so [a, b, c] without a becomes
// [c, b]. The order is not kept, and an index or entry pointer from before the update may mean
// another object afterwards.
TEST_F(LevelRenderTest, TheFrameUpdateMovesTheLastEntryIntoARemovedOnesPlace) {
  VornObject* a = Node("a");
  VornObject* b = Node("b");
  VornObject* c = Node("c");
  for (VornObject* o : {a, b, c}) ASSERT_TRUE(Level().AddObject(o, 0));
  const int32_t refs = a->RefCount();
  EXPECT_TRUE(Level().RemoveObject(a));
  Level().FrameUpdate(0.033f);
  ASSERT_EQ(Level().EntryCount(), 2u);
  EXPECT_EQ(Level().Entry(0)->object, c);
  EXPECT_EQ(Level().Entry(1)->object, b);
  // The entry's reference goes only here, when its slot is freed, not already in RemoveObject.
  EXPECT_EQ(a->RefCount(), refs - 1);
  // Now the removed entry is itself the last one, so there is nothing to move into its place.
  EXPECT_TRUE(Level().RemoveObject(b));
  Level().FrameUpdate(0.033f);
  ASSERT_EQ(Level().EntryCount(), 1u);
  EXPECT_EQ(Level().Entry(0)->object, c);
}

// Slot 1 held an entry with three nodes before it was freed, slot 2 was never filled. The same
// kind of object added to each has to give equal fields, so nothing of the old node array, flags
// or lighting may show through.
TEST_F(LevelRenderTest, AnEntryReadsTheSameInASlotUsedBeforeAsInOneNeverUsed) {
  ASSERT_TRUE(Level().AddObject(ObjectWithThreeNodes("first"), 0x2));
  ASSERT_TRUE(Level().AddObject(ObjectWithThreeNodes("second"), 0x2));
  // The second entry moves into the first's slot and frees its own.
  EXPECT_TRUE(Level().RemoveObject(Level().Entry(0)->object));
  Level().FrameUpdate(0.033f);
  ASSERT_EQ(Level().EntryCount(), 1u);
  VornObject* used = Node("used");
  VornObject* fresh = Node("fresh");
  // The two stand at the same x, which an entry without the single-node bit takes as its light
  // test position when it is added.
  used->world.m[12] = fresh->world.m[12] = 7.0f;
  ASSERT_TRUE(Level().AddObject(used, 0x10));
  ASSERT_TRUE(Level().AddObject(fresh, 0x10));
  for (uint32_t i = 1; i <= 2; ++i) {
    const LevelRenderEntry* e = Level().Entry(i);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->object, i == 1 ? used : fresh);
    EXPECT_EQ(e->nodes, nullptr) << i;
    EXPECT_EQ(e->node_count, 0) << i;
    EXPECT_EQ(e->node_capacity, 0) << i;
    EXPECT_EQ(e->flags, 0x10u) << i;
    EXPECT_EQ(e->light_set, 0) << i;
    EXPECT_EQ(e->light_test_position[0], 7.0f) << i;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e->light_colour[k], 0.0f) << i;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(e->light_direction[k], renderer_->SunDirection()[k]) << i;
  }
}

// DrawFrame notes the locked states after each step. A lock that a step forgot to undo, or undid
// too early, shows up as a difference from the expected mask of that step.
TEST_F(LevelRenderTest, ThePassScheduleRunsItsStepsInOrderWithOnlyTheHeldStatesLockedBetweenSteps) {
  // The states each render mode locks of itself.
  uint64_t mode_locks[7] = {};
  for (uint32_t m = 1; m < 7; ++m) {
    renderer_->SetRenderMode(m);
    mode_locks[m] = CLevelRender::LockedStates(*renderer_);
    // Back to mode 0 each time, so that the locks of one mode are not counted for the next.
    renderer_->SetRenderMode(0);
  }
  renderer_->BeginFrame();
  Level().DrawFrame(0.033f);
  const auto& steps = Level().pass_steps;
  ASSERT_EQ(steps.size(), 25u);
  // Fog (20) is held to step 5, colour (54) and depth (7) writes to step
  // 10, colour writes from step 18 to 21; every other lock of a step is
  // undone within it.
  auto bits = [](std::initializer_list<int> states) {
    // One bit for each state number; the shift is done in 64 bits because state 54 would not fit
    // in 32.
    uint64_t b = 0;
    for (int s : states) b |= uint64_t{1} << s;
    return b;
  };
  const uint64_t fog = bits({20}), writes = bits({54, 7}), colour = bits({54});
  // held[i] belongs to step i + 1: entries 7 and 8 are steps 8 and 9, and step 10 has already let
  // the writes go.
  const uint64_t held[25] = {fog, fog, fog, fog, 0, 0, 0, writes, writes, 0, 0, 0, 0,
                             0,   0,   0,   0,   colour, colour, colour, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].step, i + 1);
    // The mode's own locks are masked out first, leaving just what the schedule itself holds
    // across steps.
    EXPECT_EQ(steps[i].locked & ~mode_locks[steps[i].mode], held[i]) << "after step " << i + 1;
  }
  EXPECT_EQ(renderer_->RenderMode(), 0u);
  // A lock left over here would carry into the next frame.
  EXPECT_EQ(CLevelRender::LockedStates(*renderer_), 0u);
  renderer_->EndFrame();
}

// The level draw's screen scale c95 is a surface's size over the screen's:
// the 256 x 256 blur surface over the 640 x 480 screen gives
// (0.4, 0.53333336), the back buffer (the screen's own size) (1, 1).
TEST_F(LevelRenderTest, TheScreenScaleIsTheSurfacesSizeOverTheScreens) {
  device_.SetRecordCalls(true);
  renderer_->BeginFrame();
  Level().DrawFrame(0.033f);
  renderer_->EndFrame();
  device_.SetRecordCalls(false);
  std::vector<std::pair<float, float>> scales;
  // The recorded call has the register first, with constant 95 appearing 96 higher, and its values
  // from the third word on. The size check keeps the reads of words 2 and 3 inside the call.
  for (const platform::DeviceCall& c : device_.Calls())
    if (c.op == platform::DeviceOp::kSetVertexConstants && c.args.size() >= 4 && c.args[0] == 95 + 96)
      scales.emplace_back(c.Float(2), c.Float(3));
  ASSERT_FALSE(scales.empty());
  const CRenderSurface* blur = renderer_->GetBlurTexture();
  ASSERT_NE(blur, nullptr);
  // The expected ratios hold only for these sizes, so a change of screen or blur size stops the
  // test here rather than at a puzzling ratio.
  ASSERT_EQ(renderer_->ScreenWidth(), 640u);
  ASSERT_EQ(renderer_->ScreenHeight(), 480u);
  ASSERT_EQ(blur->width, 256u);
  ASSERT_EQ(blur->height, 256u);
  bool blur_scale = false, back_scale = false;
  for (const auto& [x, y] : scales) {
    blur_scale = blur_scale || (x == 0.4f && y == 0.53333336f);
    back_scale = back_scale || (x == 1.0f && y == 1.0f);
  }
  EXPECT_TRUE(blur_scale);
  EXPECT_TRUE(back_scale);
}

// While a movie plays, the level is not drawn, but its entries are still gathered and counted for
// the frame.
TEST_F(LevelRenderTest, AMoviePlayingSkipsThePassScheduleButNotTheEntries) {
  ASSERT_TRUE(Level().AddObject(Node("object"), 0x10));
  CMovieManager::Get().used = 1;
  renderer_->BeginFrame();
  Level().DrawFrame(0.033f);
  // The movie manager is shared by the whole program, so its flag is put back as soon as the frame
  // is drawn.
  CMovieManager::Get().used = 0;
  EXPECT_TRUE(Level().pass_steps.empty());
  EXPECT_EQ(Level().VisibleCount(), 1u);
  renderer_->EndFrame();
}

// A node drawn whole from a draw list; it notes the render mode of each draw.
class ModeNotingNode : public VornObject {
 public:
  ModeNotingNode() : VornObject(CrcString(0, "mode_noting")) {}
  // Draws nothing; the order of the noted modes shows which passes went through the list the node
  // is in.
  void DrawItem(const DrawEntry&) override { modes.push_back(GetRenderer()->RenderMode()); }
  std::vector<uint32_t> modes;
};

// In a networked session the end level ("levels.mo_end", or the campaign
// "campaigns.mo_mp") leaves list 0 out of the light pass and the glow pass;
// "levels.hb" keeps them (it only leaves the mirrored lists out of the
// water's reflection). Outside a networked session the level's name is not
// read. A whole-node entry in list 0 is drawn in the glow pass (mode 6)
// besides the passes of modes 1 and 3, which every level draws. (The light
// pass, mode 2, draws only mesh entries, so it does not show here.)
TEST_F(LevelRenderTest, TheEndLevelOfANetworkedSessionLeavesList0OutOfTheLightAndGlowPasses) {
  // The game setup may or may not exist already. It is released at the end only if it was made
  // here, and the session mode and level id are put back in either case.
  const bool made_setup = CGameSetup::Get() == nullptr;
  CGameSetup* setup = made_setup ? CGameSetup::Create() : CGameSetup::Get();
  ASSERT_NE(setup, nullptr);
  CNetSession& session = CNetSession::Get();
  const uint32_t kept_mode = session.mode;
  const uint32_t kept_level = setup->LevelId();
  struct Case {
    uint32_t mode;
    const char* level;
    std::vector<uint32_t> modes;
  };
  const uint32_t alone = CNetSession::kModeIdle, networked = CNetSession::kModeInSession;
  // Hosting counts as networked just like being in a session, and a campaign can mark the end
  // level as well as a level can.
  const Case cases[] = {
      {alone, "levels.outpost", {1, 3, 6}},
      {alone, "levels.mo_end", {1, 3, 6}},
      {networked, "levels.outpost", {1, 3, 6}},
      {networked, "levels.mo_end", {1, 3}},
      {networked, "campaigns.mo_mp", {1, 3}},
      {networked, "levels.hb", {1, 3, 6}},
      {CNetSession::kModeHosting, "levels.mo_end", {1, 3}},
  };
  for (const Case& c : cases) {
    session.mode = c.mode;
    setup->SetLevelId(CrcString(0, c.level));
    // A new node for each case, so its list of modes starts empty.
    auto* node = new ModeNotingNode;
    renderer_->BeginFrame();
    // The entry is filled in after BeginFrame and before DrawFrame, so it is in list 0 when the
    // passes go through it.
    DrawEntry* entry = renderer_->AppendEntry(0, 0);
    ASSERT_NE(entry, nullptr);
    entry->node = node;
    entry->subset = kWholeNodeSubset;
    Level().DrawFrame(0.033f);
    renderer_->EndFrame();
    EXPECT_EQ(node->modes, c.modes) << c.level << " in session mode " << c.mode;
    // The number of steps stays the same: the end level leaves a list out of two passes, it does
    // not drop the passes.
    EXPECT_EQ(Level().pass_steps.size(), 25u);
    node->Release();
  }
  session.mode = kept_mode;
  setup->SetLevelId(kept_level);
  if (made_setup) CGameSetup::Release();
}

// The count asks for that many draws of the same quad. The factor lives in the shared sky object,
// so the clamped value is seen by later readers too.
TEST_F(LevelRenderTest, TheAntialiasFilterDrawsTheQuadCountTimesWithClampedTapWeights) {
  device_.SetRecordCalls(true);
  renderer_->BeginFrame();
  CSky::Get().antialias_factor = 0.4f;
  DrawAntialiasFilter(renderer_->TempTexture(), renderer_->BlurTexture(), 2);
  EXPECT_EQ(CSky::Get().antialias_factor, 0.25f) << "clamped and stored back";
  size_t draws = 0;
  const platform::DeviceCall* weights = nullptr;
  for (const platform::DeviceCall& call : device_.Calls()) {
    draws += call.op == platform::DeviceOp::kDrawVertices || call.op == platform::DeviceOp::kDrawIndexedVertices;
    // A later match replaces an earlier one, so this ends as the last setting of pixel constant 6:
    // its register and four floats, five words in all.
    if (call.op == platform::DeviceOp::kSetPixelConstant && !call.args.empty() && call.args[0] == 6) weights = &call;
  }
  EXPECT_EQ(draws, 2u);
  ASSERT_NE(weights, nullptr);
  ASSERT_EQ(weights->args.size(), 5u);
  // The clamped factor, not the 0.4 that was asked for, is what reaches the device.
  EXPECT_EQ(weights->Float(1), 0.25f);
  EXPECT_EQ(weights->Float(4), 0.0f);
  // The quad's fan goes round the target's edge.
  RenderItem item;
  ASSERT_TRUE(Level().ScreenQuad()->Lock(0, &item));
  const VertexCursor& p = item.cursors[RenderItem::kPosition];
  float corners[4][2];
  // Copies x and y only, before Unlock, since the cursor's address is good only while the quad is
  // locked.
  for (int v = 0; v < 4; ++v) std::memcpy(corners[v], p.address + v * p.stride, sizeof corners[v]);
  Level().ScreenQuad()->Unlock();
  // Going round the edge matters for a fan: its triangles 0-1-2 and 0-2-3 then cover the whole
  // target. Corners in crossing order would leave part of it undrawn.
  const float expected[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(corners[v][0], expected[v][0]) << v;
    EXPECT_EQ(corners[v][1], expected[v][1]) << v;
  }
  // The callback form draws with 0.08 and puts the factor back.
  CSky::Get().antialias_factor = 0.15f;
  DrawAntialiasFilterCallback(renderer_->TempTexture(), renderer_->BlurTexture(), 1);
  // The factor from before the call is back, unlike in the direct form, which keeps its clamped
  // value.
  EXPECT_EQ(CSky::Get().antialias_factor, 0.15f);
  renderer_->EndFrame();
}

}  // namespace

// What one level set for its drawing does not carry into the next: the
// level start puts the shadow scale, the tints, the per-draw values and the
// forced list back to their defaults and lets go of objects queued undrawn
// (the reference the queue held goes).
TEST_F(LevelRenderTest, TheLevelStartPutsTheRenderersPerLevelStateBack) {
  // Every value is set away from its default first, so that a reset StartLevel left out would
  // show.
  renderer_->SetShadowScale(0.9f);
  renderer_->SetTintColour(0x80FF0000u);
  renderer_->SetObjectTint(0x4000FF00u);
  renderer_->SetSecondaryColour(0x11223344u);
  renderer_->SetDrawDamage(0.75f);
  renderer_->SetEntryDistance(12.0f);
  renderer_->SetForcedList(true, 3);
  VornObject* queued = Node("queued");
  renderer_->QueueSorted(queued, 7);
  ASSERT_EQ(renderer_->SortedList().size(), 1u);
  // Read after queueing, so it includes the queue's reference; one less afterwards leaves the
  // test's own.
  const int32_t held = queued->RefCount();
  renderer_->StartLevel();
  EXPECT_EQ(renderer_->ShadowScale(), CRenderer::kDefaultShadowScale);
  EXPECT_EQ(renderer_->TintColour(), 0xFFFFFFFFu);
  EXPECT_EQ(renderer_->SecondaryColour(), 0u);
  EXPECT_EQ(renderer_->DrawDamage(), 0.0f);
  EXPECT_EQ(renderer_->EntryDistance(), 3.4028235e38f);  // the largest float: no distance
  EXPECT_TRUE(renderer_->SortedList().empty());
  EXPECT_EQ(renderer_->ObjectTint(), 0xFFFFFFFFu);
  EXPECT_EQ(queued->RefCount(), held - 1);
  // A sky that names no shadow scale now draws with the default one.
  EXPECT_EQ(renderer_->SunColour()[0] * renderer_->ShadowScale(), renderer_->SunColour()[0] * 0.5f);
}
