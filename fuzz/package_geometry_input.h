#pragma once
// The package geometry fuzz targets' shared part: a level package built from
// the input (package sections 2, 9 and 10 and a graphics block), installed
// through the package loader, each installed primitive drawn on a device as
// the renderer does, and the device's recorder checked: no draw may read
// past a stream's memory or an index past its vertices.
//
// Input: four bytes give the counts of resources, primitives, buffers and
// index records (each taken modulo 8); then their records (48, 44, 76 and 12
// bytes, zero-filled when the input ends); the rest is the graphics block.
// Each pointer field's stored word picks its target among all the records
// (0xFFFFFFFF leaves it null), so links may name records of any kind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/level/level_package.h"
#include "app/level/package_geometry.h"
#include "content/package_writer.h"
#include "fuzz_support.h"
#include "platform/fs/drives.h"
#include "platform/graphics/headless_graphics_device.h"
#include "render/geometry_buffer.h"
#include "render/index_heap.h"
#include "render/render_primitive.h"
#include "render/vertex_heap.h"

namespace package_geometry_fuzz {

using namespace package_section;

struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
};

inline std::vector<uint8_t> BuildPackage(const uint8_t* data, size_t size) {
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
// the fixed pipeline of its vertex format, then its vertices or indices.
inline void Draw(platform::IGraphicsDevice& device, const CRenderPrimitive& p) {
  const CGeometryBuffer* g = p.geometry;
  if (!g || g->primitiveCount == 0) return;
  for (uint32_t s = 0; s < 2; ++s) {
    const CGeometryBuffer::Stream& stream = g->streams[s];
    const uint32_t from = g->indexBlock ? 0 : stream.offset;
    device.SetStreamSource(s, stream.block ? stream.block->buffer : platform::ResourceHandle{},
                           stream.block ? stream.block->bufferOffset + from : 0, stream.stride);
  }
  // The fixed pipeline of the buffer's vertex format, as a material without
  // programs draws it.
  device.SelectFixedFunction(g->deviceVertexFormat);
  const auto type = static_cast<platform::Primitive>(g->devicePrimitiveType);
  if (p.indexCount != 0 && g->indexBlock) {
    device.DrawIndexedVertices(type, p.indexCount, g->indexBlock->data);
  } else {
    device.DrawVertices(type, 0, p.VertexCount());
  }
}

// One input: the package written below `disc_root` and loaded, its geometry
// installed and every installed primitive drawn on `device` (the installed
// device, whose calls `recorder` checks; the same object for the headless
// device); any draw outside its memory aborts. Everything is let go after.
inline void RunInput(const uint8_t* data, size_t size, const std::string& disc_root,
                     platform::IGraphicsDevice& device, platform::HeadlessGraphicsDevice& recorder) {
  platform::SetGraphicsDevice(&device);
  platform::Drives().SetRoot('D', disc_root);
  const std::vector<uint8_t> file = BuildPackage(data, size);
  WriteFuzzFile(disc_root, "geometry.pak", file.data(), file.size());
  if (LoadLevelPackage("D:\\geometry.pak")) {
    InstallPackageGeometry();
    const LevelPackageState& s = GetLevelPackageState();
    const int32_t primitives = s.header.SectionCount(kRenderPrimitives);
    for (int32_t i = 0; i < primitives; ++i) {
      const CRenderPrimitive* p =
          PackagePrimitiveAt(s.header.SectionOffset(kRenderPrimitives) + 44 * static_cast<uint32_t>(i));
      if (p) Draw(device, *p);
    }
    for (const platform::DeviceViolationRecord& v : recorder.Violations()) {
      if (v.kind == platform::DeviceViolation::kDrawOutOfRange ||
          v.kind == platform::DeviceViolation::kIndexOutOfRange ||
          v.kind == platform::DeviceViolation::kDeadResource) {
        std::fprintf(stderr, "an installed primitive draws outside its memory: %s\n", v.text.c_str());
        std::abort();
      }
    }
    ReleasePackageGeometry();
  }
  recorder.ClearViolations();
  recorder.ClearCalls();
  ReleaseLevelPackage();
  ShutdownLevelPackage();
  platform::SetGraphicsDevice(nullptr);
}

}  // namespace package_geometry_fuzz
