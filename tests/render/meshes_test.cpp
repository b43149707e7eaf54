#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"
#include "foundation/level/package_image.h"
#include "platform/clock/clock.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/geometry_buffer.h"
#include "render/headless_renderer_fixture.h"
#include "render/package_render_records.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/scene_node.h"
#include "render/vertex_heap.h"
#include "render/vorn_mesh.h"

namespace {

Matrix44 Translation(float x, float y, float z) {
  return Matrix44{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
}

TEST(MeshesTest, SkinWeightsAreBytesOver255WithTheRestOnTheThirdBone) {
  const Matrix44 skin[3] = {Translation(1, 0, 0), Translation(0, 2, 0), Translation(0, 0, 4)};
  const uint8_t bones[3] = {0, 1, 2};
  struct Case {
    uint8_t w0, w1;
    Vector3 expected;
  } const cases[] = {
      {255, 0, {1, 0, 0}},  // bone 0 alone
      {0, 255, {0, 2, 0}},
      {0, 0, {0, 0, 4}},
      {64, 64, {64.0f / 255.0f, 2.0f * 64.0f / 255.0f, 4.0f * (1.0f - 64.0f / 255.0f - 64.0f / 255.0f)}},
  };
  for (const Case& c : cases) {
    Vector3 p, n;
    VornSkinMesh::SkinVertex(skin, 3, bones, c.w0, c.w1, Vector3{0, 0, 0}, Vector3{0, 1, 0}, &p, &n);
    EXPECT_FLOAT_EQ(p.x, c.expected.x);
    EXPECT_FLOAT_EQ(p.y, c.expected.y);
    EXPECT_FLOAT_EQ(p.z, c.expected.z);
    EXPECT_NEAR(n.y, 1.0f, 1e-6f);  // translations do not move normals
  }
  // A bone index past the skeleton counts as the identity.
  const uint8_t missing[3] = {9, 9, 9};
  Vector3 p;
  VornSkinMesh::SkinVertex(skin, 3, missing, 255, 0, Vector3{5, 6, 7}, Vector3{0, 1, 0}, &p, nullptr);
  EXPECT_FLOAT_EQ(p.x, 5.0f);
}

TEST(MeshesTest, AMeshWithoutVerticesHasAllZeroBounds) {
  VornMesh mesh;
  mesh.halfExtents = Vector3{1, 2, 3};
  mesh.radius = 4;
  mesh.ComputeBounds();
  EXPECT_EQ(mesh.radius, 0.0f);
  EXPECT_EQ(mesh.halfExtents.y, 0.0f);
}

// A figure and its twin: binding through the twin finds each bone at its
// place in the twin's tree, whatever the order of the twin's bones.
TEST(MeshesTest, SkinBindsByIndexAndThroughATwin) {
  auto* root = new VornObject;
  auto* hip = new VornObject;
  auto* knee = new VornObject;
  root->SetNameHash(1);
  hip->SetNameHash(2);
  knee->SetNameHash(3);
  hip->AttachTo(root);
  knee->AttachTo(hip);
  auto* skin = new VornSkinMesh;
  const uint32_t indices[3] = {2, 0, 7};  // 7 is past the tree
  skin->SetBones(indices, 3, nullptr);
  root->SetRenderable(skin);
  skin->Bind(root, nullptr);
  EXPECT_EQ(skin->Bone(0), knee);
  EXPECT_EQ(skin->Bone(1), root);
  EXPECT_EQ(skin->Bone(2), nullptr);
  skin->UpdateSkinMatrices();
  EXPECT_EQ(skin->SkinMatrix(2).m[0], 1.0f);  // the missing bone draws as identity

  auto* copyRoot = static_cast<VornObject*>(root->Clone());
  ASSERT_NE(copyRoot, nullptr);
  auto* copied = dynamic_cast<VornSkinMesh*>(copyRoot->Renderable());
  ASSERT_NE(copied, nullptr);
  copied->Bind(copyRoot, root);
  ASSERT_NE(copied->Bone(0), nullptr);
  EXPECT_EQ(copied->Bone(0)->NameHash(), 3u);
  EXPECT_EQ(copied->Bone(1), copyRoot);

  // Rebinding from a skin of another bone count takes that count.
  VornSkinMesh other;
  const uint32_t one[1] = {1};
  other.SetBones(one, 1, nullptr);
  other.Bind(root, nullptr);
  copied->RebindFrom(other);
  EXPECT_EQ(copied->BoneCount(), 1);
  ASSERT_NE(copied->Bone(0), nullptr);
  EXPECT_EQ(copied->Bone(0)->NameHash(), 2u);
  copyRoot->Release();
  skin->Release();
  root->Release();
  hip->Release();
  knee->Release();
}

TEST(MeshesTest, AHiddenOrMissingPieceGetsAZeroMatrix) {
  auto* root = new VornObject;
  auto* a = new VornObject;
  auto* b = new VornObject;
  a->AttachTo(root);
  b->AttachTo(root);
  a->world = Translation(1, 2, 3);
  b->flags |= VornObject::kFlagHidden;
  auto* mesh = new VornPaletteMesh;
  const uint32_t pieces[3] = {0, 1, 40};
  mesh->SetPieces(pieces, 3);
  root->SetRenderable(mesh);
  mesh->Bind(root, nullptr);
  EXPECT_EQ(mesh->Piece(0), a);  // the palette mesh's own node is left out
  std::vector<Matrix44> matrices;
  mesh->PieceMatrices(&matrices);
  ASSERT_EQ(matrices.size(), 3u);
  EXPECT_EQ(matrices[0].m[12], 1.0f);
  EXPECT_EQ(matrices[1].m[0], 0.0f);
  EXPECT_EQ(matrices[2].m[15], 0.0f);
  mesh->Release();
  root->Release();
  a->Release();
  b->Release();
}

// A three-node figure skinned at two poses: at the bind pose every vertex
// stays where it is; with the knee turned a quarter about x, a vertex on the
// knee turns about the knee's joint, one on the hip stays, and one shared
// half and half lies between.
TEST(MeshesTest, SoftwareSkinningFollowsTheBonesFromTheBindPoseToASecondPose) {
  auto* root = new VornObject;
  auto* hip = new VornObject;
  auto* knee = new VornObject;
  hip->AttachTo(root);
  knee->AttachTo(hip);
  hip->world = Translation(0, 1, 0);
  knee->world = Translation(0, 0.5f, 0);
  auto* skin = new VornSkinMesh;
  const uint32_t indices[3] = {0, 1, 2};
  skin->SetBones(indices, 3, nullptr);
  root->SetRenderable(skin);
  skin->Bind(root, nullptr);
  struct Vertex {
    uint8_t bones[3];
    uint8_t w0, w1;
    Vector3 rest, turned;
  };
  const Vertex vertices[] = {
      {{2, 0, 0}, 255, 0, {0, 0.25f, 0}, {0, 0.5f, -0.25f}},  // on the knee
      {{1, 0, 0}, 255, 0, {0, 1.5f, 0}, {0, 1.5f, 0}},        // on the hip
      {{1, 2, 0}, 128, 127, {0, 0.25f, 0}, {0, 0.25f + 0.25f * 127.0f / 255.0f, -0.25f * 127.0f / 255.0f}},
  };
  for (int pose = 0; pose < 2; ++pose) {
    SCOPED_TRACE(pose);
    // The second pose turns the knee a quarter about x at its joint.
    if (pose == 1) knee->world = Matrix44{{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0.5f, 0, 1}};
    skin->UpdateSkinMatrices();
    for (const Vertex& v : vertices) {
      Vector3 p, n;
      VornSkinMesh::SkinVertex(skin->skinMatrices.data(), skin->BoneCount(), v.bones, v.w0, v.w1, v.rest,
                               Vector3{0, 1, 0}, &p, &n);
      const Vector3& want = pose == 0 ? v.rest : v.turned;
      EXPECT_NEAR(p.x, want.x, 1e-5f);
      EXPECT_NEAR(p.y, want.y, 1e-5f);
      EXPECT_NEAR(p.z, want.z, 1e-5f);
    }
  }
  // The knee's normal turns with it; the translation does not move it.
  Vector3 p, n;
  const uint8_t onKnee[3] = {2, 0, 0};
  VornSkinMesh::SkinVertex(skin->skinMatrices.data(), 3, onKnee, 255, 0, Vector3{0, 0, 0}, Vector3{0, 1, 0},
                           &p, &n);
  EXPECT_NEAR(n.z, 1.0f, 1e-6f);
  EXPECT_NEAR(n.y, 0.0f, 1e-6f);
  skin->Release();
  root->Release();
  hip->Release();
  knee->Release();
}

class PaletteRebuildTest : public ::testing::Test, protected HeadlessRendererFixture {
 protected:
  void SetUp() override {
    InstallRenderer();
  }
  void TearDown() override {
    RemoveRenderer();
  }
};

// A palette of more pieces than the 32 matrices the staging area holds is
// refused whole, and the mesh is named.
TEST_F(PaletteRebuildTest, APaletteOfMoreThan32PiecesIsRefusedNamingTheMesh) {
  auto* root = new VornObject;
  std::vector<uint32_t> pieces;
  for (uint32_t i = 0; i < 33; ++i) {
    auto* piece = new VornObject;
    piece->AttachTo(root);
    piece->Release();  // the parent holds it
    pieces.push_back(i);
  }
  auto* mesh = new VornPaletteMesh;
  mesh->SetNameHash(0x12345678u);
  mesh->SetPieces(pieces.data(), static_cast<int32_t>(pieces.size()));
  root->SetRenderable(mesh);
  mesh->Bind(root, nullptr);
  std::vector<std::string> errors;
  SetLogSink([&errors](LogLevel level, const char*, const std::string& text) {
    if (level == LogLevel::Error) errors.push_back(text);
  });
  renderer_->softwarePalette = false;
  mesh->SetPieceMatrices();
  pieces.resize(32);
  mesh->SetPieces(pieces.data(), 32);
  mesh->Bind(root, nullptr);
  mesh->SetPieceMatrices();
  SetLogSink(nullptr);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("33 matrices to stage refused"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("palette mesh 12345678: 33 piece matrices refused"), std::string::npos) << errors[1];
  mesh->Release();
  root->Release();
}

struct PaletteVertex {
  float position[3];
  float normal[3];
  uint8_t diffuse[4];  // blue, green, red, piece
};

// The software path moves each vertex by its piece: the shown piece turns and
// moves it (and its normal), a hidden or missing piece sends it far away, and
// every diffuse alpha becomes 255; unhiding a piece brings its vertices back
// at the next rebuild.
TEST_F(PaletteRebuildTest, RebuildMovesEveryVertexByItsPiece) {
  auto* root = new VornObject;
  auto* lid = new VornObject;
  auto* handle = new VornObject;
  lid->AttachTo(root);
  handle->AttachTo(root);
  // A quarter turn about z, then (1, 2, 3).
  lid->world = Matrix44{{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}};
  handle->flags |= VornObject::kFlagHidden;
  auto* mesh = new VornPaletteMesh;
  const uint32_t pieces[3] = {0, 1, 40};  // 40 is past the tree
  mesh->SetPieces(pieces, 3);
  root->SetRenderable(mesh);
  mesh->Bind(root, nullptr);

  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = 0x14;  // position, normal, diffuse
  primitive->type = CRenderPrimitive::kTriangleList;
  primitive->SetVertexCount(3);
  const PaletteVertex source[3] = {{{1, 0, 0}, {0, 1, 0}, {10, 20, 30, 0}},
                                   {{0, 1, 0}, {0, 1, 0}, {40, 50, 60, 1}},
                                   {{0, 0, 1}, {0, 1, 0}, {70, 80, 90, 2}}};
  RenderItem item;
  ASSERT_TRUE(primitive->Lock(CRenderPrimitive::kLockNew, &item));
  ASSERT_EQ(item.cursors[RenderItem::kPosition].stride, sizeof(PaletteVertex));
  std::memcpy(item.vertexBlock, source, sizeof source);
  primitive->Unlock();
  mesh->AddSubset(primitive, nullptr);

  const auto read = [&](PaletteVertex out[3]) {
    CRenderPrimitive* rebuilt = mesh->RebuiltPrimitive();
    ASSERT_NE(rebuilt, nullptr);
    RenderItem view;
    ASSERT_TRUE(rebuilt->Lock(4, &view));
    std::memcpy(out, view.vertexBlock, 3 * sizeof(PaletteVertex));
    rebuilt->Unlock();
  };
  renderer_->softwarePalette = true;
  ASSERT_TRUE(mesh->Rebuild());
  EXPECT_EQ(mesh->GetPrimitive(0), mesh->RebuiltPrimitive());
  EXPECT_EQ(mesh->RebuiltPrimitive()->VertexCount(), 3u);
  EXPECT_EQ(mesh->RebuiltPrimitive()->type, static_cast<uint32_t>(CRenderPrimitive::kTriangleList));
  PaletteVertex out[3];
  read(out);
  EXPECT_FLOAT_EQ(out[0].position[0], 1.0f);
  EXPECT_FLOAT_EQ(out[0].position[1], 3.0f);
  EXPECT_FLOAT_EQ(out[0].position[2], 3.0f);
  EXPECT_FLOAT_EQ(out[0].normal[0], -1.0f);
  EXPECT_FLOAT_EQ(out[0].normal[1], 0.0f);
  for (int v = 1; v < 3; ++v)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[v].position[k], 10000.0f) << v;
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(out[v].diffuse[3], 255) << v;
    EXPECT_EQ(out[v].diffuse[0], source[v].diffuse[0]) << v;
  }

