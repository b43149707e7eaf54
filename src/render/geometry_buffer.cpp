/*
 * Works out vertex layouts from packed format words and manages the vertex and index memory behind
 * render primitives. PlacesOf turns a word into byte offsets, from which Lock makes write cursors
 * and AttributeTable makes register layouts. A dynamic buffer goes through Lock, writing by the
 * caller, then Unlock, while a buffer stored with a level goes through InstallStored. Dynamic
 * buffers share one linked list, so that their memory can be dropped together.
 */
#include "render/geometry_buffer.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "core/debug/log.h"
#include "render/index_heap.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/vertex_heap.h"

// Walks the fields in a fixed order, each starting where the last ended, with no padding, so
// offsets may be unaligned. For w = 0x112 the position takes bytes 0 to 11, five blend bytes
// follow at 12, the diffuse colour is at 17, one set of two floats is at 21, and the stride is 29.
VertexPlaces PlacesOf(uint32_t w) {
  VertexPlaces p;
  const bool packed = (w & 0x40000u) != 0;
  uint32_t at = 0;
  if (w & 0x1u) {
    p.position = 0;
    p.positionSize = 16;
    at = 16;
  } else if (w & 0x2u) {
    p.position = 0;
    p.positionSize = packed ? 6 : 12;
    p.blend = static_cast<int32_t>(p.positionSize);
    at = p.positionSize + 5;
  } else if (!(w & 0x10000u)) {
    p.position = 0;
    p.positionSize = packed ? 6 : 12;
    at = p.positionSize;
  }
  if (w & 0x4u) {
    p.normal = static_cast<int32_t>(at);
    p.normalSize = (w & 0x80000u) ? 3 : 12;
    at += p.normalSize;
  }
  if (w & 0x10u) {
    p.diffuse = static_cast<int32_t>(at);
    p.diffuseSize = (w & 0x100000u) ? ((w & 0x2u) ? 3 : 1) : 4;
    at += p.diffuseSize;
  }
  if (w & 0x20u) {
    p.specular = static_cast<int32_t>(at);
    p.specularSize = (w & 0x200000u) ? 3 : 4;
    at += p.specularSize;
  }
  const uint32_t sets = (w >> 8) & 0xFu;
  for (uint32_t i = 0; i < sets && i < 8; ++i) {
    p.texture[i] = static_cast<int32_t>(at);
    p.textureSize[i] = ((w >> (12 + i)) & 1u ? 3 : 2) * ((w & 0x1000000u) ? 2 : 4);
    at += p.textureSize[i];
  }
  p.extraSize = packed ? ((w & 0x20000u) ? 6 : 3) : 12;
  for (uint32_t i = 0; i < ((w >> 6) & 0x3u); ++i) {
    p.extra[i] = static_cast<int32_t>(at);
    at += p.extraSize;
  }
  if (w & 0x20000u) {
    p.trailing = static_cast<int32_t>(at);
    at += 15;
  }
  p.stride = at;
  return p;
}

// Builds the device's fixed-format code from the same word PlacesOf reads; bit 0x1 wins over 0x2
// when both are set. For 0x112 it gives 0x00C | 0x040 | 0x100 = 0x14C.
uint32_t FixedVertexFormat(uint32_t w) {
  uint32_t code = (w & 0x1u) ? 0x004u : (w & 0x2u) ? 0x00Cu : 0x002u;
  if (w & 0x4u) code |= 0x010u;
  if (w & 0x10u) code |= 0x040u;
  if (w & 0x20u) code |= 0x080u;
  const uint32_t sets = (w >> 8) & 0xFu;
  code |= sets << 8;
  for (uint32_t i = 0; i < sets && i < 8; ++i) {
    if ((w >> (12 + i)) & 1u) code |= 1u << (16 + 2 * i);
  }
  if (sets != 0 && (w & 0x1000000u)) code |= platform::kFixedShortTexCoords;
  return code;
}

