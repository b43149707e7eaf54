// Vertex buffers the OpenGL backend keeps: copied once into an OpenGL
// buffer, refreshed only over the bytes a FlushCpuWrites names, freed with
// the buffer's last reference. Other vertex memory is read at each draw.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "scene_2d.h"
#include "software_gl.h"

namespace platform {
namespace {

using namespace scene;

class GlKeptVertexBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gl_ = MakeSoftwareGlDevice();
    REQUIRE_GL_DEVICE(gl_);
    Prepare2D(D());
    D().Clear(kClearColour | kClearDepth | kClearStencil, 0xFF000000u, 1.0f, 0);
  }
  void TearDown() override {
    if (gl_.device) {
      EXPECT_EQ(gl_.device->Recorder().ViolationCount(), 0u);
    }
  }
  GlGraphicsDevice& D() { return *gl_.device; }
  static uint32_t At(const std::vector<uint32_t>& frame, uint32_t x, uint32_t y) {
    return frame[y * 640 + x] | 0xFF000000u;
  }
  // Two quads side by side in one block, 64 bytes of padding first: the
  // left one at vertex 0, the right one at vertex 4.
  static void WriteQuads(uint8_t* memory, uint32_t left, uint32_t right) {
    std::vector<TlVertex> v = QuadVertices(40, 40, 200, 200, left);
    const std::vector<TlVertex> r = QuadVertices(400, 40, 200, 200, right);
    v.insert(v.end(), r.begin(), r.end());
    std::memcpy(memory + 64, v.data(), v.size() * sizeof(TlVertex));
  }
  // Draws the quad at `first` from the buffer (a 4-vertex strip).
  void DrawQuad(ResourceHandle buffer, uint32_t first) {
    D().SelectFixedFunction(kTlFormat);
    D().SetStreamSource(0, buffer, 64, sizeof(TlVertex));
    D().DrawVertices(Primitive::kTriangleStrip, first, 4);
  }

  SoftwareGl gl_;
};

TEST_F(GlKeptVertexBufferTest, AWriteTheProcessorNamesShowsInTheNextDrawAndOnlyItIsUploaded) {
  std::vector<uint8_t> memory(64 + 8 * sizeof(TlVertex), 0);
  WriteQuads(memory.data(), 0xFFC00000u, 0xFF0000C0u);
  const ResourceHandle buffer = D().CreateVertexBuffer(memory.size(), memory.data());
  D().KeepVertexBuffer(buffer);
  D().KeepVertexBuffer(buffer);  // once is enough
  EXPECT_EQ(D().KeptVertexBufferCount(), 1u);
  EXPECT_EQ(D().KeptVertexBufferUploads(), 1u);

  DrawQuad(buffer, 0);
  DrawQuad(buffer, 4);
  std::vector<uint32_t> frame = Frame(D());
  EXPECT_EQ(At(frame, 140, 140), 0xFFC00000u);
  EXPECT_EQ(At(frame, 500, 140), 0xFF0000C0u);
  EXPECT_EQ(D().KeptVertexBufferUploads(), 1u) << "draws read the copy made when the buffer was kept";

  // The right quad turns green and the processor says so: the next draw
  // shows it, after one upload of the written range.
  WriteQuads(memory.data(), 0xFFC00000u, 0xFF00C000u);
  D().FlushCpuWrites(memory.data() + 64 + 4 * sizeof(TlVertex), 4 * sizeof(TlVertex));
  D().Clear(kClearColour, 0xFF000000u, 1.0f, 0);
  DrawQuad(buffer, 0);
  DrawQuad(buffer, 4);
  frame = Frame(D());
  EXPECT_EQ(At(frame, 140, 140), 0xFFC00000u);
  EXPECT_EQ(At(frame, 500, 140), 0xFF00C000u);
  EXPECT_EQ(D().KeptVertexBufferUploads(), 2u);

  // A write outside the buffer's bytes uploads nothing.
  std::vector<uint8_t> elsewhere(64, 0);
  D().FlushCpuWrites(elsewhere.data(), elsewhere.size());
  DrawQuad(buffer, 0);
  Frame(D());
  EXPECT_EQ(D().KeptVertexBufferUploads(), 2u);

  // The last reference frees the OpenGL buffer.
  EXPECT_EQ(D().Release(buffer), 0u);
  EXPECT_EQ(D().KeptVertexBufferCount(), 0u);
}

TEST_F(GlKeptVertexBufferTest, ABufferNotKeptIsReadFromItsMemoryAtEachDraw) {
  std::vector<uint8_t> memory(64 + 8 * sizeof(TlVertex), 0);
  WriteQuads(memory.data(), 0xFFC00000u, 0xFF0000C0u);
  const ResourceHandle buffer = D().CreateVertexBuffer(memory.size(), memory.data());
  DrawQuad(buffer, 4);
  EXPECT_EQ(At(Frame(D()), 500, 140), 0xFF0000C0u);
  // Written without a notice, as the renderer's vertex heap is.
  WriteQuads(memory.data(), 0xFFC00000u, 0xFF00C000u);
  DrawQuad(buffer, 4);
  EXPECT_EQ(At(Frame(D()), 500, 140), 0xFF00C000u);
  EXPECT_EQ(D().KeptVertexBufferCount(), 0u);
  EXPECT_EQ(D().KeptVertexBufferUploads(), 0u);
  D().Release(buffer);
}

// A buffer whose memory the caller asked for (ResourceMemory) may be
// written anywhere without a notice: the whole copy is refreshed.
TEST_F(GlKeptVertexBufferTest, AskingForTheMemoryRefreshesTheWholeCopy) {
  const ResourceHandle buffer = D().CreateVertexBuffer(64 + 8 * sizeof(TlVertex), nullptr);
  uint8_t* memory = D().ResourceMemory(buffer);
  ASSERT_NE(memory, nullptr);
  WriteQuads(memory, 0xFFC00000u, 0xFF0000C0u);
  D().KeepVertexBuffer(buffer);
  WriteQuads(D().ResourceMemory(buffer), 0xFF00C000u, 0xFF0000C0u);
  DrawQuad(buffer, 0);
  EXPECT_EQ(At(Frame(D()), 140, 140), 0xFF00C000u);
  EXPECT_EQ(D().KeptVertexBufferUploads(), 2u);
  D().Release(buffer);
}

}  // namespace
}  // namespace platform
