// Reads arbitrary bytes as a level's light tree ("level.ltr") and queries
// what the reader accepts: every leaf item lies below the item count, every
// child above its parent and below the node count, and a query over the
// whole tree ends with no more lights than it may hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "world/light_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  LightTreeHolder tree;
  CLightTree::ClearFrameTables();
  if (!CLightTree::Load(&tree, data, static_cast<uint32_t>(size))) {
    if (tree.nodes != nullptr || tree.items != nullptr) std::abort();
    return 0;
  }
  for (int32_t i = 0; i < tree.node_count; ++i) {
    const LightTreeNode& node = tree.nodes[i];
    if (node.IsLeaf()) {
      for (uint32_t k = 0; k < node.ref_count; ++k)
        if (tree.refs[node.first_ref + k] >= tree.item_count) std::abort();
    } else if (node.below <= i || node.above <= i || node.below >= tree.node_count ||
               node.above >= tree.node_count) {
      std::abort();
    }
  }
  const LightTreeItem* found[16];
  int32_t count = 0;
  CLightTree::Query(tree, 0, found, 16, &count, Vector3{0.0f, 0.0f, 0.0f}, 1.0e6f);
  if (count < 0 || count > 16) std::abort();
  CLightTree::BeginFrame(&tree);
  CLightTree::Free(&tree);
  return 0;
}