uint32_t DevicePrimitiveType(uint32_t type) {
  static constexpr uint32_t kTable[8] = {5, 1, 2, 4, 5, 6, 7, 8};
  return type < 8 ? kTable[type] : 5;
}

// Vertices that do not complete a primitive are dropped: ten of type 7 give 2. The guards on types
// 3, 5 and 6 stop the unsigned subtraction from wrapping when n is too small.
uint32_t PrimitiveCountOf(uint32_t type, uint32_t n) {
  switch (type) {
    case 1: return n;
    case 2: return n / 2;
    case 3: return n > 0 ? n - 1 : 0;
    case 4: return n / 3;
    case 5:
    case 6: return n > 1 ? n - 2 : 0;
    case 7: return n / 4;
    default: return 0;
  }
}

namespace {

using LayoutCache = std::map<std::pair<uint64_t, uint32_t>, platform::VertexLayout>;
LayoutCache& Cache(bool level) {
  static LayoutCache permanent;
  static LayoutCache levelCache;
  return level ? levelCache : permanent;
}

// Enters stream `stream`'s attributes of word `w`, its coordinate sets
// numbered from `firstSet`.
void AddAttributes(platform::VertexLayout* layout, uint32_t w, uint8_t stream, uint32_t firstSet) {
  using platform::AttributeType;
  const VertexPlaces p = PlacesOf(w);
  auto set = [&](uint32_t reg, AttributeType type, uint32_t count, int32_t offset) {
    if (reg >= platform::kVertexInputRegisters || offset < 0) return;
    layout->attributes[reg] = {stream, type, static_cast<uint8_t>(count), static_cast<uint16_t>(offset)};
  };
  const bool packed = (w & 0x40000u) != 0;
  if (p.position >= 0) {
    if (w & 0x1u) {
      set(0, AttributeType::kFloat, 4, p.position);
    } else {
      set(0, packed ? AttributeType::kShortNormalized : AttributeType::kFloat, 3, p.position);
    }
  }
  if (p.normal >= 0 && p.trailing < 0) {
    set(1, p.normalSize == 3 ? AttributeType::kUByteNormalized : AttributeType::kFloat, 3, p.normal);
  }
  if (p.diffuse >= 0) {
    set(2, p.diffuseSize == 4 ? AttributeType::kColour : AttributeType::kUByteNormalized,
        p.diffuseSize == 4 ? 4 : p.diffuseSize, p.diffuse);
  }
  if (p.specular >= 0) {
    set(3, p.specularSize == 4 ? AttributeType::kColour : AttributeType::kUByteNormalized,
        p.specularSize == 4 ? 4 : p.specularSize, p.specular);
  }
  const bool blend = p.blend >= 0;
  for (uint32_t i = 0; i < 8; ++i) {
    if (p.texture[i] < 0) continue;
    // Sets of a second stream continue after the first's: with firstSet 2, its set 0 lands in
    // register 8.
    const uint32_t reg = 6 + firstSet + i;
    // Registers 12 and 13 hold the blend data when there is any: the last
    // two coordinate sets then have no register.
    if (blend && reg >= 12) continue;
    const bool shorts = (w & 0x1000000u) != 0;
    const uint32_t count = ((w >> (12 + i)) & 1u) ? 3 : 2;
    set(reg, shorts ? AttributeType::kShort : AttributeType::kFloat, count, p.texture[i]);
  }
  if (blend) {
    set(12, AttributeType::kUByteNormalized, 2, p.blend);
    set(13, AttributeType::kUByteNormalized, 3, p.blend + 2);
  }
}

struct DynamicList {
  CGeometryBuffer* first = nullptr;
  CGeometryBuffer* last = nullptr;
  uint32_t count = 0;
};
DynamicList& Dynamic() {
  static DynamicList list;
  return list;
}

CRenderer* Renderer() { return GetRenderer(); }

}  // namespace