  handle->flags &= ~VornObject::kFlagHidden;
  handle->world = Translation(0, 0, 5);
  ASSERT_TRUE(mesh->Rebuild());
  read(out);
  EXPECT_FLOAT_EQ(out[1].position[1], 1.0f);
  EXPECT_FLOAT_EQ(out[1].position[2], 5.0f);
  EXPECT_EQ(out[2].position[0], 10000.0f);  // still missing

  // Off the software path subset 0 is primitive 0 again.
  renderer_->softwarePalette = false;
  EXPECT_EQ(mesh->GetPrimitive(0), primitive);
  // An indexed primitive 0 is not rebuilt.
  renderer_->softwarePalette = true;
  primitive->indexCount = 3;
  EXPECT_FALSE(mesh->Rebuild());
  EXPECT_EQ(mesh->GetPrimitive(0), primitive);
  primitive->indexCount = 0;

  mesh->Release();
  primitive->Release();
  root->Release();
  lid->Release();
  handle->Release();
}

// The blend data of a skinned mesh's vertices is checked against its own
// bones: a bone index past them, or two weights summing above a whole, is
// refused with the subset and the vertex named; good data and a primitive
// without blend data pass.
using SkinBlendDataTest = PaletteRebuildTest;
TEST_F(SkinBlendDataTest, ABadBoneIndexOrWeightsAboveAWholeAreRefused) {
  struct Case {
    uint8_t blend[5];  // w0, w1, bone 0, bone 1, bone 2 of the second vertex
    const char* why;   // empty when the data is good
  } const cases[] = {
      {{255, 0, 2, 0, 0}, ""},
      {{100, 155, 0, 1, 2}, ""},
      {{0, 0, 0, 0, 2}, ""},
      {{200, 56, 0, 1, 2}, "vertex 1: its weights sum to 256 (above 255)"},
      {{255, 255, 0, 0, 0}, "vertex 1: its weights sum to 510 (above 255)"},
      {{255, 0, 3, 0, 0}, "vertex 1: bone index 3 names none of its 3 bones"},
      {{128, 127, 0, 1, 200}, "vertex 1: bone index 200 names none of its 3 bones"},
  };
  const uint32_t bones[3] = {0, 1, 2};
  for (const Case& c : cases) {
    auto* mesh = new VornSkinMesh;
    mesh->SetBones(bones, 3, nullptr);
    auto* primitive = new CRenderPrimitive;
    primitive->formatWord = 0x12;  // position with blend data, diffuse
    primitive->type = CRenderPrimitive::kTriangleList;
    primitive->SetVertexCount(3);
    RenderItem item;
    ASSERT_TRUE(primitive->Lock(CRenderPrimitive::kLockNew, &item));
    const VertexCursor& blend = item.cursors[RenderItem::kBlend];
    ASSERT_NE(blend.address, nullptr);
    ASSERT_EQ(blend.size, 5u);
    for (uint32_t v = 0; v < 3; ++v) {
      static constexpr uint8_t kGood[5] = {255, 0, 1, 0, 0};
      std::memcpy(blend.address + blend.stride * v, v == 1 ? c.blend : kGood, 5);
    }
    primitive->Unlock();
    // A first subset without blend data passes; the second is checked.
    auto* plain = new CRenderPrimitive;
    plain->formatWord = 0x10;
    plain->type = CRenderPrimitive::kTriangleList;
    plain->SetVertexCount(3);
    ASSERT_TRUE(plain->Lock(CRenderPrimitive::kLockNew, &item));
    plain->Unlock();
    mesh->AddSubset(plain, nullptr);
    mesh->AddSubset(primitive, nullptr);
    std::string why;
    const bool good = std::string(c.why).empty();
    EXPECT_EQ(mesh->CheckSkinBlendData(&why), good) << c.why;
    if (!good) {
      EXPECT_EQ(why, std::string("subset 1, ") + c.why);
    }
    mesh->Release();
    primitive->Release();
    plain->Release();
  }
  // A primitive claiming more vertices than its block holds is refused
  // before anything is read.
  auto* mesh = new VornSkinMesh;
  mesh->SetBones(bones, 3, nullptr);
  auto* primitive = new CRenderPrimitive;
  primitive->formatWord = 0x12;
  primitive->type = CRenderPrimitive::kTriangleList;
  primitive->SetVertexCount(3);
  RenderItem item;
  ASSERT_TRUE(primitive->Lock(CRenderPrimitive::kLockNew, &item));
  primitive->Unlock();
  const CGeometryBuffer::Stream& stream = primitive->geometry->streams[0];
  ASSERT_NE(stream.block, nullptr);
  const uint32_t fits = (stream.block->size - stream.offset) / stream.stride;
  primitive->SetVertexCount(fits + 1);
  mesh->AddSubset(primitive, nullptr);
  std::string why;
  EXPECT_FALSE(mesh->CheckSkinBlendData(&why));
  EXPECT_EQ(why, "subset 0: its " + std::to_string(fits + 1) + " vertices leave their vertex block");
  mesh->Release();
  primitive->Release();
}

