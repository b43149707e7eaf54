// The level package's vertex resources, render primitives and geometry
// buffers: installed field by field over the graphics block, refused when a
// resource lies outside it, links that name no record dropped, and the
// sample level's own installed on its real start.
#include "app/level/package_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/level/level_package.h"
#include "content/sample_geometry.h"
#include "core/debug/log.h"
#include "core/math/math_types.h"
#include "level_package_fixture.h"
#include "render/geometry_buffer.h"
#include "render/index_heap.h"
#include "render/render_primitive.h"
#include "render/vertex_heap.h"
#include "sample_level_driver.h"

namespace {

using namespace package_section;

// A ground (a 4-vertex strip) and a box (8 vertices, 36 indices), each with
// its resource, buffer and primitive, and a third buffer of two streams
// over both resources whose primitive draws the box's vertices.
struct Written {
  std::vector<uint8_t> file;
  LevelPackageHeader header;
  uint32_t Resource(int i) const {
    return header.SectionOffset(kDeviceBuffers) + 48 * static_cast<uint32_t>(i);
  }
  uint32_t Primitive(int i) const {
    return header.SectionOffset(kRenderPrimitives) + 44 * static_cast<uint32_t>(i);
  }
  uint32_t Buffer(int i) const {
    return header.SectionOffset(kGeometryBuffers) + 76 * static_cast<uint32_t>(i);
  }
  uint32_t Image(uint32_t offset) const { return LoadLE32(file.data() + kPackageSectorSize + offset); }
  void SetImage(uint32_t offset, uint32_t v) { StoreLE32(file.data() + kPackageSectorSize + offset, v); }
};

std::vector<SampleGeometryPiece> Pieces() {
  std::vector<SampleGeometryPiece> pieces(2);
  pieces[0].kind = SampleGeometryPiece::kGround;
  pieces[0].low[0] = -4;
  pieces[0].low[2] = -4;
  pieces[0].high[0] = 4;
  pieces[0].high[2] = 4;
  pieces[0].colour = 0xFF102030u;
  pieces[1].kind = SampleGeometryPiece::kBox;
  for (int k = 0; k < 3; ++k) pieces[1].high[k] = 1.0f;
  pieces[1].colour = 0xFF405060u;
  return pieces;
}

class PackageGeometryTest : public LevelPackageTest {
 protected:
  void SetUp() override {
    LevelPackageTest::SetUp();
    platform::SetGraphicsDevice(&device_);
    device_.SetRecordCalls(true);
  }
  void TearDown() override {
    ShutdownLevelPackage();
    ReleasePackageGeometry();
    platform::SetGraphicsDevice(nullptr);
    LevelPackageTest::TearDown();
  }
  static Written Write() {
    SamplePackage sample;
    LevelPackageWriter w = SampleWriter(&sample);
    AddSampleGeometryRecords(w, Pieces());
    Written out;
    out.file = w.Build(false);
    out.header = w.BuiltHeader();
    return out;
  }
  bool Load(const Written& p) {
    WritePackage("geometry.pak", p.file);
    return LoadLevelPackage("D:\\geometry.pak");
  }
  platform::HeadlessGraphicsDevice device_;
};

TEST_F(PackageGeometryTest, TheRecordsAreInstalledFieldByFieldOverTheGraphicsBlock) {
  const Written p = Write();
  ASSERT_TRUE(Load(p));
  InstallPackageGeometry();
  const PackageGeometryCounts counts = InstalledPackageGeometry();
  EXPECT_EQ(counts.vertexResources, 2u);
  EXPECT_EQ(counts.primitives, 2u);
  EXPECT_EQ(counts.geometryBuffers, 2u);
  const LevelPackageState& s = GetLevelPackageState();

  CVertexBufferResource* ground = PackageVertexResourceAt(p.Resource(0));
  ASSERT_NE(ground, nullptr);
  const uint32_t data = p.Image(p.Resource(0) + 32);
  EXPECT_EQ(ground->Bytes(), s.graphicsBlock + data);
  EXPECT_EQ(ground->size, 4u * 24u);
  EXPECT_EQ(ground->dataWord, reinterpret_cast<uintptr_t>(s.graphicsBlock + data) & 0x0FFFFFFFu);
  EXPECT_EQ(ground->RefCount(), 2);  // the package's and its buffer's
  ASSERT_TRUE(ground->buffer);
  // One device buffer over the whole graphics block holds every resource.
  EXPECT_EQ(device_.ResourceMemory(ground->buffer), s.graphicsBlock);
  EXPECT_EQ(device_.ResourceBytes(ground->buffer), s.graphicsSize);
  EXPECT_EQ(ground->bufferOffset, data);
  EXPECT_EQ(PackageVertexResourceAt(p.Resource(1))->buffer, ground->buffer);

  CRenderPrimitive* strip = PackagePrimitiveAt(p.Primitive(0));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->formatWord, kSampleGroundFormat);
  EXPECT_EQ(strip->VertexCount(), 4u);
  EXPECT_EQ(strip->lockFlags, 0u);
  ASSERT_EQ(strip->geometry, PackageGeometryBufferAt(p.Buffer(0)));
  const CGeometryBuffer& g = *strip->geometry;
  EXPECT_FALSE(g.dynamic);
  EXPECT_EQ(g.streamCount, 1u);
  EXPECT_EQ(g.streams[0].block, ground);
  EXPECT_EQ(g.streams[0].stride, VertexStride(kSampleGroundFormat));
  EXPECT_EQ(g.vertexStride, 24u);
  EXPECT_EQ(g.devicePrimitiveType, 6u);  // the strip's device code
  EXPECT_EQ(g.primitiveCount, 2u);
  EXPECT_EQ(g.deviceVertexFormat, 0x142u);  // position, diffuse, one set
  ASSERT_NE(g.attributeTable, nullptr);
  EXPECT_EQ(g.attributeTable->attributes[6].count, 2u);  // the coordinate set