// The stream count is part of the key because two streams with a zero second word would otherwise
// match a single stream. Map entries do not move, so the pointer stays good until its cache is
// cleared.
const platform::VertexLayout* AttributeTable(uint32_t word0, uint32_t word1, uint32_t streams, bool level) {
  const std::pair<uint64_t, uint32_t> key{(uint64_t{word1} << 32) | word0, streams};
  LayoutCache& cache = Cache(level);
  auto it = cache.find(key);
  if (it != cache.end()) return &it->second;
  platform::VertexLayout layout;
  AddAttributes(&layout, word0, 0, 0);
  if (streams == 2) AddAttributes(&layout, word1, 1, (word0 >> 8) & 0xFu);
  return &cache.emplace(key, layout).first->second;
}

// Ends the pointers handed out with level set. Buffers still holding one in attributeTable must
// not use it afterwards.
void ReleaseLevelDeclarations() { Cache(true).clear(); }
size_t AttributeTableCount(bool level) { return Cache(level).size(); }

// The test against the first element is needed for a buffer alone on the list, which has neither
// neighbour. One that was never listed fails all three tests and leaves the count alone.
CGeometryBuffer::~CGeometryBuffer() {
  DropMemory();
  DynamicList& list = Dynamic();
  if (dynamic && (previous || next || list.first == this)) {
    (previous ? previous->next : list.first) = next;
    (next ? next->previous : list.last) = previous;
    --list.count;
  }
}

// Gives back the memory but keeps the object and its place on the list. Index blocks that are not
// private are merely forgotten, while each stream gives up its own reference to its vertex block.
void CGeometryBuffer::DropMemory() {
  CRenderer* renderer = Renderer();
  if (indexBlock && privateIndices && renderer) renderer->IndexHeap().ReleaseBlock(indexBlock);
  indexBlock = nullptr;
  privateIndices = false;
  for (Stream& s : streams) {
    if (s.block) s.block->Release();
    s = Stream{};
  }
  if (dynamic) streamCount = 0;
}

// The buffer must have come from new. The primitive's geometry pointer is left as it was, so the
// caller has to replace it.
void CGeometryBuffer::Release(CRenderPrimitive* primitive) {
  if (primitive) primitive->lockFlags &= static_cast<uint8_t>(~CRenderPrimitive::kPrivateIndices);
  delete this;
}

void CGeometryBuffer::SetCounts(CRenderPrimitive* primitive, uint32_t vertices, uint32_t indices) {
  primitive->SetVertexCount(vertices);
  primitive->indexCount = indices;
  primitiveCount = PrimitiveCountOf(primitive->type, indices != 0 ? indices : vertices);
}

// A non-negative positionScale marks packed positions, three 16-bit integers to be multiplied by
// it: 1000 at a scale of 0.01 reads as 10. The bytes go through memcpy because unpadded strides
// can leave a vertex unaligned.
void ReadVertexPosition(const RenderItem& item, uint32_t v, float out[3]) {
  const VertexCursor& cursor = item.cursors[RenderItem::kPosition];
  const uint8_t* at = cursor.address + size_t{cursor.stride} * v;
  if (item.positionScale >= 0.0f) {
    for (int k = 0; k < 3; ++k) {
      int16_t value;
      std::memcpy(&value, at + 2 * k, 2);
      out[k] = static_cast<float>(value) * item.positionScale;
    }
  } else {
    std::memcpy(out, at, 3 * sizeof(float));
  }
}

