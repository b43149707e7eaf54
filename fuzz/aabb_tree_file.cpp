// Reads arbitrary bytes as an "AABB" tree file and, when the file is taken,
// walks the whole tree with both queries.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/files/file_stream.h"
#include "core/files/package_chain.h"
#include "core/memory/mem_alloc.h"
#include "core/text/crc_string.h"
#include "render/aabb_tree.h"

namespace {

// Reads every vertex the callbacks are given, so a bad index shows up under
// the address sanitizer.
volatile float g_sink = 0.0f;

uint32_t Touch(void* context, const uint32_t* indices, int32_t count, const float* vertices, int32_t stride,
               uint32_t /*extra*/) {
  auto* tree = static_cast<VornAABB*>(context);
  float sum = 0.0f;
  for (int32_t i = 0; i < count; ++i) sum += vertices[indices[i] * static_cast<uint32_t>(stride) / 4];
  g_sink = sum + static_cast<float>(tree->GetPolygonWord(indices));
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t* bytes = static_cast<uint8_t*>(MemAlloc(size + 1));
  if (!bytes) return 0;
  if (size > 0) std::memcpy(bytes, data, size);
  PackageEntry entry{CrcString(0, "fuzz.aabb"), static_cast<uint32_t>(size), bytes};
  PackageDirectory directory{1, &entry};
  MountPackage(&directory);
  {
    CFileStream stream("fuzz.aabb", "rb");
    VornAABB tree;
    if (tree.Load(stream)) {
      const Vector3 lo{-1e30f, -1e30f, -1e30f}, hi{1e30f, 1e30f, 1e30f};
      tree.QueryBox(&lo, &hi, Touch, &tree);
      const Vector3 a{-1e3f, 1e3f, -1e3f}, b{1e3f, -1e3f, 1e3f};
      tree.QuerySegment(&a, &b, Touch, &tree, 0);
      Vector3 normal;
      tree.RayCast(&a, &b, &normal, 0);
      tree.RayHitsAny(&b, &a, 0);
    }
  }
  UnmountPackage(&directory);
  MemFree(bytes);
  return 0;
}
