// Feeds arbitrary vertex resources, render primitives, geometry buffers and
// index records (package sections 2, 9 and 10) through the package loader's
// graphics-block check and their installation, then draws every primitive
// that was installed with its buffer on the recording device: no draw may
// read past a stream's memory or an index past its vertices.
//
// Input: four bytes give the counts of resources, primitives, buffers and
// index records (each taken modulo 8); then their records (48, 44, 76 and 12
// bytes, zero-filled when the input ends); the rest is the graphics block.
// Each pointer field's stored word picks its target among all the records
// (0xFFFFFFFF leaves it null), so links may name records of any kind.
#include "app/level/package_geometry.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/level/level_package.h"
#include "app/level/package_writer.h"
#include "fuzz_support.h"
#include "platform/fs/drives.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/geometry_buffer.h"
#include "render/index_heap.h"
#include "render/render_primitive.h"
#include "render/vertex_heap.h"

namespace {

using namespace package_section;

const std::string& DiscRoot() { return FuzzScratchFolder("geometry"); }

platform::HeadlessGraphicsDevice& Device() {
  static platform::HeadlessGraphicsDevice device;
  return device;
}

struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
};

std::vector<uint8_t> BuildPackage(const uint8_t* data, size_t size) {
  Cursor in{data, size};
  const int counts[4] = {in.Byte() % 8, in.Byte() % 8, in.Byte() % 8, in.Byte() % 8};
  LevelPackageWriter w;
  uint32_t first[4] = {};
  static constexpr uint32_t kSizes[4] = {48, 44, 76, kPackageIndexRecordSize};
  static constexpr int kSections[3] = {kDeviceBuffers, kRenderPrimitives, kGeometryBuffers};
  for (int k = 0; k < 3; ++k) {
    if (counts[k] > 0) first[k] = w.AddSection(kSections[k], counts[k]);
  }
  if (counts[3] > 0) first[3] = w.Allocate(kSizes[3] * static_cast<uint32_t>(counts[3]));
  std::vector<uint32_t> targets;
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < counts[k]; ++i) targets.push_back(first[k] + kSizes[k] * static_cast<uint32_t>(i));
  }
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < counts[k]; ++i) {
      const uint32_t r = first[k] + kSizes[k] * static_cast<uint32_t>(i);
      for (uint32_t b = 0; b < kSizes[k]; b += 4) {
        uint32_t word = 0;
        for (int j = 0; j < 4; ++j) word |= uint32_t{in.Byte()} << (8 * j);
        const bool pointer = (k == 1 && b == 40) || (k == 2 && (b == 20 || b == 56 || b == 60));
        if (!pointer) {
          w.PutU32(r + b, word);
        } else if (word != 0xFFFFFFFFu && !targets.empty()) {
          w.PutPointer(r + b, targets[word % targets.size()]);
        }
      }
    }
  }
  if (in.at < size) w.AddGraphics(std::vector<uint8_t>(data + in.at, data + size), 16);
  return w.Build(false);
}

// Draws a primitive as the renderer does: its streams from their buffers,
// then its vertices or indices.
void Draw(const CRenderPrimitive& p) {
  const CGeometryBuffer* g = p.geometry;
  if (!g || g->primitiveCount == 0) return;
  platform::IGraphicsDevice& device = Device();
  for (uint32_t s = 0; s < 2; ++s) {
    const CGeometryBuffer::Stream& stream = g->streams[s];
    const uint32_t from = g->indexBlock ? 0 : stream.offset;
    device.SetStreamSource(s, stream.block ? stream.block->buffer : platform::ResourceHandle{},
                           stream.block ? stream.block->bufferOffset + from : 0, stream.stride);
  }
  const auto type = static_cast<platform::Primitive>(g->devicePrimitiveType);
  if (p.indexCount != 0 && g->indexBlock) {
    device.DrawIndexedVertices(type, p.indexCount, g->indexBlock->data);
  } else {
    device.DrawVertices(type, 0, p.VertexCount());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::SetGraphicsDevice(&Device());
  platform::Drives().SetRoot('D', DiscRoot());
  const std::vector<uint8_t> file = BuildPackage(data, size);
  WriteFuzzFile(DiscRoot(), "geometry.pak", file.data(), file.size());
  if (LoadLevelPackage("D:\\geometry.pak")) {
    InstallPackageGeometry();
    const LevelPackageState& s = GetLevelPackageState();
    const int32_t primitives = s.header.SectionCount(kRenderPrimitives);
    for (int32_t i = 0; i < primitives; ++i) {
      const CRenderPrimitive* p =
          PackagePrimitiveAt(s.header.SectionOffset(kRenderPrimitives) + 44 * static_cast<uint32_t>(i));
      if (p) Draw(*p);
    }
    for (const platform::DeviceViolationRecord& v : Device().Violations()) {
      if (v.kind == platform::DeviceViolation::kDrawOutOfRange ||
          v.kind == platform::DeviceViolation::kIndexOutOfRange ||
          v.kind == platform::DeviceViolation::kDeadResource) {
        std::fprintf(stderr, "an installed primitive draws outside its memory: %s\n", v.text.c_str());
        std::abort();
      }
    }
    ReleasePackageGeometry();
  }
  Device().ClearViolations();
  Device().ClearCalls();
  ReleaseLevelPackage();
  ShutdownLevelPackage();
  platform::SetGraphicsDevice(nullptr);
  return 0;
}