// Readies memory for the caller to write and fills item with a cursor for each field of the
// format. When it returns false the item must not be used; on success Unlock has to follow the
// writing.
bool CGeometryBuffer::Lock(CRenderPrimitive* primitive, uint8_t lockFlags, RenderItem* item) {
  item->Clear();
  CRenderer* renderer = Renderer();
  const uint32_t vertices = primitive->VertexCount();
  if (vertices > CRenderPrimitive::kMaxVertices) {
    LOG_ERROR(logcat::kRender, "render primitive of %u vertices refused (at most %u)", vertices,
              CRenderPrimitive::kMaxVertices);
    return false;
  }
  const bool fresh = (lockFlags & CRenderPrimitive::kLockNew) != 0;
  if (vertices != 0 && primitive->formatWord != 0x10000u) {
    const uint32_t stride = VertexStride(primitive->formatWord);
    if (streams[0].block && !fresh && formatWords[0] == primitive->formatWord) {
      // The caller writes over the memory of the last lock.
    } else {
      if (!renderer || stride == 0) return false;
      CVertexHeap& heap = renderer->VertexHeap();
      const bool keep = (lockFlags & kLockKeepVertices) != 0 && !fresh;
      CVertexBufferResource* block =
          heap.Alloc(keep ? 0u : uint32_t{CVertexBufferResource::kTransient}, stride, vertices);
      if (!block) return false;
      uint32_t offset = 0;
      heap.AppendToBlock(block, vertices, stride, &offset);
      // The old block is let go only after the new one is in hand, so a failed allocation leaves
      // the streams as they were.
      if (streams[0].block) streams[0].block->Release();
      streams[0] = Stream{block, stride, offset};
      if (streams[1].block) streams[1].block->Release();
      streams[1] = Stream{};
      streamCount = 1;
      formatWords[0] = primitive->formatWord;
      formatWords[1] = 0;
      vertexStride = stride;
    }
    // The indices are rebased onto the block at unlock: they must stay
    // within 16 bits.
    const uint32_t first = streams[0].stride ? streams[0].offset / streams[0].stride : 0;
    // An offset of 1,920,000 with stride 32 starts at vertex 60,000: 5,536 vertices just fit and
    // 5,537 are refused. Primitives without indices skip this limit.
    if (primitive->indexCount != 0 && uint64_t{first} + vertices > 0x10000u) {
      LOG_ERROR(logcat::kRender, "render primitive refused: its indices would pass 65,535 in the shared block");
      item->Clear();
      return false;
    }
    const Stream& s = streams[0];
    uint8_t* base = s.block->Bytes() + s.offset;
    const VertexPlaces p = PlacesOf(primitive->formatWord);
    auto cursor = [&](int c, int32_t place, uint32_t size) {
      if (place < 0) return;
      item->cursors[c] = VertexCursor{base + place, s.stride, size};
    };
    cursor(RenderItem::kPosition, p.position, p.positionSize);
    cursor(RenderItem::kBlend, p.blend, 5);
    cursor(RenderItem::kNormal, p.normal, p.normalSize);
    cursor(RenderItem::kDiffuse, p.diffuse, p.diffuseSize);
    cursor(RenderItem::kSpecular, p.specular, p.specularSize);
    for (int i = 0; i < 8; ++i) cursor(RenderItem::kTexture0 + i, p.texture[i], p.textureSize[i]);
    for (int i = 0; i < 3; ++i) cursor(RenderItem::kExtra0 + i, p.extra[i], p.extraSize);
    cursor(RenderItem::kTrailing, p.trailing, 15);
    item->positionScale = primitive->PositionScale();
    item->vertexBlock = base;
  }
  if (primitive->indexCount != 0) {
    if (!indexBlock || fresh) {
      if (!renderer) return false;
      // A fresh lock takes an index block that is not marked private, so the private one has to be
      // released here or its pointer would be lost.
      if (indexBlock && privateIndices) renderer->IndexHeap().ReleaseBlock(indexBlock);
      indexBlock = renderer->IndexHeap().Alloc(primitive->indexCount, lockFlags);
      if (!indexBlock) {
        item->Clear();
        return false;
      }
      privateIndices = !fresh;
      primitive->lockFlags |= CRenderPrimitive::kIndicesWritten;
      if (!fresh) primitive->lockFlags |= CRenderPrimitive::kPrivateIndices;
    }
    item->indexBlock = indexBlock->data;
  } else if (indexBlock && privateIndices && renderer) {
    renderer->IndexHeap().ReleaseBlock(indexBlock);
    indexBlock = nullptr;
    privateIndices = false;
  } else {
    indexBlock = nullptr;
  }
  devicePrimitiveType = DevicePrimitiveType(primitive->type);
  SetCounts(primitive, vertices, primitive->indexCount);
  return true;
}

