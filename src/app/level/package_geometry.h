#pragma once
// The level package's geometry: its vertex resources (section 2, 48-byte
// records over the graphics block), render primitives (section 9, 44 bytes)
// and geometry buffers (section 10, 76 bytes), read field by field into the
// renderer's objects when the package's objects are fixed up, and destroyed
// with them.
//
// Stored layouts (little-endian; pointer fields are image offsets listed in
// the relocation table):
//   vertex resource  0 table, 4 allocator, 8 references, 12 name hash,
//                    16 allocation flags (u8), 17 reset request (u8),
//                    20 used, 24 size, 28 common word, 32 data (offset of the
//                    bytes in the graphics block), 36 lock word, 40 base,
//                    44 offset (the last two are set at installation)
//   render primitive 0 table, 4 allocator, 8 references, 12 name hash,
//                    16 format word, 20 type, 24 key word (17-bit vertex
//                    count), 28 index count, 32 packing word, 36 lock flags
//                    (u8), 40 geometry buffer (pointer)
//   geometry buffer  0 table, 4 device type, 8 primitive count, 12 device
//                    format, 16 stream count, 20 index record (pointer),
//                    24/36 streams {address, stride, first-vertex offset},
//                    48/52 format words, 56/60 vertex resources (pointers),
//                    64 attribute table, 68 spare, 72 stream mapping
//   index record     0 data (offset of the indices in the graphics block),
//                    4 index count, 8 flags (u8); 12 bytes
#include <cstdint>
#include <string>

#include "foundation/level/package_format.h"
#include "foundation/level/package_image.h"

class CGeometryBuffer;
class CRenderPrimitive;
class CVertexBufferResource;

inline constexpr uint32_t kPackageIndexRecordSize = 12;

// Whether every vertex resource's bytes, and every index record a geometry
// buffer names, lie inside a graphics block of `graphicsSize` bytes (indices
// on an even offset). False with `error` naming the first record that does
// not: the package is refused.
bool CheckPackageGeometry(const LevelPackageHeader& header, const PackageImage& image, uint32_t graphicsSize,
                          std::string* error);

// Builds the loaded package's vertex resources, geometry buffers and render
// primitives and logs how many were installed. A record that links to
// something that is no record of the section it should be, or whose counts
// pass the memory of its buffer, is installed without that link (it draws
// nothing) and named in the log.
void InstallPackageGeometry();
// Destroys what InstallPackageGeometry built (the level's package goes).
void ReleasePackageGeometry();

// The device buffer over the resident graphics block that the installed
// resources lie in: made on the first installation over a block and kept
// while the block stays resident (a level loaded again keeps it); released
// when the block is freed.
void ReleasePackageGraphicsBuffer();

// The installed object of a record, by its image offset; null for any other.
CVertexBufferResource* PackageVertexResourceAt(uint32_t recordOffset);
CGeometryBuffer* PackageGeometryBufferAt(uint32_t recordOffset);
CRenderPrimitive* PackagePrimitiveAt(uint32_t recordOffset);

struct PackageGeometryCounts {
  uint32_t vertexResources = 0;
  uint32_t primitives = 0;
  uint32_t geometryBuffers = 0;
};
PackageGeometryCounts InstalledPackageGeometry();