  CRenderPrimitive* box = PackagePrimitiveAt(p.Primitive(1));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->geometry, nullptr);
  ASSERT_NE(box->geometry->indexBlock, nullptr);
  EXPECT_EQ(box->indexCount, 36u);
  EXPECT_EQ(box->geometry->indexBlock->count, 36u);
  EXPECT_EQ(box->geometry->primitiveCount, 12u);
  EXPECT_EQ(box->geometry->vertexStride, 16u);
  // The indices are read where the record says, in the graphics block.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(box->geometry->indexBlock->data),
            s.graphicsBlock + p.Image(p.Image(p.Buffer(1) + 20)));

  ReleasePackageGeometry();
  EXPECT_EQ(InstalledPackageGeometry().vertexResources, 0u);
  EXPECT_EQ(PackagePrimitiveAt(p.Primitive(0)), nullptr);
  EXPECT_EQ(device_.ViolationCount(), 0u);
}

TEST_F(PackageGeometryTest, TheStreamMappingGivesTheLastStreamItsSetsAndTwoStreamsAddTheirStrides) {
  // Buffer 1 takes the ground's resource as its second stream, whose two
  // coordinate sets its mapping names (entries 0 and 1, then 15).
  SamplePackage sample;
  LevelPackageWriter w = LevelPackageTest::SampleWriter(&sample);
  AddSampleGeometryRecords(w, Pieces());
  Written layout;
  layout.file = w.Build(false);
  layout.header = w.BuiltHeader();
  w.PutU32(layout.Buffer(1) + 16, 2);
  w.PutU32(layout.Buffer(1) + 52, 0x10);
  w.PutU32(layout.Buffer(1) + 72, 0xFFFFFF10u);
  w.PutPointer(layout.Buffer(1) + 60, layout.Resource(0));
  Written two;
  two.file = w.Build(false);
  two.header = w.BuiltHeader();
  ASSERT_TRUE(Load(two));
  InstallPackageGeometry();
  const CGeometryBuffer* g = PackageGeometryBufferAt(two.Buffer(1));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->streamCount, 2u);
  EXPECT_EQ(g->formatWords[0], kSampleBoxFormat);
  EXPECT_EQ(g->formatWords[1], 0x210u);  // two sets written into stream 1's word
  EXPECT_EQ(g->streams[1].block, PackageVertexResourceAt(two.Resource(0)));
  EXPECT_EQ(g->streams[0].stride, 16u);
  EXPECT_EQ(g->streams[1].stride, VertexStride(0x210));
  EXPECT_EQ(g->vertexStride, 16u + VertexStride(0x210));
  EXPECT_EQ(g->deviceVertexFormat, FixedVertexFormat(MergeFormatWords(kSampleBoxFormat, 0x210)));
  // The box's indices pass the four vertices the ground's resource holds:
  // the primitive draws nothing.
  EXPECT_EQ(PackagePrimitiveAt(two.Primitive(1))->geometry, nullptr);
}