// Replaces the indices with a private block, releasing the old one if it was private too. The
// counts are set even when the heap gives no block, so the caller has to test for null.
uint16_t* CGeometryBuffer::AllocIndices(CRenderPrimitive* primitive, uint32_t count) {
  CRenderer* renderer = Renderer();
  if (!renderer) return nullptr;
  if (indexBlock && privateIndices) renderer->IndexHeap().ReleaseBlock(indexBlock);
  indexBlock = renderer->IndexHeap().Alloc(count, 0);
  privateIndices = indexBlock != nullptr;
  if (indexBlock) primitive->lockFlags |= CRenderPrimitive::kPrivateIndices;
  SetCounts(primitive, primitive->VertexCount(), count);
  return indexBlock ? indexBlock->data : nullptr;
}

void CGeometryBuffer::Unlock(CRenderPrimitive* primitive) {
  // A lock over a level's vertices wrote into its graphics block, which the
  // device keeps a copy of: tell it which bytes changed.
  const Stream& written = streams[0];
  if (written.block && written.block->InImage() && written.stride != 0 && primitive->VertexCount() != 0 &&
      primitive->formatWord != 0x10000u)
    platform::GraphicsDevice().FlushCpuWrites(written.block->Bytes() + written.offset,
                                              size_t{primitive->VertexCount()} * written.stride);
  deviceVertexFormat = FixedVertexFormat(primitive->formatWord);
  if (!attributeTable) {
    const CRenderer* renderer = Renderer();
    const bool level = renderer && (renderer->ModeFlags() & CRenderer::kModeGeometry);
    attributeTable = AttributeTable(formatWords[0], formatWords[1], streamCount == 2 ? 2 : 1, level);
  }
  for (Stream& s : streams) {
    if (!s.block) s = Stream{};
  }
  if (indexBlock && (primitive->lockFlags & CRenderPrimitive::kIndicesWritten) && streams[0].offset != 0 &&
      streams[0].stride != 0) {
    // An offset of 19,200 with stride 32 makes first 600, so index 3 becomes 603. The additions
    // stay within 16 bits for indices below the vertex count that Lock checked.
    const uint32_t first = streams[0].offset / streams[0].stride;
    for (uint32_t i = 0; i < indexBlock->count; ++i)
      indexBlock->data[i] = static_cast<uint16_t>(indexBlock->data[i] + first);
  }
  // Clearing the mark keeps a second Unlock from adding first again.
  primitive->lockFlags &= static_cast<uint8_t>(~CRenderPrimitive::kIndicesWritten);
}

// Shares the other primitive's vertex blocks as further streams, up to two in total. Each gets its
// own reference, so either buffer can be dropped first.
void CGeometryBuffer::AppendStreams(CRenderPrimitive* primitive, CRenderPrimitive* other) {
  if (!other || !other->geometry || streamCount >= 2) return;
  primitive->formatWord = MergeFormatWords(primitive->formatWord, other->formatWord);
  primitive->SetVertexCount(std::max(primitive->VertexCount(), other->VertexCount()));
  const CGeometryBuffer* source = other->geometry;
  for (uint32_t s = 0; s < source->streamCount && streamCount < 2; ++s) {
    streams[streamCount] = source->streams[s];
    if (streams[streamCount].block) streams[streamCount].block->AddRef();
    formatWords[streamCount] = source->formatWords[s];
    ++streamCount;
  }
  // A table made for the earlier streams no longer fits; null makes the next Unlock look one up
  // again.
  attributeTable = nullptr;
}