class PackageMeshRecordsTest : public ::testing::Test {
 protected:
  void TearDown() override { ReleasePackageRenderRecords(); }
  // One skinned mesh record at 0 with two bones (array at 80, bind matrices
  // at 96) and its relocation table at 224.
  void Build(uint32_t secondBone, uint16_t bones) {
    bytes_.assign(232, 0);
    StoreLE32(bytes_.data() + 8, 1);
    StoreLE32(bytes_.data() + 64, 80);
    StoreLE16(bytes_.data() + 68, bones);
    StoreLE32(bytes_.data() + 72, 96);
    StoreLE32(bytes_.data() + 84, secondBone);
    StoreLE32(bytes_.data() + 224, 64);
    StoreLE32(bytes_.data() + 228, 72);
    image_.Attach(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
    std::string error;
    ASSERT_TRUE(image_.LoadRelocations(224, 2, &error)) << error;
    header_.SetU32(package_header::kSectionOffsets + 4 * package_section::kSkinMeshes, 0);
    header_.SetU32(package_header::kSectionCounts + 4 * package_section::kSkinMeshes, 1);
    source_.name = "test";
    source_.image = &image_;
    source_.header = &header_;
  }
  std::vector<uint8_t> bytes_;
  PackageImage image_;
  LevelPackageHeader header_;
  PackageRenderSource source_;
};

TEST_F(PackageMeshRecordsTest, BadBonesFailTheInstallNamingPackageSectionAndRecord) {
  struct Case {
    uint32_t secondBone;
    uint16_t bones;
    const char* why;
  } const cases[] = {
      {5000, 2, "bone 1 has index 5000"},
      {1, 33, "33 bones"},
      {1, 40, "40 bones"},
  };
  for (const Case& c : cases) {
    Build(c.secondBone, c.bones);
    std::string error;
    EXPECT_FALSE(InstallPackageMeshes(source_, &error));
    EXPECT_NE(error.find("test: section 5, record at 0: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    EXPECT_EQ(PackageRenderObjects::Get().MeshAt(0), nullptr);
  }
  Build(1, 2);
  std::string error;
  ASSERT_TRUE(InstallPackageMeshes(source_, &error)) << error;
  auto* skin = dynamic_cast<VornSkinMesh*>(PackageRenderObjects::Get().MeshAt(0));
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->BoneCount(), 2);
  EXPECT_EQ(skin->boneIndices[1], 1u);
}

}  // namespace
