// Reads untrusted bits as the saved records of the path finding: the first
// byte picks a saved path (passes 3 and 5), a graph node record, or a list of
// avoidance zones (passes 3 and 5); a read either refuses or leaves records
// whose counts the stream held.
#include <cstdint>
#include <cstring>
#include <memory>

#include "ai/ai_graph_pools.h"
#include "ai/nav/nav_graph.h"
#include "ai/nav/nav_path.h"
#include "core/debug/log.h"
#include "core/serial/bit_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetLogLevel(LogLevel::Off);
  if (size < 1) return 0;
  const uint8_t kind = data[0] % 3;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
  std::memcpy(bytes.get(), data + 1, size - 1);
  CBitBuffer stream(bytes.get(), size - 1, false);
  const uint64_t bits = uint64_t{size - 1} * 8;
  if (kind == 0) {
    CNavPath path;
    if (CNavPath::Serialize(&path, stream, 3)) {
      if (uint64_t(path.points.Count()) * 128 > bits) __builtin_trap();
      CNavPath::Serialize(&path, stream, 5);
    }
    CNavPath::Release(&path);
  } else if (kind == 1) {
    CAIGraphPools& pools = CAIGraphPools::Get();
    pools.nodes.Create(4, 0);
    pools.edges.Create(8, 0);
    for (int i = 0; i < 4; ++i) pools.nodes.Alloc();
    for (int i = 0; i < 8; ++i) pools.edges.Alloc();
    const uint16_t node = static_cast<uint16_t>((size > 1 ? data[1] : 0) % 5);
    if (CNavGraph::ReadNode(stream, node) && CNavGraph::Node(node)->edges.Count() * uint64_t{16} > bits)
      __builtin_trap();
    pools.Release();
  } else {
    CList<CNavAvoidZone> zones;
    if (CNavAvoidZone::SerializeList(zones, stream, 3)) {
      if (uint64_t(zones.Count()) > bits) __builtin_trap();
      CNavAvoidZone::SerializeList(zones, stream, 5);
      for (const CNavAvoidZone& zone : zones)
        if (zone.kind > CNavAvoidZone::kCapsule) __builtin_trap();
    }
  }
  return 0;
}