// Adds the set counts, capped at eight, and shifts their three-component bits up past my sets,
// matching the register numbering of AddAttributes. 0x112 and 0x1100 give 0x2212: two sets, the
// second with three components.
uint32_t MergeFormatWords(uint32_t mine, uint32_t theirs) {
  const uint32_t sets = ((mine >> 8) & 0xFu) + ((theirs >> 8) & 0xFu);
  const uint32_t threeMine = (mine >> 12) & 0xFFu;
  const uint32_t threeTheirs = ((theirs >> 12) & 0xFFu) << ((mine >> 8) & 0xFu);
  const uint32_t rest = (mine | theirs) & ~0xFFF00u;
  return rest | (std::min(sets, 8u) << 8) | (((threeMine | threeTheirs) & 0xFFu) << 12);
}

// Reads four bits a set from the low end and stops at the first 0xF: 0xFFFFFF10 gives 2, and 0
// gives 8. Testing sets < 8 first keeps the shift below 32.
uint32_t MappedTextureSets(uint32_t mapping) {
  uint32_t sets = 0;
  while (sets < 8 && ((mapping >> (4 * sets)) & 0xFu) != 0xFu) ++sets;
  return sets;
}

// Finishes a buffer whose format words, blocks and mapping are already filled in. The links are
// overwritten without unlinking, so the buffer must not be on the dynamic list.
void CGeometryBuffer::InstallStored(uint32_t storedStreams) {
  dynamic = false;
  previous = next = nullptr;
  streamCount = storedStreams == 2 ? 2 : 1;
  const uint32_t last = streamCount - 1;
  // Has to come before the format, table and strides below, which all read the set count. With one
  // stream and a mapping of 0xFFFFFF10, word 0x112 becomes 0x212.
  formatWords[last] = (formatWords[last] & ~0xF00u) | (MappedTextureSets(streamMapping) << 8);
  deviceVertexFormat =
      FixedVertexFormat(streamCount == 2 ? MergeFormatWords(formatWords[0], formatWords[1]) : formatWords[0]);
  const CRenderer* renderer = Renderer();
  const bool level = renderer && (renderer->ModeFlags() & CRenderer::kModeGeometry);
  attributeTable = AttributeTable(formatWords[0], formatWords[1], streamCount, level);
  streams[0].stride = VertexStride(formatWords[0]);
  if (streamCount == 2) {
    streams[1].stride = VertexStride(formatWords[1]);
  } else {
    if (streams[1].block) streams[1].block->Release();
    streams[1] = Stream{};
    formatWords[1] = 0;
  }
  vertexStride = streams[0].stride + streams[1].stride;
  // The level's vertex bytes are in place: the device may keep its own copy,
  // refreshed only where a lock writes them again (Unlock).
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  for (const Stream& s : streams)
    if (s.block && s.block->buffer) device.KeepVertexBuffer(s.block->buffer);
}

CGeometryBuffer* NewDynamicGeometryBuffer() {
  auto* buffer = new CGeometryBuffer;
  // Holds until the first successful Lock sets the type from the primitive.
  buffer->devicePrimitiveType = 6;
  DynamicList& list = Dynamic();
  buffer->previous = list.last;
  (list.last ? list.last->next : list.first) = buffer;
  list.last = buffer;
  ++list.count;
  return buffer;
}

uint32_t DynamicGeometryBufferCount() { return Dynamic().count; }

// The buffers stay on the list. With no vertex block left, the next Lock that has vertices to
// place allocates anew.
void DropDynamicGeometryMemory() {
  for (CGeometryBuffer* b = Dynamic().first; b; b = b->next) b->DropMemory();
}

// The destructor unlinks each buffer, which moves first on and ends the loop. Primitives that
// still point at one must not use it afterwards.
void DestroyDynamicGeometryBuffers() {
  while (CGeometryBuffer* first = Dynamic().first) delete first;
}
