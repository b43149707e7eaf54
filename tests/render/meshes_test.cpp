#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/level/package_format.h"
#include "app/level/package_image.h"
#include "core/text/crc_string.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/package_render_records.h"
#include "render/scene_node.h"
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
