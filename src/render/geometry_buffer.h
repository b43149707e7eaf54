#pragma once
// Geometry buffers: the device side of a render primitive. A dynamic one is
// made on a primitive's first lock and takes its vertices from the
// renderer's vertex heap and its indices from the index heap; a level's are
// installed from its package over the level's graphics block.
#include <cstdint>

#include "platform/graphics/graphics_device.h"

class CRenderPrimitive;
class CVertexBufferResource;
struct IndexBlock;
struct RenderItem;

// Where each attribute of a format word lies in its vertex (bytes), -1
// when the word has none, and the layout's own stride.
struct VertexPlaces {
  int32_t position = -1, blend = -1, normal = -1, diffuse = -1, specular = -1, trailing = -1;
  int32_t texture[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int32_t extra[3] = {-1, -1, -1};
  uint32_t positionSize = 0, normalSize = 0, diffuseSize = 0, specularSize = 0, extraSize = 0;
  uint32_t textureSize[8] = {};
  uint32_t stride = 0;
};
VertexPlaces PlacesOf(uint32_t formatWord);

// The fixed-function vertex format code of a format word (16-bit texture
// coordinates add platform::kFixedShortTexCoords).
uint32_t FixedVertexFormat(uint32_t formatWord);
// The device primitive type of a primitive type (0 draws as a triangle
// list), and the primitives `count` vertices or indices make (0 for a type
// outside 1 to 7).
uint32_t DevicePrimitiveType(uint32_t type);
uint32_t PrimitiveCountOf(uint32_t type, uint32_t count);

// The format word of two streams drawn together: texture-coordinate sets
// counted together (at most 8), the second word's three-component bits
// moved up past the first's sets, the other attribute bits combined.
uint32_t MergeFormatWords(uint32_t first, uint32_t second);
// The texture-coordinate sets a stream mapping word names: its 4-bit
// entries up to the first 15 (at most 8).
uint32_t MappedTextureSets(uint32_t mapping);

// The attribute table of one format word, or of two streams' words, cached
// (the level cache while the renderer's geometry switch is on).
const platform::VertexLayout* AttributeTable(uint32_t word0, uint32_t word1, uint32_t streams, bool level);
// Empties the level cache of attribute tables.
void ReleaseLevelDeclarations();
size_t AttributeTableCount(bool level);

// A primitive's lock flag beside CRenderPrimitive::kLockNew: the vertices
// go in the vertex heap's long-lived end, kept until the level's render
// memory is released instead of being handed on at the next frame, for
// geometry built once and drawn every frame.
inline constexpr uint8_t kLockKeepVertices = 0x2;

// Vertex v's position from a locked item: three floats, or three 16-bit
// values times the item's position scale when positions are packed.
void ReadVertexPosition(const RenderItem& item, uint32_t v, float out[3]);

class CGeometryBuffer {
 public:
  static constexpr uint32_t kDynamicMapping = 0xFFFFFFFFu;
  struct Stream {
    CVertexBufferResource* block = nullptr;
    uint32_t stride = 0;
    uint32_t offset = 0;  // of the first vertex, in the block
  };

  CGeometryBuffer() = default;
  virtual ~CGeometryBuffer();
  CGeometryBuffer(const CGeometryBuffer&) = delete;
  CGeometryBuffer& operator=(const CGeometryBuffer&) = delete;

  // Frees a private index block, releases the vertex blocks, leaves the
  // list of dynamic buffers and deletes the buffer.
  void Release(CRenderPrimitive* primitive);
  bool Lock(CRenderPrimitive* primitive, uint8_t lockFlags, RenderItem* item);
  void Unlock(CRenderPrimitive* primitive);
  // Adds the other primitive's streams after this buffer's.
  void AppendStreams(CRenderPrimitive* primitive, CRenderPrimitive* other);
  void SetCounts(CRenderPrimitive* primitive, uint32_t vertices, uint32_t indices);
  uint16_t* AllocIndices(CRenderPrimitive* primitive, uint32_t count);
  // Lets go of the vertex and index memory (the level is released).
  void DropMemory();
  // Completes a buffer read from a level package (its stream blocks, offsets,
  // format words and mapping set; `storedStreams` the stored stream count):
  // the last stream's format word takes the coordinate sets its mapping
  // names, the device format and attribute table follow from the words, and
  // the strides from VertexStride. It is no dynamic buffer.
  void InstallStored(uint32_t storedStreams);

  uint32_t devicePrimitiveType = 7;
  uint32_t primitiveCount = 0;
  uint32_t deviceVertexFormat = 0;
  uint32_t streamCount = 0;
  uint32_t vertexStride = 0;  // all streams' strides together
  IndexBlock* indexBlock = nullptr;
  Stream streams[2];
  uint32_t formatWords[2] = {};
  const platform::VertexLayout* attributeTable = nullptr;
  uint32_t spare = 0;
  uint32_t streamMapping = kDynamicMapping;
  bool dynamic = true;
  bool levelIndices = false;   // the index block is the level's
  bool privateIndices = false; // a persistent block of the index heap
  CGeometryBuffer* previous = nullptr;
  CGeometryBuffer* next = nullptr;
};

// The global list of dynamic geometry buffers.
CGeometryBuffer* NewDynamicGeometryBuffer();
uint32_t DynamicGeometryBufferCount();
// Drops the memory of every dynamic buffer (level release).
void DropDynamicGeometryMemory();
// Destroys every dynamic buffer still listed (program exit).
void DestroyDynamicGeometryBuffers();