struct LinkCase {
  const char* name;
  std::function<void(Written&)> damage;
  const char* logged;
};

class PackageGeometryLinkTest : public PackageGeometryTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(PackageGeometryLinkTest, ABadLinkLeavesThePrimitiveWithoutGeometry) {
  Written p = Write();
  GetParam().damage(p);
  ASSERT_TRUE(Load(p));
  std::vector<std::string> warnings;
  SetLogSink([&](LogLevel, const char*, const std::string& text) { warnings.push_back(text); });
  InstallPackageGeometry();
  SetLogSink(nullptr);
  EXPECT_EQ(InstalledPackageGeometry().primitives, 2u);
  EXPECT_EQ(PackagePrimitiveAt(p.Primitive(1))->geometry, nullptr);
  EXPECT_NE(PackagePrimitiveAt(p.Primitive(0))->geometry, nullptr);
  bool named = false;
  for (const std::string& line : warnings) named = named || line.find(GetParam().logged) != std::string::npos;
  EXPECT_TRUE(named) << GetParam().logged;
}

const LinkCase kLinkCases[] = {
    {"PrimitiveNamesAResource", [](Written& p) { p.SetImage(p.Primitive(1) + 40, p.Resource(1)); },
     "names no geometry buffer"},
    {"TwoPrimitivesOneBuffer", [](Written& p) { p.SetImage(p.Primitive(1) + 40, p.Buffer(0)); },
     "belongs to another primitive"},
    {"MoreVerticesThanTheResource",
     [](Written& p) {
       p.SetImage(p.Primitive(1) + 28, 0);
       p.SetImage(p.Primitive(1) + 24, 9);
     },
     "its vertices pass"},
    {"MoreIndicesThanTheRecord", [](Written& p) { p.SetImage(p.Primitive(1) + 28, 37); }, "index record"},
    {"AnIndexPastTheVertices",
     [](Written& p) {
       // Eight vertices of the box, but the resource is cut to seven.
       p.SetImage(p.Resource(1) + 24, 7 * 16);
     },
     "an index passes"},
    {"BufferStreamNamesAPrimitive", [](Written& p) { p.SetImage(p.Buffer(1) + 56, p.Primitive(0)); },
     "names no vertex resource"},
    {"ThreeStreams", [](Written& p) { p.SetImage(p.Buffer(1) + 16, 3); }, "3 streams"},
    {"FirstVertexPastTheResource",
     [](Written& p) {
       p.SetImage(p.Primitive(1) + 28, 0);
       p.SetImage(p.Primitive(1) + 24, 1);
       p.SetImage(p.Buffer(1) + 32, 128);
     },
     "its vertices pass"},
};

INSTANTIATE_TEST_SUITE_P(Links, PackageGeometryLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageGeometryTest, AResourceOrIndexRecordOutsideTheGraphicsBlockRefusesThePackage) {
  struct Case {
    const char* name;
    std::function<void(Written&)> damage;
    const char* named;
  };
  const Case cases[] = {
      {"DataPastTheBlock", [](Written& p) { p.SetImage(p.Resource(1) + 32, p.header.GraphicsSize() - 8); },
       "vertex resource 1"},
      {"SizePastTheBlock", [](Written& p) { p.SetImage(p.Resource(0) + 24, 0xFFFFFFF0u); },
       "vertex resource 0"},
      {"IndicesPastTheBlock",
       [](Written& p) { p.SetImage(p.Image(p.Buffer(1) + 20) + 4, p.header.GraphicsSize()); },
       "geometry buffer 1"},
      {"IndicesOnAnOddOffset",
       [](Written& p) {
         const uint32_t record = p.Image(p.Buffer(1) + 20);
         p.SetImage(record, p.Image(record) + 1);
       },
       "geometry buffer 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Written p = Write();
    c.damage(p);
    std::vector<std::string> errors;
    SetLogSink([&](LogLevel level, const char*, const std::string& text) {
      if (level == LogLevel::Error) errors.push_back(text);
    });
    WritePackage("bad.pak", p.file);
    EXPECT_FALSE(LoadLevelPackage("D:\\bad.pak"));
    SetLogSink(nullptr);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("bad.pak refused"), std::string::npos) << errors.back();
    EXPECT_NE(errors.back().find(c.named), std::string::npos) << errors.back();
    EXPECT_EQ(GetLevelPackageState().imageBase, nullptr);
  }
  // The undamaged package loads.
  EXPECT_TRUE(Load(Write()));
}

