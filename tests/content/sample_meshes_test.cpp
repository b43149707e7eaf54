// The data tool's mesh sources: a skinned mesh names its bones, found at
// their places in the tree of its node (a node named under its model's
// root, since models repeat node names), with bind matrices of the rest
// pose; sources that name what is not there are refused by line.
#include "content/sample_meshes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/package_writer.h"
#include "content/sample_scene.h"
#include "core/text/crc_string.h"
#include "foundation/level/package_format.h"

namespace {

namespace fs = std::filesystem;

class SampleMeshesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("sample_meshes_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    SampleScene scene;
    std::string error;
    // Two models with a node "body" each; the first's hangs under the hip.
    ASSERT_TRUE(
        ParseSampleScene("node body_model\n"
                         "node hip parent body_model at 0 1 0\n"
                         "node knee parent hip at 0.1 -0.5 0\n"
                         "node body parent hip\n"
                         "node other_model\n"
                         "node body parent other_model at 5 0 0\n",
                         "scene", &scene, &error))
        << error;
    // A package's records never start at image offset 0 (a null link).
    writer_.Allocate(64);
    AddSampleSceneRecords(writer_, scene);
  }
  void TearDown() override { fs::remove_all(folder_); }
  bool Add(const std::string& meshes, std::string* error) {
    std::ofstream(folder_ / "meshes.txt") << meshes;
    return AddSampleMeshes(writer_, folder_, error);
  }
  float F32(uint32_t offset) const { return std::bit_cast<float>(writer_.U32At(offset)); }
  // The scene node record named `name` whose parent is named `parent`.
  uint32_t Node(const char* name, const char* parent) const {
    const uint32_t first = writer_.Header().SectionOffset(package_section::kSceneNodes);
    const int32_t count = writer_.Header().SectionCount(package_section::kSceneNodes);
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t r =
          first + PackageSectionRecordSize(package_section::kSceneNodes) * static_cast<uint32_t>(i);
      if (writer_.U32At(r + 12) == CrcString(0, name) &&
          writer_.U32At(writer_.U32At(r + 16) + 12) == CrcString(0, parent))
        return r;
    }
    return 0;
  }

  fs::path folder_;
  LevelPackageWriter writer_;
};

TEST_F(SampleMeshesTest, ASkinnedMeshFindsItsNamedBonesInItsNodesTreeWithRestPoseBindMatrices) {
  std::string error;
  ASSERT_TRUE(Add("mesh legs skin node body_model/body box 1 1 1 0 0 0 bones knee hip\n", &error)) << error;
  const uint32_t r = writer_.Header().SectionOffset(package_section::kSkinMeshes);
  ASSERT_EQ(writer_.Header().SectionCount(package_section::kSkinMeshes), 1);
  EXPECT_EQ(writer_.U32At(r + 12), CrcStringConst("legs"));
  // On the body of the first model, not the other's.
  const uint32_t body = Node("body", "hip");
  ASSERT_NE(body, 0u);
  EXPECT_EQ(writer_.U32At(body + 192), r);
  EXPECT_EQ(writer_.U32At(Node("body", "other_model") + 192), 0u);
  // Places in the pre-order collection from the root: body_model 0, hip 1,
  // knee 2, body 3.
  EXPECT_EQ(writer_.U32At(r + 68) & 0xFFFFu, 2u);
  const uint32_t indices = writer_.U32At(r + 64);
  EXPECT_EQ(writer_.U32At(indices), 2u);
  EXPECT_EQ(writer_.U32At(indices + 4), 1u);
  // Bind matrix k: the body's world (at the hip, 1 m up) times the inverse
  // of bone k's: the knee is 0.1 m aside and 0.5 m below the hip.
  const uint32_t bind = writer_.U32At(r + 72);
  EXPECT_FLOAT_EQ(F32(bind + 0), 1.0f);
  EXPECT_FLOAT_EQ(F32(bind + 48), -0.1f);
  EXPECT_FLOAT_EQ(F32(bind + 52), 0.5f);
  EXPECT_FLOAT_EQ(F32(bind + 56), 0.0f);
  EXPECT_FLOAT_EQ(F32(bind + 60), 1.0f);
  EXPECT_FLOAT_EQ(F32(bind + 64 + 52), 0.0f);
  EXPECT_FLOAT_EQ(F32(bind + 64 + 20), 1.0f);
}

TEST_F(SampleMeshesTest, BonesThatAreNotThereOrDoNotFitTheMeshAreRefused) {
  struct Case {
    const char* source;
    const char* why;
  } const cases[] = {
      {"mesh legs skin node body_model/body box 1 1 1 0 0 0 bones knee ankle\n",
       "mesh 'legs' has no bone 'ankle' in the tree of its node"},
      {"mesh legs skin node body_model/elbow box 1 1 1 0 0 0 bones knee\n",
       "names no scene node 'body_model/elbow'"},
      {"mesh legs static node body box 1 1 1 0 0 0 bones knee\n", "line 1: only a skinned mesh names bones"},
      {"mesh legs skin node body box 1 1 1 0 0 0 indices 1 bones knee\n",
       "line 1: a mesh takes indices or bones, not both"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Add(c.source, &error)) << c.source;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

}  // namespace
