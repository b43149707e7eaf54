// The vertex and index heaps, vertex strides, primitives and their geometry
// buffers.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/graphics/headless_graphics_device.h"
#include "platform/vm/virtual_memory.h"
#include "render/geometry_buffer.h"
#include "render/headless_renderer_fixture.h"
#include "render/index_heap.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/vertex_heap.h"

namespace {

// Checks the byte-level layout that the vertex heap, the index heap and render primitives agree
// on. The fixture builds a new renderer around each TEST_F, so the heap tests can expect exact
// offsets, fill bytes and use counts. Vertex blocks asked for with flag 1 are cut down from the
// top of the heap, and those with flag 0 grow up from the bottom. CRenderPrimitive sits above both
// heaps: Lock reserves vertices and indices and fills in a RenderItem to write through, and Unlock
// completes the indices.
class GpuHeapsTest : public ::testing::Test, protected HeadlessRendererFixture {
 protected:
  void SetUp() override {
    InstallRenderer();
  }
  void TearDown() override {
    RemoveRenderer();
  }
};

// The strides add up from the word's bits: 0x10 gives 16 bytes and 0x1 adds 4, so 0x11 gives 20.
// Setting 0x40000 beside 0x2 takes 6 bytes off, from 17 to 11.
TEST(VertexStrideTest, FormatWordsGiveTheirStrides) {
  const struct {
    uint32_t word, stride;
  } cases[] = {{0x11, 20}, {0x110, 24}, {0x1000110, 20}, {0x10, 16}, {0x2, 17}, {0x40002, 11}, {0x10000, 0}};
  for (const auto& c : cases) EXPECT_EQ(VertexStride(c.word), c.stride) << std::hex << c.word;
  EXPECT_EQ(FixedVertexFormat(0x114), 0x152u);
  EXPECT_EQ(FixedVertexFormat(0x11), 0x044u);
}

TEST_F(GpuHeapsTest, TheHeapIsFilledAndTransientBlocksComeFromTheTop) {
  CVertexHeap& heap = renderer_->VertexHeap();
  EXPECT_EQ(heap.Base()[0], 0xEA);
  EXPECT_EQ(heap.Base()[CVertexHeap::kHeapSize - 1], 0xEA);
  CVertexBufferResource* a = heap.Alloc(1, 20, 10);
  ASSERT_NE(a, nullptr);
  // The small request is rounded up to a shared block of 3072 vertices: 3072 x 20 = 61440 bytes,
  // and 987136 + 61440 = 1048576, the end of the heap.
  EXPECT_EQ(a->offset, 987136u);
  EXPECT_EQ(a->size, 61440u);
  EXPECT_EQ(heap.TopUsed(), 61440u);
  // One reference is the caller's and another stays behind it, so releasing a and b does not drop
  // the count to zero.
  EXPECT_EQ(a->RefCount(), 2);
  CVertexBufferResource* b = heap.Alloc(1, 20, 5);
  // A second small request of the same stride joins the current block and only adds a reference.
  EXPECT_EQ(b, a);
  EXPECT_EQ(a->RefCount(), 3);
  // More than k x stride: a block of exactly the request.
  CVertexBufferResource* big = heap.Alloc(1, 16, 2000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->size, 32000u);
  a->Release();
  b->Release();
  big->Release();
}

TEST_F(GpuHeapsTest, BlocksReadTheFillWhereverTheyLieAndPagesNoBlockReachedStayUntouched) {
  CVertexHeap& heap = renderer_->VertexHeap();
  const auto readsFill = [](const CVertexBufferResource* block) {
    for (uint32_t i = 0; i < block->size; ++i)
      if (block->Bytes()[i] != CVertexHeap::kFill) return false;
    return true;
  };
  const struct {
    // The offsets follow from the order of the requests: 10 x 20 = 200 bytes put the second block
    // at 200, and 2000 x 24 = 48000 bytes below 987136 give 939136. Reordering the rows changes
    // them.
    const char* what;
    uint32_t lockFlags, stride, count;
    uint32_t offset;
  } cases[] = {
      {"the first long-lived block", 0, 20, 10, 0},
      {"a long-lived block across pages", 0, 16, 600, 200},
      {"the pool block at the end of the heap", 1, 20, 10, 987136},
      {"a pool block below it", 1, 24, 2000, 939136},
  };
  std::vector<CVertexBufferResource*> blocks;
  for (const auto& c : cases) {
    CVertexBufferResource* block = heap.Alloc(c.lockFlags, c.stride, c.count);
    ASSERT_NE(block, nullptr) << c.what;
    blocks.push_back(block);
    EXPECT_EQ(block->offset, c.offset) << c.what;
    EXPECT_TRUE(readsFill(block)) << c.what;
  }
  // From the page after the long-lived blocks to the page below the pool's.
  const size_t page = platform::vm::PageSize();
  // With 4096-byte pages the long-lived blocks end at byte 200 + 9600 = 9800, inside page 2, so
  // page 3 is the first untouched one. The division rounds down to page 229, which holds the
  // pool's lowest bytes and is left out.
  const size_t first = 3, end = 939136 / page;
  std::vector<unsigned char> resident(end - first);
  // mincore needs a page-aligned start and sets the low bit of each entry for a page in memory. A
  // read also brings a page in, so nothing before this may scan the gap.
  ASSERT_EQ(mincore(heap.Base() + first * page, (end - first) * page, resident.data()), 0);
  for (size_t p = 0; p < resident.size(); ++p) EXPECT_EQ(resident[p] & 1, 0) << "page " << first + p;

  // Written, given back and handed out again: as written, not filled afresh.
  std::memset(blocks[2]->Bytes(), 0x5A, blocks[2]->size);
  for (CVertexBufferResource* block : blocks) block->Release();
  heap.ReleaseAll();
  CVertexBufferResource* bottom = heap.Alloc(0, 20, 10);
  CVertexBufferResource* top = heap.Alloc(1, 20, 10);
  ASSERT_NE(bottom, nullptr);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(readsFill(bottom));
  ASSERT_EQ(top->offset, 987136u);
  for (uint32_t i = 0; i < top->size; ++i) ASSERT_EQ(top->Bytes()[i], 0x5A) << "byte " << i;
  bottom->Release();
  top->Release();
}

TEST_F(GpuHeapsTest, LongLivedBlocksStopWhereTheEndsWouldMeet) {
  CVertexHeap& heap = renderer_->VertexHeap();
  // The ends may not meet: a request for the whole heap fails even when it is empty, while one
  // byte less succeeds.
  EXPECT_EQ(heap.Alloc(0, 1, CVertexHeap::kHeapSize), nullptr);
  CVertexBufferResource* block = heap.Alloc(0, 1, CVertexHeap::kHeapSize - 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->offset, 0u);
  const uint32_t bottom = heap.BottomUsed();
  block->Release();
  EXPECT_EQ(heap.BottomUsed(), bottom);  // not given back until the level goes
}

TEST_F(GpuHeapsTest, ThePurgeAfterTwoSecondsGivesTheTopEndBack) {
  CVertexHeap& heap = renderer_->VertexHeap();
  // 600 frames of 17 ms make 10.2 seconds, room for at least four purges two seconds apart. The
  // blocks asked for total 28.8 million bytes, far beyond the heap, so the loop depends on space
  // being reused.
  for (int frame = 0; frame < 600; ++frame) {
    CVertexBufferResource* block = heap.Alloc(1, 24, 2000);
    ASSERT_NE(block, nullptr) << "frame " << frame;
    uint32_t offset = 0;
    heap.AppendToBlock(block, 2000, 24, &offset);
    block->Release();
    renderer_->ResetFrameHeap();
    clock_.AdvanceMs(17);
  }
  EXPECT_GE(heap.PurgeCount(), 4u);
  // At most two frames' blocks, 96000 bytes, may remain in use.
  EXPECT_LE(heap.TopUsed(), 2u * 2000 * 24);
}

TEST_F(GpuHeapsTest, IndexPagesCoalesceAtTheFrameReset) {
  CIndexHeap& heap = renderer_->IndexHeap();
  EXPECT_EQ(heap.HeldBytes(), 3584u);
  // Here the count comes first and the flag second, the reverse of the vertex heap. At 128 records
  // a page, 300 blocks reach the third page, index 2, and the reset merges the three into one of
  // 384.
  for (int i = 0; i < 300; ++i) ASSERT_NE(heap.Alloc(3, 1), nullptr);
  EXPECT_EQ(heap.CurrentRecordPage(), 2);
  heap.FrameReset();
  EXPECT_EQ(heap.RecordPageCapacity(0), 384u);
  EXPECT_EQ(heap.HeldBytes(), heap.IndexPageCapacity(0) * 2 + 384u * 12);
  IndexBlock* persistent = heap.Alloc(10, 0);
  // Ten 16-bit indices take 20 bytes and the block's record 12 more.
  EXPECT_EQ(heap.PersistentBytes(), 10u * 2 + 12);
  heap.ReleaseBlock(persistent);
}

TEST_F(GpuHeapsTest, PrimitivesLockRebaseAndCountTheirPrimitives) {
  struct {
    uint32_t type, vertices, indices, primitives;
  } counts[] = {{5, 10, 0, 8}, {7, 9, 9, 2}, {0, 6, 0, 0}, {4, 9, 0, 3}, {3, 5, 0, 4}};
  // The index count decides when there is one, otherwise the vertex count. Type 5 makes 10 - 2 = 8
  // primitives from 10 vertices, and type 4 makes 9 / 3 = 3.
  for (const auto& c : counts) EXPECT_EQ(PrimitiveCountOf(c.type, c.indices ? c.indices : c.vertices), c.primitives);

  auto* strip = new CRenderPrimitive;
  strip->formatWord = 0x11;
  strip->type = CRenderPrimitive::kTriangleStrip;
  strip->SetKeyWord(0x80000000u | (5u << 17));
  strip->SetVertexCount(64);
  RenderItem item;
  ASSERT_TRUE(strip->Lock(CRenderPrimitive::kLockNew, &item));
  // The shift drops the low 17 bits, which are not compared; 0x80000000 >> 17 is 0x4000.
  EXPECT_EQ(strip->KeyWord() >> 17, 0x4000u | 5u);  // the caller's bits kept
  EXPECT_EQ(item.cursors[RenderItem::kDiffuse].address - item.cursors[RenderItem::kPosition].address, 16);
  EXPECT_EQ(item.cursors[RenderItem::kPosition].stride, 20u);
  EXPECT_EQ(strip->geometry->primitiveCount, 62u);
  const CVertexBufferResource* first = strip->geometry->streams[0].block;
  // Without kLockNew the primitive keeps the block it already has.
  ASSERT_TRUE(strip->Lock(0, &item));
  EXPECT_EQ(strip->geometry->streams[0].block, first);
  strip->Unlock();

  // A second primitive of the same stride lands 64 vertices into the block.
  auto* list = new CRenderPrimitive;
  list->formatWord = 0x11;
  list->type = CRenderPrimitive::kTriangleList;
  list->SetVertexCount(3);
  list->indexCount = 3;
  ASSERT_TRUE(list->Lock(CRenderPrimitive::kLockNew, &item));
  EXPECT_EQ(list->geometry->streams[0].offset, 64u * 20);
  // The caller numbers indices from its own first vertex. Unlock adds the primitive's start in the
  // shared block, so 0 and 2 become 64 and 66.
  for (uint16_t i = 0; i < 3; ++i) item.indexBlock[i] = i;
  list->Unlock();
  EXPECT_EQ(item.indexBlock[0], 64);
  EXPECT_EQ(item.indexBlock[2], 66);

  auto* huge = new CRenderPrimitive;
  huge->formatWord = 0x11;
  huge->type = CRenderPrimitive::kPointList;
  huge->SetVertexCount(CRenderPrimitive::kMaxVertices + 1);
  // One vertex over the limit makes Lock fail, and the primitive must still be released.
  EXPECT_FALSE(huge->Lock(CRenderPrimitive::kLockNew, &item));
  huge->Release();
  strip->Release();
  list->Release();
}

TEST_F(GpuHeapsTest, PackedPositionsCarryTheirScale) {
  CRenderPrimitive primitive;
  primitive.formatWord = 0x40000;
  EXPECT_FLOAT_EQ(primitive.PositionScale(), 1.0f / 32767.0f);
  primitive.packingWord = 0;
  EXPECT_FLOAT_EQ(primitive.PositionScale(), 1.0f / 32.0f / 32767.0f);
  // A format without packed positions reports -1 rather than a scale.
  primitive.formatWord = 0;
  EXPECT_EQ(primitive.PositionScale(), -1.0f);
}

}  // namespace