// A skinned body of segments: the source's lines run on after a backslash,
// each segment is a box of 24 vertices with its face's normal, all of them
// on the segment's bone with the whole weight, and 36 indices a box; bad
// sources are refused with their first line.
TEST_F(PackageGeometryTest, SkinSegmentsPutEachBoxOnItsBoneWithFaceNormals) {
  std::vector<SampleGeometryPiece> pieces;
  std::string error;
  ASSERT_TRUE(ParseSampleGeometry("# a body\nskinsegments 0xFF102030 \\\n  3 0 0 0 1 2 1 \\\n  7 0 2 0 1 3 1\n",
                                  "body", &pieces, &error))
      << error;
  ASSERT_EQ(pieces.size(), 1u);
  ASSERT_EQ(pieces[0].kind, SampleGeometryPiece::kSkinSegments);
  ASSERT_EQ(pieces[0].segments.size(), 2u);
  EXPECT_EQ(pieces[0].segments[1].bone, 7u);
  EXPECT_EQ(pieces[0].segments[1].box[4], 3.0f);

  SamplePackage sample;
  LevelPackageWriter w = SampleWriter(&sample);
  AddSampleGeometryRecords(w, pieces);
  Written p;
  p.file = w.Build(false);
  p.header = w.BuiltHeader();
  ASSERT_TRUE(Load(p));
  InstallPackageGeometry();
  CRenderPrimitive* body = PackagePrimitiveAt(p.Primitive(0));
  ASSERT_NE(body, nullptr);
  ASSERT_NE(body->geometry, nullptr);
  EXPECT_EQ(body->formatWord, kSampleSegmentFormat);
  EXPECT_EQ(body->VertexCount(), 48u);
  EXPECT_EQ(body->indexCount, 72u);
  EXPECT_EQ(body->geometry->primitiveCount, 24u);
  const uint32_t stride = body->geometry->streams[0].stride;
  ASSERT_EQ(stride, 41u);  // position, blend data, normal, colour, texture coordinates
  const uint8_t* bytes = body->geometry->streams[0].block->Bytes() + body->geometry->streams[0].offset;
  for (uint32_t v = 0; v < 48; ++v) {
    SCOPED_TRACE(v);
    const uint8_t* at = bytes + stride * v;
    const uint8_t bone = v < 24 ? 3 : 7;
    EXPECT_EQ(at[12], 255u);
    EXPECT_EQ(at[13], 0u);
    EXPECT_EQ(at[14], bone);
    // The normal is a unit axis pointing out of its box.
    const float n[3] = {LoadLEF32(at + 17), LoadLEF32(at + 21), LoadLEF32(at + 25)};
    EXPECT_FLOAT_EQ(std::abs(n[0]) + std::abs(n[1]) + std::abs(n[2]), 1.0f);
    const float centre[3] = {0.5f, v < 24 ? 1.0f : 2.5f, 0.5f};
    float out = 0;
    for (int k = 0; k < 3; ++k) out += n[k] * (LoadLEF32(at + 4 * k) - centre[k]);
    EXPECT_GT(out, 0.0f);
    EXPECT_EQ(LoadLE32(at + 29), 0xFF102030u);
  }
  EXPECT_EQ(body->geometry->indexBlock->data[71], 46u);

  struct Bad {
    const char* text;
    const char* why;
  } const bad[] = {
      {"box 0 0 0 1 1 1 0xFF000000\nskinsegments 0xFF000000 40 0 0 0 1 1 1\n", "body:2: a bone is 0 to 31"},
      {"skinsegments 0xFF000000 \\\n 1 0 0 0 1 1\n", "body:1: skinsegments takes COLOUR and segments"},
      {"skinsegments 0xFF000000 1 0 0 0 1 1 x\n", "body:1: a number or colour cannot be read"},
  };
  for (const Bad& b : bad) {
    std::vector<SampleGeometryPiece> none;
    EXPECT_FALSE(ParseSampleGeometry(b.text, "body", &none, &error)) << b.text;
    EXPECT_NE(error.find(b.why), std::string::npos) << error;
  }
  EXPECT_EQ(device_.ViolationCount(), 0u);
}

