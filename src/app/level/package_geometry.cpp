/*
 * Turns a package's vertex, index and primitive records into renderer objects whose data lies in
 * the graphics block, and destroys them again. Installation runs in the order of the links: vertex
 * resources first, then the geometry buffers whose streams look those up, then the primitives that
 * claim a buffer. Each table is sorted by record offset before the next stage searches it. The
 * tables are one shared static state, which the lookups by record offset read too. The device
 * buffer over the block is kept apart from them, so releasing the geometry leaves it for the next
 * installation over the same block.
 */
#include "app/level/package_geometry.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/game_setup.h"
#include "app/level/level_package.h"
#include "core/debug/log.h"
#include "platform/graphics/graphics_device.h"
#include "render/geometry_buffer.h"
#include "render/index_heap.h"
#include "render/render_primitive.h"
#include "render/renderer.h"
#include "render/vertex_heap.h"

namespace {

using namespace package_section;

// Image offsets paired with the objects built for them. A table must be sorted by offset before
// GeometryFind is used on it.
template <class T>
using GeometryOffsetTable = std::vector<std::pair<uint32_t, T*>>;

// Plain pointers without a destructor to free them: ReleasePackageGeometry deletes what the tables
// hold, in an order that follows their links.
struct Installed {
  GeometryOffsetTable<CVertexBufferResource> resources;
  GeometryOffsetTable<CGeometryBuffer> buffers;
  GeometryOffsetTable<CRenderPrimitive> primitives;
  // The level's index records, owned here (a buffer's block points at one).
  std::vector<IndexBlock*> indexBlocks;
};

// The device buffer over the graphics block, the block and its size.
struct GraphicsBuffer {
  // Remembered so that the handle is given back only to the device that made it.
  platform::IGraphicsDevice* device = nullptr;
  platform::ResourceHandle handle;
  const uint8_t* block = nullptr;
  uint32_t size = 0;
};

GraphicsBuffer& BlockBuffer() {
  static GraphicsBuffer buffer;
  return buffer;
}

// The buffer over this block, made when the block (or the device) is new.
platform::ResourceHandle BufferOver(uint8_t* block, uint32_t size) {
  GraphicsBuffer& b = BlockBuffer();
  platform::IGraphicsDevice& device = platform::GraphicsDevice();
  // The device is part of the match, because a handle made on one device means nothing to another
  // even when block and size agree.
  if (b.handle && b.device == &device && b.block == block && b.size == size) return b.handle;
  // Resets the record before the block is looked at, so a null or empty block leaves no handle to
  // the previous one.
  ReleasePackageGraphicsBuffer();
  if (block == nullptr || size == 0) return {};
  b.device = &device;
  b.handle = device.CreateVertexBuffer(size, block);
  b.block = block;
  b.size = size;
  return b.handle;
}

Installed& GeometryState() {
  static Installed installed;
  return installed;
}

const PackageImage& GeometryImage() { return LevelPackageImage(); }

template <class T>
T* GeometryFind(const GeometryOffsetTable<T>& table, uint32_t offset) {
  // A binary search for the first entry not below the offset. An offset that falls between two
  // records or past the last one ends in null.
  const auto it = std::lower_bound(table.begin(), table.end(), offset,
                                   [](const std::pair<uint32_t, T*>& e, uint32_t o) { return e.first < o; });
  return it != table.end() && it->first == offset ? it->second : nullptr;
}

// The record offsets of a section whose array lies inside the image.
std::vector<uint32_t> Records(const LevelPackageHeader& header, const PackageImage& image, int section) {
  std::vector<uint32_t> records;
  const uint32_t size = PackageSectionRecordSize(section);
  const uint32_t first = header.SectionOffset(section);
  const int32_t count = header.SectionCount(section);
  // A count of zero or less is ruled out before the cast, which would make a negative one huge,
  // and the product is formed in 64 bits so that a large count cannot wrap and pass.
  if (count <= 0 || !image.Contains(first, uint64_t{size} * static_cast<uint32_t>(count))) return records;
  // With 48-byte records from 1000 and a count of 3 this gives 1000, 1048 and 1096.
  for (int32_t i = 0; i < count; ++i) records.push_back(first + size * static_cast<uint32_t>(i));
  return records;
}

// The 64-bit offset keeps the sum of two 32-bit values from wrapping. Ending exactly at the
// block's end is inside: offset 96 with 32 bytes fits a block of 128.
bool Inside(uint64_t offset, uint64_t bytes, uint32_t graphicsSize) { return offset + bytes <= graphicsSize; }

// The vertex resource a buffer's stream names, with one reference for the
// stream; null (logged) when the field names no resource record.
CVertexBufferResource* StreamResource(uint32_t buffer, uint32_t field) {
  // A null field is an empty stream and passes without a log line; only a target that is no
  // installed resource is reported.
  const uint32_t target = GeometryImage().PointerAt(field);
  if (target == kNullImageOffset) return nullptr;
  CVertexBufferResource* resource = GeometryFind(GeometryState().resources, target);
  if (!resource) {
    LOG_WARN(logcat::kRender, "geometry buffer at %u: a stream names no vertex resource (field at %u)",
             buffer, field);
    return nullptr;
  }
  // This reference comes on top of the package's own and is given up when the geometry buffer is
  // deleted.
  resource->AddRef();
  return resource;
}

// Copies one record into a new resource. `buffer` is the same handle for all resources of the
// package, so what tells them apart on the device is their offset in it.
void InstallResource(uint32_t r, uint8_t* graphics, platform::ResourceHandle buffer) {
  const PackageImage& image = GeometryImage();
  auto* resource = VornNew<CVertexBufferResource>();
  resource->SetInImage(true);
  resource->SetRefCount(1);  // the package's
  resource->SetNameHash(image.U32(r + 12));
  resource->allocationFlags = image.U8(r + 16);
  resource->resetRequest = image.U8(r + 17);
  resource->used = image.U32(r + 20);
  resource->size = image.U32(r + 24);
  resource->common = image.U32(r + 28);
  const uint32_t data = image.U32(r + 32);
  resource->lockWord = image.U32(r + 36);
  // The bytes lie where the data word says (checked when the package
  // loaded): the base is their address, the offset from it 0.
  resource->base = graphics + data;
  resource->offset = 0;
  const auto address = reinterpret_cast<uintptr_t>(resource->base);
  // Resources of type kTypeCpuAddressed keep the whole address in the data word, the others only
  // its low 28 bits: 0x12345678 becomes 0x02345678.
  resource->dataWord =
      (resource->common & CVertexBufferResource::kTypeMask) == CVertexBufferResource::kTypeCpuAddressed
          ? address
          : address & 0x0FFFFFFFu;
  resource->buffer = buffer;
  // The device buffer covers the block from its first byte, so the record's data offset is also
  // the offset in the buffer.
  resource->bufferOffset = data;
  GeometryState().resources.emplace_back(r, resource);
}

// Needs the resource table filled and sorted, because the streams are resolved through it.
void InstallBuffer(uint32_t g, uint8_t* graphics) {
  const PackageImage& image = GeometryImage();
  auto* buffer = new CGeometryBuffer;
  buffer->devicePrimitiveType = image.U32(g + 4);
  buffer->primitiveCount = image.U32(g + 8);
  buffer->deviceVertexFormat = image.U32(g + 12);
  const uint32_t storedStreams = image.U32(g + 16);
  buffer->formatWords[0] = image.U32(g + 48);
  buffer->formatWords[1] = image.U32(g + 52);
  buffer->spare = image.U32(g + 68);
  buffer->streamMapping = image.U32(g + 72);
  if (storedStreams == 1 || storedStreams == 2) {
    for (uint32_t s = 0; s < storedStreams; ++s) {
      // Resource pointers lie 4 bytes apart from 56, first-vertex offsets 12 bytes apart from 32:
      // stream 0 reads 56 and 32, stream 1 reads 60 and 44.
      buffer->streams[s].block = StreamResource(g, g + 56 + 4 * s);
      buffer->streams[s].offset = image.U32(g + 32 + 12 * s);
    }
  } else {
    LOG_WARN(logcat::kRender, "geometry buffer at %u: %u streams (1 or 2 are drawn); it holds none", g,
             storedStreams);
  }
  const uint32_t index = image.PointerAt(g + 20);
  if (index != kNullImageOffset && image.Contains(index, kPackageIndexRecordSize)) {
    auto* block = new IndexBlock;
    // The indices stay in the graphics block. CheckPackageGeometry has already refused odd
    // offsets, which 16-bit indices rule out, and ranges that pass the end of the block.
    block->data = reinterpret_cast<uint16_t*>(graphics + image.U32(index));
    block->count = image.U32(index + 4);
    block->flags = image.U8(index + 8);
    GeometryState().indexBlocks.push_back(block);
    buffer->indexBlock = block;
    // Marks the index block as owned by the table above and not by the buffer; the release reads
    // this flag to detach it first.
    buffer->levelIndices = true;
  }
  // A stream count that is not drawn goes through here as 1 and is then set to 0, which FitsBuffer
  // takes as a buffer without vertices.
  buffer->InstallStored(storedStreams == 2 ? 2 : 1);
  if (storedStreams != 1 && storedStreams != 2) buffer->streamCount = 0;
  GeometryState().buffers.emplace_back(g, buffer);
}

// Whether the primitive's counts stay within its buffer's memory: its
// vertices within each stream's resource from the stream's first vertex,
// or, indexed, its indices within the index record and every index within
// each resource from its start.
bool FitsBuffer(const CRenderPrimitive& p, const CGeometryBuffer& g, const char** why) {
  if (g.streamCount == 0 || !g.streams[0].block) {
    *why = "its buffer holds no vertices";
    return false;
  }
  // Starts at the maximum and shrinks to the capacity of the shortest stream, since a vertex needs
  // its data in each of them.
  uint64_t vertices = UINT64_MAX;  // addressable in every stream
  for (uint32_t s = 0; s < g.streamCount; ++s) {
    const CGeometryBuffer::Stream& stream = g.streams[s];
    if (!stream.block || stream.stride == 0) {
      *why = "a stream of its buffer holds no vertices";
      return false;
    }
    // Without indices only the bytes after the stream's first vertex count. A resource of 1000
    // bytes with offset 200 and stride 32 holds 800 / 32 = 25 vertices, but 1000 / 32 = 31 for an
    // indexed primitive.
    const uint64_t from = p.indexCount != 0 ? 0 : stream.offset;
    vertices = std::min<uint64_t>(
        vertices, from > stream.block->size ? 0 : (stream.block->size - from) / stream.stride);
    if (!stream.block->buffer || stream.block->size == 0) {
      *why = "a stream's resource holds no bytes";
      return false;
    }
  }
  if (p.indexCount == 0) {
    if (p.VertexCount() > vertices) {
      *why = "its vertices pass its vertex resource";
      return false;
    }
    return true;
  }
  // Tested before the loop below, which would otherwise read indices past the end of the record.
  if (!g.indexBlock || p.indexCount > g.indexBlock->count) {
    *why = "its indices pass its index record";
    return false;
  }
  for (uint32_t i = 0; i < p.indexCount; ++i) {
    // Indices count from 0, so with 31 addressable vertices the highest one accepted is 30.
    if (g.indexBlock->data[i] >= vertices) {
      *why = "an index passes its vertex resource";
      return false;
    }
  }
  return true;
}

// `claimed` lists the offsets of buffers that earlier primitives of this installation took. The
// primitive enters the table before its link is examined, so one that is refused a buffer can
// still be found by its offset.
void InstallPrimitive(uint32_t r, std::vector<uint32_t>* claimed) {
  const PackageImage& image = GeometryImage();
  auto* primitive = new CRenderPrimitive;
  primitive->SetInImage(true);
  primitive->SetRefCount(1);  // the package's
  primitive->SetNameHash(image.U32(r + 12));
  primitive->formatWord = image.U32(r + 16);
  primitive->type = image.U32(r + 20);
  // Has to be set before FitsBuffer and SetCounts are reached, as the vertex count is part of this
  // word.
  primitive->SetKeyWord(image.U32(r + 24));
  primitive->indexCount = image.U32(r + 28);
  primitive->packingWord = image.U32(r + 32);
  primitive->lockFlags = 0;
  GeometryState().primitives.emplace_back(r, primitive);

  const uint32_t target = image.PointerAt(r + 40);
  // A null link is allowed and ends here without a warning; the primitive simply has no geometry.
  if (target == kNullImageOffset) return;
  CGeometryBuffer* buffer = GeometryFind(GeometryState().buffers, target);
  const char* why = nullptr;
  if (!buffer) {
    why = "it names no geometry buffer";
  } else if (std::find(claimed->begin(), claimed->end(), target) != claimed->end()) {
    // One buffer serves one primitive, because the device type and counts are written into the
    // buffer below and a second owner would overwrite those of the first. The earlier record keeps
    // it.
    why = "its geometry buffer belongs to another primitive";
  } else if (FitsBuffer(*primitive, *buffer, &why)) {
    // Claimed only after the fit is proven, so a buffer that one primitive could not use stays
    // open to a later one.
    claimed->push_back(target);
    primitive->geometry = buffer;
    // Replaces the device type that InstallBuffer copied from the record with the one that follows
    // from the primitive's own type.
    buffer->devicePrimitiveType = DevicePrimitiveType(primitive->type);
    buffer->SetCounts(primitive, primitive->VertexCount(), primitive->indexCount);
    return;
  }
  // Each way to this line has set `why`: the two branches above do it, and FitsBuffer does it
  // before it returns false.
  LOG_WARN(logcat::kRender, "render primitive at %u draws nothing: %s", r, why);
}

// Establishes the order GeometryFind relies on, whatever order the records were added in.
template <class T>
void GeometrySortTable(GeometryOffsetTable<T>& table) {
  std::sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

// Ends at the first record that does not fit. `n` counts records within the section for the
// message and starts again for the geometry buffers.
bool CheckPackageGeometry(const LevelPackageHeader& header, const PackageImage& image, uint32_t graphicsSize,
                          std::string* error) {
  int n = 0;
  for (uint32_t r : Records(header, image, kDeviceBuffers)) {
    const uint32_t data = image.U32(r + 32);
    const uint32_t size = image.U32(r + 24);
    if (!Inside(data, size, graphicsSize)) {
      *error = "vertex resource " + std::to_string(n) + " (record at " + std::to_string(r) +
               ") holds bytes " + std::to_string(data) + " to " + std::to_string(uint64_t{data} + size) +
               ", outside the graphics block of " + std::to_string(graphicsSize) + " bytes";
      return false;
    }
    ++n;
  }
  n = 0;
  for (uint32_t g : Records(header, image, kGeometryBuffers)) {
    const uint32_t index = image.PointerAt(g + 20);
    if (index != kNullImageOffset) {
      // When the index record itself leaves the image its words are not read; the zeros then stand
      // for them and the test below fails on this flag alone.
      const bool recordInside = image.Contains(index, kPackageIndexRecordSize);
      const uint32_t data = recordInside ? image.U32(index) : 0;
      const uint32_t count = recordInside ? image.U32(index + 4) : 0;
      // Indices take two bytes each: data offset 100 with a count of 6 covers bytes 100 to 111.
      if (!recordInside || (data & 1u) != 0 || !Inside(data, uint64_t{count} * 2, graphicsSize)) {
        *error = "the index record of geometry buffer " + std::to_string(n) + " (record at " +
                 std::to_string(g) + ") lies outside the graphics block of " + std::to_string(graphicsSize) +
                 " bytes or on an odd offset";
        return false;
      }
    }
    ++n;
  }
  return true;
}

// Releases first, so a second call replaces the installed geometry and does not add to it.
void InstallPackageGeometry() {
  ReleasePackageGeometry();
  const LevelPackageState& package = GetLevelPackageState();
  if (!package.image.Attached()) return;
  Installed& s = GeometryState();
  // The checks of the load hold for this graphics block; a package whose
  // block is missing installs no geometry.
  std::string why;
  // A missing block is checked as one of 0 bytes, which a record that holds bytes cannot fit.
  if (!CheckPackageGeometry(package.header, package.image, package.graphicsBlock ? package.graphicsSize : 0,
                            &why)) {
    LOG_ERROR(logcat::kRender, "the package's geometry is not installed: %s", why.c_str());
    return;
  }
  const std::vector<uint32_t> resources = Records(package.header, package.image, kDeviceBuffers);
  // Without vertex resources no device buffer is asked for, and one kept from before is left as it
  // is.
  const platform::ResourceHandle buffer = resources.empty()
                                              ? platform::ResourceHandle{}
                                              : BufferOver(package.graphicsBlock, package.graphicsSize);
  for (uint32_t r : resources) InstallResource(r, package.graphicsBlock, buffer);
  GeometrySortTable(s.resources);
  for (uint32_t g : Records(package.header, package.image, kGeometryBuffers))
    InstallBuffer(g, package.graphicsBlock);
  GeometrySortTable(s.buffers);
  std::vector<uint32_t> claimed;
  for (uint32_t r : Records(package.header, package.image, kRenderPrimitives)) InstallPrimitive(r, &claimed);
  GeometrySortTable(s.primitives);
  // A package without geometry (the front end's) says nothing.
  if (s.resources.empty() && s.primitives.empty() && s.buffers.empty()) return;
  const char* level = GetCurrentLevelName();
  LOG_INFO(logcat::kRender, "%s: %zu vertex resources, %zu primitives, %zu geometry buffers installed",
           level && *level ? level : "package", s.resources.size(), s.primitives.size(), s.buffers.size());
}

void ReleasePackageGeometry() {
  Installed& s = GeometryState();
  // With nothing installed the renderer is not touched, so the call at the start of an
  // installation costs nothing the first time.
  if (s.resources.empty() && s.buffers.empty() && s.primitives.empty() && s.indexBlocks.empty()) return;
  // A stream bound for the last frame is let go of first.
  if (CRenderer* renderer = GetRenderer()) renderer->MarkBoundResources();
  for (const auto& entry : s.primitives) {
    CRenderPrimitive* primitive = entry.second;
    // The package's buffers go below; one made for a later lock goes with
    // its primitive.
    const bool packageBuffer =
        std::any_of(s.buffers.begin(), s.buffers.end(),
                    [primitive](const auto& buffer) { return buffer.second == primitive->geometry; });
    // Unlinked so that the primitive does not take the buffer with it; the loop over the buffers
    // would delete it a second time.
    if (packageBuffer) primitive->geometry = nullptr;
    delete primitive;
  }
  s.primitives.clear();
  // Buffers go after the primitives that pointed at them and before the resources, whose
  // references their streams still hold.
  for (const auto& [offset, buffer] : s.buffers) {
    if (buffer->levelIndices) {
      // The index block is deleted from its own table below, so the buffer must not find it any
      // more.
      buffer->indexBlock = nullptr;
      buffer->levelIndices = false;
    }
    delete buffer;  // releases its streams' references
  }
  s.buffers.clear();
  for (IndexBlock* block : s.indexBlocks) delete block;
  s.indexBlocks.clear();
  // Deleted outright and not by dropping a reference, so the resource goes whatever its count is.
  // Other holders have to let go before this.
  for (const auto& [offset, resource] : s.resources) delete resource;
  s.resources.clear();
}

void ReleasePackageGraphicsBuffer() {
  GraphicsBuffer& b = BlockBuffer();
  // A buffer made on a device no longer in use went with that device.
  if (b.handle && b.device == &platform::GraphicsDevice()) b.device->Release(b.handle);
  // Cleared in either case, so the next BufferOver finds no handle and makes a new buffer.
  b = GraphicsBuffer{};
}

// Gives null before an installation and after a release too, since the tables are empty then. The
// caller gets no reference of its own.
CVertexBufferResource* PackageVertexResourceAt(uint32_t recordOffset) {
  return GeometryFind(GeometryState().resources, recordOffset);
}
CGeometryBuffer* PackageGeometryBufferAt(uint32_t recordOffset) {
  return GeometryFind(GeometryState().buffers, recordOffset);
}
CRenderPrimitive* PackagePrimitiveAt(uint32_t recordOffset) { return GeometryFind(GeometryState().primitives, recordOffset); }

// Primitives that were refused their geometry are counted as well, because they stay in the table.
PackageGeometryCounts InstalledPackageGeometry() {
  const Installed& s = GeometryState();
  return {static_cast<uint32_t>(s.resources.size()), static_cast<uint32_t>(s.primitives.size()),
          static_cast<uint32_t>(s.buffers.size())};
}