// The sample level's own start installs its geometry, the change of state
// destroys it, and the next start of the same package installs it again
// over the graphics block that stayed resident.
using SampleLevelGeometryTest = SampleLevelDriverTest;

TEST_F(SampleLevelGeometryTest, TheOutpostInstallsItsGroundAndWallsOnEveryStart) {
  std::vector<std::string> lines;
  const LogLevel level = GetLogLevel();
  SetLogLevel(LogLevel::Info);
  SetLogSink([&](LogLevel, const char*, const std::string& text) {
    if (text.find("geometry buffers installed") != std::string::npos) lines.push_back(text);
  });
  device_.SetRecordCalls(true);
  StartUp();
  EnterGame("outpost");
  for (int i = 0; i < 5; ++i) Frame(33);
  const PackageGeometryCounts counts = InstalledPackageGeometry();
  // 79 pieces: the ground, the seven solids drawn from the collision, the
  // placed pieces and the bodies, the rifle rack's and the jeep's boxes, the
  // grass card, and the cursor's exit, no-exit and no-go rings; then the
  // airstrike helicopter's body and two rotors, the shed window's pane, the
  // paper sheet and the leaf, and the objective marker's plate and point;
  // the buzzard's, raven's and chicken's nine pieces last.
  EXPECT_EQ(counts.vertexResources, 79u);
  EXPECT_EQ(counts.primitives, 79u);
  EXPECT_EQ(counts.geometryBuffers, 79u);
  const LevelPackageState& s = GetLevelPackageState();
  const uint32_t primitives = s.header.SectionOffset(kRenderPrimitives);
  CRenderPrimitive* ground = PackagePrimitiveAt(primitives);
  ASSERT_NE(ground, nullptr);
  ASSERT_NE(ground->geometry, nullptr);
  EXPECT_EQ(ground->geometry->primitiveCount, 2u);
  // Twelve triangles a box: the collision's solids (the farmhouse's twelve
  // wall pieces, the yard wall's four, the sandbags, the gateway's two
  // posts, the tower, the parapet's four walls and the stairs' two), the
  // crate, the wall and the figure's skinned box; the prop's two unindexed
  // boxes twenty-four, the soldiers' and the civilians' skinned bodies of
  // thirteen boxes 156.
  constexpr uint32_t kTriangles[14] = {2, 144, 48, 12, 24, 12, 48, 24, 12, 12, 12, 24, 156, 156};
  for (int i = 1; i < 14; ++i) {
    CRenderPrimitive* wall = PackagePrimitiveAt(primitives + 44 * static_cast<uint32_t>(i));
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(wall->geometry, nullptr) << i;
    EXPECT_EQ(wall->geometry->primitiveCount, kTriangles[i]) << i;
  }
  // The ground's first vertex is the corner (-100, 0, -100).
  const uint8_t* first = ground->geometry->streams[0].block->Bytes() + ground->geometry->streams[0].offset;
  EXPECT_EQ(LoadLEF32(first), -100.0f);
  EXPECT_EQ(LoadLEF32(first + 8), -100.0f);

  // Every triangle faces out of its piece: wound counter-clockwise seen
  // from outside in the right-handed world, the winding the default cull
  // mode draws (the ground faces up, each box face away from its box).
  for (int i = 0; i < 14; ++i) {
    SCOPED_TRACE(i);
    const CGeometryBuffer& g = *PackagePrimitiveAt(primitives + 44 * static_cast<uint32_t>(i))->geometry;
    const uint8_t* bytes = g.streams[0].block->Bytes() + g.streams[0].offset;
    const uint32_t stride = g.streams[0].stride;
    auto vertex = [&](uint32_t v) {
      return Vector4{LoadLEF32(bytes + stride * v), LoadLEF32(bytes + stride * v + 4),
                     LoadLEF32(bytes + stride * v + 8), 1.0f};
    };
    std::vector<std::array<uint32_t, 3>> triangles;
    if (i == 0) {
      for (uint32_t k = 0; k < g.primitiveCount; ++k)
        triangles.push_back(k % 2 == 0 ? std::array<uint32_t, 3>{k, k + 1, k + 2}
                                       : std::array<uint32_t, 3>{k + 1, k, k + 2});
    } else if (g.indexBlock != nullptr) {
      ASSERT_EQ(g.indexBlock->count, 3 * kTriangles[i]);
      for (uint32_t k = 0; k < g.indexBlock->count; k += 3)
        triangles.push_back({g.indexBlock->data[k], g.indexBlock->data[k + 1], g.indexBlock->data[k + 2]});
    } else {
      // The palette's boxes: 36 corners each, in turn.
      for (uint32_t k = 0; k < 3 * g.primitiveCount; k += 3) triangles.push_back({k, k + 1, k + 2});
    }
    // Each triangle's box centre: its vertices' mean (a box's eight
    // corners, a body segment's 24, or the 36 of an unindexed box; a
    // light-mapped box of pieces 1 to 7 has 24 vertices, four a face, and
    // its first eight, its -x and +x faces, are all eight corners too).
    const bool lit = i >= 1 && i <= 7;
    const uint32_t corners = i == 0 ? 4u : i >= 12 ? 24u : lit ? 8u : g.indexBlock != nullptr ? 8u : 36u;
    auto centreOf = [&](uint32_t first) {
      Vector4 centre{0, 0, 0, 0};
      for (uint32_t v = first; v < first + corners; ++v) {
        const Vector4 p = vertex(v);
        centre.x += p.x / static_cast<float>(corners);
        centre.y += p.y / static_cast<float>(corners);
        centre.z += p.z / static_cast<float>(corners);
      }
      return centre;
    };
    for (const auto& t : triangles) {
      const Vector4 centre = centreOf(lit ? t[0] / 24u * 24u
                                          : (g.indexBlock != nullptr && i < 12) || i == 0 ? 0u
                                                                                          : t[0] / corners * corners);
      const Vector4 a = vertex(t[0]), b = vertex(t[1]), c = vertex(t[2]);
      const float u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
      const float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
      if (i == 0) {
        EXPECT_GT(n[1], 0.0f);
      } else {
        const float out[3] = {(a.x + b.x + c.x) / 3 - centre.x, (a.y + b.y + c.y) / 3 - centre.y,
                              (a.z + b.z + c.z) / 3 - centre.z};
        EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0.0f);
      }
    }
  }

  // The ramp (piece 23) is drawn from the collision's own triangles: the
  // slope between its walls of twelve, unindexed, each as collision.mesh
  // has it.
  {
    const CGeometryBuffer& ramp = *PackagePrimitiveAt(primitives + 44 * 23u)->geometry;
    EXPECT_EQ(ramp.indexBlock, nullptr);
    ASSERT_EQ(ramp.primitiveCount, 12u);
    const uint8_t* bytes = ramp.streams[0].block->Bytes() + ramp.streams[0].offset;
    const uint32_t stride = ramp.streams[0].stride;
    // The slope's first triangle, on its foot's end at x = 20: (20, -0.5,
    // -20), (20, -0.5, -12), (20, 0, -12).
    const float slope[9] = {20, -0.5f, -20, 20, -0.5f, -12, 20, 0, -12};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(LoadLEF32(bytes + stride * static_cast<uint32_t>(k / 3) + 4 * (k % 3)), slope[k]);
  }

  // The resources lie in one device buffer over the graphics block.
  auto overBlocks = [&] {
    size_t made = 0;
    for (const platform::DeviceCall& call : device_.Calls())
      made += call.op == platform::DeviceOp::kCreateVertexBuffer && call.args[2] == 1 &&
              call.args[1] == s.graphicsSize;
    return made;
  };
  EXPECT_EQ(overBlocks(), 1u);
  const platform::ResourceHandle buffer = ground->geometry->streams[0].block->buffer;

  ReturnToShell();
  EXPECT_EQ(InstalledPackageGeometry().primitives, 0u);
  EnterGame("outpost");
  EXPECT_EQ(InstalledPackageGeometry().geometryBuffers, 79u);
  // The front end's package took the block's place in between: the buffer
  // went with the block and the level's new block has its own.
  EXPECT_EQ(overBlocks(), 2u);
  EXPECT_EQ(device_.ResourceMemory(buffer), nullptr);
  EXPECT_NE(PackagePrimitiveAt(primitives)->geometry->streams[0].block->buffer, buffer);
  ReturnToShell();
  Quit();
  SetLogSink(nullptr);
  SetLogLevel(level);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "outpost: 79 vertex resources, 79 primitives, 79 geometry buffers installed");
  EXPECT_EQ(device_.ViolationCount(), 0u);
}

}  // namespace
